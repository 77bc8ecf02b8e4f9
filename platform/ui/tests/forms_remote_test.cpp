// Forms of another process driven through the automation interface over the session bus.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/windows.h"
#include "vb/error.h"

namespace {

std::string App() { return testing_support::BuildPath("platform/ui/ui_forms_test_app"); }

TEST(FormsRemote, DriverReadsSetsPressesAndClosesAnotherProcessesForm) {
  ui::Application();
  e2e::Machine machine;
  e2e::Process p = e2e::Process::Start(App(), {"Remote Echo"});
  ui::HWND h = e2e::WaitForWindow(std::nullopt, "Remote Echo");
  ASSERT_NE(h, 0u);
  // The process publishes its automation object once its form has loaded.
  std::optional<ui::automation::FormDriver> driver;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    try {
      driver = ui::automation::FormDriver::ForWindow(h);
      return true;
    } catch (const vb::Error&) {
      return false;
    }
  }));
  EXPECT_EQ(driver->Name(), "frmRemote");
  EXPECT_EQ(driver->Caption(), "Remote Echo");
  EXPECT_TRUE(driver->IsVisible());
  EXPECT_EQ(driver->ControlNames(), (std::vector<std::string>{"txtIn", "lblEcho", "cmdEcho", "cmdOff", "cmdModal"}));
  EXPECT_EQ(driver->Caption("cmdEcho"), "&Echo");
  driver->SetText("txtIn", std::string("a\0b KZM", 7));
  driver->Press("cmdEcho");
  EXPECT_TRUE(e2e::WaitUntil([&] { return driver->Caption("lblEcho") == std::string("a\0b KZM", 7); }));

  // A disabled button cannot be pressed; the error comes back at once.
  try {
    driver->Press("cmdOff");
    ADD_FAILURE() << "pressed a disabled button";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 5);
  }

  // A press that opens a modal window returns at once; the modal window is driven in turn.
  driver->Press("cmdModal");
  ui::HWND inner = e2e::WaitForWindow(std::nullopt, "Inner of Remote Echo");
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(ui::GetWindowOwner(inner), h);
  ui::automation::FormDriver::ForWindow(inner).Press("cmdOk");
  EXPECT_TRUE(e2e::WaitUntil([&] { return driver->Caption("lblEcho") == "modal closed"; }));

  driver->Close();
  EXPECT_TRUE(p.WaitForExit(10000));
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_FALSE(ui::IsWindow(h));
}

}  // namespace

namespace {

using ui::automation::DialogScript;

struct DialogCase {
  const char* label;
  const char* scriptFor;  // null: no script
  DialogScript script;
  bool stubborn;
  std::string childResult;  // what the child's modal Show gave
  std::string outcome;
  std::vector<std::string> done;  // a trailing "*" matches any rest
  std::size_t pendingAfter;
};

bool Matches(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string& w = want[i];
    if (!w.empty() && w.back() == '*') {
      if (got[i].compare(0, w.size() - 1, w, 0, w.size() - 1) != 0) return false;
    } else if (got[i] != w) {
      return false;
    }
  }
  return true;
}

