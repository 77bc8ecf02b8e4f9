// The file system object, late-bound by ProgID as a VB caller uses it.
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

using com::Object;
using com::Variant;
using syscom_test::ErrorOf;

// Each test starts from the fixture's fresh prefix plus a small tree under C:\data, with a fresh
// FileSystemObject in fso_. The tree holds a.txt ("alpha"), b.xml, sub\c.txt and a read-only
// locked.txt.
class FileSystemObject : public syscom_test::SystemClasses {
 protected:
  void SetUp() override {
    // The base SetUp must run first: it copies and registers the library behind
    // Scripting.FileSystemObject, without which the CreateObject below would fail.
    SystemClasses::SetUp();
    prefix_.writeHostFile(prefix_.host("C:\\data\\a.txt"), "alpha");
    prefix_.writeHostFile(prefix_.host("C:\\data\\b.xml"), "<b/>");
    prefix_.writeHostFile(prefix_.host("C:\\data\\sub\\c.txt"), "c");
    prefix_.writeHostFile(prefix_.host("C:\\data\\locked.txt"), "ro");
    // Each file is written through its host path, and its attribute is then set through the C:
    // path. The read-only file drives the failures that depend on it and the forced deletes.
    win::SetFileAttributes("C:\\data\\locked.txt", win::FILE_ATTRIBUTE_READONLY);
    fso_ = com::CreateObject("Scripting.FileSystemObject");
  }
  // Returns the file's bytes, or "<missing>" when it cannot be read, so a missing file fails a
  // comparison with a readable value instead of comparing as empty.
  static std::string Read(const std::string& path) {
    std::string data;
    return win::ReadFileBytes(path, &data) ? data : "<missing>";
  }
  Object fso_;
};

// Every path goes through both FileExists and FolderExists. Case is ignored and a trailing
// backslash still names the folder. Wildcards, a missing parent and the empty string give False
// for both, never an error.
TEST_F(FileSystemObject, ExistenceOfFilesAndFolders) {
  struct Case {
    const char* path;
    bool file, folder;
  } cases[] = {
      {"C:\\data\\a.txt", true, false},   {"c:\\DATA\\A.TXT", true, false}, {"C:\\data", false, true},
      {"C:\\data\\", false, true},        {"C:\\data\\sub", false, true},   {"C:\\data\\none.txt", false, false},
      {"C:\\nowhere\\a.txt", false, false}, {"C:\\data\\*.txt", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fso_.Call("FileExists", c.path).ToBool(), c.file) << c.path;
    EXPECT_EQ(fso_.Call("FolderExists", c.path).ToBool(), c.folder) << c.path;
  }
  EXPECT_EQ(fso_->TypeName(), "FileSystemObject");
}

