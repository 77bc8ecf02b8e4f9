// WriteFileBytes and FileReplacement (win/replace.h): a file's whole content replaced through a
// temporary file beside it. A file that cannot be replaced so (a folder this account cannot create in,
// a sticky folder, a file of several names, one whose group cannot be kept, or a handle that does not
// share deleting holds it) is written in place as before, but only once the room for its whole new
// content is reserved: a full disk or the file-size limit refuses the save and leaves the old file.
#include "win/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/locks.h"
#include "win/paths.h"

namespace win {

namespace detail {
bool WriteFileInPlace(std::string_view path, std::string_view data);  // files.cpp
HANDLE CreateNewHostFile(const std::string& host, int* fd);          // files.cpp
}  // namespace detail

namespace {

using filelocks::kSaveTempPrefix;

std::string Dirname(const std::string& host) {
  std::size_t cut = host.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : host.substr(0, cut);
}

// The file a path names once its symbolic links are followed; "" when they loop.
std::string ResolveLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
    std::string to(buf.data(), static_cast<std::size_t>(n));
    path = !to.empty() && to[0] == '/' ? to : Dirname(path) + "/" + to;
  }
  return {};
}

// The mode a new file of this process gets (0666 less the umask).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
    std::fclose(f);
  }
  return 0666 & ~mask;
}

DWORD WriteError(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG ? ERROR_DISK_FULL : ErrorFromErrno(err);
}

