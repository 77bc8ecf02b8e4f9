/*
 * Reads and writes the registry through full names that begin with a root key name, such as
 * HKEY_LOCAL_MACHINE\Software\..., and gathers value names into m_Entries. The enumeration methods
 * record only each value's name, full name, key path and type; callers then read the data by full
 * name with the Get methods, and Clear empties the list between runs. Writing and deleting work
 * instead below m_hRootKey and m_strBaseKey, which MakeKeyPath joins.
 */
#include "sysinfo/registry_helper.h"

#include <cstring>

namespace sysinfo {

namespace {

// Size of each fixed name and data buffer below; longer names or data are not read.
constexpr win::DWORD kBufferSize = 2048;

// Collects all names before any of them is opened, so callers can close the key before they
// recurse. A name that does not fit the buffer is skipped, and any other error ends the list.
std::vector<std::string> SubKeyNames(win::HKEY key) {
  std::vector<std::string> names;
  for (win::DWORD i = 0;; ++i) {
    char name[kBufferSize];
    win::DWORD cch = kBufferSize;
    win::LONG rc = win::RegEnumKeyEx(key, i, name, &cch);
    if (rc == win::ERROR_NO_MORE_ITEMS) break;
    if (rc == win::ERROR_SUCCESS) names.emplace_back(name, cch);
    else if (rc != win::ERROR_MORE_DATA) break;
  }
  return names;
}

}  // namespace

CRegistryHelper::~CRegistryHelper() { Clear(); }

// Only the full root names match, and case-sensitively; anything else gives 0, which makes OpenKey
// fail.
win::HKEY CRegistryHelper::RootFromName(std::string_view name) {
  struct Root {
    const char* name;
    win::HKEY key;
  };
  static const Root kRoots[] = {
      {"HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},         {"HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},       {"HKEY_USERS", win::HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", win::HKEY_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
      {"HKEY_DYN_DATA", win::HKEY_DYN_DATA},
  };
  for (const Root& r : kRoots)
    if (name == r.name) return r.key;
  return 0;
}

// For example, HKEY_CURRENT_USER\Software\App\Path gives root HKEY_CURRENT_USER, key path
// Software\App and value Path. With a single backslash the key path is empty, and with none only
// the root is set.
void CRegistryHelper::SplitValueName(std::string_view full, std::string* root, std::string* keyPath,
                                     std::string* value) {
  std::size_t first = full.find('\\');
  std::size_t last = full.rfind('\\');
  if (first == std::string_view::npos) {
    *root = std::string(full);
    keyPath->clear();
    value->clear();
    return;
  }
  *root = std::string(full.substr(0, first));
  *value = std::string(full.substr(last + 1));
  *keyPath = last > first ? std::string(full.substr(first + 1, last - first - 1)) : std::string();
}

void CRegistryHelper::SplitKeyName(std::string_view full, std::string* root, std::string* keyPath) {
  std::size_t first = full.find('\\');
  *root = std::string(full.substr(0, first));
  *keyPath = first == std::string_view::npos ? std::string() : std::string(full.substr(first + 1));
}

bool CRegistryHelper::OpenKey(std::string_view rootName, std::string_view keyPath, win::HKEY* key) const {
  win::HKEY root = RootFromName(rootName);
  if (!root) return false;
  return win::RegOpenKeyEx(root, keyPath, 0, win::KEY_READ, key) == win::ERROR_SUCCESS;
}

// The result is preset to the default, so a key that cannot be opened, a missing value or data
// over 2048 bytes leaves the default in place. Data is taken up to its first NUL or its returned
// length, whatever the value type.
void CRegistryHelper::GetStringValue(std::string_view fullValueName, std::string_view defaultText,
                                     std::string* result) const {
  *result = std::string(defaultText);
  std::string root, keyPath, value;
  SplitValueName(fullValueName, &root, &keyPath, &value);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return;
  win::BYTE data[kBufferSize];
  win::DWORD cb = kBufferSize;
  win::DWORD type = 0;
  if (win::RegQueryValueEx(key, value.c_str(), &type, data, &cb) == win::ERROR_SUCCESS) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, '\0', cb);
    *result = std::string(text, nul ? static_cast<const char*>(nul) - text : cb);
  }
  win::RegCloseKey(key);
}

