// KZMVLMR.dll in the real Word and Excel hosts of a fresh prefix, on the sample audit programs:
// practical considerations shown, hidden, printed and removed, a comment row added, the tracked
// changes reviewed, the messages in the transcript, and the documents saved and reopened in a
// fresh host as they were left.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "office/application.h"
#include "office/host.h"
#include "testing/error_of.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;

// The sample audit program installed by setup; the Word test creates its document from it with
// Documents.Add.
constexpr const char* kAuditProgram = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP200.dot";
// The sample lead sheet installed by setup; the Excel test starts its workbook from it with
// Workbooks.Add.
constexpr const char* kLeadSheet = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP210.xlt";

// HostMachine supplies m, whose prefix is used here. Setup runs before each test, and the static
// helpers read the host objects that the tests check.
class PracticalConsiderations : public HostMachine {
 protected:
  PracticalConsiderations() {
    // Setup has to install the add-in before a host is created, because both tests look it up in
    // COMAddIns. EXPECT_TRUE reports a failed setup but does not stop the test.
    EXPECT_TRUE(m.prefix().runSetup(true));
    // Both tests save into this folder, so it is made before any host starts.
    win::CreateDirectory("C:\\Clients");
  }
  // Follows COMAddIns.Item(progId).Object to the add-in's own automation object. Each test checks
  // the first object it gets with IsNothing before calling anything on it.
  static com::Object AddIn(const com::Object& app, const char* progId) {
    return app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject().Get("Object").ToObject();
  }
  // Reads a custom document property as text. Word documents and Excel workbooks both expose
  // CustomDocumentProperties, so both tests use this helper.
  static std::string Property(const com::Object& doc, const char* name) {
    return doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
  }
  // The text of the document's main story, used only for find-based presence checks.
  static std::string Text(const com::Object& doc) {
    return doc.Get("Content").ToObject().Get("Text").ToString();
  }
  // Formats each recorded add-in error as "where: description", so a failed emptiness check prints
  // where the add-in went wrong.
  std::vector<std::string> AddInErrors(Host kind) {
    std::vector<std::string> out;
    for (const auto& r : office::ReadAddInErrors(kind)) out.push_back(r.where + ": " + r.description);
    return out;
  }
};

