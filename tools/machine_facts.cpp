#include "machine_facts.h"

#include <iostream>

#include "office/host.h"
#include "sysinfo/product_info.h"
#include "sysinfo/scan_definition.h"
#include "sysinfo/text.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/version.h"

namespace {

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
constexpr const char* kProgramFiles = "C:\\Program Files";

void Set(win::HKEY root, const std::string& key, const std::string& name, const std::string& value) {
  std::string existing;
  if (win::RegReadString(root, key, name, &existing)) return;
  win::RegWriteString(root, key, name, value);
}

void SetDword(win::HKEY root, const std::string& key, const std::string& name, win::DWORD value) {
  win::DWORD existing = 0;
  if (win::RegReadDword(root, key, name, &existing)) return;
  win::RegWriteDword(root, key, name, value);
}

bool WriteText(const std::string& path, const std::string& text) {
  if (win::WriteFileBytes(path, text)) return true;
  std::cerr << "kitra-setup: cannot write " << path << "\n";
  return false;
}

}  // namespace

void WriteMachineFacts() {
  const win::HKEY hklm = win::HKEY_LOCAL_MACHINE;
  const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  Set(hklm, nt, "ProductName", "Microsoft Windows XP");
  Set(hklm, nt, "CurrentVersion", "5.1");
  Set(hklm, nt, "CurrentBuildNumber", "2600");
  Set(hklm, nt, "CSDVersion", "Service Pack 3");
  Set(hklm, nt, "SystemRoot", "C:\\windows");
  Set(hklm, "System\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "WinNT");

  // The hardware as this host has it.
  win::ProcessorFacts cpu;
  if (win::GetProcessorFacts(&cpu)) {
    const std::string key = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    if (!cpu.identifier.empty()) Set(hklm, key, "Identifier", cpu.identifier);
    if (!cpu.vendor.empty()) Set(hklm, key, "VendorIdentifier", cpu.vendor);
    if (cpu.mhz) SetDword(hklm, key, "~MHz", cpu.mhz);
  }
  const std::string oem = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\OemInfo";
  if (std::string maker = win::SystemManufacturer(); !maker.empty()) Set(hklm, oem, "WbemOem", maker);
  if (std::string model = win::SystemModel(); !model.empty()) Set(hklm, oem, "WbemProduct", model);

  // Office 2003 and the default browser. The Office hosts register their classes themselves; the
  // CurVer of Word and Excel follows each host's Version setting.
  office::WriteHostVersionDefaults();
  Set(win::HKEY_CLASSES_ROOT, "Access.Application\\CurVer", "", "Access.Application.11");
  const std::string ie = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
  Set(win::HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", "\"" + ie + "\" -nohome");
  const std::string appPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
  Set(hklm, appPath, "", ie);
  Set(hklm, appPath, "Path", "C:\\Program Files\\Internet Explorer;");

  if (win::GetFileAttributes("C:\\boot.ini") == win::INVALID_FILE_ATTRIBUTES)
    win::WriteFileBytes("C:\\boot.ini",
                        "[boot loader]\r\n"
                        "timeout=30\r\n"
                        "default=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
                        "[operating systems]\r\n"
                        "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Microsoft Windows XP Professional\" "
                        "/noexecute=optin /fastdetect\r\n");
}

bool InstallSystemInfoFiles(const std::vector<ShippedFile>& shipped) {
  const std::string addIns = std::string(kAddIns) + "\\";
  bool ok = true;

  // The scan definition: the folders of the shipped files and the suite's registry keys.
  std::vector<std::string> productLines, programLines, folders;
  for (const ShippedFile& f : shipped) {
    std::string folder = f.folder;
    if (win::EqualAsciiNoCase(folder + "\\", addIns)) continue;  // the product folder itself
    if (win::StartsWithAsciiNoCase(folder, addIns))
      productLines.push_back(folder.substr(addIns.size()));
    else if (win::StartsWithAsciiNoCase(folder, std::string(kProgramFiles) + "\\"))
      programLines.push_back(folder.substr(std::string(kProgramFiles).size() + 1));
  }
  std::string scan =
      "// Scan definition of the suite: where its files may lie and what the support report shows.\r\n"
      "[Product Paths]\r\n";
  std::vector<std::string> seen;
  for (const std::string& l : productLines) {
    std::size_t before = seen.size();
    sysinfo::AddUniqueText(seen, l);
    if (seen.size() != before) scan += l + "\r\n";
  }
  if (!programLines.empty()) scan += "[Programs Files]\r\n";
  for (const std::string& l : programLines) {
    std::size_t before = seen.size();
    sysinfo::AddUniqueText(seen, l);
    if (seen.size() != before) scan += l + "\r\n";
  }
  scan +=
      "[Common Files Paths]\r\n"
      "KZM{list}\r\n"
      "[Registry Entries]\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\r\n"
      "HKEY_CURRENT_USER\\Software\\KZM\r\n";
  ok = WriteText(addIns + "KZMSysIn.txt", scan) && ok;

  // The support texts: a title line, then the registered user and company.
  for (const char* brand : {"KZM", "ZMR"}) {
    std::string text = std::string(brand) +
                       " Technical Support Information\r\n"
                       "Registered User:      %s\r\n"
                       "Registered Company:   %s\r\n"
                       "\r\n";
    ok = WriteText(addIns + brand + "SysSupport.txt", text) && ok;
  }

  // The shipped-file list, grouped by folder in the order of installation.
  std::string table = "{\\rtf1\\ansi\\deff0\r\n";
  std::vector<std::string> groups;
  for (const ShippedFile& f : shipped) sysinfo::AddUniqueText(groups, f.folder);
  for (const std::string& group : groups) {
    std::string lines;
    for (const ShippedFile& f : shipped) {
      if (!win::EqualAsciiNoCase(f.folder, group)) continue;
      std::string path = f.folder + "\\" + f.name;
      std::vector<win::FindData> found = win::FindFiles(path);
      if (found.empty()) continue;
      win::SystemTime t;
      std::string date, time;
      if (win::FileTimeToLocalSystemTime(found[0].lastWrite, &t)) {
        int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
        date = sysinfo::Fmt("%02d/%02d/%04d", int(t.month), int(t.day), int(t.year));
        time = sysinfo::Fmt("%02d:%02d:%02d %s", hour, int(t.minute), int(t.second), t.hour < 12 ? "AM" : "PM");
      }
      win::FileVersionInfo v;
      std::string version, description;
      if (win::GetFileVersionInfo(path, &v)) {
        version = sysinfo::Fmt("%u.%u.%u.%u", v.major, v.minor, v.revision, v.build);
        if (auto it = v.strings.find("FileDescription"); it != v.strings.end()) description = it->second;
      }
      lines += sysinfo::FormatFileTableLine(f.name, date, time, std::to_string(found[0].size), version, description) +
               "\r\n";
    }
    if (lines.empty()) continue;
    table += "\\par >" + group + "<\r\n";
    table += "\\par \\tab \\tab " + std::string(100, '-') + "\r\n";
    table += lines;
    table += "\\par \r\n";
  }
  table += "\\par }}\r\n";
  ok = WriteText(addIns + "KZMSysCAB.txt", table) && ok;
  return ok;
}
