// frmProgressForm: runs the creation of several documents at its first activation, shows the
// progress, then lists the documents created so that the user can open them.
#pragma once
#include <string>

#include "ui/forms.h"
#include "ui/statusbar.h"
#include "xml/dom.h"

class frmProgressForm : public ui::Form {
 public:
  frmProgressForm();

  // The run: the Documents/Document nodes, their document, their number, the folder (ending in
  // "\") and the client profile.
  void SetRun(const xml::NodeList& documents, const xml::Document& selection, long count, const std::string& folder,
              const std::string& profile);
  // Documents made and documents that could not be made by the run.
  long Created() const { return m_nCreated; }
  long Failed() const { return m_nFailed; }

  void cmdOpen_Click();
  void cmdFinished_Click();
  void cmdHelp_Click();

  ui::StatusBarControl sbProgress{"sbProgress"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;

 private:
  void Process_Multi_Docs();
  void Status(const std::string& text);
  xml::NodeList m_documents;
  xml::Document m_selection;
  long m_nCount = 0;
  std::string m_sFolder;
  std::string m_sProfile;
  std::string m_sNewName;
  bool m_bRunDone = false;
  bool m_bListFocus = false;
  long m_nCreated = 0;
  long m_nFailed = 0;
};