std::string CRegistryHelper::GetStringValue(std::string_view fullValueName, std::string_view defaultText) const {
  std::string out;
  GetStringValue(fullValueName, defaultText, &out);
  return out;
}

// Reads at most four bytes and assembles them little-endian. A shorter value leaves the upper
// bytes zero, and a failed query returns the default.
win::DWORD CRegistryHelper::GetDwordValue(std::string_view fullValueName, win::DWORD defaultValue) const {
  std::string root, keyPath, value;
  SplitValueName(fullValueName, &root, &keyPath, &value);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return defaultValue;
  win::BYTE data[4] = {0, 0, 0, 0};
  win::DWORD cb = sizeof data;
  win::DWORD result = defaultValue;
  if (win::RegQueryValueEx(key, value.c_str(), nullptr, data, &cb) == win::ERROR_SUCCESS)
    result = win::DWORD(data[0]) | (win::DWORD(data[1]) << 8) | (win::DWORD(data[2]) << 16) |
             (win::DWORD(data[3]) << 24);
  win::RegCloseKey(key);
  return result;
}

// Asks for the size first, then reads that many bytes and keeps at most size of them. On any
// failure, buffer is left as it was.
void CRegistryHelper::GetBinaryValue(std::string_view fullValueName, std::string* buffer, std::size_t size) const {
  std::string root, keyPath, value;
  SplitValueName(fullValueName, &root, &keyPath, &value);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return;
  win::DWORD cb = 0;
  if (win::RegQueryValueEx(key, value.c_str(), nullptr, nullptr, &cb) == win::ERROR_SUCCESS) {
    std::string data(cb, '\0');
    if (win::RegQueryValueEx(key, value.c_str(), nullptr, reinterpret_cast<win::BYTE*>(data.data()), &cb) ==
        win::ERROR_SUCCESS) {
      data.resize(std::min<std::size_t>(cb, size));
      *buffer = std::move(data);
    }
  }
  win::RegCloseKey(key);
}

// Appends one entry per value without clearing m_Entries. Returns -1 when the key cannot be opened
// and ERROR_NO_MORE_ITEMS otherwise, even when enumeration stopped on another error.
long CRegistryHelper::EnumValues(std::string_view fullKeyName) {
  std::string root, keyPath;
  SplitKeyName(fullKeyName, &root, &keyPath);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return -1;
  for (win::DWORD i = 0;; ++i) {
    char name[kBufferSize];
    win::DWORD cch = kBufferSize;
    win::BYTE data[kBufferSize];
    win::DWORD cb = kBufferSize;
    win::DWORD type = 0;
    win::LONG rc = win::RegEnumValue(key, i, name, &cch, &type, data, &cb);
    if (rc == win::ERROR_NO_MORE_ITEMS) break;
    if (rc == win::ERROR_MORE_DATA) continue;  // a name or data that does not fit is skipped
    if (rc != win::ERROR_SUCCESS) break;
    auto entry = std::make_unique<CRegEntry>();
    entry->m_strValueName = std::string(name, cch);
    entry->m_strFullName = std::string(fullKeyName) + "\\" + entry->m_strValueName;
    entry->m_strKeyPath = keyPath;
    entry->m_dwType = type;
    m_Entries.push_back(std::move(entry));
  }
  win::RegCloseKey(key);
  return win::ERROR_NO_MORE_ITEMS;
}

// Walks depth first, so each subkey's values, gathered recursively, come before the key's own
// values. The key is closed before recursing. Only a failure to open the top key returns -1;
// failures further down are ignored.
long CRegistryHelper::EnumAllValues(std::string_view fullKeyName) {
  std::string root, keyPath;
  SplitKeyName(fullKeyName, &root, &keyPath);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return -1;
  std::vector<std::string> subKeys = SubKeyNames(key);
  win::RegCloseKey(key);
  for (const std::string& sub : subKeys) EnumAllValues(std::string(fullKeyName) + "\\" + sub);
  EnumValues(fullKeyName);
  return win::ERROR_NO_MORE_ITEMS;
}

