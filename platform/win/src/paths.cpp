#include "win/paths.h"

#include "folder_names.h"
#include "win/prefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace win {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string HostCwd() {
  std::vector<char> buf(4096);
  if (getcwd(buf.data(), buf.size())) return buf.data();
  return "/";
}

// The current folder is the host working folder, seen as a Windows path.
std::string CurrentDir() { return WindowsPathOf(HostCwd()); }

// Splits on "\" and drops empty parts.
std::vector<std::string> Components(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('\\', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Windows drops trailing dots and blanks from each name.
std::string StripTrailingDotsBlanks(const std::string& c) {
  if (c == "." || c == "..") return c;
  size_t n = c.size();
  while (n > 0 && (c[n - 1] == '.' || c[n - 1] == ' ')) --n;
  return c.substr(0, n);
}

// The characters Windows refuses in a file or folder name.
bool IsValidName(const std::string& name) {
  for (unsigned char ch : name) {
    switch (ch) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*': return false;
      default:
        if (ch < 0x20) return false;
    }
  }
  return true;
}

// An absolute path with "\" between names that are all kept as they are (not empty, no "." or
// ".." and none ending in a dot or a blank), as "C:\a\b" or "c:\a\": its full form is itself
// with the drive letter upper-cased.
bool IsPlainAbsolute(std::string_view p) {
  if (p.size() < 3 || !IsLetter(p[0]) || p[1] != ':' || p[2] != '\\') return false;
  if (p.find('/') != std::string_view::npos) return false;
  for (size_t start = 3; start < p.size();) {
    size_t end = p.find('\\', start);
    if (end == std::string_view::npos) end = p.size();
    if (end == start || p[end - 1] == '.' || p[end - 1] == ' ') return false;
    start = end + 1;
  }
  return true;
}

// The account's home folder: HOME, else the one the account database gives.
std::string HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return "/nonexistent";  // no home: no prefix there either
}

}  // namespace

