#include <cmath>

#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace sysinfo {

namespace {

constexpr const char* kCpuKey = "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\";
constexpr const char* kOemKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\OemInfo\\";

std::string Megabytes(std::uint64_t bytes, bool full) {
  std::string mb = Fmt("%.0f", double(bytes) / 1048576.0);
  return GroupDigits(mb, full ? 7 : 0);
}

}  // namespace

WindowsVersionText DescribeWindowsVersion(unsigned platformId, unsigned major, unsigned minor, unsigned build,
                                          std::string_view currentOsName) {
  WindowsVersionText t;
  t.osName = std::string(currentOsName);
  if (platformId == win::VER_PLATFORM_WIN32_NT) {
    if (major == 4) t.osName = "NT 4.0";
    else if (major == 5 && minor == 0) t.osName = "2000";
    else if (major == 5) t.osName = "XP";
    else if (major == 6) t.osName = "Vista";
    t.versionText = Fmt("%ld.%ld.%ld", long(major), long(minor), long(build));
    t.buildText = Fmt("Build %ld", long(build));
  } else {
    unsigned low = build & 0xFFFFu;
    if (minor == 0) t.osName = low > 1000 ? "95 OSR 2" : "95";
    else if (minor == 10) t.osName = low == 2222 ? "98 SE" : "98";
    else if (minor == 90) t.osName = "ME";
    t.versionText = Fmt("%ld.%ld", long(major), long(minor));
    t.buildText = Fmt("Build %ld", long(low));
  }
  return t;
}

std::string ProcessorTypeName(unsigned type) {
  switch (type) {
    case 386: return "386";
    case 486: return "486";
    case 586: return "Pentium Type";
    case 2200: return "Itanium";
    case 4000: return "MIPS R4000";
    case 21064: return "ALPHA 21064";
    default: return "Unknown";
  }
}

std::string OfficeReleaseName(std::string_view curVer) {
  std::string v(curVer);
  if (v.find('7') != std::string::npos) return "Office 95";
  if (v.find('8') != std::string::npos) return "Office 97";
  if (v.find('9') != std::string::npos) return "Office 2000";
  if (v.find("10") != std::string::npos) return "Office XP";
  if (v.find("11") != std::string::npos) return "Office 2003";
  return v;
}

std::string BrowserName(std::string_view browserFile) {
  std::string upper = win::ToAsciiUpper(browserFile);
  if (upper.find("IEXPLORE") != std::string::npos) return "Internet Explorer";
  if (upper.find("NETSCAPE") != std::string::npos || upper.find("NETSCP6") != std::string::npos) return "Netscape";
  std::size_t slash = browserFile.rfind('\\');
  return std::string(slash == std::string_view::npos ? browserFile : browserFile.substr(slash + 1));
}

std::string CSysInfo::DescribeProcessors(bool /*full*/) const {
  win::SystemInfo si;
  win::GetSystemInfo(&si);
  return Fmt("%ld %s %s", long(si.numberOfProcessors), ProcessorTypeName(si.processorType).c_str(),
             si.numberOfProcessors > 1 ? "processors" : "processor");
}

std::string CSysInfo::DescribeDrive(std::string_view rootIn, bool full) const {
  std::string root = win::ToAsciiUpper(rootIn);
  std::string letters;
  for (char c : root) {
    if (c < 'A' || c > 'Z') break;
    letters += c;
  }
  std::string used = letters + ":\\";
  std::string type;
  switch (win::GetDriveType(used)) {
    case win::DRIVE_REMOVABLE: type = "Removable"; break;
    case win::DRIVE_FIXED: type = "Fixed"; break;
    case win::DRIVE_REMOTE: type = "Remote"; break;
    case win::DRIVE_CDROM: type = "CDROM"; break;
    default: type = "Unknown Drive Type"; break;
  }
  std::string total, available;
  std::uint64_t freeToCaller = 0, totalBytes = 0, totalFree = 0;
  if (win::GetDiskFreeSpaceEx(used, &freeToCaller, &totalBytes, &totalFree)) {
    total = Fmt("%llu", static_cast<unsigned long long>(totalBytes >> 20));
    available = Fmt("%llu", static_cast<unsigned long long>(freeToCaller >> 20));
  } else {
    ShowLastError();
  }
  std::string out;
  out += FormatReportLine("Drive " + root + " Type\t\t\t" + type + "\r\n", full);
  out += FormatReportLine("Total Physical Space\t\t" + GroupDigits(total, full ? 7 : 0) + " MB \r\n", full);
  out += FormatReportLine("Total Available Space\t\t" + GroupDigits(available, full ? 7 : 0) + " MB \r\n", full);
  return out;
}

