// basKZMKitra: the main application's process-wide state and its small shared services: the main
// window reference, the settings held in memory, the hand-off state and file, the version text,
// the help, the web addresses, and the window and system procedures that many windows use.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"
#include "vb/error.h"
#include "ui/windows.h"
#include "win/library.h"
#include "win/registry.h"

class TemplateTree;

namespace basKZMKitra {

inline constexpr const char* kAppName = "KZMKitra";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kHandOffFileName = "HVX_HVT.txt";

// The main window reference: set by the main window's load, cleared by its unload. Null while the
// main window is not loaded.
TemplateTree* MainWindow();
void SetMainWindowReference(TemplateTree* window);
// The main window, loaded first when it is not (as referring to the form loads it in VB).
TemplateTree& GetMainWindow();

// The settings held in memory for the whole process.
struct AppSettings {
  bool showCurrentOnly = true;
  bool includeAllOfferings = false;
  bool displaySplash = true;
  bool menuOn = true;
  bool showViewOnTB = false;
};
AppSettings& Settings();
// Reads ShowCurrentOnly, IncludeAllOfferings, DisplaySplash and ShowViewOnTB ("KZMKitra",
// "Settings", company prefix + key) into the arguments.
void LoadSettings(bool& currentOnly, bool& includeAllOfferings, bool& displaySplash, bool& menuOn,
                  bool& showViewOnTB);
// The same into the application state. The menu switch is read between DisplaySplash and
// ShowViewOnTB (TreeSupport::GetMenuState).
void LoadSettings();
// Writes ShowCurrentOnly, IncludeAllOfferings and DisplaySplash from the application state as "True"
// or "False", then the menu switch (TreeSupport::SetMenuState), then ShowViewOnTB. Failures are
// not reported.
void SaveSettings();
// The user's copy of the work-paper add-in (<AppData>\Microsoft\AddIns\Yrbx.xla) is replaced by
// the add-ins folder's when both exist and the add-ins folder's is newer. Copy failures raise.
void RefreshExcelAddinCopy();

// The update flag: set while the main window changes its own tools or rebuilds its tree.
extern bool g_bToolsUpdating;

// "Version <major>.<minor>.0.<revision>" of the running program, also stored under "Version".
std::string sGetAppVersion();
// The version text of a file version: "a.b.c.d" gives a, b and d; the three-part form "a.b.c"
// (major, minor, revision) gives a, b and c. Leading zeros are dropped: "2007.01.0036" and
// "2007.1.0.36" both give "Version 2007.1.0.36".
std::string sFormatAppVersion(std::string_view fileVersion);
// Opens the help file at its table of contents.
void ShowMainHelp();

// Latest-version report ---------------------------------------------------------------------------
// Writes <temp>\VersionReport.htm (every product of both families installed for the company, with
// its latest year's version) and opens it with the shell's "open". Failures raise.
void ShowLatestVersionReport();
// The report's rows of one family below HKEY_LOCAL_MACHINE\SOFTWARE\KZM, sorted ignoring case;
// the "no products" row when none; "" when the family key is missing.
std::string BuildVersionRows(std::string& familyKey);
// The name of the sub-key at that index (cut at its first NUL) and its length. 0 success, 259 no
// more sub-keys, other Win32 codes on failure.
std::int32_t EnumSubKeyName(win::HKEY key, std::int32_t index, std::string& name, std::int32_t& nameLength);
// The sub-key names of an open key in enumeration order, by EnumSubKeyName: a name too long for its
// buffer is passed over; the end, or any other failure, ends the list.
std::vector<std::string> SubKeyNames(win::HKEY key);
// A value of HKEY_LOCAL_MACHINE\Software\KZM\<keyPath> (empty name: the default value) as text;
// "" when the key or the value is missing.
std::string ReadMachineValue(const std::string& keyPath, const std::string& valueName);
// A string value (without its closing NUL) or a 32-bit number; -1 and no value for other types;
// the query's failure code and no value when it is missing.
std::int32_t QueryRegValue(win::HKEY key, const std::string& valueName, com::Variant& value);

// Hand-off state ----------------------------------------------------------------------------------
// The hand-off file <user work folder>HVX_HVT.txt; computed (folders created) on the first call.
std::string GetHandOffFilePath();
// Normal attributes, then delete; every failure is ignored.
void DeleteFileQuietly(const std::string& path);
// Deletes the hand-off file, sets hand-off mode and empties the pending selection.
void ResetHandOff(bool& bHandOff);
// Trims the text in place; writes it as one quoted field (U+2019 as "'", U+2014 as "-", the double
// quote as "|") followed by CR LF; an empty text writes no file. Write failures raise.
void WriteHandOffFile(std::string& text);
bool HandOffMode();
std::string& PendingSelection();

// Window and system procedures ----------------------------------------------------------------------
// True: the window becomes topmost (result: the call's result); false: it stops being topmost (0).
// Never moved, sized, restored or activated.
std::int32_t SetTopMost(ui::HWND hwnd, bool topMost);
// reverse false: window B becomes the owner of window A; true: A becomes the owner of B.
void SetOwnerWindow(ui::HWND windowA, ui::HWND windowB, bool reverse);
// Loads a library; on failure the handle is null and the error code the system's last error.
win::HMODULE LoadLibraryWithError(const std::string& dllPath, std::int32_t& errorCode);
// Opens a web address: the second argument when given; else "OnTheWeb2" when the first is missing
// and "OnTheWeb3" when it is given.
void KZMOnTheWeb(const com::Variant& first = com::Variant::Missing(),
                 const com::Variant& second = com::Variant::Missing());
// The shell's "open" on an address (working folder "C:\", normal window); errors go to the error
// box under the source given.
void OpenWebAddress(const std::string& address, ui::HWND owner, const std::string& errorSource);
// Not empty, numeric, and rounded half to even at least 1. A value beyond the 16-bit range raises
// the overflow error (6).
bool IsPositiveNumber(const std::string& text);
bool IsRemoteDesktop();
// The host clean-up the broker client calls before it ends the process: nothing.
void AppCleanUp();

// A caught error: kept as the last-error pair, then logged and shown in the error box under source.
void ReportError(const std::string& source, const vb::Error& e);

// The end of the process (VB's End): does not return. A test that sets a hook sees the call instead,
// and the caller then goes on as if nothing had happened.
void EndKitraProcess();
void SetProcessEndHook(std::function<void()> hook);

}  // namespace basKZMKitra
