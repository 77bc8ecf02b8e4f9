// CGetPackageDialog, and the builder's package question that shows it.
#include "doclist/doc_list_builder.h"
#include "doclist/get_package_dialog.h"
#include "ui/dialogunits.h"
#include "ui/formwindow.h"
#include "vb/strings.h"
#include "win/msgbox.h"

namespace doclist {

CGetPackageDialog::CGetPackageDialog() : ui::Form("CGetPackageDialog", "KZM's Kitra") {
  ui::DialogLayout dlg(*this, "MS Shell Dlg", 8, 202, 118);
  dlg.Place(AddControl(ui::ControlKind::Label, "lblExist",
                   "KZM's Ombrel documents exist in this engagement for the following Kitra title:"),
        7, 7, 188, 17);
  dlg.Place(AddControl(ui::ControlKind::Label, "lblTitle"), 7, 29, 188, 8).Let("Alignment", ui::vbCenter);
  dlg.Place(AddControl(ui::ControlKind::Label, "lblSelect",
                   "Please select the type of Ombrel documents to be used in the new engagement for this title."),
        7, 47, 188, 18);
  m_cboPackages = &AddControl(ui::ControlKind::ComboBox, "cboPackages");
  dlg.Place(*m_cboPackages, 7, 69, 188, 12);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  dlg.Place(ok, 75, 91, 50, 14);
  ok.Let("Default", true);
  ok.OnClick([this] { OnOK(); });
  // No Cancel button is shown; the Escape key sends the Cancel command through this one.
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.SetVisible(false);
  cancel.Let("Cancel", true);
  cancel.OnClick([this] { OnCancel(); });
}

int CGetPackageDialog::DoModal() {
  m_nResult = IDCANCEL;
  Show(ui::vbModal);
  Unload();
  return m_nResult;
}

void CGetPackageDialog::Form_Load() {
  ui::Form::Form_Load();
  ui::SetWindowStyle(*this, ui::WS_CAPTION);  // no system menu, so no close box
  DoDataExchange();
  m_cboPackages->Clear();
  if (m_pHeadings)
    for (const xml::Node& heading : *m_pHeadings) m_cboPackages->AddItem(heading.text());
  if (m_cboPackages->ListCount() > 0) m_cboPackages->SetListIndex(0);
}

void CGetPackageDialog::DoDataExchange() { (*this)["lblTitle"].SetCaption(m_strTitle); }

namespace {

// The entry that the edit field shows, letter case ignored as the combo box's exact search does:
// the selected entry, else the first one of that text; -1 when no entry has it.
long ShownEntry(const ui::Control& combo) {
  const std::string text = combo.Text();
  auto shows = [&](long i) { return vb::StrComp(text, combo.List(i), vb::vbTextCompare) == 0; };
  if (combo.ListIndex() >= 0 && shows(combo.ListIndex())) return combo.ListIndex();
  for (long i = 0; i < combo.ListCount(); ++i)
    if (shows(i)) return i;
  return -1;
}

}  // namespace

void CGetPackageDialog::OnOK() {
  // A package name typed in full selects its entry; any other text selects nothing.
  const long index = ShownEntry(*m_cboPackages);
  if (index < 0) {
    win::MsgBox("Please select a package", win::vbOKOnly | win::vbExclamation, kLibraryName);
    return;
  }
  // The whole entry, however long, so that it matches the catalogue's package name.
  m_strPackage = m_cboPackages->List(index);
  EndDialog(IDOK);
}

void CGetPackageDialog::OnCancel() { EndDialog(IDCANCEL); }

void CGetPackageDialog::EndDialog(int result) {
  m_nResult = result;
  Hide();
}

bool CGetPackageDialog::Form_QueryUnload(int mode) {
  if (mode == ui::vbFormControlMenu) m_nResult = IDCANCEL;  // closing the window is Cancel
  return ui::Form::Form_QueryUnload(mode);
}

bool CDocListBuilder::AskForPackage(const std::string& title, const xml::NodeList& headings, std::string* package) {
  CGetPackageDialog dialog;
  dialog.m_strTitle = title;
  dialog.m_pHeadings = &headings;
  if (dialog.DoModal() != IDOK) return false;
  *package = dialog.m_strPackage;
  return true;
}

}  // namespace doclist
