// The package choice dialog: which package of a product the new engagement uses.
#pragma once
#include <string>

#include "ui/forms.h"
#include "xml/dom.h"

namespace doclist {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Dialog 1000. Controls: "lblExist" (static text), "lblTitle" (1001, the product's title),
// "lblSelect" (static text), "cboPackages" (1000, the package names), "cmdOK" (1, the default
// button) and the hidden "cmdCancel" (2), which the Escape key reaches.
class CGetPackageDialog : public ui::Form {
 public:
  CGetPackageDialog();

  // Runs the dialog modally: IDOK (m_strPackage holds the choice) or IDCANCEL.
  int DoModal();

  std::string m_strPackage;              // the chosen package; empty until OK succeeds
  ui::Control* m_cboPackages = nullptr;  // control 1000
  const xml::NodeList* m_pHeadings = nullptr;  // the caller's package headings, not owned
  std::string m_strTitle;                // shown in control 1001

 protected:
  void Form_Load() override;  // OnInitDialog
  bool Form_QueryUnload(int mode) override;

 private:
  void DoDataExchange();
  void OnOK();
  void OnCancel();
  void EndDialog(int result);

  int m_nResult = IDCANCEL;
};

}  // namespace doclist
