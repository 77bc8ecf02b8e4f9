#include "linkopener/tethrix_dlg.h"

#include "linkopener/config_tethrix.h"
#include "linkopener/tethrix_app.h"
#include "ui/controls.h"
#include "ui/windows.h"

namespace linkopener {

// CTethrixDlg ---------------------------------------------------------------------------------
CTethrixDlg::CTethrixDlg() : ui::Form("CTethrixDlg", kProgramName) {
  SetClassName("#32770");
  // the program icon, as the window's large and small icon
  SetIcon(ui::DrawnPicture(32, 32, "T"));
}

CTethrixDlg::~CTethrixDlg() {
  if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
}

bool CTethrixDlg::Form_QueryUnload(int mode) {
  // A user's close (WM_CLOSE) only hides the window while a client holds the automation object.
  if (mode == ui::vbFormControlMenu && m_pAutoProxy) {
    Hide();
    return true;
  }
  return false;
}

void CTethrixDlg::Form_Unload() {
  // the main window going away ends the program
  if (CTethrixApp* app = AfxGetTethrixApp(); app && app->MainWindow() == this) app->PostQuitMessage();
}

// CTethrixDlgAutoProxy ------------------------------------------------------------------------
CTethrixDlgAutoProxy::CTethrixDlgAutoProxy() : com::DispatchBase("Tethrix") {
  AddMethod(
      "ShowLinkConfig",
      [this](com::Args&) {
        ShowLinkConfig();
        return com::Variant();
      },
      {}, kDispIdShowLinkConfig);
  if (CTethrixApp* app = AfxGetTethrixApp()) {
    app->OleLockApp();
    if (CTethrixDlg* w = app->MainWindow()) {
      m_pDialog = w;
      w->m_pAutoProxy = this;
    }
  }
}

CTethrixDlgAutoProxy::~CTethrixDlgAutoProxy() {
  if (m_pDialog) m_pDialog->m_pAutoProxy = nullptr;
  if (CTethrixApp* app = AfxGetTethrixApp()) app->OleUnlockApp();
}

void CTethrixDlgAutoProxy::ShowLinkConfig() {
  {
    CConfigTethrix dlg(ui::GetDesktopWindow());
    dlg.DoModal();
  }
  // the server ends as soon as this call has returned
  if (CTethrixApp* app = AfxGetTethrixApp()) app->PostQuitMessage();
}

}  // namespace linkopener