// Each failing call must raise its runtime error number. Afterwards the three files keep their
// setup contents, so no failing call partly copied, moved or overwrote them.
TEST_F(FileSystemObject, FailuresRaiseTheRuntimeErrors) {
  struct Case {
    const char* what;
    std::function<void()> call;
    long number;
  } cases[] = {
      {"GetFile of a missing file", [&] { fso_.Call("GetFile", "C:\\data\\none.txt"); }, 53},
      {"GetFile of a folder", [&] { fso_.Call("GetFile", "C:\\data"); }, 53},
      {"GetFolder of a missing folder", [&] { fso_.Call("GetFolder", "C:\\nowhere"); }, 76},
      {"CreateFolder that exists", [&] { fso_.Call("CreateFolder", "C:\\data\\sub"); }, 58},
      {"CreateFolder without its parent", [&] { fso_.Call("CreateFolder", "C:\\nowhere\\x"); }, 76},
      {"CopyFile of a missing file", [&] { fso_.Call("CopyFile", "C:\\data\\none.txt", "C:\\data\\x.txt"); }, 53},
      {"CopyFile of a file pattern matching nothing", [&] { fso_.Call("CopyFile", "C:\\data\\*.doc", "C:\\data\\sub\\"); }, 53},
      {"CopyFile onto a file without overwrite", [&] { fso_.Call("CopyFile", "C:\\data\\a.txt", "C:\\data\\b.xml", false); }, 58},
      {"CopyFile onto a read-only file", [&] { fso_.Call("CopyFile", "C:\\data\\a.txt", "C:\\data\\locked.txt"); }, 70},
      {"CopyFile into a missing folder", [&] { fso_.Call("CopyFile", "C:\\data\\a.txt", "C:\\nowhere\\"); }, 76},
      {"DeleteFile of a missing file", [&] { fso_.Call("DeleteFile", "C:\\data\\none.txt"); }, 53},
      {"DeleteFile of a read-only file", [&] { fso_.Call("DeleteFile", "C:\\data\\locked.txt"); }, 70},
      {"DeleteFile in a missing folder", [&] { fso_.Call("DeleteFile", "C:\\nowhere\\*.txt"); }, 76},
      {"MoveFile onto a file", [&] { fso_.Call("MoveFile", "C:\\data\\a.txt", "C:\\data\\b.xml"); }, 58},
      {"OpenTextFile of a missing file", [&] { fso_.Call("OpenTextFile", "C:\\data\\none.txt"); }, 53},
      {"OpenTextFile in a missing folder", [&] { fso_.Call("OpenTextFile", "C:\\nowhere\\x.txt", 2, true); }, 76},
      {"OpenTextFile with an unknown mode", [&] { fso_.Call("OpenTextFile", "C:\\data\\a.txt", 3); }, 5},
      {"CreateTextFile over a file without overwrite", [&] { fso_.Call("CreateTextFile", "C:\\data\\a.txt", false); }, 58},
      {"GetSpecialFolder of an unknown number", [&] { fso_.Call("GetSpecialFolder", 7); }, 5},
      {"DeleteFolder of a missing folder", [&] { fso_.Call("DeleteFolder", "C:\\nowhere"); }, 76},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.number) << c.what;
  // Nothing was changed by the failed calls.
  EXPECT_EQ(Read("C:\\data\\a.txt"), "alpha");
  EXPECT_EQ(Read("C:\\data\\b.xml"), "<b/>");
  EXPECT_EQ(Read("C:\\data\\locked.txt"), "ro");
  // The description of error 53 is checked as well as its number.
  try {
    fso_.Call("GetFile", "C:\\data\\none.txt");
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.description(), "File not found");
  }
}

// The steps share one tree and build on each other. copy.txt, made first, is swept into sub by the
// *.txt copy, along with locked.txt, whose copy stays read-only.
TEST_F(FileSystemObject, CopyMoveDeleteAndCreate) {
  fso_.Call("CopyFile", "C:\\data\\a.txt", "C:\\data\\copy.txt");
  fso_.Call("CopyFile", "C:\\data\\a.txt", "C:\\data\\b.xml");  // overwrite by default
  EXPECT_EQ(Read("C:\\data\\copy.txt"), "alpha");
  EXPECT_EQ(Read("C:\\data\\b.xml"), "alpha");
  // *.txt matches a.txt, copy.txt and locked.txt in C:\data; the trailing backslash marks the
  // destination as a folder.
  fso_.Call("CopyFile", "C:\\data\\*.txt", "C:\\data\\sub\\");
  EXPECT_EQ(Read("C:\\data\\sub\\copy.txt"), "alpha");
  fso_.Call("MoveFile", "C:\\data\\copy.txt", "C:\\data\\moved.txt");
  EXPECT_FALSE(fso_.Call("FileExists", "C:\\data\\copy.txt").ToBool());
  EXPECT_EQ(Read("C:\\data\\moved.txt"), "alpha");
  // the copy of the read-only file is read-only too
  EXPECT_EQ(ErrorOf([&] { fso_.Call("DeleteFile", "C:\\data\\sub\\*.txt"); }), 70);
  // With force set to true, read-only files are deleted too, leaving sub with a Files count of 0.
  fso_.Call("DeleteFile", "C:\\data\\sub\\*.txt", true);
  EXPECT_EQ(fso_.Call("GetFolder", "C:\\data\\sub").ToObject().Get("Files").ToObject().Get("Count").ToLong(), 0);
  fso_.Call("DeleteFile", "C:\\data\\locked.txt", true);
  EXPECT_FALSE(fso_.Call("FileExists", "C:\\data\\locked.txt").ToBool());
  Object made = fso_.Call("CreateFolder", "C:\\data\\New Folder").ToObject();
  EXPECT_EQ(made.Get("Path").ToString(), "C:\\data\\New Folder");
  // sub has no files left by now; DeleteFolder removes it.
  fso_.Call("DeleteFolder", "C:\\data\\sub");
  EXPECT_FALSE(fso_.Call("FolderExists", "C:\\data\\sub").ToBool());
}

