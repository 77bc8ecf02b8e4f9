// The compiled-help viewer call (HtmlHelpA) with the commands the suite uses.
//
// Every call is recorded in <prefix>/help/calls.log, so that a test can see which help a user was
// shown in any process. A call for a file that exists opens (or reuses) a help window of the calling
// process, titled with the file's name and showing the requested part; a missing file opens nothing
// and gives 0. The viewer never reports its failures.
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

}  // namespace ui
