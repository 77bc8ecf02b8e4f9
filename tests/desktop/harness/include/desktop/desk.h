// A desktop test's machine: the screen, a fresh prefix with the sample installation on the private
// bus, real message boxes, and the steps a person takes there (start the suite from its shortcut,
// click a control or an item where it is drawn, pick a menu item), each waiting on what it causes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "desktop/processes.h"
#include "desktop/screen.h"
#include "e2e/harness.h"
#include "ui/automation.h"

namespace desktop {

inline const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
inline const std::string kArborix = kAddIns + "\\Arborix.exe";
inline const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
inline const std::string kWord = "C:\\Program Files\\Microsoft Office\\OFFICE11\\WINWORD.EXE";
inline const std::string kExcel = "C:\\Program Files\\Microsoft Office\\OFFICE11\\EXCEL.EXE";
inline const std::string kMainCaption = "KZM's Kitra";

// Whether a title bar is that of the host's document window whose Window.Caption is `caption`
// (Excel's names the application before it; Word's caption holds its name already).
inline bool IsDocumentTitle(const std::string& title, const std::string& caption) {
  return title == caption || title == "Microsoft Excel - " + caption;
}

using ui::automation::FormDriver;

class Desk {
 public:
  Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  Screen& screen() { return screen_; }
  e2e::Machine& machine() { return machine_; }
  std::string Host(const std::string& windowsPath) const { return machine_.prefix().host(windowsPath); }
  // The running processes of a program of the prefix.
  std::vector<int> Pids(const std::string& windowsPath) const;

  // Starts the desktop launcher as the shortcut does; the main window's driver once it is shown.
  // Raises (a test failure) when the launcher fails or no main window appears.
  FormDriver OpenMainWindow();
  // A shown form of any process, by caption (exact, or its start with prefix), waited for.
  std::optional<FormDriver> WaitForForm(const std::string& caption, int timeoutMs = 60000, bool prefix = false);
  // Whether a form of that caption is no longer shown, waited for.
  bool WaitForFormGone(const std::string& caption, int timeoutMs = 60000);

  // Where a control or an item of it is drawn (ui::automation::FormDriver::ScreenRect), waited for.
  Box Where(const FormDriver& form, const std::string& control, const std::string& item = {});
  // A real click at the middle of a control or item ("ctrl" and the like as modifiers), once the
  // form's process waits for input (half a minute at most) and its window stays put. When another window covers that place, the form's window is
  // brought to the front first, as a person does: a click on an uncovered part of its title bar.
  void Click(const FormDriver& form, const std::string& control, const std::string& item = {},
             const std::string& modifiers = "", int count = 1);
  // Whether the keys typed go to the form's window (it has the input focus of the screen), waited for.
  bool WaitForKeyboard(const FormDriver& form, int timeoutMs = 30000);
  // Opens a collapsed node of a tree control with a click on its expander, left of its text, and
  // waits until a child of it is shown.
  void ExpandNode(const FormDriver& form, const std::string& tree, const std::string& key, const std::string& child);
  // Picks an item of a menu of the menu bar of a toolbar control: clicks the menu's title, then the
  // item once the menu that opens draws it (a tool of the toolbar may be an item of the menu too).
  void Menu(const FormDriver& form, const std::string& toolbar, const std::string& menuId, const std::string& itemId);

  // Where a running host (its ProgID) draws a control of its command bars in the active window:
  // KitraUserActions.ScreenRect with the path as CommandBars::Click takes it (the bar's name, then
  // captions), waited for.
  Box WhereInHost(const std::string& progId, const std::vector<std::string>& path);
  // The same, asked once: an empty box when the host does not show it.
  Box InHostNow(const std::string& progId, const std::vector<std::string>& path, std::string* error = nullptr);
  // Clicks a button of a host's toolbar (the bar's name, then its caption) the way a person does:
  // where the bar draws it, else, when it lies behind the bar's overflow button at the bar's end,
  // a click on that button and then on the button in the drop-down that opens.
  void HostButton(const std::string& progId, const std::vector<std::string>& path);
  // Picks an item of a host's menus the way a person does: a click on the menu's title in the
  // menu bar, then on each item of the path in the menu that opens.
  void HostMenu(const std::string& progId, const std::vector<std::string>& path);

  // Waits until an area of the screen shows the same pixels twice in a row; its last image.
  QImage WaitForStill(const Box& area, int timeoutMs = 60000);
  // Saves an image as <build>/tests/desktop/shots/<name>.png; the path.
  std::string Save(const QImage& image, const std::string& name) const;

  // The message boxes shown so far (every process of the prefix).
  std::vector<win::MsgBoxRecord> Boxes() const { return machine_.Transcript(); }
  // The processes that ended with a crash or a failure since this machine was made, as
  // "name[pid]: status" lines (those the test reaped, and those a process of the test started and
  // reaped, from the prefix's record), and every sanitizer report of a process of the test, however deep, as
  // "name[pid]: sanitizer report" and its text. The machine's end fails the test with those that
  // no call returned (e2e::Machine::Failures).
  std::vector<std::string> Failures() const;

 private:
  // Waits until the form's process waits for input and its window is where the form draws itself.
  void Settle(const FormDriver& form);
  // Brings a form's window to the front when another window covers a place of it.
  void Uncover(const FormDriver& form, Box::Point p);

  Screen& screen_;
  mutable e2e::Machine machine_;
};

// Whether a form is shown; false once its process has ended too.
bool Shown(const FormDriver& form);
// A text as a test shows it: control characters as \xNN.
std::string Escaped(const std::string& text);
// Unique names for the shots of parameterised tests: the test's name with "/" made "-".
std::string ShotName(const std::string& what);

}  // namespace desktop