// A lower-case path with a trailing backslash comes back as "C:\DATA": the trailing backslash is
// dropped, the drive letter is upper-cased, and the rest keeps the caller's case.
TEST_F(FileSystemObject, FolderAndFileObjects) {
  Object folder = fso_.Call("GetFolder", "c:\\DATA\\").ToObject();
  EXPECT_EQ(folder->TypeName(), "Folder");
  EXPECT_EQ(folder.Get("Path").ToString(), "C:\\DATA");
  // The parent of a top-level folder is the root, whose path keeps its backslash.
  EXPECT_EQ(folder.Get("ParentFolder").ToObject().Get("Path").ToString(), "C:\\");
  EXPECT_TRUE(fso_.Call("GetFolder", "C:\\").ToObject().Get("IsRootFolder").ToBool());
  std::vector<std::string> files, folders;
  for (const Variant& f : com::ForEach(folder.Get("Files").ToObject())) files.push_back(f.ToObject().Get("Name").ToString());
  for (const Variant& f : com::ForEach(folder.Get("SubFolders").ToObject())) folders.push_back(f.ToObject().Get("Name").ToString());
  // Files lists only the folder's own files in this order; sub\c.txt is not among them.
  EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.xml", "locked.txt"}));
  EXPECT_EQ(folders, std::vector<std::string>{"sub"});
  // Item matches names without regard to case. Size 5 is the length of "alpha".
  EXPECT_EQ(folder.Get("Files").ToObject().Call("Item", "A.TXT").ToObject().Get("Size").ToLong(), 5);
  EXPECT_EQ(ErrorOf([&] { folder.Get("Files").ToObject().Call("Item", "none.txt"); }), 53);

  Object locked = fso_.Call("GetFile", "C:\\data\\locked.txt").ToObject();
  EXPECT_EQ(locked->TypeName(), "File");
  // Bit 1 of Attributes is the read-only flag set in SetUp.
  EXPECT_EQ(locked.Get("Attributes").ToLong() & 1, 1);  // read-only
  EXPECT_EQ(locked.Get("Name").ToString(), "locked.txt");
  EXPECT_EQ(locked.Get("ParentFolder").ToObject().Get("Path").ToString(), "C:\\data");
  EXPECT_EQ(locked.Get("DateLastModified").Type(), com::vbDate);
  // Writing 0 clears the flag on disk, and a new File object from GetFile sees the change.
  locked.Let("Attributes", 0);
  EXPECT_EQ(fso_.Call("GetFile", "C:\\data\\locked.txt").ToObject().Get("Attributes").ToLong() & 1, 0);
  // The File's default member, read as a property with no arguments, is its full path.
  EXPECT_EQ(com::InvokeId(locked, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET, {}).ToString(), "C:\\data\\locked.txt");
}

