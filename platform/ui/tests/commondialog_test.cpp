// The common dialog's Open and Save As dialogs answered through the automation interface: initial
// folder and name, filters, typed names and folders, the checks the Flags ask for, cancel with and
// without CancelError, and bad property values.
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/commondialog.h"
#include "ui/forms.h"
#include "ui/layoutcheck.h"
#include "ui_test_support.h"
#include "win/msgbox.h"

namespace {

using ui::automation::FormDriver;
using ui_test::ErrorOf;

// Each test gets a fresh form that holds one CommonDialog control named dlgSave, and a host folder
// C:\Clients\ABC under the temporary prefix. The folder holds two .doc files (one with two dots in
// its name), a .txt file and a subfolder 2024 with one .doc. The folder and list checks below
// depend on exactly these files.
class CommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    for (const char* f : {"C:\\Clients\\ABC\\Plan.doc", "C:\\Clients\\ABC\\Old.Report.doc", "C:\\Clients\\ABC\\Notes.txt",
                          "C:\\Clients\\ABC\\2024\\Keep.doc"})
      prefix.writeHostFile(prefix.host(f), "x");
    form.AddControl(ui::ControlKind::CommonDialog, "dlgSave");
  }
  // Clearing the scripts here keeps a WhenShown handler that a failed case never used from
  // answering a dialog in a later test.
  void TearDown() override { ui::automation::ClearScripts(); }
  testing_support::TempPrefix prefix;
  ui::Form form{"frmHost"};
};

// Reads the file list row by row, choosing each row and taking the list's text. Choosing a file
// row also fills txtFileName, so the scripts call this before they set the name they confirm with
// OK.
std::vector<std::string> Rows(FormDriver& d) {
  std::vector<std::string> out;
  long n = d.Get("lstFiles", "ListCount").ToLong();
  for (long i = 0; i < n; ++i) {
    d.Choose("lstFiles", i);
    out.push_back(d.Text("lstFiles"));
  }
  return out;
}

// One dialog run. answers are queued for the message boxes the dialog raises; error, fileName and
// filterIndex are what ShowSave or ShowOpen must leave behind. Each entry of boxes only has to
// match the start of the box's text.
struct Case {
  const char* label;
  bool save;
  long flags;
  const char* defaultExt;
  std::function<void(FormDriver&)> script;
  std::vector<int> answers;  // message box answers, in order
  long error;                // 0: accepted or cancelled quietly
  std::string fileName;      // afterwards
  int filterIndex;
  std::vector<std::string> boxes;  // the start of each box's text
};

