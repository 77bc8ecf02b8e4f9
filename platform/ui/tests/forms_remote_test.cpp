// Forms of another process driven through the automation interface over the session bus.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/harness.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/windows.h"
#include "testing/error_of.h"
#include "ui/webbrowser.h"
#include "vb/error.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

std::string App() { return testing_support::BuildPath("platform/ui/ui_forms_test_app"); }

// A driver of another process's window, once the process has published its automation object
// (when its first form has loaded); none when it does not within the wait.
std::optional<ui::automation::FormDriver> WaitForDriver(ui::HWND h) {
  std::optional<ui::automation::FormDriver> driver;
  e2e::WaitUntil([&] {
    try {
      driver = ui::automation::FormDriver::ForWindow(h);
      return true;
    } catch (const vb::Error&) {
      return false;
    }
  });
  return driver;
}

TEST(FormsRemote, DriverReadsSetsPressesAndClosesAnotherProcessesForm) {
  ui::Application();
  e2e::Machine machine;
  e2e::Process p = e2e::Process::Start(App(), {"Remote Echo"});
  ui::HWND h = e2e::WaitForWindow(std::nullopt, "Remote Echo");
  ASSERT_NE(h, 0u);
  std::optional<ui::automation::FormDriver> driver = WaitForDriver(h);
  ASSERT_TRUE(driver);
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

namespace {

using ui::automation::DialogScript;

std::vector<std::string> Fields(const std::string& events) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t bar; (bar = events.find('|', at)) != std::string::npos; at = bar + 1)
    out.push_back(events.substr(at, bar - at));
  return out;
}

TEST(FormsRemote, AnotherProcessesFileDialogIsAnsweredByADialogScript) {
  ui::Application();
  struct Case {
    const char* label;
    const char* mode;
    bool scripted;
    DialogScript script;
    std::string chose;
    std::string caption;
    std::string outcome;
  };
  const Case cases[] = {
      {"save, a typed name", "save", true, DialogScript().SetText("txtFileName", "Report").Press("cmdOK"),
       "C:\\Clients\\Report", "Save As", "answered"},
      {"open, another filter", "open", true,
       DialogScript().Choose("cboFilter", 0).SetText("txtFileName", "notes.txt").Press("cmdOK"), "C:\\Clients\\notes.txt",
       "Open", "answered"},
      {"no script: cancelled", "save", false, {}, "error 32755 Cancel was selected.", "Save As", "unanswered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Machine machine;
    machine.prefix().writeHostFile(machine.prefix().host("C:\\Clients\\Notes.txt"), "x");
    ui::automation::ScriptDialogs(true);
    if (c.scripted) ui::automation::ScriptDialog("frmFileDialog", c.script);
    e2e::Process p = e2e::Process::Start(App(), {"--file", c.mode, "C:\\Clients"});
    ASSERT_TRUE(p.WaitForExit(20000));
    EXPECT_EQ(p.ExitCode(), 0);
    std::vector<win::MsgBoxRecord> boxes = machine.Transcript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Chose");
    EXPECT_EQ(boxes[0].text, c.chose);
    std::vector<ui::automation::DialogRecord> shown = ui::automation::ReadDialogTranscript();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "frmFileDialog");
    EXPECT_EQ(shown[0].caption, c.caption);
    EXPECT_EQ(shown[0].outcome, c.outcome);
  }
}

