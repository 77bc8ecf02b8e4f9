#include "app/frmSaveFolderDialog.h"

#include "app/basKZMKitra.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "shared/help.h"
#include "ui/app.h"
#include "ui/folderview.h"
#include "ui/formwindow.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace {

constexpr const char* kFolderSetting = "DocumentFolder";
constexpr int kKeyX = 88;
// The help topic of the dialog (its Help button and F1).
constexpr int kHelpContext = 1;

// A folder exists: tested without its trailing backslashes (a drive root keeps its own).
bool FolderExists(std::string folder) {
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return basBranding::FileExists(folder, 16);
}

}  // namespace

frmSaveFolderDialog::frmSaveFolderDialog()
    : ui::Form("frmSaveFolderDialog", "Documents - Select a Folder to Store Documents") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(460, 470);
  SetStartUpPosition(ui::vbStartUpScreen);
  ui::Control& frame = AddControl(ui::ControlKind::Frame, "fraInstructions", " Instructions ");
  frame.Move(8, 8, 444, 118);
  AddControl(ui::ControlKind::Label, "lblInstructions",
             "The Document Folder field is the location where KZM's Kitra will save new documents.", &frame)
      .Move(10, 18, 424, 30);
  AddControl(ui::ControlKind::Label, "lblInstructions1",
             "1. To select an existing document folder, select from the tree below and then OK.", &frame)
      .Move(10, 50, 424, 30);
  AddControl(ui::ControlKind::Label, "lblInstructions2",
             "2. To create a new document folder, type in the path and folder name and select Create Folder button "
             "below then OK.",
             &frame)
      .Move(10, 82, 424, 32);
  for (const char* label : {"lblInstructions", "lblInstructions1", "lblInstructions2"})
    (*this)[label].Let("WordWrap", true);
  AddControl(ui::ControlKind::Label, "lblFolderSelection", "Document Folder &Selection").Move(8, 134, 300, 18);
  AddControl(ui::ControlKind::FolderView, "fldrDocumentFolder").Move(8, 154, 444, 180);
  AddControl(ui::ControlKind::Label, "lblDocumentFolder", "Document &Folder").Move(8, 342, 300, 18);
  AddControl(ui::ControlKind::TextBox, "txtDocumentFolder").Move(8, 362, 444, 22);
  AddControl(ui::ControlKind::CommandButton, "cmdCreate", "&Create Folder").Move(8, 396, 104, 28);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(176, 396, 88, 28);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(270, 396, 88, 28);
  cancel.Let("Cancel", true);
  AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help").Move(364, 396, 88, 28);
  sbProgress.AddPanel().SetAutoSize(ui::sbrSpring);
  sbProgress.SetAlign(ui::vbAlignBottom);

  (*this)["cmdCreate"].OnClick([this] { cmdCreate_Click(); });
  ok.OnClick([this] { cmdOK_Click(); });
  cancel.OnClick([this] { cmdCancel_Click(); });
  (*this)["cmdHelp"].OnClick([this] { cmdHelp_Click(); });
  ui::Control& view = (*this)["fldrDocumentFolder"];
  view.OnChange([this] {
    if (!m_bReact) return;
    (*this)["txtDocumentFolder"].SetText((*this)["fldrDocumentFolder"].Get("Path").ToString());
    Status("");
  });
  view.OnGotFocus([this] { m_bFolderViewFocus = true; });
  view.OnLostFocus([this] { m_bFolderViewFocus = false; });
}

bool frmSaveFolderDialog::IsWithinFolder(const std::string& folder, const std::string& within) {
  return basBranding::IsWithinFolder(folder, within);
}

void frmSaveFolderDialog::Form_Load() {
  ui::SetHelpContextID(*this, kHelpContext);
  basBranding::BrandForm(*this);
  sbProgress.Attach(*this);
  // No folder can be cut from the view.
  ui::OnFormKeyDown(*this, [this](int& keyCode, int& shift) {
    if (keyCode == kKeyX && shift == ui::vbCtrlMask && m_bFolderViewFocus) {
      keyCode = 0;
      shift = 0;
    }
  });
}

