// A program with one form, driven from another process by the forms tests.
//   forms_test_app <caption>
//   forms_test_app --ask <caption> [stubborn]   shows frmAsk modally, then a message box "Asked"
//                                               with what it gave; stubborn: no Cancel button and
//                                               the form refuses to be closed
#include <string>

#include "ui/app.h"
#include "ui/forms.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--ask") return Ask(argv[2], argc > 3 && std::string(argv[3]) == "stubborn");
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
