/*
 * Dialog that asks for an engagement folder, a client name and an engagement date, and whether
 * that name and date stay in these documents only. A caller passes values with SetData, shows the
 * form, and reads results back with GetData. Form_Load fills the controls and Form_Activate sets
 * focus and position. OK validates the input, copies the controls into the m_sOut fields through
 * KeepValues, and hides the form. The folder view browses a mirror of the document folder's tree
 * under the temp folder, and each selection is mapped back to the real drive. Cancel, or closing
 * from the control menu, sets m_bCancel and skips KeepValues.
 */
#include "practice/frmClientProfile.h"

#include "com/variant.h"
#include "practice/basFieldData.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "shared/help.h"
#include "ui/dtpicker.h"
#include "ui/folderview.h"
#include "ui/windows.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"
#include "win/sysinfo.h"

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr long vbChecked = 1;
constexpr long vbUnchecked = 0;
// Form Left and Top arrive in twips, so 1500 twips divided by 15 gives 100 pixels.
constexpr long kTwipsPerPixel = 15;

// "[Client Name]" and the like are template placeholders, not values.
std::string Cleaned(const std::string& text) {
  std::string t = vb::Trim(text);
  // The text is trimmed first, then blanked only if it is wholly wrapped in brackets. "  [Client
  // Name] " gives "", while "Acme [UK]" is kept because it does not start with '['.
  if (!t.empty() && t.front() == '[' && t.back() == ']') return "";
  return t;
}

int Box(const std::string& text) { return basBranding::BrandedMsgBox(text, win::vbInformation, "Kitra"); }

}  // namespace

frmClientProfile::frmClientProfile()
    : ui::Form("frmClientProfile", "Documents - Engagement Folder and Information (Share Data)") {
  SetScaleMode(ui::vbPixels);
  SetClientSize(520, 620);  // the buttons above the status bar
  SetStartUpPosition(ui::vbStartUpScreen);
  ui::Control& instructions = AddControl(ui::ControlKind::Frame, "fraInstructions", " Instructions ");
  instructions.Move(8, 8, 504, 112);
  AddControl(ui::ControlKind::Label, "lblInstructions1",
             "If engagement information has not been created, you must select the Engagement Folder below. Note: "
             "Engagement information may be shared beween documents in a folder down through any sub-folder.",
             &instructions)
      .Move(10, 18, 484, 52);
  AddControl(ui::ControlKind::Label, "lblInstructions2",
             "Then, check the box to determine how any client information is used in documents and click OK.",
             &instructions)
      .Move(10, 72, 484, 34);
  for (const char* label : {"lblInstructions1", "lblInstructions2"}) (*this)[label].Let("WordWrap", true);
  AddControl(ui::ControlKind::Label, "lblFolderSelection", "Engagement Folder &Selection").Move(8, 128, 300, 18);
  AddControl(ui::ControlKind::FolderView, "fldrEngagementFolder").Move(8, 148, 504, 150);
  AddControl(ui::ControlKind::Label, "lblEngagementFolder", "Engagement &Folder").Move(8, 306, 300, 18);
  AddControl(ui::ControlKind::TextBox, "txtEngagementFolder").Move(8, 326, 504, 22);

  ui::Control& information = AddControl(ui::ControlKind::Frame, "fraInformation", " Engagement Information ");
  information.Move(8, 356, 504, 196);
  AddControl(ui::ControlKind::Label, "lblShareInstructions",
             "Check the box below to insert the Client Name and Engagement Date for the document(s) only. Uncheck "
             "the box to update the shared information file. When you select OK, changes are reflected "
             "immediately.",
             &information)
      .Move(10, 18, 484, 50);
  (*this)["lblShareInstructions"].Let("WordWrap", true);
  AddControl(ui::ControlKind::Label, "lblEngagementInformation", "Engagement Information", &information)
      .Move(10, 70, 300, 18);
  AddControl(ui::ControlKind::Label, "lblClientName", "Client &Name", &information).Move(10, 94, 120, 18);
  AddControl(ui::ControlKind::TextBox, "txtClientName", "", &information).Move(136, 92, 356, 22);
  AddControl(ui::ControlKind::Label, "lblEngagementDate", "&Engagement Date", &information).Move(10, 122, 120, 18);
  AddControl(ui::ControlKind::DTPicker, "dtEngagement", "", &information).Move(136, 120, 160, 22);
  AddControl(ui::ControlKind::CheckBox, "chkShare",
             "Check this box ONLY  if you want the Client Name and Engagement Date in these documents to be "
             "DIFFERENT from the other practice aids used on this engagement",
             &information)
      .Move(10, 148, 484, 40);
  (*this)["dtEngagement"].Let("Format", ui::dtpShortDate);

  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(236, 560, 88, 28);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(330, 560, 88, 28);
  cancel.Let("Cancel", true);
  AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help").Move(424, 560, 88, 28);
  // One spring panel fills the status bar, and Status writes to it as panel 1.
  sbProgress.AddPanel().SetAutoSize(ui::sbrSpring);
  sbProgress.SetAlign(ui::vbAlignBottom);

  ok.OnClick([this] { cmdOK_Click(); });
  cancel.OnClick([this] { cmdCancel_Click(); });
  (*this)["cmdHelp"].OnClick([this] { cmdHelp_Click(); });
  (*this)["chkShare"].OnClick([this] { chkShare_Click(); });
  (*this)["fldrEngagementFolder"].OnChange([this] { fldrEngagementFolder_Change(); });
}

