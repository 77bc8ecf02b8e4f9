#include "linkopener/link_handler.h"

#include <optional>

#include "com/com.h"
#include "com/dispatch.h"
#include "linkopener/config_tethrix.h"
#include "linkopener/tethrix_app.h"
#include "linkopener/tethrix_dlg.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/shellexec.h"

namespace linkopener {
namespace {

char FirstCharacter(const std::string& text) { return text.empty() ? '\0' : text[0]; }

bool IsChosen(char location) { return location >= '1' && location <= '4'; }

}  // namespace

void CLinkHandler::ProcessLink(std::string_view link) {
  if (!IsReferenceLink(link)) return;
  LinkParts parts = SplitLinkParts(link);
  CTethrixApp* app = AfxGetTethrixApp();
  if (!app) return;
  for (;;) {
    char location = FirstCharacter(app->ReadLocation());
    if (location == '1') {
      OpenInReferenceLibrary(parts);
    } else if (location == '2') {
      if (parts.size() >= 2) {
        if (IsEnabledOnWeb(parts))
          OpenOnResearchSite(parts);
        else
          win::MsgBox(kNotEnabledForQuillnet, win::vbOKOnly | win::vbExclamation, kProgramName);
      }
    } else if (location == '3') {
      if (parts.size() >= 2) {
        if (IsEnabledOnWeb(parts))
          OpenOnResearchSite(parts);
        else
          OpenInReferenceLibrary(parts);
      }
    } else if (location != '4') {
      CConfigTethrix dlg(ui::GetDesktopWindow());
      if (dlg.DoModal() != IDOK) break;
      // The dialog has stored a choice; one that cannot be read back would be asked for ever.
      if (!IsChosen(FirstCharacter(app->ReadLocation()))) {
        win::MsgBox(kLocationNotSaved, win::vbOKOnly | win::vbExclamation, kProgramName);
        break;
      }
      continue;
    }
    break;
  }
  app->PostQuitMessage();
}

void CLinkHandler::OpenInReferenceLibrary(const LinkParts& parts) {
  // A link too short for the library contacts nobody.
  std::optional<LibraryRequest> request = BuildLibraryRequest(parts);
  if (!request) return;
  com::Object viewer;
  try {
    viewer = com::CreateObject(kViewerProgId);
  } catch (const vb::Error&) {
    win::MsgBox(kCannotCreateLibrary, win::vbOKOnly, kProgramName);
    return;
  }
  // Minimise, then restore the viewer's main window, so that it comes up in front at its size.
  if (ui::HWND h = ui::FindWindow(std::string_view(kViewerWindowClass), std::nullopt)) {
    ui::WindowPlacement placement;
    if (ui::GetWindowPlacement(h, &placement)) {
      placement.showCmd = ui::SW_SHOWMINIMIZED;
      ui::SetWindowPlacement(h, placement);
      placement.showCmd = ui::SW_RESTORE;
      ui::SetWindowPlacement(h, placement);
    }
  }
  SendLinkRequest(viewer, request->collection, request->book, request->identifier);
}

void CLinkHandler::OpenOnResearchSite(const LinkParts& parts) {
  CTethrixApp* app = AfxGetTethrixApp();
  std::string host = app ? app->ReadResearchHost() : std::string();
  if (host.empty()) host = kDefaultResearchHost;
  std::optional<std::string> address = BuildWebAddress(parts, host);
  if (!address) return;
  ui::HWND owner = 0;
  if (app && app->MainWindow()) owner = app->MainWindow()->hWnd();
  win::ShellExecute(owner, "open", *address, "", "", ui::SW_SHOWNORMAL);
}

bool CLinkHandler::SendLinkRequest(const com::Object& viewer, const std::string& collection, const std::string& book,
                                   const std::string& identifier) {
  try {
    return com::InvokeId(viewer, 1, com::DISPATCH_METHOD, {com::Arg(collection), com::Arg(book), com::Arg(identifier)})
        .ToBool();
  } catch (const vb::Error&) {
    return false;
  }
}

}  // namespace linkopener
