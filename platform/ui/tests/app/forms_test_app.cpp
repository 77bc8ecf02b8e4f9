// A program with one form, driven from another process by the forms tests.
//   forms_test_app <caption>
//   forms_test_app --ask <caption> [stubborn]   shows frmAsk modally, then a message box "Asked"
//                                               with what it gave; stubborn: no Cancel button and
//                                               the form refuses to be closed
//   forms_test_app --file <open|save> <folder>   the common dialog's Open or Save As in that folder
//                                               (CancelError on), then a box "Chose" with the file
//                                               or the error
//   forms_test_app --controls <root>             frmControls: webPage, fldrView rooted there,
//                                               dlgFile, lblEvents with the controls' events,
//                                               cmdSave showing dlgFile's Save As, prgDone,
//                                               lvwDocs (3 items), dtpDate (2000 to 2030, check
//                                               box), tlsFiles (2 entries, one below the other), the
//                                               array txtLine(0) and cmdAddLine loading txtLine(1)
#include <string>

#include "ui/app.h"
#include "ui/commondialog.h"
#include "ui/dtpicker.h"
#include "ui/folderview.h"
#include "ui/forms.h"
#include "ui/listview.h"
#include "ui/treelist.h"
#include "ui/webbrowser.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace {

int Ask(const std::string& caption, bool stubborn) {
  ui::Application();
  ui::Form ask("frmAsk", caption);
  std::string result = "closed";
  ask.AddControl(ui::ControlKind::TextBox, "txtName");
  ask.AddControl(ui::ControlKind::CheckBox, "chkKeep", "Keep");
  ask.AddControl(ui::ControlKind::CommandButton, "cmdOff", "Off").SetEnabled(false);
  ui::Control& ok = ask.AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Let("Default", true);
  ok.OnClick([&] {
    result = "OK " + ask["txtName"].Text() + "|" + ask["chkKeep"].Get("Value").ToString();
    ask.Hide();
  });
  if (stubborn) {
    ask.onQueryUnload = [](int) { return true; };
  } else {
    ui::Control& cancel = ask.AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
    cancel.Let("Cancel", true);
    cancel.OnClick([&] {
      result = "Cancel";
      ask.Unload();
    });
  }
  ask.Show(ui::vbModal);
  win::MsgBox(result, win::vbOKOnly, "Asked");
  return 0;
}

std::string ShowFile(ui::Control& dlg, bool save) {
  try {
    save ? ui::CommonDialogOf(dlg).ShowSave() : ui::CommonDialogOf(dlg).ShowOpen();
    return dlg.Get("FileName").ToString();
  } catch (const vb::Error& e) {
    return "error " + std::to_string(e.number()) + " " + e.description();
  }
}

ui::Control& AddFileDialog(ui::Form& form, const std::string& folder) {
  ui::Control& dlg = form.AddControl(ui::ControlKind::CommonDialog, "dlgFile");
  dlg.Let("Filter", std::string("All Files (*.*)|*.*|Word Document (*.doc)|*.doc"));
  dlg.Let("FilterIndex", 2);
  dlg.Let("InitDir", folder);
  dlg.Let("CancelError", true);
  return dlg;
}

int File(bool save, const std::string& folder) {
  ui::Application();
  ui::Form host("frmHost", "Host");
  ui::Control& dlg = AddFileDialog(host, folder);
  win::MsgBox(ShowFile(dlg, save), win::vbOKOnly, "Chose");
  return 0;
}

int Controls(const std::string& root) {
  ui::Application();
  ui::Form form("frmControls", "Controls");
  form.AddControl(ui::ControlKind::Label, "lblEvents");
  auto event = [&form](const std::string& e) {
    ui::Control& l = form["lblEvents"];
    l.SetCaption(l.Caption() + e + "|");
  };
  ui::WebBrowser& web = ui::WebBrowserOf(form.AddControl(ui::ControlKind::WebBrowser, "webPage"));
  web.onNavigateComplete2 = [event](const std::string& url) { event("complete " + url); };
  web.onNavigateError = [event](const std::string& url, const std::string&, long status, bool& cancel) {
    event("error " + url + " " + std::to_string(status));
    cancel = true;
  };
  ui::Control& fldr = form.AddControl(ui::ControlKind::FolderView, "fldrView");
  fldr.Let("RootFolder", root);
  fldr.OnChange([event, &fldr] { event("path " + fldr.Get("Path").ToString()); });
  ui::Control& dlg = AddFileDialog(form, root);
  form.AddControl(ui::ControlKind::CommandButton, "cmdSave", "Save").OnClick([&] { event("saved " + ShowFile(dlg, true)); });
  form.AddControl(ui::ControlKind::ProgressBar, "prgDone");
  ui::ListView& docs = ui::ListViewOf(form.AddControl(ui::ControlKind::ListView, "lvwDocs"));
  docs.AddColumn("name", "Document");
  for (const char* name : {"Audit Program", "Checklist", "Letter"}) docs.AddItem(0, "", name);
  ui::Control& date = form.AddControl(ui::ControlKind::DTPicker, "dtpDate");
  date.Let("MinDate", com::Date::FromParts(2000, 1, 1));
  date.Let("MaxDate", com::Date::FromParts(2030, 12, 31));
  date.Let("CheckBox", true);
  ui::TreeList& files = ui::TreeListOf(form.AddControl(ui::ControlKind::TreeList, "tlsFiles"));
  files.Add(0, "", "AUDIT PROGRAM.DOC");
  files.Add(1, "", "Section 1");
  ui::Control& line = form.AddControlArray(ui::ControlKind::TextBox, "txtLine", 0);
  line.OnArrayChange([&form, event](int index) {
    event("change " + std::to_string(index) + " " + form.Member("txtLine", index).Text());
  });
  form.AddControl(ui::ControlKind::CommandButton, "cmdAddLine", "Add").OnClick([&form] {
    form.LoadMember("txtLine", 1).SetVisible(true);
  });
  form.onUnload = [] { ui::QuitMessageLoop(0); };
  form.Show();
  return ui::RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--ask") return Ask(argv[2], argc > 3 && std::string(argv[3]) == "stubborn");
  if (argc > 3 && std::string(argv[1]) == "--file") return File(std::string(argv[2]) == "save", argv[3]);
  if (argc > 2 && std::string(argv[1]) == "--controls") return Controls(argv[2]);
  std::string caption = argc > 1 ? argv[1] : "Remote Form";
  ui::Application();
  ui::Form form("frmRemote", caption);
  form.AddControl(ui::ControlKind::TextBox, "txtIn");
  form.AddControl(ui::ControlKind::Label, "lblEcho", "nothing yet");
  form.AddControl(ui::ControlKind::CommandButton, "cmdEcho", "&Echo").OnClick([&form] {
    form["lblEcho"].SetCaption(form["txtIn"].Text());
  });
  form.AddControl(ui::ControlKind::CommandButton, "cmdOff", "Off").SetEnabled(false);
  form.AddControl(ui::ControlKind::CommandButton, "cmdModal", "Modal").OnClick([&form] {
    ui::Form dialog("frmInner", "Inner of " + form.Caption());
    dialog.AddControl(ui::ControlKind::CommandButton, "cmdOk", "OK").OnClick([&dialog] { dialog.Unload(); });
    dialog.Show(ui::vbModal, form.hWnd());
    form["lblEcho"].SetCaption("modal closed");
  });
  form.onUnload = [] { ui::QuitMessageLoop(0); };
  form.Show();
  return ui::RunMessageLoop();
}
