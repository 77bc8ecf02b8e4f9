/*
 * Implements a Windows-style file API over POSIX calls. Windows paths go through MapPath to host
 * paths, stat results become Windows attributes and FILETIME values, and errno values become
 * Windows error codes set with SetLastError. Open descriptors live in a mutex-guarded table keyed
 * by made-up HANDLE values; the handle calls look descriptors up there, and CloseHandle removes
 * the entry before closing. Share modes and byte-range locks are handed to filelocks at open,
 * transfer and close, and path operations that change a file first take a filelocks::PathGuard.
 * ReadFileBytes, WriteAll and WriteFileInPlace are built on the handle calls.
 */
#include "win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "folder_names.h"
#include "win/ascii_case.h"
#include "win/locks.h"
#include "win/paths.h"
#include "win/shell.h"

namespace win {

namespace {

constexpr std::int64_t kEpochDiff = 116444736000000000LL;  // 1601-01-01 to 1970-01-01 in 100 ns

// Sets the thread's last error and returns false, so callers can return it directly from bool or
// BOOL functions.
bool Fail(DWORD e) {
  SetLastError(e);
  return false;
}

// Windows wildcard match, case-insensitive: "*" any run, "?" one character.
bool WildMatch(const char* p, const char* s) {
  while (*p) {
    // A run of stars acts as one, and a trailing star matches the rest. Otherwise the rest of the
    // pattern is tried at each later position of s, down to the empty tail. Example: "a*c" against
    // "abc" tries "c" on "bc", which fails, then "c" on "c", which matches.
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      for (; *s; ++s)
        if (WildMatch(p, s)) return true;
      return WildMatch(p, s);
    }
    if (!*s) {
      // Trailing "?" may match nothing.
      while (*p == '?') ++p;
      return *p == 0;
    }
    // Case folding comes from AsciiLower, so only ASCII letters compare without regard to case.
    if (*p != '?' && win::AsciiLower(*p) != win::AsciiLower(*s)) return false;
    ++p;
    ++s;
  }
  // The pattern is used up, so it matches only if the name is used up too.
  return *s == 0;
}

bool MatchPattern(const std::string& pattern, const std::string& name) {
  // These two patterns match every name, including dotless ones, "." and "..".
  if (pattern == "*.*" || pattern == "*") return true;
  // "name." asks for names without an extension.
  if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
    // "." and ".." match only if the pattern without its dot matches an empty name. So "*." yields
    // both, while "abc." matches "abc" but not "abc.txt".
    if (name == "." || name == "..") return WildMatch(pattern.substr(0, pattern.size() - 1).c_str(), "");
    return name.find('.') == std::string::npos && WildMatch(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
  }
  if (WildMatch(pattern.c_str(), name.c_str())) return true;
  // A name without a dot matches a pattern that wants "name.*".
  if (name.find('.') == std::string::npos) return WildMatch(pattern.c_str(), (name + ".").c_str());
  return false;
}

// Directory, read-only when the owner write bit is clear, hidden for dot-names other than "." and
// "..", and archive for regular files. NORMAL is used only when no bit is set, such as for a
// writable FIFO without a leading dot.
DWORD AttributesOf(const std::string& name, const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  return a;
}

// Uses the modification time, including its nanoseconds.
FileTime TimeOf(const struct stat& st) { return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec); }

// Maps the path and stats it. Trailing slashes are stripped, but a lone "/" is kept, so "dir/"
// stats as "dir". ENOTDIR, such as a file used as a middle folder, becomes ERROR_PATH_NOT_FOUND.
bool HostStat(std::string_view path, std::string* host, struct stat* st) {
  MappedPath m = MapPath(path);
  if (!m.ok) return Fail(m.error);
  *host = m.host;
  while (host->size() > 1 && host->back() == '/') host->pop_back();
  if (stat(host->c_str(), st) != 0) return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
  return true;
}

std::string LastComponent(const std::string& full) {
  // Returns the text after the last backslash, or the whole string when there is none.
  size_t k = full.find_last_of('\\');
  return k == std::string::npos ? full : full.substr(k + 1);
}

std::string ParentOf(const std::string& full) {
  size_t k = full.find_last_of('\\');
  if (k == std::string::npos) return full;
  // Keeps the root's separator: "C:\name" gives "C:\", while "C:\a\b" gives "C:\a".
  if (k == 2) return full.substr(0, 3);
  return full.substr(0, k);
}

