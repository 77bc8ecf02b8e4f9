#include "vb/filesystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"

namespace {

long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

// Every name of a search: the first call with the pattern, then Dir() until "".
std::vector<std::string> AllNames(const std::string& pattern, int attributes = vb::vbNormal) {
  std::vector<std::string> names;
  for (std::string n = vb::Dir(pattern, attributes); !n.empty(); n = vb::Dir()) names.push_back(n);
  return names;
}

class VbFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "B.TXT", "c.doc", ".hidden", "ro.txt"})
      prefix.writeHostFile(prefix.host(std::string("C:\\data\\") + name), std::string("12345"));
    std::filesystem::create_directories(prefix.host("C:\\data\\sub"));
    prefix.writeHostFile(prefix.host("C:\\data\\sub\\inner.txt"), "x");
    ASSERT_TRUE(win::SetFileAttributes("C:\\data\\ro.txt", win::FILE_ATTRIBUTE_READONLY));
  }
  testing_support::TempPrefix prefix;
};

using Names = std::vector<std::string>;

TEST_F(VbFileSystemTest, DirListsMatchesThenEmptyThenRaises) {
  EXPECT_EQ(vb::Dir("C:\\data\\*.txt"), "a.txt");
  EXPECT_EQ(vb::Dir(), "B.TXT");
  EXPECT_EQ(vb::Dir(), "ro.txt");
  EXPECT_EQ(vb::Dir(), "");
  EXPECT_EQ(ErrorNumberOf([] { vb::Dir(); }), 5);
}

TEST_F(VbFileSystemTest, DirAttributeMasks) {
  EXPECT_EQ(AllNames("C:\\data\\*.*"), (Names{"a.txt", "B.TXT", "c.doc", "ro.txt"}));
  EXPECT_EQ(AllNames("C:\\data\\*.*", vb::vbReadOnly), (Names{"a.txt", "B.TXT", "c.doc", "ro.txt"}));
  EXPECT_EQ(AllNames("C:\\data\\*.*", vb::vbDirectory),
            (Names{".", "..", "a.txt", "B.TXT", "c.doc", "ro.txt", "sub"}));
  EXPECT_EQ(AllNames("C:\\data\\*", vb::vbHidden), (Names{".hidden", "a.txt", "B.TXT", "c.doc", "ro.txt"}));
  EXPECT_EQ(AllNames("C:\\data\\*", vb::vbHidden | vb::vbDirectory | vb::vbSystem),
            (Names{".", "..", ".hidden", "a.txt", "B.TXT", "c.doc", "ro.txt", "sub"}));
  EXPECT_EQ(vb::Dir("C:\\data\\*", vb::vbVolume), "");
}

TEST_F(VbFileSystemTest, DirSinglePathsAndFolders) {
  EXPECT_EQ(vb::Dir("C:\\data\\A.TXT"), "a.txt");  // the stored name
  EXPECT_EQ(vb::Dir("c:/DATA/b.txt"), "B.TXT");
  EXPECT_EQ(vb::Dir("C:\\data\\"), "a.txt");       // a folder with its separator lists it
  EXPECT_EQ(vb::Dir("C:\\data\\sub"), "");          // a folder is no normal file
  EXPECT_EQ(vb::Dir("C:\\data\\sub", vb::vbDirectory), "sub");
  EXPECT_EQ(vb::Dir("C:\\data\\.hidden"), "");
  EXPECT_EQ(vb::Dir("C:\\data\\.hidden", vb::vbHidden), ".hidden");
  EXPECT_EQ(vb::Dir("C:\\data\\none*"), "");
  EXPECT_EQ(vb::Dir("C:\\nosuch\\*.*"), "");
  EXPECT_EQ(vb::Dir("C:\\..\\..\\etc\\*"), "");  // refused: it would leave the drive
  EXPECT_EQ(ErrorNumberOf([] { vb::Dir("\\\\server\\share\\*"); }), 52);
  for (const std::string& n : AllNames("C:\\", vb::vbDirectory)) {
    EXPECT_NE(n, ".");
    EXPECT_NE(n, "..");
  }
}

TEST_F(VbFileSystemTest, DirContinuationBelongsToTheThread) {
  EXPECT_EQ(vb::Dir("C:\\data\\*.txt"), "a.txt");
  long otherError = 0;
  std::string otherFirst;
  std::thread([&] {
    otherError = ErrorNumberOf([] { vb::Dir(); });
    otherFirst = vb::Dir("C:\\data\\*.doc");
  }).join();
  EXPECT_EQ(otherError, 5);
  EXPECT_EQ(otherFirst, "c.doc");
  EXPECT_EQ(vb::Dir(), "B.TXT");
}

