// Check marks and clearing in the real Word and Excel host processes with KZMVLMR.dll loaded, on
// the sample audit programs: the marks placed through the add-in's members, its messages in the
// transcript, and the documents saved and reopened in a fresh host with the marks as left.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "office/host.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;

constexpr const char* kWordMark = "\xEF\x83\xBC";
constexpr const char* kExcelMark = "\xC3\xBC";
constexpr const char* kCheckoffProgram = "C:\\Program Files\\KZM\\YarbelCompile\\2007\\CR100.dot";
constexpr const char* kAuditWorkbook = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP210.xlt";

class AuditHosts : public HostMachine {
 protected:
  AuditHosts() : HostMachine({"KZMVLMR.Connect", "KZMVLMR.ExcelConnect"}) {
    // EXPECT rather than ASSERT because gtest does not allow fatal assertions in a constructor. A
    // failed setup still shows up later, when the IsNothing checks on the add-in fail.
    EXPECT_TRUE(m.prefix().runSetup(true));
    // The parent folder is created before the nested one. Both tests save their documents into the
    // nested folder.
    win::CreateDirectory("C:\\Clients");
    win::CreateDirectory("C:\\Clients\\Acme");
  }
  // The boxes shown since the last call, in every process: "title|text|answer".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    // The answer is turned into its name, so a box answered with a scripted vbNo appears as
    // "title|text|No".
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text + "|" + win::ResultName(r.answer));
    win::ClearMsgBoxTranscript();
    return out;
  }
  static com::Object AddIn(const com::Object& app, const char* progId) {
    // Walks COMAddIns, then the entry for the ProgID, then its Object. The result is what the
    // tests call SignOffCheck and the clearing members on, and the tests check it with IsNothing
    // before using it.
    return app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject().Get("Object").ToObject();
  }
  static com::Object Cell(const com::Object& doc, int table, int row, int column) {
    return doc.Call("Tables", table).ToObject().Call("Cell", row, column).ToObject();
  }
  static std::string CellText(const com::Object& doc, int table, int row, int column) {
    // Word returns a cell's text with its end-of-cell characters, so a cell holding only the mark
    // comes back as the mark plus "\r\a".
    std::string t = Cell(doc, table, row, column).Get("Range").ToObject().Get("Text").ToString();
    while (!t.empty() && (t.back() == '\a' || t.back() == '\r')) t.pop_back();
    return t;
  }
  // Selects a collapsed range at the cell's start. This places an insertion point inside the cell
  // rather than selecting the whole cell, so SignOffCheck sees one cell.
  static void Enter(const com::Object& doc, int table, int row, int column) {
    com::Variant start = Cell(doc, table, row, column).Get("Range").ToObject().Get("Start");
    doc.Call("Range", start, start).ToObject().Call("Select");
  }
  // Columns 3 to 5 of a table 1 row, the three check-off columns of a step line.
  std::vector<std::string> Line(const com::Object& doc, int row) {
    return {CellText(doc, 1, row, 3), CellText(doc, 1, row, 4), CellText(doc, 1, row, 5)};
  }
};

TEST_F(AuditHosts, WordMarksOneCellPerLineAndAFreshHostReadsAndClearsThem) {
  const std::string file = "C:\\Clients\\Acme\\Compilation.doc";
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object connect = AddIn(app, "KZMVLMR.Connect");
    ASSERT_FALSE(connect.IsNothing());
    com::Object doc = app.Get("Documents").ToObject().Call("Add", kCheckoffProgram).ToObject();
    doc.Let("TrackRevisions", false);
    // Columns 3 and 4 of row 2 are marked in turn. Afterwards only column 4 holds a mark, so the
    // second mark replaced the first within the line.
    for (int column : {3, 4}) {
      Enter(doc, 1, 2, column);
      connect.Call("SignOffCheck");
    }
    Enter(doc, 1, 3, 5);
    connect.Call("SignOffCheck");
    // Besides row 2, a second line and a cell of table 2 are marked, so the reopened file must
    // keep marks in several lines and in both tables.
    Enter(doc, 2, 1, 2);
    connect.Call("SignOffCheck");
    EXPECT_EQ((std::vector<std::string>{"", kWordMark, ""}), Line(doc, 2));
    EXPECT_EQ((std::vector<std::string>{"", "", kWordMark}), Line(doc, 3));
    // Column 2 holds the step text, so IsCheckMarkCell gives false there. The SignOffCheck that
    // follows raises the check-off-column box, which is the first box expected below.
    Enter(doc, 1, 2, 2);
    // The selection is held in a Variant so that it can be passed by reference with com::ByRef.
    com::Variant sel = app.Get("Selection");
    EXPECT_FALSE(connect.Call("IsCheckMarkCell", com::ByRef(sel)).ToBool());
    connect.Call("SignOffCheck");
    // The scripted No answers the confirmation raised by ClearSignOffs. The mark checked after it,
    // in table 2, shows that nothing was cleared.
    win::ScriptMsgBoxAnswer(win::vbNo, "Are you sure?");
    connect.Call("ClearSignOffs");
    EXPECT_EQ((std::vector<std::string>{"Kitra|A checkmark can only be entered in a check-off column.|OK",
                                        "Kitra|Are you sure?|No"}),
              Boxes());
    EXPECT_EQ(kWordMark, CellText(doc, 2, 1, 2));
    doc.Call("SaveAs", file, 0);
    doc.Call("Close", 0);
    // The host quits and the test waits until no Word process remains, so the checks below run in
    // a new process and can only read the marks from the saved file.
    app.Call("Quit");
    ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  }
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = AddIn(app, "KZMVLMR.Connect");
  com::Object doc = app.Get("Documents").ToObject().Call("Open", file).ToObject();
  EXPECT_EQ((std::vector<std::string>{"", kWordMark, ""}), Line(doc, 2));
  EXPECT_EQ((std::vector<std::string>{"", "", kWordMark}), Line(doc, 3));
  EXPECT_EQ(kWordMark, CellText(doc, 2, 1, 2));
  // The mark's first character still carries its font after the save and reopen.
  EXPECT_EQ("Wingdings", Cell(doc, 1, 2, 4).Get("Range").ToObject().Get("Characters").ToObject().Call("Item", 1).ToObject()
                             .Get("Font").ToObject().Get("Name").ToString());
  // Revision tracking is set off again on the reopened document, so the cleared marks are removed
  // rather than kept as tracked deletions.
  doc.Let("TrackRevisions", false);
  EXPECT_TRUE(connect.Call("ClearSignOffsQuiet").ToBool());
  EXPECT_EQ((std::vector<std::string>{"", "", ""}), Line(doc, 2));
  EXPECT_EQ("", CellText(doc, 2, 1, 2));
  // The step text in column 2 survives, so clearing touched only the check-off cells.
  EXPECT_EQ("Agree the trial balance to the general ledger.", CellText(doc, 1, 3, 2));
  EXPECT_TRUE(Boxes().empty());
  doc.Call("Close", 0);
  app.Call("Quit");
}

