// Practical considerations and comment rows on the real Word and Excel models: showing, printing,
// inserting, removing and finalizing, with the messages in the transcript.
#include <gtest/gtest.h>

#include <algorithm>

#include "practice/basPCs.h"
#include "testing/temp_prefix.h"
#include "win/msgbox.h"
#include "word_app.h"

namespace {

using practice_test::ExcelApp;
using practice_test::WordApp;

// Flattens the transcript to "title: text", the form the expectations compare against; the answers
// are left out.
std::vector<std::string> Messages() {
  std::vector<std::string> out;
  for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + ": " + r.text);
  return out;
}

// p is declared before w, so the prefix exists before the Word model is built and is destroyed
// after it.
class WordPCs : public ::testing::Test {
 protected:
  WordPCs() {
    w.AddStyles({"AP_PracticalBulleted", "AP_PracticalsTitle", "AP_PracticalPara", "AP_Practical",
                 "CL_PracticalsTitle", "CL_PracticalPara", "CL_Practical", "AP_StepItem"});
    // Added on its own with a type argument, as the comment says for a character style;
    // FinalizeWordDocument deletes text in it.
    w.Styles().Call("Add", "CL_PracticalLink", 2);  // a character style
  }
  testing_support::TempPrefix p;
  WordApp w;
};

TEST_F(WordPCs, DisplayFlipsHiddenTextOutsidePrintPreviewAndAsksToTurnFormattingMarksOff) {
  // Each case sets the view type, turns ShowHiddenText off, sets the pane's ShowAll, and scripts
  // an answer when a question will come. Then both switches and the single message are checked.
  // Worked: "marks on, no" keeps hidden text off and ShowAll on, while "yes" turns ShowAll off and
  // flips hidden text on.
  const struct {
    const char* what;
    long viewType;
    bool showAll;
    int answer;  // to the formatting-marks question
    bool shownAfter, showAllAfter;
    const char* message;
  } cases[] = {
      {"plain", 3, false, 0, true, false, nullptr},
      {"print preview", 4, false, 0, false, false,
       "Kitra: This command is not available in print preview. Please switch views and try again."},
      {"marks on, yes", 3, true, win::vbYes, true, false,
       "Kitra: This command is not available when Word's formatting characters are turned on.\r\nDo you want to "
       "turn Word's formatting characters off?"},
      {"marks on, no", 3, true, win::vbNo, false, true,
       "Kitra: This command is not available when Word's formatting characters are turned on.\r\nDo you want to "
       "turn Word's formatting characters off?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so that Messages holds only this case's box.
    win::ClearMsgBoxTranscript();
    com::Object view = w.View();
    view.Let("Type", c.viewType);
    // Each case starts with hidden text off, so shownAfter true means the toggle flipped it.
    view.Let("ShowHiddenText", false);
    w.d.window->ActivePane().Get("View").ToObject().Let("ShowAll", c.showAll);
    // An answer of 0 means no question is expected, so nothing is scripted.
    if (c.answer) win::ScriptMsgBoxAnswer(c.answer);
    basPCs::ToggleWordPCs(w.app);
    EXPECT_EQ(c.shownAfter, view.Get("ShowHiddenText").ToBool());
    EXPECT_EQ(c.showAllAfter, w.d.window->ActivePane().Get("View").ToObject().Get("ShowAll").ToBool());
    EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}, Messages());
  }
  // twice: back to the first state
  com::Object view = w.View();
  view.Let("Type", 3);
  // From the last case's hidden text off, two toggles give on and then off.
  for (bool expected : {true, false}) {
    basPCs::ToggleWordPCs(w.app);
    EXPECT_EQ(expected, view.Get("ShowHiddenText").ToBool());
  }
}

