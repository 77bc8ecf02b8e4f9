// The file system object with its Folder, File and collection objects, on Windows paths. Failures
// raise the VB runtime errors the object gives: 53 file not found, 76 path not found, 58 file
// already exists, 70 permission denied, 5 invalid argument.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "syscom.h"
#include "vb/filesystem.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/shell.h"

namespace syscom {

namespace {

using com::Args;
using com::Variant;

// Source name attached to every error this file raises through Raise.
constexpr const char* kSource = "Scripting.FileSystemObject";

// Raises the given number with the standard VB text for it and never returns, so callers can use
// it as the last step of a branch.
[[noreturn]] void Raise(long number) { com::RaiseError(number, kSource, vb::StandardErrorText(number)); }

// The error of a failed Win32 file call, as the object reports it.
[[noreturn]] void RaiseLast() {
  // Reads the last Win32 error, so it has to run straight after the failing call, before any other
  // call can replace that value.
  win::DWORD e = win::GetLastError();
  // Access denied becomes 70 and both "exists" codes become 58; every other code goes through the
  // general Win32-to-VB conversion.
  if (e == static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED)) Raise(70);
  if (e == static_cast<win::DWORD>(win::ERROR_FILE_EXISTS) || e == static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS))
    Raise(58);
  Raise(vb::ErrorFromWin32(e));
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Drops trailing separators but keeps a lone separator and a drive root: "C:\dir\\" becomes
// "C:\dir", while "C:\" and "\" stay as they are.
std::string TrimSeps(std::string p) {
  while (p.size() > 1 && IsSep(p.back()) && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  return p;
}

// A missing or unreadable path gives false, not an error.
bool IsFolder(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  // Wildcard names are turned down before the file system is asked, so "a*.txt" never counts as
  // one existing file.
  if (path.find_first_of("*?") != std::string::npos) return false;
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

// Absolute form of the path with trailing separators trimmed; an empty result from the resolver
// raises 76.
std::string FullPath(const std::string& path) {
  std::string full = win::FullPathName(path);
  if (full.empty()) Raise(76);
  return TrimSeps(full);
}

// Last component of the path: "C:\a\b.txt\" gives "b.txt", "C:x.txt" gives "x.txt", and "C:" or
// "C:\" gives an empty name.
std::string NamePart(const std::string& path) {
  std::string p = TrimSeps(path);
  if (p.size() <= 3 && p.size() >= 2 && p[1] == ':') return "";
  size_t sep = p.find_last_of("\\/");
  if (sep != std::string::npos) return p.substr(sep + 1);
  if (p.size() >= 2 && p[1] == ':') return p.substr(2);
  return p;
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\", "C:x" gives "C:", and "x" or a drive root gives "".
// An empty result is what ParentFolder and IsRootFolder test for.
std::string ParentPart(const std::string& path) {
  std::string p = TrimSeps(path);
  if (p.size() <= 3 && p.size() >= 2 && p[1] == ':') return "";
  size_t sep = p.find_last_of("\\/");
  if (sep == std::string::npos) return p.size() >= 2 && p[1] == ':' ? p.substr(0, 2) : "";
  if (sep == 2 && p[1] == ':') return p.substr(0, 3);
  return TrimSeps(p.substr(0, sep));
}

// Adds a backslash only where one is needed: ("C:\dir", "x") and ("C:\dir\", "x") both give
// "C:\dir\x", ("C:", "x") gives "C:x", and an empty folder gives the name alone.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsSep(folder.back()) || (folder.size() == 2 && folder[1] == ':')) return folder + name;
  return folder + "\\" + name;
}

Variant FileDate(const std::string& path) { return Variant(com::Date{vb::FileDateTime(path)}); }

// Declared ahead because collections and item members create Folder and File objects before those
// classes are defined.
com::Object NewFolder(const std::string& path);
com::Object NewFile(const std::string& path);

// Files or SubFolders of a folder, listed at the time of the call.
class CollectionObject : public com::DispatchBase {
 public:
  // The names are read once, here. Count and the enumerator use this snapshot, while Item and Add
  // go back to the disk, so later changes show up in Item but not in Count.
  CollectionObject(std::string folder, bool folders)
      : DispatchBase(folders ? "Folders" : "Files"), folder_(std::move(folder)), folders_(folders) {
    for (const win::FindData& d : win::FindFiles(Join(folder_, "*"))) {
      if (d.name == "." || d.name == "..") continue;
      // Keeps directories for a SubFolders collection and non-directories for a Files collection;
      // "." and ".." are skipped.
      if (((d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) == folders_) names_.push_back(d.name);
    }
    AddProperty("Count", [this](Args&) { return Variant(static_cast<int>(names_.size())); });
    AddProperty("Item", [this](Args& a) {
      std::string path = Join(folder_, a.String(0));
      // A missing subfolder raises 76 and a missing file raises 53; a found item is returned on
      // its full path.
      if (folders_ ? !IsFolder(path) : !IsFile(path)) Raise(folders_ ? 76 : 53);
      return Variant(folders_ ? NewFolder(FullPath(path)) : NewFile(FullPath(path)));
    }, {}, {}, {"Key"});
    // Add exists only on SubFolders. Any existing entry of that name, file or folder, raises 58,
    // and the new folder is not added to the snapshot.
    if (folders_)
      AddMethod("Add", [this](Args& a) {
        std::string path = Join(folder_, a.String(0));
        if (win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES) Raise(58);
        if (!win::CreateDirectory(path)) RaiseLast();
        return Variant(NewFolder(FullPath(path)));
      }, {"Name"});
    // Makes coll("x") mean coll.Item("x").
    SetDefaultMember("Item");
    SetEnumerator([this] {
      std::vector<Variant> items;
      for (const std::string& n : names_)
        items.emplace_back(folders_ ? NewFolder(Join(folder_, n)) : NewFile(Join(folder_, n)));
      return items;
    });
  }

 private:
  std::string folder_;
  bool folders_;
  std::vector<std::string> names_;
};

// An existing folder at the target always raises 58, even with overwrite. An existing read-only
// target raises 70. CopyFile is told to fail on an existing file whenever overwrite is off.
void CopyOne(const std::string& source, const std::string& target, bool overwrite) {
  if (IsFolder(target)) Raise(58);
  if (!overwrite && win::GetFileAttributes(target) != win::INVALID_FILE_ATTRIBUTES) Raise(58);
  win::DWORD a = win::GetFileAttributes(target);
  if (a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_READONLY)) Raise(70);
  if (!win::CopyFile(source, target, overwrite ? win::FALSE : win::TRUE)) RaiseLast();
}

// The files a path names (wildcards in its last part); 53 when none.
std::vector<std::string> Matches(const std::string& pattern) {
  // Without wildcards the path must be an existing file. Otherwise the error is 53 when its parent
  // folder exists or no parent is given, and 76 when it does not: "C:\dir\none.txt" gives 53,
  // "C:\nodir\a.txt" gives 76.
  std::string name = NamePart(pattern);
  if (name.find_first_of("*?") == std::string::npos) {
    if (!IsFile(pattern)) Raise(IsFolder(ParentPart(FullPath(pattern))) || ParentPart(pattern).empty() ? 53 : 76);
    return {pattern};
  }
  // With wildcards the parent must exist (76). Matching directories are skipped, results are
  // joined to the parent as written, and no match raises 53.
  std::string folder = ParentPart(pattern);
  if (!folder.empty() && !IsFolder(folder)) Raise(76);
  std::vector<std::string> out;
  for (const win::FindData& d : win::FindFiles(pattern))
    if (!(d.attributes & win::FILE_ATTRIBUTE_DIRECTORY)) out.push_back(Join(folder, d.name));
  if (out.empty()) Raise(53);
  return out;
}

void CopyFiles(const std::string& source, const std::string& destination, bool overwrite) {
  std::vector<std::string> files = Matches(source);
  // Copying goes into a folder when the destination ends in a separator, when more than one file
  // matched, or when the source name has a wildcard. A single file copied to an existing folder
  // named without a trailing separator reaches CopyOne's folder check and raises 58.
  bool intoFolder = (!destination.empty() && IsSep(destination.back())) || files.size() > 1 ||
                    NamePart(source).find_first_of("*?") != std::string::npos;
  if (intoFolder && !IsFolder(destination)) Raise(76);
  // "C:\a\*.txt" to "D:\out\" copies each match to "D:\out\<name>".
  for (const std::string& f : files) CopyOne(f, intoFolder ? Join(destination, NamePart(f)) : destination, overwrite);
}

void DeleteFiles(const std::string& pattern, bool force) {
  // Stops at the first error; files deleted before it stay deleted.
  for (const std::string& f : Matches(pattern)) {
    win::DWORD a = win::GetFileAttributes(f);
    // A read-only file raises 70 unless force is set; with force, the read-only bit is cleared
    // before deleting.
    if (a & win::FILE_ATTRIBUTE_READONLY) {
      if (!force) Raise(70);
      win::SetFileAttributes(f, a & ~win::FILE_ATTRIBUTE_READONLY);
    }
    if (!win::DeleteFile(f)) RaiseLast();
  }
}

void DeleteTree(const std::string& folder, bool force) {
  // Depth first: contents go before the folder itself. A read-only entry, file or folder, raises
  // 70 without force.
  for (const win::FindData& d : win::FindFiles(Join(folder, "*"))) {
    if (d.name == "." || d.name == "..") continue;
    std::string path = Join(folder, d.name);
    if ((d.attributes & win::FILE_ATTRIBUTE_READONLY) && !force) Raise(70);
    if (d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      DeleteTree(path, force);
    } else {
      if (d.attributes & win::FILE_ATTRIBUTE_READONLY) win::SetFileAttributes(path, d.attributes & ~win::FILE_ATTRIBUTE_READONLY);
      if (!win::DeleteFile(path)) RaiseLast();
    }
  }
  // Runs only after every entry below has been removed.
  if (!win::RemoveDirectory(folder)) RaiseLast();
}

void MoveFiles(const std::string& source, const std::string& destination) {
  std::vector<std::string> files = Matches(source);
  // Unlike CopyFiles, an existing folder counts as a move target even without a trailing
  // separator.
  bool intoFolder = (!destination.empty() && IsSep(destination.back())) || IsFolder(destination) || files.size() > 1;
  for (const std::string& f : files) {
    std::string target = intoFolder ? Join(destination, NamePart(f)) : destination;
    // There is no overwrite option: any existing target raises 58.
    if (win::GetFileAttributes(target) != win::INVALID_FILE_ATTRIBUTES) Raise(58);
    if (!win::MoveFile(f, target)) RaiseLast();
  }
}

// Members of File and Folder objects alike.
void AddItemMembers(com::DispatchBase& o, const std::string& path) {
  // Each member captures its own copy of the path, so it does not read the owning object's fields.
  o.AddProperty("Path", [path](Args&) { return Variant(path); });
  o.AddProperty("Name", [path](Args&) { return Variant(NamePart(path)); });
  o.AddProperty("ParentFolder", [path](Args&) {
    std::string parent = ParentPart(path);
    // Gives Nothing for a root, whose ParentPart is empty.
    return parent.empty() ? Variant::Nothing() : Variant(NewFolder(parent));
  });
  o.AddProperty("Attributes", [path](Args&) {
    win::DWORD a = win::GetFileAttributes(path);
    if (a == win::INVALID_FILE_ATTRIBUTES) RaiseLast();
    // Only the low six attribute bits are returned.
    return Variant(static_cast<int>(a & 0x3F));
  }, [path](Args&, const Variant& v) {
    win::DWORD keep = win::GetFileAttributes(path);
    if (keep == win::INVALID_FILE_ATTRIBUTES) RaiseLast();
    // Keeps the directory bit from the current attributes and takes only the 0x27 bits from the
    // value; on a folder, the value 0xFF becomes 0x10 | 0x27 = 0x37.
    win::DWORD a = (keep & win::FILE_ATTRIBUTE_DIRECTORY) | (static_cast<win::DWORD>(v.ToLong()) & 0x27);
    if (!win::SetFileAttributes(path, a)) RaiseLast();
  });
  o.AddProperty("DateLastModified", [path](Args&) { return FileDate(path); });
  o.AddProperty("DateCreated", [path](Args&) { return FileDate(path); });
  o.AddProperty("ShortPath", [path](Args&) { return Variant(path); });
  o.AddProperty("ShortName", [path](Args&) { return Variant(NamePart(path)); });
  // Makes the object convert to its path.
  o.SetDefaultMember("Path");
}

class FolderObject : public com::DispatchBase {
 public:
  explicit FolderObject(std::string path) : DispatchBase("Folder"), path_(std::move(path)) {
    AddItemMembers(*this, path_);
    // Each read creates a new collection and so takes a new snapshot of the folder.
    AddProperty("Files", [this](Args&) { return Variant(com::Object(std::make_shared<CollectionObject>(path_, false))); });
    AddProperty("SubFolders", [this](Args&) { return Variant(com::Object(std::make_shared<CollectionObject>(path_, true))); });
    // True when ParentPart is empty, for example for "C:\".
    AddProperty("IsRootFolder", [this](Args&) { return Variant(ParentPart(path_).empty()); });
    AddProperty("Size", [this](Args&) { return Variant(static_cast<double>(Size(path_))); });
    AddMethod("Delete", [this](Args& a) {
      DeleteTree(path_, a.Bool(0));
      return Variant();
    }, {"Force"});
    AddMethod("CreateTextFile", [this](Args& a) {
      // Overwrite defaults to true. Unicode true passes format -1, which OpenTextStream rejects
      // with 5.
      return Variant(OpenTextStream(Join(path_, a.String(0)), 2, true, a.Bool(1, true), a.Bool(2) ? -1 : 0));
    }, {"FileName", "Overwrite", "Unicode"});
  }

 private:
  // Files add their listed size, and subfolders add the total of their own contents through
  // recursion.
  static std::uint64_t Size(const std::string& folder) {
    std::uint64_t total = 0;
    for (const win::FindData& d : win::FindFiles(Join(folder, "*"))) {
      if (d.name == "." || d.name == "..") continue;
      total += (d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) ? Size(Join(folder, d.name)) : d.size;
    }
    return total;
  }
  std::string path_;
};

class FileObject : public com::DispatchBase {
 public:
  explicit FileObject(std::string path) : DispatchBase("File"), path_(std::move(path)) {
    AddItemMembers(*this, path_);
    AddProperty("Size", [this](Args&) {
      std::int64_t s = win::GetFileSize(path_);
      // A negative size means the query failed.
      if (s < 0) RaiseLast();
      return Variant(static_cast<long long>(s));
    });
    AddMethod("Delete", [this](Args& a) {
      // Uses the file's own path as the pattern, so a file that has since gone raises 53 from
      // Matches.
      DeleteFiles(path_, a.Bool(0));
      return Variant();
    }, {"Force"});
    AddMethod("Copy", [this](Args& a) {
      CopyFiles(path_, a.String(0), a.Bool(1, true));
      return Variant();
    }, {"Destination", "OverWriteFiles"});
    AddMethod("Move", [this](Args& a) {
      MoveFiles(path_, a.String(0));
      return Variant();
    }, {"Destination"});
    AddMethod("OpenAsTextStream", [this](Args& a) {
      // IOMode defaults to 1 (reading) and Format to 0; the file is never created here.
      return Variant(OpenTextStream(path_, a.Long(0, 1), false, false, a.Long(1, 0)));
    }, {"IOMode", "Format"});
  }

 private:
  std::string path_;
};

com::Object NewFolder(const std::string& path) { return com::Object(std::make_shared<FolderObject>(path)); }
com::Object NewFile(const std::string& path) { return com::Object(std::make_shared<FileObject>(path)); }

std::string TempName() {
  // Seeded once and shared by every call.
  static std::mt19937 random{std::random_device{}()};
  char name[16];
  // Keeps the low 20 bits as five hex digits, for example 0x3A7F2 gives "rad3A7F2.tmp". Thirteen
  // characters with the terminator fit in the buffer. No file is created.
  std::snprintf(name, sizeof name, "rad%05X.tmp", static_cast<unsigned>(random() & 0xFFFFFu));
  return name;
}

class FileSystemObject : public com::DispatchBase {
 public:
  FileSystemObject() : DispatchBase("FileSystemObject") {
    // Neither check raises for a missing path.
    AddMethod("FileExists", [](Args& a) { return Variant(IsFile(a.String(0))); }, {"FileSpec"});
    AddMethod("FolderExists", [](Args& a) { return Variant(IsFolder(a.String(0))); }, {"FolderSpec"});
    AddMethod("GetFolder", [](Args& a) {
      std::string p = a.String(0);
      if (!IsFolder(p)) Raise(76);
      return Variant(NewFolder(FullPath(p)));
    }, {"FolderPath"});
    AddMethod("GetFile", [](Args& a) {
      std::string p = a.String(0);
      if (!IsFile(p)) Raise(53);
      return Variant(NewFile(FullPath(p)));
    }, {"FilePath"});
    AddMethod("CreateFolder", [](Args& a) {
      std::string p = a.String(0);
      // Any existing entry of that name raises 58.
      if (win::GetFileAttributes(p) != win::INVALID_FILE_ATTRIBUTES) Raise(58);
      if (!win::CreateDirectory(p)) RaiseLast();
      return Variant(NewFolder(FullPath(p)));
    }, {"Path"});
    AddMethod("CopyFile", [](Args& a) {
      CopyFiles(a.String(0), a.String(1), a.Bool(2, true));
      return Variant();
    }, {"Source", "Destination", "OverWriteFiles"});
    AddMethod("MoveFile", [](Args& a) {
      MoveFiles(a.String(0), a.String(1));
      return Variant();
    }, {"Source", "Destination"});
    AddMethod("DeleteFile", [](Args& a) {
      DeleteFiles(a.String(0), a.Bool(1));
      return Variant();
    }, {"FileSpec", "Force"});
    AddMethod("DeleteFolder", [](Args& a) {
      // Separators are trimmed first, so "C:\dir\" finds the folder.
      std::string p = TrimSeps(a.String(0));
      if (!IsFolder(p)) Raise(76);
      DeleteTree(p, a.Bool(1));
      return Variant();
    }, {"FolderSpec", "Force"});
    AddMethod("GetSpecialFolder", [](Args& a) {
      // A missing argument becomes -1 and, like any value other than 0, 1 or 2, raises 5. The temp
      // path is trimmed of its trailing separator.
      switch (a.Long(0, -1)) {
        case 0: return Variant(NewFolder("C:\\windows"));
        case 1: return Variant(NewFolder("C:\\windows\\system32"));
        case 2: return Variant(NewFolder(TrimSeps(win::GetTempPath())));
        default: Raise(5);
      }
    }, {"SpecialFolder"});
    AddMethod("GetTempName", [](Args&) { return Variant(TempName()); });
    AddMethod("OpenTextFile", [](Args& a) {
      // Passes overwrite as false, so writing with Create on an existing file raises 58.
      return Variant(OpenTextStream(a.String(0), a.Long(1, 1), a.Bool(2), false, a.Long(3, 0)));
    }, {"FileName", "IOMode", "Create", "Format"});
    AddMethod("CreateTextFile", [](Args& a) {
      return Variant(OpenTextStream(a.String(0), 2, true, a.Bool(1, true), a.Bool(2) ? -1 : 0));
    }, {"FileName", "Overwrite", "Unicode"});
    AddMethod("BuildPath", [](Args& a) { return Variant(Join(a.String(0), a.String(1))); }, {"Path", "Name"});
    AddMethod("GetFileName", [](Args& a) { return Variant(NamePart(a.String(0))); }, {"Path"});
    AddMethod("GetParentFolderName", [](Args& a) { return Variant(ParentPart(a.String(0))); }, {"Path"});
    // Text before the last dot of the name: "a.tar.gz" gives "a.tar"; a name without a dot is
    // returned whole.
    AddMethod("GetBaseName", [](Args& a) {
      std::string n = NamePart(a.String(0));
      size_t dot = n.rfind('.');
      return Variant(dot == std::string::npos ? n : n.substr(0, dot));
    }, {"Path"});
    AddMethod("GetExtensionName", [](Args& a) {
      std::string n = NamePart(a.String(0));
      size_t dot = n.rfind('.');
      // "a.tar.gz" gives "gz"; no dot gives "".
      return Variant(dot == std::string::npos ? std::string() : n.substr(dot + 1));
    }, {"Path"});
    // An empty path is resolved as ".", the current directory.
    AddMethod("GetAbsolutePathName", [](Args& a) { return Variant(FullPath(a.String(0).empty() ? "." : a.String(0))); },
              {"Path"});
  }
};

}  // namespace

com::Object NewFileSystemObject() { return com::Object(std::make_shared<FileSystemObject>()); }

}  // namespace syscom
