// Signing off the sample audit programs in real Word and Excel host processes of a fresh prefix with
// KZMVLMR.dll loaded: where each sign-off lands, the messages with their title, the selection
// handler's restyling after a cell it remembered is gone, initials that a typed entry would turn
// into a formula, bad tables and cells, the settings one host confirms and the other reads at its
// next load, and the documents as left when a fresh host opens them.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "office/application.h"
#include "office/host.h"
#include "testing/error_of.h"
#include "ui/automation.h"
#include "vb/datetime.h"
#include "vb/settings.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;

constexpr const char* kWordTemplate = "C:\\Templates\\AP200.dot";
constexpr const char* kExcelTemplate = "C:\\Templates\\AP210.xlt";
constexpr const char* kNotAStep = "Kitra|You can only sign off on a procedure step";

std::string StyleName(const com::Variant& style) {
  if (!style.IsObject()) return style.ToString();
  return style.ToObject().IsNothing() ? "" : style.ToObject().Get("NameLocal").ToString();
}

class SignOffHosts : public HostMachine {
 protected:
  SignOffHosts() : HostMachine({"KZMVLMR.Connect", "KZMVLMR.ExcelConnect"}) {
    const std::string sample = KITRA_SOURCE_DIR "/sample/drive_c/Program Files/KZM/YarbelAudit/2007/";
    m.Install(sample + "AP200.dot", kWordTemplate);
    m.Install(sample + "AP210.xlt", kExcelTemplate);
    win::CreateDirectory("C:\\Clients");
    ui::automation::ScriptDialogs(true);
  }
  ~SignOffHosts() override { ui::automation::ScriptDialogs(false); }

  static void StoreSettings(const std::string& initials, const std::string& useDate) {
    vb::SaveSetting("KZMKitra", "Settings", "SignOffInitials", initials);
    vb::SaveSetting("KZMKitra", "Settings", "UseSignOffDate", useDate);
  }
  static void ScriptConfig(const std::string& initials, bool date) {
    ui::automation::ScriptDialog("frmConfigSignOff", ui::automation::DialogScript()
                                                         .SetText("Text1", initials)
                                                         .Set("Check1", "Value", date ? 1 : 0)
                                                         .Press("Command1"));
  }
  static com::Object AddInObject(const com::Object& app, const char* progId) {
    return app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject().Get("Object").ToObject();
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    win::ClearMsgBoxTranscript();
    return out;
  }
  std::vector<std::string> AddInErrors(Host kind) {
    std::vector<std::string> out;
    for (const auto& r : office::ReadAddInErrors(kind)) out.push_back(r.where + ": " + r.description);
    return out;
  }
  void Quit(com::Object& app, Host kind) {
    app.Call("Quit");
    app = com::Object();
    ASSERT_TRUE(WaitForHostCount(kind, 0));
  }

  // A Word host with the add-in and a new audit program on the sample template.
  struct WordProgram {
    com::Object app, connect, doc;
  };
  static WordProgram NewWordProgram() {
    com::Object app = com::CreateObject("Word.Application");
    com::Object connect = AddInObject(app, "KZMVLMR.Connect");
    return {app, connect, app.Get("Documents").ToObject().Call("Add", kWordTemplate).ToObject()};
  }
  // Closes the document unsaved and ends the host; the add-in reported no error in it.
  void CloseWord(com::Object& app, const com::Object& doc) {
    EXPECT_TRUE(AddInErrors(Host::Word).empty()) << testing::PrintToString(AddInErrors(Host::Word));
    doc.Call("Close", 0);
    Quit(app, Host::Word);
  }

  // Word: the first table's cells.
  static com::Object Cell(const com::Object& doc, int r, int c) {
    return doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", r, c).ToObject();
  }
  static std::string Text(const com::Object& doc, int r, int c) {
    std::string t = Cell(doc, r, c).Get("Range").ToObject().Get("Text").ToString();
    return t.size() >= 2 ? t.substr(0, t.size() - 2) : t;  // without the end-of-cell mark
  }
  static std::string Style(const com::Object& doc, int r, int c) {
    return StyleName(Cell(doc, r, c).Get("Range").ToObject().Get("Style"));
  }
  static std::string TableText(const com::Object& doc) {
    return doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Get("Text").ToString();
  }
  static long SelectionStart(const com::Object& app) {
    return app.Get("Selection").ToObject().Get("Start").ToLong();
  }
};

