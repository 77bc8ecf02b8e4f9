#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kzmcommon/folders.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/registry.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

namespace {
const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
std::string Docs() { return "C:\\users\\" + win::UserName() + "\\Documents"; }

std::string CommonFiles(std::uint32_t type, int* result = nullptr) {
  char buf[2048];
  std::memset(buf, 'x', sizeof buf);
  int r = bGetProgramFilesCommonFilesPath(0, buf, type);
  if (result) *result = r;
  return buf;
}
}  // namespace

TEST(CommonFilesPath, FolderTypesAndFallback) {
  TempPrefix prefix;
  struct Case {
    std::uint32_t type;
    const char* shell;
    const char* fallback;
  } cases[] = {
      {1, "C:\\Program Files\\Common Files\\KZM", "C:\\Program Files\\Common Files\\KZM"},
      {2, "C:\\Program Files\\Common Files\\KZM\\AddIns", "C:\\Program Files\\Common Files\\KZM\\AddIns"},
      {3, "C:\\Program Files\\Common Files\\KZM\\AddIns", "C:\\Program Files\\Common Files\\KZM\\AddIns"},
      {4, "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images",
       "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images"},
      {5, "C:\\Program Files\\Common Files\\KZM\\AddIns\\Com", "C:\\Program Files\\Common Files\\KZM\\AddIns\\Com"},
      {0, "C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files\\"},
      {6, "C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files\\"},
      {9, "C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files\\"},
  };
  for (const Case& c : cases) {
    int r = 0;
    EXPECT_EQ(CommonFiles(c.type, &r), c.shell) << c.type;
    EXPECT_EQ(r, 1);
  }
  // The shell lookup fails: the ProgramFilesDir value takes its place.
  win::HKEY key;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kCurrentVersion, 0, win::KEY_ALL_ACCESS, &key), 0);
  ASSERT_EQ(win::RegDeleteValue(key, "CommonFilesDir"), 0);
  for (const Case& c : cases) EXPECT_EQ(CommonFiles(c.type), c.fallback) << c.type;
  // Neither is there.
  ASSERT_EQ(win::RegDeleteValue(key, "ProgramFilesDir"), 0);
  win::RegCloseKey(key);
  int r = 1;
  EXPECT_EQ(CommonFiles(2, &r), "");
  EXPECT_EQ(r, 0);
}

TEST(DocumentFolders, MyDocsAllUsersAndConversion) {
  TempPrefix prefix;
  char buf[1024];
  EXPECT_EQ(bGetMyDocPath(0, buf), 1);
  EXPECT_EQ(std::string(buf), Docs());
  EXPECT_EQ(bGetAllUsersDocPath(0, buf), 1);
  EXPECT_EQ(std::string(buf), "C:\\users\\Public\\Documents");

  // "\App" in the all-users folder is cut and "\Documents" appended.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Common Documents", "C:\\Documents and Settings\\All Users\\Application Data\\Docs");
  EXPECT_EQ(bGetAllUsersDocPath(0, buf), 1);
  EXPECT_EQ(std::string(buf), "C:\\Documents and Settings\\All Users\\Documents");

  struct Case {
    const char* in;
    std::string my;
  } cases[] = {
      {"C:\\Program Files\\KZM\\Data", Docs() + "\\KZM\\Data"},
      {"D:\\x\\Program Files\\KZM", Docs() + "\\KZM"},
      {"C:\\Program Files", Docs()},
      {"C:\\program files\\KZM\\Data", "C:\\program files\\KZM\\Data"},
      {"C:\\Data\\file.txt", "C:\\Data\\file.txt"},
      {"C:\\Program Files (x86)\\KZM", "C:\\Program Files (x86)\\KZM"},
      {"C:\\Program FilesX\\A\\Program Files\\B", Docs() + "\\B"},
  };
  for (const Case& c : cases) {
    CvtMyDoc(c.in, 0, buf);
    EXPECT_EQ(std::string(buf), c.my) << c.in;
  }
  CvtAllDoc("C:\\Program Files\\KZM", 0, buf);
  EXPECT_EQ(std::string(buf), "C:\\Documents and Settings\\All Users\\Application Data\\Docs\\KZM");

  // A result longer than a Windows path is never written past it.
  std::string longTail(400, 'a');
  char big[2048];
  std::memset(big, 'x', sizeof big);
  CvtMyDoc(("C:\\Program Files\\" + longTail).c_str(), 0, big);
  EXPECT_EQ(std::string(big), "");
  EXPECT_EQ(big[1], 'x');

  // Without a document folder the result is 0 and the buffer empty.
  win::HKEY key;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              0, win::KEY_ALL_ACCESS, &key),
            0);
  win::RegDeleteValue(key, "Personal");
  win::RegCloseKey(key);
  std::strcpy(buf, "junk");
  EXPECT_EQ(bGetMyDocPath(0, buf), 0);
  EXPECT_EQ(std::string(buf), "");
  CvtMyDoc("C:\\Program Files\\KZM", 0, buf);
  EXPECT_EQ(std::string(buf), "C:\\Program Files\\KZM");
}

