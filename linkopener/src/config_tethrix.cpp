#include "linkopener/config_tethrix.h"

#include "linkopener/tethrix_app.h"
#include "ui/controls.h"
#include "ui/dialogunits.h"
#include "ui/formwindow.h"
#include "ui/windows.h"
#include "win/msgbox.h"
#include "win/sysinfo.h"

namespace linkopener {
namespace {

struct Item {
  ui::ControlKind kind;
  const char* name;
  int id;
  const char* text;
  int x, y, w, h;
};

constexpr const char* kIntro =
    "Please choose a method to access your reference materials. If you do not currently own a license to any of "
    "these products, please choose \"None\".";
constexpr const char* kLater =
    "Note: To change these options later, navigate to Tools | Options in the main KZM Kitra application or "
    "navigate to KZM | Content Settings in your Office application.";

const Item kItems[] = {
    {ui::ControlKind::Label, "lblIntro", -1, kIntro, 7, 7, 221, 24},
    {ui::ControlKind::OptionButton, "radLibrary", 1000, "&KZM's Reference Library", 18, 33, 146, 10},
    {ui::ControlKind::Label, "lblLibraryNote", 1006, "(Requires a valid Master Password)", 26, 42, 141, 9},
    {ui::ControlKind::OptionButton, "radWeb", 1001, "&NVQ Quillnet", 17, 54, 141, 10},
    {ui::ControlKind::Label, "lblWebNote", 1007,
     "(Requires a valid Quillnet login) Note:Only valid for KZM Kitra released after April 2005.", 25, 63, 203, 13},
    {ui::ControlKind::CheckBox, "chkBackup", 1003, "Reference &Library as backup", 26, 79, 139, 10},
    {ui::ControlKind::Label, "lblBackupNote", 1009,
     "(Use KZM's Reference Library if the content is not enabled for Quillnet.)", 35, 89, 192, 8},
    {ui::ControlKind::OptionButton, "radNone", 1002, "&None", 17, 99, 33, 10},
    {ui::ControlKind::Label, "lblNoneNote", 1010,
     "(Choose this option if you are not licensed to any of the above products. You will not receive this prompt "
     "again.)",
     25, 108, 203, 15},
    {ui::ControlKind::Label, "lblLater", -1, kLater, 7, 127, 221, 25},
    {ui::ControlKind::CommandButton, "cmdOK", 1, "&OK", 7, 159, 50, 14},
    {ui::ControlKind::CommandButton, "cmdCancel", 2, "&Cancel", 178, 159, 50, 14},
};

}  // namespace

CConfigTethrix::CConfigTethrix(ui::HWND parent) : ui::Form(kFormName, kCaption), m_parent(parent) {
  SetClassName("#32770");
  ui::DialogLayout dlg(*this, "Microsoft Sans Serif", 10, 235, 180);
  for (const Item& item : kItems) {
    ui::Control& c = dlg.Place(AddControl(item.kind, item.name, item.text), item.x, item.y, item.w, item.h);
    if (item.id >= 0) c.Let("Tag", std::to_string(item.id));
    // The labels with an ID are the Forms 2.0 labels: their captions have a font of their own and
    // show "&" as it is.
    if (item.kind == ui::ControlKind::Label && item.id >= 0) {
      c.Let("FontName", std::string("Microsoft Sans Serif"));
      c.Let("FontSize", 8.0);
      c.Let("UseMnemonic", false);
    }
  }
  (*this)["cmdOK"].Let("Default", true);
  (*this)["cmdCancel"].Let("Cancel", true);
  for (const char* radio : {"radLibrary", "radWeb", "radNone"}) (*this)[radio].OnClick([this] { OnRadio(); });
  (*this)["cmdOK"].OnClick([this] { OnOK(); });
  (*this)["cmdCancel"].OnClick([this] { OnCancel(); });
}

CConfigTethrix::~CConfigTethrix() { Unload(); }

int CConfigTethrix::DoModal() {
  m_nResult = IDCANCEL;
  // A top-level window whose parent is the desktop has no owner.
  Show(ui::vbModal, m_parent == ui::GetDesktopWindow() ? 0 : m_parent);
  if (IsLoaded()) Unload();
  return m_nResult;
}

void CConfigTethrix::Form_Load() {
  ui::SetWindowStyle(*this, ui::WS_CAPTION);  // no system menu, so no close box
  ui::SetWindowExStyle(*this, ui::WS_EX_CLIENTEDGE);
  m_bInitializing = true;
  CTethrixApp* app = AfxGetTethrixApp();
  m_strLocation = app ? app->ReadLocation() : std::string();
  m_strVersion = app ? app->ReadLibraryVersion() : std::string();
  ui::Control& library = (*this)["radLibrary"];
  ui::Control& web = (*this)["radWeb"];
  ui::Control& none = (*this)["radNone"];
  ui::Control& backup = (*this)["chkBackup"];
  if (m_strVersion.empty()) {
    library.SetEnabled(false);
    backup.SetEnabled(false);
    m_bInstalled = false;
  } else {
    m_bInstalled = true;
  }
  backup.SetEnabled(false);
  switch (m_strLocation.empty() ? '\0' : m_strLocation[0]) {
    case '1':
      if (m_bInstalled) library.Let("Value", true);
      break;
    case '2':
      web.Let("Value", true);
      if (m_bInstalled) {
        backup.SetEnabled(true);
        backup.Let("Value", static_cast<std::int16_t>(0));
      }
      break;
    case '3':
      web.Let("Value", true);
      if (m_bInstalled) {
        backup.SetEnabled(true);
        backup.Let("Value", static_cast<std::int16_t>(1));
      }
      break;
    case '4': none.Let("Value", true); break;
    default: break;
  }
  m_bInitializing = false;
}

void CConfigTethrix::Form_Activate() {
  // Centre on the screen, show, bring to the top and restore, so that the dialog comes to the
  // front although its program runs in the background.
  ui::HWND h = hWnd();
  ui::WindowPlacement p;
  int cx = win::GetSystemMetrics(win::SM_CXSCREEN), cy = win::GetSystemMetrics(win::SM_CYSCREEN);
  if (cx > 0 && cy > 0 && ui::GetWindowPlacement(h, &p)) {
    int w = p.normalPosition.right - p.normalPosition.left, hgt = p.normalPosition.bottom - p.normalPosition.top;
    if (w > 0 && hgt > 0) {
      p.normalPosition.left = (cx - w) / 2;
      p.normalPosition.top = (cy - hgt) / 2;
      p.normalPosition.right = p.normalPosition.left + w;
      p.normalPosition.bottom = p.normalPosition.top + hgt;
      p.showCmd = ui::SW_SHOWNORMAL;
      ui::SetWindowPlacement(h, p);
    }
  }
  ui::BringWindowToTop(h);
  if (ui::IsIconic(h)) ui::ShowWindow(h, ui::SW_RESTORE);
}

bool CConfigTethrix::Form_QueryUnload(int mode) {
  // closing the window from outside is Cancel
  if (mode == ui::vbFormControlMenu) m_nResult = IDCANCEL;
  return false;
}

void CConfigTethrix::OnRadio() {
  if (m_bInitializing) return;
  ui::Control& backup = (*this)["chkBackup"];
  if ((*this)["radWeb"].Get("Value").ToBool()) {
    if (m_bInstalled) backup.SetEnabled(true);
  } else {
    backup.Let("Value", static_cast<std::int16_t>(0));
    backup.SetEnabled(false);
  }
}

void CConfigTethrix::OnOK() {
  bool library = (*this)["radLibrary"].Get("Value").ToBool();
  bool web = (*this)["radWeb"].Get("Value").ToBool();
  bool none = (*this)["radNone"].Get("Value").ToBool();
  bool backup = (*this)["chkBackup"].Get("Value").ToInteger() == 1;
  std::string value;
  if (library)
    value = "1";
  else if (web && !backup)
    value = "2";
  else if (web && backup)
    value = "3";
  else if (none)
    value = "4";
  else {
    win::MsgBox(kPleaseMakeSelection, win::vbOKOnly | win::vbExclamation, kProgramName);
    return;
  }
  CTethrixApp* app = AfxGetTethrixApp();
  if (!app || !app->WriteLocation(value)) {
    // Nothing was stored: say so, and end as Cancel does (a caller would otherwise ask again).
    win::MsgBox(kLocationNotSaved, win::vbOKOnly | win::vbExclamation, kProgramName);
    EndDialog(IDCANCEL);
    return;
  }
  EndDialog(IDOK);
}

void CConfigTethrix::OnCancel() { EndDialog(IDCANCEL); }

void CConfigTethrix::EndDialog(int result) {
  m_nResult = result;
  Hide();
}

}  // namespace linkopener
