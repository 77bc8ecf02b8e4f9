#include "desktop/processes.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <fstream>
#include <stdexcept>

#include "ui/app.h"

extern char** environ;

namespace desktop {
namespace {

std::vector<Ended>& Record() {
  static std::vector<Ended> ended;
  return ended;
}

std::string NameOf(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

}  // namespace

void AdoptDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

int Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + program);
  return pid;
}

const std::vector<Ended>& EndedDescendants() {
  while (true) {
    siginfo_t info{};
    // look first, so that the name of the ended process can still be read
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) break;
    Ended e;
    e.pid = info.si_pid;
    e.name = NameOf(e.pid);
    e.status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    waitpid(e.pid, nullptr, 0);
    Record().push_back(e);
  }
  return Record();
}

std::optional<Ended> WaitForEnd(int pid, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (true) {
    for (const Ended& e : EndedDescendants())
      if (e.pid == pid) return e;
    if (t.elapsed() > timeoutMs) return std::nullopt;
    ui::DoEvents();
    QThread::msleep(10);
  }
}

}  // namespace desktop