// A folder where this account cannot create or rename.
bool NoRoomForTemp(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

FileReplacement::~FileReplacement() { Drop(); }

void FileReplacement::Drop() {
  if (!done_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  fd_ = -1;
  temp_.clear();
}

bool FileReplacement::Fail(DWORD error, bool byPlace) {
  byPlace_ = byPlace;
  SetLastError(error);
  return false;
}

bool FileReplacement::Begin(std::string_view path) {
  Drop();
  done_ = byPlace_ = false;
  MappedPath m = MapPath(path);
  if (!m.ok) return Fail(m.error ? m.error : ERROR_PATH_NOT_FOUND);
  if (m.host.empty() || m.host.back() == '/') return Fail(ERROR_ACCESS_DENIED);
  target_ = ResolveLinks(m.host);
  if (target_.empty()) return Fail(ErrorFromErrno(ELOOP));
  const std::string dir = Dirname(target_);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  filelocks::SweepDeadSaveTemps(dir);
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = dir + "/" + std::string(kSaveTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
            "-" + std::to_string(rd() & 0xFFFFFFu) + ".tmp";
    handle_ = detail::CreateNewHostFile(temp_, &fd_);
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    const DWORD e = GetLastError();
    temp_.clear();
    if (e != static_cast<DWORD>(ERROR_ALREADY_EXISTS)) return Fail(e, e == static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  return Fail(ERROR_FILE_EXISTS);
}

bool FileReplacement::Write(std::string_view data) {
  if (fd_ < 0) return Fail(ERROR_INVALID_HANDLE);
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(WriteError(errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool FileReplacement::Replace(HANDLE own, bool hold) {
  byPlace_ = false;
  if (fd_ < 0 || done_) return Fail(ERROR_INVALID_HANDLE);
  struct stat made {};
  if (::fsync(fd_) != 0) return Fail(WriteError(errno));
  if (::fstat(fd_, &made) != 0) return Fail(ErrorFromErrno(errno));
  filelocks::PathGuard guard;  // no handle opens the old file until it has been replaced
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // As a write in place would open it: for writing, sharing reading only.
    DWORD e = guard.Take(target_.c_str(), GENERIC_WRITE, true, own == INVALID_HANDLE_VALUE ? -1 : HostDescriptor(own));
    if (e == 0 && guard.HeldForWriting()) e = ERROR_SHARING_VIOLATION;
    if (e) return Fail(e);
    if (guard.RangeLocked(static_cast<QWORD>(made.st_size))) return Fail(ERROR_LOCK_VIOLATION);
    if (guard.HeldWithoutDeleteShare()) return Fail(ERROR_SHARING_VIOLATION, true);
    // The old file's group, and for root its owner, then its mode (a change of owner clears bits).
    const bool root = ::geteuid() == 0;
    if ((made.st_gid != old.st_gid || (root && made.st_uid != old.st_uid)) &&
        ::fchown(fd_, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0)
      return Fail(ERROR_ACCESS_DENIED, true);
    if (::fchmod(fd_, old.st_mode & 07777) != 0) return Fail(ERROR_ACCESS_DENIED, true);
  } else if (::fchmod(fd_, NewFileMode()) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  if (!hold) {
    // nothing holds the new file once it has the name (a save beside this one meets no hold of it)
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    fd_ = -1;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    return Fail(ErrorFromErrno(err), exists && NoRoomForTemp(err));
  }
  done_ = true;
  // The folder is not synced: after a power cut the rename may be lost, which leaves the old file.
  guard.Release();
  SetLastError(exists ? ERROR_ALREADY_EXISTS : 0);
  return true;
}

bool FileReplacement::Publish(const std::function<std::string(int)>& nameFor, std::string* chosen) {
  byPlace_ = false;
  if (fd_ < 0 || done_) return Fail(ERROR_INVALID_HANDLE);
  if (::fsync(fd_) != 0) return Fail(WriteError(errno));
  if (::fchmod(fd_, NewFileMode()) != 0) return Fail(ErrorFromErrno(errno));
  const std::string dir = Dirname(temp_);
  for (int n = 1;; ++n) {
    const std::string name = nameFor(n);
    if (name.empty()) return Fail(ERROR_FILE_EXISTS);
    MappedPath m = MapPath(name);
    if (!m.ok || m.host.empty() || Dirname(m.host) != dir) return Fail(ERROR_INVALID_NAME);
    // A link fails where any file (or link) has the name: no check and rename to race.
    if (::link(temp_.c_str(), m.host.c_str()) == 0) {
      ::unlink(temp_.c_str());
    } else if (errno == EEXIST) {
      continue;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      // a file system without hard links: a rename that refuses to replace
      if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, m.host.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) continue;
        return Fail(ErrorFromErrno(errno));
      }
    } else {
      return Fail(ErrorFromErrno(errno));
    }
    done_ = true;
    if (chosen) *chosen = name;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    fd_ = -1;
    SetLastError(0);
    return true;
  }
}

HANDLE FileReplacement::Release() {
  if (!done_) return INVALID_HANDLE_VALUE;
  HANDLE h = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  fd_ = -1;
  temp_.clear();
  return h;
}

bool WriteFileBytes(std::string_view path, std::string_view data) {
  MappedPath m = MapPath(path);
  // Whatever cannot be replaced fails as a write in place fails (with its own error).
  if (!m.ok || m.host.empty() || m.host.back() == '/') return detail::WriteFileInPlace(path, data);
  const std::string target = ResolveLinks(m.host);
  if (target.empty()) return detail::WriteFileInPlace(path, data);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  struct stat parent {};
  // A file this account may not write is not replaced either (the write in place tells why).
  if (exists ? (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || st.st_nlink > 1 ||
                ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
             : (m.missing > 1 || ::stat(Dirname(target).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)))
    return detail::WriteFileInPlace(path, data);
  bool inPlace = false;
  DWORD error = 0;
  {
    FileReplacement r;
    if (r.Begin(path) && r.Write(data) && r.Replace()) {
      SetLastError(exists ? ERROR_ALREADY_EXISTS : 0);
      return true;
    }
    error = GetLastError();
    inPlace = exists && r.refusedByPlace();
  }  // the temporary file is gone before a write in place
  if (inPlace) return detail::WriteFileInPlace(path, data);
  SetLastError(error);
  return false;
}

namespace filelocks {

namespace {

// An ended process counts as gone though its parent has not reaped it yet.
bool ProcessRuns(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return true;
  char line[512];
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const char* close = read ? std::strrchr(line, ')') : nullptr;
  return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

}  // namespace

void SweepDeadSaveTemps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.substr(0, kSaveTempPrefix.size()) != kSaveTempPrefix || name.size() < 4 ||
        name.substr(name.size() - 4) != ".tmp")
      continue;
    std::size_t i = kSaveTempPrefix.size();
    long pid = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1L << 30) pid = pid * 10 + (name[i++] - '0');
    if (i == kSaveTempPrefix.size() || i >= name.size() || name[i] != '-' || pid <= 0) continue;
    if (pid == ::getpid() || ProcessRuns(static_cast<pid_t>(pid))) continue;
    std::string path = dir + "/" + std::string(name);
    PathGuard guard;
    if (guard.Take(path.c_str(), DELETE, false) == 0) ::unlink(path.c_str());
  }
  ::closedir(d);
}

}  // namespace filelocks

}  // namespace win
