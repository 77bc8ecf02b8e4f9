// frmSaveFolderDialog: the folder that receives several new documents. A folder view and a text box,
// Create Folder, and OK refusing folders inside the temporary internet files or the network
// neighbourhood; the last folder is remembered per user and company ("DocumentFolder").
#pragma once
#include <string>

#include "ui/forms.h"
#include "ui/statusbar.h"

class frmSaveFolderDialog : public ui::Form {
 public:
  frmSaveFolderDialog();

  // True after OK accepted a folder.
  bool bOK = false;
  // The accepted folder.
  std::string getFilePath() const { return m_sFilePath; }

  void cmdCreate_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // True for an existing folder outside the temporary internet files and the network
  // neighbourhood; a refusal is shown.
  bool ValidateFolder(const std::string& folder);
  // True when folder is within (or is) the folder within: whole path components, ignoring case. An
  // empty within holds nothing.
  static bool IsWithinFolder(const std::string& folder, const std::string& within);

  ui::StatusBarControl sbProgress{"sbProgress"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Deactivate() override;
  void Form_Unload() override;

 private:
  void SyncFolderView(bool myDocumentsDefault);
  void Status(const std::string& text);
  void RememberFolder();
  std::string m_sFilePath;
  bool m_bReact = false;
  bool m_bFolderViewFocus = false;
};
