#include "win/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "process_internal.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/registry.h"

extern char** environ;

namespace win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The arguments after the program name.
void SplitArguments(std::string_view line, std::size_t i, std::vector<std::string>* out) {
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) return;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (IsBlank(c) && !quoted) break;
      if (c == '\\') {
        std::size_t k = 0;
        while (i + k < n && line[i + k] == '\\') ++k;
        if (i + k < n && line[i + k] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) {
            arg += '"';
            i += k + 1;
          } else {
            i += k;  // the quote is read next
          }
        } else {
          arg.append(k, '\\');
          i += k;
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out->push_back(std::move(arg));
  }
}

bool IsProgramFile(const std::string& windowsPath) {
  MappedPath m = MapPath(windowsPath);
  struct stat st;
  return m.ok && ::stat(m.host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasExtension(std::string_view name) {
  std::size_t slash = name.find_last_of("\\/:");
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string Expand(std::string value) {
  for (const char* var : {"%SystemRoot%", "%windir%"}) {
    for (;;) {
      const std::size_t at = FindAsciiNoCase(value, var);
      if (at == std::string::npos) break;
      value.replace(at, std::strlen(var), "C:\\windows");
    }
  }
  return value;
}

// The running program's folder first; the current folder never, as a program named without a
// folder is not taken from wherever the user's documents lie.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> dirs;
  std::string module = GetModuleFileName();
  std::size_t slash = module.rfind('\\');
  if (slash != std::string::npos) dirs.push_back(module.substr(0, slash));
  dirs.push_back("C:\\windows\\system32");
  dirs.push_back("C:\\windows\\system");
  dirs.push_back("C:\\windows");
  std::string path;
  if (RegReadString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path",
                    &path)) {
    path = Expand(path);
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t semi = path.find(';', start);
      std::string part = path.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!part.empty()) dirs.push_back(part);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  return dirs;
}

std::string AbnormalEndsPath() { return PrefixDir() + "/processes/ended.log"; }

// The name the system lists for a process (an ended one not yet reaped too); fallback when unread.
std::string ProcessName(int pid, const std::string& fallback) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (std::getline(f, name) && !name.empty()) return name;
  const std::size_t slash = fallback.rfind('/');
  return slash == std::string::npos ? fallback : fallback.substr(slash + 1);
}

}  // namespace

namespace process_detail {

void ReapInBackground(int pid, const std::string& hostProgram) {
  // the prefix is read now: the environment may change while the program runs
  std::thread([pid, hostProgram, log = AbnormalEndsPath()] {
    siginfo_t info{};
    // seen first and reaped once recorded: should this process end in between, the record is
    // there, and whoever adopts the program reaps it
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
      if (errno != EINTR) return;
    const int status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    if (status != 0)
      records::AppendLine(log, {ProcessName(pid, hostProgram), std::to_string(pid), std::to_string(status),
                                std::to_string(::getpid())});
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace process_detail

std::vector<AbnormalEnd> ReadAbnormalEnds() {
  std::vector<AbnormalEnd> out;
  for (const std::vector<std::string>& f : records::ReadLines(AbnormalEndsPath())) {
    if (f.size() < 4) continue;
    out.push_back({f[0], std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str())});
  }
  return out;
}

std::vector<std::string> CommandLineToArgv(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i >= n) return out;
  std::string program;
  if (line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    program = std::string(line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    i = close == std::string_view::npos ? n : close + 1;
  } else {
    std::size_t start = i;
    while (i < n && !IsBlank(line[i])) ++i;
    program = std::string(line.substr(start, i - start));
  }
  out.push_back(std::move(program));
  SplitArguments(line, i, &out);
  return out;
}

std::string SearchProgram(std::string_view nameIn) {
  std::string name(nameIn);
  if (name.empty() || name.find('\0') != std::string::npos) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  const std::string asGiven = name;
  if (!HasExtension(name)) name += ".exe";
  if (name.find_first_of("\\/:") != std::string::npos) {
    if (IsProgramFile(name)) return FullPathName(name);
    // a host program named by its path keeps its name without extension
    if (asGiven != name && IsProgramFile(asGiven)) return FullPathName(asGiven);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  for (const std::string& dir : SearchFolders()) {
    std::string candidate = dir + (dir.back() == '\\' ? "" : "\\") + name;
    if (IsProgramFile(candidate)) return FullPathName(candidate);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return {};
}

std::string ParseCommandLine(std::string_view line, std::vector<std::string>* arguments) {
  arguments->clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i >= n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  std::string program;
  std::size_t rest = n;
  if (line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) close = n;
    rest = std::min(close + 1, n);
    program = SearchProgram(line.substr(i + 1, close - i - 1));
  } else {
    // "C:\Program Files\x.exe a": try "C:\Program", then "C:\Program Files\x.exe", ...
    std::size_t end = i;
    while (program.empty()) {
      while (end < n && !IsBlank(line[end])) ++end;
      program = SearchProgram(line.substr(i, end - i));
      if (!program.empty() || end >= n) break;
      while (end < n && IsBlank(line[end])) ++end;
    }
    rest = end;
  }
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  SplitArguments(line, rest, arguments);
  return program;
}

DWORD StartProgram(std::string_view line, int showCommand) {
  std::vector<std::string> arguments;
  std::string program = ParseCommandLine(line, &arguments);
  if (program.empty()) return 0;
  std::string host = HostPath(program);
  if (host.empty() || ::access(host.c_str(), X_OK) != 0) {
    SetLastError(193);  // ERROR_BAD_EXE_FORMAT
    return 0;
  }
  std::vector<std::string> args{host};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "KITRA_STARTUP_SHOW=", 19) != 0) env.emplace_back(*e);
  env.push_back("KITRA_STARTUP_SHOW=" + std::to_string(showCommand));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (err != 0) {
    SetLastError(err == ENOEXEC || err == EACCES ? 193 : ErrorFromErrno(err));
    return 0;
  }
  process_detail::ReapInBackground(pid, host);
  return static_cast<DWORD>(pid);
}

}  // namespace win