TEST_F(AuditHosts, ExcelMarksACellClearsReferencesAndAFreshHostReadsAndClearsTheMarks) {
  const std::string file = "C:\\Clients\\Acme\\Receivables.xls";
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object connect = AddIn(app, "KZMVLMR.ExcelConnect");
    ASSERT_FALSE(connect.IsNothing());
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add", kAuditWorkbook).ToObject();
    com::Object sheet = app.Get("ActiveSheet").ToObject();
    // The lambda captures the sheet by reference; each call returns a fresh Range object for the
    // given address.
    auto range = [&](const char* a) { return sheet.Call("Range", a).ToObject(); };
    range("D6").Call("Select");
    connect.Call("SignOffCheck");
    // Two cells are selected, so the add-in raises the single-step box, which is the first box
    // expected below, and writes nothing (D8 is checked empty later).
    range("C8:D8").Call("Select");
    connect.Call("SignOffCheck");
    // The application's user-actions object puts Excel into cell edit mode, where SignOffCheck is
    // refused with the edit-mode box. Once edit mode is left, the same D9 is marked.
    com::Object user = app.Get("KitraUserActions").ToObject();
    range("D9").Call("Select");
    user.Call("EnterCellEditMode");
    connect.Call("SignOffCheck");
    user.Call("LeaveCellEditMode");
    connect.Call("SignOffCheck");
    // Yes lets ClearWpRef go ahead. E6's reference formula goes while the D6 and D9 marks stay, so
    // clearing references leaves check marks alone.
    win::ScriptMsgBoxAnswer(win::vbYes, "Are you sure?");
    EXPECT_TRUE(connect.Call("ClearWpRef").ToBool());
    EXPECT_EQ((std::vector<std::string>{"Kitra|Please select a single step for check-off.|OK",
                                        "Kitra|You cannot insert checkmarks while in edit mode. Press Esc and try again.|OK",
                                        "Kitra|Are you sure?|Yes"}),
              Boxes());
    EXPECT_EQ(kExcelMark, range("D6").Get("Value").ToString());
    EXPECT_EQ(kExcelMark, range("D9").Get("Value").ToString());
    EXPECT_EQ("", range("D8").Get("Value").ToString());
    EXPECT_EQ("", range("E6").Get("Formula").ToString());
    wb.Call("SaveAs", file, 56);
    wb.Call("Close", false);
    app.Call("Quit");
    // Waiting for no Excel process ensures that the reopen below happens in a new host.
    ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));
  }
  com::Object app = com::CreateObject("Excel.Application");
  com::Object connect = AddIn(app, "KZMVLMR.ExcelConnect");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Open", file).ToObject();
  // The sheet is taken by name and activated, instead of relying on the sheet the saved file opens
  // on.
  com::Object sheet = wb.Get("Worksheets").ToObject().Call("Item", "Audit Program").ToObject();
  sheet.Call("Activate");
  auto range = [&](const char* a) { return sheet.Call("Range", a).ToObject(); };
  EXPECT_EQ(kExcelMark, range("D6").Get("Value").ToString());
  EXPECT_EQ("Wingdings", range("D6").Get("Font").ToObject().Get("Name").ToString());
  EXPECT_EQ(kExcelMark, range("D9").Get("Value").ToString());
  EXPECT_EQ("", range("E6").Get("Formula").ToString());
  // E8 is empty as well, so ClearWpRef emptied every step row's reference and not only E6.
  EXPECT_EQ("", range("E8").Get("Formula").ToString());
  win::ScriptMsgBoxAnswer(win::vbYes, "Are you sure?");
  // After Yes, ClearSignOffs removes both marks. The step text in B8 is checked below to show that
  // it stays.
  connect.Call("ClearSignOffs");
  EXPECT_EQ(std::vector<std::string>{"Kitra|Are you sure?|Yes"}, Boxes());
  for (const char* a : {"D6", "D9"}) EXPECT_EQ("", range(a).Get("Value").ToString()) << a;
  EXPECT_EQ("Send positive confirmations for the selected balances.", range("B8").Get("Value").ToString());
  wb.Call("Close", false);
  app.Call("Quit");
}

}  // namespace
