#include "practice/basDialogs.h"

#include "ui/commondialog.h"
#include "ui/forms.h"

namespace basDialogs {

SaveAsDialog::SaveAsDialog() : form_(std::make_unique<ui::Form>("frmVlmrDialogs")) {
  ui::Control& dialog = form_->AddControl(ui::ControlKind::CommonDialog, "dlgSaveAs");
  dialog.Let("CancelError", true);
}

SaveAsDialog::~SaveAsDialog() {
  if (form_->IsLoaded()) form_->Unload();
}

void SaveAsDialog::SetFilter(const std::string& filter, long filterIndex) {
  (*form_)["dlgSaveAs"].Let("Filter", filter);
  (*form_)["dlgSaveAs"].Let("FilterIndex", filterIndex);
}

void SaveAsDialog::SetInitDir(const std::string& folder) { (*form_)["dlgSaveAs"].Let("InitDir", folder); }

void SaveAsDialog::SetFileName(const std::string& name) { (*form_)["dlgSaveAs"].Let("FileName", name); }

std::string SaveAsDialog::Show() {
  ui::CommonDialogOf((*form_)["dlgSaveAs"]).ShowSave();
  return (*form_)["dlgSaveAs"].Get("FileName").ToString();
}

}  // namespace basDialogs
