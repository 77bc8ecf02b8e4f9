#include "win/sysinfo.h"
#include "win/shellexec.h"

#include <dlfcn.h>
#include <elf.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "win/ascii_case.h"
#include "win/paths.h"
#include "win/registry.h"

extern char** environ;

namespace win {

namespace {

std::string ReadHostText(const std::string& path, std::size_t limit = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string out(limit, '\0');
  in.read(out.data(), std::streamsize(limit));
  out.resize(std::size_t(in.gcount()));
  return out;
}

std::string TrimSpace(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// "key : value" lines of the first block of /proc/cpuinfo.
std::map<std::string, std::string> FirstCpuBlock() {
  std::map<std::string, std::string> out;
  std::istringstream lines(ReadHostText("/proc/cpuinfo"));
  std::string line;
  while (std::getline(lines, line)) {
    if (TrimSpace(line).empty()) {
      if (!out.empty()) break;
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = TrimSpace(line.substr(0, colon));
    if (!out.count(key)) out[key] = TrimSpace(line.substr(colon + 1));
  }
  return out;
}

// kB values of /proc/meminfo.
std::map<std::string, QWORD> MemInfo() {
  std::map<std::string, QWORD> out;
  std::istringstream lines(ReadHostText("/proc/meminfo"));
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    out[line.substr(0, colon)] = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
  }
  return out;
}

std::mutex gProvidersMutex;
ScreenSizeProvider gScreenProvider;
SystemFontHeightProvider gFontProvider;

bool DrmScreenSize(int* width, int* height) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/sys/class/drm", ec)) {
    if (TrimSpace(ReadHostText((e.path() / "status").string(), 64)) != "connected") continue;
    std::string modes = ReadHostText((e.path() / "modes").string(), 4096);
    int w = 0, h = 0;
    if (std::sscanf(modes.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      *width = w;
      *height = h;
      return true;
    }
  }
  return false;
}

bool ScreenSize(int* width, int* height) {
  ScreenSizeProvider p;
  {
    std::lock_guard<std::mutex> lock(gProvidersMutex);
    p = gScreenProvider;
  }
  if (p && p(width, height)) return true;
  return DrmScreenSize(width, height);
}

constexpr const char* kNtVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* k9xVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Minimal ELF64 reader: section headers, their names and contents.
struct ElfImage {
  std::ifstream in;
  std::vector<Elf64_Shdr> sections;
  std::string names;

  explicit ElfImage(const std::string& host) : in(host, std::ios::binary) {
    Elf64_Ehdr eh;
    if (!in || !in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return;
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    in.seekg(std::streamoff(eh.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sh.data()), std::streamsize(sh.size() * sizeof(Elf64_Shdr)))) return;
    std::string strs;
    if (!Read(sh[eh.e_shstrndx], &strs)) return;
    sections = std::move(sh);
    names = std::move(strs);
  }
  bool Read(const Elf64_Shdr& s, std::string* out) {
    if (s.sh_type == SHT_NOBITS || s.sh_size > (1u << 26)) return false;
    out->assign(s.sh_size, '\0');
    in.clear();
    in.seekg(std::streamoff(s.sh_offset));
    return bool(in.read(out->data(), std::streamsize(out->size())));
  }
  std::string NameOf(const Elf64_Shdr& s) const {
    if (s.sh_name >= names.size()) return {};
    return std::string(names.c_str() + s.sh_name);
  }
};

std::string HostOf(std::string_view path) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  return HostPath(path);
}

}  // namespace

bool GetComputerName(std::string* name) {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  std::string n(buffer);
  n = n.substr(0, n.find('.'));
  if (n.size() > 15) n.resize(15);
  if (name) *name = ToAsciiUpper(n);
  return !n.empty();
}

void GetSystemInfo(SystemInfo* info) {
  SystemInfo s;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  s.numberOfProcessors = n > 0 ? DWORD(n) : 1;
#if defined(__x86_64__) || defined(__i386__)
  s.processorType = PROCESSOR_INTEL_PENTIUM;
#else
  s.processorType = 0;
#endif
  if (info) *info = s;
}

