// ShellExecute "open" of web addresses and documents: the record of the test hook, the argument
// vector handed to the host's opener, refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/shellexec.h"

namespace win {
bool operator==(const ShellOpenRequest& a, const ShellOpenRequest& b) {
  return a.verb == b.verb && a.file == b.file && a.target == b.target && a.directory == b.directory &&
         a.showCmd == b.showCmd && a.owner == b.owner && a.process == b.process;
}
}  // namespace win

namespace {

namespace fs = std::filesystem;

class ShellExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = prefix_.dir() + "/opened.log";
    setenv("KITRA_SHELL_OPEN_LOG", log_.c_str(), 1);
  }
  void TearDown() override { unsetenv("KITRA_SHELL_OPEN_LOG"); }
  testing_support::TempPrefix prefix_;
  std::string log_;
};

TEST(ShellExecScheme, UrlSchemesAndDrives) {
  const std::pair<const char*, bool> cases[] = {
      {"http://host/x", true}, {"https:x", true}, {"mailto:a@b", true}, {"view-source+x.y:z", true},
      {"C:\\x", false},        {"c:/x", false},   {"1http://x", false}, {"-x:y", false},
      {"relative\\f.txt", false}, {"", false},    {":x", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(expected, win::HasUrlScheme(text)) << text;
}

TEST_F(ShellExecTest, WebAddressIsRecordedAsGiven) {
  EXPECT_GT(win::ShellExecute(77, "open", "http://h.test/a?b=1&c=%20", "ignored", "", 1), 32);
  EXPECT_GT(win::ShellExecute(0, "", "https://h.test/", "", "", 3), 32);
  auto r = win::ReadShellOpenRequests(log_);
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ("open", r[0].verb);
  EXPECT_EQ("http://h.test/a?b=1&c=%20", r[0].file);
  EXPECT_EQ("http://h.test/a?b=1&c=%20", r[0].target);
  EXPECT_EQ(77u, r[0].owner);
  EXPECT_EQ(1, r[0].showCmd);
  EXPECT_EQ("https://h.test/", r[1].target);
  EXPECT_EQ(3, r[1].showCmd);
  EXPECT_EQ(r, win::ReadShellOpenRequests());  // the default log is the hook's
}

TEST_F(ShellExecTest, DocumentsAreOpenedByTheirHostPath) {
  ASSERT_TRUE(win::CreateDirectory("C:\\Docs"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\Docs\\Report One.txt", "x"));
  EXPECT_GT(win::ShellExecute(0, "Open", "report one.txt", "", "C:\\docs", 1), 32);
  EXPECT_GT(win::ShellExecute(0, "open", "C:\\Docs\\Report One.txt", "", "C:\\elsewhere", 1), 32);
  auto r = win::ReadShellOpenRequests(log_);
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ(prefix_.dir() + "/drive_c/Docs/Report One.txt", r[0].target);
  EXPECT_EQ("report one.txt", r[0].file);
  EXPECT_EQ("C:\\docs", r[0].directory);
  EXPECT_EQ(r[0].target, r[1].target);
}

TEST_F(ShellExecTest, RefusedRequestsOpenNothing) {
  EXPECT_EQ(win::SE_ERR_FNF, win::ShellExecute(0, "open", "C:\\missing.txt", "", "", 1));
  EXPECT_EQ(win::SE_ERR_PNF, win::ShellExecute(0, "open", "C:\\..\\..\\etc\\passwd", "", "", 1));
  EXPECT_EQ(win::SE_ERR_NOASSOC, win::ShellExecute(0, "print", "http://h.test/", "", "", 1));
  EXPECT_EQ(win::SE_ERR_FNF, win::ShellExecute(0, "open", "", "", "", 1));
  EXPECT_EQ(win::SE_ERR_FNF, win::ShellExecute(0, "open", "http://h.test/\nx", "", "", 1));
  EXPECT_TRUE(win::ReadShellOpenRequests(log_).empty());
}

// Without the hook the host's opener is started with the target as its one argument: no shell
// sees it, so its characters mean nothing.
TEST(ShellExecOpener, TargetReachesTheOpenerAsOneArgument) {
  testing_support::TempPrefix prefix;
  std::string bin = prefix.dir() + "/bin";
  std::string out = prefix.dir() + "/argv.txt";
  fs::create_directories(bin);
  {
    std::ofstream s(bin + "/xdg-open");
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out
      << "\"\n";
  }
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string oldMode = std::getenv("KITRA_MSGBOX") ? std::getenv("KITRA_MSGBOX") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  unsetenv("KITRA_MSGBOX");
  unsetenv("KITRA_SHELL_OPEN_LOG");
  const std::string url = "http://h.test/x?a=$(touch " + prefix.dir() + "/pwned);b=`id` c|d";
  std::intptr_t rc = win::ShellExecute(0, "open", url, "", "", 1);
  setenv("PATH", oldPath.c_str(), 1);
  setenv("KITRA_MSGBOX", oldMode.c_str(), 1);
  ASSERT_GT(rc, 32);
  for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ("1", count);
  EXPECT_EQ(url, arg);
  EXPECT_FALSE(fs::exists(prefix.dir() + "/pwned"));
}

}  // namespace
