// What an audit program holds and the marking of its unsigned steps, on the real Word and Excel
// models in process.
#include <gtest/gtest.h>

#include "practice/basDiagnostic.h"
#include "testing/temp_prefix.h"
#include "ui/automation.h"
#include "win/msgbox.h"
#include "word_app.h"

namespace {

using basDiagnostic::Content;
using practice_test::ExcelApp;
using practice_test::WordApp;

// Colours compared as plain numbers; kAuto is what an unmarked cell reads.
constexpr long kGreen = 13434828;
constexpr long kAuto = -16777216;
constexpr long kRed = 255;

// Shading of cell (table, row, column); SetShade below writes the same property.
long Shade(WordApp& w, long t, long r, long c) {
  return w.Cell(t, r, c).Get("Shading").ToObject().Get("BackgroundPatternColor").ToLong();
}
void SetShade(WordApp& w, long t, long r, long c, long colour) {
  w.Cell(t, r, c).Get("Shading").ToObject().Let("BackgroundPatternColor", colour);
}
void SetText(WordApp& w, long t, long r, long c, const std::string& text) {
  w.Cell(t, r, c).Get("Range").ToObject().Let("Text", text);
}

class Steps : public ::testing::Test {
 protected:
  // An audit-program table: heading row with the sign-off heading in column 3, then step rows.
  Steps() {
    w.AddStyles({"AP_Signoffs", "AP_StepItem", "AP_StepSignoff"});
    w.d.AddTable(5, 3, false);
    SetText(w, 1, 1, 1, "Procedure");
    SetText(w, 1, 1, 3, "Initials");
    w.CellStyle(1, 1, 3, "AP_Signoffs");
    // Rows 2, 3 and 5 have step items in column 2; row 4 has none, so its red mark is left.
    for (long r : {2, 3, 5}) w.CellStyle(1, r, 2, "AP_StepItem");
    SetText(w, 1, 3, 3, "JD 12/31");
    SetShade(w, 1, 3, 3, kGreen);  // an earlier mark, signed since
    SetShade(w, 1, 4, 3, kRed);    // no step item in row 4
    // Row 5's sign-off starts with a tab, yet it is marked green like an empty cell.
    SetText(w, 1, 5, 3, "\tlater");
  }
  WordApp w;
};

TEST_F(Steps, EmptySignOffCellsOfStepRowsTurnGreenAndFilledOnesAutomatic) {
  // The second table lacks the sign-off heading style, so its red cell is left as it was.
  w.d.AddTable(2, 3, false);  // a table without the heading style
  SetShade(w, 2, 2, 3, kRed);
  basDiagnostic::MarkUnsignedSteps(w.app);
  const struct {
    long row;
    long colour;
  } cases[] = {{1, kAuto}, {2, kGreen}, {3, kAuto}, {4, kRed}, {5, kGreen}};
  for (const auto& c : cases) EXPECT_EQ(c.colour, Shade(w, 1, c.row, 3)) << "row " << c.row;
  EXPECT_EQ(kRed, Shade(w, 2, 2, 3));
  // The cursor is set to 0 for the run and back to 2 at the end, the value the error case also
  // checks.
  EXPECT_EQ((std::vector<long>{0, 2}), w.cursors);
}

TEST_F(Steps, AnIrregularTableEndsTheMarkingWithTheErrorAndTheCursorNormalAgain) {
  // row 4 loses its last cells: the sign-off column's cell is missing there
  w.d.Range(w.Cell(1, 4, 2).Get("Range").ToObject().Get("Start").ToLong(),
            w.Cell(1, 4, 3).Get("Range").ToObject().Get("End").ToLong())
      .Call("Select");
  w.d.sel.Get("Cells").ToObject().Call("Merge");
  ASSERT_EQ(2, w.d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Get("Rows").ToObject().Call("Item", 4)
                   .ToObject().Get("Cells").ToObject().Get("Count").ToLong());
  EXPECT_NE(0, office::word::testing::ErrorOf([&] { basDiagnostic::MarkUnsignedSteps(w.app); }));
  // The cursor is back to 2 even though the marking ended in an error.
  EXPECT_EQ(2, w.cursor);
  EXPECT_EQ(kGreen, Shade(w, 1, 2, 3));  // what was marked before the error stays
  EXPECT_EQ(kAuto, Shade(w, 1, 3, 3));
}

TEST_F(Steps, AProtectedDocumentGetsAMessageAndNoMarks) {
  testing_support::TempPrefix p;
  w.d.doc.Call("Protect", 2);
  basDiagnostic::MarkUnsignedSteps(w.app);
  EXPECT_NE(kGreen, Shade(w, 1, 2, 3));
  EXPECT_EQ(kGreen, Shade(w, 1, 3, 3));
  std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Kitra", boxes[0].title);
  // The protected document is refused before any cursor change.
  EXPECT_TRUE(w.cursors.empty());
}

TEST(WordContent, EachQueryLooksForItsOwnStylesAndPutsTheSelectionAndHiddenTextBack) {
  const struct {
    const char* style;
    bool pcs, sos, cms;
  } cases[] = {
      {"AP_StepSignoffShaded", false, true, false},
      {"CX_StepCheckoffLine", false, false, false},
      {"$2_CX_StepCheckoff", false, false, true},
      {"CL_PracticalPara", true, false, false},
      {"Normal", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    WordApp w;
    if (std::string(c.style) != "Normal") w.AddStyles({c.style});
    w.Paragraph("Start", "Normal");
    w.Paragraph("Styled text", c.style);
    w.Paragraph("End", "Normal");
    // The queries must put this 1-to-3 selection back when they finish.
    w.d.Range(1, 3).Call("Select");
    EXPECT_EQ(c.pcs, basDiagnostic::WordHas(Content::PCs, w.app));
    EXPECT_EQ(c.sos, basDiagnostic::WordHas(Content::SignOffs, w.app));
    EXPECT_EQ(c.cms, basDiagnostic::WordHas(Content::CheckMarks, w.app));
    EXPECT_EQ(1, w.d.sel.Get("Start").ToLong());
    EXPECT_EQ(3, w.d.sel.Get("End").ToLong());
    EXPECT_TRUE(w.screenUpdating);
  }
}

TEST(WordContent, HiddenPracticalConsiderationsAreFoundAndStayHiddenOnScreen) {
  WordApp w;
  w.AddStyles({"AP_Practical"});
  w.Styles().Call("Item", "AP_Practical").ToObject().Get("Font").ToObject().Let("Hidden", true);
  w.Paragraph("Visible", "Normal");
  w.Paragraph("Hidden consideration", "AP_Practical");
  // Hidden text is off on screen; the query still finds the hidden paragraph and leaves the
  // setting off.
  w.View().Let("ShowHiddenText", false);
  EXPECT_TRUE(basDiagnostic::WordHas(Content::PCs, w.app));
  EXPECT_FALSE(w.View().Get("ShowHiddenText").ToBool());
}

TEST(ExcelContent, TheQueriesMatchWorkbookNamesWithoutRegardToCase) {
  const struct {
    const char* name;
    bool pcs, sos, cms;
  } cases[] = {
      {"PCS", true, false, false}, {"pcs", true, false, false}, {"SignOff", false, true, false},
      {"CHECKOFF", false, false, true}, {"PCs2", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExcelApp x;
    // With no names at all, the query is false before any name is added.
    EXPECT_FALSE(basDiagnostic::ExcelHas(Content::PCs, x.app));
    x.Names().Call("Add", c.name, "=Sheet1!$A$1");
    EXPECT_EQ(c.pcs, basDiagnostic::ExcelHas(Content::PCs, x.app));
    EXPECT_EQ(c.sos, basDiagnostic::ExcelHas(Content::SignOffs, x.app));
    EXPECT_EQ(c.cms, basDiagnostic::ExcelHas(Content::CheckMarks, x.app));
  }
}

TEST(FieldEditor, AsksForTheProfileOfAnUnprotectedDocumentOnly) {
  testing_support::TempPrefix p;
  ui::automation::ScriptDialogs(true);
  WordApp w;
  w.d.doc.Call("Protect", 2);
  // While protected, no dialog opens at all. Once unprotected, the profile form appears and its
  // scripted Cancel closes it.
  basDiagnostic::FieldEditor(w.d.doc, w.app);
  EXPECT_TRUE(ui::automation::ReadDialogTranscript().empty());
  w.d.doc.Call("Unprotect");
  ui::automation::ScriptDialog("frmClientProfile", ui::automation::DialogScript().Press("cmdCancel"));
  basDiagnostic::FieldEditor(w.d.doc, w.app);
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ("frmClientProfile", dialogs[0].name);
  ui::automation::ScriptDialogs(false);
}

}  // namespace
