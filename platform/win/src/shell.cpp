#include "win/shell.h"

#include <filesystem>

#include "win/files.h"
#include "win/paths.h"
#include "win/prefix.h"
#include "win/registry.h"

namespace win {

namespace {

constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct FolderSource {
  int csidl;
  HKEY root;
  const char* key;
  const char* value;
};

const FolderSource kSources[] = {
    {CSIDL_DESKTOP, HKEY_CURRENT_USER, kShellFolders, "Desktop"},
    {CSIDL_DESKTOPDIRECTORY, HKEY_CURRENT_USER, kShellFolders, "Desktop"},
    {CSIDL_PROGRAMS, HKEY_CURRENT_USER, kShellFolders, "Programs"},
    {CSIDL_PERSONAL, HKEY_CURRENT_USER, kShellFolders, "Personal"},
    {CSIDL_STARTUP, HKEY_CURRENT_USER, kShellFolders, "Startup"},
    {CSIDL_NETHOOD, HKEY_CURRENT_USER, kShellFolders, "NetHood"},
    {CSIDL_TEMPLATES, HKEY_CURRENT_USER, kShellFolders, "Templates"},
    {CSIDL_APPDATA, HKEY_CURRENT_USER, kShellFolders, "AppData"},
    {CSIDL_LOCAL_APPDATA, HKEY_CURRENT_USER, kShellFolders, "Local AppData"},
    {CSIDL_INTERNET_CACHE, HKEY_CURRENT_USER, kShellFolders, "Cache"},
    {CSIDL_COMMON_APPDATA, HKEY_LOCAL_MACHINE, kShellFolders, "Common AppData"},
    {CSIDL_COMMON_DOCUMENTS, HKEY_LOCAL_MACHINE, kShellFolders, "Common Documents"},
    {CSIDL_PROGRAM_FILES, HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"},
    {CSIDL_PROGRAM_FILES_COMMON, HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir"},
};

std::string Profile() { return "C:\\users\\" + UserName(); }

void MakeFolder(const std::string& windowsPath) {
  MappedPath m = MapPath(windowsPath);
  std::error_code ec;
  if (m.ok) std::filesystem::create_directories(m.host, ec);
}

}  // namespace

bool SHGetSpecialFolderPath(int csidl, std::string* path) {
  std::string out;
  switch (csidl) {
    case CSIDL_WINDOWS: out = "C:\\windows"; break;
    case CSIDL_SYSTEM: out = "C:\\windows\\system32"; break;
    case CSIDL_PROFILE: out = Profile(); break;
    default:
      for (const FolderSource& s : kSources) {
        if (s.csidl == csidl) {
          if (!RegReadString(s.root, s.key, s.value, &out)) out.clear();
          break;
        }
      }
  }
  if (out.size() > MAX_PATH - 1) out.clear();
  if (path) *path = out;
  if (out.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
  return !out.empty();
}

std::string TempFolder() { return Profile() + "\\Temp"; }

void InitMachine() {
  std::error_code ec;
  EnsurePrefix();
  std::filesystem::create_directories(DriveCDir(), ec);
  const std::string profile = Profile();
  const std::string appData = profile + "\\AppData\\Roaming";
  const std::string localAppData = profile + "\\AppData\\Local";
  struct Folder {
    const char* name;
    std::string path;
    std::string expandable;
  };
  const Folder user[] = {
      {"Desktop", profile + "\\Desktop", "%USERPROFILE%\\Desktop"},
      {"Personal", profile + "\\Documents", "%USERPROFILE%\\Documents"},
      {"AppData", appData, "%USERPROFILE%\\AppData\\Roaming"},
      {"Local AppData", localAppData, "%USERPROFILE%\\AppData\\Local"},
      {"Cache", localAppData + "\\Microsoft\\Windows\\INetCache",
       "%USERPROFILE%\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
      {"NetHood", appData + "\\Microsoft\\Windows\\Network Shortcuts",
       "%USERPROFILE%\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
      {"Programs", appData + "\\Microsoft\\Windows\\Start Menu\\Programs",
       "%USERPROFILE%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"Startup", appData + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
       "%USERPROFILE%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {"Templates", appData + "\\Microsoft\\Windows\\Templates",
       "%USERPROFILE%\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
  };
  for (const Folder& f : user) {
    MakeFolder(f.path);
    RegWriteString(HKEY_CURRENT_USER, kShellFolders, f.name, f.path);
    RegWriteString(HKEY_CURRENT_USER, kUserShellFolders, f.name, f.expandable, REG_EXPAND_SZ);
  }
  const Folder machine[] = {
      {"Common Documents", "C:\\users\\Public\\Documents", "%PUBLIC%\\Documents"},
      {"Common Desktop", "C:\\users\\Public\\Desktop", "%PUBLIC%\\Desktop"},
      {"Common AppData", "C:\\ProgramData", "%ProgramData%"},
  };
  for (const Folder& f : machine) {
    MakeFolder(f.path);
    RegWriteString(HKEY_LOCAL_MACHINE, kShellFolders, f.name, f.path);
  }
  MakeFolder(TempFolder());
  MakeFolder("C:\\windows\\system32");
  MakeFolder("C:\\Program Files\\Common Files");
  RegWriteString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
  RegWriteString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "C:\\Program Files\\Common Files");
  RegWriteString(HKEY_CURRENT_USER, "Environment", "TEMP", "%USERPROFILE%\\Temp", REG_EXPAND_SZ);
  RegWriteString(HKEY_CURRENT_USER, "Environment", "TMP", "%USERPROFILE%\\Temp", REG_EXPAND_SZ);
  HKEY k = 0;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) RegCloseKey(k);
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Classes", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) RegCloseKey(k);
}

}  // namespace win
