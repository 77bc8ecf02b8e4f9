/*
 * Builds the "[Installed Applications]" report section from the registry and gathers registered
 * COM server paths. The App Paths values are read once. Then each InstallDefaults\AppPath value
 * under the two SOFTWARE roots is matched to the App Paths entry with the same folder, and that
 * entry's executable supplies the file version. Around that pass, a temporary InstallDefaults
 * record may be created for one program and removed again afterwards. Uninstall entries whose
 * display name contains the brand text follow, each with its version and location.
 * CollectComRegistrations separately appends lower-cased server paths for every ProgID under
 * HKEY_CLASSES_ROOT.
 */
#include "sysinfo/scan_definition.h"
#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "win/sysinfo.h"

#include "win/ascii_case.h"

namespace sysinfo {

namespace {

constexpr const char* kAppPaths = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* kDataProductKey = "SOFTWARE\\KZM\\Selected Quorlex Data\\InstallDefaults";

// The topmost key of the path that does not exist yet ("" when the whole path exists).
std::string FirstMissingKey(const std::string& path) {
  std::size_t pos = 0;
  while (true) {
    std::size_t slash = path.find('\\', pos);
    std::string prefix = path.substr(0, slash);
    if (!win::RegKeyExists(win::HKEY_LOCAL_MACHINE, prefix)) return prefix;
    if (slash == std::string::npos) return {};
    pos = slash + 1;
  }
}

struct Collected {
  std::string fullName;
  std::string value;
};

// One record per value that CRegistryHelper enumerates under the key: its full name and its
// blank-trimmed string value.
std::vector<Collected> CollectAll(std::string_view key) {
  CRegistryHelper registry;
  registry.EnumAllValues(key);
  std::vector<Collected> out;
  for (const auto& e : registry.m_Entries)
    out.push_back({e->m_strFullName, TrimBlanks(registry.GetStringValue(e->m_strFullName))});
  return out;
}

}  // namespace

std::string CSysInfo::BuildInstalledApplications(bool full) {
  // Lines of the full report begin with a blank, matching FormatReportLine's full form.
  const std::string lead = full ? " " : "";
  std::string out = "\r\n\r\n" + lead + "[Installed Applications]\r\n";
  CRegistryHelper registry;

  std::vector<Collected> appPaths = CollectAll(kAppPaths);

  // The data product's installer leaves no InstallDefaults record: a temporary one lets it be listed.
  // It is written only when the key is not there already, and what was created is removed again.
  bool createdKey = false;
  std::string created;  // the topmost key this section creates
  for (const Collected& a : appPaths) {
    if (!win::ContainsAsciiNoCase(a.fullName, "quor.exe\\Path")) continue;
    // The missing key is looked up only until a write succeeds. Later matches write the value
    // again into the key that was already created.
    if (!createdKey) {
      created = FirstMissingKey(kDataProductKey);
      if (created.empty()) continue;  // the record is there: it is neither changed nor removed
    }
    CRegistryHelper writer;
    writer.m_hRootKey = win::HKEY_LOCAL_MACHINE;
    // createdKey is set only on success, so a failed write leaves nothing for the cleanup to
    // delete.
    if (writer.SetStringValue(kDataProductKey, "AppPath", a.value)) createdKey = true;
  }

  for (const char* root : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM", "HKEY_CURRENT_USER\\SOFTWARE\\KZM"}) {
    for (const Collected& record : CollectAll(root)) {
      if (!win::EndsWithAsciiNoCase(record.fullName, "InstallDefaults\\AppPath")) continue;
      const std::string& folder = record.value;
      const Collected* match = nullptr;
      for (const Collected& a : appPaths) {
        // Folders are compared case-insensitively, and the first App Paths entry that matches is
        // used.
        if (win::EqualAsciiNoCase(a.value, folder)) {
          match = &a;
          break;
        }
      }
      if (!match) continue;
      // Removing the 4 characters of "Path" leaves the entry's key with its trailing backslash,
      // for example "...\App Paths\quor.exe\". Reading that key's default value gives the
      // executable's path.
      std::string keyOfValue = match->fullName.substr(0, match->fullName.size() >= 4 ? match->fullName.size() - 4 : 0);
      std::string exe = TrimBlanks(registry.GetStringValue(keyOfValue));
      std::string version = GetFileVersionText(exe);
      std::size_t slash = match->value.rfind('\\');
      std::string name = slash == std::string::npos ? match->value : match->value.substr(slash + 1);
      if (win::EqualAsciiNoCase(name, "Public")) name = "KZM Ostrevo";
      // Entries are skipped when they lack a name, a version text or a folder.
      if (!name.empty() && !version.empty() && !folder.empty())
        out += lead + name + " (" + version + ") - " + folder + "\r\n";
    }
  }

  // Only what this section created is removed: the value first, then the topmost key that was
  // missing.
  if (createdKey) {
    CRegistryHelper writer;
    writer.m_hRootKey = win::HKEY_LOCAL_MACHINE;
    writer.DeleteValue(kDataProductKey, "AppPath");
    writer.DeleteKey(created);
  }

  for (const char* root : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                           "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}) {
    for (const Collected& entry : CollectAll(root)) {
      if (entry.fullName.find("\\DisplayName") == std::string::npos) continue;
      // The brand text is matched case-sensitively in the display name.
      if (entry.value.find("KZM") == std::string::npos) continue;
      // Removing the 11 characters of "DisplayName" leaves the key with its trailing backslash, so
      // sibling values can be read by appending their names.
      std::string key = entry.fullName.substr(0, entry.fullName.size() >= 11 ? entry.fullName.size() - 11 : 0);
      std::string version = TrimBlanks(registry.GetStringValue(key + "DisplayVersion"));
      // Entries without a DisplayVersion are not listed. A missing location is replaced by a fixed
      // explanatory text.
      if (version.empty()) continue;
      std::string location = TrimBlanks(registry.GetStringValue(key + "InstallLocation"));
      if (location.empty()) location = "{The MSI uninstall section does not contain this install location}";
      out += lead + entry.value + " (" + version + ") - " + location + "\r\n";
    }
  }
  return out;
}

// Appends to list without clearing it. Each ProgID's CLSID default value leads to the class's
// InprocServer32 default value.
void CSysInfo::CollectComRegistrations(std::vector<std::string>& list) const {
  CRegistryHelper registry;
  std::vector<std::string> names = win::RegSubKeyNames(win::HKEY_CLASSES_ROOT, "");
  std::vector<std::string> seen;
  for (const std::string& name : names) {
    std::size_t before = seen.size();
    AddUniqueText(seen, name);
    // When AddUniqueText does not grow the list, the name counts as already seen and is skipped.
    if (seen.size() == before) continue;
    std::string clsid = registry.GetStringValue("HKEY_CLASSES_ROOT\\" + name + "\\CLSID\\");
    if (clsid.empty()) continue;
    std::string server = registry.GetStringValue("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32\\");
    if (server.empty()) {
      // A program server counts as registered too (its path without quotes and switches), so that
      // a registered program is not reported as one that may need registering.
      server = TrimBlanks(registry.GetStringValue("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\LocalServer32\\"));
      // A quoted command keeps what lies between its quotes ("\"C:\p\a.exe\" /auto" gives
      // "C:\p\a.exe"). An unquoted one is cut at its first " /" or " -" ("C:\p\a.exe -Embedding"
      // gives "C:\p\a.exe").
      if (!server.empty() && server[0] == '"') {
        server = server.substr(1, server.find('"', 1) == std::string::npos ? std::string::npos : server.find('"', 1) - 1);
      } else {
        std::size_t sw = server.find(" /");
        if (sw == std::string::npos) sw = server.find(" -");
        if (sw != std::string::npos) server = TrimBlanks(server.substr(0, sw));
      }
    }
    if (server.empty()) continue;
    // Only paths under 2048 characters are expanded to their long form. When expansion yields
    // nothing, the path as registered is kept.
    std::string longPath = server.size() < 2048 ? win::GetLongPathName(server) : std::string();
    // The product-files section compares the registered paths in lower case.
    list.push_back(win::ToAsciiLower(longPath.empty() ? server : longPath));
  }
}

}  // namespace sysinfo
