/*
 * Tests the shared module's path-string helpers, file existence, copying with folder creation, and
 * registry and special-folder reads. Each file or registry test first creates a TempPrefix, and
 * `prefix.host` maps a Windows path to the host file behind it. Tests then check the results
 * through that prefix or through the `win` helpers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/files.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/registry.h"

namespace fs = std::filesystem;
using namespace basBranding;
using testing_support::TempPrefix;

// The expectations anchor the split on the last dot. The name starts after the backslash before
// that dot, and the bare name stops at the name's first dot. So "C:\Data.old\file" gives parent
// "C:\" and bare "Data", while a path with no dot is its own parent and has an empty name.
TEST(PathRoutines, ParentFolderAndFileName) {
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
    const char* bare;
  } cases[] = {
      {"C:\\Data\\file.txt", "C:\\Data", "file.txt", "file"},
      {"C:\\file.txt", "C:\\", "file.txt", "file"},
      {"C:\\Data\\file", "C:\\Data\\file", "", ""},
      {"C:\\Data.old\\file", "C:\\", "Data.old\\file", "Data"},
      {"C:\\Data\\Report.doc", "C:\\Data", "Report.doc", "Report"},
      {"Report.doc", "Report.doc", "Report.doc", "Report"},
      {"C:\\a\\b.c\\d.e", "C:\\a\\b.c", "d.e", "d"},
      {"noext", "noext", "noext", "noext"},
  };
  // Each expectation streams the path, so a failure names the case that broke.
  for (const Case& c : cases) {
    EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(GetFileName(c.path, false), c.name) << c.path;
    EXPECT_EQ(GetFileName(c.path, true), c.bare) << c.path;
  }
}

TEST(PathRoutines, TrimAtNull) {
  // The buffer mimics a fixed 1024-character API buffer with a null after the text and blanks
  // after that.
  std::string buffer = "C:\\Docs";
  buffer += '\0';
  buffer += std::string(1024 - buffer.size(), ' ');
  EXPECT_EQ(TrimAtNull(buffer), "C:\\Docs");
  // The length argument caps the result: 3 of "abcdef" gives "abc", while 10 of "abc" keeps all
  // three characters.
  EXPECT_EQ(TrimAtNull("abcdef", 3), "abc");
  EXPECT_EQ(TrimAtNull("abc", 10), "abc");
  EXPECT_EQ(TrimAtNull(""), "");
}

TEST(FileRoutines, FileExistsMasks) {
  TempPrefix prefix;
  // Lookups ignore case, and a folder counts only when the directory attribute is passed as the
  // mask.
  EXPECT_FALSE(FileExists(""));
  prefix.writeHostFile(prefix.host("C:\\Data\\a.txt"), "x");
  EXPECT_TRUE(FileExists("C:\\Data\\a.txt"));
  EXPECT_TRUE(FileExists("c:\\data\\A.TXT"));
  EXPECT_FALSE(FileExists("C:\\Data"));
  EXPECT_TRUE(FileExists("C:\\Data", win::FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(FileExists("C:\\Data\\b.txt"));
  EXPECT_FALSE(FileExists("C:\\Nope\\a.txt"));
}

TEST(FileRoutines, CopyFileMakingDirs) {
  TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\src\\help.chm"), "help");
  CopyFileMakingDirs("C:\\src\\help.chm", "C:\\users\\x\\deep\\er\\help.chm");
  std::string data;
  ASSERT_TRUE(win::ReadFileBytes("C:\\users\\x\\deep\\er\\help.chm", &data));
  EXPECT_EQ(data, "help");
  try {
    CopyFileMakingDirs("C:\\src\\missing.chm", "C:\\t\\missing.chm");
    // Reached only when the copy of a missing source raises nothing.
    FAIL() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 53);
  }
  ErrorLogging::MakeDirs("C:\\A\\B\\C");
  EXPECT_TRUE(fs::is_directory(prefix.host("C:\\A\\B\\C")));
}

// Key paths and value names match without regard to case. The default is returned for a missing
// value or key, and "" when no default is given.
TEST(RegistryRoutines, StringsAndDefaults) {
  TempPrefix prefix;
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Test", "Name", "Value");
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Test", "Name"), "Value");
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "software\\kzm\\test", "NAME", "d"), "Value");
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Test", "Other", "dflt"), "dflt");
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Missing", "Name", "dflt"), "dflt");
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Missing", "Name"), "");
  // Longer than the 2048-character buffer: the read fails and gives the default.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Test", "Long", std::string(3000, 'a'));
  EXPECT_EQ(RegGetString(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Test", "Long", "d"), "d");
  EXPECT_EQ(GetAppDataPath(), "C:\\users\\" + win::UserName() + "\\AppData\\Roaming");
  EXPECT_EQ(SpecialFolderCode::GetSpecialFolder(5), "C:\\users\\" + win::UserName() + "\\Documents");
  EXPECT_EQ(SpecialFolderCode::GetSpecialFolder(12345), "");
}
