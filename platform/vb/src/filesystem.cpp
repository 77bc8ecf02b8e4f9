/*
 * Implements the file and folder statements on top of the win wrappers, turning Win32 failures
 * into runtime error numbers through ErrorFromWin32 and Raise. Dir with a pathname runs one
 * search, keeps the matching names in a per-thread DirState and returns the first one. Each later
 * Dir() call returns the next name, and the state is reset once the list runs out, so a bare Dir()
 * must follow a Dir(pathname, ...) on the same thread. Kill reuses the same search and rebuilds
 * full paths from the pattern's folder part, because search results carry bare names.
 */
#include "vb/filesystem.h"

#include <vector>

#include "vb/error.h"
#include "win/files.h"
#include "win/paths.h"

namespace vb {

namespace {

constexpr win::DWORD kErrorNotSameDevice = 17;

// Reads the thread's last Win32 error, so it must run right after the failing call, before
// anything else can overwrite that error.
[[noreturn]] void RaiseLast() { Raise(ErrorFromWin32(win::GetLastError())); }

// The folder part of a pattern, with its separator ("C:\a\" of "C:\a\*.txt"; "" for "*.txt").
std::string FolderPart(std::string_view pattern) {
  std::size_t sep = pattern.find_last_of("\\/");
  if (sep != std::string_view::npos) return std::string(pattern.substr(0, sep + 1));
  // A drive with no separator, as in "C:*.txt", keeps just "C:", so joined names become
  // drive-relative paths.
  if (pattern.size() >= 2 && pattern[1] == ':') return std::string(pattern.substr(0, 2));
  return {};
}

// Turns a Dir argument into a search pattern. An empty argument gives "*.*", a trailing separator
// searches inside the folder ("C:\a\" gives "C:\a\*.*"), and a bare drive "C:" gives "C:\*.*".
// Anything else is used as given, so a folder name without a separator matches the folder entry
// itself rather than its contents.
std::string SearchPattern(std::string_view pathname) {
  std::string p(pathname);
  if (p.empty()) return "*.*";
  if (p.back() == '\\' || p.back() == '/') return p + "*.*";
  if (p.size() == 2 && p[1] == ':') return p + "\\*.*";
  return p;
}

// The listing in progress for Dir(): active tells whether a listing is open, names holds the
// matches of the last search, and next indexes the name to return.
struct DirState {
  bool active = false;
  std::vector<std::string> names;
  std::size_t next = 0;
};

DirState& ThreadDirState() {
  // thread_local keeps listings on different threads apart, so each thread's Dir() continues only
  // its own search.
  thread_local DirState state;
  return state;
}

// Returns the next kept name, or "" once all are handed out. At that point the state is reset with
// active false, so a further Dir() raises 5 instead of returning "" again.
std::string NextName(DirState& s) {
  if (s.next < s.names.size()) return s.names[s.next++];
  s = DirState{};
  return {};
}

// Searches, treating "nothing there" (no match, no folder) as an empty result.
std::vector<win::FindData> Search(const std::string& pattern) {
  std::vector<win::FindData> found = win::FindFiles(pattern);
  if (found.empty()) {
    // An empty result is told apart from a failure only by the last error. The not-found,
    // no-more-files and access-denied codes, and 0, count as an empty listing; any other code
    // raises 52.
    win::DWORD err = win::GetLastError();
    if (err != 0 && err != static_cast<win::DWORD>(win::ERROR_FILE_NOT_FOUND) &&
        err != static_cast<win::DWORD>(win::ERROR_PATH_NOT_FOUND) &&
        err != static_cast<win::DWORD>(win::ERROR_NO_MORE_FILES) &&
        err != static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED))
      Raise(52);
  }
  return found;
}

}  // namespace

// Maps a Win32 error code to the runtime error number raised for it. Several codes share a number
// (both out-of-memory codes give 7; sharing and lock violations give 70), and any code not listed
// gives 75.
long ErrorFromWin32(win::DWORD code) {
  switch (static_cast<win::LONG>(code)) {
    case win::ERROR_FILE_NOT_FOUND: return 53;
    case win::ERROR_PATH_NOT_FOUND: return 76;
    case win::ERROR_TOO_MANY_OPEN_FILES: return 67;
    case win::ERROR_ACCESS_DENIED: return 75;
    case win::ERROR_INVALID_HANDLE: return 52;
    case win::ERROR_NOT_ENOUGH_MEMORY:
    case win::ERROR_OUTOFMEMORY: return 7;
    case win::ERROR_INVALID_DRIVE: return 68;
    case kErrorNotSameDevice: return 74;
    case win::ERROR_NO_MORE_FILES: return 53;
    case win::ERROR_WRITE_PROTECT: return 70;
    case win::ERROR_NOT_READY: return 71;
    case win::ERROR_WRITE_FAULT:
    case win::ERROR_READ_FAULT:
    case win::ERROR_GEN_FAILURE: return 57;
    case win::ERROR_SHARING_VIOLATION:
    case win::ERROR_LOCK_VIOLATION: return 70;
    case win::ERROR_HANDLE_EOF: return 62;
    case win::ERROR_FILE_EXISTS:
    case win::ERROR_ALREADY_EXISTS: return 58;
    case win::ERROR_DISK_FULL: return 61;
    case win::ERROR_INVALID_NAME:
    case win::ERROR_BAD_PATHNAME:
    case win::ERROR_FILENAME_EXCED_RANGE: return 52;
    case win::ERROR_DIR_NOT_EMPTY: return 75;
    default: return 75;
  }
}