frmClientProfile::~frmClientProfile() = default;

// Stores the inputs for Form_Load, each text trimmed and any bracketed placeholder emptied. bShare
// is only read here. A missing top or left becomes 0, which Form_Activate takes as keeping the
// start-up position.
void frmClientProfile::SetData(const std::string& sEngagementXMLFolder, const std::string& sClientName,
                               const std::string& sEngagementDate, bool& bShare, const std::string& sDocumentFolder,
                               std::optional<long> vntTop, std::optional<long> vntLeft) {
  m_bShare = bShare;
  m_sEngagementFolder = Cleaned(sEngagementXMLFolder);
  m_sClientName = Cleaned(sClientName);
  m_sEngagementDate = Cleaned(sEngagementDate);
  m_sDocumentFolder = Cleaned(sDocumentFolder);
  m_nTop = vntTop.value_or(0);
  m_nLeft = vntLeft.value_or(0);
}

// Reports only what KeepValues last captured. The date is cut at its first blank, so a text such
// as "6/30/2004 2:30:00 PM" yields "6/30/2004"; a text with no blank passes whole.
void frmClientProfile::GetData(std::string& sEngagementXMLFolder, std::string& sClientName,
                               std::string& sEngagementDate, bool& bShare) const {
  sEngagementXMLFolder = m_sOutFolder;
  sClientName = m_sOutName;
  std::size_t blank = m_sOutDate.find(' ');
  sEngagementDate = blank == std::string::npos ? m_sOutDate : m_sOutDate.substr(0, blank);
  bShare = m_bOutShare;
}

bool frmClientProfile::IsWithinFolder(const std::string& folder, const std::string& within) {
  return basBranding::IsWithinFolder(folder, within);
}

