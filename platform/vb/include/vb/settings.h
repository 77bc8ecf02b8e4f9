// VB's settings functions: one string value per key under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

// The key below HKEY_CURRENT_USER that holds every application's settings.
inline constexpr std::string_view kSettingsRoot = "Software\\VB and VBA Program Settings";

// The stored text, or defaultValue when the application, section or key is missing (or the value is
// not a string). Never raises.
std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view defaultValue = "");

// Stores value as a REG_SZ, creating the keys as needed. Raises error 5 for an empty application,
// section or key name, or when the store cannot be written.
void SaveSetting(std::string_view appName, std::string_view section, std::string_view key, std::string_view value);

// With a key: deletes that setting; with a section only: the section with all its settings; with
// the application only: everything of the application. Raises error 5 ("Invalid procedure call or
// argument") when what is to be deleted does not exist.
void DeleteSetting(std::string_view appName, std::string_view section = {}, std::string_view key = {});

// Every setting of the section as (key, value) pairs in the order they were created; empty when the
// application or the section does not exist.
std::vector<std::pair<std::string, std::string>> GetAllSettings(std::string_view appName, std::string_view section);

}  // namespace vb
