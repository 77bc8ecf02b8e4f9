// The library's access to the registry: values named by one full text
// ("HKEY_LOCAL_MACHINE\SOFTWARE\X\Name"), collection of every value below a key, and writes
// relative to a root and base key of the object's own.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/registry.h"

namespace sysinfo {

// One collected value.
struct CRegEntry {
  std::string m_strFullName;   // the key's full name as passed to the enumeration, "\", the value name
  std::string m_strKeyPath;    // the key path without the root name
  std::string m_strValueName;  // "" for the key's default value
  win::DWORD m_dwType = 0;
};

class CRegistryHelper {
 public:
  CRegistryHelper() = default;
  virtual ~CRegistryHelper();
  CRegistryHelper(const CRegistryHelper&) = delete;
  CRegistryHelper& operator=(const CRegistryHelper&) = delete;

  // Root for writes and deletes (HKEY_CURRENT_USER at construction) and their base key path.
  win::HKEY m_hRootKey = win::HKEY_CURRENT_USER;
  std::string m_strBaseKey;
  std::vector<std::unique_ptr<CRegEntry>> m_Entries;

  // The predefined root named exactly ("HKEY_LOCAL_MACHINE", ...); 0 for any other text.
  static win::HKEY RootFromName(std::string_view name);

  // Reading: a missing key or value leaves the default (or the buffer unchanged).
  void GetStringValue(std::string_view fullValueName, std::string_view defaultText, std::string* result) const;
  std::string GetStringValue(std::string_view fullValueName, std::string_view defaultText = {}) const;
  win::DWORD GetDwordValue(std::string_view fullValueName, win::DWORD defaultValue) const;
  // At most size bytes of the value's data into *buffer.
  void GetBinaryValue(std::string_view fullValueName, std::string* buffer, std::size_t size) const;

  // Collecting into m_Entries: -1 when the key does not open, else ERROR_NO_MORE_ITEMS (259).
  long EnumValues(std::string_view fullKeyName);
  long EnumAllValues(std::string_view fullKeyName);
  long EnumSubKeyValues(std::string_view fullKeyName, bool recurse);
  void Clear();

  // Writing relative to m_hRootKey and m_strBaseKey.
  std::string MakeKeyPath(std::string_view subPath) const;
  bool SetStringValue(std::string_view subPath, std::string_view valueName, std::string_view text);
  bool DeleteKey(std::string_view subPath);
  bool DeleteValue(std::string_view subPath, std::string_view valueName);
  static long DeleteKeyTree(win::HKEY parent, std::string_view subKeyName);

  // Splitting full names: root, key path and value name.
  static void SplitValueName(std::string_view full, std::string* root, std::string* keyPath, std::string* value);
  static void SplitKeyName(std::string_view full, std::string* root, std::string* keyPath);

 private:
  bool OpenKey(std::string_view root, std::string_view keyPath, win::HKEY* key) const;
  long CollectSubKeys(std::string_view fullKeyName, bool recurse, bool topLevel);
};

}  // namespace sysinfo
