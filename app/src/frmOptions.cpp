/*
 * Options dialog for view, splash and menu settings plus a link location command. The caller calls
 * SetOptionValues before showing the window, Form_Load copies the values into the controls and
 * Form_Unload reads them back unless the dialog was cancelled. GetOptionValues then returns them.
 * KZMKitraOptionsDialog runs this order modally and saves the settings and rebuilds the tree only
 * when the dialog was not cancelled. includeAllOfferings and showViewOnTB have no controls, so
 * they pass through unchanged.
 */
#include "app/frmOptions.h"

#include <memory>
#include <optional>

#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "shared/branding.h"
#include "vb/error.h"

namespace {

// Dispatch member invoked on the created object by Set Location.
constexpr com::DispId kDispIdShowLinkConfig = 1;

}  // namespace

// The two option buttons form one group. Their values are read only at unload, so they have no
// handlers.
frmOptions::frmOptions() : ui::Form("frmOptions", "KZM's Kitra Options") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(448, 330);
  AddControl(ui::ControlKind::Label, "lblViewSettings", "View Settings").Move(12, 10, 416, 18);
  AddControl(ui::ControlKind::OptionButton, "optViewCurrentOnly", "View &current Kitra in the list")
      .Move(24, 32, 404, 20);
  AddControl(ui::ControlKind::OptionButton, "optViewCurrentPlusPrior",
             "View all Kitra in the list including &prior versions")
      .Move(24, 56, 404, 20);
  AddControl(ui::ControlKind::Label, "lblProgramSettings", "Program Settings").Move(12, 88, 416, 18);
  AddControl(ui::ControlKind::CheckBox, "chkDisplaySplash", "Di&splay KZM's Kitra splash screen when program starts")
      .Move(24, 110, 404, 20);
  AddControl(ui::ControlKind::CheckBox, "chkKZMMenuState", "Show the KZM &menu in Excel or Word for non-KZM documents")
      .Move(24, 134, 420, 20);  // wide enough for the sister company's name
  AddControl(ui::ControlKind::Label, "Label1", "Content Settings").Move(12, 166, 416, 18);
  AddControl(ui::ControlKind::Label, "lblSetLocation",
             "Click the Set Location button to set your preferred location of reference material.")
      .Move(24, 188, 290, 40);
  (*this)["lblSetLocation"].Let("WordWrap", true);
  AddControl(ui::ControlKind::CommandButton, "cmdSetLocation", "Set &Location").Move(324, 190, 104, 28);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(122, 288, 96, 28);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(226, 288, 96, 28);
  cancel.Let("Cancel", true);
  AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help").Move(332, 288, 96, 28);

  ok.OnClick([this] { cmdOK_Click(); });
  cancel.OnClick([this] { cmdCancel_Click(); });
  (*this)["cmdHelp"].OnClick([this] { cmdHelp_Click(); });
  (*this)["cmdSetLocation"].OnClick([this] { cmdSetLocation_Click(); });
}

// Must be called before the window loads, because Form_Load reads these members.
void frmOptions::SetOptionValues(bool currentOnly, bool includeAllOfferings, bool displaySplash, bool menuOn,
                                 bool showViewOnTB) {
  m_bCurrentOnly = currentOnly;
  m_bIncludeAllOfferings = includeAllOfferings;
  m_bDisplaySplash = displaySplash;
  m_bMenuOn = menuOn;
  m_bShowViewOnTB = showViewOnTB;
}

void frmOptions::GetOptionValues(bool& cancelled, bool& currentOnly, bool& includeAllOfferings, bool& displaySplash,
                                 bool& menuOn, bool& showViewOnTB) const {
  cancelled = m_bCancelled;
  currentOnly = m_bCurrentOnly;
  includeAllOfferings = m_bIncludeAllOfferings;
  displaySplash = m_bDisplaySplash;
  menuOn = m_bMenuOn;
  showViewOnTB = m_bShowViewOnTB;
}