// Records the values of each subkey but not those of the key itself; with recurse set, every
// deeper level follows its parent's values.
long CRegistryHelper::CollectSubKeys(std::string_view fullKeyName, bool recurse, bool topLevel) {
  std::string root, keyPath;
  SplitKeyName(fullKeyName, &root, &keyPath);
  win::HKEY key = 0;
  if (!OpenKey(root, keyPath, &key)) return -1;
  std::vector<std::string> subKeys = SubKeyNames(key);
  win::RegCloseKey(key);
  for (const std::string& sub : subKeys) {
    // Without recursion the names are joined to the root name alone (a bare root or a key right below one).
    std::string full = (!recurse && topLevel) ? root + "\\" + sub : std::string(fullKeyName) + "\\" + sub;
    EnumValues(full);
    if (recurse) CollectSubKeys(full, true, false);
  }
  return win::ERROR_NO_MORE_ITEMS;
}

long CRegistryHelper::EnumSubKeyValues(std::string_view fullKeyName, bool recurse) {
  return CollectSubKeys(fullKeyName, recurse, true);
}

void CRegistryHelper::Clear() { m_Entries.clear(); }

std::string CRegistryHelper::MakeKeyPath(std::string_view subPath) const {
  std::size_t b = 0, e = subPath.size();
  while (b < e && subPath[b] == '\\') ++b;
  while (e > b && subPath[e - 1] == '\\') --e;
  std::string out = m_strBaseKey + "\\" + std::string(subPath.substr(b, e - b));
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Creates the key if it is absent. The size passed includes the terminating NUL of the REG_SZ
// data.
bool CRegistryHelper::SetStringValue(std::string_view subPath, std::string_view valueName, std::string_view text) {
  win::HKEY key = 0;
  if (win::RegCreateKeyEx(m_hRootKey, MakeKeyPath(subPath), 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return false;
  std::string data(text);
  std::string name(valueName);
  win::LONG rc = win::RegSetValueEx(key, name.c_str(), win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.c_str()),
                                    win::DWORD(data.size() + 1));
  win::RegCloseKey(key);
  return rc == win::ERROR_SUCCESS;
}

bool CRegistryHelper::DeleteKey(std::string_view subPath) {
  // The store behaves as Windows NT does: a key with subkeys is deleted depth first.
  return DeleteKeyTree(m_hRootKey, MakeKeyPath(subPath)) == win::ERROR_SUCCESS;
}

bool CRegistryHelper::DeleteValue(std::string_view subPath, std::string_view valueName) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(m_hRootKey, MakeKeyPath(subPath), 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return false;
  std::string name(valueName);
  win::LONG rc = win::RegDeleteValue(key, name.c_str());
  win::RegCloseKey(key);
  return rc == win::ERROR_SUCCESS;
}

// Always enumerates index 0, because each deleted child shifts the rest down. Each subtree is
// emptied and removed before the next one, and the key is closed before its parent deletes it. The
// first error stops the walk and is returned.
long CRegistryHelper::DeleteKeyTree(win::HKEY parent, std::string_view subKeyName) {
  // An empty name is refused before anything is opened.
  if (subKeyName.empty()) return win::ERROR_BADKEY;
  win::HKEY key = 0;
  win::LONG rc = win::RegOpenKeyEx(parent, subKeyName, 0, win::KEY_ALL_ACCESS, &key);
  if (rc != win::ERROR_SUCCESS) return rc;
  while (true) {
    char name[kBufferSize];
    win::DWORD cch = kBufferSize;
    rc = win::RegEnumKeyEx(key, 0, name, &cch);
    if (rc == win::ERROR_NO_MORE_ITEMS) break;
    if (rc != win::ERROR_SUCCESS) {
      win::RegCloseKey(key);
      return rc;
    }
    rc = DeleteKeyTree(key, std::string(name, cch));
    if (rc != win::ERROR_SUCCESS) {
      win::RegCloseKey(key);
      return rc;
    }
  }
  win::RegCloseKey(key);
  return win::RegDeleteKey(parent, subKeyName);
}

}  // namespace sysinfo