// These methods work on the text. A trailing backslash is ignored, and the root has no name or
// parent, so both give empty strings. Only the last extension is split off: b.tar.gz gives base
// name b.tar and extension gz.
TEST_F(FileSystemObject, PathTextsSpecialFoldersAndTempNames) {
  struct Case {
    const char* member;
    const char* path;
    const char* result;
  } cases[] = {
      {"GetFileName", "C:\\a\\b.txt", "b.txt"},        {"GetFileName", "C:\\a\\b\\", "b"},
      {"GetFileName", "C:\\", ""},                     {"GetParentFolderName", "C:\\a\\b.txt", "C:\\a"},
      {"GetParentFolderName", "C:\\a", "C:\\"},        {"GetParentFolderName", "C:\\", ""},
      {"GetBaseName", "C:\\a\\b.tar.gz", "b.tar"},     {"GetExtensionName", "C:\\a\\b.tar.gz", "gz"},
      {"GetExtensionName", "C:\\a\\b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fso_.Call(c.member, c.path).ToString(), c.result) << c.member << " " << c.path;
  EXPECT_EQ(fso_.Call("BuildPath", "C:\\a", "b").ToString(), "C:\\a\\b");
  // BuildPath adds a separator only when the folder text lacks a trailing one.
  EXPECT_EQ(fso_.Call("BuildPath", "C:\\a\\", "b").ToString(), "C:\\a\\b");

  std::string temp = win::GetTempPath();
  // win::GetTempPath ends in a backslash that the Folder's Path lacks, hence the "\\" added before
  // comparing.
  EXPECT_EQ(fso_.Call("GetSpecialFolder", 2).ToObject().Get("Path").ToString() + "\\", temp);
  EXPECT_EQ(fso_.Call("GetSpecialFolder", 1).ToObject().Get("Path").ToString(), "C:\\windows\\system32");
  std::string name = fso_.Call("GetTempName").ToString();
  // Expected form: "rad", five upper-case hex digits, then ".tmp".
  EXPECT_TRUE(std::regex_match(name, std::regex("rad[0-9A-F]{5}\\.tmp"))) << name;
  EXPECT_FALSE(fso_.Call("FileExists", temp + name).ToBool());  // a name only
}

// Mode 2 with create set to true opens log.txt for writing. WriteLine and WriteBlankLines end
// lines with CRLF, while Write adds nothing. Line counts from 1: "first", then "second" plus a
// blank line, leaves it at 3.
TEST_F(FileSystemObject, TextStreams) {
  Object out = fso_.Call("OpenTextFile", "C:\\data\\log.txt", 2, true).ToObject();
  EXPECT_EQ(out->TypeName(), "TextStream");
  out.Call("WriteLine", "first");
  out.Call("Write", "second");
  out.Call("WriteBlankLines", 1);
  EXPECT_EQ(out.Get("Line").ToLong(), 3);
  // Reading from a stream opened for writing raises the same number as writing to a closed stream
  // below.
  EXPECT_EQ(ErrorOf([&] { out.Call("ReadLine"); }), 54);
  out.Call("Close");
  EXPECT_EQ(ErrorOf([&] { out.Call("Write", "x"); }), 54);
  Object more = fso_.Call("OpenTextFile", "C:\\data\\log.txt", 8).ToObject();
  // Mode 8 appends. Write stores the text unchanged, bare LF and CR included, as the file
  // comparison shows.
  more.Call("Write", "third\nfourth\r");
  more.Call("Close");
  EXPECT_EQ(Read("C:\\data\\log.txt"), "first\r\nsecond\r\nthird\nfourth\r");

  Object in = fso_.Call("OpenTextFile", "C:\\data\\log.txt").ToObject();
  std::vector<std::string> lines;
  while (!in.Get("AtEndOfStream").ToBool()) lines.push_back(in.Call("ReadLine").ToString());
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_EQ(in.Get("Line").ToLong(), 5);
  // Reading past the end raises a different number from writing to a stream opened for reading.
  EXPECT_EQ(ErrorOf([&] { in.Call("ReadLine"); }), 62);
  EXPECT_EQ(ErrorOf([&] { in.Call("Write", "x"); }), 54);

  // OpenAsTextStream opens for reading by default. Read(2) consumes two characters and ReadAll
  // returns the rest.
  Object all = fso_.Call("GetFile", "C:\\data\\a.txt").ToObject().Call("OpenAsTextStream").ToObject();
  EXPECT_EQ(all.Call("Read", 2).ToString(), "al");
  EXPECT_EQ(all.Call("ReadAll").ToString(), "pha");
  Object created = fso_.Call("CreateTextFile", "C:\\data\\a.txt").ToObject();  // overwrites by default
  created.Call("Close");
  // Closing the new stream leaves an empty file, and ReadAll on it raises the past-end error at
  // once.
  EXPECT_EQ(Read("C:\\data\\a.txt"), "");
  EXPECT_EQ(ErrorOf([&] { fso_.Call("OpenTextFile", "C:\\data\\a.txt").ToObject().Call("ReadAll"); }), 62);
}

}  // namespace
