// Runs a measure in a child process of its own, so that one measure's memory (its peak, what the
// allocator keeps) does not hide the next's, and hands back what it found (a plain struct).
//
//   Figures f;
//   if (!testing_support::InChild<Figures>([&](Figures& m) { m.ms = Measure(); }, &f)) ...
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

namespace testing_support {

// A field of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when missing.
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

// False when the child did not report (it crashed or exited early); *status gets its wait status.
template <typename T>
bool InChild(const std::function<void(T&)>& measure, T* out, int* status = nullptr) {
  static_assert(std::is_trivially_copyable_v<T>);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    T m{};
    measure(m);
    if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  const bool ok = read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (status) *status = st;
  return ok;
}

}  // namespace testing_support