TEST_F(VbFileSystemTest, FileLenAttrAndTime) {
  EXPECT_EQ(vb::FileLen("C:\\data\\a.txt"), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::FileLen("C:\\data\\missing.txt"); }), 53);
  EXPECT_TRUE(vb::GetAttr("C:\\data\\ro.txt") & vb::vbReadOnly);
  EXPECT_FALSE(vb::GetAttr("C:\\data\\a.txt") & vb::vbReadOnly);
  EXPECT_TRUE(vb::GetAttr("C:\\data\\sub") & vb::vbDirectory);
  EXPECT_EQ(ErrorNumberOf([] { vb::GetAttr("C:\\data\\missing.txt"); }), 53);
  vb::SetAttr("C:\\data\\ro.txt", vb::vbNormal);
  EXPECT_FALSE(vb::GetAttr("C:\\data\\ro.txt") & vb::vbReadOnly);
  EXPECT_LT(std::fabs(vb::FileDateTime("C:\\data\\a.txt") - vb::Now()), 60.0 / 86400);
}

TEST_F(VbFileSystemTest, KillMkDirRmDir) {
  vb::Kill("C:\\data\\*.doc");
  EXPECT_EQ(vb::Dir("C:\\data\\c.doc"), "");
  EXPECT_EQ(ErrorNumberOf([] { vb::Kill("C:\\data\\*.doc"); }), 53);
  EXPECT_EQ(ErrorNumberOf([] { vb::Kill("C:\\data\\sub"); }), 53);  // folders are not killed
  vb::Kill("C:\\data\\A.TXT");
  EXPECT_EQ(vb::Dir("C:\\data\\a.txt"), "");

  vb::MkDir("C:\\data\\new");
  EXPECT_EQ(vb::Dir("C:\\data\\new", vb::vbDirectory), "new");
  EXPECT_EQ(ErrorNumberOf([] { vb::MkDir("C:\\data\\new"); }), 75);
  EXPECT_EQ(ErrorNumberOf([] { vb::MkDir("C:\\nosuch\\x"); }), 76);
  EXPECT_EQ(ErrorNumberOf([] { vb::RmDir("C:\\data\\sub"); }), 75);  // not empty
  EXPECT_EQ(ErrorNumberOf([] { vb::RmDir("C:\\data\\gone"); }), 76);
  vb::RmDir("C:\\data\\new");
  EXPECT_EQ(vb::Dir("C:\\data\\new", vb::vbDirectory), "");
}

TEST_F(VbFileSystemTest, FileCopyAndName) {
  vb::FileCopy("C:\\data\\a.txt", "C:\\data\\copy.txt");
  EXPECT_EQ(vb::FileLen("C:\\data\\copy.txt"), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::FileCopy("C:\\data\\missing", "C:\\data\\x"); }), 53);

  vb::Name("C:\\data\\copy.txt", "C:\\data\\renamed.txt");
  EXPECT_EQ(vb::Dir("C:\\data\\copy.txt"), "");
  EXPECT_EQ(vb::Dir("C:\\data\\renamed.txt"), "renamed.txt");
  EXPECT_EQ(ErrorNumberOf([] { vb::Name("C:\\data\\renamed.txt", "C:\\data\\a.txt"); }), 58);
  EXPECT_EQ(ErrorNumberOf([] { vb::Name("C:\\data\\missing.txt", "C:\\data\\m2.txt"); }), 53);
  vb::Name("C:\\data\\renamed.txt", "C:\\data\\RENAMED.TXT");  // only the case changes
  EXPECT_EQ(vb::Dir("C:\\data\\renamed.txt"), "RENAMED.TXT");
}

TEST_F(VbFileSystemTest, CurDirAndChDir) {
  const std::filesystem::path hostCwd = std::filesystem::current_path();
  vb::ChDir("C:\\data");
  EXPECT_EQ(vb::CurDir(), "C:\\data");
  EXPECT_EQ(vb::Dir("*.doc"), "c.doc");  // relative to the current folder
  EXPECT_EQ(ErrorNumberOf([] { vb::ChDir("C:\\nosuch"); }), 76);
  std::filesystem::current_path(hostCwd);
}

TEST(ErrorFromWin32, Mapping) {
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_FILE_NOT_FOUND), 53);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_PATH_NOT_FOUND), 76);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_ACCESS_DENIED), 75);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_SHARING_VIOLATION), 70);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_ALREADY_EXISTS), 58);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_DISK_FULL), 61);
  EXPECT_EQ(vb::ErrorFromWin32(win::ERROR_TOO_MANY_OPEN_FILES), 67);
}

}  // namespace