void frmClientProfile::Form_Load() {
  // m_bInitialized stays false until Form_Activate ends, so the change and click events raised
  // while the controls are filled are ignored.
  m_bCancel = false;
  m_bInitialized = false;
  ui::Control& view = (*this)["fldrEngagementFolder"];
  basVLMR::Try([&] {
    (*this)["chkShare"].Let("Value", m_bShare ? vbChecked : vbUnchecked);
    (*this)["txtClientName"].SetText(m_sClientName);
    com::Variant date;
    try {
      // A date text that fails to convert falls back to vb::Date().
      date = com::Variant(com::Variant(m_sEngagementDate).ToDate());
    } catch (const vb::Error&) {
      date = com::Variant(com::Date{vb::Date()});
    }
    (*this)["dtEngagement"].Let("Value", date);
  });
  // A document folder of just "\" locks both the share box and the folder view.
  if (m_sDocumentFolder == "\\") {
    (*this)["chkShare"].SetEnabled(false);
    view.SetEnabled(false);
  } else {
    (*this)["chkShare"].SetEnabled(true);
  }
  // An engagement folder that already holds the field data file is taken as settled. It is shown
  // and remembered for chkShare_Click, and the view is locked so it cannot be changed.
  m_bGivenFolderHasFile = !m_sEngagementFolder.empty() &&
                          basBranding::FileExists(m_sEngagementFolder + "\\" + basFieldData::kFieldDataFile);
  if (m_bGivenFolderHasFile) {
    (*this)["txtEngagementFolder"].SetText(m_sEngagementFolder);
    m_sLastFolder = m_sEngagementFolder;
    view.SetEnabled(false);
  }
  if (!m_sDocumentFolder.empty()) {
    basVLMR::Try([&] {
      // The mirror root is the temp path in long form, or as given when that lookup returns empty,
      // always ending in a backslash. Its length is what fldrEngagementFolder_Change strips from
      // selected paths.
      std::string temp = win::GetLongPathName(win::GetTempPath());
      if (temp.empty()) temp = win::GetTempPath();
      if (temp.back() != '\\') temp += '\\';
      m_sMirrorRoot = temp;
      m_nMirrorRootLen = temp.size();
      std::string relative = vb::Mid(m_sDocumentFolder, temp.front() == '\\' ? 3 : 4);
      // When nothing follows the skipped prefix, no mirror is made and the view keeps its
      // defaults.
      if (relative.empty()) return;
      // The mirror directories are created before the view is pointed at them.
      ErrorLogging::MakeDirs(temp + relative);
      std::string firstLevel = relative.substr(0, relative.find('\\'));
      view.Let("RootFolder", temp + firstLevel);
      std::string mirrored = temp + relative;
      while (!mirrored.empty() && mirrored.back() == '\\') mirrored.pop_back();
      view.Let("Path", mirrored);
      // With no engagement folder given, the document folder itself is proposed. Trailing
      // backslashes are cut, but never below three characters, so "C:\" survives.
      if (m_sEngagementFolder.empty()) {
        std::string folder = m_sDocumentFolder;
        while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        (*this)["txtEngagementFolder"].SetText(folder);
      }
    });
  }
  // The captions follow whichever case locked the view: a "\" document folder, or a given folder
  // that already has data.
  if (!view.Enabled()) {
    (*this)["lblInstructions1"].SetCaption(
        "Prior engagement information exists, so the Engagement Folder section is disabled. Note: Engagement "
        "information may be shared between documents in a folder down through any sub-folder.");
    (*this)["lblInstructions2"].SetCaption(
        "Edit Client Name and Date as desired, then check the box to determine how client information is used.");
  }
  basVLMR::Try([&] { basBranding::BrandForm(*this); });
  sbProgress.Attach(*this);
}

void frmClientProfile::Form_Activate() {
  ui::Control& view = (*this)["fldrEngagementFolder"];
  basVLMR::Try([&] {
    // With the view usable, it moves to the mirror of the folder typed so far and takes focus.
    // Otherwise focus goes to the client name, with its whole text selected for overwriting.
    if (view.Enabled()) {
      std::string text = (*this)["txtEngagementFolder"].Text();
      if (!text.empty()) view.Let("Path", MirrorOf(text));
      view.SetFocus();
    } else {
      ui::Control& name = (*this)["txtClientName"];
      name.Let("SelStart", 0);
      name.Let("SelLength", static_cast<long>(name.Text().size()));
      name.SetFocus();
    }
  });
  // Left and top come in twips, as a form's own Left and Top are.
  if (m_nLeft > 0 || m_nTop > 0) {
    // Only the normal position moves, keeping width and height, and a zero keeps that coordinate.
    // For example, left 3000 and top 1500 twips place the window at 200, 100 pixels.
    ui::WindowPlacement placement;
    if (ui::GetWindowPlacement(hWnd(), &placement)) {
      ui::Rect& r = placement.normalPosition;
      int width = r.right - r.left, height = r.bottom - r.top;
      if (m_nLeft > 0) r.left = static_cast<int>(m_nLeft / kTwipsPerPixel);
      if (m_nTop > 0) r.top = static_cast<int>(m_nTop / kTwipsPerPixel);
      r.right = r.left + width;
      r.bottom = r.top + height;
      ui::SetWindowPlacement(hWnd(), placement);
    }
  }
  // Set last, so control events fired by the focus and path changes above are still ignored.
  m_bInitialized = true;
}

