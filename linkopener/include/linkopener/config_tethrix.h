// The location dialog "Set Location of Reference Materials".
//
// Controls (name, dialog ID in Tag): lblIntro, radLibrary 1000, lblLibraryNote 1006, radWeb 1001,
// lblWebNote 1007, chkBackup 1003, lblBackupNote 1009, radNone 1002, lblNoneNote 1010, lblLater,
// cmdOK 1 (default), cmdCancel 2 (cancel).
#pragma once
#include <string>

#include "ui/forms.h"

namespace linkopener {

class CConfigTethrix : public ui::Form {
 public:
  explicit CConfigTethrix(ui::HWND parent);
  ~CConfigTethrix() override;

  // Shows the dialog modally; IDOK when a choice was stored, IDCANCEL otherwise.
  int DoModal();

  static constexpr const char* kCaption = "Set Location of Reference Materials";
  static constexpr const char* kFormName = "CConfigTethrix";

 protected:
  void Form_Load() override;      // OnInitDialog
  void Form_Activate() override;  // WM_ACTIVATE
  bool Form_QueryUnload(int mode) override;

 private:
  void OnRadio();
  void OnOK();
  void OnCancel();
  void EndDialog(int result);

  ui::HWND m_parent = 0;
  std::string m_strLocation;
  std::string m_strVersion;
  bool m_bInstalled = false;
  bool m_bInitializing = false;
  int m_nResult = 0;
};

}  // namespace linkopener
