/*
 * Starts a program with a show-window mode chosen from the window style and returns its process id
 * as a double. An unknown style raises 5 before anything starts. A failed start raises 53 or 76
 * for file or path not found, and 5 otherwise.
 */
#include "vb/shell.h"

#include "vb/error.h"
#include "win/process.h"

namespace vb {

double Shell(std::string_view pathName, int windowStyle) {
  int show = 0;
  switch (windowStyle) {
    case vbHide: show = win::SW_HIDE; break;
    case vbNormalFocus: show = win::SW_SHOWNORMAL; break;
    case vbMinimizedFocus: show = win::SW_SHOWMINIMIZED; break;
    case vbMaximizedFocus: show = win::SW_SHOWMAXIMIZED; break;
    case vbNormalNoFocus: show = win::SW_SHOWNOACTIVATE; break;
    case vbMinimizedNoFocus: show = win::SW_SHOWMINNOACTIVE; break;
    default: Raise(5);
  }
  win::DWORD pid = win::StartProgram(pathName, show);
  if (pid != 0) return static_cast<double>(pid);
  switch (win::GetLastError()) {
    case win::ERROR_FILE_NOT_FOUND: Raise(53);
    case win::ERROR_PATH_NOT_FOUND: Raise(76);
    default: Raise(5);
  }
}

}  // namespace vb
