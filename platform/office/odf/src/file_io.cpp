// Reading and writing document files on Windows paths, and the hosts' file errors.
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

#include "document_parse.h"
#include "office/document_file.h"
#include "win/files.h"
#include "win/locks.h"
#include "win/paths.h"

namespace office {

namespace {

long NumberFor(Host host, FileProblem problem) {
  if (host == Host::Excel) return err::ExcelFile;
  switch (problem) {
    case FileProblem::NotFound: return err::WordFileNotFound;
    case FileProblem::WriteFailed: return err::WordCannotSave;
    case FileProblem::DiskFull: return err::WordDiskFull;
    default: return err::WordFileCorrupt;
  }
}

std::string WordText(FileProblem problem, std::string_view path) {
  std::string p(path);
  switch (problem) {
    case FileProblem::NotFound: return "This file could not be found.\r(" + p + ")";
    case FileProblem::TooLarge: return "The file is too large to open.\r(" + p + ")";
    case FileProblem::NotXml: return "The file appears to be corrupted.\r(" + p + ")";
    case FileProblem::Doctype:
      return "The file appears to be corrupted: it holds a document type declaration.\r(" + p + ")";
    case FileProblem::Package:
      return "The file is a packaged OpenDocument file; only single-file documents can be opened.\r(" + p + ")";
    case FileProblem::Foreign: return "The file is not a Word document or template.\r(" + p + ")";
    case FileProblem::WrongHost: return "The file is a spreadsheet, not a Word document.\r(" + p + ")";
    case FileProblem::WriteFailed:
      return "Word cannot complete the save due to a file permission error.\r(" + p + ")";
    case FileProblem::DiskFull:
      return "The disk is full. Free some space on this drive, or save the document on another disk.\r(" + p + ")";
  }
  return {};
}

std::string ExcelText(FileProblem problem, std::string_view path) {
  std::string p(path);
  switch (problem) {
    case FileProblem::NotFound:
      return "'" + p + "' could not be found. Check the spelling of the file name, and verify that the file "
             "location is correct.";
    case FileProblem::TooLarge: return "'" + p + "' is too large to open.";
    case FileProblem::NotXml:
    case FileProblem::Doctype:
    case FileProblem::Foreign: return "'" + p + "' is not in a recognizable format.";
    case FileProblem::Package:
      return "'" + p + "' is a packaged OpenDocument file; only single-file workbooks can be opened.";
    case FileProblem::WrongHost: return "'" + p + "' is a text document, not a workbook.";
    case FileProblem::WriteFailed: return "Microsoft Excel cannot access the file '" + p + "'.";
    case FileProblem::DiskFull:
      return "The disk is full. Free some space on this drive, or save the workbook on another disk. ('" + p + "')";
  }
  return {};
}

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

constexpr std::string_view kTempPrefix = ".~kz";

// A process that has ended counts as gone though its parent has not reaped it yet (a zombie).
bool ProcessRuns(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return true;  // no /proc: kill's answer stands
  char line[512];
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const char* close = read ? std::strrchr(line, ')') : nullptr;
  return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

// Removes the temporary files that saves of processes that ended left in a folder: named
// .~kz<pid>-....tmp, their process gone and no handle holding them.
void SweepDeadTemps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix || name.size() < 4 || name.substr(name.size() - 4) != ".tmp")
      continue;
    std::size_t i = kTempPrefix.size();
    long pid = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1L << 30) pid = pid * 10 + (name[i++] - '0');
    if (i == kTempPrefix.size() || i >= name.size() || name[i] != '-' || pid <= 0) continue;
    if (pid == ::getpid() || ProcessRuns(static_cast<pid_t>(pid))) continue;
    std::string path = dir + "/" + std::string(name);
    win::filelocks::PathGuard guard;
    if (guard.Take(path.c_str(), win::DELETE, false) == 0) ::unlink(path.c_str());
  }
  ::closedir(d);
}

struct Written {
  win::HANDLE hold = win::INVALID_HANDLE_VALUE;
  int error = 0;  // errno of the failure
};

// Writes data to host path target through a temporary file in its folder and a rename. The new file
// is open (read and write, shared for reading) from before the rename on: the caller gets that
// handle. A link is followed: its target gets the new file.
Written ReplaceAtomically(const std::string& linkOrTarget, std::string_view data) {
  static std::atomic<unsigned> counter{0};
  Written out;
  std::string target = ResolveLinks(linkOrTarget);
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
  SweepDeadTemps(dir);
  std::random_device rd;
  std::string temp;
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == win::INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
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
  bool ok = WriteAll(fd, data) && (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && ::fsync(fd) == 0;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    out.error = errno;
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

FileError::FileError(Host host, FileProblem problem, std::string_view path)
    : vb::Error(NumberFor(host, problem), host == Host::Word ? "Microsoft Word" : "Microsoft Excel",
                host == Host::Word ? WordText(problem, path) : ExcelText(problem, path)),
      problem_(problem) {}

std::unique_ptr<DocumentFile> DocumentFile::Load(std::string_view windowsPath, Host host,
                                                 std::unique_ptr<ContentReader> reader) {
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError(host, FileProblem::NotFound, windowsPath);
  }
  std::int64_t size = win::GetFileSize(windowsPath);
  if (size < 0) throw FileError(host, FileProblem::NotFound, windowsPath);
  if (size > kMaxFileBytes) throw FileError(host, FileProblem::TooLarge, windowsPath);
  win::HANDLE h = win::CreateFile(windowsPath, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                  win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) throw FileError(host, FileProblem::NotFound, windowsPath);
  struct Closer {
    win::HANDLE h;
    ~Closer() { win::CloseHandle(h); }
  } closer{h};
  // Read piece by piece into the parser: the file's text is never held whole.
  FileBuilder builder(host, windowsPath, std::move(reader));
  std::vector<char> piece(1 << 20);
  for (;;) {
    win::DWORD n = 0;
    if (!win::ReadFile(h, piece.data(), static_cast<win::DWORD>(piece.size()), &n))
      throw FileError(host, FileProblem::NotFound, windowsPath);
    if (n == 0) break;
    builder.Feed(std::string_view(piece.data(), n));
  }
  return builder.Finish();
}

void DocumentFile::Save(std::string_view windowsPath) const { win::CloseHandle(SaveHeld(windowsPath)); }

win::HANDLE DocumentFile::SaveHeld(std::string_view windowsPath) const {
  std::string data = Serialize();
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  // A read-only file or a folder is not replaced, as on Windows.
  if (attributes != win::INVALID_FILE_ATTRIBUTES &&
      (attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY))) {
    throw FileError(host(), FileProblem::WriteFailed, windowsPath);
  }
  win::MappedPath m = win::MapPath(windowsPath);
  if (!m.ok || m.host.empty() || m.host.back() == '/') throw FileError(host(), FileProblem::WriteFailed, windowsPath);
  Written w = ReplaceAtomically(m.host, data);
  if (w.hold == win::INVALID_HANDLE_VALUE)
    throw FileError(host(), w.error == ENOSPC || w.error == EDQUOT ? FileProblem::DiskFull : FileProblem::WriteFailed,
                    windowsPath);
  return w.hold;
}

}  // namespace office