TEST_F(SignOffHosts, AWordSignOffFillsTheRowsFirstEmptySignOffCellOrTheSelectedOneAndAccumulatesInConclusions) {
  StoreSettings("AB", "False");
  auto [app, connect, doc] = NewWordProgram();
  ASSERT_EQ("AP_StepSignoffShaded", Style(doc, 2, 3));
  const struct {
    const char* what;
    int r, c;  // the selected cell
    const char* member;
    const char* config;  // initials confirmed in the dialog first (Signoff with bConfig True)
    std::pair<std::string, std::string> after;  // the row's sign-off cells
  } steps[] = {
      {"step text, both empty", 2, 2, "Signoff", nullptr, {"AB", ""}},
      {"step text, column 3 filled", 2, 2, "SignoffNA", nullptr, {"AB", "N/A"}},
      {"step text, both filled", 2, 2, "SignoffNA", nullptr, {"N/A", "N/A"}},
      {"the filled sign-off cell", 2, 4, "Signoff", nullptr, {"N/A", "AB"}},
      {"the empty sign-off cell of column 4", 3, 4, "Signoff", nullptr, {"", "AB"}},
      {"conclusion, both empty", 7, 2, "Signoff", nullptr, {"AB", ""}},
      {"conclusion, column 3 filled", 7, 2, "SignoffNA", nullptr, {"AB", "N/A"}},
      // the add-in writes CR LF between the entries; the host makes it one paragraph break
      {"conclusion, both filled", 7, 2, "Signoff", "CD", {"AB\rCD", "N/A"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Cell(doc, s.r, s.c).Call("Select");
    long before = SelectionStart(app);
    if (s.config) ScriptConfig(s.config, false);
    bool config = s.config != nullptr;
    if (std::string(s.member) == "Signoff") connect.Call("Signoff", com::ByRef(config));
    else connect.Call("SignoffNA");
    EXPECT_EQ(s.after.first, Text(doc, s.r, 3));
    EXPECT_EQ(s.after.second, Text(doc, s.r, 4));
    EXPECT_EQ(before, SelectionStart(app));  // the user's selection is back
    EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
  }
  // a signed cell is plain, an unsigned one still shaded
  EXPECT_EQ("AP_StepSignoff", Style(doc, 2, 3));
  EXPECT_EQ("AP_StepSignoffShaded", Style(doc, 3, 3));
  EXPECT_EQ("AP_StepSignoffShaded", Style(doc, 4, 4));
  EXPECT_EQ((std::vector<std::string>{}), Boxes());
  // the held initials are the dialog's now, and stored for the other host
  EXPECT_EQ("CD", vb::GetSetting("KZMKitra", "Settings", "SignOffInitials"));
  EXPECT_EQ("False", vb::GetSetting("KZMKitra", "Settings", "UseSignOffDate"));
  CloseWord(app, doc);
}

TEST_F(SignOffHosts, AWordSignOffOutsideASingleStepSaysWhyAndWritesNothing) {
  StoreSettings("AB", "True");
  auto [app, connect, doc] = NewWordProgram();
  com::Object view = doc.Get("ActiveWindow").ToObject().Get("View").ToObject();
  auto selectRange = [&](long start, long end) { doc.Call("Range", start, end).ToObject().Call("Select"); };
  auto cellRange = [&](int r, int c) { return Cell(doc, r, c).Get("Range").ToObject(); };
  const struct {
    const char* what;
    std::function<void()> select;
    bool signOffCell;  // IsSignOffCell of the selection
    std::string box;   // of both Signoff and SignoffNA
  } cases[] = {
      {"a paragraph outside the table", [&] { selectRange(0, 3); }, false, kNotAStep},
      {"the heading row", [&] { Cell(doc, 1, 2).Call("Select"); }, false, kNotAStep},
      {"a practical-consideration row", [&] { Cell(doc, 6, 2).Call("Select"); }, false, kNotAStep},
      {"two steps",
       [&] { selectRange(cellRange(3, 2).Get("Start").ToLong(), cellRange(4, 2).Get("End").ToLong() - 1); }, false,
       "Kitra|Please select a single step for sign-off."},
      {"two sign-off cells of a step",
       [&] { selectRange(cellRange(3, 3).Get("Start").ToLong(), cellRange(3, 4).Get("End").ToLong()); }, false,
       "Kitra|Please select a single step for sign-off."},
      {"print preview",
       [&] {
         Cell(doc, 3, 3).Call("Select");
         view.Let("Type", 4);
       },
       true, "Kitra|This command is not available in print preview. Please switch views and try again."},
  };
  const std::string table = TableText(doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.select();
    long before = SelectionStart(app);
    com::Variant sel = app.Get("Selection");
    EXPECT_EQ(c.signOffCell, connect.Call("IsSignOffCell", com::ByRef(sel)).ToBool());
    bool config = false;
    connect.Call("Signoff", com::ByRef(config));
    connect.Call("SignoffNA");
    EXPECT_EQ((std::vector<std::string>{c.box, c.box}), Boxes());
    EXPECT_EQ(table, TableText(doc));
    EXPECT_EQ(before, SelectionStart(app));
    view.Let("Type", 3);
  }
  // the right-click test accepts a sign-off cell of a step
  Cell(doc, 3, 3).Call("Select");
  com::Variant sel = app.Get("Selection");
  EXPECT_TRUE(connect.Call("IsSignOffCell", com::ByRef(sel)).ToBool());
  // with the date: the initials, a blank and today's short date
  Cell(doc, 3, 2).Call("Select");
  bool config = false;
  connect.Call("Signoff", com::ByRef(config));
  EXPECT_EQ("AB " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), Text(doc, 3, 3));
  CloseWord(app, doc);
}

TEST_F(SignOffHosts, TheSelectionHandlerGoesOnRestylingAfterTheCellItRememberedIsGone) {
  StoreSettings("AB", "False");
  auto [app, connect, doc] = NewWordProgram();
  com::Object user = app.Get("KitraUserActions").ToObject();
  Cell(doc, 2, 2).Call("Select");
  bool config = false;
  connect.Call("Signoff", com::ByRef(config));
  ASSERT_EQ("AP_StepSignoff", Style(doc, 2, 3));
  // the handler remembers the conclusion's sign-off cell; then its row goes
  Cell(doc, 7, 3).Call("Select");
  user.Call("Select", doc);
  doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Get("Rows").ToObject().Call("Item", 7).ToObject().Call(
      "Delete");
  // entering a signed cell, emptying it and leaving it shades it again
  Cell(doc, 2, 3).Call("Select");
  user.Call("Select", doc);
  app.Get("Selection").ToObject().Let("Text", "");
  Cell(doc, 2, 2).Call("Select");
  user.Call("Select", doc);
  EXPECT_EQ("AP_StepSignoffShaded", Style(doc, 2, 3));
  // and a filled one left gets the plain style
  Cell(doc, 3, 4).Call("Select");
  user.Call("Select", doc);
  app.Get("Selection").ToObject().Let("Text", "EF");
  Cell(doc, 3, 2).Call("Select");
  user.Call("Select", doc);
  EXPECT_EQ("AP_StepSignoff", Style(doc, 3, 4));
  CloseWord(app, doc);
}

TEST_F(SignOffHosts, IrregularRowsLongCellsAndAProtectedDocument) {
  StoreSettings("AB", "False");
  auto [app, connect, doc] = NewWordProgram();
  auto cellRange = [&](int r, int c) { return Cell(doc, r, c).Get("Range").ToObject(); };
  auto sign = [&](int r, int c) {
    Cell(doc, r, c).Call("Select");
    bool config = false;
    connect.Call("Signoff", com::ByRef(config));
  };
  auto fill = [&](int r, int c, const std::string& text) {
    Cell(doc, r, c).Call("Select");
    app.Get("Selection").ToObject().Let("Text", text);
  };
  // row 2: the two sign-off cells merged into one, so the row has no fourth cell
  doc.Call("Range", cellRange(2, 3).Get("Start"), cellRange(2, 4).Get("End")).ToObject().Get("Cells").ToObject().Call(
      "Merge");
  EXPECT_NE(0, testing_support::ErrorOf([&] { Cell(doc, 2, 4); }));
  sign(2, 2);
  EXPECT_EQ("AB", Text(doc, 2, 3));
  // row 4: both sign-off cells gone
  Cell(doc, 4, 4).Call("Delete");
  Cell(doc, 4, 3).Call("Delete");
  const std::string before = TableText(doc);
  sign(4, 2);
  EXPECT_EQ((std::vector<std::string>{kNotAStep}), Boxes());
  EXPECT_EQ(before, TableText(doc));
  // 10,000 characters: a step's filled cell is replaced, a conclusion's keeps them and gets the entry
  const std::string longText(10000, 'x');
  fill(3, 3, longText);
  fill(3, 4, longText);
  fill(7, 3, longText);
  fill(7, 4, longText);
  sign(3, 2);
  EXPECT_EQ("AB", Text(doc, 3, 3));
  EXPECT_EQ(longText, Text(doc, 3, 4));
  sign(7, 2);
  EXPECT_EQ(longText + "\rAB", Text(doc, 7, 3));
  EXPECT_EQ(longText, Text(doc, 7, 4));
  // protected: the host's error reaches the caller; the table and the selection are as they were
  doc.Call("Protect", 1);
  const std::string protectedBefore = TableText(doc);
  Cell(doc, 5, 2).Call("Select");
  long start = SelectionStart(app);
  bool config = false;
  EXPECT_EQ(5485, testing_support::ErrorOf([&] { connect.Call("Signoff", com::ByRef(config)); }));
  EXPECT_EQ(protectedBefore, TableText(doc));
  EXPECT_EQ("AP_StepSignoffShaded", Style(doc, 5, 3));
  EXPECT_EQ(start, SelectionStart(app));
  CloseWord(app, doc);
}

TEST_F(SignOffHosts, AnExcelSignOffWritesTheInitialsAsTextAndADateAloneAsADate) {
  StoreSettings("AB", "False");
  com::Object app = com::CreateObject("Excel.Application");
  com::Object connect = AddInObject(app, "KZMVLMR.ExcelConnect");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add", kExcelTemplate).ToObject();
  com::Object sheet = wb.Get("Worksheets", "Audit Program").ToObject();
  sheet.Call("Activate");
  auto range = [&](const char* a) { return sheet.Get("Range", a).ToObject(); };
  auto sign = [&](const char* a, bool config) {
    range(a).Call("Select");
    connect.Call("Signoff", com::ByRef(config));
  };
  for (auto [a, signOff] : {std::pair<const char*, bool>{"C6", true}, {"B6", false}, {"D6", false}}) {
    com::Variant target = range(a);
    EXPECT_EQ(signOff, connect.Call("IsSignOffCell", com::ByRef(target)).ToBool()) << a;
  }
  bool ignored = false;
  // initials a typed entry would take for a formula, a number, a date or an error
  for (const char* initials : {"=AB", "+AB", "-AB", "@AB", "=1+", "12", "1/2", "#N/A", "TRUE", "'AB"}) {
    SCOPED_TRACE(initials);
    ScriptConfig(initials, false);
    sign("C6", true);
    EXPECT_EQ(com::vbString, range("C6").Get("Value").Type());
    EXPECT_EQ(initials, range("C6").Get("Value").ToString());
  }
  EXPECT_EQ((std::vector<std::string>{}), Boxes());
  // the date alone is a date; with initials the entry is text
  ScriptConfig("", true);
  sign("C8", true);
  EXPECT_EQ(com::vbDate, range("C8").Get("Value").Type());
  EXPECT_EQ(vb::Date(), range("C8").Get("Value").ToDate().serial);
  ScriptConfig("=AB", true);
  sign("C9", true);
  EXPECT_EQ("=AB " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), range("C9").Get("Value").ToString());
  // a range of cells: only the active one; N/A without a dialog
  app.Call("Range", "C10:C12").ToObject().Call("Select");
  connect.Call("SignoffNA", com::ByRef(ignored));
  EXPECT_EQ("N/A", range("C10").Get("Value").ToString());
  EXPECT_TRUE(range("C12").Get("Value").IsEmpty());
  // a cell of 10,000 characters is replaced
  range("C12").Let("Value", std::string(10000, 'x'));
  sign("C12", false);
  EXPECT_EQ("=AB " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), range("C12").Get("Value").ToString());
  // not a sign-off cell, merged or not
  range("A14:B14").Call("Merge");
  for (const char* a : {"B6", "A14"}) {
    SCOPED_TRACE(a);
    sign(a, false);
    connect.Call("SignoffNA", com::ByRef(ignored));
    EXPECT_EQ((std::vector<std::string>{"Kitra|You can only sign-off on a procedure step.",
                                        "Kitra|You can only sign-off on a procedure step."}),
              Boxes());
  }
  // a protected sheet: the unlocked sign-off cells take entries; a locked one says why
  range("C8").Let("Locked", true);
  sheet.Call("Protect");
  sign("C9", false);
  EXPECT_EQ((std::vector<std::string>{}), Boxes());
  EXPECT_EQ("=AB " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), range("C9").Get("Value").ToString());
  com::Variant c8 = range("C8").Get("Value");
  sign("C8", false);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("Kitra|The sign-off could not be written. ")) << boxes[0];
  EXPECT_EQ(com::vbDate, range("C8").Get("Value").Type());
  EXPECT_EQ(c8.ToDate().serial, range("C8").Get("Value").ToDate().serial);
  EXPECT_TRUE(AddInErrors(Host::Excel).empty()) << testing::PrintToString(AddInErrors(Host::Excel));
  wb.Call("Close", false);
  Quit(app, Host::Excel);
}

