// A program that fails on purpose, for the harness's own test:
//   faulty exit N            ends with status N
//   faulty use-after-free    reads a freed block: a sanitizer report (only for sanitizer builds)
//   faulty abort             dies of SIGABRT, which the sanitizers leave alone: no report
//   faulty reaped ARGS...    runs itself with ARGS and reaps that child itself, as a program does
//                            that starts another, then ends with status 0
//   faulty started ARGS...   runs itself with ARGS through win::StartProgram, whose thread reaps
//                            the child, and ends with status 0 once the child is gone
//   faulty orphan ARGS...    runs itself with ARGS and ends with status 0 once that child has ended,
//                            without reaping it, as a program does that starts a detached one
//   faulty wait              waits until it is killed
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/poll.h"
#include "win/process.h"

extern char** environ;

namespace {

int* volatile g_block = nullptr;

int UseAfterFree() {
  g_block = new int[4]{1, 2, 3, 4};
  delete[] g_block;
  return g_block[1] - 2;
}

int Reaped(char** argv, int argc) {
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, args.data(), environ) != 0) return 2;
  int status = 0;
  waitpid(pid, &status, 0);
  return 0;
}

int Started(int argc, char** argv) {
  // the host root is drive Z:
  std::string line = "\"Z:" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"";
  for (int i = 2; i < argc; ++i) line += std::string(" ") + argv[i];
  const auto pid = static_cast<pid_t>(win::StartProgram(line, win::SW_SHOWNORMAL));
  if (pid == 0) return 2;
  // gone once StartProgram's reaper has reaped it
  return testing_support::PollUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 60000) ? 0 : 2;
}

int Orphan(char** argv, int argc) {
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, args.data(), environ) != 0) return 2;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "use-after-free") return UseAfterFree();
  if (mode == "abort") std::abort();
  if (mode == "reaped") return Reaped(argv, argc);
  if (mode == "started") return Started(argc, argv);
  if (mode == "orphan") return Orphan(argv, argc);
  if (mode == "wait")
    while (true) pause();
  return 2;
}