TEST_F(PracticalConsiderations, AWordAuditProgramKeepsWhatWasLeftThroughAFreshHost) {
  // Forms the add-in opens are answered by the scripts set up with ScriptDialog instead of waiting
  // for a user; scripting is switched off again at the end.
  ui::automation::ScriptDialogs(true);
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = AddIn(app, "KZMVLMR.Connect");
  ASSERT_FALSE(connect.IsNothing());
  // A new document from the template holds practical considerations and sign-offs but no check
  // marks, as the three Cx queries that follow confirm.
  com::Object doc = app.Get("Documents").ToObject().Call("Add", kAuditProgram).ToObject();
  EXPECT_TRUE(connect.Call("CxHasPCs").ToBool());
  EXPECT_TRUE(connect.Call("CxHasSOs").ToBool());
  EXPECT_FALSE(connect.Call("CxHasCMs").ToBool());

  // display: flipped, and refused in print preview with the message in the transcript
  com::Object view = doc.Get("ActiveWindow").ToObject().Get("View").ToObject();
  // The starting state is remembered because DisplayPCs flips ShowHiddenText, so the expected
  // value is its negation whatever the prefix's default is.
  bool shown = view.Get("ShowHiddenText").ToBool();
  // Passed by reference to the add-in's command handlers; its value is never checked afterwards.
  bool ignored = true;
  connect.Call("DisplayPCs", com::ByRef(ignored));
  EXPECT_EQ(!shown, view.Get("ShowHiddenText").ToBool());
  // The view type is saved so it can be put back after the print-preview attempt.
  long type = view.Get("Type").ToLong();
  // In print preview the second DisplayPCs must leave ShowHiddenText as the first call left it and
  // show a single refusal message.
  view.Let("Type", 4);
  connect.Call("DisplayPCs", com::ByRef(ignored));
  EXPECT_EQ(!shown, view.Get("ShowHiddenText").ToBool());
  view.Let("Type", type);
  // Exactly one box is expected, the refusal; the first DisplayPCs, outside print preview, shows
  // none.
  std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Kitra", boxes[0].title);
  EXPECT_EQ("This command is not available in print preview. Please switch views and try again.", boxes[0].text);
  // find returning 0 means the process name starts with "Microsoft Word[", so the box came from
  // the Word host itself.
  EXPECT_EQ(0u, boxes[0].process.find("Microsoft Word[")) << boxes[0].process;

  // PrintPCs flips an application option rather than a document setting, so the value is read from
  // Options.
  bool printing = app.Get("Options").ToObject().Get("PrintHiddenText").ToBool();
  connect.Call("PrintPCs", com::ByRef(ignored));
  EXPECT_EQ(!printing, app.Get("Options").ToObject().Get("PrintHiddenText").ToBool());

  // a comment row below the first step, then the practical considerations removed
  com::Object table = doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  // Row count before the comment row. Later counts compare against it: +1 after the comment, still
  // +1 while the removal is only a tracked deletion, and back to it once accepted.
  long rows = table.Get("Rows").ToObject().Get("Count").ToLong();
  // The cursor is put in cell (2,2); InsertComment adds its row there and the typed text is later
  // found in the document.
  table.Call("Cell", 2, 2).ToObject().Get("Range").ToObject().Call("Select");
  connect.Call("InsertComment");
  app.Get("Selection").ToObject().Call("TypeText", "Agreed with the controller");
  EXPECT_EQ(rows + 1, table.Get("Rows").ToObject().Get("Count").ToLong());
  // the sample lacks the "CL_" styles: the removal ends with the error of the first of them,
  // the "AP_" ones are removed by then
  EXPECT_EQ(5941, testing_support::ErrorOf([&] { connect.Call("RemovePCs"); }));
  // Screen updating has to be back on even though the removal ended in an error.
  EXPECT_TRUE(app.Get("ScreenUpdating").ToBool());
  // the considerations' row is marked deleted, a tracked change, until accepted
  EXPECT_EQ(rows + 1, table.Get("Rows").ToObject().Get("Count").ToLong());

  // the changes so far were tracked: accepting them makes the removal final
  ui::automation::ScriptDialog("frmCompare",
                               ui::automation::DialogScript().Set("accept", "Value", true).Press("ok"));
  connect.Call("ReviewChanges");
  // Accepting records this property, and it is checked again after reopening.
  EXPECT_EQ("true", Property(doc, "KZM_Template_Accepted"));
  // With no revisions left, the row that was marked deleted is really gone, so the count returns
  // to the original.
  EXPECT_EQ(0, doc.Get("Revisions").ToObject().Get("Count").ToLong());
  EXPECT_EQ(rows, table.Get("Rows").ToObject().Get("Count").ToLong());
  EXPECT_FALSE(connect.Call("CxHasPCs").ToBool());
  std::string text = Text(doc);
  EXPECT_EQ(std::string::npos, text.find("Practical Considerations"));
  EXPECT_EQ(std::string::npos, text.find("Outstanding checks older"));
  EXPECT_NE(std::string::npos, text.find("Agreed with the controller"));
  EXPECT_TRUE(doc.Get("TrackRevisions").ToBool());  // accepting leaves the switches alone
  // Switched off before saving so the reopened document can show that tracking is not turned back
  // on for an accepted program.
  doc.Let("TrackRevisions", false);                 // the user's own choice from now on
  doc.Call("SaveAs", "C:\\Clients\\Cash.doc", 0);
  doc.Call("Close", 0);
  app.Call("Quit");
  // Waits until no Word process is left, so the next CreateObject starts a fresh host that sees
  // only the saved file.
  ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  std::system(("cp '" + m.prefix().host("C:\\Clients\\Cash.doc") + "' /tmp/pcs_cash.fodt").c_str());

  com::Object fresh = com::CreateObject("Word.Application");
  com::Object again = fresh.Get("Documents").ToObject().Call("Open", "C:\\Clients\\Cash.doc").ToObject();
  com::Object connect2 = AddIn(fresh, "KZMVLMR.Connect");
  EXPECT_FALSE(connect2.Call("CxHasPCs").ToBool());
  EXPECT_TRUE(connect2.Call("CxHasSOs").ToBool());
  EXPECT_EQ("true", Property(again, "KZM_Template_Accepted"));
  EXPECT_FALSE(again.Get("TrackRevisions").ToBool());  // an accepted program is no longer put under tracking
  com::Object t = again.Get("Tables").ToObject().Call("Item", 1).ToObject();
  EXPECT_EQ(rows, t.Get("Rows").ToObject().Get("Count").ToLong());
  // The comment row inserted at row 3 is still row 3 after the removal, so the row that was
  // removed lay below it.
  com::Object comment = t.Call("Cell", 3, 1).ToObject().Get("Range").ToObject();
  EXPECT_EQ("AP_Comment", comment.Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_NE(std::string::npos, Text(again).find("Agreed with the controller"));

  // the formatting-marks question answered No, then finalizing answered OK: the endnotes go
  win::ClearMsgBoxTranscript();
  com::Object paneView = again.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Get("View").ToObject();
  // With formatting marks on, DisplayPCs first asks whether to turn them off.
  paneView.Let("ShowAll", true);
  com::Object view2 = again.Get("ActiveWindow").ToObject().Get("View").ToObject();
  bool hiddenShown = view2.Get("ShowHiddenText").ToBool();
  // No is given to the box whose text contains "formatting characters". On No, the command leaves
  // both ShowHiddenText and ShowAll as they were.
  win::ScriptMsgBoxAnswer(win::vbNo, "formatting characters");
  connect2.Call("DisplayPCs", com::ByRef(ignored));
  EXPECT_EQ(hiddenShown, view2.Get("ShowHiddenText").ToBool());
  EXPECT_TRUE(paneView.Get("ShowAll").ToBool());
  // The document has endnotes at this point, so their removal by Finalize can be seen.
  EXPECT_GT(again.Get("Endnotes").ToObject().Get("Count").ToLong(), 0);
  // OK to the endnotes question lets Finalize go ahead.
  win::ScriptMsgBoxAnswer(win::vbOK, "endnotes");
  connect2.Call("Finalize");
  EXPECT_EQ(0, again.Get("Endnotes").ToObject().Get("Count").ToLong());
  std::vector<std::string> asked;
  // Each box becomes "title: text -> answer", so the order of the two prompts and the answers
  // given are checked together.
  for (const auto& b : win::ReadMsgBoxTranscript())
    asked.push_back(b.title + ": " + b.text + " -> " + win::ResultName(b.answer));
  EXPECT_EQ((std::vector<std::string>{
                "Kitra: This command is not available when Word's formatting characters are turned on.\r\nDo you "
                "want to turn Word's formatting characters off? -> " + win::ResultName(win::vbNo),
                "Kitra: This will delete all endnotes and practical considerations from this document. Click OK if "
                "you wish to proceed.  Click Cancel if you do not wish to proceed. -> " + win::ResultName(win::vbOK)}),
            asked);
  // Any error the add-in logged in Word is printed if the list is not empty.
  EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
  again.Call("Close", 0);
  fresh.Call("Quit");
  ui::automation::ScriptDialogs(false);
}

TEST_F(PracticalConsiderations, AWorkbooksConsiderationRowsAndPrintChoiceSurviveAFreshHostUntilRemoved) {
  com::Object app = com::CreateObject("Excel.Application");
  // Excel has its own connect class under a separate ProgID.
  com::Object connect = AddIn(app, "KZMVLMR.ExcelConnect");
  ASSERT_FALSE(connect.IsNothing());
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add", kLeadSheet).ToObject();
  // GetArePCsShown takes the workbook by reference and answers with text that this test expects to
  // be "shown", "hidden" or "none".
  auto state = [](com::Object& book, com::Object& addIn) {
    return addIn.Call("GetArePCsShown", com::ByRef(book)).ToString();
  };
  // Every cell this test checks is on the "Audit Program" worksheet.
  auto cell = [](const com::Object& book, const std::string& address) {
    return book.Get("Worksheets", "Audit Program").ToObject().Get("Range", address).ToObject();
  };
  auto hidden = [&](const com::Object& book, int row) {
    return cell(book, "A" + std::to_string(row)).Get("EntireRow").ToObject().Get("Hidden").ToBool();
  };
  EXPECT_TRUE(connect.Call("CxHasPCs").ToBool());
  EXPECT_TRUE(connect.Call("CxHasCMs").ToBool());
  EXPECT_FALSE(connect.Call("CxHasSOs").ToBool());
  // A new workbook from the template starts with its considerations visible.
  EXPECT_EQ("shown", state(wb, connect));
  bool ignored = true;
  connect.Call("DisplayPCs", com::ByRef(ignored));
  EXPECT_EQ("hidden", state(wb, connect));
  // Rows 7 and 11 are the considerations' rows and are hidden after the toggle; row 8, between
  // them, stays visible.
  EXPECT_TRUE(hidden(wb, 7));
  EXPECT_TRUE(hidden(wb, 11));
  EXPECT_FALSE(hidden(wb, 8));
  connect.Call("PrintPCs", com::ByRef(ignored));
  // PrintPCs records the choice in a custom property of the workbook, which is read back as the
  // text "True".
  EXPECT_EQ("True", Property(wb, "KZM_Template_PrintPC"));
  wb.Call("SaveAs", "C:\\Clients\\Lead.xls");
  wb.Call("Close", false);
  app.Call("Quit");
  ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));

  com::Object fresh = com::CreateObject("Excel.Application");
  com::Object connect2 = AddIn(fresh, "KZMVLMR.ExcelConnect");
  com::Object again = fresh.Get("Workbooks").ToObject().Call("Open", "C:\\Clients\\Lead.xls").ToObject();
  // The workbook was saved with its considerations hidden. After reopening, the print choice is
  // kept but the state reads "shown".
  EXPECT_EQ("True", Property(again, "KZM_Template_PrintPC"));
  EXPECT_EQ("shown", state(again, connect2));  // opening a workbook shows its considerations
  // Row 12 is read before the removal: with rows 7 and 11 deleted it moves up two rows, 12 - 2 =
  // 10, hence A10 below.
  std::string row12 = cell(again, "A12").Get("Value").ToString();
  connect2.Call("RemovePCs");
  EXPECT_FALSE(connect2.Call("CxHasPCs").ToBool());
  // The removal deletes the rows and then the name the state reads, so the state falls back to
  // "none".
  EXPECT_EQ("none", state(again, connect2));
  EXPECT_EQ(row12, cell(again, "A10").Get("Value").ToString());  // rows 7 and 11 went
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  again.Call("Close", false);
  fresh.Call("Quit");
}

}  // namespace
