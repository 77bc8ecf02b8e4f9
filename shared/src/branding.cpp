#include "shared/branding.h"

#include <cctype>
#include <string>

#include "commonlib.h"
#include "report.h"
#include "shared/captions.h"
#include "shared/errorlog.h"
#include "ui/app.h"
#include "ui/pointer.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/msgbox.h"
#include "win/unasked_end.h"

namespace basBranding {

namespace {

thread_local std::string g_companyID;

void ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
  if (find.empty()) return;
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(find, pos)) != std::string::npos; pos = hit + find.size()) {
    out.append(text, pos, hit - pos);
    out.append(with);
  }
  if (pos == 0) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

const char* const kProtected[8][2] = {
    {"KZMKZM", "[~~0~]"}, {".KZM", "[~~1~]"}, {"KZM_", "[~~2~]"},  {"clsKZM", "[~~3~]"},
    {"\\KZM", "[~~4~]"},  {"KZM\\", "[~~5~]"}, {"\\kzm", "[~~6~]"}, {"kzm\\", "[~~7~]"},
};

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string SupportParagraph() {
  return std::string("If this problem persists please contact KZM Support at ") + kSupportPhone + ".";
}

}  // namespace

std::string GetCompanyID() {
  if (g_companyID.empty()) g_companyID = kDefaultCompany;
  return g_companyID;
}

void SetCompanyID(const std::string& companyID) {
  g_companyID = companyID;
  // the line of an unasked end names the company too
  if (win::LoggingUnaskedEnds()) ErrorLogging::LogUnaskedEnds();
}

std::string GetCompanyPrefix() {
  std::string id = GetCompanyID();
  return id == kDefaultCompany ? std::string() : id;
}

std::string PrefixCompany(const std::string& name) { return GetCompanyPrefix() + name; }

bool IsSafeCompanyComponent(const std::string& companyID) {
  return !companyID.empty() && companyID.find("..") == std::string::npos &&
         companyID.find_first_of("\\/:") == std::string::npos && companyID.find('\0') == std::string::npos;
}

// Settings ----------------------------------------------------------------------------------------

bool GetSettingBool(const std::string& appName, const std::string& section, const std::string& key, bool defaultValue) {
  std::string text = vb::GetSetting(appName, section, PrefixCompany(key), defaultValue ? "True" : "False");
  if (vb::IsNumeric(text)) return vb::CDbl(text) != 0;
  return vb::UCase(text) == "TRUE";
}

std::int16_t GetSettingInt(const std::string& appName, const std::string& section, const std::string& key,
                           std::int16_t defaultValue) {
  std::string text = vb::GetSetting(appName, section, PrefixCompany(key), std::to_string(defaultValue));
  if (!vb::IsNumeric(text)) return defaultValue;
  try {
    return vb::CInt(text);
  } catch (const vb::Error&) {
    return defaultValue;
  }
}

std::string GetSettingString(const std::string& appName, const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
  return vb::GetSetting(appName, section, PrefixCompany(key), defaultValue);
}

bool SaveBrandedSetting(const std::string& appName, const std::string& section, const std::string& key,
                        const std::string& value) {
  try {
    vb::SaveSetting(appName, section, PrefixCompany(key), value);
    return false;
  } catch (const vb::Error&) {
    return true;
  }
}

// Installed files -------------------------------------------------------------------------------

std::string GetKZMPath(bool addTrailingBackslash) {
  std::string buffer(2048, '\0');
  auto fn = shared_detail::BindGetProgramFilesCommonFilesPath();
  int ok = fn ? fn(0, buffer.data(), 2) : 0;
  if (!ok) {
    std::string message =
        "There is an error retrieving the Kitra Addins installation directory.\r\n\r\n"
        "Please first repair or then uninstall to re-install KZM's Kitra to fix.\r\n\r\n" +
        SupportParagraph();
    shared_detail::Report("basBranding.GetKZMPath", message, vb::Error(13));
    return {};
  }
  std::string path = TrimAtNull(buffer);
  if (addTrailingBackslash && (path.empty() || path.back() != '\\')) path += '\\';
  return path;
}

