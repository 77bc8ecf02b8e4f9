// kitra-open: starts the desktop launcher of an installed machine prefix, as the desktop shortcut
// does, and waits until the main program it opens has ended. Every process the suite starts from
// here stays below this one (it is their subreaper), so the end of each is seen: a process that is
// killed by a signal or ends with a non-zero status is reported on stderr.
//
//   kitra-open [--prefix DIR]
//
// Exit status: the main program's (128 + the signal's number when a signal ended it); 0 when every
// process ended normally; else that of the first process that did not.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

extern char** environ;

namespace {

constexpr const char* kLauncher = "drive_c/Program Files/Common Files/KZM/AddIns/Arborix.exe";
constexpr const char* kMainProgram = "KZMKitra.exe";

// The program name of a process that has ended but is not yet reaped (the kernel keeps it).
std::string NameOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    return "was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

int ExitCodeOf(int status) { return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status); }

}  // namespace

int main(int argc, char** argv) {
  std::string prefix;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--prefix" && i + 1 < argc) {
      prefix = argv[++i];
    } else {
      std::cerr << "usage: kitra-open [--prefix DIR]\n";
      return 2;
    }
  }
  if (!prefix.empty()) setenv("KITRA_PREFIX", std::filesystem::absolute(prefix).c_str(), 1);
  const char* env = std::getenv("KITRA_PREFIX");
  if (!env || !*env) {
    std::cerr << "kitra-open: no prefix (--prefix DIR or KITRA_PREFIX)\n";
    return 2;
  }
  std::string launcher = (std::filesystem::path(env) / kLauncher).string();
  if (!std::filesystem::exists(launcher)) {
    std::cerr << "kitra-open: no launcher at " << launcher << " (install with kitra-setup --sample)\n";
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::cerr << "kitra-open: cannot wait on the suite's processes: " << std::strerror(errno) << "\n";
    return 1;
  }
  char* args[] = {launcher.data(), nullptr};
  pid_t pid;
  if (int rc = posix_spawn(&pid, launcher.c_str(), nullptr, nullptr, args, environ); rc != 0) {
    std::cerr << "kitra-open: cannot start " << launcher << ": " << std::strerror(rc) << "\n";
    return 1;
  }
  // Until the main program has ended (or, when it never started, every process has).
  bool mainSeen = false, mainEnded = false;
  int mainStatus = 0, firstFailure = 0;
  while (!mainEnded) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;  // no process left
    }
    pid_t ended = info.si_pid;
    std::string name = NameOf(ended);
    int status = 0;
    if (waitpid(ended, &status, 0) != ended) continue;
    bool isMain = name == kMainProgram;
    bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (isMain) {
      mainSeen = mainEnded = true;
      mainStatus = status;
    }
    if (failed) {
      std::cerr << "kitra-open: " << (name.empty() ? "process " + std::to_string(ended) : name) << " "
                << Describe(status) << "\n";
      if (firstFailure == 0 && !isMain) firstFailure = ExitCodeOf(status);
    }
  }
  if (mainSeen) return mainStatus == 0 ? firstFailure : ExitCodeOf(mainStatus);
  if (firstFailure == 0) std::cerr << "kitra-open: " << kMainProgram << " did not start\n";
  return firstFailure != 0 ? firstFailure : 1;
}
