#include "win/unasked_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "testing/process_ends.h"
#include "testing/temp_prefix.h"

namespace {

using testing_support::TempPrefix;

const char* const kLog = "C:\\users\\Public\\Documents\\Brismoor\\Kitra\\Kitra.err";

// The status of a child that sets the log and then ends the way given: exit code, or 128 + signal.
int EndedChild(const std::function<void()>& end) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!win::LogUnaskedEnds(kLog, "KZM ", "Test.exe ended unexpectedly: ")) _exit(99);
    end();
    _exit(98);  // it lived on
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Throw() { throw std::runtime_error("the tree is gone"); }
void ThrowThrough() noexcept { Throw(); }

// A store into a page that may not be written.
void Fault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

TEST(UnaskedEnds, EachLeavesOneLineAndEndsAsItWouldHave) {
  // under a sanitizer a fault is its report, which ends the process with status 1
  // (its own handler may come first, or only)
  const bool sanitizer = testing_support::kSanitizerBuild;
  const int faultStatus = sanitizer ? 1 : 128 + SIGSEGV;
  const struct {
    const char* how;
    std::function<void()> end;
    int status;
    const char* what;
  } cases[] = {
      {"abort", [] { std::abort(); }, 128 + SIGABRT, "an abort \\(signal 6\\)"},
      {"a fault", Fault, faultStatus,
       sanitizer ? "(a segmentation fault \\(signal 11\\)|a sanitizer report)" : "a segmentation fault \\(signal 11\\)"},
      {"a sent SIGILL", [] { raise(SIGILL); }, 128 + SIGILL, "an illegal instruction \\(signal 4\\)"},
      {"a sent SIGBUS", [] { kill(getpid(), SIGBUS); },
       sanitizer ? 1 : 128 + SIGBUS, sanitizer ? "(a bus error \\(signal 7\\)|a sanitizer report)" : "a bus error \\(signal 7\\)"},
      {"the file size limit", [] { raise(SIGXFSZ); }, 128 + SIGXFSZ, "the file size limit \\(signal 25\\)"},
      {"the CPU time limit", [] { raise(SIGXCPU); }, 128 + SIGXCPU, "the CPU time limit \\(signal 24\\)"},
      {"an uncaught exception", ThrowThrough, 128 + SIGABRT, "an uncaught exception: the tree is gone"},
      {"std::terminate", [] { std::terminate(); }, 128 + SIGABRT, "std::terminate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempPrefix prefix;
    const std::string file = prefix.host(kLog);
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path())) << "its folders are missing";
    EXPECT_EQ(c.status, EndedChild(c.end));
    // the company, today's date, a time, the program and what ended it, one line
    char today[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(today, sizeof today, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    const std::string line = Read(file);
    EXPECT_TRUE(std::regex_match(line, std::regex(std::string("KZM ") + today +
                                                  " \\d{1,2}:\\d\\d:\\d\\d (AM|PM) Test.exe ended unexpectedly: " +
                                                  c.what + "\r\n")))
        << line;
    struct stat st{};
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
  }
}

TEST(UnaskedEnds, EndsAskedForWriteNothingAndTheLogIsAppendedTo) {
  TempPrefix prefix;
  const std::string file = prefix.host(kLog);
  prefix.writeHostFile(file, "KZM 1/2/2026 3:04:05 PM TreeSupport.LoadTree Error 91 - gone\r\n");
  const struct {
    const char* how;
    std::function<void()> end;
    int status;
  } asked[] = {
      {"exit", [] { std::exit(3); }, 3},
      {"SIGTERM", [] { raise(SIGTERM); }, 128 + SIGTERM},
      {"SIGKILL", [] { raise(SIGKILL); }, 128 + SIGKILL},
  };
  for (const auto& a : asked) {
    SCOPED_TRACE(a.how);
    EXPECT_EQ(a.status, EndedChild(a.end));
  }
  EXPECT_EQ("KZM 1/2/2026 3:04:05 PM TreeSupport.LoadTree Error 91 - gone\r\n", Read(file));
  EXPECT_EQ(128 + SIGABRT, EndedChild([] { std::abort(); }));
  const std::string log = Read(file);
  EXPECT_EQ(0u, log.rfind("KZM 1/2/2026 3:04:05 PM TreeSupport.LoadTree Error 91 - gone\r\nKZM ", 0)) << log;
  EXPECT_NE(std::string::npos, log.find("Test.exe ended unexpectedly: an abort (signal 6)\r\n")) << log;
}

TEST(UnaskedEnds, ALaterCallChangesTheLineAndAPathThatCannotBeMappedIsRefused) {
  TempPrefix prefix;
  const int status = EndedChild([] {
    win::LogUnaskedEnds(kLog, "ZMR ", "Other.exe ended unexpectedly: ");
    std::abort();
  });
  EXPECT_EQ(128 + SIGABRT, status);
  EXPECT_NE(std::string::npos, Read(prefix.host(kLog)).find("Other.exe ended unexpectedly: an abort")) << Read(prefix.host(kLog));
  EXPECT_EQ(0u, Read(prefix.host(kLog)).rfind("ZMR ", 0));
  EXPECT_FALSE(win::LogUnaskedEnds("C:\\..\\..\\outside.err", "KZM ", ""));
  EXPECT_FALSE(win::LogUnaskedEnds(std::string(5000, 'a'), "KZM ", ""));
}

}  // namespace