void frmOptions::Form_Load() {
  if (m_bCurrentOnly)
    (*this)["optViewCurrentOnly"].Let("Value", true);
  else
    (*this)["optViewCurrentPlusPrior"].Let("Value", true);
  (*this)["chkDisplaySplash"].Let("Value", static_cast<std::int16_t>(m_bDisplaySplash ? 1 : 0));
  (*this)["chkKZMMenuState"].Let("Value", static_cast<std::int16_t>(m_bMenuOn ? 1 : 0));
  basBranding::BrandForm(*this);
}

// Closing from the control menu counts as a cancel. The function returns false in every case.
bool frmOptions::Form_QueryUnload(int mode) {
  if (mode == ui::vbFormControlMenu) m_bCancelled = true;
  return false;
}

// The plus-prior button is not read, because its state follows from current-only being false.
void frmOptions::Form_Unload() {
  if (m_bCancelled) return;
  // A checkbox counts as on only at a Value of 1.
  m_bCurrentOnly = (*this)["optViewCurrentOnly"].Get("Value").ToBool();
  m_bDisplaySplash = (*this)["chkDisplaySplash"].Get("Value").ToLong() == 1;
  m_bMenuOn = (*this)["chkKZMMenuState"].Get("Value").ToLong() == 1;
}

void frmOptions::cmdOK_Click() { Unload(ui::vbFormCode); }

void frmOptions::cmdCancel_Click() {
  m_bCancelled = true;
  Unload(ui::vbFormCode);
}

void frmOptions::cmdHelp_Click() { basKZMKitra::ShowMainHelp(); }

// The object is created from its class ID and released after the call, so nothing stays alive
// between clicks.
void frmOptions::cmdSetLocation_Click() {
  // A missing or failing link opener is reported; it never ends the program.
  try {
    com::Object tethrix = com::CreateObjectFromClsid(kTethrixApplicationClsid);
    com::InvokeId(tethrix, kDispIdShowLinkConfig, com::DISPATCH_METHOD, {});
    tethrix.Reset();
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmOptions.cmdSetLocation_Click", e);
  }
}

// Show blocks until the modal window closes, so the values are read after the user has finished.
void KZMKitraOptionsDialog(const std::function<void()>& rebuildTree) {
  try {
    ::MousePointer().SetIgnoreMainWindow(true);
    auto options = std::make_unique<frmOptions>();
    basKZMKitra::AppSettings& s = basKZMKitra::Settings();
    options->SetOptionValues(s.showCurrentOnly, s.includeAllOfferings, s.displaySplash, s.menuOn, s.showViewOnTB);
    TemplateTree* main = basKZMKitra::MainWindow();
    // Owned by the main window when one exists, otherwise by no window.
    options->Show(ui::vbModal, main ? main->hWnd() : 0);
    ::MousePointer().SetIgnoreMainWindow(false);
    // values starts as a copy of the current settings, and every field is then overwritten from
    // the dialog.
    bool cancelled = true;
    basKZMKitra::AppSettings values = s;
    options->GetOptionValues(cancelled, values.showCurrentOnly, values.includeAllOfferings, values.displaySplash,
                             values.menuOn, values.showViewOnTB);
    // Unloads the window if it is still loaded after Show returns.
    if (options->IsLoaded()) options->Unload(ui::vbFormCode);
    options.reset();
    // Only a confirmed dialog replaces and saves the settings and runs the rebuild callback, when
    // one was given.
    if (!cancelled) {
      s = values;
      basKZMKitra::SaveSettings();
      if (rebuildTree) rebuildTree();
    }
  } catch (const vb::Error& e) {
    // the main window's handling is never left switched off
    ::MousePointer().SetIgnoreMainWindow(false);
    basKZMKitra::ReportError("TemplateTree.KZMKitraOptionsDialog", e);
  }
}