bool frmClientProfile::Form_QueryUnload(int mode) {
  // Closing from the control menu counts as Cancel. Any other unload keeps the control values
  // unless Cancel was pressed.
  if (mode == ui::vbFormControlMenu) m_bCancel = true;
  if (!m_bCancel) KeepValues();
  return false;
}

void frmClientProfile::KeepValues() {
  m_sOutFolder = vb::Trim((*this)["txtEngagementFolder"].Text());
  m_sOutName = (*this)["txtClientName"].Text();
  m_sOutDate = (*this)["dtEngagement"].Get("Value").ToString();
  m_bOutShare = (*this)["chkShare"].Get("Value").ToLong() == vbChecked;
}

std::string frmClientProfile::MirrorOf(const std::string& folder) const {
  // A path starting with a backslash loses its first two characters, any other its first three.
  // C:\Clients\XYZ maps to the mirror root plus Clients\XYZ, and a path no longer than the prefix
  // maps to the root itself.
  std::size_t rootLen = folder.rfind("\\", 0) == 0 ? 2 : 3;
  return m_sMirrorRoot + (folder.size() > rootLen ? folder.substr(rootLen) : std::string());
}

bool frmClientProfile::FolderViewEnabled() const { return (*this)["fldrEngagementFolder"].Enabled(); }

void frmClientProfile::fldrEngagementFolder_Change() {
  // Ignored until activation completes, and whenever no mirror was set up.
  if (!m_bInitialized || m_nMirrorRootLen == 0) return;
  std::string selected = (*this)["fldrEngagementFolder"].Get("Path").ToString();
  // A path shorter than the mirror root cannot lie inside it.
  if (selected.size() < m_nMirrorRootLen) return;
  std::size_t rootLen = selected.rfind("\\", 0) == 0 ? 2 : 3;
  // The document folder's drive prefix replaces the mirror root, so temp plus Clients\XYZ becomes
  // C:\Clients\XYZ. The result is remembered so that unchecking chkShare can restore it.
  std::string folder = m_sDocumentFolder.substr(0, rootLen) + selected.substr(m_nMirrorRootLen);
  (*this)["txtEngagementFolder"].SetText(folder);
  m_sLastFolder = folder;
}

void frmClientProfile::chkShare_Click() {
  // Has no effect before activation, or when a given folder already holds data, because the view
  // then stays locked.
  if (!m_bInitialized || m_bGivenFolderHasFile) return;
  ui::Control& view = (*this)["fldrEngagementFolder"];
  // Checking means data for these documents only, so the folder is blanked and the view locked.
  // Unchecking restores the last folder picked or given.
  if ((*this)["chkShare"].Get("Value").ToLong() == vbChecked) {
    (*this)["txtEngagementFolder"].SetText("");
    view.SetEnabled(false);
  } else {
    view.SetEnabled(true);
    (*this)["txtEngagementFolder"].SetText(m_sLastFolder);
  }
}

void frmClientProfile::Status(const std::string& text) { sbProgress.Panel(1).SetText(text); }