TEST_F(CommonDialogTest, DialogsGiveTheChosenWindowsPathOrTheCancelError) {
  // press makes a script that only presses one button. type makes a script that enters a name and
  // presses OK.
  auto press = [](std::string name) { return [name](FormDriver& d) { d.Press(name); }; };
  auto type = [](std::string text) {
    return [text](FormDriver& d) {
      d.SetText("txtFileName", text);
      d.Press("cmdOK");
    };
  };
  // Every case sets FileName to this first, so a cancelled case expects it back unchanged.
  const std::string initial = "AUDIT PROGRAM.DOC";
  const Case cases[] = {
      {"the initial name in InitDir", true, 0, "", press("cmdOK"), {}, 0, "C:\\Clients\\ABC\\AUDIT PROGRAM.DOC", 2, {}},
      {"another filter and a name with dots", true, 0, "",
       [](FormDriver& d) {
         // Choosing row 0 of cboFilter (All Files) makes FilterIndex 1, because FilterIndex counts
         // from 1.
         d.Choose("cboFilter", 0);
         // The spaces around the name are trimmed. The name already has an extension, so nothing
         // is added.
         d.SetText("txtFileName", " Letter.Final.rtf ");
         d.Press("cmdOK");
       },
       {}, 0, "C:\\Clients\\ABC\\Letter.Final.rtf", 1, {}},
      {"a folder's name goes there", true, 0, "",
       [](FormDriver& d) {
         // OK on the name of a folder opens that folder instead of closing the dialog. A later
         // relative name such as ..\Up.doc then resolves from 2024 back up to ABC.
         d.SetText("txtFileName", "2024");
         d.Press("cmdOK");
         EXPECT_EQ(d.Text("txtFolder"), "C:\\Clients\\ABC\\2024");
         EXPECT_EQ(Rows(d), (std::vector<std::string>{"Keep.doc"}));
         d.SetText("txtFileName", "..\\Up.doc");
         d.Press("cmdOK");
       },
       {}, 0, "C:\\Clients\\ABC\\Up.doc", 2, {}},
      {"an absolute path, Up button", true, 0, "",
       [](FormDriver& d) {
         // Up goes to the parent folder. The typed absolute path comes back with backslashes and
         // an upper-case drive letter, but the rest keeps its typed case:
         // c:/clients/abc/2024/New.doc becomes C:\clients\abc\2024\New.doc.
         d.Press("cmdUp");
         EXPECT_EQ(d.Text("txtFolder"), "C:\\Clients");
         d.SetText("txtFileName", "c:/clients/abc/2024/New.doc");
         d.Press("cmdOK");
       },
       {}, 0, "C:\\clients\\abc\\2024\\New.doc", 2, {}},
      {"cancel raises 32755", true, 0, "", press("cmdCancel"), {}, ui::cdlCancel, initial, 2, {}},
      {"closing the window is a cancel", true, 0, "", [](FormDriver& d) { d.Close(); }, {}, ui::cdlCancel, initial, 2, {}},
      {"replace prompt: No keeps it open, Yes accepts", true, ui::cdlOFNOverwritePrompt, "",
       [](FormDriver& d) {
         // plan.doc matches the existing Plan.doc despite the different case, so the replace
         // prompt shows. The queued vbNo keeps the dialog open; the second OK meets vbYes and
         // accepts the name as typed.
         d.SetText("txtFileName", "plan.doc");
         d.Press("cmdOK");
         EXPECT_TRUE(d.IsVisible());
         d.Press("cmdOK");
       },
       {win::vbNo, win::vbYes}, 0, "C:\\Clients\\ABC\\plan.doc", 2,
       {"C:\\Clients\\ABC\\plan.doc already exists.\r\nDo you want to replace it?",
        "C:\\Clients\\ABC\\plan.doc already exists."}},
      {"a missing folder", true, 0, "",
       [](FormDriver& d) {
         // The missing folder raises one box, answered with the queued vbOK, and the dialog stays
         // open. The Cancel that follows gives cdlCancel because CancelError is set.
         d.SetText("txtFileName", "C:\\Nope\\x.doc");
         d.Press("cmdOK");
         d.Press("cmdCancel");
       },
       {win::vbOK}, ui::cdlCancel, initial, 2, {"x.doc\r\nPath does not exist."}},
      {"a path that leaves the drive", true, 0, "",
       [](FormDriver& d) {
         // Going above the drive's root is refused as an invalid name rather than as a missing
         // path.
         d.SetText("txtFileName", "C:\\..\\..\\x.doc");
         d.Press("cmdOK");
         d.Press("cmdCancel");
       },
       {win::vbOK}, ui::cdlCancel, initial, 2, {"C:\\..\\..\\x.doc\r\nThe file name is not valid."}},
      {"DefaultExt is added to a name without one", true, 0, ".doc", type("Memo"), {}, 0, "C:\\Clients\\ABC\\Memo.doc", 2,
       {}},
      {"the chosen file type's extension goes before DefaultExt", true, 0, "rtf", type("Memo"), {}, 0,
       "C:\\Clients\\ABC\\Memo.doc", 2, {}},
      {"DefaultExt for a type of any extension", true, 0, "rtf",
       [](FormDriver& d) {
         // With All Files chosen, no filter extension applies, so DefaultExt supplies it: Memo
         // becomes Memo.rtf. In the case just above, the *.doc filter supplied .doc instead.
         d.Choose("cboFilter", 0);
         d.SetText("txtFileName", "Memo");
         d.Press("cmdOK");
       },
       {}, 0, "C:\\Clients\\ABC\\Memo.rtf", 1, {}},
      {"open: a missing file with FileMustExist", false, ui::cdlOFNFileMustExist, "",
       [](FormDriver& d) {
         // FileMustExist makes a missing name raise a box and keeps the dialog open. A name that
         // exists is then accepted.
         d.SetText("txtFileName", "Missing.doc");
         d.Press("cmdOK");
         EXPECT_TRUE(d.IsVisible());
         d.SetText("txtFileName", "Old.Report.doc");
         d.Press("cmdOK");
       },
       {win::vbOK}, 0, "C:\\Clients\\ABC\\Old.Report.doc", 2, {"Missing.doc\r\nFile not found."}},
      {"open: a missing file without the flag", false, 0, "", type("Missing.doc"), {}, 0, "C:\\Clients\\ABC\\Missing.doc",
       2, {}},
      {"open: a wildcard filters the list", false, 0, "",
       [](FormDriver& d) {
         // Folders come first with a trailing backslash, then the files the *.doc filter lets
         // through, in name order. OK on *.txt refilters the list instead of accepting. Under All
         // Files the four rows are 2024\, Notes.txt, Old.Report.doc and Plan.doc, so row 2 is
         // Old.Report.doc.
         EXPECT_EQ(Rows(d), (std::vector<std::string>{"2024\\", "Old.Report.doc", "Plan.doc"}));
         d.SetText("txtFileName", "*.txt");
         d.Press("cmdOK");
         EXPECT_EQ(Rows(d), (std::vector<std::string>{"2024\\", "Notes.txt"}));
         d.Choose("cboFilter", 0);
         EXPECT_EQ(Rows(d).size(), 4u);
         d.Choose("lstFiles", 2);  // a file row fills the name
         d.Press("cmdOK");
       },
       {}, 0, "C:\\Clients\\ABC\\Old.Report.doc", 1, {}},
  };
  // dlgSave is the same control for every case, so every property a case could change is set again
  // before each run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    win::ClearMsgBoxTranscript();
    for (int a : c.answers) win::ScriptMsgBoxAnswer(a);
    ui::Control& dlg = form["dlgSave"];
    dlg.Let("Filter", std::string("All Files (*.*)|*.*|Word Document (*.doc)|*.doc"));
    dlg.Let("FilterIndex", 2);
    dlg.Let("InitDir", std::string("C:\\Clients\\ABC"));
    dlg.Let("FileName", initial);
    dlg.Let("CancelError", true);
    dlg.Let("Flags", static_cast<std::int32_t>(c.flags));
    dlg.Let("DefaultExt", std::string(c.defaultExt));
    std::string caption;
    // The handler runs when the file dialog shows. If a script leaves the dialog open, it is
    // cancelled here so that the Show call returns and the next case can run.
    ui::automation::WhenShown("frmFileDialog", [&](FormDriver& d) {
      caption = d.Caption();
      EXPECT_EQ(d.Caption("cmdOK"), c.save ? "&Save" : "&Open");
      c.script(d);
      if (d.IsVisible()) {
        ADD_FAILURE() << "left open";
        d.Press("cmdCancel");
      }
    });
    // ErrorOf gives the error number the call raised, or 0 when it raised none.
    long err = ErrorOf([&] { c.save ? ui::CommonDialogOf(dlg).ShowSave() : ui::CommonDialogOf(dlg).ShowOpen(); });
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(caption, c.save ? "Save As" : "Open");
    EXPECT_EQ(dlg.Get("FileName").ToString(), c.fileName);
    EXPECT_EQ(dlg.Get("FilterIndex").ToLong(), c.filterIndex);
    std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
    // A count mismatch ends the whole test, so later cases do not run after it.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // compare returns 0 only when the box's text begins with the expected prefix.
      EXPECT_EQ(boxes[i].text.compare(0, c.boxes[i].size(), c.boxes[i]), 0) << boxes[i].text;
      EXPECT_EQ(boxes[i].title, caption);
    }
    // Zero pending scripts shows that the handler was used, so the dialog really was shown.
    EXPECT_EQ(ui::automation::PendingScripts(), 0u);
    // Drops queued answers that no box used, so they cannot leak into the next case.
    win::ClearMsgBoxScript();
  }
}