std::string GetImagePath(const std::string& fileName) {
  std::string folder = GetKZMPath(true);
  std::string company = GetCompanyID();
  if (company != kDefaultCompany && IsSafeCompanyComponent(company)) {
    std::string candidate = folder + company + "\\" + fileName;
    if (FileExists(candidate)) return candidate;
  }
  std::string candidate = folder + "Images\\" + fileName;
  if (FileExists(candidate)) return candidate;
  return folder + fileName;
}

// Text ------------------------------------------------------------------------------------------

bool IsAlpha(std::string_view character) {
  if (character.empty()) return false;
  char c = character[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string RebrandText(const std::string& textIn, bool doubleAmpersand) {
  const std::string original = textIn;
  std::string text = textIn;
  std::string company = GetCompanyID();
  if (company != kDefaultCompany) {
    std::string display =
        company == kSisterCompany ? (doubleAmpersand ? std::string("ZM&&R") : std::string("ZM&R")) : company;
    if (!xmlCaptionLoaderManager::IsCaptionsLoaded()) xmlCaptionLoaderManager::xmlCaptionLoader();
    for (std::int16_t n = 1;; ++n) {
      std::string find, replace;
      std::int16_t k = n;
      if (!xmlCaptionLoaderManager::GetRebrandPair(k, find, replace) || find.empty()) break;
      ReplaceAll(text, find, replace);
      if (n == INT16_MAX) break;
    }
    bool wholeFileName = original == "KZMSysSupport.txt" || original == "KZMSysInfo.txt";
    if (!wholeFileName) {
      for (const auto& p : kProtected) ReplaceAll(text, p[0], p[1]);
      for (int c = '0'; c <= 'z'; ++c) {
        if (!IsAlnum(static_cast<char>(c))) continue;
        std::string ch(1, static_cast<char>(c));
        ReplaceAll(text, "KZM" + ch, "[~" + ch + "U~]");
        ReplaceAll(text, "kzm" + ch, "[~" + ch + "l~]");
      }
    }
    ReplaceAll(text, "KZM", display);
    if (!wholeFileName) {
      for (const auto& p : kProtected) ReplaceAll(text, p[1], p[0]);
      for (int c = '0'; c <= 'z'; ++c) {
        if (!IsAlnum(static_cast<char>(c))) continue;
        std::string ch(1, static_cast<char>(c));
        ReplaceAll(text, "[~" + ch + "U~]", "KZM" + ch);
        ReplaceAll(text, "[~" + ch + "l~]", "kzm" + ch);
      }
    }
  }
  for (const char* option : {" option 6", " Option 6", " option 8", " Option 8"}) ReplaceAll(text, option, "");
  return text;
}

// Message box -----------------------------------------------------------------------------------

int BrandedMsgBox(std::string& prompt, const MsgBoxOptions& options) {
  ui::DoEvents();
  int pointer = ui::ScreenMousePointer();
  ui::SetScreenMousePointer(ui::vbDefault);
  int buttons = options.buttons.value_or(0);
  std::string title = options.title.value_or(kDefaultTitle);
  if (options.titleSuffix) title += ":  " + *options.titleSuffix;
  prompt = RebrandText(prompt);
  title = RebrandText(title);
  int answer = 0;
  try {
    long context = options.helpContext.value_or(0);
    if (context != 0)
      answer = win::MsgBox(prompt, buttons, title, options.helpFile.value_or("0"), static_cast<int>(context));
    else
      answer = win::MsgBox(prompt, buttons, title);
  } catch (...) {
    ui::SetScreenMousePointer(pointer);
    throw;
  }
  ui::SetScreenMousePointer(pointer);
  return answer;
}

int BrandedMsgBox(const std::string& prompt, int buttons, std::optional<std::string> title) {
  std::string p = prompt;
  MsgBoxOptions options;
  options.buttons = buttons;
  options.title = std::move(title);
  return BrandedMsgBox(p, options);
}

}  // namespace basBranding
