#include "desktop/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>

#include "ui/app.h"

extern char** environ;

namespace desktop {

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  return pid;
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
