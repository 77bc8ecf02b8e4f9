// The help viewer call: a record of every call, and the help window of the calling process.
#include "ui/htmlhelp.h"

#include <unistd.h>

#include <sstream>

#include "help_viewer.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/sysinfo.h"

namespace ui {

namespace {

std::string LogPath() { return win::PrefixDir() + "/help/calls.log"; }

void Record(const HelpCall& call) {
  std::string dir = win::PrefixDir() + "/help";
  win::CreateDirectory(win::WindowsPathOf(win::PrefixDir()));
  win::CreateDirectory(win::WindowsPathOf(dir));
  std::ostringstream line;
  line << win::records::Escape(call.process) << '\t' << call.command << '\t' << call.data << '\t' << call.caller << '\t'
       << call.result << '\t' << win::records::Escape(call.file) << '\n';
  win::records::AppendToLog(LogPath(), line.str());  // rotated at 1 MB
}

// The system's viewer says this of a file it cannot read.
void ReportUnreadable(const std::string& file) {
  win::MsgBox("Cannot open the file: mk:@MSITStore:" + file + ".", win::vbOKOnly | win::vbExclamation, "HTML Help");
}

HWND Open(const std::string& file, unsigned command, std::uintptr_t data, HWND caller) {
  win::DWORD attributes = win::GetFileAttributes(file);
  std::string full;
  if (attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    full = win::GetLongPathName(file);  // the stored spelling
  HWND window = full.empty() ? 0 : help::Show(full, win::HostPath(full), command, data, caller);
  if (!window) ReportUnreadable(file);
  return window;
}

}  // namespace

HWND HtmlHelpA(HWND caller, const char* file, unsigned command, std::uintptr_t data) {
  HelpCall call;
  call.process = win::AppTitle() + "[" + std::to_string(getpid()) + "]";
  call.command = command;
  call.file = file ? file : "";
  call.data = data;
  call.caller = caller;
  try {
    if (command == HH_CLOSE_ALL) {
      help::CloseAll();
    } else if (command == HH_DISPLAY_TOPIC || command == HH_DISPLAY_TOC || command == HH_DISPLAY_INDEX ||
               command == HH_HELP_CONTEXT) {
      if (file && *file) call.result = Open(file, command, data, caller);
    }
  } catch (...) {
    call.result = 0;
  }
  try {
    Record(call);
  } catch (...) {
  }
  return call.result;
}

std::vector<HelpCall> ReadHelpCalls() {
  std::vector<HelpCall> out;
  const std::string data = win::records::ReadLog(LogPath());
  std::istringstream in(data);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t pos = 0;
    for (size_t tab; (tab = line.find('\t', pos)) != std::string::npos; pos = tab + 1) f.push_back(line.substr(pos, tab - pos));
    f.push_back(line.substr(pos));
    if (f.size() < 6) continue;
    HelpCall c;
    c.process = win::records::Unescape(f[0]);
    c.command = static_cast<unsigned>(std::stoul(f[1]));
    c.data = static_cast<std::uintptr_t>(std::stoull(f[2]));
    c.caller = static_cast<HWND>(std::stoul(f[3]));
    c.result = static_cast<HWND>(std::stoul(f[4]));
    c.file = win::records::Unescape(f[5]);
    out.push_back(c);
  }
  return out;
}

void ClearHelpCalls() { win::records::RemoveLog(LogPath()); }

std::vector<HWND> OpenHelpWindows() {
  if (HWND h = help::Window()) return {h};
  return {};
}

HelpView CurrentHelpView() { return help::CurrentView(); }
bool FollowHelpLink(std::string_view text) { return help::FollowLink(text); }
bool SelectHelpEntry(std::string_view pane, std::string_view name) { return help::SelectEntry(pane, name); }

}  // namespace ui