bool GetProcessorFacts(ProcessorFacts* facts) {
  auto cpu = FirstCpuBlock();
  ProcessorFacts f;
  if (cpu.count("cpu family"))
    f.identifier = "x86 Family " + cpu["cpu family"] + " Model " + cpu["model"] + " Stepping " + cpu["stepping"];
  else if (cpu.count("model name"))
    f.identifier = cpu["model name"];
  else if (cpu.count("Processor"))
    f.identifier = cpu["Processor"];
  if (cpu.count("vendor_id"))
    f.vendor = cpu["vendor_id"];
  else if (cpu.count("CPU implementer"))
    f.vendor = "Implementer " + cpu["CPU implementer"];
  if (cpu.count("cpu MHz")) {
    f.mhz = DWORD(std::strtod(cpu["cpu MHz"].c_str(), nullptr) + 0.5);
  } else {
    std::string khz = ReadHostText("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64);
    f.mhz = DWORD(std::strtoull(khz.c_str(), nullptr, 10) / 1000);
  }
  if (facts) *facts = f;
  return !f.identifier.empty() || !f.vendor.empty() || f.mhz != 0;
}

std::string SystemManufacturer() { return TrimSpace(ReadHostText("/sys/class/dmi/id/sys_vendor", 256)); }
std::string SystemModel() { return TrimSpace(ReadHostText("/sys/class/dmi/id/product_name", 256)); }

BOOL GlobalMemoryStatusEx(MemoryStatus* status) {
  auto mem = MemInfo();
  if (!mem.count("MemTotal")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  MemoryStatus m;
  m.totalPhys = mem["MemTotal"] * 1024;
  m.availPhys = (mem.count("MemAvailable") ? mem["MemAvailable"] : mem["MemFree"]) * 1024;
  if (m.availPhys > m.totalPhys) m.availPhys = m.totalPhys;
  m.memoryLoad = m.totalPhys ? DWORD((m.totalPhys - m.availPhys) * 100 / m.totalPhys) : 0;
  m.totalPageFile = mem["SwapTotal"] * 1024;
  m.availPageFile = std::min(mem["SwapFree"] * 1024, m.totalPageFile);
  // The user address space: 2 GB for a 32-bit process, 128 TB for a 64-bit one.
  m.totalVirtual = sizeof(void*) == 4 ? (QWORD(1) << 31) : (QWORD(1) << 47);
  QWORD used = 0;
  std::istringstream lines(ReadHostText("/proc/self/status"));
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("VmSize:", 0) == 0) used = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  m.availVirtual = used < m.totalVirtual ? m.totalVirtual - used : 0;
  if (status) *status = m;
  return TRUE;
}

QWORD GetTickCount64() {
  struct timespec ts;
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
  return QWORD(ts.tv_sec) * 1000 + QWORD(ts.tv_nsec / 1000000);
}

DWORD GetTickCount() { return DWORD(GetTickCount64() & 0xFFFFFFFFu); }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      int w = 0, h = 0;
      if (!ScreenSize(&w, &h)) return 0;
      return index == SM_CXSCREEN ? w : h;
    }
    case SM_REMOTESESSION:
      return (std::getenv("SSH_CONNECTION") || std::getenv("SSH_CLIENT") || std::getenv("SSH_TTY")) ? 1 : 0;
    default:
      return 0;
  }
}

void SetScreenSizeProvider(ScreenSizeProvider provider) {
  std::lock_guard<std::mutex> lock(gProvidersMutex);
  gScreenProvider = std::move(provider);
}

void SetSystemFontHeightProvider(SystemFontHeightProvider provider) {
  std::lock_guard<std::mutex> lock(gProvidersMutex);
  gFontProvider = std::move(provider);
}

