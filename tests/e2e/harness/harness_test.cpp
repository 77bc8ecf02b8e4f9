// The machine itself: at its end a process of the test that failed, however deep it ran, or whose
// sanitizer reported a fault, fails the running test; an end the test caused on purpose does not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "testing/process_ends.h"

namespace {

constexpr bool kSanitized = testing_support::kSanitizerBuild;

enum class End { Waited, Read, Killed };  // Read: its exit code read too

TEST(Machine, FailsTheTestWithEveryAbnormalEndAndSanitizerReportOfItsProcesses) {
  const std::string faulty = testing_support::BuildPath("tests/e2e/e2e_faulty");
  const struct {
    const char* what;
    std::vector<std::string> args;
    End end;
    std::optional<std::pair<std::string, int>> expected;  // declared by the test
    bool reportOnly;                                      // a sanitizer build's report
    std::vector<std::string> failures;                    // patterns, in order; PID: the started process
  } cases[] = {
      {"a good end", {"exit", "0"}, End::Waited, {}, false, {}},
      {"an exit code", {"exit", "3"}, End::Waited, {}, false, {"e2e_faulty\\[PID\\]: 3(\\n|$)"}},
      {"an abort", {"abort"}, End::Waited, {}, false, {"e2e_faulty\\[PID\\]: 134(\\n|$)"}},
      // a grandchild that StartProgram started and its thread reaped: the prefix's record tells
      {"started through StartProgram", {"started", "abort"}, End::Waited, {}, false,
       {"e2e_faulty\\[[0-9]+\\]: 134(\\n|$)"}},
      // a grandchild its parent left to end alone, as a program COM started: the test adopts it
      {"left by its parent", {"orphan", "abort"}, End::Waited, {}, false, {"e2e_faulty\\[[0-9]+\\]: 134(\\n|$)"}},
      {"its exit code read by the test", {"exit", "3"}, End::Read, {}, false, {}},
      {"killed on purpose", {"wait"}, End::Killed, {}, false, {}},
      {"declared", {"started", "abort"}, End::Waited, std::pair<std::string, int>("e2e_faulty", 134), false, {}},
      // a declaration excuses that end only
      {"declared another status", {"abort"}, End::Waited, std::pair<std::string, int>("e2e_faulty", 137), false,
       {"e2e_faulty\\[PID\\]: 134(\\n|$)"}},
      {"a sanitizer report", {"use-after-free"}, End::Waited, {}, true,
       {"e2e_faulty\\[PID\\]: 1(\\n|$)", "e2e_faulty\\[PID\\]: sanitizer report\n[\\s\\S]*heap-use-after-free"}},
      {"a grandchild's sanitizer report", {"reaped", "use-after-free"}, End::Waited, {}, true,
       {"e2e_faulty\\[[0-9]+\\]: sanitizer report\n[\\s\\S]*heap-use-after-free"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reportOnly && !kSanitized) continue;
    ::testing::TestPartResultArray seen;
    int pid = 0;
    bool ended = false;
    {
      ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &seen);
      e2e::Machine m;
      if (c.expected) m.ExpectAbnormalEnd(c.expected->first, c.expected->second);
      e2e::Process p = m.Start(faulty, c.args);
      pid = p.pid();
      if (c.end == End::Killed) {
        p.Kill();
        ended = true;
      } else {
        ended = p.WaitForExit();
        if (c.end == End::Read) {
          EXPECT_EQ(3, p.ExitCode());
        }
      }
    }
    ASSERT_TRUE(ended);
    std::vector<std::string> messages;
    for (int i = 0; i < seen.size(); ++i) messages.push_back(seen.GetTestPartResult(i).message());
    ASSERT_EQ(c.failures.size(), messages.size()) << ::testing::PrintToString(messages);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      std::string pattern = c.failures[i];
      for (std::size_t at; (at = pattern.find("PID")) != std::string::npos;) pattern.replace(at, 3, std::to_string(pid));
      EXPECT_TRUE(std::regex_search(messages[i], std::regex(pattern))) << pattern << " in:\n" << messages[i];
      EXPECT_TRUE(seen.GetTestPartResult(static_cast<int>(i)).nonfatally_failed());
    }
  }
  if (!kSanitized) GTEST_LOG_(INFO) << "not a sanitizer build: the report cases were left out";
}

TEST(Machine, AFailureTheTestLookedAtNoLongerFailsItAtTheEnd) {
  ::testing::TestPartResultArray seen;
  std::vector<std::string> failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &seen);
    e2e::Machine m;
    // a grandchild's: the test's own child ends well
    EXPECT_EQ(0, m.Run(testing_support::BuildPath("tests/e2e/e2e_faulty"), {"started", "exit", "5"}));
    failures = m.Failures();
    // listed once, however often the test looks
    EXPECT_EQ(failures, m.Failures());
  }
  ASSERT_EQ(1u, failures.size());
  EXPECT_TRUE(std::regex_search(failures[0], std::regex("^e2e_faulty\\[[0-9]+\\]: 5$"))) << failures[0];
  EXPECT_EQ(0, seen.size());
}

}  // namespace
