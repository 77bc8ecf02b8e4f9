#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "testing/poll.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/paths.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

TEST(FullPathName, NormalisesWindowsPaths) {
  TempPrefix prefix;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"c:/Program Files/x", "C:\\Program Files\\x"},
      {"C:\\a\\\\b\\.\\c\\..\\d", "C:\\a\\b\\d"},
      {"C:\\a\\b\\", "C:\\a\\b\\"},
      {"C:\\", "C:\\"},
      {"C:", "C:\\"},
      {"z:\\etc\\hosts", "Z:\\etc\\hosts"},
      {"C:\\dir\\file. ", "C:\\dir\\file"},
      {"c:\\a\\", "C:\\a\\"},
      {"C:\\a.\\b \\c", "C:\\a\\b\\c"},
      {"C:\\a\\...\\b", "C:\\a\\b"},
      {"C:\\.\\x", "C:\\x"},
      {"C:\\a\\\\", "C:\\a\\"},
      {"C:\\a\\..\\..\\..\\x", ""},
      {"C:\\..", ""},
      {"\\\\server\\share\\x", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(win::FullPathName(c.in), c.out) << c.in;
}

TEST(MapPath, DrivesAndCaseInsensitiveLookup) {
  TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\Logo.BMP"), "x");
  EXPECT_EQ(win::HostPath("C:\\PROGRAM FILES\\common files\\kzm\\addins\\images\\logo.bmp"),
            prefix.dir() + "/drive_c/Program Files/Common Files/KZM/AddIns/Images/Logo.BMP");
  // A missing tail keeps the given names after the last existing folder.
  EXPECT_EQ(win::HostPath("c:\\program files\\New Folder\\Sub"), prefix.dir() + "/drive_c/Program Files/New Folder/Sub");
  EXPECT_EQ(win::HostPath("Z:\\etc"), "/etc");
  EXPECT_EQ(win::HostPath("Z:\\"), "/");
  EXPECT_EQ(win::HostPath("D:\\x"), "");
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_PATH_NOT_FOUND));
}

// Names in another case are looked up in listings kept while their folder is unchanged: every
// later change of the folder (by any process) is seen at once.
TEST(MapPath, FolderChangesAreSeenAfterItsListingIsKept) {
  TempPrefix prefix;
  std::string folder = prefix.host("C:\\Data");
  prefix.writeHostFile(folder + "/Report.TXT", "x");
  // A listing is kept only for a folder unchanged for a while (by its change and write times): wait
  // until this one is.
  ASSERT_TRUE(testing_support::PollUntil([&] {
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0) return false;
    const time_t changed = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return changed + 3 < std::time(nullptr);
  }));
  EXPECT_EQ(win::HostPath("C:\\DATA\\report.txt"), folder + "/Report.TXT");
  EXPECT_EQ(win::HostPath("C:\\data\\REPORT.TXT"), folder + "/Report.TXT");  // from the kept listing
  EXPECT_TRUE(win::FindFiles("C:\\Data\\NEW.TXT").empty());

  struct Step {
    const char* change;
    const char* asked;
    const char* found;  // in the folder; empty: the name as asked
  } steps[] = {
      {"add New.txt", "C:\\Data\\NEW.TXT", "New.txt"},
      {"rename Report.TXT to report.txt", "C:\\Data\\REPORT.TXT", "report.txt"},
      {"remove New.txt", "C:\\Data\\NEW.TXT", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    std::string change = step.change;
    if (change == "add New.txt") prefix.writeHostFile(folder + "/New.txt", "y");
    if (change == "rename Report.TXT to report.txt") fs::rename(folder + "/Report.TXT", folder + "/report.txt");
    if (change == "remove New.txt") fs::remove(folder + "/New.txt");
    std::string asked = step.asked;
    std::string expected = folder + "/" + (*step.found ? step.found : asked.substr(asked.rfind('\\') + 1));
    EXPECT_EQ(win::HostPath(step.asked), expected);
    auto found = win::FindFiles(step.asked);
    ASSERT_EQ(found.size(), *step.found ? 1u : 0u);
    if (*step.found) {
      EXPECT_EQ(found[0].name, step.found);
    }
  }
}