bool GetSystemFontHeight(int* pixels) {
  SystemFontHeightProvider p;
  {
    std::lock_guard<std::mutex> lock(gProvidersMutex);
    p = gFontProvider;
  }
  return p && p(pixels);
}

bool IsUserAnAdmin() {
  if (geteuid() == 0) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(std::size_t(n) + 1);
  n = getgroups(n, groups.data());
  if (n < 0) return false;
  groups.resize(std::size_t(n));
  groups.push_back(getegid());
  for (gid_t g : groups) {
    struct group gr;
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (getgrgid_r(g, &gr, buffer.data(), buffer.size(), &found) != 0 || !found) continue;
    std::string name = found->gr_name;
    if (name == "sudo" || name == "wheel" || name == "admin") return true;
  }
  return false;
}

BOOL GetVersionEx(OSVersionInfo* info) {
  OSVersionInfo v;
  std::string version;
  if (RegReadString(HKEY_LOCAL_MACHINE, kNtVersionKey, "CurrentVersion", &version) && !version.empty()) {
    v.platformId = VER_PLATFORM_WIN32_NT;
    std::sscanf(version.c_str(), "%u.%u", &v.majorVersion, &v.minorVersion);
    std::string build;
    if (RegReadString(HKEY_LOCAL_MACHINE, kNtVersionKey, "CurrentBuildNumber", &build))
      v.buildNumber = DWORD(std::strtoul(build.c_str(), nullptr, 10));
    RegReadString(HKEY_LOCAL_MACHINE, kNtVersionKey, "CSDVersion", &v.csdVersion);
    unsigned sp = 0;
    if (std::sscanf(v.csdVersion.c_str(), "Service Pack %u", &sp) == 1) v.servicePackMajor = WORD(sp);
    if (v.majorVersion >= 5) v.suiteMask |= VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS;
  } else if (RegReadString(HKEY_LOCAL_MACHINE, k9xVersionKey, "VersionNumber", &version) && !version.empty()) {
    v.platformId = VER_PLATFORM_WIN32_WINDOWS;
    unsigned build = 0;
    std::sscanf(version.c_str(), "%u.%u.%u", &v.majorVersion, &v.minorVersion, &build);
    v.buildNumber = (DWORD(v.majorVersion) << 24) | (DWORD(v.minorVersion) << 16) | (build & 0xFFFFu);
    RegReadString(HKEY_LOCAL_MACHINE, k9xVersionKey, "SubVersionNumber", &v.csdVersion);
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (info) *info = v;
  return TRUE;
}

DWORD GetVersion() {
  OSVersionInfo v;
  if (!GetVersionEx(&v)) return 0;
  DWORD packed = (v.majorVersion & 0xFF) | ((v.minorVersion & 0xFF) << 8);
  if (v.platformId == VER_PLATFORM_WIN32_NT)
    packed |= (v.buildNumber & 0x7FFF) << 16;
  else
    packed |= 0x80000000u | ((v.buildNumber & 0x7FFF) << 16);
  return packed;
}

DWORD GetLogicalDriveStrings(DWORD size, char* buffer) {
  static const char kDrives[] = "C:\\\0Z:\\\0";  // and the final NUL of the literal
  constexpr DWORD kLength = sizeof kDrives - 1;  // without the final NUL
  if (buffer && size > kLength) std::memcpy(buffer, kDrives, kLength + 1);
  return size > kLength ? kLength : kLength + 1;
}

UINT GetDriveType(std::string_view root) {
  if (root.empty()) return DRIVE_NO_ROOT_DIR;
  char letter = char(std::toupper(static_cast<unsigned char>(root[0])));
  if (root.size() < 2 || root[1] != ':') return DRIVE_NO_ROOT_DIR;
  return (letter == 'C' || letter == 'Z') ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

std::string GetWindowsDirectory() { return "C:\\windows"; }
std::string GetSystemDirectory() { return "C:\\windows\\system32"; }

bool GetEnvironmentVariable(std::string_view name, std::string* value) {
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos || !EqualAsciiNoCase(entry.substr(0, eq), name)) continue;
    std::string v(entry.substr(eq + 1));
    if (EqualAsciiNoCase(name, "PATH")) {
      std::string out;
      std::size_t start = 0;
      while (start <= v.size()) {
        std::size_t colon = v.find(':', start);
        std::string part = v.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!part.empty()) {
          if (!out.empty()) out += ';';
          out += part[0] == '/' ? WindowsPathOf(part) : part;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
      v = out;
    }
    if (value) *value = v;
    return true;
  }
  SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
  return false;
}

bool IsWow64Process() { return false; }

std::string GetLongPathName(std::string_view path) {
  MappedPath m = MapPath(path);
  struct stat st;
  if (!m.ok || stat(m.host.c_str(), &st) != 0) {
    SetLastError(m.ok ? ERROR_FILE_NOT_FOUND : m.error);
    return {};
  }
  std::string full = FullPathName(path);
  std::string mapped = WindowsPathOf(m.host);
  // Keep the drive the caller named (a file in drive C: is also reachable through Z:).
  if (full.size() >= 2 && mapped.size() >= 2 && std::toupper(static_cast<unsigned char>(full[0])) !=
                                                      std::toupper(static_cast<unsigned char>(mapped[0])))
    return full;
  if (!full.empty() && full.back() == '\\' && (mapped.empty() || mapped.back() != '\\')) mapped += '\\';
  return mapped;
}

std::string ModuleFileNameOf(const void* address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  auto p = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) {
    p = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return {};
  }
  return WindowsPathOf(p.string());
}