bool ParentExists(const std::string& full) {
  std::string parent = ParentOf(full);
  MappedPath m = MapPath(parent);
  struct stat st;
  // True only if the parent maps and exists as a directory.
  return m.ok && stat(m.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ParentExists of a path already mapped: the parent's host path is the mapped one without its last
// name, as mapping resolves each name from the first on. A path with a final separator maps again.
bool MappedParentExists(std::string_view path, const std::string& host) {
  size_t slash = host.rfind('/');
  // An empty host, one with a final slash, or one without a slash cannot be cut at its last name,
  // so the full path is mapped again.
  if (host.empty() || host.back() == '/' || slash == std::string::npos) return ParentExists(FullPathName(path));
  struct stat st;
  // A host such as "/name" has "/" as its parent.
  return stat(slash == 0 ? "/" : host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Handle table -------------------------------------------------------------------------------
struct OpenFile {
  int fd = -1;
};
// Guards g_handles and g_nextHandle together.
std::mutex g_handleMutex;
std::map<HANDLE, OpenFile> g_handles;
// Each registration advances this by 4, so the counter does not hand out a closed handle's value
// again.
HANDLE g_nextHandle = 0x100;

// A new handle for an open descriptor.
HANDLE Register(int fd) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  HANDLE h = g_nextHandle;
  g_nextHandle += 4;
  g_handles[h] = OpenFile{fd};
  return h;
}

// Returns -1 for an unknown handle, which the handle calls below report as ERROR_INVALID_HANDLE.
int FdOf(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto it = g_handles.find(h);
  return it == g_handles.end() ? -1 : it->second.fd;
}

// Copies until read returns 0, retrying EINTR and resuming short writes at their offset. On
// failure, errno is left from the failing call so the caller can read it.
bool CopyFd(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, size_t(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += w;
    }
  }
}

}  // namespace

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Nanoseconds are truncated to 100 ns ticks. Example: 1 s and 550 ns gives 10000000 + 5 +
  // kEpochDiff.
  return FileTime(seconds * 10000000LL + nanoseconds / 100 + kEpochDiff);
}
// Whole seconds only; the sub-second part is dropped by integer division.
std::int64_t UnixFromFileTime(FileTime ft) { return (std::int64_t(ft) - kEpochDiff) / 10000000LL; }
FileTime FileTimeNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

DWORD GetFileAttributes(std::string_view path) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return INVALID_FILE_ATTRIBUTES;
  std::string full = FullPathName(path);
  // A drive root gets an empty name so it is never marked hidden. Otherwise the host's file name
  // decides the hidden bit.
  return AttributesOf(IsDriveRoot(full) ? std::string() : LastComponent(std::filesystem::path(host).filename().string()), st);
}

BOOL SetFileAttributes(std::string_view path, DWORD attributes) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return FALSE;
  // Only FILE_ATTRIBUTE_READONLY has an effect. Setting it clears every write bit, and clearing it
  // restores only the owner's write bit.
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  filelocks::PathGuard guard;
  // A nonzero result from Take is the error to report, and the mode is left unchanged.
  if (DWORD e = guard.Take(host.c_str(), GENERIC_WRITE, true)) return Fail(e);
  if (chmod(host.c_str(), mode) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

bool AttributesMatchMask(DWORD attributes, DWORD mask) {
  // Directory, hidden and system entries are dropped unless the mask has their bit; other bits
  // never exclude. Example: a hidden folder with a mask of DIRECTORY alone gives false.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(mask & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !(mask & FILE_ATTRIBUTE_HIDDEN)) return false;
  if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !(mask & FILE_ATTRIBUTE_SYSTEM)) return false;
  return true;
}

