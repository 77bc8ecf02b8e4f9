// The harness itself: a process of the test that fails, or whose sanitizer reports a fault, fails the
// case, whether the test started it or a process of the test did and reaped it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "desktop/desk.h"
#include "testing/process_ends.h"
#include "testing/temp_prefix.h"

namespace {

using desktop::Desk;

constexpr bool kSanitized = testing_support::kSanitizerBuild;

bool Has(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  for (const std::string& l : lines)
    if (std::regex_search(l, re)) return true;
  return false;
}

TEST(Harness, SeesTheFailureAndTheSanitizerReportOfEveryProcessOfTheTest) {
  Desk desk;
  const std::string faulty = testing_support::BuildPath("tests/e2e/e2e_faulty");
  const struct {
    std::vector<std::string> args;
    bool reportOnly;  // a sanitizer build's report
    std::vector<std::string> seen;  // patterns; PID is the started process's id
  } cases[] = {
      {{"exit", "3"}, false, {"^e2e_faulty\\[PID\\]: 3$"}},
      {{"use-after-free"}, true, {"^e2e_faulty\\[PID\\]: 1$", "^e2e_faulty\\[", "heap-use-after-free"}},
      // the process that reaps the faulty one ends well: the report alone tells
      {{"reaped", "use-after-free"}, true, {"^e2e_faulty\\[", "heap-use-after-free"}},
      // a crash with no report, of a program that StartProgram started and reaped: the prefix's record tells
      {{"started", "abort"}, false, {"^e2e_faulty\\[[0-9]+\\]: 134$"}},
  };
  std::vector<std::string> before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    if (c.reportOnly && !kSanitized) continue;
    const int pid = desktop::Spawn(faulty, c.args);
    ASSERT_TRUE(desktop::WaitForEnd(pid));
    const std::vector<std::string> failures = desk.Failures();
    std::vector<std::string> added;
    for (const std::string& f : failures)
      if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
    for (std::string s : c.seen) {
      if (const std::size_t at = s.find("PID"); at != std::string::npos) s.replace(at, 3, std::to_string(pid));
      EXPECT_TRUE(Has(added, s)) << s << " in:\n" << ::testing::PrintToString(added);
    }
    // each is listed once, however often the test looks
    EXPECT_EQ(failures, desk.Failures());
    before = failures;
  }
  if (!kSanitized) GTEST_LOG_(INFO) << "not a sanitizer build: the report cases were left out";
}

}  // namespace