TEST_F(SignOffHosts, InitialsConfirmedInWordAreReadByExcelAtItsNextLoad) {
  StoreSettings("XY", "False");
  com::Object excel = com::CreateObject("Excel.Application");
  com::Object excelConnect = AddInObject(excel, "KZMVLMR.ExcelConnect");
  com::Object wb = excel.Get("Workbooks").ToObject().Call("Add", kExcelTemplate).ToObject();
  auto signExcel = [&](const com::Object& app, const com::Object& connect, const char* a) {
    com::Object sheet = app.Get("ActiveWorkbook").ToObject().Get("Worksheets", "Audit Program").ToObject();
    sheet.Call("Activate");
    sheet.Get("Range", a).ToObject().Call("Select");
    bool config = false;
    connect.Call("Signoff", com::ByRef(config));
    return sheet.Get("Range", a).ToObject().Get("Value").ToString();
  };
  EXPECT_EQ("XY", signExcel(excel, excelConnect, "C6"));

  // Word: ConfigSignOff shows nothing once initials are held; Signoff(True) asks and stores
  com::Object word = com::CreateObject("Word.Application");
  com::Object connect = AddInObject(word, "KZMVLMR.Connect");
  com::Object doc = word.Get("Documents").ToObject().Call("Add", kWordTemplate).ToObject();
  Cell(doc, 2, 2).Call("Select");
  bool config = false;
  connect.Call("Signoff", com::ByRef(config));
  EXPECT_EQ("XY", Text(doc, 2, 3));
  connect.Call("ConfigSignOff");
  EXPECT_TRUE(ui::automation::ReadDialogTranscript().empty());
  ScriptConfig("JD", true);
  config = true;
  connect.Call("Signoff", com::ByRef(config));
  EXPECT_EQ("JD " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), Text(doc, 2, 4));
  doc.Call("Close", 0);
  Quit(word, Host::Word);

  // the running Excel keeps what it holds; the next one reads the new settings
  EXPECT_EQ("XY", signExcel(excel, excelConnect, "C8"));
  wb.Call("Close", false);
  Quit(excel, Host::Excel);
  excel = com::CreateObject("Excel.Application");
  excelConnect = AddInObject(excel, "KZMVLMR.ExcelConnect");
  excel.Get("Workbooks").ToObject().Call("Add", kExcelTemplate);
  EXPECT_EQ("JD " + vb::FormatDateTime(vb::Date(), vb::vbShortDate), signExcel(excel, excelConnect, "C6"));
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ("Configure Sign Off", dialogs[0].caption);
  EXPECT_EQ("answered", dialogs[0].outcome);
  excel.Get("ActiveWorkbook").ToObject().Call("Close", false);
  Quit(excel, Host::Excel);
}