std::string PrefixDir() {
  std::string p;
  if (const char* e = std::getenv("KITRA_PREFIX"); e && *e) {
    p = e;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    p = std::string(x) + "/kitra";
  } else {
    p = HomeDir() + "/.local/share/kitra";
  }
  if (!p.empty() && p[0] != '/') p = HostCwd() + "/" + p;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string PrefixProblem() {
  const std::string prefix = PrefixDir();
  // A prefix found sound stays so for this thread: only its owner can change that.
  thread_local std::string sound;
  if (!sound.empty() && sound == prefix) return {};
  auto problem = [&](const std::string& path, const struct stat& st) -> std::string {
    if (st.st_uid != ::geteuid())
      return path + " belongs to another account (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      return path + " can be written by " + ((st.st_mode & S_IWOTH) ? "other accounts" : "its group") + " (mode " +
             mode + ")";
    }
    return {};
  };
  struct stat st {};
  if (::stat(prefix.c_str(), &st) != 0) return {};
  std::string why = problem(prefix, st);
  const std::string registry = prefix + "/registry.db";
  if (why.empty() && ::stat(registry.c_str(), &st) == 0) why = problem(registry, st);
  if (!why.empty())
    return "the machine prefix " + prefix + " is not used: " + why +
           "; a prefix belongs to one account and only it may write it (set KITRA_PREFIX to a folder of your own)";
  sound = prefix;
  return {};
}

std::string EnsurePrefix() {
  const std::string prefix = PrefixDir();
  struct stat st {};
  if (::stat(prefix.c_str(), &st) != 0) {
    const std::size_t slash = prefix.rfind('/');
    std::error_code ec;
    if (slash != std::string::npos && slash > 0) std::filesystem::create_directories(prefix.substr(0, slash), ec);
    ::mkdir(prefix.c_str(), 0700);
  }
  return PrefixProblem();
}

std::string DriveCDir() { return PrefixDir() + "/drive_c"; }

std::string UserName() {
  if (struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return "user";
}

bool IsDriveRoot(std::string_view path) {
  if (path.size() == 2) return IsLetter(path[0]) && path[1] == ':';
  if (path.size() == 3) return IsLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return false;
}

namespace {

std::string ComputeFullPathName(std::string_view input, DWORD* error) {
  auto fail = [&](DWORD e) {
    if (error) *error = e;
    SetLastError(e);
    return std::string();
  };
  if (input.empty()) return fail(ERROR_INVALID_NAME);
  if (IsPlainAbsolute(input)) {
    std::string out(input);
    out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    if (error) *error = 0;
    return out;
  }
  std::string p(input);
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return fail(ERROR_BAD_PATHNAME);  // no network paths

  // The current folder only for a path that is not absolute.
  std::string cwd;
  bool absolute = p.size() >= 3 && IsLetter(p[0]) && p[1] == ':' && p[2] == '\\';
  if (!absolute) cwd = CurrentDir();
  char drive;
  std::string rest;
  if (p.size() >= 2 && IsLetter(p[0]) && p[1] == ':') {
    drive = char(std::toupper(static_cast<unsigned char>(p[0])));
    rest = p.substr(2);
    if (rest.empty() || rest[0] != '\\') {
      // Drive-relative: the current folder when it is on that drive, else the drive's root.
      std::string base = (!cwd.empty() && cwd[0] == drive) ? cwd.substr(2) : std::string("\\");
      rest = base + "\\" + rest;
    }
  } else if (p[0] == '\\') {
    drive = cwd.empty() ? 'C' : cwd[0];
    rest = p;
  } else {
    drive = cwd.empty() ? 'C' : cwd[0];
    rest = cwd.substr(2) + "\\" + p;
  }
  bool trailing = !p.empty() && p.back() == '\\';

  std::vector<std::string> parts;
  for (const std::string& raw : Components(rest)) {
    std::string c = StripTrailingDotsBlanks(raw);
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (parts.empty()) return fail(ERROR_ACCESS_DENIED);  // would leave the drive
      parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string out(1, drive);
  out += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += '\\';
  if (error) *error = 0;
  return out;
}

// An absolute path ("X:\..." or "X:/...") has one full form whatever the current folder is.
bool IsAbsolute(std::string_view p) {
  return p.size() >= 3 && IsLetter(p[0]) && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

constexpr size_t kFullPathCacheLimit = 4096;

}  // namespace

std::string FullPathName(std::string_view input, DWORD* error) {
  if (!IsAbsolute(input)) return ComputeFullPathName(input, error);
  // The full forms of absolute paths met before; a failure is worked out again (it sets the last
  // error).
  thread_local std::unordered_map<std::string, std::string> known;
  std::string key(input);
  if (auto it = known.find(key); it != known.end()) {
    if (error) *error = 0;
    return it->second;
  }
  DWORD err = 0;
  std::string out = ComputeFullPathName(input, &err);
  if (error) *error = err;
  if (err == 0 && !out.empty()) {
    if (known.size() >= kFullPathCacheLimit) known.clear();
    known.emplace(std::move(key), out);
  }
  return out;
}

MappedPath MapPath(std::string_view path) {
  MappedPath m;
  DWORD err = 0;
  std::string full = FullPathName(path, &err);
  if (full.empty()) {
    m.error = err;
    return m;
  }
  std::string host;
  if (full[0] == 'C')
    host = DriveCDir();
  else if (full[0] == 'Z')
    host = "";
  else {
    m.error = ERROR_PATH_NOT_FOUND;
    SetLastError(m.error);
    return m;
  }
  bool trailing = full.size() > 3 && full.back() == '\\';
  std::vector<std::string> parts = Components(std::string_view(full).substr(3));
  // A name Windows refuses (a second drive letter, a wildcard, a control character) reaches no
  // host file.
  for (const std::string& c : parts)
    if (!IsValidName(c)) {
      m.error = ERROR_INVALID_NAME;
      SetLastError(m.error);
      return m;
    }
  // Names as given first: the path itself, or else the deepest folder of it, so that only the
  // names below that are looked up in their folders.
  std::vector<size_t> ends;  // where each component ends in the joined path
  std::string joined = host;
  for (const std::string& c : parts) {
    joined += "/";
    joined += c;
    ends.push_back(joined.size());
  }
  size_t exact = parts.size();  // components that exist as given
  struct stat st;
  // joined cut at the end of a component for the call (a "/" or the end is set to NUL and back)
  auto existsUpTo = [&](size_t end) {
    const char kept = joined[end];
    joined[end] = '\0';
    const bool found = lstat(joined.c_str(), &st) == 0;
    joined[end] = kept;
    return found;
  };
  while (exact > 0 && !existsUpTo(ends[exact - 1])) --exact;
  host = exact ? joined.substr(0, ends[exact - 1]) : host;
  bool lookup = true;  // stop looking once a folder is missing
  for (size_t i = exact; i < parts.size(); ++i) {
    const std::string& c = parts[i];
    std::string candidate = host + "/" + c;
    if (lookup && (i == exact || lstat(candidate.c_str(), &st) != 0)) {
      std::string found = foldernames::FindNoCase(host, c);
      if (!found.empty()) {
        candidate = host + "/" + found;
      } else {
        lookup = false;
        m.missing = parts.size() - i;
      }
    }
    host = candidate;
  }
  if (host.empty()) host = "/";
  if (trailing) host += '/';
  m.ok = true;
  m.host = host;
  return m;
}

std::string HostPath(std::string_view path) {
  MappedPath m = MapPath(path);
  return m.ok ? m.host : std::string();
}

std::string WindowsPathOf(std::string_view hostPath) {
  std::string h(hostPath);
  if (h.empty() || h[0] != '/') h = HostCwd() + "/" + h;
  std::error_code ec;
  std::string norm = std::filesystem::path(h).lexically_normal().string();
  std::string drive = std::filesystem::path(DriveCDir()).lexically_normal().string();
  std::string canonDrive = std::filesystem::weakly_canonical(drive, ec).string();
  std::string canonH = std::filesystem::weakly_canonical(norm, ec).string();
  auto under = [](const std::string& p, const std::string& root, std::string* rest) {
    if (root.empty()) return false;
    if (p == root) {
      *rest = "";
      return true;
    }
    if (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/') {
      *rest = p.substr(root.size() + 1);
      return true;
    }
    return false;
  };
  std::string rest;
  std::string out;
  if (under(norm, drive, &rest) || (!canonDrive.empty() && under(canonH, canonDrive, &rest)))
    out = "C:\\" + rest;
  else
    out = "Z:\\" + (norm.size() > 1 ? norm.substr(1) : std::string());
  for (char& c : out)
    if (c == '/') c = '\\';
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

std::string GetCurrentDirectory() { return CurrentDir(); }

BOOL SetCurrentDirectory(std::string_view path) {
  std::string full = FullPathName(path);
  if (full.empty()) return FALSE;
  MappedPath m = MapPath(full);
  if (!m.ok) return FALSE;
  struct stat st;
  if (stat(m.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (chdir(m.host.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
