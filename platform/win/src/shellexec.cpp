#include "win/shellexec.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "process_internal.h"
#include "win/ascii_case.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/types.h"

extern char** environ;

namespace win {
namespace {

constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool HasControlCharacters(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Every control character and the backslash travel escaped, so that one request is one line.
std::string Escape(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char n = text[++i];
    if (n == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
      continue;
    }
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(Unescape(std::string_view(line).substr(start, tab == std::string::npos ? line.npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::string ProcessTitle() { return AppTitle() + "[" + std::to_string(::getpid()) + "]"; }

// One line per request, appended under an exclusive lock so that processes do not interleave. A log
// that would grow past kLogLimit keeps only its newer half.
constexpr off_t kLogLimit = 1 << 20;

void KeepNewerHalf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) return;
  std::size_t from = data.find('\n', data.size() - static_cast<std::size_t>(kLogLimit / 2));
  data = from == std::string::npos ? std::string() : data.substr(from + 1);
  if (::ftruncate(fd, 0) != 0) return;
  if (!data.empty() && ::pwrite(fd, data.data(), data.size(), 0) < 0) return;
}

void Record(const std::string& logPath, const ShellOpenRequest& r) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(logPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string line = Escape(r.verb) + '\t' + Escape(r.file) + '\t' + Escape(r.target) + '\t' + Escape(r.directory) +
                     '\t' + std::to_string(r.showCmd) + '\t' + std::to_string(r.owner) + '\t' + Escape(r.process) +
                     '\n';
  if (line.size() > static_cast<std::size_t>(kLogLimit / 2)) return;
  int fd = ::open(logPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size + static_cast<off_t>(line.size()) > kLogLimit) KeepNewerHalf(fd);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// How long the opener has to say that nothing opens the target (it ends with an error: no handler,
// no browser). One still running then has started its handler, which may keep it until it closes.
constexpr auto kOpenerVerdict = std::chrono::seconds(5);

bool StartOpener(const std::string& target) {
  std::string program = "xdg-open";
  std::string arg = target;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  const auto until = std::chrono::steady_clock::now() + kOpenerVerdict;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // reaped whenever it ends; the caller does not wait longer
  process_detail::ReapInBackground(pid, program);
  return true;
}

}  // namespace

std::string FileUrlPath(std::string_view url) {
  std::string_view rest = url.substr(url.find(':') + 1);
  std::string path;
  // "file://C:\x" (a drive where the host would be, as Windows takes it) names drive C: too
  auto drive = [](std::string_view t) {
    return t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && (t[1] == ':' || t[1] == '|') &&
           (t.size() == 2 || t[2] == '\\' || t[2] == '/');
  };
  if (rest.substr(0, 2) == "//" && drive(rest.substr(2))) {
    rest.remove_prefix(2);
  } else if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (!host.empty() && ToAsciiLower(host) != "localhost") path = "\\\\" + std::string(host);
  }
  // "/C:/x" names drive C:
  if (path.empty() && rest.size() >= 3 && rest[0] == '/' && std::isalpha(static_cast<unsigned char>(rest[1])) &&
      (rest[2] == ':' || rest[2] == '|'))
    rest.remove_prefix(1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size() || HexDigit(rest[i + 1]) < 0 || HexDigit(rest[i + 2]) < 0) return {};
    path += static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
    i += 2;
  }
  if (path.size() >= 2 && path[1] == '|') path[1] = ':';
  return path;
}

bool HasUrlScheme(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;  // "C:" is a drive
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::intptr_t ShellExecute(std::uint32_t owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int showCmd) {
  (void)parameters;
  if (!verb.empty() && !EqualAsciiNoCase(verb, "open")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return SE_ERR_NOASSOC;
  }
  if (file.empty() || HasControlCharacters(file) || HasControlCharacters(directory)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }
  std::string target, document(file);
  if (HasUrlScheme(file)) {
    std::string scheme = ToAsciiLower(file.substr(0, file.find(':')));
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
      target = std::string(file);
    } else if (scheme == "file") {
      document = FileUrlPath(file);
      if (document.empty() || HasControlCharacters(document)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SE_ERR_FNF;
      }
    } else {
      SetLastError(ERROR_NO_ASSOCIATION);
      return SE_ERR_NOASSOC;
    }
  }
  if (target.empty()) {
    std::string full = document;
    bool absolute = (full.size() >= 2 && full[1] == ':') || full[0] == '\\' || full[0] == '/';
    if (!absolute && !directory.empty()) {
      std::string dir(directory);
      if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
      full = dir + full;
    }
    MappedPath m = MapPath(full);
    struct stat st;
    if (!m.ok) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SE_ERR_PNF;
    }
    if (::stat(m.host.c_str(), &st) != 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return SE_ERR_FNF;
    }
    target = m.host;  // absolute: never taken for an option of the opener
  }

  if (const char* log = std::getenv("KITRA_SHELL_OPEN_LOG"); log && *log) {
    ShellOpenRequest r;
    r.verb = "open";
    r.file = std::string(file);
    r.target = target;
    r.directory = std::string(directory);
    r.showCmd = showCmd;
    r.owner = owner;
    r.process = ProcessTitle();
    Record(log, r);
    return 42;
  }
  const char* mode = std::getenv("KITRA_MSGBOX");
  if (mode && std::string_view(mode) == "script") return 42;
  if (!StartOpener(target)) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  return 42;
}

std::vector<ShellOpenRequest> ReadShellOpenRequests(std::string_view hostLogPath) {
  std::string path(hostLogPath);
  if (path.empty()) {
    const char* log = std::getenv("KITRA_SHELL_OPEN_LOG");
    if (!log) return {};
    path = log;
  }
  std::vector<ShellOpenRequest> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 7) continue;
    ShellOpenRequest r;
    r.verb = f[0];
    r.file = f[1];
    r.target = f[2];
    r.directory = f[3];
    r.showCmd = std::atoi(f[4].c_str());
    r.owner = static_cast<std::uint32_t>(std::strtoul(f[5].c_str(), nullptr, 10));
    r.process = f[6];
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace win