TEST(MapPath, NeverLeavesThePrefix) {
  TempPrefix prefix;
  for (const char* p : {"C:\\..\\registry.db", "C:\\users\\..\\..\\registry.db", "C:/../../etc/passwd", "..\\..\\.."}) {
    win::SetCurrentDirectory("C:\\");
    std::string host = win::HostPath(p);
    EXPECT_TRUE(host.empty()) << p << " -> " << host;
  }
}

// A text that is no Windows path (typed into a folder box) creates nothing, neither in drive_c nor
// below the host working folder.
TEST(MapPath, NamesWindowsRefusesReachNoHostFile) {
  TempPrefix prefix;
  fs::create_directories(prefix.dir() + "/cwd");
  fs::path old = fs::current_path();
  fs::current_path(prefix.dir() + "/cwd");
  for (const char* p : {"C:\\users\\root\\Documents\\Acme CorpC:", "XC:\\users\\root\\Documents",
                        "C:\\docs\\D:\\Acme", "C:\\a<b", "C:\\a>b", "C:\\a|b", "C:\\a\"b", "C:\\a?b",
                        "C:\\a*b\\c", "C:\\tab\there", "Z:\\tmp\\x:y"}) {
    SCOPED_TRACE(p);
    win::MappedPath m = win::MapPath(p);
    EXPECT_FALSE(m.ok) << m.host;
    EXPECT_EQ(static_cast<win::DWORD>(win::ERROR_INVALID_NAME), m.error);
    EXPECT_FALSE(win::CreateDirectory(p));
    EXPECT_EQ(static_cast<win::DWORD>(win::ERROR_INVALID_NAME), win::GetLastError());
  }
  fs::current_path(old);
  EXPECT_TRUE(fs::is_empty(prefix.dir() + "/cwd"));
  EXPECT_FALSE(fs::exists(prefix.host("C:\\docs")));
  for (const char* p : {"C:\\users\\Acme Corp", "C:\\a b\\c.d+e(f)&'g"}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(win::MapPath(p).ok);
  }
}

// How many names of a path were not there when it was mapped, in any case.
TEST(MapPath, CountsTheNamesThatAreNotThere) {
  TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\Data\\Sub\\f.txt"), "x");
  struct Case {
    const char* path;
    size_t missing;
  } cases[] = {
      {"C:\\Data\\Sub\\f.txt", 0},     {"c:\\DATA\\sub\\F.TXT", 0}, {"C:\\Data\\Sub\\", 0},
      {"C:\\Data\\Sub\\g.txt", 1},     {"c:\\data\\SUB\\g.txt", 1}, {"C:\\Data\\None\\g.txt", 2},
      {"C:\\None\\Deeper\\g.txt", 3},  {"C:\\None\\", 1},           {"C:\\", 0},
  };
  for (const Case& c : cases) {
    win::MappedPath m = win::MapPath(c.path);
    EXPECT_TRUE(m.ok) << c.path;
    EXPECT_EQ(c.missing, m.missing) << c.path;
  }
}

TEST(CurrentDirectory, RelativePathsFollowTheHostWorkingFolder) {
  TempPrefix prefix;
  fs::create_directories(prefix.host("C:\\work\\sub"));
  fs::path old = fs::current_path();
  ASSERT_TRUE(win::SetCurrentDirectory("C:\\WORK"));
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\work");
  EXPECT_EQ(win::FullPathName("sub\\f.txt"), "C:\\work\\sub\\f.txt");
  EXPECT_EQ(win::FullPathName("\\top.txt"), "C:\\top.txt");
  EXPECT_EQ(win::FullPathName("c:rel"), "C:\\work\\rel");
  fs::current_path("/tmp");
  EXPECT_EQ(win::GetCurrentDirectory(), "Z:\\tmp");
  EXPECT_EQ(win::HostPath("x.txt"), "/tmp/x.txt");
  fs::current_path(old);
}

TEST(WindowsPathOf, MapsBack) {
  TempPrefix prefix;
  EXPECT_EQ(win::WindowsPathOf(prefix.dir() + "/drive_c/users"), "C:\\users");
  EXPECT_EQ(win::WindowsPathOf(prefix.dir() + "/drive_c"), "C:\\");
  EXPECT_EQ(win::WindowsPathOf("/usr/lib"), "Z:\\usr\\lib");
}