TEST_F(WordPCs, EachInsertedConsiderationIsARowBeforeTheCursorsRowAndFlipsHiddenTextPrinting) {
  // Into takes table, row and column, in the same order as CellText, so the cursor goes to row 2,
  // column 1.
  w.d.AddTable(3, 2);
  w.Into(1, 2, 1);
  // The new row goes before the cursor's row: old row 2 (r2c1) moves to row 3, and the new empty
  // row 2 gets AP_PracticalBulleted in its second column.
  basPCs::InsertWordPC(w.app);
  // An insertion flips the print-hidden-text option, so one insertion from off turns it on.
  EXPECT_TRUE(w.PrintHiddenText());
  EXPECT_EQ(4, w.Rows(1));
  EXPECT_EQ("", w.CellText(1, 2, 1));
  EXPECT_EQ("r2c1", w.CellText(1, 3, 1));
  EXPECT_EQ("AP_PracticalBulleted", w.StyleOf(1, 2, 2));
  basPCs::InsertWordPC(w.app);
  EXPECT_EQ(5, w.Rows(1));
  EXPECT_FALSE(w.PrintHiddenText());  // two insertions: the option as it began
  // the print toggle alone
  basPCs::ToggleWordPCPrinting(w.app);
  EXPECT_TRUE(w.PrintHiddenText());
}