TEST_F(SignOffHosts, SignedOffDocumentsReopenInAFreshHostAsTheyWereLeft) {
  StoreSettings("=AB", "False");
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object connect = AddInObject(app, "KZMVLMR.Connect");
    com::Object doc = app.Get("Documents").ToObject().Call("Add", kWordTemplate).ToObject();
    bool config = false;
    for (int r : {2, 3}) {
      Cell(doc, r, 2).Call("Select");
      connect.Call("Signoff", com::ByRef(config));
    }
    Cell(doc, 7, 2).Call("Select");
    connect.Call("SignoffNA");
    EXPECT_EQ("=AB", Text(doc, 2, 3));
    EXPECT_EQ("=AB", Text(doc, 2, 3));
    doc.Call("SaveAs", "C:\\Clients\\Cash.doc", 0);
    EXPECT_EQ("=AB", Text(doc, 2, 3));
    EXPECT_EQ("=AB", Text(doc, 2, 3));
    doc.Call("Close", 0);
    Quit(app, Host::Word);
  }
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object connect = AddInObject(app, "KZMVLMR.ExcelConnect");
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add", kExcelTemplate).ToObject();
    com::Object sheet = wb.Get("Worksheets", "Audit Program").ToObject();
    sheet.Call("Activate");
    bool config = false;
    sheet.Get("Range", "C6").ToObject().Call("Select");
    connect.Call("Signoff", com::ByRef(config));
    sheet.Get("Range", "C8").ToObject().Call("Select");
    connect.Call("SignoffNA", com::ByRef(config));
    wb.Call("SaveAs", "C:\\Clients\\Receivables.xls", 56);
    wb.Call("Close", false);
    Quit(app, Host::Excel);
  }
  com::Object word = com::CreateObject("Word.Application");
  com::Object doc = word.Get("Documents").ToObject().Call("Open", "C:\\Clients\\Cash.doc").ToObject();
  const struct {
    int r, c;
    const char* text;
    const char* style;
  } cells[] = {{2, 3, "=AB", "AP_StepSignoff"},        {3, 3, "=AB", "AP_StepSignoff"},
               {2, 4, "", "AP_StepSignoffShaded"},     {4, 3, "", "AP_StepSignoffShaded"},
               {7, 3, "N/A", "AP_StepSignoff"},        {7, 4, "", "AP_StepSignoffShaded"}};
  for (const auto& c : cells) {
    EXPECT_EQ(c.text, Text(doc, c.r, c.c)) << c.r << "," << c.c;
    EXPECT_EQ(c.style, Style(doc, c.r, c.c)) << c.r << "," << c.c;
  }
  doc.Call("Close", 0);
  Quit(word, Host::Word);
  com::Object excel = com::CreateObject("Excel.Application");
  com::Object wb = excel.Get("Workbooks").ToObject().Call("Open", "C:\\Clients\\Receivables.xls").ToObject();
  com::Object sheet = wb.Get("Worksheets", "Audit Program").ToObject();
  EXPECT_EQ("=AB", sheet.Get("Range", "C6").ToObject().Get("Value").ToString());
  EXPECT_EQ("N/A", sheet.Get("Range", "C8").ToObject().Get("Value").ToString());
  EXPECT_TRUE(sheet.Get("Range", "C7").ToObject().Get("Value").IsEmpty());
  wb.Call("Close", false);
  Quit(excel, Host::Excel);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
