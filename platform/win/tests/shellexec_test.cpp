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
#include "win/paths.h"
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

TEST(ShellExecScheme, FileAddressesNameTheirWindowsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///C:/a%20b/p.htm", "C:/a b/p.htm"},
      {"file:///c|/x", "c:/x"},
      {"file://C:\\Program Files\\HTML\\p.htm", "C:\\Program Files\\HTML\\p.htm"},  // a drive in the host's place
      {"file://C:/x", "C:/x"},
      {"file://localhost/C:/x", "C:/x"},
      {"file://server/share/x", "\\\\server/share/x"},
      {"file://Cx/y", "\\\\Cx/y"},  // a host name, not a drive
      {"file:///C:/bad%2", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(path, win::FileUrlPath(url)) << url;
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

// An absolute path is used as it is, whatever the working folder; a relative one is taken from it.
TEST_F(ShellExecTest, AbsolutePathsIgnoreTheWorkingFolder) {
  ASSERT_TRUE(win::CreateDirectory("C:\\Docs"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\boot.ini", "[boot loader]"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\Docs\\report.txt", "x"));
  const struct {
    const char* file;
    const char* directory;
    std::intptr_t result;
    const char* target;  // under the prefix
  } cases[] = {
      {"C:\\boot.ini", "C:\\Docs", 42, "/drive_c/boot.ini"},
      {"c:/boot.ini", "C:\\Docs", 42, "/drive_c/boot.ini"},
      {"\\boot.ini", "C:\\Docs", 42, "/drive_c/boot.ini"},
      {"report.txt", "C:\\Docs", 42, "/drive_c/Docs/report.txt"},
      {"report.txt", "C:\\Docs\\", 42, "/drive_c/Docs/report.txt"},
      {"missing.txt", "C:\\Docs", win::SE_ERR_FNF, nullptr},
      {"boot.ini", "C:\\Docs", win::SE_ERR_FNF, nullptr},
  };
  win::SetCurrentDirectory("C:\\");
  for (const auto& c : cases) {
    fs::remove(log_);
    EXPECT_EQ(c.result, win::ShellExecute(0, "open", c.file, "", c.directory, 3)) << c.file;
    auto r = win::ReadShellOpenRequests(log_);
    if (!c.target) {
      EXPECT_TRUE(r.empty()) << c.file;
      continue;
    }
    ASSERT_EQ(1u, r.size()) << c.file;
    EXPECT_EQ(prefix_.dir() + c.target, r[0].target) << c.file;
    EXPECT_EQ(c.file, r[0].file);
    EXPECT_EQ(c.directory, r[0].directory);
    EXPECT_EQ(3, r[0].showCmd);
  }
}

// Only http, https and mailto addresses are handed over as addresses; a file: address is a
// document under the path rules; any other scheme has no opener.
TEST_F(ShellExecTest, OnlyWebAndMailAddressesAreOpenedAsAddresses) {
  ASSERT_TRUE(win::CreateDirectory("C:\\Docs"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\Docs\\Report One.txt", "x"));
  win::SetCurrentDirectory("C:\\");
  const std::string doc = prefix_.dir() + "/drive_c/Docs/Report One.txt";
  const struct {
    const char* file;
    std::intptr_t result;
    std::string target;
  } cases[] = {
      {"HTTP://h.test/a", 42, "HTTP://h.test/a"},
      {"mailto:ann@h.test?subject=x", 42, "mailto:ann@h.test?subject=x"},
      {"file:///C:/Docs/Report%20One.txt", 42, doc},
      {"FILE://localhost/c:/docs/report%20one.txt", 42, doc},
      {"file:///C|/Docs/Report%20One.txt", 42, doc},
      {"file:///etc/passwd", win::SE_ERR_FNF, ""},  // drive C: of the prefix, where there is none
      {"file:///C:/../../etc/passwd", win::SE_ERR_PNF, ""},
      {"file://server/share/x.txt", win::SE_ERR_PNF, ""},
      {"file:///C:/Docs/Report%2", win::SE_ERR_FNF, ""},
      {"file:///C:/Docs/a%0Ab", win::SE_ERR_FNF, ""},
      {"javascript:alert(1)", win::SE_ERR_NOASSOC, ""},
      {"ftp://h.test/x", win::SE_ERR_NOASSOC, ""},
      {"vbscript:x", win::SE_ERR_NOASSOC, ""},
  };
  for (const auto& c : cases) {
    fs::remove(log_);
    EXPECT_EQ(c.result, win::ShellExecute(0, "open", c.file, "", "C:\\Docs", 1)) << c.file;
    auto r = win::ReadShellOpenRequests(log_);
    if (c.target.empty()) {
      EXPECT_TRUE(r.empty()) << c.file;
    } else {
      ASSERT_EQ(1u, r.size()) << c.file;
      EXPECT_EQ(c.target, r[0].target) << c.file;
    }
  }
}

// A request is checked before it is recorded, so no text forges a second record, and the log is
// bounded.
TEST_F(ShellExecTest, TheRecordCannotBeForgedAndStaysBounded) {
  ASSERT_TRUE(win::CreateDirectory("C:\\Docs"));
  ASSERT_TRUE(win::WriteFileBytes("C:\\Docs\\a.txt", "x"));
  EXPECT_EQ(win::SE_ERR_FNF, win::ShellExecute(0, "open", "a.txt\nopen\tC:\\x\t\t\t1\t0\tme", "", "C:\\Docs", 1));
  EXPECT_EQ(win::SE_ERR_FNF, win::ShellExecute(0, "open", "a.txt", "", "C:\\Docs\nopen\tforged", 1));
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_GT(win::ShellExecute(0, "open", "C:\\Docs\\..\\Docs\\a.txt", "", "", 1), 32);
  auto r = win::ReadShellOpenRequests(log_);
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ("C:\\Docs\\..\\Docs\\a.txt", r[0].file);

  const std::string line = "open\tpadding\tpadding\t\t1\t0\told\n";
  {
    std::ofstream f(log_, std::ios::trunc);
    for (std::size_t size = 0; size < (std::size_t{1} << 20); size += line.size()) f << line;
  }
  const std::size_t before = fs::file_size(log_);
  EXPECT_GT(win::ShellExecute(0, "open", "http://h.test/new", "", "", 1), 32);
  EXPECT_LE(fs::file_size(log_), std::size_t{1} << 20);
  EXPECT_LT(fs::file_size(log_), before);
  r = win::ReadShellOpenRequests(log_);
  ASSERT_GT(r.size(), 1000u);
  EXPECT_EQ("old", r.front().process) << "whole records are kept";
  EXPECT_EQ("http://h.test/new", r.back().target);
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

// An opener that ends with an error (xdg-open's 3: no tool, 4: the action failed) opened nothing:
// the caller is told, as Windows tells it of a type without an association. One that has started
// a handler that keeps it running (a browser in the foreground) has opened the target.
TEST(ShellExecOpener, AnOpenerThatFailsIsReportedAndOneStillRunningHasOpened) {
  testing_support::TempPrefix prefix;
  const std::string bin = prefix.dir() + "/bin";
  fs::create_directories(bin);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string oldMode = std::getenv("KITRA_MSGBOX") ? std::getenv("KITRA_MSGBOX") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  unsetenv("KITRA_MSGBOX");
  unsetenv("KITRA_SHELL_OPEN_LOG");
  const struct {
    const char* script;
    bool opened;
  } cases[] = {{"exit 3", false}, {"exit 4", false}, {"exit 0", true}, {"exec sleep 7", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    {
      std::ofstream s(bin + "/xdg-open.tmp");
      s << "#!/bin/sh\n" << c.script << "\n";
    }
    fs::permissions(bin + "/xdg-open.tmp", fs::perms::owner_all);
    fs::rename(bin + "/xdg-open.tmp", bin + "/xdg-open");
    win::SetLastError(0);
    std::intptr_t rc = win::ShellExecute(0, "open", "https://h.test/tour", "", "", 1);
    EXPECT_EQ(c.opened, rc > 32) << rc;
    if (!c.opened) {
      EXPECT_EQ(win::SE_ERR_NOASSOC, rc);
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
  setenv("KITRA_MSGBOX", oldMode.c_str(), 1);
}

}  // namespace