bool ImageExportsFunction(std::string_view path, std::string_view name) {
  std::string host = HostOf(path);
  if (host.empty()) return false;
  ElfImage image(host);
  const Elf64_Shdr* dynsym = nullptr;
  for (const Elf64_Shdr& s : image.sections)
    if (s.sh_type == SHT_DYNSYM) dynsym = &s;
  if (!dynsym || dynsym->sh_link >= image.sections.size()) return false;
  std::string symbols, strings;
  if (!image.Read(*dynsym, &symbols) || !image.Read(image.sections[dynsym->sh_link], &strings)) return false;
  for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= symbols.size(); off += sizeof(Elf64_Sym)) {
    Elf64_Sym sym;
    std::memcpy(&sym, symbols.data() + off, sizeof sym);
    if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.size()) continue;
    unsigned bind = ELF64_ST_BIND(sym.st_info);
    if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
    if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC) continue;
    if (std::string_view(strings.c_str() + sym.st_name) == name) return true;
  }
  return false;
}

bool ImageHasResourceType(std::string_view path, std::string_view type) {
  std::string host = HostOf(path);
  if (host.empty()) return false;
  ElfImage image(host);
  const std::string prefix = ".kitra_rsrc.";
  for (const Elf64_Shdr& s : image.sections) {
    std::string n = image.NameOf(s);
    if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
        EqualAsciiNoCase(std::string_view(n).substr(prefix.size()), type))
      return true;
  }
  return false;
}

BOOL FileTimeToLocalSystemTime(FileTime time, SystemTime* out) {
  std::int64_t unixSeconds = UnixFromFileTime(time);
  time_t t = time_t(unixSeconds);
  struct tm tm;
  if (!localtime_r(&t, &tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SystemTime s;
  s.year = WORD(tm.tm_year + 1900);
  s.month = WORD(tm.tm_mon + 1);
  s.dayOfWeek = WORD(tm.tm_wday);
  s.day = WORD(tm.tm_mday);
  s.hour = WORD(tm.tm_hour);
  s.minute = WORD(tm.tm_min);
  s.second = WORD(tm.tm_sec);
  s.milliseconds = WORD((time % 10000000u) / 10000u);
  if (out) *out = s;
  return TRUE;
}

}  // namespace win
