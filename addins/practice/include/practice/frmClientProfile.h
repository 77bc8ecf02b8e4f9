// frmClientProfile: the client profile form ("Documents - Engagement Folder and Information (Share
// Data)"): the engagement folder chosen in a mirror of the document folder's path, the client name
// and engagement date, and whether the documents keep them for themselves.
#pragma once
#include <optional>
#include <string>

#include "ui/forms.h"
#include "ui/statusbar.h"

class frmClientProfile : public ui::Form {
 public:
  frmClientProfile();
  ~frmClientProfile() override;

  void SetData(const std::string& sEngagementXMLFolder, const std::string& sClientName,
               const std::string& sEngagementDate, bool& bShare, const std::string& sDocumentFolder,
               std::optional<long> vntTop = std::nullopt, std::optional<long> vntLeft = std::nullopt);
  void GetData(std::string& sEngagementXMLFolder, std::string& sClientName, std::string& sEngagementDate,
               bool& bShare) const;
  bool bIsCancel() const { return m_bCancel; }

  // Path tests of the folder check: the folder lies within (or is) the other one, compared by whole
  // path components without regard to case; never within an empty path.
  static bool IsWithinFolder(const std::string& folder, const std::string& within);

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void chkShare_Click();
  void fldrEngagementFolder_Change();

  ui::StatusBarControl sbProgress{"sbProgress"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  bool Form_QueryUnload(int mode) override;

 private:
  bool ValidateEngagementFolder(const std::string& folder);
  void Status(const std::string& text);
  void KeepValues();
  std::string MirrorOf(const std::string& folder) const;
  bool FolderViewEnabled() const;

  bool m_bCancel = false;
  bool m_bInitialized = false;
  std::string m_sClientName, m_sDocumentFolder, m_sEngagementDate, m_sEngagementFolder, m_sLastFolder;
  long m_nLeft = 0, m_nTop = 0;
  bool m_bShare = false;
  std::string m_sMirrorRoot;  // the user's temporary folder, with a trailing backslash
  std::size_t m_nMirrorRootLen = 0;
  bool m_bGivenFolderHasFile = false;
  // What GetData returns: the values when the form closed.
  std::string m_sOutFolder, m_sOutName, m_sOutDate;
  bool m_bOutShare = false;
};
