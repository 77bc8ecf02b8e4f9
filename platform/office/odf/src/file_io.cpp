// Reading and writing document files on Windows paths, and the hosts' file errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "office/document_file.h"
#include "win/files.h"
#include "win/paths.h"

namespace office {

namespace {

long NumberFor(Host host, FileProblem problem) {
  if (host == Host::Excel) return err::ExcelFile;
  switch (problem) {
    case FileProblem::NotFound: return err::WordFileNotFound;
    case FileProblem::WriteFailed: return err::WordCannotSave;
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
  }
  return {};
}

std::string Dirname(const std::string& host) {
  std::size_t cut = host.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : host.substr(0, cut);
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

// Writes data to host path target through a temporary file in its folder and a rename.
bool ReplaceAtomically(const std::string& target, std::string_view data) {
  static std::atomic<unsigned> counter{0};
  std::string dir = Dirname(target);
  struct stat st;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  std::random_device rd;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "/.~kz" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd() & 0xFFFFFFu) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

FileError::FileError(Host host, FileProblem problem, std::string_view path)
    : vb::Error(NumberFor(host, problem), host == Host::Word ? "Microsoft Word" : "Microsoft Excel",
                host == Host::Word ? WordText(problem, path) : ExcelText(problem, path)),
      problem_(problem) {}

std::unique_ptr<DocumentFile> DocumentFile::Load(std::string_view windowsPath, Host host) {
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError(host, FileProblem::NotFound, windowsPath);
  }
  std::int64_t size = win::GetFileSize(windowsPath);
  if (size < 0) throw FileError(host, FileProblem::NotFound, windowsPath);
  if (size > kMaxFileBytes) throw FileError(host, FileProblem::TooLarge, windowsPath);
  std::string bytes;
  if (!win::ReadFileBytes(windowsPath, &bytes)) throw FileError(host, FileProblem::NotFound, windowsPath);
  return Parse(bytes, host, windowsPath);
}

void DocumentFile::Save(std::string_view windowsPath) const {
  std::string data = Serialize();
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  // A read-only file or a folder is not replaced, as on Windows.
  if (attributes != win::INVALID_FILE_ATTRIBUTES &&
      (attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY))) {
    throw FileError(host(), FileProblem::WriteFailed, windowsPath);
  }
  win::MappedPath m = win::MapPath(windowsPath);
  if (!m.ok || m.host.empty() || m.host.back() == '/' || !ReplaceAtomically(m.host, data)) {
    throw FileError(host(), FileProblem::WriteFailed, windowsPath);
  }
}

}  // namespace office
