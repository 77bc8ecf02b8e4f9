// The dialog, the "Please wait" window and the folder browser.
#include "sysinfo/dialog.h"

#include "sysinfo/text.h"
#include "ui/dialogunits.h"
#include "ui/formwindow.h"
#include "ui/app.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace sysinfo {

namespace {

// The font of templates 211 and 103.
constexpr const char* kDialogFont = "Tahoma";
constexpr double kDialogFontSize = 8;

// Trailing backslashes are dropped while more than three characters remain, then the text is cut
// at the last backslash. "C:\a\b\" gives "C:\a". "C:\a" and "C:\" both give "C:\", because a slash
// at index 2 after a drive colon keeps the root. Text with no backslash comes back unchanged.
std::string Parent(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  std::size_t slash = f.rfind('\\');
  if (slash == std::string::npos) return f;
  if (slash == 2 && f.size() >= 2 && f[1] == ':') return f.substr(0, 3);  // a drive root stays
  return f.substr(0, slash);
}

// True only when attributes could be read and they carry the directory flag; a missing path yields
// INVALID_FILE_ATTRIBUTES and so false.
bool IsFolder(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Always built with the default brand's contacts. For any other brand code, Form_Load passes the
// label text through BrandText afterwards.
std::string SupportPhoneNote() {
  return Fmt("For technical support, call KZM Technical Support at %s, Monday through Friday, 8:00 a.m. to "
             "8:00 p.m. Eastern time. Please keep this window open when you call.",
             DefaultBrandContacts().telephone);
}

// The e-mail address is the contact's beginning text followed by a fixed ending.
std::string SupportSendNote() {
  return Fmt("To send this information to KZM, click Report, then fax the report to %s or e-mail it to "
             "%ssupport.example.",
             DefaultBrandContacts().fax, DefaultBrandContacts().emailStart);
}

// The "Please wait" window ---------------------------------------------------------------------

CScanDlg::CScanDlg() : ui::Form("CScanDlg", "") {
  SetLibraryDialog(true);
  ui::DialogLayout dlg(*this, kDialogFont, kDialogFontSize, 132, 31);
  dlg.Place(AddControl(ui::ControlKind::Image, "imgIcon"), 5, 5, 20, 20);
  dlg.Place(AddControl(ui::ControlKind::Label, "lblWait", "Please wait. Now reviewing your system ..."), 28, 6, 98, 16)
      .Let("Alignment", ui::vbCenter);
  // Shown modeless, so construction returns at once while the window stays up. The destructor
  // unloads it.
  Show(ui::vbModeless);
}

CScanDlg::~CScanDlg() { Unload(); }

// Wrapping the window in shared_ptr<void> keeps CScanDlg's own destructor. Each call opens a new
// wait window that closes when the last copy of the returned pointer is released.
ScanWindowFactory ScanWindows() {
  return [] { return std::shared_ptr<void>(std::make_shared<CScanDlg>()); };
}

// The folder browser ---------------------------------------------------------------------------

std::optional<std::string> CPathBrowser::ChooseFolder(ui::HWND owner, int rootFolder, std::optional<std::string> initial,
                                                      std::optional<std::string> title) {
  std::string root;
  // Without a usable root folder the browser never opens and nullopt is returned. An initial path
  // that is not a folder falls back to that root.
  if (!win::SHGetSpecialFolderPath(rootFolder, &root) || !IsFolder(root)) return std::nullopt;
  std::string start = initial && IsFolder(*initial) ? *initial : root;

  ui::Form form("CPathBrowser", "Browse for Folder");
  form.SetScaleMode(ui::vbPixels);  // laid out in pixels
  form.SetClientSize(300, 320);
  form.AddControl(ui::ControlKind::Label, "lblTitle", title ? *title : "Choose a Path").Move(8, 8, 284, 32);
  ui::Control& path = form.AddControl(ui::ControlKind::TextBox, "txtPath");
  path.Move(8, 44, 284, 22);
  ui::Control& list = form.AddControl(ui::ControlKind::ListBox, "lstFolders");
  list.Move(8, 72, 284, 200);
  ui::Control& up = form.AddControl(ui::ControlKind::CommandButton, "cmdUp", "&Up");
  up.Move(8, 282, 70, 26);
  ui::Control& ok = form.AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(142, 282, 70, 26);
  ok.Let("Default", true);
  ui::Control& cancel = form.AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(222, 282, 70, 26);
  cancel.Let("Cancel", true);

  // Set while show() refills the list, so a click event raised during the refill does not start
  // another navigation.
  bool refreshing = false;
  auto show = [&](const std::string& folder) {
    refreshing = true;
    path.SetText(folder);
    list.Clear();
    // Only subfolders are listed, without the "." and ".." entries; files never appear.
    for (const win::FindData& e : win::FindFiles(WithBackslash(folder) + "*.*"))
      if ((e.attributes & win::FILE_ATTRIBUTE_DIRECTORY) && e.name != "." && e.name != "..") list.AddItem(e.name);
    refreshing = false;
  };
  std::optional<std::string> chosen;
  list.OnClick([&] {
    if (refreshing || list.ListIndex() < 0) return;
    // Clicking descends by appending the clicked name to the path box text. The box, which the
    // user may also edit, is always the current location.
    show(WithBackslash(path.Text()) + list.List(list.ListIndex()));
  });
  // Going up from a drive root stays at that root, as Parent keeps it.
  up.OnClick([&] { show(Parent(path.Text())); });
  ok.OnClick([&] {
    std::string folder = path.Text();
    // A path that is not an existing folder is refused with a message, and the browser stays open.
    if (!IsFolder(folder)) {
      win::MsgBox("The folder " + folder + " does not exist.", win::vbOKOnly | win::vbExclamation, kLibraryName);
      return;
    }
    chosen = folder;
    form.Hide();
  });
  cancel.OnClick([&] { form.Hide(); });
  // Loaded before show() fills the controls. Show is modal, so it returns only after OK or Cancel
  // hides the form.
  form.Load();
  show(start);
  form.Show(ui::vbModal, owner);
  form.Unload();
  // m_strPath keeps the last confirmed choice; a cancel leaves it unchanged.
  if (chosen) m_strPath = *chosen;
  return chosen;
}

// The dialog -----------------------------------------------------------------------------------

SysInfoDialog::SysInfoDialog(ui::HWND parent) : ui::Form("CSysInfo", "System Information by KZM"), parent_(parent) {
  SetLibraryDialog(true);
  ui::DialogLayout dlg(*this, kDialogFont, kDialogFontSize, 360, 273);
  ui::Control& phone = AddControl(ui::ControlKind::Label, "lblSupportPhone", SupportPhoneNote());
  dlg.Place(phone, 6, 5, 295, 29);
  ui::Control& send = AddControl(ui::ControlKind::Label, "lblSupportSend", SupportSendNote());
  dlg.Place(send, 6, 32, 296, 27);
  ui::Control& report = AddControl(ui::ControlKind::CommandButton, "cmdReport", "&Report");
  dlg.Place(report, 304, 5, 51, 14);
  report.OnClick([this] { OnReport(); });
  ui::Control& browse = AddControl(ui::ControlKind::CommandButton, "cmdBrowse", "&Browse");
  dlg.Place(browse, 304, 26, 51, 14);
  browse.OnClick([this] { OnBrowse(); });
  ui::Control& close = AddControl(ui::ControlKind::CommandButton, "cmdClose", "&Close");
  dlg.Place(close, 304, 47, 51, 14);
  close.Let("Default", true);
  close.OnClick([this] { OnClose(); });
  ui::Control& text = AddControl(ui::ControlKind::TextBox, "txtReport");
  dlg.Place(text, 4, 60, 298, 142);
  text.Let("MultiLine", true);
  text.Let("ScrollBars", ui::vbBoth);
  text.Let("Locked", true);
  ui::Control& files = AddControl(ui::ControlKind::ListBox, "lstFiles");
  dlg.Place(files, 3, 183, 298, 21);
  files.SetVisible(false);
  ui::Control& frame = AddControl(ui::ControlKind::Frame, "fraPreferences", "Report Preferences");
  dlg.Place(frame, 3, 205, 299, 65);
  dlg.Place(AddControl(ui::ControlKind::Label, "lblPreferences",
                   "Before you click Report to view more information about this application, check the "
                   "appropriate option below. Note: Should duplicate files be detected the report will "
                   "automatically revert to view All Files.",
                   &frame),
        6, 11, 289, 27);
  ui::Control& all = AddControl(ui::ControlKind::OptionButton, "optAllFiles",
                                "&All Files - View all files related to this application.", &frame);
  dlg.Place(all, 5, 40, 211, 10);
  all.OnClick([this] { OnOption(); });
  ui::Control& different = AddControl(
      ui::ControlKind::OptionButton, "optDifferentFiles",
      "&Different Files - View only files that differ by version or size from the manifest.", &frame);
  dlg.Place(different, 5, 51, 290, 10);
  different.OnClick([this] { OnOption(); });
  // The report object gets a pointer back to this form and a way to open wait windows. The
  // destructor clears the pointer before unloading.
  info_.window = this;
  info_.scanWindowFactory = ScanWindows();
}

SysInfoDialog::~SysInfoDialog() {
  info_.window = nullptr;
  if (IsLoaded()) Unload();
}

void SysInfoDialog::DoModal() {
  // Close only hides the form. The modal Show then returns, and the form is unloaded here.
  Show(ui::vbModal, parent_);
  if (IsLoaded()) Unload();
}

// Order matters: folders are prepared before the option and caption are set from info_, and the
// first report is built last, once the labels carry their final text.
void SysInfoDialog::Form_Load() {
  ui::Form::Form_Load();
  ui::SetWindowStyle(*this, ui::WS_CAPTION | ui::WS_SYSMENU);
  info_.PrepareFolders();
  (*this)[info_.m_nOption == 1 ? "optDifferentFiles" : "optAllFiles"].Let("Value", true);
  // Mode 1 gives the caption form of the display name. The labels below use mode 2, the form for
  // static text, where a single ampersand would become an access key.
  SetCaption(info_.BrandText("System Information by KZM " + info_.m_strModuleVersion, 1));
  if (info_.m_strBrandCode != "KZM") {
    for (const char* label : {"lblSupportPhone", "lblSupportSend"}) {
      ui::Control& c = (*this)[label];
      c.SetCaption(info_.BrandText(c.Caption(), 2));
    }
  }
  info_.BuildReport(false, true);
}

void SysInfoDialog::ShowReportText(const std::string& text) { (*this)["txtReport"].SetText(text); }

// Gives 0 when the form is not loaded, so no handle of a closed window is handed out.
std::uint32_t SysInfoDialog::OwnerHandle() const { return IsLoaded() ? const_cast<SysInfoDialog*>(this)->hWnd() : 0; }

void SysInfoDialog::OnOption() {
  info_.m_nOption = (*this)["optDifferentFiles"].Get("Value").ToBool() ? 1 : 0;
}

void SysInfoDialog::OnBrowse() {
  CPathBrowser browser;
  std::optional<std::string> folder =
      browser.ChooseFolder(hWnd(), win::CSIDL_DESKTOP, std::nullopt, std::string("Choose the KZM program files folder."));
  // A cancelled browse gives an empty path, which replaces the product folder before the report is
  // rebuilt.
  info_.m_strProductPath = WithBackslash(folder.value_or(std::string()));
  info_.BuildReport(false, true);
}

void SysInfoDialog::OnReport() { info_.BuildReport(true, true); }

void SysInfoDialog::OnClose() { Hide(); }

}  // namespace sysinfo
