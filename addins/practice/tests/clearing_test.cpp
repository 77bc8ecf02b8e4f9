// Clearing an audit program's sign-offs, check marks and work-paper references in a Word or Excel
// host running in the test process, on the sample audit programs.
#include <gtest/gtest.h>

#include "host_world.h"
#include "practice/basClear.h"

namespace {

using namespace practice_test;

// These are paths relative to the samples, resolved by SampleTemplate.
constexpr const char* kAuditProgram = "YarbelAudit/2007/AP200.dot";
constexpr const char* kCheckoffProgram = "YarbelCompile/2007/CR100.dot";
constexpr const char* kAuditWorkbook = "YarbelAudit/2007/AP210.xlt";

class WordClearing : public WordWorld {
 protected:
  // Types text at the start of a cell and gives the cell a style.
  void Fill(int table, int row, int column, const std::string& text, const std::string& style = "") {
    Enter(table, row, column);
    Selection().Call("TypeText", text);
    if (!style.empty()) Cell(table, row, column).Get("Range").ToObject().Let("Style", style);
  }
  std::vector<std::string> StyleNames() {
    std::vector<std::string> out;
    // Uses each style's local name, which is the name the checks below compare against.
    for (const com::Variant& v : com::ForEach(Doc().Get("Styles").ToObject()))
      out.push_back(v.ToObject().Get("NameLocal").ToString());
    return out;
  }
  bool HasStyle(const std::string& name) {
    // An exact, case-sensitive comparison, so a capitalised style name does not match its
    // lower-case form.
    for (const std::string& s : StyleNames())
      if (s == name) return true;
    return false;
  }
  std::string Text() { return Doc().Get("Content").ToObject().Get("Text").ToString(); }
};

TEST_F(WordClearing, SignOffsAndCheckMarksGoAndEverySignOffCellIsShadedAfterYes) {
  Add(SampleTemplate(kAuditProgram));
  Fill(1, 2, 3, "AB 1/2/2004", "AP_StepSignoff");
  Fill(1, 3, 4, "CD", "AP_StepSignoff");
  // One cell holds two entries separated by a line break, as a conclusion row would.
  Fill(1, 7, 3, "AB\r\nCD", "AP_StepSignoff");  // a conclusion row's two entries
  win::ScriptMsgBoxAnswer(win::vbYes, "Are you sure?");
  Addin().Call("ClearSignOffs");
  EXPECT_EQ(std::vector<std::string>{"Kitra|Are you sure?"}, Boxes());
  // Rows 4 and 5 were never filled yet must also end shaded, so after Yes every sign-off cell gets
  // the shaded style, not only the filled ones.
  for (int row : {2, 3, 4, 5, 7})
    for (int column : {3, 4}) {
      EXPECT_EQ("", CellText(1, row, column)) << row << "," << column;
      EXPECT_EQ("AP_StepSignoffShaded", CellStyle(1, row, column)) << row << "," << column;
    }
  EXPECT_NE(std::string::npos, Text().find("Obtain the bank reconciliations"));  // the steps stay

  Add(SampleTemplate(kCheckoffProgram));
  // Places the mark in column 3 + row % 3: row 2 gets column 5, row 3 column 3 and row 4 column 4,
  // so each line has its mark in a different column.
  for (int row : {2, 3, 4}) Fill(1, row, 3 + row % 3, "\xEF\x83\xBC");  // a check mark in each line
  // Column 6 is the sign-off column; its "EF" is also checked empty after the quiet clear.
  Fill(1, 2, 6, "EF");
  Fill(2, 1, 2, "\xEF\x83\xBC");
  EXPECT_TRUE(Addin().Call("ClearSignOffsQuiet").ToBool());
  EXPECT_TRUE(Boxes().empty());
  for (int row : {2, 3, 4})
    for (int column : {3, 4, 5, 6}) EXPECT_EQ("", CellText(1, row, column)) << row << "," << column;
  EXPECT_EQ("", CellText(2, 1, 2));
  EXPECT_EQ("$1_CX_StepCheckoffLine", CellStyle(1, 2, 3));  // the cells keep their styles
  EXPECT_EQ("Working papers reviewed", CellText(2, 1, 1));
}

TEST_F(WordClearing, AnsweringNoOrAskingInPrintPreviewChangesNothing) {
  com::Object doc = Add(SampleTemplate(kAuditProgram));
  Fill(1, 2, 3, "AB", "AP_StepSignoff");
  const std::string before = Text();
  const struct {
    const char* member;
    bool preview;
    std::vector<std::string> boxes;
  } cases[] = {
      {"ClearSignOffs", false, {"Kitra|Are you sure?"}},
      {"NewClearWpRef", false, {"Kitra|Are you sure?"}},
      {"ClearSignOffsQuiet", true, {"Kitra|This command is not available in print preview. Please switch views and try again."}},
      {"ClearWpRef", true, {"Kitra|This command is not available in print preview. Please switch views and try again."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    // The host is visible only for the print-preview cases, and it is hidden again after the loop.
    app->SetVisible(c.preview);
    doc.Get("ActiveWindow").ToObject().Get("View").ToObject().Let("Type", c.preview ? 4 : 3);
    win::ScriptMsgBoxAnswer(win::vbNo, "Are you sure?");
    com::Variant result = Addin().Call(c.member);
    // Some members return nothing, so their result is checked only when one comes back.
    if (!result.IsEmpty()) {
      EXPECT_FALSE(result.ToBool());
    }
    EXPECT_EQ(c.boxes, Boxes());
    EXPECT_EQ(before, Text());
    // The reference style survives each refusal, as well as the text.
    EXPECT_TRUE(HasStyle("kzm_ref_cash"));
    // The scripted answer is dropped after each case, so an answer a case did not use cannot
    // answer a box in a later case.
    win::ClearMsgBoxScript();
  }
  app->SetVisible(false);
}

TEST_F(WordClearing, WorkPaperReferencesGoWithTheirUsedLowerCaseStylesOnly) {
  com::Object doc = Add(SampleTemplate(kAuditProgram));
  doc.Let("TrackRevisions", false);  // deletions at once, not marked
  com::Object styles = doc.Get("Styles").ToObject();
  // beside the sample's kzm_ref_cash: its neighbours, and one in capitals
  for (const char* name : {"kzm_ref_bank", "kzm_ref_cut", "KZM_REF_1"}) styles.Call("Add", name, 2);
  // Each reference is typed at the end of the document. Only the typed span, from the position
  // recorded before typing to the selection's start after it, gets the style.
  Selection().Call("EndKey", 6);
  for (const char* name : {"kzm_ref_bank", "kzm_ref_cut", "KZM_REF_1"}) {
    long at = Selection().Get("Start").ToLong();
    Selection().Call("TypeText", std::string(" ref-") + name);
    doc.Call("Range", at, Selection().Get("Start")).ToObject().Let("Style", name);
  }
  // The sample already holds reference text, so the clearing below has something of its own to
  // remove.
  ASSERT_NE(std::string::npos, Text().find("C-1"));
  // Word's ClearWpRef does not ask; NewClearWpRef does
  EXPECT_TRUE(Addin().Call("ClearWpRef").ToBool());
  EXPECT_TRUE(Boxes().empty());
  const std::string text = Text();
  // The sample's references and the text in the added lower-case styles are gone. The text in the
  // capitalised style stays, along with that style and AP_WPRef.
  for (const char* gone : {"C-1", "C-2", "ref-kzm_ref_bank", "ref-kzm_ref_cut"}) EXPECT_EQ(std::string::npos, text.find(gone)) << gone;
  EXPECT_NE(std::string::npos, text.find("ref-KZM_REF_1"));
  for (const char* deleted : {"kzm_ref_cash", "kzm_ref_bank", "kzm_ref_cut"}) EXPECT_FALSE(HasStyle(deleted)) << deleted;
  for (const char* kept : {"KZM_REF_1", "AP_WPRef"}) EXPECT_TRUE(HasStyle(kept)) << kept;

  win::ScriptMsgBoxAnswer(win::vbYes, "Are you sure?");
  // False because no reference is left, even though the confirmation was answered Yes.
  EXPECT_FALSE(Addin().Call("NewClearWpRef").ToBool());  // nothing left to clear
  EXPECT_EQ(std::vector<std::string>{"Kitra|Are you sure?"}, Boxes());
}

TEST_F(WordClearing, ADocumentWithoutTheStylesGivesFalseAndKeepsItsText) {
  App().Get("Documents").ToObject().Call("Add");
  Selection().Call("TypeText", "A plain letter.");
  EXPECT_FALSE(Addin().Call("ClearSignOffsQuiet").ToBool());
  EXPECT_FALSE(Addin().Call("ClearWpRefQuiet").ToBool());
  EXPECT_FALSE(basClear::ClearStyle("CX_StepCheckoff", App()));
  // Word's document content always ends with a paragraph mark, hence the trailing "\r".
  EXPECT_EQ("A plain letter.\r", Text());
  EXPECT_TRUE(Boxes().empty());
}

class ExcelClearing : public ExcelWorld {};

TEST_F(ExcelClearing, ReferenceFormulasOnEverySheetGoWhateverTheLastFindUsed) {
  com::Object wb = Add(SampleTemplate(kAuditWorkbook));
  com::Object second = wb.Get("Worksheets").ToObject().Call("Item", "Customize").ToObject();
  // Three reference formulas are placed on a second sheet, so the clearing has to reach sheets
  // other than the active one.
  for (const char* a : {"B2", "C4", "F9"}) second.Call("Range", a).ToObject().Let("Formula", std::string("=KZMWPREF&\"Z-") + a + "\"");
  second.Call("Range", "A1").ToObject().Let("Value", "See =KZMWPREF in the help");  // text, not a formula
  // a search the user ran before: values, whole cells, matching case
  Sheet().Get("UsedRange").ToObject().Call("Find", com::Named("What", "x"), com::Named("LookIn", -4163),
                                           com::Named("LookAt", 1), com::Named("MatchCase", true));
  // E6 shows its reference before the clear, so the emptiness checked afterwards comes from the
  // clearing.
  ASSERT_EQ("B-1", Value("E6"));
  EXPECT_TRUE(Addin().Call("ClearWpRefQuiet").ToBool());
  for (const char* a : {"E6", "E8", "E9", "E10", "E12"}) EXPECT_EQ("", Range(a).Get("Formula").ToString()) << a;
  for (const char* a : {"B2", "C4", "F9"}) EXPECT_EQ("", second.Call("Range", a).ToObject().Get("Formula").ToString()) << a;
  EXPECT_EQ("Send positive confirmations for the selected balances.", Value("B8"));
  // A second run finds nothing left and returns false.
  EXPECT_FALSE(Addin().Call("ClearWpRefQuiet").ToBool());
}

TEST_F(ExcelClearing, TheAskingMembersAskAndNoKeepsEverything) {
  Add(SampleTemplate(kAuditWorkbook));
  Range("D6").Let("Value", "\xC3\xBC");
  const struct {
    const char* member;
    bool asks;
  } cases[] = {{"ClearWpRef", true}, {"NewClearWpRef", true}, {"ClearSignOffs", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    win::ScriptMsgBoxAnswer(win::vbNo, "Are you sure?");
    com::Variant result = Addin().Call(c.member);
    if (!result.IsEmpty()) {
      EXPECT_FALSE(result.ToBool());
    }
    EXPECT_EQ(std::vector<std::string>{"Kitra|Are you sure?"}, Boxes());
    EXPECT_EQ("B-1", Value("E6"));
    EXPECT_EQ("\xC3\xBC", Value("D6"));
  }
  // No to the sign-off clearing still reports success, as its callers rely on
  win::ScriptMsgBoxAnswer(win::vbNo, "Are you sure?");
  EXPECT_TRUE(basClear::ClearExcelSignOffs(App(), false));
  EXPECT_EQ("\xC3\xBC", Value("D6"));
}

TEST_F(ExcelClearing, CheckMarksGoFromTheCheckoffRangeAndAWorkbookWithoutItGivesFalse) {
  com::Object wb = Add(SampleTemplate(kAuditWorkbook));
  for (const char* a : {"D6", "D9", "D12"}) Range(a).Let("Value", "\xC3\xBC");
  Range("C6").Let("Value", "AB");
  // The quiet clear removes every mark in the check-off range without a box.
  EXPECT_TRUE(Addin().Call("ClearSignOffsQuiet").ToBool());
  for (const char* a : {"D6", "D9", "D12"}) EXPECT_EQ("", Value(a)) << a;
  EXPECT_EQ("AB", Value("C6"));  // sign-offs of Excel are the user's to clear
  // With the workbook's Checkoff name deleted, the clear returns false and D6 keeps its mark.
  wb.Get("Names").ToObject().Call("Item", "Checkoff").ToObject().Call("Delete");
  Range("D6").Let("Value", "\xC3\xBC");
  EXPECT_FALSE(Addin().Call("ClearSignOffsQuiet").ToBool());
  EXPECT_EQ("\xC3\xBC", Value("D6"));
}

}  // namespace
