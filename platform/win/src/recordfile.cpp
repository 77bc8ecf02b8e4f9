#include "win/recordfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win::records {

void EnsureDir(const std::string& dir) {
  // Create each missing component; the prefix itself may not exist yet in a bare test.
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      std::string part = dir.substr(0, i);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

namespace {

std::string OlderPath(const std::string& path) { return path + ".1"; }

bool WriteFd(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ReadFd(int fd) {
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace

LockedFile::LockedFile(const std::string& path, int flags) : path_(path) {
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) EnsureDir(path.substr(0, slash));
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  // A file an earlier version left readable by others becomes this account's alone.
  struct stat st {};
  if ((flags & O_ACCMODE) != O_RDONLY && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) &&
      st.st_uid == ::geteuid())
    ::fchmod(fd_, st.st_mode & 0700);
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

std::string LockedFile::readAll() const {
  std::string data;
  if (int older = ::open(OlderPath(path_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); older >= 0) {
    data = ReadFd(older);
    ::close(older);
    if (!data.empty() && data.back() != '\n') data += '\n';
  }
  if (::lseek(fd_, 0, SEEK_SET) < 0) return data;
  return data + ReadFd(fd_);
}

// The file's lines become <file>.1 (written beside it and renamed into place), the file empty.
bool LockedFile::rotate() const {
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  const std::string lines = ReadFd(fd_);
  const std::string older = OlderPath(path_), temp = older + ".tmp";
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return false;
  bool ok = WriteFd(out, lines);
  ok = ::close(out) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), older.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return ::ftruncate(fd_, 0) == 0;
}

bool LockedFile::writeAll(std::string_view data) const {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size > 0 &&
      static_cast<std::size_t>(st.st_size) + data.size() > kRotateBytes)
    rotate();  // a log that cannot rotate still takes the line
  if (::lseek(fd_, 0, SEEK_END) < 0) return false;
  return WriteFd(fd_, data);
}

bool LockedFile::replaceAll(std::string_view data) const {
  ::unlink(OlderPath(path_).c_str());
  if (::ftruncate(fd_, 0) != 0) return false;
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  return WriteFd(fd_, data);
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      default: out += e;  // "\\" and anything unknown: the character itself
    }
  }
  return out;
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(Unescape(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start)));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::vector<std::string_view> SplitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t nl = data.find('\n', start);
    if (nl == std::string_view::npos) nl = data.size();
    std::string_view line = data.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += Escape(fields[i]);
  }
  line += '\n';
  return line;
}

bool AppendLine(const std::string& path, const std::vector<std::string>& fields) {
  LockedFile file(path, O_RDWR | O_CREAT | O_APPEND);  // read too, to rotate
  return file.ok() && file.writeAll(JoinFields(fields));
}

std::vector<std::vector<std::string>> ReadLines(const std::string& path) {
  std::vector<std::vector<std::string>> out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return out;
  LockedFile file(path, O_RDONLY);
  if (!file.ok()) return out;
  std::string data = file.readAll();
  for (std::string_view line : SplitLines(data))
    if (!line.empty()) out.push_back(SplitFields(line));
  return out;
}

bool AppendToLog(const std::string& path, std::string_view text) {
  LockedFile f(path, O_RDWR | O_CREAT);
  return f.ok() && f.writeAll(text);
}

std::string ReadLog(const std::string& path) {
  LockedFile f(path, O_RDONLY);
  return f.ok() ? f.readAll() : std::string();
}

void RemoveLog(const std::string& path) {
  ::unlink(OlderPath(path).c_str());
  ::unlink(path.c_str());
}

}  // namespace win::records
