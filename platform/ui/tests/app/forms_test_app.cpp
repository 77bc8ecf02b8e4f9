// A program with one form, driven from another process by the forms tests.
//   forms_test_app <caption>
#include <string>

#include "ui/app.h"
#include "ui/forms.h"

int main(int argc, char** argv) {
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
