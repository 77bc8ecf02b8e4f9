#include "shared/files.h"

#include <vector>

#include "vb/error.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/shell.h"

namespace basBranding {

bool FileExists(const std::string& path, std::optional<long> attributeMask) {
  if (path.empty()) return false;
  win::DWORD mask = attributeMask ? win::DWORD(*attributeMask) : 0;
  for (const win::FindData& d : win::FindFiles(path)) {
    if (win::AttributesMatchMask(d.attributes, mask)) return true;
  }
  return false;
}

std::string TrimAtNull(const std::string& text, std::optional<long> maxLength) {
  std::string out = text.substr(0, text.find('\0'));
  if (maxLength && *maxLength >= 0 && out.size() > size_t(*maxLength)) out.resize(size_t(*maxLength));
  return out;
}

// C:\Data\file.txt -> C:\Data; C:\file.txt -> C:\; a path whose last "." has no backslash before it,
// or that has no ".", comes back unchanged.
std::string GetParentFolder(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path;
  size_t slash = path.rfind('\\', dot);
  if (slash == std::string::npos) return path;
  if (slash > 0 && path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string GetFileName(const std::string& path, bool removeExtension) {
  std::string name;
  if (path.find('\\') == std::string::npos && path.find(':') == std::string::npos) {
    name = path;
  } else {
    std::string parent = GetParentFolder(path);
    size_t skip = parent.size();
    if (parent.empty() || parent.back() != '\\') skip += 1;
    name = skip < path.size() ? path.substr(skip) : std::string();
  }
  if (removeExtension) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

void CopyFileMakingDirs(const std::string& source, const std::string& target) {
  ErrorLogging::MakeDirs(GetParentFolder(target));
  if (win::CopyFile(source, target, win::FALSE)) return;
  switch (win::GetLastError()) {
    case win::ERROR_FILE_NOT_FOUND: vb::Raise(53, "CopyFileMakingDirs");
    case win::ERROR_PATH_NOT_FOUND: vb::Raise(76, "CopyFileMakingDirs");
    case win::ERROR_ACCESS_DENIED:
    case win::ERROR_SHARING_VIOLATION: vb::Raise(70, "CopyFileMakingDirs");
    case win::ERROR_DISK_FULL: vb::Raise(61, "CopyFileMakingDirs");
    default: vb::Raise(75, "CopyFileMakingDirs");
  }
}

std::string RegQueryString(win::HKEY key, const std::string& valueName, const std::string& defaultValue) {
  std::string buffer(2048, '\0');
  win::DWORD type = 0, size = win::DWORD(buffer.size());
  if (win::RegQueryValueEx(key, valueName.c_str(), &type, reinterpret_cast<win::BYTE*>(buffer.data()), &size) !=
      win::ERROR_SUCCESS)
    return defaultValue;
  buffer.resize(size);
  return TrimAtNull(buffer);
}

std::string RegGetString(win::HKEY root, const std::string& subKey, const std::string& valueName,
                         const std::string& defaultValue) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, subKey, 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS) return defaultValue;
  std::string value = RegQueryString(key, valueName, defaultValue);
  win::RegCloseKey(key);
  return value;
}

std::string GetAppDataPath() {
  return RegGetString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "AppData");
}

namespace {

// The path's parts between separators, upper-cased; empty parts dropped.
std::vector<std::string> FolderComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(vb::UCase(part));
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

}  // namespace

bool IsWithinFolder(const std::string& folder, const std::string& within) {
  std::vector<std::string> inner = FolderComponents(folder), outer = FolderComponents(within);
  if (outer.empty() || inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i)
    if (inner[i] != outer[i]) return false;
  return true;
}

}  // namespace basBranding

namespace SpecialFolderCode {

std::string GetSpecialFolder(long csidl) {
  std::string path;
  if (!win::SHGetSpecialFolderPath(int(csidl), &path)) return {};
  return basBranding::TrimAtNull(path.substr(0, win::MAX_PATH - 1));
}

}  // namespace SpecialFolderCode

namespace ErrorLogging {

void MakeDirs(const std::string& path) {
  if (basBranding::FileExists(path, win::FILE_ATTRIBUTE_DIRECTORY)) return;
  // Past a drive root such as C:\ (character position 4).
  for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1))
    win::CreateDirectory(path.substr(0, pos));
  win::CreateDirectory(path);
}

}  // namespace ErrorLogging
