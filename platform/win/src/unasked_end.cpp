#include "win/unasked_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>

#include "win/civil_date.h"
#include "win/paths.h"

#if defined(__SANITIZE_ADDRESS__)
#define KITRA_SANITIZER_DEATH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KITRA_SANITIZER_DEATH 1
#endif
#endif
#ifdef KITRA_SANITIZER_DEATH
#include <sanitizer/common_interface_defs.h>
#endif

namespace win {
namespace {

// Every signal that ends a process with a core (SIGQUIT, the user's own, aside).
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::size_t kPathMax = 4096;
constexpr std::size_t kTextMax = 512;

// What the handlers need, made ready beforehand: nothing in a handler allocates or locks.
struct Ready {
  char file[kPathMax] = {};
  char before[kTextMax] = {};
  char after[kTextMax] = {};
  long utcOffset = 0;  // seconds east of UTC when the log was set
};
Ready g_ready;
std::atomic<bool> g_installed{false};
std::atomic<bool> g_told{false};  // one line per end, however many ways it is seen
struct sigaction g_previous[NSIG];
std::terminate_handler g_previousTerminate = nullptr;
// The uncaught exception's text, for the terminate handler's line.
char g_what[kTextMax] = {};
alignas(16) char g_altStack[64 * 1024];

// A bounded line buffer; every member is async-signal-safe.
struct Line {
  char text[kPathMax];
  std::size_t size = 0;
  void Add(const char* s) {
    while (*s && size < sizeof text) text[size++] = *s++;
  }
  void Number(long n, int width = 1) {
    char digits[24];
    int count = 0;
    unsigned long u = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u && count < 20);
    while (count < width) digits[count++] = '0';
    if (n < 0 && size < sizeof text) text[size++] = '-';
    while (count > 0 && size < sizeof text) text[size++] = digits[--count];
  }
};

// The local date and time as "m/d/yyyy h:mm:ss AM/PM", from the clock and the offset kept ready.
void AddTime(Line& line) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_ready.utcOffset;
  long long days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  const long day = static_cast<long>(date.day), month = static_cast<long>(date.month),
             year = static_cast<long>(date.year);
  const long hour = static_cast<long>(secs / 3600), minute = static_cast<long>(secs / 60 % 60),
             second = static_cast<long>(secs % 60);
  line.Number(month);
  line.Add("/");
  line.Number(day);
  line.Add("/");
  line.Number(year, 4);
  line.Add(" ");
  line.Number(hour % 12 == 0 ? 12 : hour % 12);
  line.Add(":");
  line.Number(minute, 2);
  line.Add(":");
  line.Number(second, 2);
  line.Add(hour < 12 ? " AM" : " PM");
}

// Creates the folders of the log's path that are missing (mkdir of each; those there fail quietly).
void MakeFolders(const char* file) {
  char path[kPathMax];
  std::size_t n = 0;
  for (; file[n] && n + 1 < sizeof path; ++n) {
    if (file[n] == '/' && n > 0) {
      path[n] = '\0';
      mkdir(path, 0700);
    }
    path[n] = file[n];
  }
}

void Tell(const char* what, const char* detail = nullptr) {
  if (g_told.exchange(true) || !g_ready.file[0]) return;
  Line line;
  line.Add(g_ready.before);
  AddTime(line);
  line.Add(" ");
  line.Add(g_ready.after);
  line.Add(what);
  if (detail && *detail) {
    line.Add(": ");
    line.Add(detail);
  }
  line.Add("\r\n");
  const int saved = errno;
  MakeFolders(g_ready.file);
  const int fd = open(g_ready.file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ssize_t ignored = write(fd, line.text, line.size);
    (void)ignored;
    close(fd);
  }
  errno = saved;
}

const char* WhatEnded(int sig) {
  switch (sig) {
    case SIGSEGV: return "a segmentation fault (signal 11)";
    case SIGBUS: return "a bus error (signal 7)";
    case SIGILL: return "an illegal instruction (signal 4)";
    case SIGFPE: return "an arithmetic fault (signal 8)";
    case SIGABRT: return "an abort (signal 6)";
    case SIGTRAP: return "a trap (signal 5)";
    case SIGSYS: return "a bad system call (signal 31)";
    case SIGXCPU: return "the CPU time limit (signal 24)";
    case SIGXFSZ: return "the file size limit (signal 25)";
    default: return "a fatal signal";
  }
}

void OnSignal(int sig, siginfo_t* info, void*) {
  Tell(WhatEnded(sig));
  // the end goes on as it would have: the handler before ours, else the default action
  sigaction(sig, &g_previous[sig], nullptr);
  // a fault comes again when the instruction runs again; a sent signal (abort, kill) is sent again
  if (!info || info->si_code <= 0) raise(sig);
}

void OnTerminate() {
  const char* what = nullptr;
  try {
    if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (what) {
    std::strncpy(g_what, what, sizeof g_what - 1);
    // one line: a break in the text would start a line of its own
    for (char* c = g_what; *c; ++c)
      if (*c == '\r' || *c == '\n') *c = ' ';
  }
  Tell(what ? "an uncaught exception" : "std::terminate", g_what);
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

#ifdef KITRA_SANITIZER_DEATH
void OnSanitizerDeath() { Tell("a sanitizer report"); }
#endif

bool Copy(char* to, std::size_t size, std::string_view from) {
  if (from.size() >= size || from.find('\0') != std::string_view::npos) return false;
  std::memcpy(to, from.data(), from.size());
  to[from.size()] = '\0';
  return true;
}

void Install() {
  // an overflowing stack still has room for the handler
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
  }
  for (int sig : kSignals) {
    // a signal this process ignores stays ignored (a host ignores SIGXFSZ: its writes fail instead)
    struct sigaction present{};
    if (sigaction(sig, nullptr, &present) == 0 && !(present.sa_flags & SA_SIGINFO) && present.sa_handler == SIG_IGN)
      continue;
    struct sigaction action{};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &g_previous[sig]);
  }
  g_previousTerminate = std::set_terminate(OnTerminate);
#ifdef KITRA_SANITIZER_DEATH
  __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
}

}  // namespace

bool LogUnaskedEnds(std::string_view logFile, std::string_view before, std::string_view after) {
  MappedPath mapped = MapPath(logFile);
  if (!mapped.ok) return false;
  Ready ready;
  if (!Copy(ready.file, sizeof ready.file, mapped.host) || !Copy(ready.before, sizeof ready.before, before) ||
      !Copy(ready.after, sizeof ready.after, after))
    return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) ready.utcOffset = local.tm_gmtoff;
  // no handler reads the texts while they change
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : kSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  g_ready = ready;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!g_installed.exchange(true)) Install();
  return true;
}

bool LoggingUnaskedEnds() { return g_installed.load(); }

}  // namespace win