TEST(DialogScripts, AnotherProcessesModalFormIsAnsweredOrCancelledAtOnce) {
  ui::Application();
  // Quotes, a tab, a line break, a backslash and a NUL inside the text.
  const char raw[] = "Audit \"KZM\"\tline\nnext\\\0end";
  const std::string text(raw, sizeof raw - 1);
  const DialogCase cases[] = {
      {"by name, typed values", "FRMASK", DialogScript().SetText("txtName", text).Set("chkKeep", "Value", 1).Press("cmdOK"),
       false, "OK " + text + "|1", "answered",
       {"Set txtName.Text = \"" + text + "\"", "Set chkKeep.Value = 1", "Press cmdOK"}, 0},
      {"by caption", "Ask Someone", DialogScript().Type("txtName", "ab").Press("cmdOK"), false, "OK ab|0",
       "answered", {"Type txtName \"ab\"", "Press cmdOK"}, 0},
      {"no script", nullptr, {}, false, "Cancel", "unanswered", {"Cancel by cmdCancel"}, 0},
      {"script for another form", "frmOther", DialogScript().Press("cmdOK"), false, "Cancel", "unanswered",
       {"Cancel by cmdCancel"}, 1},
      {"action raises", "frmAsk", DialogScript().Press("cmdOff").Press("cmdOK"), false, "Cancel", "failed",
       {"Press cmdOff: error 5: *", "Cancel by cmdCancel"}, 0},
      {"unknown control", "frmAsk", DialogScript().SetText("txtNope", "x"), false, "Cancel", "failed",
       {"Set txtNope.Text = \"x\": error 730: *", "Cancel by cmdCancel"}, 0},
      {"script leaves it open", "frmAsk", DialogScript().SetText("txtName", "x"), false, "Cancel", "left open",
       {"Set txtName.Text = \"x\"", "Cancel by cmdCancel"}, 0},
      {"refuses to close, no Cancel button", nullptr, {}, true, "closed", "unanswered", {"Cancel by hiding"}, 0},
      {"user closes it, form refuses", "frmAsk", DialogScript().Close(), true, "closed", "left open",
       {"Close", "Cancel by hiding"}, 0},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Machine machine;
    ui::automation::ScriptDialogs(true);
    if (c.scriptFor) ui::automation::ScriptDialog(c.scriptFor, c.script);
    std::vector<std::string> args{"--ask", "Ask Someone"};
    if (c.stubborn) args.push_back("stubborn");
    e2e::Process p = e2e::Process::Start(App(), args);
    ASSERT_TRUE(p.WaitForExit(20000));
    EXPECT_EQ(p.ExitCode(), 0);
    std::vector<win::MsgBoxRecord> boxes = machine.Transcript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Asked");
    EXPECT_EQ(boxes[0].text, c.childResult);
    std::vector<ui::automation::DialogRecord> shown = ui::automation::ReadDialogTranscript();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].process, "ui_forms_test_app[" + std::to_string(p.pid()) + "]");
    EXPECT_EQ(shown[0].name, "frmAsk");
    EXPECT_EQ(shown[0].caption, "Ask Someone");
    EXPECT_EQ(shown[0].outcome, c.outcome);
    EXPECT_TRUE(Matches(shown[0].done, c.done)) << testing::PrintToString(shown[0].done);
    EXPECT_EQ(ui::automation::PendingDialogScripts(), c.pendingAfter);
  }
}

TEST(DialogScripts, ScriptsAreUsedOnceInOrderAndInProcessScriptsComeFirst) {
  ui::Application();
  e2e::Machine machine;
  ui::automation::ScriptDialogs(true);
  ui::automation::ScriptDialog("frmLocal", DialogScript().SetText("txtIn", "first").Press("cmdOk"));
  ui::automation::ScriptDialog("frmLocal", DialogScript().SetText("txtIn", "second").Press("cmdOk"));
  ui::Form form("frmLocal", "Local");
  form.AddControl(ui::ControlKind::TextBox, "txtIn");
  form.AddControl(ui::ControlKind::CommandButton, "cmdOk", "OK").OnClick([&form] { form.Hide(); });
  // A WhenShown script of this process answers; the prefix's scripts wait.
  ui::automation::WhenShown("frmLocal", [](ui::automation::FormDriver& f) {
    f.SetText("txtIn", "local");
    f.Press("cmdOk");
  });
  form.Show(ui::vbModal);
  EXPECT_EQ(form["txtIn"].Text(), "local");
  EXPECT_TRUE(ui::automation::ReadDialogTranscript().empty());
  EXPECT_EQ(ui::automation::PendingDialogScripts(), 2u);
  for (const char* want : {"first", "second"}) {
    form.Show(ui::vbModal);
    EXPECT_EQ(form["txtIn"].Text(), want);
  }
  // Modeless forms are not scripted; a modal one without script is closed at once.
  form.Show();
  EXPECT_TRUE(form.Visible());
  form.Hide();
  form.Show(ui::vbModal);
  EXPECT_FALSE(form.Visible());
  std::vector<ui::automation::DialogRecord> shown = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].done, (std::vector<std::string>{"Set txtIn.Text = \"second\"", "Press cmdOk"}));
  EXPECT_EQ(shown[2].outcome, "unanswered");
  EXPECT_EQ(shown[2].done, (std::vector<std::string>{"Cancel by closing"}));
  EXPECT_FALSE(form.IsLoaded());
  // Scripting off: the prefix's scripts are left alone.
  ui::automation::ScriptDialogs(false);
  EXPECT_FALSE(ui::automation::DialogsScripted());
  ui::automation::ScriptDialog("frmLocal", DialogScript().Press("cmdOk"));
  ui::automation::WhenShown("frmLocal", [](ui::automation::FormDriver& f) { f.Press("cmdOk"); });
  form.Show(ui::vbModal);
  EXPECT_EQ(ui::automation::PendingDialogScripts(), 1u);
  EXPECT_EQ(ui::automation::ReadDialogTranscript().size(), 3u);
}

}  // namespace
