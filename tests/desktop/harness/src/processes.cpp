#include "desktop/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ui/app.h"

extern char** environ;

namespace desktop {
namespace {

std::vector<Ended>& Record() {
  static std::vector<Ended> ended;
  return ended;
}

struct Collecting {
  std::string folder;
  // the variables as they were before: set or not, and their values
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

Collecting& Collection() {
  static Collecting c;
  return c;
}

const char* const kSanitizerVariables[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};

std::string NameOf(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

}  // namespace

void AdoptDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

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

void CollectReportsIn(const std::string& folder) {
  Collecting& c = Collection();
  for (const auto& [name, value] : c.saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  c.saved.clear();
  c.folder = folder;
  if (folder.empty()) return;
  std::filesystem::create_directories(folder);
  for (const char* name : kSanitizerVariables) {
    const char* old = std::getenv(name);
    c.saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    // later options override earlier ones: the test's own options stay, the log goes to the folder;
    // its files are named <log path>.<program>.<pid>
    std::string options = old && *old ? std::string(old) + ":" : std::string();
    options += "log_path=" + folder + "/report:log_exe_name=1";
    if (std::string(name) == "UBSAN_OPTIONS") options += ":print_stacktrace=1";
    setenv(name, options.c_str(), 1);
  }
}

std::vector<Report> CollectedReports() {
  std::vector<Report> out;
  const std::string folder = Collection().folder;
  std::error_code ec;
  if (folder.empty()) return out;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.emplace_back(entry.last_write_time(), entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& [time, path] : files) {
    // report.<program>.<pid>
    const std::string file = path.filename().string();
    const std::size_t first = file.find('.'), last = file.rfind('.');
    Report r;
    if (first != last) {
      r.name = file.substr(first + 1, last - first - 1);
      r.pid = std::atoi(file.c_str() + last + 1);
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    r.text = text.str();
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace desktop
