// The compiled-help viewer call (HtmlHelpA) with the commands the suite uses.
//
// Every call is recorded in <prefix>/help/calls.log, so that a test can see which help a user was
// shown in any process. A display call opens the calling process's one help window (or reuses it,
// switching files when another is asked for): the file's pages beside its contents and index, titled
// with the file's title. HH_DISPLAY_TOPIC shows the default topic, HH_HELP_CONTEXT the topic the
// file maps the number to (the default topic when it maps none), HH_DISPLAY_TOC and HH_DISPLAY_INDEX
// bring their pane to the front. A file that is missing or no compiled help file opens nothing,
// gives 0 and says so in a message box, as the system's viewer does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/windows.h"

namespace ui {

constexpr unsigned HH_DISPLAY_TOPIC = 0;
constexpr unsigned HH_DISPLAY_TOC = 1;
constexpr unsigned HH_DISPLAY_INDEX = 2;
constexpr unsigned HH_HELP_CONTEXT = 15;
constexpr unsigned HH_CLOSE_ALL = 18;

// Returns the help window, 0 when nothing was opened (HH_CLOSE_ALL always gives 0). data is the
// context number for HH_HELP_CONTEXT, else ignored. file may be null (HH_CLOSE_ALL).
HWND HtmlHelpA(HWND caller, const char* file, unsigned command, std::uintptr_t data);

struct HelpCall {
  std::string process;  // program title and pid, "Arborix[1234]"
  unsigned command = 0;
  std::string file;
  std::uintptr_t data = 0;
  HWND caller = 0;
  HWND result = 0;
};
std::vector<HelpCall> ReadHelpCalls();
void ClearHelpCalls();

// The help windows this process has open (for tests): their handles.
std::vector<HWND> OpenHelpWindows();

// What the help window shows, for tests.
struct HelpEntry {
  std::string name;
  std::string local;  // the topic, as the file writes it
  int depth = 0;      // 0 for the outermost list
};
struct HelpView {
  bool open = false;
  std::string file;   // as the caller named it, in its stored spelling
  std::string title;  // the window's
  std::string topic;  // the page on show, its path inside the file ("topics/welcome.htm")
  std::string pane;   // "Contents" or "Index"
  std::string pageText;
  std::vector<HelpEntry> contents, index;
};
HelpView CurrentHelpView();
// As a click: the link of the page on show whose text is text; false when there is none.
bool FollowHelpLink(std::string_view text);
// As a double-click on an entry of pane ("Contents" or "Index") named name.
bool SelectHelpEntry(std::string_view pane, std::string_view name);

}  // namespace ui
