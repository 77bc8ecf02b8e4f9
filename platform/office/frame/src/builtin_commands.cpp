#include "builtin_commands.h"

#include <set>

#include "office/application.h"
#include "office/documents.h"
#include "ui/commondialog.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/paths.h"

namespace office {

namespace {

constexpr int kStandardPrint = 2521;  // the Standard bar's Print (File > Print... is 4)

// The host's Open or Save As dialog with its file types, starting at `initial`; "" when cancelled.
std::string AskPath(Application& app, bool save, const std::string& initial) {
  const bool word = app.kind() == Host::Word;
  ui::Form form(save ? "frmHostSaveAs" : "frmHostOpen");
  ui::Control& dlg = form.AddControl(ui::ControlKind::CommonDialog, save ? "dlgSaveAs" : "dlgOpen");
  std::string filter = save ? (word ? "Word Document (*.doc)|*.doc|Document Template (*.dot)|*.dot"
                                    : "Microsoft Excel Workbook (*.xls)|*.xls|Template (*.xlt)|*.xlt")
                            : (word ? "All Word Documents (*.doc;*.dot)|*.doc;*.dot"
                                    : "Microsoft Excel Files (*.xls;*.xlt)|*.xls;*.xlt");
  dlg.Let("Filter", filter + "|All Files (*.*)|*.*");
  dlg.Let("FileName", initial);
  if (save) dlg.Let("DefaultExt", std::string(word ? "doc" : "xls"));
  const long mustExist = save ? ui::cdlOFNOverwritePrompt | ui::cdlOFNPathMustExist : ui::cdlOFNFileMustExist;
  dlg.Let("Flags", static_cast<std::int32_t>(ui::cdlOFNHideReadOnly | mustExist));
  dlg.Let("CancelError", true);
  try {
    if (save) ui::CommonDialogOf(dlg).ShowSave();
    else ui::CommonDialogOf(dlg).ShowOpen();
  } catch (const vb::Error& e) {
    if (e.number() == ui::cdlCancel) return {};
    throw;
  }
  return dlg.Get("FileName").ToString();
}

}  // namespace

std::string AskSaveAsPath(Application& app, const Document& doc) {
  const char* ext = app.kind() == Host::Word ? ".doc" : ".xls";
  return AskPath(app, true, doc.path().empty() ? doc.name() + ext : doc.path());
}

bool HasBuiltInCommand(const Application& app, const std::string& action) {
  // the frame's own, then those of the hosts' document windows (their models' RunCommand)
  static const std::set<std::string> kBoth = {"New", "NewBlankDocument", "Open", "Close", "Save", "SaveAs",
                                              "Print", "Exit", "Undo", "Cut", "Copy", "Paste", "Clear"};
  static const std::set<std::string> kWord = {"Redo",   "Bold",       "Italic",  "Underline", "AlignLeft",
                                              "Center", "AlignRight", "Justify", "Find",      "Replace"};
  static const std::set<std::string> kExcel = {"ClearContents", "PageSetup"};
  return kBoth.count(action) || (app.kind() == Host::Word ? kWord : kExcel).count(action);
}

void RunBuiltInCommand(Application& app, const std::string& action, int id) {
  if (action == "New" || action == "NewBlankDocument") {
    app.documents().Add("");
    return;
  }
  if (action == "Open") {
    // the chosen file, opened as the user opens it; a file the host cannot read says why
    std::string path = AskPath(app, false, "");
    if (path.empty()) return;
    try {
      app.documents().Open(path, false);
    } catch (const vb::Error& e) {
      win::MsgBox(e.description(), win::vbExclamation, app.host().name);
    }
    return;
  }
  if (action == "Exit") {
    app.ExitByUser();
    return;
  }
  std::shared_ptr<Document> doc = app.documents().active();
  if (!doc) return;
  if (action == "Save") doc->SaveByUser();
  else if (action == "SaveAs") doc->SaveAsChosen([&] { return AskSaveAsPath(app, *doc); });
  else if (action == "Print") {
    try {
      if (id == kStandardPrint) doc->PrintOut();
      else doc->PrintWithDialog();
    } catch (const vb::Error& e) {
      win::MsgBox(e.description(), win::vbExclamation, app.host().name);
    }
  }
  else if (action == "Close") doc->CloseByUser();
  else if (doc->model()) doc->model()->RunCommand(action);
}

}  // namespace office
