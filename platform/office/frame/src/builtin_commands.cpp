#include "builtin_commands.h"

#include "com/dispatch.h"
#include "office/application.h"
#include "office/documents.h"
#include "ui/commondialog.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/paths.h"

namespace office {

namespace {

// The Save As dialog with the host's file types, proposing the document's name; "" when cancelled.
std::string AskSaveAsPath(Application& app, const Document& doc) {
  const bool word = app.kind() == Host::Word;
  ui::Form form("frmHostSaveAs");
  ui::Control& dlg = form.AddControl(ui::ControlKind::CommonDialog, "dlgSaveAs");
  dlg.Let("Filter", std::string(word ? "Word Document (*.doc)|*.doc|Document Template (*.dot)|*.dot"
                                     : "Microsoft Excel Workbook (*.xls)|*.xls|Template (*.xlt)|*.xlt") +
                        "|All Files (*.*)|*.*");
  dlg.Let("FileName", doc.path().empty() ? doc.name() + (word ? ".doc" : ".xls") : doc.path());
  dlg.Let("Flags", static_cast<std::int32_t>(ui::cdlOFNOverwritePrompt | ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist));
  dlg.Let("CancelError", true);
  try {
    ui::CommonDialogOf(dlg).ShowSave();
  } catch (const vb::Error& e) {
    if (e.number() == ui::cdlCancel) return {};
    throw;
  }
  return dlg.Get("FileName").ToString();
}

}  // namespace

void RunBuiltInCommand(Application& app, const std::string& action) {
  if (action == "New") {
    app.documents().Add("");
    return;
  }
  if (action == "Exit") {
    com::Invoke(app.Me(), "Quit", com::DISPATCH_METHOD, {});
    return;
  }
  std::shared_ptr<Document> doc = app.documents().active();
  if (!doc) return;
  if (action == "Save") doc->Save();
  else if (action == "SaveAs") doc->SaveAsChosen([&] { return AskSaveAsPath(app, *doc); });
  else if (action == "Print") doc->PrintOut();
  else if (action == "Close") doc->Close(-2);
  else if (doc->model()) doc->model()->RunCommand(action);
}

}  // namespace office
