#include "app/basKZMKitra.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/forms.h"
#include "app/settings.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/errorlog.h"
#include "shared/help.h"
#include "ui/app.h"
#include "ui/windows.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/filesystem.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/shellexec.h"
#include "win/sysinfo.h"
#include "win/version.h"

#ifndef KZMKITRA_FILE_VERSION
#define KZMKITRA_FILE_VERSION "1.0.0.1"
#endif

namespace basKZMKitra {

bool g_bToolsUpdating = false;

namespace {

TemplateTree* g_mainWindow = nullptr;
// The window object lives to the end of the process (never destroyed after the forms' own tables).
std::unique_ptr<TemplateTree>& MainWindowObject() {
  static auto* holder = new std::unique_ptr<TemplateTree>;
  return *holder;
}
AppSettings g_settings;
bool g_handOffMode = false;
std::string g_pendingSelection;
bool g_handOffPathKnown = false;
std::string g_handOffPath;
std::function<void()> g_endHook;

void ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
  text = vb::Replace(text, find, with);
}

}  // namespace

// Main window ------------------------------------------------------------------------------------

TemplateTree* MainWindow() { return g_mainWindow; }

void SetMainWindowReference(TemplateTree* window) { g_mainWindow = window; }

TemplateTree& GetMainWindow() {
  if (g_mainWindow) return *g_mainWindow;
  // A window object that unloaded without ending the process (tests) is replaced by a new one.
  MainWindowObject() = std::make_unique<TemplateTree>();
  TemplateTree* window = MainWindowObject().get();
  window->Load();
  // The load may have been left (the process end hook of a test): the reference tells.
  return g_mainWindow ? *g_mainWindow : *window;
}

// Settings ---------------------------------------------------------------------------------------

AppSettings& Settings() { return g_settings; }

void LoadSettings(bool& currentOnly, bool& includeAllOfferings, bool& displaySplash, bool& menuOn,
                  bool& showViewOnTB) {
  currentOnly = basBranding::GetSettingBool(kAppName, kSettingsSection, "ShowCurrentOnly", true);
  includeAllOfferings = basBranding::GetSettingBool(kAppName, kSettingsSection, "IncludeAllOfferings", false);
  displaySplash = basBranding::GetSettingBool(kAppName, kSettingsSection, "DisplaySplash", true);
  menuOn = TreeSupport::GetMenuState();
  showViewOnTB = basBranding::GetSettingBool(kAppName, kSettingsSection, "ShowViewOnTB", false);
}

void LoadSettings() {
  AppSettings& s = g_settings;
  LoadSettings(s.showCurrentOnly, s.includeAllOfferings, s.displaySplash, s.menuOn, s.showViewOnTB);
}

void SaveSettings() {
  AppSettings& s = g_settings;
  auto text = [](bool on) { return std::string(on ? "True" : "False"); };
  basBranding::SaveBrandedSetting(kAppName, kSettingsSection, "ShowCurrentOnly", text(s.showCurrentOnly));
  basBranding::SaveBrandedSetting(kAppName, kSettingsSection, "IncludeAllOfferings", text(s.includeAllOfferings));
  basBranding::SaveBrandedSetting(kAppName, kSettingsSection, "DisplaySplash", text(s.displaySplash));
  TreeSupport::SetMenuState(s.menuOn);
  basBranding::SaveBrandedSetting(kAppName, kSettingsSection, "ShowViewOnTB", text(s.showViewOnTB));
}

void RefreshExcelAddinCopy() {
  // Without the add-ins folder or the application data folder there is nothing to compare (the
  // paths would fall back on the current folder or the drive's root).
  const std::string addins = basBranding::GetKZMPath(true);
  const std::string appData = basBranding::GetAppDataPath();
  if (addins.empty() || appData.empty()) return;
  const std::string source = addins + "Yrbx.xla";
  const std::string copy = appData + "\\Microsoft\\AddIns\\Yrbx.xla";
  if (!basBranding::FileExists(source) || !basBranding::FileExists(copy)) return;
  if (vb::FileDateTime(source) > vb::FileDateTime(copy)) {
    vb::SetAttr(copy, vb::vbNormal);
    vb::FileCopy(source, copy);
  }
}

std::string sFormatAppVersion(std::string_view fileVersion) {
  std::vector<unsigned long> parts;
  std::size_t start = 0;
  while (start <= fileVersion.size()) {
    std::size_t dot = fileVersion.find('.', start);
    std::string_view piece = fileVersion.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    unsigned long n = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') break;
      n = n * 10 + static_cast<unsigned long>(c - '0');
      if (n > 0xFFFF) n = 0xFFFF;  // each part is a 16-bit word of the version block
    }
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  parts.resize(std::max<std::size_t>(parts.size(), 4), 0);
  // Three parts are major.minor.revision; four are major.minor.build.revision.
  const bool threeParts = std::count(fileVersion.begin(), fileVersion.end(), '.') == 2;
  const unsigned long revision = threeParts ? parts[2] : parts[3];
  return "Version " + std::to_string(parts[0]) + "." + std::to_string(parts[1]) + ".0." + std::to_string(revision);
}

