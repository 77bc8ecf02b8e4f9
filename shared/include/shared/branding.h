// basBranding: the current company ID and everything the user sees in that company's brand.
//
// The company ID is kept per thread (each program has one UI thread; the Office add-ins keep one
// copy per host thread that loads them).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/files.h"

namespace com {
class Object;
}
namespace ui {
class Form;
class Control;
class Picture;
}  // namespace ui

namespace basBranding {

inline constexpr const char* kDefaultCompany = "KZM";
inline constexpr const char* kSisterCompany = "ZMR";
inline constexpr const char* kDefaultTitle = "KZM's Kitra";
// The support telephone number of the failure messages.
inline constexpr const char* kSupportPhone = "1-800-555-0199";

std::string GetCompanyID();
void SetCompanyID(const std::string& companyID);
std::string GetCompanyPrefix();
std::string PrefixCompany(const std::string& name);

// True when the company ID can stand as a file or folder name: no "..", "\", "/" or ":" and not
// empty. Paths built from an ID that is not are not made.
bool IsSafeCompanyComponent(const std::string& companyID);

// Per-user settings under the company prefix.
bool GetSettingBool(const std::string& appName, const std::string& section, const std::string& key, bool defaultValue);
std::int16_t GetSettingInt(const std::string& appName, const std::string& section, const std::string& key,
                           std::int16_t defaultValue);
std::string GetSettingString(const std::string& appName, const std::string& section, const std::string& key,
                             const std::string& defaultValue);
// True when the write failed.
bool SaveBrandedSetting(const std::string& appName, const std::string& section, const std::string& key,
                        const std::string& value);

// The add-ins folder from the common library (asked on every call); "" after a failure, which is
// shown through the error box.
std::string GetKZMPath(bool addTrailingBackslash = false);
// The branded full path of an installed file: <add-ins>\<company>\file, <add-ins>\Images\file,
// else <add-ins>\file.
std::string GetImagePath(const std::string& fileName);
// The branded picture ("About" means About.bmp); Nothing after a failure, which is shown.
ui::Picture LoadBrandedPicture(const std::string& fileName);

// The text in the current brand (caption file rebrand pairs, protected forms of "KZM", the display
// name, the removed option texts).
std::string RebrandText(const std::string& text, bool doubleAmpersand = false);
// True for "A" to "Z" and "a" to "z" (the first character of the text).
bool IsAlpha(std::string_view character);

// Forms.
void BrandForm(ui::Form& form);
void RebrandCaptions(ui::Form& form);
void BrandWindowHandle(ui::Form& form, ui::Control& pictureBox);
void SetOwnerIconAndTitle(ui::Form& form, std::int32_t iconHandle, const std::string& title);
std::uint32_t GetTopOwnerWindow(ui::Form& form);

// The message box in the current brand. The prompt is replaced by its rebranded form.
struct MsgBoxOptions {
  std::optional<int> buttons;
  std::optional<std::string> title;
  std::optional<std::string> helpFile;
  std::optional<long> helpContext;
  std::optional<std::string> titleSuffix;
};
int BrandedMsgBox(std::string& prompt, const MsgBoxOptions& options = {});
int BrandedMsgBox(const std::string& prompt, int buttons = 0, std::optional<std::string> title = std::nullopt);

// Company hand-over to sibling add-in objects.
com::Object objCreateVLMR(const std::string& progID);
com::Object objGetCOMAddins(const com::Object& hostApplication, const std::string& progID);

}  // namespace basBranding