TEST_F(WordPCs, InsertionsOutsideATableDoNothing) {
  w.d.Type("Before the table\r");
  w.d.AddTable(2, 2);
  // The selection is moved out of the new table, so both commands run outside any table.
  w.d.sel.Call("HomeKey", 6);
  // Neither command adds a row, flips printing or shows a message.
  for (auto insert : {basPCs::InsertWordPC, basPCs::InsertWordComment}) insert(w.app);
  EXPECT_EQ(2, w.Rows(1));
  EXPECT_FALSE(w.PrintHiddenText());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(WordPCs, ADocumentProtectedAgainstEditingGetsAMessageAndIsLeftAlone) {
  const struct {
    long protection;
    bool refused;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
  const std::string message =
      "Kitra: This command is not available because the document is protected. Please unprotect the document and "
      "try again.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protection);
    WordApp doc;
    doc.AddStyles({"AP_PracticalBulleted", "AP_Practical", "CL_PracticalLink"});
    doc.Paragraph("Consider this", "AP_Practical");
    doc.d.AddTable(2, 2);
    // The cursor is in the table so the two insertions can each add a row when allowed: 2 + 2 = 4.
    doc.Into(1, 1, 1);
    doc.d.doc.Call("Protect", c.protection);
    win::ClearMsgBoxTranscript();
    std::string text = doc.d.Text();
    // Both commands add a row, but printing ends on when allowed, so only one of them flips it.
    for (auto command : {basPCs::InsertWordPC, basPCs::InsertWordComment}) command(doc.app);
    EXPECT_EQ(c.refused ? 2 : 4, doc.Rows(1));
    EXPECT_EQ(!c.refused, doc.PrintHiddenText());
    for (auto command : {basPCs::RemoveWordPCs, basPCs::FinalizeWordDocument}) {
      // Any confirmation is cancelled. Errors are caught because this document has only three of
      // the styles the removal goes through.
      if (!c.refused) win::ScriptMsgBoxAnswer(win::vbCancel);
      try {
        command(doc.app);
      } catch (const vb::Error&) {
      }
    }
    // When refused, the text is unchanged and each of the four commands shows the same protection
    // message once.
    if (c.refused) {
      EXPECT_EQ(text, doc.d.Text());
      EXPECT_EQ(std::vector<std::string>(4, message), Messages());
    } else {
      std::vector<std::string> shown = Messages();
      EXPECT_EQ(0, std::count(shown.begin(), shown.end(), message));
    }
    // Screen updating is on after every path: refused, cancelled or raised.
    EXPECT_TRUE(doc.screenUpdating);
  }
}

TEST_F(WordPCs, AConsiderationInATableOfOneColumnStopsWithTheErrorAfterAddingTheRow) {
  // In a one-column table the row is added before the error, so the count goes from 2 to 3 and
  // stays there.
  w.d.AddTable(2, 1);
  w.Into(1, 2, 1);
  EXPECT_NE(0, office::word::testing::ErrorOf([&] { basPCs::InsertWordPC(w.app); }));
  EXPECT_EQ(3, w.Rows(1));
}

TEST_F(WordPCs, ACommentRowComesBelowTheCursorInATurquoiseStyleMadeWhenMissing) {
  w.d.AddTable(2, 3);
  // The cursor is in row 1, so the comment row becomes row 2 and old row 2 (r2c1) moves to row 3.
  w.Into(1, 1, 2);
  basPCs::InsertWordComment(w.app);
  ASSERT_EQ(3, w.Rows(1));
  // AP_Comment did not exist before; the insertion made it, not hidden and with this colour value.
  com::Object style = w.Styles().Call("Item", "AP_Comment").ToObject();
  EXPECT_FALSE(style.Get("Font").ToObject().Get("Hidden").ToBool());
  EXPECT_EQ(13421619, style.Get("Font").ToObject().Get("Color").ToLong());
  // Every cell of the new row gets the style, three columns here.
  for (long c = 1; c <= 3; ++c)
    EXPECT_EQ("AP_Comment", w.StyleOf(1, 2, c));
  EXPECT_EQ("r2c1", w.CellText(1, 3, 1));
  // a second comment uses the style as it is
  style.Get("Font").ToObject().Let("Color", 255);
  long styles = w.Styles().Get("Count").ToLong();
  w.Into(1, 3, 1);
  basPCs::InsertWordComment(w.app);
  EXPECT_EQ(4, w.Rows(1));
  EXPECT_EQ(styles, w.Styles().Get("Count").ToLong());
  EXPECT_EQ(255, style.Get("Font").ToObject().Get("Color").ToLong());
}

TEST_F(WordPCs, RemovalDeletesTheStyledRowsAndTextOfEveryStyleAndScreenUpdatingEndsOn) {
  w.Paragraph("Keep me", "Normal");
  w.Paragraph("A title", "AP_PracticalsTitle");
  w.Paragraph("Client note", "CL_Practical");
  w.d.AddTable(4, 2);
  w.CellStyle(1, 2, 2, "AP_PracticalBulleted");
  w.CellStyle(1, 4, 1, "AP_Practical");
  w.Paragraph("Last words", "Normal");
  // Removal deletes the two styled paragraphs and the whole of rows 2 and 4, whose cells carry
  // practical styles; the other paragraphs and rows stay.
  basPCs::RemoveWordPCs(w.app);
  EXPECT_TRUE(w.screenUpdating);
  std::string text = w.d.Text();
  for (const char* gone : {"A title", "Client note", "r2c1", "r4c1"})
    EXPECT_EQ(std::string::npos, text.find(gone)) << gone;
  for (const char* kept : {"Keep me", "r1c1", "r3c2", "Last words"})
    EXPECT_NE(std::string::npos, text.find(kept)) << kept;
  // Four rows less the two styled rows.
  EXPECT_EQ(2, w.Rows(1));
}

TEST_F(WordPCs, RemovalEndsWhenStyledTextCannotBeDeleted) {
  // under revision tracking (every audit program not yet accepted) a deletion only marks the
  // text: the style search keeps finding it
  w.Paragraph("Body", "Normal");
  w.Paragraph("Consider the cut-off", "AP_Practical");
  w.Paragraph("Also this", "CL_Practical");
  // Tracking starts only after the text exists, so AcceptAllRevisions below accepts only the
  // deletions.
  w.d.doc.Let("TrackRevisions", true);
  basPCs::RemoveWordPCs(w.app);
  EXPECT_TRUE(w.screenUpdating);
  // The deletions are left as pending revisions, yet the routine returns with screen updating on.
  EXPECT_GT(w.d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 0);
  w.d.doc.Call("AcceptAllRevisions");
  EXPECT_EQ(std::string::npos, w.d.Text().find("Consider"));
  EXPECT_EQ(std::string::npos, w.d.Text().find("Also this"));
  EXPECT_NE(std::string::npos, w.d.Text().find("Body"));
}

TEST_F(WordPCs, RemovalTakesStyledTextEndingAtTheLastParagraphMark) {
  w.Paragraph("Body", "Normal");
  w.d.Type("Last");
  long end = w.d.doc.Get("Content").ToObject().Get("End").ToLong();
  // Styles the last five characters, "Last" plus the final paragraph mark, which Content.End
  // counts, so the styled run reaches the end of the document.
  w.d.Range(end - 5, end).Let("Style", "AP_Practical");
  basPCs::RemoveWordPCs(w.app);
  EXPECT_TRUE(w.screenUpdating);
  EXPECT_EQ(std::string::npos, w.d.Text().find("Last"));
  EXPECT_NE(std::string::npos, w.d.Text().find("Body"));
}

TEST_F(WordPCs, RemovalStopsAtAStyleTheDocumentLacksWithTheEarlierStylesRemovedAndScreenUpdatingOn) {
  WordApp bare;
  bare.AddStyles({"AP_PracticalBulleted", "AP_PracticalsTitle"});  // AP_PracticalPara is missing
  bare.Paragraph("Bullet", "AP_PracticalBulleted");
  bare.Paragraph("Title", "AP_PracticalsTitle");
  bare.Paragraph("Body", "Normal");
  // The removal goes style by style: the two styles present are deleted before the missing third
  // one raises.
  EXPECT_NE(0, office::word::testing::ErrorOf([&] { basPCs::RemoveWordPCs(bare.app); }));
  EXPECT_TRUE(bare.screenUpdating);
  EXPECT_EQ(std::string::npos, bare.d.Text().find("Bullet"));
  EXPECT_EQ(std::string::npos, bare.d.Text().find("Title"));
  EXPECT_NE(std::string::npos, bare.d.Text().find("Body"));
}

TEST_F(WordPCs, FinalizeAsksThenDeletesEveryEndnoteAndThePracticalLinks) {
  w.d.Type("See the practical considerations. Link text End.");
  // Positions 34 to 43 are "Link text": "See the practical considerations. " is 34 characters, and
  // "Link text" is the next 9.
  w.d.Range(34, 43).Let("Style", "CL_PracticalLink");
  com::Object notes = w.d.doc.Get("Endnotes").ToObject();
  // Two endnotes anchored at position 3, added through Endnotes.Add with an explicit text.
  for (int i = 0; i < 2; ++i) notes.Call("Add", w.d.Range(3, 3), com::Variant(), "Note " + std::to_string(i));
  ASSERT_EQ(2, notes.Get("Count").ToLong());
  const std::string question =
      "Kitra: This will delete all endnotes and practical considerations from this document. Click OK if you wish "
      "to proceed.  Click Cancel if you do not wish to proceed.";

  // On Cancel nothing is removed and the question is shown once.
  win::ScriptMsgBoxAnswer(win::vbCancel);
  basPCs::FinalizeWordDocument(w.app);
  EXPECT_EQ(2, notes.Get("Count").ToLong());
  EXPECT_NE(std::string::npos, w.d.Text().find("Link text"));
  EXPECT_EQ(std::vector<std::string>{question}, Messages());

  // from inside an endnote: the cursor goes to the main text first
  notes.Call("Item", 1).ToObject().Get("Range").ToObject().Call("Select");
  win::ScriptMsgBoxAnswer(win::vbOK);
  // On OK both endnotes and the CL_PracticalLink text go, while the text after it stays.
  basPCs::FinalizeWordDocument(w.app);
  EXPECT_EQ(0, notes.Get("Count").ToLong());
  EXPECT_EQ(std::string::npos, w.d.Text().find("Link text"));
  EXPECT_NE(std::string::npos, w.d.Text().find(" End."));
  EXPECT_FALSE(w.d.sel.Get("Information", 36).ToBool());
}

class ExcelPCs : public ::testing::Test {
 protected:
  // The state of the fixture's workbook, read through the application.
  std::string State() { return basPCs::GetExcelPCState(x.wb, x.app); }
  ExcelApp x;
};

TEST_F(ExcelPCs, TheStateIsThatOfTheFirstAreaAndNoneWithoutANameOrForMixedRows) {
  EXPECT_EQ("none", State());
  // A name over two areas on two sheets; the state follows its first area, Sheet2 A10:A14.
  x.Names().Call("Add", "PCs", "=Sheet2!$A$10:$A$14,Sheet1!$A$3:$A$4");
  EXPECT_EQ("shown", State());
  x.Range("A10", "Sheet2").Get("EntireRow").ToObject().Let("Hidden", true);
  // Only row 10 of the five is hidden, a mix, so the state is "none".
  EXPECT_EQ("none", State());  // rows 10 to 14 are partly hidden
  x.Range("A10:A14", "Sheet2").Get("EntireRow").ToObject().Let("Hidden", true);
  EXPECT_EQ("hidden", State());
  // the toggle shows the rows of both areas
  x.Range("A3:A4", "Sheet1").Get("EntireRow").ToObject().Let("Hidden", true);
  basPCs::ToggleExcelPCs(x.app);
  EXPECT_FALSE(x.RowHidden(12, "Sheet2"));
  EXPECT_FALSE(x.RowHidden(3));
  EXPECT_EQ("shown", State());
  basPCs::ToggleExcelPCs(x.app);
  EXPECT_TRUE(x.RowHidden(12, "Sheet2"));
  EXPECT_TRUE(x.RowHidden(4));
  EXPECT_FALSE(x.RowHidden(5));
}

TEST_F(ExcelPCs, PrintingFlipsTheRecordedChoiceOnlyWhenThePropertyExists) {
  com::Object props = x.wb.Get("CustomDocumentProperties").ToObject();
  // Without the property the toggle does nothing, not even add it.
  basPCs::ToggleExcelPCPrinting(x.app);
  EXPECT_EQ(0, props.Get("Count").ToLong());
  // Added with the text "true"; each toggle then flips it, read back as "True", "False", "True".
  props.Call("Add", "KZM_Template_PrintPC", false, 4, "true");
  for (const char* expected : {"True", "False", "True"}) {
    basPCs::ToggleExcelPCPrinting(x.app);
    EXPECT_EQ(expected, props.Call("Item", "KZM_Template_PrintPC").ToObject().Get("Value").ToString());
  }
}

TEST_F(ExcelPCs, RemovalDeletesTheRowsOfEveryAreaWhereTheyHaveMovedToAndThenTheName) {
  basPCs::RemoveExcelPCs(x.app);  // no name: nothing
  for (int r = 1; r <= 30; ++r) x.Range("A" + std::to_string(r)).Let("Value", "row " + std::to_string(r));
  // A merged block inside the first area must not stop its rows from being deleted.
  x.Range("B6:C7").Call("Merge");
  // Lower case still matches: the name is looked up without regard to case.
  x.Names().Call("Add", "pcs", "=Sheet1!$A$5:$A$9,Sheet1!$A$20:$A$24");
  basPCs::RemoveExcelPCs(x.app);
  EXPECT_EQ(0, x.Names().Get("Count").ToLong());
  const struct {
    int row;
    const char* value;
  } kept[] = {{4, "row 4"}, {5, "row 10"}, {14, "row 19"}, {15, "row 25"}, {20, "row 30"}};
  for (const auto& k : kept) EXPECT_EQ(k.value, x.Range("A" + std::to_string(k.row)).Get("Value").ToString()) << k.row;
  EXPECT_EQ("", x.Range("A21").Get("Value").ToString());
}

}  // namespace
