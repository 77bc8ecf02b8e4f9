// Check marks in the check-off columns of the sample audit programs, in a Word or Excel host
// running in the test process: one mark per line where the style asks for it, the messages for a
// wrong place, and the right-click tests.
#include <gtest/gtest.h>

#include "host_world.h"
#include "office/command_bars.h"
#include "practice/basCheckOff.h"

namespace {

using namespace practice_test;

// These are paths relative to the samples, and SampleTemplate turns them into templates the hosts
// can open.
constexpr const char* kCheckoffProgram = "YarbelCompile/2007/CR100.dot";
constexpr const char* kAuditWorkbook = "YarbelAudit/2007/AP210.xlt";
constexpr const char* kWordMark = "\xEF\x83\xBC";   // U+F0FC, Wingdings' check
constexpr const char* kExcelMark = "\xC3\xBC";      // character 252
// Here the expected boxes are "title|text" with no answer part.
constexpr const char* kSingleStep = "Kitra|Please select a single step for check-off.";
constexpr const char* kNotCheckOff = "Kitra|A checkmark can only be entered in a check-off column.";

// CR100: table 1 has the steps in rows 2 to 4, their line columns 3 to 5 ("$1_CX_StepCheckoffLine",
// based on "CX_StepCheckoffLine") and a sign-off column 6; table 2 one "CX_StepCheckoff" cell (based
// on "Checkoff") in column 2 of each row.
class WordCheckMarks : public WordWorld {
 protected:
  // Each test starts from a new CR100 document with revision tracking off, so marks and clearings
  // change the text at once and the Text() snapshots compare exactly.
  WordCheckMarks() {
    doc = Add(SampleTemplate(kCheckoffProgram));
    doc.Let("TrackRevisions", false);
  }
  // Mark goes through the add-in as the user's command does. Put types straight into the cell,
  // bypassing the add-in, to plant marks for it to find.
  void Mark(int table, int row, int column) {
    Enter(table, row, column);
    Addin().Call("SignOffCheck");
  }
  void Put(int table, int row, int column, const std::string& text) {
    Enter(table, row, column);
    Selection().Call("TypeText", text);
  }
  // The cells of a table row as text.
  std::vector<std::string> Row(int table, int row, int from, int to) {
    std::vector<std::string> out;
    for (int c = from; c <= to; ++c) out.push_back(CellText(table, row, c));
    return out;
  }
  // The whole document's text, used to show that a refused command changed nothing.
  std::string Text() { return doc.Get("Content").ToObject().Get("Text").ToString(); }
  com::Object doc;
};

TEST_F(WordCheckMarks, ALineKeepsOneMarkAndAPlainCheckOffRowKeepsItsOthers) {
  // Row 2 gets planted marks in columns 3 and 4, and row 3 gets one in column 3. Marking row 2,
  // column 5 must clear the first two and leave row 3's mark alone.
  Put(1, 2, 3, kWordMark);
  Put(1, 2, 4, kWordMark);
  Put(1, 3, 3, kWordMark);
  Mark(1, 2, 5);
  EXPECT_EQ(std::vector<std::string>{}, Boxes());
  EXPECT_EQ((std::vector<std::string>{"", "", kWordMark}), Row(1, 2, 3, 5));
  EXPECT_EQ((std::vector<std::string>{kWordMark, "", ""}), Row(1, 3, 3, 5));  // another line stays
  for (int c = 3; c <= 5; ++c) EXPECT_EQ("$1_CX_StepCheckoffLine", CellStyle(1, 2, c));
  // the mark is Wingdings at 12 points
  com::Object mark = Cell(1, 2, 5).Get("Range").ToObject().Get("Characters").ToObject().Call("Item", 1).ToObject();
  EXPECT_EQ("Wingdings", mark.Get("Font").ToObject().Get("Name").ToString());
  EXPECT_EQ(12, mark.Get("Font").ToObject().Get("Size").ToDouble());
  // marking the same cell again leaves one mark
  Mark(1, 2, 5);
  EXPECT_EQ((std::vector<std::string>{"", "", kWordMark}), Row(1, 2, 3, 5));

  // a row of "Checkoff"-based cells: the other mark stays
  Cell(2, 1, 1).Get("Range").ToObject().Let("Style", "CX_StepCheckoff");
  Put(2, 1, 1, kWordMark);
  Mark(2, 1, 2);
  EXPECT_EQ((std::vector<std::string>{std::string(kWordMark) + "Working papers reviewed", kWordMark}), Row(2, 1, 1, 2));
  EXPECT_TRUE(Boxes().empty());
  // Screen updating is on again after the member has run.
  EXPECT_TRUE(App().Get("ScreenUpdating").ToBool());
}

TEST_F(WordCheckMarks, AWrongPlaceGetsItsMessageAndNothingChanges) {
  Put(1, 2, 3, kWordMark);
  // Snapshot taken after the planted mark; every case below must leave the text exactly like this.
  const std::string before = Text();
  com::Object table = doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  const struct {
    const char* what;
    std::function<void()> place;
    std::string box;
  } cases[] = {
      {"two cells of a line", [&] {
         // A range from the start of column 3 to the end of column 4 spans two line cells. This
         // gives the single-step box, not the check-off-column one.
         doc.Call("Range", Cell(1, 2, 3).Get("Range").ToObject().Get("Start"), Cell(1, 2, 4).Get("Range").ToObject().Get("End"))
             .ToObject().Call("Select");
       }, kSingleStep},
      {"outside any table", [&] { Selection().Call("HomeKey", 6); }, kNotCheckOff},
      {"the step text", [&] { Enter(1, 2, 2); }, kNotCheckOff},
      {"the sign-off column", [&] { Enter(1, 2, 6); }, kNotCheckOff},
      {"two styles", [&] { table.Call("Cell", 2, 2).ToObject().Get("Range").ToObject().Call("Select"); Selection().Call("MoveRight", 1, 20, 1); },
       kNotCheckOff},
      {"print preview", [&] {
         Enter(1, 2, 4);
         doc.Get("ActiveWindow").ToObject().Get("View").ToObject().Let("Type", 4);
       }, "Kitra|This command is not available in print preview. Please switch views and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The view is reset before each case, so the view left by a preceding case does not decide the
    // outcome of the next.
    doc.Get("ActiveWindow").ToObject().Get("View").ToObject().Let("Type", 3);
    c.place();
    Addin().Call("SignOffCheck");
    // Each case must raise exactly its one box.
    EXPECT_EQ(std::vector<std::string>{c.box}, Boxes());
    EXPECT_EQ(before, Text());
  }
}

TEST_F(WordCheckMarks, AProtectedDocumentShowsWordsErrorAndKeepsTheLine) {
  Put(1, 2, 3, kWordMark);
  doc.Call("Protect", 2);  // forms
  const std::string before = Text();
  Mark(1, 2, 5);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  // The single box is not the add-in's own check-off-column text. After the '|' it has non-empty
  // text: for example, "title|" fails because its size equals find('|') plus one.
  EXPECT_NE(kNotCheckOff, boxes[0]);
  EXPECT_GT(boxes[0].size(), 1u + boxes[0].find('|'));  // Word's own description
  // The planted column 3 mark is still there, so the refusal happened before the line was cleared.
  EXPECT_EQ(before, Text());
  EXPECT_TRUE(App().Get("ScreenUpdating").ToBool());
}

TEST_F(WordCheckMarks, TheRightClickTestAcceptsOneCheckOffCell) {
  const struct {
    const char* what;
    std::function<void()> place;
    bool accepted;
  } cases[] = {
      {"a line cell", [&] { Enter(1, 3, 4); }, true},
      {"a plain check-off cell", [&] { Enter(2, 2, 2); }, true},
      {"the step text", [&] { Enter(1, 3, 2); }, false},
      {"a sign-off cell", [&] { Enter(1, 3, 6); }, false},
      {"outside any table", [&] { Selection().Call("EndKey", 6); }, false},
      {"two cells", [&] {
         doc.Call("Range", Cell(1, 2, 3).Get("Range").ToObject().Get("Start"), Cell(1, 2, 4).Get("Range").ToObject().Get("End"))
             .ToObject().Call("Select");
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    com::Variant sel = Selection();
    EXPECT_EQ(c.accepted, Addin().Call("IsCheckMarkCell", com::ByRef(sel)).ToBool());
  }
  // Asking IsCheckMarkCell never raises a box, whatever the answer.
  EXPECT_TRUE(Boxes().empty());
}

// AP210: the steps' check-off cells are D6, D8, D9, D10 and D12 of "Audit Program".
class ExcelCheckMarks : public ExcelWorld {
 protected:
  ExcelCheckMarks() { wb = Add(SampleTemplate(kAuditWorkbook)); }
  // Calls basCheckOff::InsertExcelCheckMark directly on a range, without selecting it, and returns
  // its success flag.
  bool Mark(const std::string& address) { return basCheckOff::InsertExcelCheckMark(App(), Range(address)); }
  com::Object wb;
};

TEST_F(ExcelCheckMarks, TheMarkIsAWingdingsCheckAndTheRowKeepsOneOfThemUpToOnePastTheUsedColumns) {
  Range("D6").Call("Select");
  Addin().Call("SignOffCheck");
  EXPECT_EQ(kExcelMark, Value("D6"));
  EXPECT_EQ("Wingdings", Range("D6").Get("Font").ToObject().Get("Name").ToString());
  EXPECT_EQ(12, Range("D6").Get("Font").ToObject().Get("Size").ToDouble());
  EXPECT_TRUE(Boxes().empty());

  // a sheet whose used range is C1:H50 (six columns): A to G are examined, H keeps its mark; the
  // style's name in capitals counts
  App().Get("Workbooks").ToObject().Call("Add").ToObject().Get("Styles").ToObject().Call("Add", "CHECKOFF");
  Range("C1").Let("Value", "from");
  Range("H50").Let("Value", "to");
  // Values in C1 and H50 fix the used range at six columns, C to H. The check is repeated after
  // styling to show that the row 5 cells did not widen it.
  ASSERT_EQ(6, Sheet().Get("UsedRange").ToObject().Get("Columns").ToObject().Get("Count").ToLong());
  for (const char* a : {"C5", "E5", "G5", "H5"}) {
    Range(a).Let("Style", "CHECKOFF");
    Range(a).Let("Value", kExcelMark);
  }
  Range("D5").Let("Value", kExcelMark);  // not a check-off cell
  ASSERT_EQ(6, Sheet().Get("UsedRange").ToObject().Get("Columns").ToObject().Get("Count").ToLong());
  // Six used columns plus one gives seven columns examined, A to G. So marking E5 clears the
  // styled C5 and G5, while H5 (column 8) and the unstyled D5 keep their marks.
  EXPECT_TRUE(Mark("E5"));
  for (const char* a : {"C5", "G5"}) EXPECT_EQ("", Value(a)) << a;
  for (const char* a : {"D5", "E5", "H5"}) EXPECT_EQ(kExcelMark, Value(a)) << a;
}

TEST_F(ExcelCheckMarks, AWrongPlaceGetsItsMessageAndNothingIsWritten) {
  // D8's mark must survive every refused call, so a refusal clears nothing in other rows.
  Range("D8").Let("Value", kExcelMark);
  office::CommandBars& bars = app->commandBars();
  const struct {
    const char* what;
    std::string target;
    // before and after are optional; an empty std::function is skipped by the if checks in the
    // loop.
    std::function<void()> before, after;
    std::string box;
  } cases[] = {
      {"two cells", "C6:D6", {}, {}, kSingleStep},
      {"the step text", "B6", {}, {}, kNotCheckOff},
      {"a sign-off cell", "C6", {}, {}, kNotCheckOff},
      {"while editing", "D6", [&] { bars.EnterCellEditMode(); }, [&] { bars.LeaveCellEditMode(); },
       "Kitra|You cannot insert checkmarks while in edit mode. Press Esc and try again."},
      {"a Standard bar without its zoom box", "D6",
       [&] { App().Get("CommandBars").ToObject().Call("Item", "Standard").ToObject().Get("Controls").ToObject().Call("Item", "&Zoom:").ToObject().Call("Delete"); },
       {}, "Kitra|There was an error inserting the checkmark. Please reset your Standard toolbar before trying again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    EXPECT_FALSE(Mark(c.target));
    // Edit mode is left after Mark, so the next case does not start in edit mode.
    if (c.after) c.after();
    EXPECT_EQ(std::vector<std::string>{c.box}, Boxes());
    EXPECT_EQ("", Value("D6"));
    EXPECT_EQ("", Value("C6"));
    EXPECT_EQ(kExcelMark, Value("D8"));
  }
}

TEST_F(ExcelCheckMarks, AProtectedSheetIsRefusedBeforeTheRowIsCleared) {
  // F6 sits in D6's row with the check-off style and a mark. While the sheet is protected F6 keeps
  // its mark; once it is unprotected, marking D6 clears it.
  Range("F6").Let("Style", "Checkoff");
  Range("F6").Let("Value", kExcelMark);
  Sheet().Call("Protect", "pw");
  EXPECT_FALSE(Mark("D6"));
  EXPECT_EQ(std::vector<std::string>{"Kitra|Check marks cannot be entered while the sheet is protected. Unprotect the sheet and try again."},
            Boxes());
  EXPECT_EQ(kExcelMark, Value("F6"));
  EXPECT_EQ("", Value("D6"));
  Sheet().Call("Unprotect", "pw");
  EXPECT_TRUE(Mark("D6"));
  EXPECT_EQ("", Value("F6"));
}

TEST_F(ExcelCheckMarks, TheRightClickTestIsTheStyleNameInAnyCase) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {{"D6", true}, {"C6", false}, {"B6", false}, {"D8:D10", true}, {"D6:D8", false}, {"B6:D6", false}};
  for (const auto& c : cases) {
    com::Variant target = Range(c.address);
    EXPECT_EQ(c.accepted, Addin().Call("IsCheckMarkCell", com::ByRef(target)).ToBool()) << c.address;
  }
}

}  // namespace