void frmSaveFolderDialog::Form_Activate() {
  bOK = false;
  m_sFilePath.clear();
  std::string remembered =
      basBranding::GetSettingString(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, kFolderSetting, "");
  (*this)["txtDocumentFolder"].SetText(remembered);
  try {
    if (!remembered.empty()) (*this)["fldrDocumentFolder"].Let("Path", remembered);
  } catch (const vb::Error&) {
  }
  SyncFolderView(true);
}

void frmSaveFolderDialog::SyncFolderView(bool myDocumentsDefault) {
  m_bReact = myDocumentsDefault;
  ui::Control& view = (*this)["fldrDocumentFolder"];
  std::string text = (*this)["txtDocumentFolder"].Text();
  try {
    if (!text.empty()) {
      ui::FolderViewOf(view).Refresh();
      ui::DoEvents();
      view.Let("Path", text);
    } else if (myDocumentsDefault) {
      view.Let("Path", SpecialFolderCode::GetSpecialFolder(win::CSIDL_PERSONAL));
      ui::DoEvents();
      (*this)["txtDocumentFolder"].SetText(view.Get("Path").ToString());
    }
  } catch (const vb::Error&) {
  }
  m_bReact = true;
  try {
    view.SetFocus();
  } catch (const vb::Error&) {
  }
}

void frmSaveFolderDialog::Status(const std::string& text) { sbProgress.Panel(1).SetText(text); }

void frmSaveFolderDialog::cmdCreate_Click() {
  ui::Control& box = (*this)["txtDocumentFolder"];
  std::string folder = vb::Trim(box.Text());
  box.SetText(folder);
  if (folder.empty()) {
    Status(" To create a folder, select then edit the Document Folder text then click Create Folder.");
    return;
  }
  if (FolderExists(folder)) {
    Status(
        " Document folder already exists. To create a new folder, edit the text in the Document Folder field then "
        "click Create Folder.");
    return;
  }
  ErrorLogging::MakeDirs(folder);
  if (!FolderExists(folder)) {
    // A read-only parent or a drive that is not there.
    basBranding::BrandedMsgBox("The document folder below could not be created:\r\n\r\n" + folder, win::vbInformation);
    Status(" The document folder could not be created. Please select or type another folder.");
    return;
  }
  Status(" The document folder has been created.");
  SyncFolderView(false);
}

void frmSaveFolderDialog::cmdOK_Click() {
  ui::Control& box = (*this)["txtDocumentFolder"];
  std::string folder = vb::Trim(box.Text());
  box.SetText(folder);
  if (folder.empty()) {
    Status(" Please select a document folder.");
    return;
  }
  if (!FolderExists(folder)) {
    Status(
        " The document folder does not exist. To create a folder, edit the Document Folder text then click Create "
        "Folder.");
    return;
  }
  if (!ValidateFolder(folder)) return;
  m_sFilePath = folder;
  Hide();
  bOK = true;
}

bool frmSaveFolderDialog::ValidateFolder(const std::string& folder) {
  try {
    if (IsWithinFolder(folder, SpecialFolderCode::GetSpecialFolder(win::CSIDL_INTERNET_CACHE))) {
      basBranding::BrandedMsgBox("Your document folder cannot reside in a temporary folder.", win::vbInformation);
      Status("Please re-select the document folder.");
      return false;
    }
    if (IsWithinFolder(folder, SpecialFolderCode::GetSpecialFolder(win::CSIDL_NETHOOD))) {
      basBranding::BrandedMsgBox("Your document folder cannot be a network neighborhood folder.", win::vbInformation);
      Status("Please re-select the document folder.");
      return false;
    }
  } catch (const vb::Error&) {
    return false;
  }
  return FolderExists(folder);
}

void frmSaveFolderDialog::cmdCancel_Click() { Hide(); }

void frmSaveFolderDialog::cmdHelp_Click() { basHTMLHelp::ShowHelpContext(kHelpContext); }

void frmSaveFolderDialog::RememberFolder() {
  if (!IsLoaded()) return;
  basBranding::SaveBrandedSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, kFolderSetting,
                                  (*this)["txtDocumentFolder"].Text());
}

void frmSaveFolderDialog::Form_Deactivate() { RememberFolder(); }

void frmSaveFolderDialog::Form_Unload() { RememberFolder(); }
