/*
 * Stores string settings under HKEY_CURRENT_USER at kSettingsRoot\appName\section, one registry
 * value per key. Reads never raise: a bad name or a missing value gives the default or an empty
 * list. Writes and deletes raise 5 on a bad name or on any registry failure.
 */
#include "vb/settings.h"

#include "vb/error.h"
#include "win/registry.h"

namespace vb {
namespace {

constexpr long kInvalidCall = 5;

[[noreturn]] void InvalidCall() { throw Error(kInvalidCall); }

// An empty name would address the parent key.
bool BadName(std::string_view name) { return name.empty(); }

// Builds kSettingsRoot\appName, plus \section when a section is given. DeleteSetting uses the
// shorter form to remove a whole application.
std::string KeyPath(std::string_view appName, std::string_view section = {}) {
  std::string path(kSettingsRoot);
  path += '\\';
  path += appName;
  if (!section.empty()) {
    path += '\\';
    path += section;
  }
  return path;
}

}  // namespace

std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  // Empty names return the default rather than raising, unlike SaveSetting.
  if (BadName(appName) || BadName(section) || key.empty()) return std::string(defaultValue);
  std::string out;
  if (!win::RegReadString(win::HKEY_CURRENT_USER, KeyPath(appName, section), key, &out))
    return std::string(defaultValue);
  return out;
}

void SaveSetting(std::string_view appName, std::string_view section, std::string_view key, std::string_view value) {
  if (BadName(appName) || BadName(section) || BadName(key)) InvalidCall();
  if (win::RegWriteString(win::HKEY_CURRENT_USER, KeyPath(appName, section), key, value) != win::ERROR_SUCCESS)
    InvalidCall();
}

void DeleteSetting(std::string_view appName, std::string_view section, std::string_view key) {
  if (BadName(appName)) InvalidCall();
  // A key needs a section. When both are empty, the whole application key is deleted below.
  if (section.empty() && !key.empty()) InvalidCall();
  win::LONG rc;
  if (!key.empty()) {
    win::HKEY k = 0;
    // Deleting one value opens the key with only KEY_SET_VALUE. If the key is missing, rc keeps
    // the open error, which raises below.
    rc = win::RegOpenKeyEx(win::HKEY_CURRENT_USER, KeyPath(appName, section), 0, win::KEY_SET_VALUE, &k);
    if (rc == win::ERROR_SUCCESS) {
      std::string name(key);
      rc = win::RegDeleteValue(k, name.c_str());
      win::RegCloseKey(k);
    }
  } else {
    // With no key, the section's whole subtree is removed, subkeys included, or the application's
    // subtree when section is empty.
    rc = win::RegDeleteTree(win::HKEY_CURRENT_USER, KeyPath(appName, section));
  }
  if (rc != win::ERROR_SUCCESS) InvalidCall();
}

std::vector<std::pair<std::string, std::string>> GetAllSettings(std::string_view appName, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  if (BadName(appName) || BadName(section)) return out;
  for (const auto& v : win::RegValues(win::HKEY_CURRENT_USER, KeyPath(appName, section))) {
    // Only string values are listed; values of any other type are skipped.
    if (v.type != win::REG_SZ && v.type != win::REG_EXPAND_SZ) continue;
    // Stored data may carry a terminating NUL, so the text is cut at the first NUL.
    size_t nul = v.data.find('\0');
    out.emplace_back(v.name, nul == std::string::npos ? v.data : v.data.substr(0, nul));
  }
  return out;
}

}  // namespace vb
