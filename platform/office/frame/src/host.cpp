#include "office/host.h"

#include <cctype>

#include "win/paths.h"
#include "win/registry.h"

namespace office {

namespace {

const HostDescription kWord = {Host::Word,
                               "Word",
                               "Microsoft Word",
                               "Word.Application",
                               "{000209FF-0000-0000-C000-000000000046}",
                               "C:\\Program Files\\Microsoft Office\\OFFICE11",
                               "WINWORD.EXE",
                               "Documents"};
const HostDescription kExcel = {Host::Excel,
                                "Excel",
                                "Microsoft Excel",
                                "Excel.Application",
                                "{00024500-0000-0000-C000-000000000046}",
                                "C:\\Program Files\\Microsoft Office\\OFFICE11",
                                "EXCEL.EXE",
                                "Workbooks"};

std::string SettingKey(Host kind) { return std::string("SOFTWARE\\Kitra\\Office\\") + Describe(kind).key; }

std::string VersionedProgIdOf(Host kind, const std::string& version) {
  std::string major;
  for (char c : version) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    major += c;
  }
  if (major.empty()) major = "11";
  return std::string(Describe(kind).progId) + "." + major;
}

void WriteCurVer(Host kind, const std::string& version) {
  win::RegWriteString(win::HKEY_CLASSES_ROOT, std::string(Describe(kind).progId) + "\\CurVer", "",
                      VersionedProgIdOf(kind, version));
}

}  // namespace

const HostDescription& Describe(Host kind) { return kind == Host::Word ? kWord : kExcel; }

std::string HostProgramPath(Host kind) {
  return std::string(Describe(kind).folder) + "\\" + Describe(kind).programName;
}

std::string HostVersion(Host kind) {
  std::string v;
  if (!win::RegReadString(win::HKEY_LOCAL_MACHINE, SettingKey(kind), "Version", &v) || v.empty()) return kDefaultVersion;
  return v;
}

void SetHostVersion(Host kind, std::string_view version) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, SettingKey(kind), "Version", version);
  WriteCurVer(kind, std::string(version));
}

std::string VersionedProgId(Host kind) { return VersionedProgIdOf(kind, HostVersion(kind)); }

void WriteHostVersionDefaults() {
  for (Host kind : {Host::Word, Host::Excel}) {
    std::string v;
    if (!win::RegReadString(win::HKEY_LOCAL_MACHINE, SettingKey(kind), "Version", &v) || v.empty())
      win::RegWriteString(win::HKEY_LOCAL_MACHINE, SettingKey(kind), "Version", kDefaultVersion);
    WriteCurVer(kind, HostVersion(kind));
  }
}

std::string ComAddInsKey(Host kind) {
  return std::string("Software\\Microsoft\\Office\\") + Describe(kind).key + "\\Addins";
}

std::string HostDataFile(Host kind, std::string_view name) {
  std::string folder = kind == Host::Word ? "word" : "excel";
  return win::PrefixDir() + "/office/" + folder + "/" + std::string(name);
}

}  // namespace office