void frmClientProfile::cmdOK_Click() {
  // The trimmed text is written back, so the box shows exactly what is validated and kept.
  std::string folder = vb::Trim((*this)["txtEngagementFolder"].Text());
  (*this)["txtEngagementFolder"].SetText(folder);
  const bool checked = (*this)["chkShare"].Get("Value").ToLong() == vbChecked;
  // The profile joins its parts with commas, so a name may not hold one.
  if ((*this)["txtClientName"].Text().find(',') != std::string::npos) {
    Box("The client name cannot contain a comma. Please remove it and try again.");
    Status("Please remove the comma from the client name.");
    return;
  }
  // Without a folder the data can only go into the documents, so an empty folder needs the box
  // checked.
  if (folder.empty() && !checked) {
    basBranding::BrandedMsgBox(
        "Please enter an engagement folder or check the box if you want to insert engagement information directly "
        "into the document(s).",
        win::vbOKOnly, "Kitra");
    Status("Please enter an engagement folder or check the box.");
    return;
  }
  // A checked box skips folder validation entirely, so no field data file is copied.
  if (!checked && !ValidateEngagementFolder(folder)) return;
  KeepValues();
  Hide();
}

// Runs the checks in order and stops at the first failure, with a message box and a status line.
// valid is set only after the last check, so any failure or error returns false.
bool frmClientProfile::ValidateEngagementFolder(const std::string& folder) {
  bool valid = false;
  basVLMR::Try([&] {
    // The document folder must lie within the chosen folder, making the engagement folder the
    // document folder or an ancestor of it. For a document in C:\Clients\ABC\2004\, C:\Clients\ABC
    // passes and C:\Clients\AB is refused. An empty document folder skips this check.
    if (!m_sDocumentFolder.empty() && !IsWithinFolder(m_sDocumentFolder, folder)) {
      Box(std::string("You have entered an invalid folder. The folder must lie within the current document path "
                      "below:") +
          kCrLf + kCrLf + m_sDocumentFolder + kCrLf + kCrLf + "Please try again.");
      Status("Please re-select the engagement folder.");
      return;
    }
    // Folders under the internet cache or the network neighbourhood shell folders are refused.
    if (IsWithinFolder(folder, SpecialFolderCode::GetSpecialFolder(win::CSIDL_INTERNET_CACHE))) {
      Box("You cannot create a data store in a temporary folder.");
      Status("Please re-select the engagement folder.");
      return;
    }
    if (IsWithinFolder(folder, SpecialFolderCode::GetSpecialFolder(win::CSIDL_NETHOOD))) {
      Box("Your folder cannot be a network neighborhood shortcut.");
      Status("Please re-select the document folder.");
      return;
    }
    // Trailing backslashes are cut, keeping at least three characters, before the folder's
    // existence is checked.
    std::string bare = folder;
    while (bare.size() > 3 && bare.back() == '\\') bare.pop_back();
    if (!basBranding::FileExists(bare, 16)) {
      Box(std::string("You have entered an invalid engagement folder.") + kCrLf + kCrLf + "Please try again.");
      Status("Please re-enter the engagement folder.");
      return;
    }
    // A folder without the field data file gets a copy of the blank one from the install folder.
    // An existing file is left as it is.
    std::string target = folder + (folder.back() == '\\' ? "" : "\\") + basFieldData::kFieldDataFile;
    if (!basBranding::FileExists(target)) {
      std::string source = basBranding::GetKZMPath(true) + basFieldData::kFieldDataFile;
      // On a failed copy, the message names both the source file and the target folder.
      if (!win::CopyFile(source, target, true)) {
        Box(std::string("Kitra is unable to copy") + kCrLf + kCrLf + source + kCrLf + kCrLf + "to" + kCrLf + kCrLf +
            folder);
        Status("Kitra is unable to copy.");
        return;
      }
    }
    valid = true;
  });
  return valid;
}

void frmClientProfile::cmdCancel_Click() {
  m_bCancel = true;
  Hide();
}

void frmClientProfile::cmdHelp_Click() { basHTMLHelp::ShowHelpContext(1); }
