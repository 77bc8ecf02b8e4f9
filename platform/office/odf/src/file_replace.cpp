// Putting a file's whole new content in place at once, through a temporary file of this process.
#include "office/file_replace.h"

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
#include <vector>

#include "win/locks.h"
#include "win/paths.h"

namespace office {

namespace {

std::string Dirname(const std::string& host) {
  std::size_t cut = host.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : host.substr(0, cut);
}

// The file a path names once its symbolic links are followed (the path itself when it is none); ""
// when the links loop.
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

// The replacement of the file at a host path.
Replaced ReplaceAtHostPath(const std::string& hostPath, const std::function<bool(const FileWriter&)>& produce) {
  static std::atomic<unsigned> counter{0};
  Replaced out;
  std::string target = ResolveLinks(hostPath);
  if (target.empty()) {
    out.error = ELOOP;
    return out;
  }
  std::string dir = Dirname(target);
  struct stat st;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    out.error = EISDIR;
    return out;
  }
  win::filelocks::SweepDeadSaveTemps(dir);
  std::random_device rd;
  std::string temp;
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == win::INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + "/" + std::string(win::filelocks::kSaveTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd() & 0xFFFFFFu) + ".tmp";
    h = win::CreateFile(win::WindowsPathOf(temp), win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                        win::CREATE_NEW);
    if (h == win::INVALID_HANDLE_VALUE && win::GetLastError() != static_cast<win::DWORD>(win::ERROR_FILE_EXISTS)) {
      out.error = errno ? errno : EACCES;
      return out;
    }
  }
  if (h == win::INVALID_HANDLE_VALUE) {
    out.error = EEXIST;
    return out;
  }
  const int fd = win::HostDescriptor(h);
  int writeError = 0;
  const FileWriter write = [fd, &writeError](std::string_view piece) {
    if (writeError) return false;
    if (!WriteAll(fd, piece)) writeError = errno ? errno : EIO;
    return writeError == 0;
  };
  bool ok = produce(write) && !writeError && (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && ::fsync(fd) == 0;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    out.error = writeError ? writeError : errno ? errno : EIO;
    ::unlink(temp.c_str());
    win::CloseHandle(h);
    return out;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  out.hold = h;
  return out;
}

}  // namespace

Replaced ReplaceFileHeld(std::string_view windowsPath, const std::function<bool(const FileWriter&)>& produce) {
  win::MappedPath m = win::MapPath(windowsPath);
  if (!m.ok || m.host.empty() || m.host.back() == '/') {
    Replaced out;
    out.error = EACCES;
    return out;
  }
  return ReplaceAtHostPath(m.host, produce);
}

Replaced ReplaceFileHeld(std::string_view windowsPath, std::string_view data) {
  return ReplaceFileHeld(windowsPath, [data](const FileWriter& write) { return write(data); });
}

bool ReplaceFile(std::string_view windowsPath, std::string_view data) {
  Replaced r = ReplaceFileHeld(windowsPath, data);
  if (r.hold == win::INVALID_HANDLE_VALUE) return false;
  win::CloseHandle(r.hold);
  return true;
}

}  // namespace office