std::string sGetAppVersion() {
  win::FileVersionInfo info;
  std::string fileVersion = KZMKITRA_FILE_VERSION;
  if (win::GetFileVersionInfo(win::GetModuleFileName(), &info)) {
    auto it = info.strings.find("FileVersion");
    fileVersion = it != info.strings.end() ? it->second : std::string();
  }
  std::string text = sFormatAppVersion(fileVersion);
  try {
    vb::SaveSetting(kAppName, kSettingsSection, "Version", text);
  } catch (const vb::Error&) {
  }
  return text;
}

void ShowMainHelp() { basHTMLHelp::ShowHelpContents(); }

// Hand-off ---------------------------------------------------------------------------------------

std::string GetHandOffFilePath() {
  if (!g_handOffPathKnown) {
    std::string folder;
    // Without a document folder there is no hand-off file (never a file in the current folder).
    if (ErrorLogging::bGetMyDocPathVB(folder, std::string(ErrorLogging::kWorkFolderTail), true) && !folder.empty())
      g_handOffPath = ErrorLogging::AppendPath(folder, std::string(kHandOffFileName));
    g_handOffPathKnown = true;
  }
  return g_handOffPath;
}

void DeleteFileQuietly(const std::string& path) {
  if (path.empty()) return;
  win::SetFileAttributes(path, win::FILE_ATTRIBUTE_NORMAL);
  win::DeleteFile(path);
}

void ResetHandOff(bool& bHandOff) {
  try {
    DeleteFileQuietly(GetHandOffFilePath());
  } catch (...) {
  }
  g_handOffMode = bHandOff;
  g_pendingSelection.clear();
}

void WriteHandOffFile(std::string& text) {
  text = vb::Trim(text);
  if (text.empty()) return;
  std::string path = GetHandOffFilePath();
  if (path.empty()) vb::Raise(76, "basKZMKitra.WriteHandOffFile", "Path not found");
  std::string data = text;
  ReplaceAll(data, "\xE2\x80\x99", "'");  // right single quotation mark
  ReplaceAll(data, "\xE2\x80\x94", "-");  // em dash, 151 of the Windows code page
  ReplaceAll(data, "\"", "|");
  // the folder is made again when it went away since the path was computed
  ErrorLogging::MakeDirs(path.substr(0, path.rfind('\\') + 1));
  if (!win::WriteFileBytes(path, "\"" + data + "\"\r\n"))
    vb::Raise(75, "basKZMKitra.WriteHandOffFile", "Path/File access error");
}

bool HandOffMode() { return g_handOffMode; }
std::string& PendingSelection() { return g_pendingSelection; }

// Window and system procedures --------------------------------------------------------------------

std::int32_t SetTopMost(ui::HWND hwnd, bool topMost) {
  bool ok = ui::SetWindowTopMost(hwnd, topMost);
  return topMost ? (ok ? 1 : 0) : 0;
}

void SetOwnerWindow(ui::HWND windowA, ui::HWND windowB, bool reverse) {
  ui::HWND owned = reverse ? windowB : windowA;
  ui::HWND owner = reverse ? windowA : windowB;
  if (ui::Form* f = ui::Form::FromHandle(owned)) f->SetOwner(owner);
}

win::HMODULE LoadLibraryWithError(const std::string& dllPath, std::int32_t& errorCode) {
  win::HMODULE module = win::LoadLibrary(dllPath);
  errorCode = module ? 0 : static_cast<std::int32_t>(win::GetLastError());
  return module;
}

void OpenWebAddress(const std::string& address, ui::HWND owner, const std::string& errorSource) {
  (void)owner;  // the shell's window is not owned here
  try {
    std::intptr_t result = win::ShellExecute(0, "open", address, "", "C:\\", ui::SW_SHOWNORMAL);
    if (result <= 32) vb::Raise(53, errorSource, "File not found: " + address);
  } catch (const vb::Error& e) {
    ReportError(errorSource, e);
  }
}

void KZMOnTheWeb(const com::Variant& first, const com::Variant& second) {
  try {
    if (!xmlCaptionLoaderManager::IsCaptionsLoaded()) xmlCaptionLoaderManager::xmlCaptionLoader();
    std::string address;
    if (!second.IsMissing())
      address = second.ToString();
    else if (first.IsMissing())
      address = xmlCaptionLoaderManager::GetWebOnTheWeb2();
    else
      address = xmlCaptionLoaderManager::GetWebOnTheWeb3();
    OpenWebAddress(address, 0, "basKZMKitra.KZMOnTheWeb");
  } catch (const vb::Error& e) {
    ReportError("basKZMKitra.KZMOnTheWeb", e);
  }
}

void ReportError(const std::string& source, const vb::Error& e) {
  ErrorLogging::SetLastErrorPair(e.number(), e.description());
  ErrorLogging::ShowError(source, std::nullopt, false, ErrorLogging::ErrorInfo{e.number(), e.description()});
}

bool IsPositiveNumber(const std::string& text) {
  if (text.empty()) return false;
  if (!vb::IsNumeric(text)) return false;
  return vb::CInt(text) >= 1;
}

bool IsRemoteDesktop() { return win::GetSystemMetrics(win::SM_REMOTESESSION) != 0; }

void AppCleanUp() {}

void EndKitraProcess() {
  if (g_endHook) {
    g_endHook();
    return;
  }
  ui::EndProcess(0);
}

void SetProcessEndHook(std::function<void()> hook) { g_endHook = std::move(hook); }

}  // namespace basKZMKitra