std::vector<FindData> FindFiles(std::string_view pattern) {
  std::vector<FindData> out;
  DWORD err = 0;
  std::string full = FullPathName(pattern, &err);
  if (full.empty()) {
    SetLastError(err ? err : ERROR_FILE_NOT_FOUND);
    return out;
  }
  if (full.back() == '\\') {  // a folder with a final separator, or a drive root, finds nothing
    SetLastError(ERROR_FILE_NOT_FOUND);
    return out;
  }
  // The folder is searched; the last name is the pattern.
  std::string folder = ParentOf(full);
  // The name part as given: trailing dots of a pattern mean something ("*." is names without extension).
  std::string raw(pattern);
  // Read from the raw text, because the normalized full path may differ in its trailing dots.
  // Without wildcards, the normalized name from full is used instead.
  size_t cut = raw.find_last_of("\\/:");
  std::string namePattern = cut == std::string::npos ? raw : raw.substr(cut + 1);
  if (namePattern.find_first_of("*?") == std::string::npos) namePattern = LastComponent(full);
  MappedPath fm = MapPath(folder);
  struct stat fst;
  // A folder with any missing name, or one that is not a directory, is ERROR_PATH_NOT_FOUND.
  if (!fm.ok || fm.missing > 0 || stat(fm.host.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return out;
  }
  std::string hostFolder = fm.host;
  while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
  bool wild = namePattern.find_first_of("*?") != std::string::npos;
  // A drive root lists no "." or "..".
  bool root = IsDriveRoot(folder);
  // Entries that no longer stat are skipped silently. Directories report size 0.
  auto add = [&](const std::string& name) {
    struct stat st;
    std::string h = (hostFolder == "/" ? std::string() : hostFolder) + "/" + name;
    if (stat(h.c_str(), &st) != 0) return;
    FindData d;
    d.name = name;
    d.attributes = AttributesOf(name, st);
    d.size = S_ISDIR(st.st_mode) ? 0 : std::uint64_t(st.st_size);
    d.lastWrite = TimeOf(st);
    out.push_back(std::move(d));
  };
  if (!wild) {
    // The exact name needs no listing; only a name in another case does, and the folder's names
    // are kept while it is unchanged.
    add(namePattern);
    if (out.empty()) {
      std::string other = foldernames::FindNoCase(hostFolder, namePattern);
      // Only a different spelling is added, so the exact name is never stat'ed twice.
      if (!other.empty() && other != namePattern) add(other);
    }
    if (out.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
    return out;
  }
  // If the folder cannot be opened, the result stays empty and ends as ERROR_FILE_NOT_FOUND.
  if (DIR* d = opendir(hostFolder.c_str())) {
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    // In name order ignoring case, as an NTFS folder lists them.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compares uppercase forms as unsigned bytes. Example: "B" (0x42) sorts before "_a"
        // (0x5F), which a lowercase compare would reverse ('b' is 0x62).
        return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
      });
    });
    // "." and ".." first, as a directory search gives them.
    for (const char* dot : {".", ".."}) {
      if (!root && MatchPattern(namePattern, dot)) add(dot);
    }
    // The real "." and ".." entries from readdir are skipped, as they were handled above.
    for (const std::string& n : names)
      if (n != "." && n != ".." && MatchPattern(namePattern, n)) add(n);
  }
  if (out.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
  return out;
}

