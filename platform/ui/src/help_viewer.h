// The process's one help window: a compiled help file's pages beside its contents and index.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/htmlhelp.h"

namespace ui::help {

// Shows the file (host path; windowsPath names it in the window's state) for one of the display
// commands, owned by the caller's window when it is a form of this process (it stays above it).
// Returns the window, or 0 when the file is no compiled help file.
HWND Show(const std::string& windowsPath, const std::string& hostPath, unsigned command, std::uintptr_t data,
          HWND caller = 0);
void CloseAll();
HWND Window();  // 0 when closed

HelpView CurrentView();
bool FollowLink(std::string_view text);
bool SelectEntry(std::string_view pane, std::string_view name);

}  // namespace ui::help
