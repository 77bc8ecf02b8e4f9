// How the processes of a test ended, however deep they ran: the test program adopts the orphans of
// its descendants and reaps them, the prefix records the programs that processes of the test started
// and reaped themselves (win::ReadAbnormalEnds), and the sanitizers write their reports into a folder
// of the prefix.
//
//   {
//   testing_support::ProcessEnds ends(prefixDir);   // from now on
//   ...                                              // start programs
//   ends.ExpectAbnormalEnd("WINWORD.EXE");           // the test kills it on purpose
//   }                                                // its end fails the test with every other
#pragma once
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Whether this program was built with AddressSanitizer (its reports can be provoked).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

struct Ended {
  int pid = 0;
  std::string name;  // the program's short name as the system lists it ("KZMKitra.exe")
  int status = 0;    // exit code, or 128 + signal
};

// Makes this process the reaper of its descendants, so that orphans are reported to it.
void AdoptDescendants();
// Reaps every child (own or adopted) that has ended; all ended so far, in order.
const std::vector<Ended>& EndedDescendants();
// Marks a process as ended on purpose by the test (before it is killed): its end fails no check.
void ExpectKilled(int pid);
// Marks a process whose end the test read itself (its exit code): that end fails no check.
void ExpectEnd(int pid);
// Kills a process of the test on purpose (SIGKILL, marked first); it is not waited for.
void Kill(int pid);

// A sanitizer report of a process (builds with AddressSanitizer or UndefinedBehaviorSanitizer).
struct Report {
  int pid = 0;
  std::string name;  // the program's file name
  std::string text;
};
// Sends the sanitizer reports of the processes started from now on to files of a folder (the
// sanitizers' log path, set in this process's environment for its children). An empty folder
// restores the environment as it was.
void CollectReportsIn(const std::string& folder);
// The reports written into a folder so far, oldest first.
std::vector<Report> ReportsIn(const std::string& folder);

// The abnormal ends and sanitizer reports of the processes of one test in a prefix, from its making
// on, as lines "name[pid]: status" and "name[pid]: sanitizer report" followed by the report.
class ProcessEnds {
 public:
  explicit ProcessEnds(const std::string& prefixDir);
  // Check(), and the sanitizer options as they were.
  ~ProcessEnds();
  ProcessEnds(const ProcessEnds&) = delete;
  ProcessEnds& operator=(const ProcessEnds&) = delete;

  const std::string& reportFolder() const { return reports_; }
  // One end of a program (its name as the system lists it) with that status that the test causes on
  // purpose; each call excuses one.
  void ExpectAbnormalEnd(const std::string& name, int status = 128 + SIGKILL);
  // The failures so far; those returned no longer fail the check.
  std::vector<std::string> Failures();
  // Fails the running test with each failure that Failures did not return, each once (outside a test
  // they are printed).
  void Check();

 private:
  std::vector<std::string> Collect() const;

  std::string reports_;
  std::size_t firstEnded_;
  std::vector<std::pair<std::string, int>> expected_;
  std::vector<std::string> told_;
};

}  // namespace testing_support
