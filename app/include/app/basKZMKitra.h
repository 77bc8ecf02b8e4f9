// basKZMKitra: the main application's process-wide state and its small shared services: the main
// window reference, the settings held in memory, the hand-off state and file, the version text,
// the help, the web addresses, and the window and system procedures that many windows use.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "com/variant.h"
#include "ui/windows.h"
#include "win/library.h"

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
// The same into the application state.
void LoadSettings();

// The update flag: set while the main window changes its own tools or rebuilds its tree.
extern bool g_bToolsUpdating;

// "Version <major>.<minor>.0.<revision>" of the running program, also stored under "Version".
std::string sGetAppVersion();
// Opens the help file at its table of contents.
void ShowMainHelp();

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

// The end of the process (VB's End): does not return. A test that sets a hook sees the call instead,
// and the caller then goes on as if nothing had happened.
void EndKitraProcess();
void SetProcessEndHook(std::function<void()> hook);

}  // namespace basKZMKitra