// This test sets no InitDir, so the dialog starts in the folder of the FileName set just below.
TEST_F(CommonDialogTest, ActionShowsByNameAndBadValuesGiveTheVbError) {
  FormDriver host(form);
  host.Set("dlgSave", "DialogTitle", std::string("Pick a Workbook"));
  host.Set("dlgSave", "FileName", std::string("C:\\Clients\\ABC\\Notes.txt"));  // its folder is the start
  std::string folder, name, caption;
  ui::automation::WhenShown("frmFileDialog", [&](FormDriver& d) {
    caption = d.Caption();
    folder = d.Text("txtFolder");
    name = d.Text("txtFileName");
    d.Press("cmdOK");
  });
  // Setting Action shows a dialog and returns only after the handler registered above has answered
  // it. The reads that follow therefore see the result.
  host.Set("dlgSave", "Action", 1);
  EXPECT_EQ(caption, "Pick a Workbook");
  EXPECT_EQ(folder, "C:\\Clients\\ABC");
  EXPECT_EQ(name, "Notes.txt");
  EXPECT_EQ(host.Get("dlgSave", "FileName").ToString(), "C:\\Clients\\ABC\\Notes.txt");
  EXPECT_EQ(host.Get("dlgSave", "FileTitle").ToString(), "Notes.txt");
  EXPECT_EQ(host.Get("dlgSave", "FilterIndex").ToLong(), 1);  // no filters: the first
  // Cancel without CancelError leaves the name.
  ui::automation::WhenShown("frmFileDialog", [](FormDriver& d) { d.Press("cmdCancel"); });
  // Here the handler cancels. CancelError was never set in this test, so no error is raised and
  // FileName keeps its value.
  host.Set("dlgSave", "Action", 2);
  EXPECT_EQ(host.Get("dlgSave", "FileName").ToString(), "C:\\Clients\\ABC\\Notes.txt");

  // An Empty value means the property is read; any other value is assigned.
  struct Bad {
    const char* control;
    const char* property;
    com::Variant value;  // Empty: read it
    long error;
  };
  // FileTitle can be read, as shown above, but assigning it fails with 383. dlgNope names no
  // control on the form.
  const Bad bad[] = {
      {"dlgSave", "Action", 3, 380},       {"dlgSave", "FilterIndex", -1, 380},
      {"dlgSave", "FileTitle", std::string("x"), 383}, {"dlgSave", "Caption", {}, 438},
      {"dlgNope", "FileName", {}, 730},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.property);
    long err = ErrorOf([&] {
      if (b.value.IsEmpty()) host.Get(b.control, b.property);
      else host.Set(b.control, b.property, b.value);
    });
    EXPECT_EQ(err, b.error);
  }
  // Error 13 from CommonDialogOf on a TextBox. The text box stays on the form as its only tab
  // stop, which the count below relies on.
  EXPECT_EQ(ErrorOf([&] { ui::CommonDialogOf(form.AddControl(ui::ControlKind::TextBox, "txtName")); }), 13);
  // The control is no stop of the tab order and shows nothing.
  form.Load();
  EXPECT_FALSE(form["dlgSave"].Visible());
  EXPECT_EQ(form.TabOrder().size(), 1u);
}

}  // namespace

namespace {

// faults starts as "not shown", so a dialog that never appears fails the check. LayoutFaultText
// gives an empty string when every text fits.
TEST_F(CommonDialogTest, EveryTextOfTheDialogsFits) {
  for (bool save : {false, true}) {
    SCOPED_TRACE(save);
    std::string faults = "not shown";
    ui::automation::WhenShown("frmFileDialog", [&](FormDriver& d) {
      faults = ui::LayoutFaultText(d.hwnd());
      d.Press("cmdCancel");
    });
    save ? ui::CommonDialogOf(form["dlgSave"]).ShowSave() : ui::CommonDialogOf(form["dlgSave"]).ShowOpen();
    EXPECT_EQ(faults, "");
  }
}

}  // namespace
