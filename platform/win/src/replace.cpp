// WriteFileBytes: a file's whole content replaced so that a crash, a kill or a full disk leaves the
// old file or the new one. The data goes to a temporary file of this process in the same folder
// (".~kz<pid>-<n>-<random>.tmp", swept once its process has gone), is flushed and renamed over the
// file, which keeps its mode, group (and, for root, its owner); a symbolic link's target gets it.
// Holds carry over as the share modes say: a handle open on the file for writing or without
// FILE_SHARE_WRITE makes the save fail with ERROR_SHARING_VIOLATION and another handle's lock on the
// bytes it writes with ERROR_LOCK_VIOLATION, as a write would; while a handle that does not share
// deleting holds the file, or where a rename cannot keep the file's group or links (a folder this
// account cannot create in, a sticky folder, a file of several names), the file is written in place
// as before.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A folder where this account cannot create or rename: the file is written in place there.
bool NoRoomForTemp(int err) { return err == EACCES || err == EPERM || err == EROFS; }

enum class Outcome { Done, Failed, InPlace };

Outcome Replace(const std::string& target, bool exists, const struct stat& old, std::string_view data) {
  const std::string dir = Dirname(target);
  filelocks::PathGuard guard;  // no handle opens the old file until it has been replaced
  if (exists) {
    // As the write in place would open it: for writing, sharing reading only.
    DWORD e = guard.Take(target.c_str(), GENERIC_WRITE, true);
    if (e == 0 && guard.HeldForWriting()) e = ERROR_SHARING_VIOLATION;
    if (e) {
      SetLastError(e);
      return Outcome::Failed;
    }
    if (guard.RangeLocked(data.size())) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return Outcome::Failed;
    }
    if (guard.HeldWithoutDeleteShare()) return Outcome::InPlace;
  }
  filelocks::SweepDeadSaveTemps(dir);
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + "/" + std::string(kSaveTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd() & 0xFFFFFFu) + ".tmp";
    h = CreateFile(WindowsPathOf(temp), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      if (exists && GetLastError() == ERROR_ACCESS_DENIED) return Outcome::InPlace;
      return Outcome::Failed;
    }
  }
  if (h == INVALID_HANDLE_VALUE) return Outcome::Failed;
  const int fd = HostDescriptor(h);
  auto drop = [&](Outcome o, int err) {
    ::unlink(temp.c_str());
    CloseHandle(h);
    if (o == Outcome::Failed) SetLastError(ErrorFromErrno(err));
    return o;
  };
  if (exists) {
    // The old file's group, and for root its owner, then its mode (a change of owner clears bits).
    const bool root = ::geteuid() == 0;
    struct stat made {};
    if (::fstat(fd, &made) != 0) return drop(Outcome::Failed, errno);
    if ((made.st_gid != old.st_gid || (root && made.st_uid != old.st_uid)) &&
        ::fchown(fd, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0)
      return drop(Outcome::InPlace, 0);
    if (::fchmod(fd, old.st_mode & 07777) != 0) return drop(Outcome::InPlace, 0);
  }
  if (!WriteAll(fd, data) || ::fsync(fd) != 0) return drop(Outcome::Failed, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    return drop(exists && NoRoomForTemp(err) ? Outcome::InPlace : Outcome::Failed, err);
  }
  // The folder is not synced: after a power cut the rename may be lost, which leaves the old file.
  guard.Release();
  CloseHandle(h);
  SetLastError(exists ? ERROR_ALREADY_EXISTS : 0);
  return Outcome::Done;
}

}  // namespace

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
  switch (Replace(target, exists, st, data)) {
    case Outcome::Done: return true;
    case Outcome::Failed: return false;
    case Outcome::InPlace: break;
  }
  return detail::WriteFileInPlace(path, data);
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