TEST(FormsRemote, AnotherProcessesNewControlsAndControlArraysAreDriven) {
  ui::Application();
  e2e::Machine machine;
  machine.prefix().writeHostFile(machine.prefix().host("C:\\Pages\\Home.htm"), "<html><body>Home</body></html>");
  machine.prefix().writeHostFile(machine.prefix().host("C:\\Clients\\ABC\\2004\\f.txt"), "x");
  e2e::Process p = e2e::Process::Start(App(), {"--controls", "C:\\Clients"});
  ui::HWND h = e2e::WaitForWindow(std::nullopt, "Controls");
  ASSERT_NE(h, 0u);
  std::optional<ui::automation::FormDriver> d = WaitForDriver(h);
  ASSERT_TRUE(d);
  auto events = [&] { return Fields(d->Caption("lblEvents")); };
  auto waitFor = [&](const std::string& e) {
    return e2e::WaitUntil([&] {
      std::vector<std::string> got = events();
      return std::find(got.begin(), got.end(), e) != got.end();
    });
  };

  // The browser: a local page completes, a web address fails (the child cancels it).
  d->Set("webPage", "Navigate", std::string("C:\\Pages\\Home.htm"));
  ASSERT_TRUE(waitFor("complete C:\\Pages\\Home.htm"));
  EXPECT_EQ(d->Get("webPage", "LocationURL").ToString(), "file:///C:/Pages/Home.htm");
  d->Set("webPage", "Navigate2", std::string("http://www.example.com/"));
  ASSERT_TRUE(waitFor("error http://www.example.com/ -2146697212"));
  EXPECT_EQ(d->Get("webPage", "LocationURL").ToString(), "file:///C:/Pages/Home.htm");
  std::vector<ui::Navigation> log = ui::ReadNavigations();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].process, "ui_forms_test_app[" + std::to_string(p.pid()) + "]");
  EXPECT_EQ(log[0].control, "frmControls.webPage");
  EXPECT_EQ(log[1].outcome, "error cancelled");

  // The folder view: selection, creation, and an error that crosses back.
  d->Set("fldrView", "Path", std::string("c:\\clients\\abc\\2004"));
  ASSERT_TRUE(waitFor("path C:\\Clients\\ABC\\2004"));
  EXPECT_EQ(d->Get("fldrView", "Folders.Count").ToLong(), 3);
  d->Set("fldrView", "NewFolder", std::string("2005"));
  ASSERT_TRUE(waitFor("path C:\\Clients\\ABC\\2004\\2005"));
  EXPECT_NE(win::GetFileAttributes("C:\\Clients\\ABC\\2004\\2005"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Set("fldrView", "Path", std::string("C:\\Pages")); }), 380);
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Get("fldrNope", "Path"); }), 730);

  // The file dialog the child shows is driven as its window.
  d->Press("cmdSave");
  ui::HWND save = e2e::WaitForWindow(std::nullopt, "Save As");
  ASSERT_NE(save, 0u);
  EXPECT_EQ(ui::GetWindowOwner(save), h);
  ui::automation::FormDriver dialog = ui::automation::FormDriver::ForWindow(save);
  EXPECT_EQ(dialog.Text("txtFolder"), "C:\\Clients");
  dialog.SetText("txtFileName", "ABC\\Out.doc");
  dialog.Press("cmdOK");
  ASSERT_TRUE(waitFor("saved C:\\Clients\\ABC\\Out.doc"));

  // The progress bar, list view, date picker and tree list, with their errors.
  d->Set("prgDone", "Value", 40);
  EXPECT_EQ(d->Get("prgDone", "Value").ToLong(), 40);
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Set("prgDone", "Value", 101); }), 380);
  EXPECT_EQ(d->Get("lvwDocs", "ListItems.Count").ToLong(), 3);
  d->Set("lvwDocs", "MultiSelect", true);
  d->Set("lvwDocs", "ListItems(1).Selected", true);
  d->Set("lvwDocs", "ListItems(3).Selected", true);
  EXPECT_TRUE(d->Get("lvwDocs", "ListItems(3).Selected").ToBool());
  EXPECT_FALSE(d->Get("lvwDocs", "ListItems(2).Selected").ToBool());
  EXPECT_EQ(d->Get("lvwDocs", "ListItems(3).Text").ToString(), "Letter");
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Get("lvwDocs", "ListItems(4).Text"); }), 35600);
  d->Set("dtpDate", "Value", com::Date::FromParts(2025, 3, 5));
  EXPECT_EQ(d->Get("dtpDate", "Text").ToString(), "3/5/2025");
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Set("dtpDate", "Value", com::Date::FromParts(1999, 12, 31)); }), 380);
  d->Set("dtpDate", "Value", com::Variant::Null());
  EXPECT_TRUE(d->Get("dtpDate", "Value").IsNull());
  d->Set("tlsFiles", "MultiSelect", true);
  d->Set("tlsFiles", "Items(2).Selected", true);
  EXPECT_EQ(d->Get("tlsFiles", "SelCount").ToLong(), 1);
  EXPECT_EQ(d->Get("tlsFiles", "Items(2).Parent").ToLong(), 1);

  // A control array: a member loaded by the other process is reached by its index, raises its
  // events with the index, and takes the focus; an index not loaded gives 340.
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Text("txtLine(1)"); }), 340);
  d->Press("cmdAddLine");
  EXPECT_EQ(d->Get("txtLine(1)", "Index").ToLong(), 1);
  d->Type("txtLine(1)", "ab");
  ASSERT_TRUE(waitFor("change 1 ab"));
  d->Focus("txtLine(0)");
  EXPECT_EQ(d->FocusedControl(), "txtLine(0)");
  d->Focus("txtLine(1)");
  EXPECT_EQ(d->FocusedControl(), "txtLine(1)");
  EXPECT_EQ(testing_support::ErrorOf([&] { d->Text("txtLine(2)"); }), 340);

  d->Close();
  EXPECT_TRUE(p.WaitForExit(10000));
  EXPECT_EQ(p.ExitCode(), 0);
}

}  // namespace