TEST(MakeDirectory, RootsRelativeAndNested) {
  TempPrefix prefix;
  EXPECT_EQ(bMakeDirectory("C:"), 1);
  EXPECT_EQ(bMakeDirectory("C:\\"), 1);
  EXPECT_EQ(bMakeDirectory("Q:\\"), 0);
  EXPECT_EQ(bMakeDirectory("C:\\A\\B\\C"), 1);
  EXPECT_TRUE(fs::is_directory(prefix.host("C:\\A\\B\\C")));
  EXPECT_EQ(bMakeDirectory("C:\\A\\B\\C"), 1);
  EXPECT_EQ(bMakeDirectory("C:\\X\\Y\\"), 1);
  EXPECT_TRUE(fs::is_directory(prefix.host("C:\\X\\Y")));
  win::SetCurrentDirectory("C:\\A");
  EXPECT_EQ(bMakeDirectory(".\\rel\\deeper"), 1);
  EXPECT_TRUE(fs::is_directory(prefix.host("C:\\A\\rel\\deeper")));
  EXPECT_EQ(bMakeDirectory("..\\up"), 1);
  EXPECT_TRUE(fs::is_directory(prefix.host("C:\\up")));
  // A file in the way.
  prefix.writeHostFile(prefix.host("C:\\F"), "x");
  EXPECT_EQ(bMakeDirectory("C:\\F\\G"), 0);
  EXPECT_EQ(bMakeDirectory("\\\\server"), 0);
}

TEST(TempPathFileName, UpperCaseNamesAndNoLeftovers) {
  TempPrefix prefix;
  char buf[1024];
  GetTempPathFileName("KZM", "xml", buf);
  std::string name = buf;
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.substr(name.size() - 4), ".XML");
  for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
  EXPECT_EQ(win::GetFileSize(name), 0);
  for (const auto& d : win::FindFiles(win::GetTempPath() + "*.tmp")) {
    ADD_FAILURE() << "left behind: " << d.name;
  }

  GetTempPathFileName("KZM", ".Doc", buf);
  EXPECT_EQ(std::string(buf).substr(std::strlen(buf) - 4), ".DOC");

  GetTempPathFileName("KZM", nullptr, buf);
  name = buf;
  EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
  EXPECT_EQ(win::GetFileSize(name), 0);

  // The temporary folder cannot be written: the empty text, without trying for ever.
  fs::permissions(win::HostPath(win::GetTempPath()), fs::perms::owner_read | fs::perms::owner_exec);
  GetTempPathFileName("KZM", "xml", buf);
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_EQ(std::string(buf), "");
  }
  fs::permissions(win::HostPath(win::GetTempPath()), fs::perms::owner_all);
}

TEST(DiskFreeKillAndInstallPath, Basics) {
  TempPrefix prefix;
  std::uint64_t freeBytes = 0;
  ASSERT_TRUE(win::GetDiskFreeSpaceEx("C:\\", &freeBytes, nullptr, nullptr));
  double d = dwDiskFree("C:\\");
  EXPECT_NEAR(d, double(freeBytes), 64.0 * 1024 * 1024);
  EXPECT_EQ(dwDiskFree("Q:\\"), 0.0);
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The system cannot find the path specified.\r\n");

  prefix.writeHostFile(prefix.host("C:\\ro.txt"), "x");
  ASSERT_TRUE(win::SetFileAttributes("C:\\ro.txt", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(AbsKill("C:\\ro.txt"), 0);
  EXPECT_EQ(win::GetFileAttributes("C:\\ro.txt"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(AbsKill("C:\\ro.txt"), -1);

  char buf[1024];
  GetAppInstallPath(buf);
  EXPECT_NE(std::string(buf).find("common_folders_test"), std::string::npos) << buf;
}
