#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/shell.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

namespace {
std::vector<std::string> Names(const std::vector<win::FindData>& v) {
  std::vector<std::string> out;
  for (const auto& d : v) out.push_back(d.name);
  return out;
}
}  // namespace

TEST(FindFiles, WildcardsDotsAndErrors) {
  TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\d\\Report.DOC"), "1");
  prefix.writeHostFile(prefix.host("C:\\d\\notes.txt"), "22");
  prefix.writeHostFile(prefix.host("C:\\d\\README"), "");
  fs::create_directories(prefix.host("C:\\d\\Sub"));

  auto all = Names(win::FindFiles("C:\\d\\*.*"));
  EXPECT_EQ(all, (std::vector<std::string>{".", "..", "notes.txt", "README", "Report.DOC", "Sub"}));
  EXPECT_EQ(Names(win::FindFiles("c:\\D\\*.doc")), std::vector<std::string>{"Report.DOC"});
  EXPECT_EQ(Names(win::FindFiles("C:\\d\\report.doc")), std::vector<std::string>{"Report.DOC"});
  EXPECT_EQ(Names(win::FindFiles("C:\\d\\*.")), std::vector<std::string>({".", "..", "README", "Sub"}));
  EXPECT_EQ(Names(win::FindFiles("C:\\d\\note?.txt")), std::vector<std::string>{"notes.txt"});

  EXPECT_TRUE(win::FindFiles("C:\\d\\*.xls").empty());
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(win::FindFiles("C:\\missing\\*.*").empty());
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_PATH_NOT_FOUND));
  // A drive root lists no "." or "..".
  auto root = Names(win::FindFiles("C:\\*"));
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);

  auto sub = win::FindFiles("C:\\d\\sub");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_TRUE(sub[0].attributes & win::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(win::AttributesMatchMask(sub[0].attributes, 0));
  EXPECT_TRUE(win::AttributesMatchMask(sub[0].attributes, win::FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(win::FindFiles("C:\\d\\notes.txt")[0].size, 2u);
}

TEST(Files, CreateCopyMoveDelete) {
  TempPrefix prefix;
  EXPECT_TRUE(win::CreateDirectory("C:\\A"));
  EXPECT_FALSE(win::CreateDirectory("c:\\a"));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(win::CreateDirectory("C:\\B\\C"));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(win::WriteFileBytes("C:\\A\\f.bin", std::string("a\0b", 3)));
  win::FileTime t = win::FileTimeFromUnix(1000000000);
  ASSERT_TRUE(win::SetFileTime("C:\\A\\f.bin", t));
  EXPECT_TRUE(win::CopyFile("C:\\A\\F.BIN", "C:\\A\\g.bin", win::TRUE));
  EXPECT_FALSE(win::CopyFile("C:\\A\\f.bin", "C:\\A\\g.bin", win::TRUE));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_FILE_EXISTS));
  win::FileTime copied = 0;
  ASSERT_TRUE(win::GetFileTime("C:\\A\\g.bin", &copied));
  EXPECT_EQ(copied, t);
  std::string data;
  ASSERT_TRUE(win::ReadFileBytes("c:\\a\\g.bin", &data));
  EXPECT_EQ(data, std::string("a\0b", 3));
  EXPECT_EQ(win::GetFileSize("C:\\A\\g.bin"), 3);

  EXPECT_FALSE(win::MoveFile("C:\\A\\f.bin", "C:\\A\\g.bin"));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(win::MoveFile("C:\\A\\f.bin", "C:\\A\\h.bin"));
  EXPECT_EQ(win::GetFileAttributes("C:\\A\\f.bin"), win::INVALID_FILE_ATTRIBUTES);

  // A read-only file refuses deletion until the attribute is cleared.
  ASSERT_TRUE(win::SetFileAttributes("C:\\A\\h.bin", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(win::GetFileAttributes("C:\\A\\h.bin") & win::FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(win::DeleteFile("C:\\A\\h.bin"));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_ACCESS_DENIED));
  ASSERT_TRUE(win::SetFileAttributes("C:\\A\\h.bin", win::FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(win::DeleteFile("C:\\A\\h.bin"));
  EXPECT_FALSE(win::DeleteFile("C:\\A\\h.bin"));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(win::RemoveDirectory("C:\\A"));
  EXPECT_TRUE(win::DeleteFile("C:\\A\\g.bin"));
  EXPECT_TRUE(win::RemoveDirectory("C:\\A"));
}

TEST(Files, HandlesReadWriteSeek) {
  TempPrefix prefix;
  win::HANDLE h = win::CreateFile("C:\\x.dat", win::GENERIC_READ | win::GENERIC_WRITE, 0, win::CREATE_NEW);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::CreateFile("C:\\x.dat", win::GENERIC_READ, 0, win::CREATE_NEW), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_FILE_EXISTS));
  win::DWORD n = 0;
  EXPECT_TRUE(win::WriteFile(h, "hello world", 11, &n));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(win::SetFilePointer(h, 6, win::FILE_BEGIN), 6);
  char buf[16] = {};
  EXPECT_TRUE(win::ReadFile(h, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_TRUE(win::ReadFile(h, buf, sizeof buf, &n));  // end of file: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(win::SetFilePointer(h, -1, win::FILE_BEGIN), -1);
  EXPECT_EQ(win::SetFilePointer(h, 5, win::FILE_BEGIN), 5);
  EXPECT_TRUE(win::SetEndOfFile(h));
  EXPECT_EQ(win::GetFileSize(h), 5);
  EXPECT_TRUE(win::CloseHandle(h));
  EXPECT_FALSE(win::CloseHandle(h));
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_INVALID_HANDLE));
  EXPECT_EQ(win::CreateFile("C:\\nofolder\\x", win::GENERIC_WRITE, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(win::CreateFile("C:\\none", win::GENERIC_READ, 0, win::OPEN_EXISTING), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_FILE_NOT_FOUND));
}

// Opening a file that is not there tells whether its folder is missing, wherever the folder is.
TEST(Files, OpeningAMissingFileTellsWhetherItsFolderIsThere) {
  TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\Data\\Sub\\f.txt"), "x");
  const std::string hostData = prefix.host("C:\\Data");  // the same folder through drive Z:
  struct Case {
    std::string path;
    win::DWORD error;
  } cases[] = {
      {"C:\\none", win::ERROR_FILE_NOT_FOUND},
      {"C:\\Data\\Sub\\none", win::ERROR_FILE_NOT_FOUND},
      {"c:\\DATA\\sub\\none", win::ERROR_FILE_NOT_FOUND},  // the folder in another case
      {"C:\\Data\\none\\x", win::ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\Sub\\f.txt\\x", win::ERROR_PATH_NOT_FOUND},  // a file where a folder should be
      {"C:\\Data\\..\\Data\\Sub\\none", win::ERROR_FILE_NOT_FOUND},
      {"Z:" + hostData + "/none", win::ERROR_FILE_NOT_FOUND},
      {"Z:" + hostData + "/none/x", win::ERROR_PATH_NOT_FOUND},
      {"Z:\\no-folder-of-this-name\\x", win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::CreateFile(c.path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING), win::INVALID_HANDLE_VALUE)
        << c.path;
    EXPECT_EQ(win::GetLastError(), c.error) << c.path;
  }
}

TEST(Files, TemporaryNamesAndFreeSpace) {
  TempPrefix prefix;
  std::string temp = win::GetTempPath();
  EXPECT_EQ(temp, "C:\\users\\" + win::UserName() + "\\Temp\\");
  std::string a, b;
  ASSERT_NE(win::GetTempFileName(temp, "KZMX", 0, &a), 0u);
  ASSERT_NE(win::GetTempFileName(temp, "KZMX", 0, &b), 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(temp + "KZM", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  EXPECT_EQ(win::GetFileSize(a), 0);
  EXPECT_EQ(win::GetTempFileName("C:\\no\\such", "K", 0, &a), 0u);

  std::uint64_t freeBytes = 0, total = 0;
  ASSERT_TRUE(win::GetDiskFreeSpaceEx("C:\\", &freeBytes, &total, nullptr));
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeBytes, total);
  EXPECT_FALSE(win::GetDiskFreeSpaceEx("Q:\\", &freeBytes, nullptr, nullptr));
}

TEST(Shell, SpecialFoldersComeFromTheMachine) {
  TempPrefix prefix;
  std::string user = win::UserName();
  struct Case {
    int csidl;
    std::string path;
  } cases[] = {
      {win::CSIDL_PERSONAL, "C:\\users\\" + user + "\\Documents"},
      {win::CSIDL_COMMON_DOCUMENTS, "C:\\users\\Public\\Documents"},
      {win::CSIDL_PROGRAM_FILES_COMMON, "C:\\Program Files\\Common Files"},
      {win::CSIDL_PROGRAM_FILES, "C:\\Program Files"},
      {win::CSIDL_APPDATA, "C:\\users\\" + user + "\\AppData\\Roaming"},
  };
  for (const Case& c : cases) {
    std::string p;
    EXPECT_TRUE(win::SHGetSpecialFolderPath(c.csidl, &p)) << c.csidl;
    EXPECT_EQ(p, c.path);
    EXPECT_TRUE(fs::is_directory(win::HostPath(p))) << p;
  }
  for (int csidl : {win::CSIDL_NETHOOD, win::CSIDL_INTERNET_CACHE}) {
    std::string p;
    EXPECT_TRUE(win::SHGetSpecialFolderPath(csidl, &p)) << csidl;
  }
  std::string p = "x";
  EXPECT_FALSE(win::SHGetSpecialFolderPath(9999, &p));
  EXPECT_EQ(p, "");
  EXPECT_EQ(win::GetModuleFileName().substr(0, 3), "Z:\\");
}