std::string CSysInfo::DescribeFixedDrives(bool full) const {
  char buffer[255] = {};
  win::DWORD n = win::GetLogicalDriveStrings(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  std::string out;
  for (win::DWORD i = 0; i + 3 <= n && buffer[i]; i += 4) {
    std::string root(buffer + i);
    if (win::GetDriveType(root) == win::DRIVE_FIXED) out += DescribeDrive(root, full);
  }
  return out;
}

std::string CSysInfo::DescribeOfficeApplication(std::string_view progId, const CRegistryHelper& registry) const {
  std::string clsid = registry.GetStringValue("HKEY_CLASSES_ROOT\\" + std::string(progId) + "\\CLSID\\", " ");
  std::string server = registry.GetStringValue("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\LocalServer32\\", " ");
  server = server.substr(0, server.find('/'));
  // The program's own path: without the blanks before a switch and without quotes around it.
  server = TrimBlanks(server);
  if (server.size() >= 2 && server.front() == '"') server = server.substr(1, server.find('"', 1) - 1);
  std::string name = registry.GetStringValue("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\ProgID\\", " ");
  name = name.substr(0, name.find('.'));
  return "Office " + name + " Version \t\t" + GetFileVersionText(server) + "\r\n";
}

bool CSysInfo::ProductSuiteContains(std::string_view name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0,
                        win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return false;
  win::DWORD type = 0, cb = 0;
  bool found = false;
  if (win::RegQueryValueEx(key, "ProductSuite", &type, nullptr, &cb) == win::ERROR_SUCCESS &&
      type == win::REG_MULTI_SZ) {
    std::string data(cb, '\0');
    if (win::RegQueryValueEx(key, "ProductSuite", &type, reinterpret_cast<win::BYTE*>(data.data()), &cb) ==
        win::ERROR_SUCCESS) {
      data.resize(cb);
      std::size_t pos = 0;
      while (pos < data.size()) {
        std::size_t nul = data.find('\0', pos);
        std::string item = data.substr(pos, nul == std::string::npos ? std::string::npos : nul - pos);
        if (item.empty()) break;
        if (item == name) found = true;
        if (nul == std::string::npos) break;
        pos = nul + 1;
      }
    }
  }
  win::RegCloseKey(key);
  return found;
}

bool CSysInfo::IsTerminalServicesInstalled() {
  win::DWORD packed = win::GetVersion();
  if (packed & 0x80000000u) return false;
  win::OSVersionInfo v;
  if (!win::GetVersionEx(&v)) return false;
  if (v.majorVersion < 5) return ProductSuiteContains("Terminal Server");
  return (v.suiteMask & win::VER_SUITE_TERMINAL) == win::VER_SUITE_TERMINAL;
}

bool CSysInfo::IsRemoteClient() { return win::GetSystemMetrics(win::SM_REMOTESESSION) != 0; }
bool CSysInfo::RunsUnderWow64() { return win::IsWow64Process(); }
bool CSysInfo::IsUserAdministrator() { return win::IsUserAnAdmin(); }

bool CSysInfo::HasSmallFonts() {
  int height = 0;
  if (!win::GetSystemFontHeight(&height)) return true;
  return height <= 16;
}

void CSysInfo::ShowLastError() {
  win::MsgBox(win::FormatMessageText(win::GetLastError()), win::vbOKOnly | win::vbInformation, "GetLastError");
}

std::string CSysInfo::BuildSystemInformation(bool full) {
  CRegistryHelper registry;
  std::string out;
  auto line = [&](const std::string& text) { out += FormatReportLine(text, full); };
  if (full) out += " [System Information]\r\n";

  win::OSVersionInfo v;
  if (win::GetVersionEx(&v)) {
    WindowsVersionText t = DescribeWindowsVersion(v.platformId, v.majorVersion, v.minorVersion, v.buildNumber,
                                                  m_strOSName);
    m_strOSName = t.osName;
    line(full ? "Item----------------------------\t\tValue---------------------------\r\n"
              : "[Item]\t\t[Value]\r\n");
    line("OS Name\t\t\t\tMicrosoft Windows " + m_strOSName + "\r\n");
    std::string version = t.versionText + " ";
    std::string sp = TrimBlanks(v.csdVersion);
    if (!sp.empty()) version += sp + " ";
    version += TrimBlanks(t.buildText);
    line("OS Version\t\t\t" + version + "\r\n");
    line("OS Manufacturer\t\t\tMicrosoft Corporation\r\n");
    std::string computer;
    win::GetComputerName(&computer);
    line("System Name\t\t\t" + computer + "\r\n");
    std::string maker = registry.GetStringValue(std::string(kOemKey) + "WbemOem");
    if (!maker.empty()) line("System Manufacturer\t\t" + maker + "\r\n");
    std::string model = registry.GetStringValue(std::string(kOemKey) + "WbemProduct");
    if (!model.empty()) line("System Model\t\t\t" + model + "\r\n");
    std::string identifier = registry.GetStringValue(std::string(kCpuKey) + "Identifier");
    std::string vendor = registry.GetStringValue(std::string(kCpuKey) + "VendorIdentifier");
    win::DWORD mhz = registry.GetDwordValue(std::string(kCpuKey) + "~MHz", 0);
    std::string processor = mhz > 0 ? Fmt("Processor\t\t\t\t%s %s ~%ld Mhz", identifier.c_str(), vendor.c_str(), long(mhz))
                                    : Fmt("Processor\t\t\t\t%s %s", identifier.c_str(), vendor.c_str());
    line(processor + " (" + DescribeProcessors(full) + ")\r\n");
  }

  line("Product Directory\t\t\t" + m_strProductPath + "\r\n");
  line("Windows Directory\t\t\t" + m_strWindowsPath + "\r\n");
  line("System Directory\t\t\t" + m_strSystemPath + "\r\n");
  line("Program Files Directory\t\t" + m_strProgramFilesPath + "\r\n");
  line("Common Files Directory\t\t" + m_strCommonFilesPath + "\r\n");
  line("My Documents Directory\t\t" + m_strMyDocumentsPath + "\r\n");
  if (!m_strCommonDocumentsPath.empty()) line("Common Documents Directory\t" + m_strCommonDocumentsPath + "\r\n");
  std::string temp = win::GetTempPath();
  if (temp.size() > 259) temp.clear();
  line("Temporary Directory\t\t" + temp + "\r\n");
  std::string path;
  win::GetEnvironmentVariable("PATH", &path);
  line("Environment Directory\t\t" + path + "\r\n");
  out += DescribeFixedDrives(full);

  win::MemoryStatus m;
  win::GlobalMemoryStatusEx(&m);
  line(Fmt("Total Physical Memory\t\t%s MB\r\n", Megabytes(m.totalPhys, full).c_str()));
  line(Fmt("Total Available Memory\t\t%s MB\r\n", Megabytes(m.availPhys, full).c_str()));
  std::string load = m.memoryLoad != 0 ? IntToText(m.memoryLoad)
                                       : Megabytes(m.totalPageFile - std::min(m.availPageFile, m.totalPageFile), full);
  line(Fmt("Total Physical Memory In Use\t\t%s%%\r\n", load.c_str()));
  line(Fmt("Total Page File Memory\t\t%s MB\r\n", Megabytes(m.totalPageFile, full).c_str()));
  line(Fmt("Total Available Page File\t\t%s MB\r\n", Megabytes(m.availPageFile, full).c_str()));
  line(Fmt("Total Virtual Memory\t\t%s MB\r\n", Megabytes(m.totalVirtual, full).c_str()));
  line(Fmt("Total Available Virtual Memory\t%s MB\r\n", Megabytes(m.availVirtual, full).c_str()));

  line("Display Resolution\t\t\t" + IntToText(win::GetSystemMetrics(win::SM_CXSCREEN)) + "x " +
       IntToText(win::GetSystemMetrics(win::SM_CYSCREEN)) + "\r\n");
  line(std::string("System Font\t\t\t") + (HasSmallFonts() ? "Small" : "Large") + "\r\n");
  // The wide millisecond count: the uptime stays right after 24.8 days.
  line("Windows Uptime\t\t\t" + FormatElapsed(static_cast<long long>(win::GetTickCount64() / 1000)) + "\r\n");

  std::string curVer = registry.GetStringValue("HKEY_CLASSES_ROOT\\Word.Application\\CurVer\\", " ");
  line("Office Release\t\t\t" + OfficeReleaseName(curVer) + "\r\n");
  for (const char* progId : {"Excel.Application", "Word.Application", "Access.Application"})
    line(DescribeOfficeApplication(progId, registry));

  std::string command = registry.GetStringValue("HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\\", " ");
  std::size_t start = command.find_first_not_of('"');
  std::string browser = start == std::string::npos ? std::string() : command.substr(start);
  browser = browser.substr(0, browser.find('"'));
  line("Default Internet Browser\t\t" + BrowserName(browser) + " " + GetFileVersionText(browser) + "\r\n");

  line(std::string("Terminal Services Installed\t\t") + (IsTerminalServicesInstalled() ? "YES" : "NO") + "\r\n");
  line(std::string("Terminal Services Session\t\t") +
       (IsRemoteClient() ? "YES. This user is running in a Terminal Services client session." : "NO") + "\r\n");
  line(std::string("Is WOW 64 Process\t\t\t") +
       (RunsUnderWow64() ? "YES. This user is running as a 32-bit session on a 64-bit OS and processor." : "NO") +
       "\r\n");
  line(std::string("Is User Administrator\t\t") + (IsUserAdministrator() ? "YES. This user is an administrator." : "NO"));
  out += BuildInstalledApplications(full);
  return out;
}

}  // namespace sysinfo