std::string Dir(std::string_view pathname, int attributes) {
  DirState& state = ThreadDirState();
  // Every call with a pathname starts a new listing, dropping any names left from the previous
  // one.
  state = DirState{};
  if (attributes == vbVolume) return {};  // no volume labels here
  std::vector<win::FindData> found = Search(SearchPattern(pathname));
  // Only the exact vbVolume value returns early. When vbVolume is combined with other flags, it is
  // stripped here and the remaining flags are matched.
  const win::DWORD mask = static_cast<win::DWORD>(attributes & ~vbVolume);
  // active is set only after Search returns, so a search that raises leaves the state reset, and a
  // later Dir() raises 5.
  state.active = true;
  for (const win::FindData& f : found)
    if (win::AttributesMatchMask(f.attributes, mask)) state.names.push_back(f.name);
  // With no match the list is empty, so NextName resets the state and this call returns "".
  return NextName(state);
}

std::string Dir() {
  DirState& state = ThreadDirState();
  if (!state.active) Raise(5);
  return NextName(state);
}

std::int64_t FileLen(std::string_view path) {
  std::int64_t size = win::GetFileSize(path);
  // A negative size is how the wrapper reports failure.
  if (size < 0) RaiseLast();
  return size;
}

DateTime FileDateTime(std::string_view path) {
  win::FileTime ft = 0;
  if (!win::GetFileTime(path, &ft)) RaiseLast();
  return DateFromUnix(win::UnixFromFileTime(ft));
}

int GetAttr(std::string_view path) {
  win::DWORD a = win::GetFileAttributes(path);
  if (a == win::INVALID_FILE_ATTRIBUTES) RaiseLast();
  // Only the low six attribute bits are kept (mask 0x3F); higher Win32 attribute bits never reach
  // the caller.
  return static_cast<int>(a & 0x3F);
}

void SetAttr(std::string_view path, int attributes) {
  // Only read-only, hidden, system and archive can be set, and other bits in attributes are
  // ignored. When none remain, FILE_ATTRIBUTE_NORMAL is passed, which clears all four.
  win::DWORD a = static_cast<win::DWORD>(attributes & (vbReadOnly | vbHidden | vbSystem | vbArchive));
  if (!win::SetFileAttributes(path, a == 0 ? win::FILE_ATTRIBUTE_NORMAL : a)) RaiseLast();
}

// Entries that fail the vbNormal mask check are skipped. The first failing delete raises, leaving
// the files before it already deleted. If no entry passed, 53 is raised even when the search found
// entries.
void Kill(std::string_view pattern) {
  std::vector<win::FindData> found = Search(std::string(pattern));
  std::string folder = FolderPart(pattern);
  bool any = false;
  for (const win::FindData& f : found) {
    if (!win::AttributesMatchMask(f.attributes, vbNormal)) continue;
    any = true;
    // Search results hold bare names, so the pattern's folder part is put back: "C:\a\*.txt" and
    // "x.txt" give "C:\a\x.txt".
    if (!win::DeleteFile(folder + f.name)) RaiseLast();
  }
  if (!any) Raise(53);
}

void MkDir(std::string_view path) {
  if (!win::CreateDirectory(path)) {
    win::DWORD err = win::GetLastError();
    // An existing folder raises 75 directly, because ErrorFromWin32 would map ERROR_ALREADY_EXISTS
    // to 58.
    Raise(err == static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS) ? 75 : ErrorFromWin32(err));
  }
}

void RmDir(std::string_view path) {
  if (!win::RemoveDirectory(path)) {
    win::DWORD err = win::GetLastError();
    // A file-not-found error from RemoveDirectory is raised as 76 rather than the 53 that
    // ErrorFromWin32 gives.
    Raise(err == static_cast<win::DWORD>(win::ERROR_FILE_NOT_FOUND) ? 76 : ErrorFromWin32(err));
  }
}

void FileCopy(std::string_view source, std::string_view destination) {
  // FALSE as the third argument lets the copy overwrite an existing destination.
  if (!win::CopyFile(source, destination, win::FALSE)) RaiseLast();
}

// Compares the two full paths with only ASCII A-Z folded to lower case. An empty full path never
// counts as the same.
static bool SamePathIgnoringCase(std::string_view a, std::string_view b) {
  std::string x = win::FullPathName(a), y = win::FullPathName(b);
  if (x.empty() || x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    char p = x[i], q = y[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (q >= 'A' && q <= 'Z') q = static_cast<char>(q - 'A' + 'a');
    if (p != q) return false;
  }
  return true;
}

void Name(std::string_view oldPath, std::string_view newPath) {
  // Renaming to another case of the same name is allowed; another existing target is not.
  if (!SamePathIgnoringCase(oldPath, newPath) && win::GetFileAttributes(newPath) != win::INVALID_FILE_ATTRIBUTES)
    Raise(58);
  if (!win::MoveFile(oldPath, newPath)) RaiseLast();
}

std::string CurDir() { return win::GetCurrentDirectory(); }

void ChDir(std::string_view path) {
  // Any failure raises 76, whatever the Win32 error was.
  if (!win::SetCurrentDirectory(path)) Raise(76);
}

}  // namespace vb
