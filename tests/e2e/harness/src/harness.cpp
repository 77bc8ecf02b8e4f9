#include "e2e/harness.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/poll.h"
#include "ui/app.h"
#include "win/paths.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Daemon {
  pid_t pid = 0;
  std::string address;
  ~Daemon() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::string HostOf(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  std::string h = win::HostPath(program);
  return h.empty() ? program : h;
}

Daemon& Bus() {
  static Daemon d;
  return d;
}

int BusPid() { return Bus().pid; }

}  // namespace

const std::string& PrivateBus() {
  Daemon& d = Bus();
  if (!d.address.empty()) return d.address;
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  // not the test's stderr: a daemon outliving an aborted test would hold ctest's pipe open
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr};
  if (posix_spawnp(&d.pid, "dbus-daemon", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
    throw std::runtime_error("cannot start dbus-daemon");
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.empty()) throw std::runtime_error("dbus-daemon gave no address");
  d.address = line;
  setenv("DBUS_SESSION_BUS_ADDRESS", d.address.c_str(), 1);
  return d.address;
}

// Process ----------------------------------------------------------------------------------
Process::Process(Process&& o) noexcept
    : pid_(o.pid_), exitCode_(o.exitCode_), reaped_(o.reaped_), firstEnded_(o.firstEnded_) {
  o.pid_ = 0;
}
Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Kill();
    pid_ = o.pid_;
    exitCode_ = o.exitCode_;
    reaped_ = o.reaped_;
    firstEnded_ = o.firstEnded_;
    o.pid_ = 0;
  }
  return *this;
}
Process::~Process() { Kill(); }

Process Process::Start(const std::string& program, const std::vector<std::string>& args) {
  std::string host = HostOf(program);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(host.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Process p;
  p.firstEnded_ = testing_support::EndedDescendants().size();
  pid_t pid = 0;
  if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + host);
  p.pid_ = pid;
  return p;
}

bool Process::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // every ended child is reaped in one place, which adopted ones reach too
  auto ended = [this] {
    const std::vector<testing_support::Ended>& all = testing_support::EndedDescendants();
    for (std::size_t i = firstEnded_; i < all.size(); ++i)
      if (all[i].pid == pid_) {
        reaped_ = true;
        exitCode_ = all[i].status;
        return true;
      }
    return false;
  };
  if (ended()) return false;
  if (ProcessAlive(pid_)) return true;
  if (ended()) return false;
  reaped_ = true;  // reaped by no one here
  return false;
}

int Process::ExitCode() const {
  if (reaped_) testing_support::ExpectEnd(pid_);
  return exitCode_;
}

bool Process::WaitForExit(int timeoutMs) { return WaitUntil([this] { return !Running(); }, timeoutMs); }

void Process::Kill() {
  if (pid_ > 0 && Running()) {
    testing_support::ExpectKilled(pid_);
    kill(pid_, SIGKILL);
    testing_support::PollUntil([this] { return !Running(); }, 60000);
    reaped_ = true;
    exitCode_ = 128 + SIGKILL;
  }
}

// Machine ----------------------------------------------------------------------------------
Machine::Machine() : ends_(prefix_.dir()) { PrivateBus(); }

Machine::~Machine() { EndPrograms(); }

void Machine::EndPrograms() {
  std::error_code ec;
  const std::string dir = fs::canonical(prefix_.dir(), ec).string();
  const std::string variable = std::string("KITRA_PREFIX=") + prefix_.dir();
  std::vector<int> killed;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0 || pid == getpid() || pid == BusPid() || !ProcessAlive(pid)) continue;
    std::error_code linkError;
    const std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
    bool ours = !linkError && exe.rfind(dir + "/", 0) == 0;
    if (!ours) {
      std::ifstream env(entry.path() / "environ", std::ios::binary);
      std::string var;
      while (!ours && std::getline(env, var, '\0')) ours = var == variable;
    }
    if (!ours) continue;
    testing_support::ExpectKilled(pid);
    if (kill(pid, SIGKILL) == 0) killed.push_back(pid);
  }
  // reaped here when they are children of the test, adopted ones too
  testing_support::PollUntil(
      [&] {
        testing_support::EndedDescendants();
        return std::none_of(killed.begin(), killed.end(), ProcessAlive);
      },
      10000);
}

std::string Machine::Install(const std::string& builtHostPath, const std::string& windowsPath) {
  std::string host = prefix_.host(windowsPath);
  fs::create_directories(fs::path(host).parent_path());
  fs::copy_file(builtHostPath, host, fs::copy_options::overwrite_existing);
  return windowsPath;
}

Process Machine::Start(const std::string& program, const std::vector<std::string>& args) {
  return Process::Start(program, args);
}

int Machine::Run(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
  Process p = Process::Start(program, args);
  if (!p.WaitForExit(timeoutMs)) {
    p.Kill();
    return -1;
  }
  return p.ExitCode();
}

// Waiting ----------------------------------------------------------------------------------
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > timeoutMs) return cond();
    ui::DoEvents();
    QThread::msleep(5);
  }
  return true;
}

ui::HWND WaitForWindow(std::optional<std::string> className, const std::string& caption, int timeoutMs) {
  ui::HWND h = 0;
  WaitUntil(
      [&] {
        h = ui::FindWindow(className ? std::optional<std::string_view>(*className) : std::nullopt, caption);
        return h != 0;
      },
      timeoutMs);
  return h;
}

bool ProcessAlive(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  std::size_t p = line.rfind(')');
  return p != std::string::npos && p + 2 < line.size() && line[p + 2] != 'Z' && line[p + 2] != 'X';
}

std::vector<int> PidsOf(const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::vector<int> pids;
  std::error_code ec;
  const std::string want = fs::canonical(hostPath, ec).string();
  if (ec) return pids;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::error_code linkError;
    std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
    if (!linkError && exe == want && ProcessAlive(pid)) pids.push_back(pid);
  }
  return pids;
}

}  // namespace e2e
