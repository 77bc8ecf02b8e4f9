#include "shared/errorlog.h"

#include <string>

#include "commonlib.h"
#include "report.h"
#include "shared/branding.h"
#include "ui/pointer.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/msgbox.h"
#include "win/unasked_end.h"

namespace ErrorLogging {

namespace {

thread_local bool g_boxOpen = false;
thread_local ErrorInfo g_lastErrorPair;
bool g_mainApplication = false;

std::string ErrorText(long number, const std::string& description) {
  if (number == 0) return {};
  return "Error " + std::to_string(number) + " - " + description;
}

struct BoxOpenGuard {
  BoxOpenGuard() { g_boxOpen = true; }
  ~BoxOpenGuard() { g_boxOpen = false; }
  BoxOpenGuard(const BoxOpenGuard&) = delete;
  BoxOpenGuard& operator=(const BoxOpenGuard&) = delete;
};

ErrorInfo ErrorInForce(const std::optional<ErrorInfo>& error) {
  if (error) return *error;
  if (g_mainApplication) return g_lastErrorPair;
  const vb::ErrObject& err = vb::Err();
  return ErrorInfo{err.Number, err.Description};
}

void LogLine(const std::optional<std::string>& source, const std::string& errorText) {
  if (source)
    LogError(*source + " " + errorText);
  else
    LogError(errorText);
}

}  // namespace

void UseMainApplicationRules(bool on) { g_mainApplication = on; }
void SetLastErrorPair(long number, const std::string& description) { g_lastErrorPair = ErrorInfo{number, description}; }
ErrorInfo LastErrorPair() { return g_lastErrorPair; }

void ShowError(const std::optional<std::string>& source, const std::optional<std::string>& message, bool noBox,
               const std::optional<ErrorInfo>& error) {
  // A call while the box is open (its message loop serves a timer, a call) is dropped: a handler
  // that keeps failing cannot stack boxes or fill the log behind the open box.
  if (g_boxOpen) return;
  BoxOpenGuard guard;
  int pointer = ui::vbDefault;
  try {
    if (g_mainApplication) {
      pointer = ui::ScreenMousePointer();
      ui::SetScreenMousePointer(ui::vbDefault);
    }
  } catch (...) {
  }
  try {
    ErrorInfo e = ErrorInForce(error);
    std::string errorText = ErrorText(e.number, e.description);
    if (!(g_mainApplication && noBox)) LogLine(source, errorText);
    if (!noBox) {
      std::string text = message && !message->empty() ? *message : errorText;
      if (!(message && !message->empty()) && !g_mainApplication && e.number != 0 && e.description.empty())
        text = "Error " + std::to_string(e.number) + " - There is no error description available.";
      std::string title = basBranding::kDefaultTitle;
      if (source && !message) title += ":  " + *source;
      if (text.empty()) text = "There is no error number and description available.";
      basBranding::MsgBoxOptions options;
      options.buttons = win::vbInformation;
      options.title = title;
      basBranding::BrandedMsgBox(text, options);
    }
  } catch (...) {
  }
  try {
    if (g_mainApplication) ui::SetScreenMousePointer(pointer);
  } catch (...) {
  }
}

void LogError(const std::string& message) {
  vb::ErrObject saved = vb::Err();
  try {
    std::string docs;
    if (bGetMyDocPathVB(docs)) {
      std::string folder = AppendPath(docs, std::string(kWorkFolderTail));
      MakeDirs(folder);
      vb::DateTime now = vb::Now();
      std::string line = basBranding::GetCompanyID() + " " + vb::FormatDateTime(now, vb::vbShortDate) + " " +
                         vb::FormatDateTime(now, vb::vbLongTime) + " " + message + "\r\n";
      win::records::AppendToLog(win::HostPath(folder + kErrorLogName), line);  // rotated at 1 MB
    }
  } catch (...) {
  }
  vb::Err() = saved;
}

void LogUnaskedEnds() {
  try {
    std::string path = GetErrorLogPath();
    if (path.empty()) return;
    std::string program = win::GetModuleFileName();
    program = program.substr(program.find_last_of("\\/") + 1);
    win::LogUnaskedEnds(path, basBranding::GetCompanyID() + " ", program + " ended unexpectedly: ");
  } catch (...) {
  }
}

std::string GetErrorLogPath() {
  std::string path;
  if (!bGetMyDocPathVB(path, std::string(kWorkFolderTail))) return {};
  return path + kErrorLogName;
}

bool bGetMyDocPathVB(std::string& path, const std::optional<std::string>& tail, bool createFolders) {
  std::string buffer(1024, ' ');
  buffer.push_back('\0');
  auto fn = shared_detail::BindGetMyDocPath();
  if (!fn || !fn(0, buffer.data())) {
    path.clear();
    return false;
  }
  path = AppendPath(buffer, tail);
  if (createFolders) MakeDirs(path);
  return true;
}

std::string AppendPath(const std::string& baseIn, const std::optional<std::string>& tailIn) {
  std::string base = basBranding::TrimAtNull(baseIn);
  if (!tailIn) return base;
  std::string tail = *tailIn;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  if (!tail.empty() && tail.front() == '\\') tail.erase(0, 1);
  return base + "\\" + tail;
}

}  // namespace ErrorLogging

namespace shared_detail {

void Report(const std::string& source, const std::optional<std::string>& message, const vb::Error& error) {
  vb::SetLastErr(error);
  ErrorLogging::SetLastErrorPair(error.number(), error.description());
  ErrorLogging::ShowError(source, message);
}

}  // namespace shared_detail