BOOL CreateDirectory(std::string_view path) {
  DWORD err = 0;
  std::string full = FullPathName(path, &err);
  if (full.empty()) return Fail(err);
  MappedPath m = MapPath(full);
  if (!m.ok) return Fail(m.error);
  std::string host = m.host;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // Mode 0777 is narrowed by the process umask.
  if (mkdir(host.c_str(), 0777) != 0) {
    // EEXIST is reported as ERROR_ALREADY_EXISTS even when the existing entry is a file.
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(ErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL RemoveDirectory(std::string_view path) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return FALSE;
  // A path that is not a directory gives ERROR_DIRECTORY. A non-empty folder fails in rmdir, and
  // that error is passed through ErrorFromErrno.
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFile(std::string_view path) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return FALSE;
  // A read-only file is refused, as Windows does, even though unlink would remove it.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  filelocks::PathGuard guard;
  if (DWORD e = guard.Take(host.c_str(), DELETE, false)) return Fail(e);
  if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL CopyFile(std::string_view source, std::string_view target, BOOL failIfExists) {
  std::string src;
  struct stat sst;
  if (!HostStat(source, &src, &sst)) return FALSE;
  if (S_ISDIR(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  MappedPath tm = MapPath(target);
  if (!tm.ok) return Fail(tm.error);
  struct stat tst;
  if (stat(tm.host.c_str(), &tst) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(tst.st_mode) || !(tst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    // Copying a file onto itself would empty the source through O_TRUNC before any byte is read.
    if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) return Fail(ERROR_SHARING_VIOLATION);
  } else if (!ParentExists(FullPathName(target))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  filelocks::PathGuard guard;
  // The target is guarded for writing before it is opened and truncated.
  if (DWORD e = guard.Take(tm.host.c_str(), GENERIC_WRITE, true)) return Fail(e);
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(ErrorFromErrno(errno));
  int out = open(tm.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int e = errno;
    close(in);
    return Fail(ErrorFromErrno(e));
  }
  bool ok = CopyFd(in, out);
  // errno is saved before the closes, which may change it.
  int e = errno;
  close(in);
  struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  // The target takes the source's access and modification times. A failure here is not reported.
  futimens(out, times);
  // A close error is reported only when the copy itself succeeded.
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) return Fail(ErrorFromErrno(e));
  // A read-only source gives a read-only target. The mask drops every write bit, so 0644 becomes
  // 0444.
  if (!(sst.st_mode & S_IWUSR)) chmod(tm.host.c_str(), sst.st_mode & 07555);
  return TRUE;
}

BOOL MoveFile(std::string_view source, std::string_view target) {
  std::string src;
  struct stat sst;
  if (!HostStat(source, &src, &sst)) return FALSE;
  MappedPath tm = MapPath(target);
  if (!tm.ok) return Fail(tm.error);
  std::string dst = tm.host;
  while (dst.size() > 1 && dst.back() == '/') dst.pop_back();
  struct stat tst;
  if (stat(dst.c_str(), &tst) == 0) {
    // Renaming a file to another case of its own name is allowed.
    if (!(tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino)) return Fail(ERROR_ALREADY_EXISTS);
    std::string want = std::filesystem::path(FullPathName(target)).string();
    // Rebuilds the destination with the target's last name as spelled. For example, "readme.txt"
    // to "README.TXT" changes only the case.
    dst = std::filesystem::path(dst).parent_path().string() + "/" + LastComponent(want);
  } else if (!ParentExists(FullPathName(target))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  filelocks::PathGuard guard;
  // The source is guarded for deletion, as rename removes its old name.
  if (DWORD e = guard.Take(src.c_str(), DELETE, false)) return Fail(e);
  if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  // Only a move across filesystems (EXDEV) falls back. A file is copied with failIfExists set and
  // then unlinked; a directory cannot be moved that way.
  if (errno != EXDEV) return Fail(ErrorFromErrno(errno));
  if (S_ISDIR(sst.st_mode)) return Fail(ERROR_NOT_SUPPORTED);
  if (!CopyFile(source, target, TRUE)) return FALSE;
  unlink(src.c_str());
  return TRUE;
}

std::int64_t GetFileSize(std::string_view path) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return -1;
  // Returns -1 on failure and 0 for directories.
  if (S_ISDIR(st.st_mode)) return 0;
  return st.st_size;
}

BOOL GetFileTime(std::string_view path, FileTime* lastWrite) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return FALSE;
  // lastWrite may be null, in which case this only checks that the path exists.
  if (lastWrite) *lastWrite = TimeOf(st);
  return TRUE;
}

BOOL SetFileTime(std::string_view path, FileTime lastWrite) {
  std::string host;
  struct stat st;
  if (!HostStat(path, &host, &st)) return FALSE;
  std::int64_t t100 = std::int64_t(lastWrite) - kEpochDiff;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time unchanged; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t100 / 10000000LL;
  // Example: lastWrite = kEpochDiff + 15000000 gives 1 s and 500000000 ns.
  times[1].tv_nsec = (t100 % 10000000LL) * 100;
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

bool ReadFileBytes(std::string_view path, std::string* data) {
  // Sharing deletion lets a save put a new file in place meanwhile: this read keeps the old one.
  HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  data->clear();
  // Straight into the text, sized for the whole file (a file that grows meanwhile is read on).
  std::int64_t size = GetFileSize(h);
  std::size_t have = 0;
  // One byte over the size lets end of file show as a zero read without a resize. A 10-byte file
  // reads 10 into 11 bytes, and the next 1-byte read returns 0. An unknown or empty size starts at
  // 64 KiB.
  data->resize(size > 0 ? static_cast<std::size_t>(size) + 1 : 65536);
  DWORD n = 0;
  bool ok = true;
  for (;;) {
    // A full buffer doubles, which covers a file that grew after it was sized.
    if (have == data->size()) data->resize(data->size() * 2);
    // Each request is capped at 1 GiB so its length fits a DWORD.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(data->size() - have, 1u << 30));
    ok = ReadFile(h, data->data() + have, want, &n);
    if (!ok || n == 0) break;
    have += n;
  }
  data->resize(have);
  // Saved before CloseHandle, which may change the last error.
  DWORD e = GetLastError();
  CloseHandle(h);
  if (!ok) SetLastError(e);
  return ok;
}

static bool WriteAll(std::string_view path, std::string_view data, DWORD disposition) {
  HANDLE h = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, disposition);
  if (h == INVALID_HANDLE_VALUE) return false;
  // OPEN_ALWAYS is the append case, so writing starts at the end.
  if (disposition == OPEN_ALWAYS) SetFilePointer(h, 0, FILE_END);
  DWORD written = 0;
  // Empty data succeeds without calling WriteFile.
  bool ok = data.empty() || (WriteFile(h, data.data(), DWORD(data.size()), &written) && written == data.size());
  DWORD e = GetLastError();
  if (!CloseHandle(h)) ok = false;
  if (!ok) SetLastError(e);
  return ok;
}

namespace detail {
// The file written in place, once the room for its whole new content is reserved: a full disk or
// the file-size limit refuses it before a byte changes (a write cut there would tear the file).
bool WriteFileInPlace(std::string_view path, std::string_view data) {
  HANDLE h = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Holds ERROR_ALREADY_EXISTS or 0 from CreateFile. It is restored on success so the caller can
  // tell whether the file existed.
  const DWORD opened = GetLastError();
  const int fd = FdOf(h);
  struct stat st {};
  struct rlimit limit {};
  DWORD e = 0;
  // Room is reserved only when a regular file is shorter than the new content. Example: a 100-byte
  // file with 250 bytes of data reserves 150 bytes from offset 100.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < data.size()) {
    // A soft file-size limit below the new size is reported as a full disk before anything is
    // written.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < data.size())
      e = ERROR_DISK_FULL;
    else if (fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(data.size()) - st.st_size) != 0 &&
             errno != EOPNOTSUPP && errno != ENOSYS)
      e = errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ErrorFromErrno(errno);
  }
  DWORD written = 0;
  // Writes from offset 0 over the old bytes. SetEndOfFile then cuts any old tail: 300 old bytes
  // under 250 new ones lose bytes 250 to 299.
  bool ok = e == 0 &&
            (data.empty() || (WriteFile(h, data.data(), DWORD(data.size()), &written) && written == data.size())) &&
            SetEndOfFile(h);
  if (!ok && e == 0) e = GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    e = GetLastError();
  }
  SetLastError(ok ? opened : e);
  return ok;
}

// A new file at a host path, made exclusively (never through a link) and readable by its owner
// alone, open for reading and writing and shared for reading.
HANDLE CreateNewHostFile(const std::string& host, int* fdOut) {
  const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // If the share check fails, the file just made is removed so no empty file is left behind.
  if (DWORD shareError = filelocks::OnOpen(fd, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ)) {
    close(fd);
    unlink(host.c_str());
    SetLastError(shareError);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = Register(fd);
  if (fdOut) *fdOut = fd;
  // Success clears the last error.
  SetLastError(0);
  return h;
}
}  // namespace detail
// OPEN_ALWAYS creates the file when it is missing.
bool AppendFileBytes(std::string_view path, std::string_view data) { return WriteAll(path, data, OPEN_ALWAYS); }

std::string GetTempPath() {
  std::string t = TempFolder();
  if (t.empty()) return t;
  MappedPath m = MapPath(t);
  std::error_code ec;
  // Creates the host folder and its parents, ignoring errors. An unmappable folder is still
  // returned.
  if (m.ok) std::filesystem::create_directories(m.host, ec);
  return t + "\\";
}

UINT GetTempFileName(std::string_view folder, std::string_view prefix, UINT unique, std::string* out) {
  std::string dir(folder);
  if (dir.empty()) dir = ".";
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  // At most three prefix characters are kept, and the number is the low 16 bits in uppercase hex.
  // Example: "abcd" with unique 0x12345 gives "abc2345.tmp" and returns 0x2345.
  std::string pre(prefix.substr(0, std::min<size_t>(3, prefix.size())));
  auto nameFor = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
    return dir + pre + hex + ".tmp";
  };
  if (unique != 0) {
    // A caller-given number only forms the name; no file is created.
    if (out) *out = nameFor(unique);
    return unique & 0xFFFFu;
  }
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  // The start mixes the clock with the process id. The static mutex serializes searches within the
  // process.
  UINT start = UINT(std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid()) & 0xFFFFu;
  for (UINT i = 0; i < 0x10000u; ++i) {
    UINT n = (start + i) & 0xFFFFu;
    // 0 is skipped because a return of 0 means failure.
    if (n == 0) continue;
    std::string name = nameFor(n);
    // CREATE_NEW makes an existing name fail, so the file that is created is one this call made.
    HANDLE h = CreateFile(name, GENERIC_WRITE, 0, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      if (out) *out = name;
      return n;
    }
    DWORD e = GetLastError();
    // Any other error ends the search with CreateFile's error left set.
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return 0;  // folder missing or not writable
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

static bool StatVfsNearest(std::string_view path, struct statvfs* vfs) {
  MappedPath m = MapPath(path);
  if (!m.ok) return Fail(m.error);
  std::filesystem::path p(m.host);
  for (;;) {
    // Walks up to the nearest existing ancestor, so a path not yet created reports its volume. The
    // walk stops at the root.
    if (statvfs(p.c_str(), vfs) == 0) return true;
    if (!p.has_parent_path() || p.parent_path() == p) break;
    p = p.parent_path();
  }
  return Fail(ERROR_PATH_NOT_FOUND);
}

BOOL GetDiskFreeSpaceEx(std::string_view path, std::uint64_t* freeToCaller, std::uint64_t* total,
                        std::uint64_t* totalFree) {
  struct statvfs vfs;
  if (!StatVfsNearest(path, &vfs)) return FALSE;
  // Block counts times fragment size give bytes. The caller's free space uses f_bavail, which
  // leaves out blocks reserved for root.
  if (freeToCaller) *freeToCaller = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
  if (total) *total = std::uint64_t(vfs.f_blocks) * vfs.f_frsize;
  if (totalFree) *totalFree = std::uint64_t(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}

BOOL GetDiskFreeSpace(std::string_view root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters) {
  struct statvfs vfs;
  if (!StatVfsNearest(root, &vfs)) return FALSE;
  constexpr std::uint64_t kCluster = 4096;
  auto clusters = [&](std::uint64_t blocks) {
    // Converts to fixed 4096-byte clusters (8 x 512) and clamps to 0xFFFFFFFF. Example: 2^20
    // blocks of 4096 bytes give 2^20 clusters.
    std::uint64_t c = blocks * vfs.f_frsize / kCluster;
    return DWORD(c > 0xFFFFFFFFu ? 0xFFFFFFFFu : c);
  };
  if (sectorsPerCluster) *sectorsPerCluster = 8;
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = clusters(vfs.f_bavail);
  if (totalClusters) *totalClusters = clusters(vfs.f_blocks);
  return TRUE;
}

std::string GetModuleFileName() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Returns an empty string if /proc/self/exe cannot be read.
  if (ec) return {};
  return WindowsPathOf(p.string());
}

// Handles --------------------------------------------------------------------------------------

HANDLE CreateFile(std::string_view path, DWORD access, DWORD shareMode, DWORD disposition, DWORD attributes) {
  MappedPath m = MapPath(path);
  if (!m.ok) {
    SetLastError(m.error);
    return INVALID_HANDLE_VALUE;
  }
  std::string host = m.host;
  struct stat st;
  // The file exists only if every mapped name was found and stat succeeds.
  bool exists = m.missing == 0 && stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Besides the last name, nothing may be missing, and the parent must be a directory.
  if (!exists && (m.missing > 1 || !MappedParentExists(path, host))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
  // Access with neither read nor write opens read-only.
  flags |= (r && w) ? O_RDWR : (w ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW:
      if (exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:
      if (!exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Write access to a file without the owner write bit is refused here, before open.
  if (exists && w && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Applies to new files only and is narrowed by the umask.
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool truncate = (flags & O_TRUNC) != 0;  // share modes are tested before the file is emptied
  int fd = -1;
  struct stat opened;
  for (int attempt = 0;; ++attempt) {
    // O_TRUNC is held back so that a refused share check leaves the file's content untouched.
    fd = open(host.c_str(), flags & ~O_TRUNC, mode);
    if (fd < 0) {
      SetLastError(ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    // Share modes and byte-range locks: locks.cpp.
    if (DWORD shareError = filelocks::OnOpen(fd, access, shareMode)) {
      close(fd);
      SetLastError(shareError);
      return INVALID_HANDLE_VALUE;
    }
    // A file replaced between the open and its share test (a save renaming a new file over it) is
    // not the file of the path any more: open the one that is.
    if (attempt >= 8 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 0) break;
    filelocks::OnClose(fd);
    close(fd);
  }
  // Only regular files are truncated.
  if (truncate && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ftruncate(fd, 0) != 0) {
    DWORD e = ErrorFromErrno(errno);
    filelocks::OnClose(fd);
    close(fd);
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = Register(fd);
  // ERROR_ALREADY_EXISTS tells CREATE_ALWAYS and OPEN_ALWAYS callers that the file was already
  // there; otherwise the last error is 0.
  SetLastError((exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS : 0);
  return h;
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* readOut) {
  int fd = FdOf(h);
  if (readOut) *readOut = 0;
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  // The range of toRead bytes from the current position is checked against locks before any read.
  if (DWORD lockError = filelocks::CheckTransfer(fd, toRead, false)) return Fail(lockError);  // locks.cpp
  DWORD total = 0;
  // Loops until toRead bytes arrive or end of file, so a short count means end of file. On error,
  // readOut holds the bytes read so far.
  while (total < toRead) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + total, toRead - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (readOut) *readOut = total;
      return Fail(ErrorFromErrno(errno));
    }
    if (n == 0) break;
    total += DWORD(n);
  }
  if (readOut) *readOut = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* writtenOut) {
  int fd = FdOf(h);
  if (writtenOut) *writtenOut = 0;
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  filelocks::WriteClaim claim;
  // claim is filled by CheckTransfer and lives until this function returns, covering the whole
  // write.
  if (DWORD lockError = filelocks::CheckTransfer(fd, toWrite, true, &claim)) return Fail(lockError);  // locks.cpp
  DWORD total = 0;
  // Short writes are resumed until every byte is written or an error occurs.
  while (total < toWrite) {
    ssize_t n = write(fd, static_cast<const char*>(buffer) + total, toWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (writtenOut) *writtenOut = total;
      return Fail(ErrorFromErrno(errno));
    }
    total += DWORD(n);
  }
  if (writtenOut) *writtenOut = total;
  return TRUE;
}

std::int64_t SetFilePointer(HANDLE h, std::int64_t distance, DWORD method) {
  int fd = FdOf(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // Any method other than FILE_BEGIN or FILE_CURRENT is taken as FILE_END.
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t r = lseek(fd, off_t(distance), whence);
  if (r < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a negative position, as Windows refuses it
    return -1;
  }
  // Returns the new absolute position.
  return r;
}

std::int64_t GetFileSize(HANDLE h) {
  int fd = FdOf(h);
  struct stat st;
  // An unknown handle and a failed fstat both report ERROR_INVALID_HANDLE.
  if (fd < 0 || fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return st.st_size;
}

BOOL SetEndOfFile(HANDLE h) {
  int fd = FdOf(h);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  off_t pos = lseek(fd, 0, SEEK_CUR);
  // Cuts or extends the file to the current position.
  if (pos < 0 || ftruncate(fd, pos) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  int fd = FdOf(h);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (fsync(fd) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE h, FileTime* lastWrite) {
  int fd = FdOf(h);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE);
  if (lastWrite) *lastWrite = TimeOf(st);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, FileTime lastWrite) {
  int fd = FdOf(h);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  std::int64_t t100 = std::int64_t(lastWrite) - kEpochDiff;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t100 / 10000000LL;
  times[1].tv_nsec = (t100 % 10000000LL) * 100;
  // As the path version, only the modification time changes.
  if (futimens(fd, times) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  int fd;
  {
    // The entry is removed under the lock before the descriptor is released, so other threads stop
    // finding it first.
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = g_handles.find(h);
    if (it == g_handles.end()) return Fail(ERROR_INVALID_HANDLE);
    fd = it->second.fd;
    g_handles.erase(it);
  }
  filelocks::OnClose(fd);  // locks.cpp
  // A failed close still leaves the handle removed.
  if (close(fd) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

// Returns -1 for an unknown handle.
int HostDescriptor(HANDLE h) { return FdOf(h); }

}  // namespace win
