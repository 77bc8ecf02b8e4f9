// The windows of the system-information library: the dialog, the "Please wait" window and the
// folder browser.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/sysinfo.h"
#include "ui/forms.h"

namespace sysinfo {

// The library's name: the title of its message boxes.
constexpr const char* kLibraryName = "KZMSys32";

// The "Please wait" window (dialog 103): modeless, no caption, shown while the object lives.
// Controls: "imgIcon" (the library's icon), "lblWait" ("Please wait. Now reviewing your system ...").
class CScanDlg : public ui::Form {
 public:
  CScanDlg();
  ~CScanDlg() override;
};

// The folder chooser. ChooseFolder shows the modal form "CPathBrowser": "lblTitle" (the title),
// "txtPath" (the folder chosen so far), "lstFolders" (its subfolders: a click opens one), "cmdUp"
// (the parent folder), "cmdOK" and "cmdCancel".
class CPathBrowser {
 public:
  CPathBrowser() = default;
  virtual ~CPathBrowser() = default;

  // Root: a shell folder number (0, the desktop). The chosen folder, or nothing when the user
  // cancels or the root folder cannot be found.
  std::optional<std::string> ChooseFolder(ui::HWND owner, int rootFolder, std::optional<std::string> initial,
                                          std::optional<std::string> title);
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath = "No Path Selected";
};

// The dialog (template 211), form "CSysInfo". Controls by the template's IDs:
//   1008 "lblSupportPhone", 1009 "lblSupportSend" (the support notes), 1028 "cmdReport",
//   1003 "cmdBrowse", 1004 "cmdClose" (default), 1026 "txtReport" (multi-line, read-only),
//   1007 "lstFiles" (hidden), "fraPreferences" ("Report Preferences") holding 1006 "lblPreferences",
//   1000 "optAllFiles" and 1001 "optDifferentFiles".
class SysInfoDialog : public ui::Form, public SysInfoWindow {
 public:
  explicit SysInfoDialog(ui::HWND parent = 0);
  ~SysInfoDialog() override;

  // The report object the dialog shows (product folder, include file and brand are set before DoModal).
  CSysInfo& Info() { return info_; }

  // Shows the dialog modally over the parent and unloads it when it closes.
  void DoModal();

  // SysInfoWindow
  void ShowReportText(const std::string& text) override;
  std::uint32_t OwnerHandle() const override;

  // Commands.
  void OnOption();
  void OnBrowse();
  void OnReport();
  void OnClose();

 protected:
  void Form_Load() override;  // OnInitDialog

 private:
  CSysInfo info_;
  ui::HWND parent_ = 0;
};

// The "Please wait" window for CSysInfo::scanWindowFactory.
ScanWindowFactory ScanWindows();

// The default brand's support notes (controls 1008 and 1009).
std::string SupportPhoneNote();
std::string SupportSendNote();

}  // namespace sysinfo
