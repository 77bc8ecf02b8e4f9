/*
 * Works out Windows folder paths for exported C functions and writes each result into a caller's
 * fixed-size character buffer through Put, which assumes 260 characters with the NUL unless a call
 * passes another size. Folder locations come from the shell's special folders, with the registry's
 * Program Files value as the fallback for the common-files path. Convert moves a path found under
 * "\Program Files" into a documents folder. CPath keeps a path upper-cased next to its drive,
 * directory, name and extension, and every change goes back through SetPath. GetTempPathFileName
 * uses CPath to turn the system's unique temporary names into names with a chosen extension.
 */
#include "kzmcommon/folders.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/shell.h"

namespace {

constexpr size_t kMaxPath = win::MAX_PATH;  // 260 characters with the terminating NUL

// Copies text into a caller's buffer that the interface sizes for `capacity` characters with NUL.
void Put(char* buffer, const std::string& text, size_t capacity = kMaxPath) {
  kzmcommon::CopyToBuffer(text, buffer, static_cast<long long>(capacity));
}

bool SpecialFolder(int csidl, std::string* out) {
  // Succeeds only with a non-empty path short enough for a 260-character buffer with its NUL, so
  // callers can Put the result without cutting it.
  return win::SHGetSpecialFolderPath(csidl, out) && !out->empty() && out->size() < kMaxPath;
}

// sub is appended to the shell's common-files folder; fallback is appended to the registry's
// Program Files folder when the shell gives none.
struct FolderType {
  const char* sub;
  const char* fallback;
};

// Types 2 and 3 give the same folders; any unknown type gives the common-files folder itself, or
// "\Common Files\" under Program Files.
FolderType TypeOf(std::uint32_t type) {
  switch (type) {
    case 1: return {"\\KZM", "\\Common Files\\KZM"};
    case 2:
    case 3: return {"\\KZM\\AddIns", "\\Common Files\\KZM\\AddIns"};
    case 4: return {"\\KZM\\AddIns\\Images", "\\Common Files\\KZM\\AddIns\\Images"};
    case 5: return {"\\KZM\\AddIns\\Com", "\\Common Files\\KZM\\AddIns\\Com"};
    default: return {"", "\\Common Files\\"};
  }
}

// The longest result: a folder of at most 259 characters and the longest fallback text.
constexpr size_t kCommonFilesCapacity = kMaxPath + sizeof("\\Common Files\\KZM\\AddIns\\Images") - 1;

// First "\Program Files" that stands as a whole path component (followed by "\" or the end).
size_t FindProgramFiles(const std::string& s) {
  static const std::string needle = "\\Program Files";
  // The search is case-sensitive and retries after each partial hit: in "C:\Program Files (x86)\X"
  // the hit at 2 is followed by a space and is skipped, so the result is npos.
  for (size_t pos = s.find(needle); pos != std::string::npos; pos = s.find(needle, pos + 1)) {
    size_t end = pos + needle.size();
    if (end == s.size() || s[end] == '\\') return pos;
  }
  return std::string::npos;
}

// The target is common documents when allUsers is set and that folder exists, otherwise personal
// documents; a null input counts as empty.
void Convert(const char* input, char* buffer, bool allUsers) {
  std::string in = input ? input : "";
  std::string target;
  bool found = allUsers && SpecialFolder(win::CSIDL_COMMON_DOCUMENTS, &target);
  if (!found) found = SpecialFolder(win::CSIDL_PERSONAL, &target);
  size_t pos = FindProgramFiles(in);
  std::string out = in;
  // The matched text is replaced by the target, e.g. "C:\Program Files\KZM\Data" with target
  // "D:\Docs" gives "D:\Docs\KZM\Data". Without a target or a match the input is kept as it is.
  if (found && pos != std::string::npos) out = target + in.substr(pos + std::strlen("\\Program Files"));
  // A result that does not fit a Windows path is not truncated into another path.
  if (out.size() >= kMaxPath) out.clear();
  Put(buffer, out);
}

bool IsFolder(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES; }

// Creates one folder when missing; false on a failure other than "already exists".
bool EnsureFolder(const std::string& path) {
  if (Exists(path)) return true;
  if (win::CreateDirectory(path)) return true;
  // A folder made by someone else between the Exists test and CreateDirectory still counts as
  // success.
  return win::GetLastError() == win::ERROR_ALREADY_EXISTS;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

namespace kzmcommon {

// The stored copy is upper-cased and cut to the size of path_; Split then rebuilds every part from
// it, so the parts always match path_.
void CPath::SetPath(const char* path) {
  const std::string p = win::ToAsciiUpper(path ? path : "");
  Put(path_, p, sizeof path_);
  Split();
}

// "C:\DIR\FILE.TAR.GZ" splits into "C:", "\DIR\", "FILE.TAR" and ".GZ". Both "\" and "/" separate
// folders, and only the last dot after the last separator starts the extension.
void CPath::Split() {
  std::string p = path_;
  drive_[0] = dir_[0] = name_[0] = ext_[0] = '\0';
  size_t i = 0;
  if (p.size() >= 2 && p[1] == ':') {
    Put(drive_, p.substr(0, 2), sizeof drive_);
    i = 2;
  }
  std::string rest = p.substr(i);
  size_t slash = rest.find_last_of("\\/");
  std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
  Put(dir_, slash == std::string::npos ? std::string() : rest.substr(0, slash + 1), sizeof dir_);
  size_t dot = file.find_last_of('.');
  Put(name_, dot == std::string::npos ? file : file.substr(0, dot), sizeof name_);
  Put(ext_, dot == std::string::npos ? std::string() : file.substr(dot), sizeof ext_);
}

// True for a UNC form such as "\\SERVER\SHARE\X", which has no drive and whose directory starts
// with two backslashes.
bool CPath::IsNetworkPath() const { return drive_[0] == '\0' && dir_[0] == '\\' && dir_[1] == '\\'; }

// A missing dot is added, and an empty extension removes the old one. The path is rebuilt from its
// parts and made absolute; if that fails or is too long, the rebuilt text is kept. SetPath then
// upper-cases and splits it again, so "C:\T\ABC.TMP" with "txt" becomes "C:\T\ABC.TXT".
void CPath::SetExtension(const char* extension) {
  std::string e = extension ? extension : "";
  if (!e.empty() && e[0] != '.') e = "." + e;
  Put(ext_, e, sizeof ext_);
  std::string rebuilt = std::string(drive_) + dir_ + name_ + ext_;
  std::string full = win::FullPathName(rebuilt);
  if (full.empty() || full.size() >= kMaxPath) full = rebuilt;
  SetPath(full.c_str());
}

}  // namespace kzmcommon

extern "C" {

// Returns 1 with the personal documents folder, or 0 with an empty buffer; the first argument is
// ignored.
int KZMAPI bGetMyDocPath(std::uint32_t, char* buffer) {
  std::string path;
  if (!SpecialFolder(win::CSIDL_PERSONAL, &path)) {
    Put(buffer, "");
    return 0;
  }
  Put(buffer, path);
  return 1;
}

int KZMAPI bGetProgramFilesCommonFilesPath(std::uint32_t, char* buffer, std::uint32_t folderType) {
  FolderType t = TypeOf(folderType);
  std::string common;
  if (SpecialFolder(win::CSIDL_PROGRAM_FILES_COMMON, &common)) {
    // The buffer is assumed large enough for a 259-character folder plus the longest sub text.
    Put(buffer, common + t.sub, kCommonFilesCapacity);
    return 1;
  }
  std::string programFiles;
  if (win::RegReadString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                         &programFiles) &&
      !programFiles.empty()) {
    // A registry value that is too long is cut to 259 characters, so the result still fits
    // kCommonFilesCapacity together with the fallback text.
    if (programFiles.size() >= kMaxPath) programFiles.resize(kMaxPath - 1);
    Put(buffer, programFiles + t.fallback, kCommonFilesCapacity);
    return 1;
  }
  Put(buffer, "");
  return 0;
}

int KZMAPI bGetAllUsersDocPath(std::uint32_t reserved, char* buffer) {
  std::string path;
  // Without a common documents folder the result is the personal one, with that call's return
  // value.
  if (!SpecialFolder(win::CSIDL_COMMON_DOCUMENTS, &path)) return bGetMyDocPath(reserved, buffer);
  size_t app = path.find("\\App");
  // A "\App" found after the first character cuts the path there and adds "\Documents", e.g.
  // "C:\X\AppY\Z" becomes "C:\X\Documents".
  if (app != std::string::npos && app > 0) path = path.substr(0, app) + "\\Documents";
  Put(buffer, path);
  return 1;
}

void KZMAPI CvtMyDoc(const char* input, std::uint32_t, char* buffer) { Convert(input, buffer, false); }
void KZMAPI CvtAllDoc(const char* input, std::uint32_t, char* buffer) { Convert(input, buffer, true); }

// Returns 1 only when the whole path ends as an existing folder, and 0 for null or empty input or
// when any level cannot be made.
int KZMAPI bMakeDirectory(const char* pathIn) {
  if (!pathIn) return 0;
  std::string path = pathIn;
  if (path.empty()) return 0;
  // A bare drive such as "C:" or "C:\" is not created; only its root is checked.
  if ((path.size() == 2 && IsLetter(path[0]) && path[1] == ':') ||
      (path.size() == 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\'))
    return Exists(path.substr(0, 2) + "\\") ? 1 : 0;
  // start skips the part that names no folder to create: the drive root, a UNC server name, a
  // leading ".\", "..\" or "\".
  size_t start = 0;
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
    start = 3;
  } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    size_t server = path.find('\\', 2);
    // A UNC path with nothing after the server name is only checked for existence.
    if (server == std::string::npos) return Exists(path) ? 1 : 0;
    start = server + 1;
  } else if (path.compare(0, 2, ".\\") == 0) {
    start = 2;
  } else if (path.compare(0, 3, "..\\") == 0) {
    start = 3;
  } else if (path[0] == '\\') {
    start = 1;
  }
  // Each prefix before a backslash is made in order, parent first. "\\SRV\SHARE\A\B" ensures
  // "\\SRV\SHARE", then "\\SRV\SHARE\A", and the last level is handled below.
  for (size_t pos = path.find('\\', start); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
    if (pos == 0) continue;
    if (!EnsureFolder(path.substr(0, pos))) return 0;
  }
  // With a trailing backslash, the loop has already made the last folder.
  if (path.back() != '\\' && !EnsureFolder(path)) return 0;
  // A file that already has the name fails this test, so it does not count as a folder.
  return IsFolder(path) ? 1 : 0;
}

// The result is upper-cased through CPath and is empty on any failure.
void KZMAPI GetTempPathFileName(const char* prefix, const char* extension, char* buffer) {
  std::string temp = win::GetTempPath();
  if (temp.empty() || temp.size() >= kMaxPath) {
    Put(buffer, "");
    return;
  }
  std::vector<std::string> toDelete;
  std::string result;
  // The system's unique names run out long before this; a folder that cannot be written ends it.
  for (int attempt = 0; attempt < 64 && result.empty(); ++attempt) {
    std::string tmpName;
    // GetTempFileName with a unique value of 0 creates the empty file whose name it returns.
    if (win::GetTempFileName(temp, prefix ? prefix : "", 0, &tmpName) == 0) break;
    kzmcommon::CPath path;
    path.SetPath(tmpName.c_str());
    if (!extension) {
      // Without an extension, that created file is the result and is kept.
      result = path.GetPath();
      break;
    }
    win::HANDLE h = win::CreateFile(path.GetPath(), win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
    // The base file is kept while the extension variant is tried, so its unique name stays
    // reserved, and it is deleted afterwards.
    toDelete.push_back(path.GetPath());
    path.SetExtension(extension);
    if (Exists(path.GetPath())) continue;
    // CREATE_NEW fails when another process created the name after the Exists test, so that case
    // goes on to a new name.
    h = win::CreateFile(path.GetPath(), win::GENERIC_WRITE, 0, win::CREATE_NEW);
    if (h == win::INVALID_HANDLE_VALUE) continue;
    win::CloseHandle(h);
    result = path.GetPath();
  }
  // Every reserved base file is removed whether or not a name was found.
  for (const std::string& f : toDelete) win::DeleteFile(f);
  Put(buffer, result);
}

double KZMAPI dwDiskFree(const char* pathIn) {
  std::string path = pathIn ? pathIn : "";
  std::uint64_t freeToCaller = 0;
  if (!win::GetDiskFreeSpaceEx(path, &freeToCaller, nullptr, nullptr)) {
    // A failure shows the system's error text in a message box and returns 0.
    win::MsgBox(win::FormatMessageText(win::GetLastError()), win::vbOKOnly, "Error");
    return 0;
  }
  std::uint32_t high = std::uint32_t(freeToCaller >> 32), low = std::uint32_t(freeToCaller);
  // The two 32-bit halves are put back together: 5 GiB has high 1 and low 1073741824, giving
  // 5368709120.
  return double(high) * 4294967296.0 + double(low);
}

int KZMAPI AbsKill(const char* path) {
  if (!path) return -1;
  win::DWORD a = win::GetFileAttributes(path);
  if (a == win::INVALID_FILE_ATTRIBUTES) return -1;
  // Read-only is cleared first, because deleting a read-only file fails; the result of that call
  // is not checked, and only the delete decides the 0 or -1 result.
  win::SetFileAttributes(path, a & ~win::FILE_ATTRIBUTE_READONLY);
  return win::DeleteFile(path) ? 0 : -1;
}

// The module's file name is written into a buffer that is assumed to hold 1024 characters with the
// NUL.
void KZMAPI GetAppInstallPath(char* buffer) { Put(buffer, win::GetModuleFileName(), 1024); }

}  // extern "C"
