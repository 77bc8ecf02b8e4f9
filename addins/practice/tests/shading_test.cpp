// The sign-off shading on opening and saving, on the real Word model in process.
#include <gtest/gtest.h>

#include <tuple>

#include "practice/basSignOff.h"
#include "word_app.h"

namespace {

using practice_test::WordApp;

// Row 1's sign-off cell holds "JD" and row 2's is empty, and both start shaded. The filled cell
// loses its shading, the empty one keeps it, and the document's text stays the same character for
// character.
TEST(SignOffShading, RestylesTheSignOffCellsAndKeepsEveryCharacterOfTheDocument) {
  WordApp w;
  w.AddStyles({"AP_StepSignoff", "AP_StepSignoffShaded"});
  w.Paragraph("Cash Audit Program", "Normal");
  w.d.AddTable(2, 2, false);
  for (auto [r, c, text] : {std::tuple{1L, 1L, "Step one"}, {2L, 1L, "Step two"}, {1L, 2L, "JD"}})
    w.Cell(1, r, c).Get("Range").ToObject().Let("Text", text);
  for (long r : {1, 2}) w.CellStyle(1, r, 2, "AP_StepSignoffShaded");
  std::string before = w.d.Text();
  basSignOff::ShadeSignOffs(w.app, w.d.doc);
  EXPECT_EQ(before, w.d.Text());
  EXPECT_EQ("AP_StepSignoff", w.StyleOf(1, 1, 2));
  EXPECT_EQ("AP_StepSignoffShaded", w.StyleOf(1, 2, 2));
}

}  // namespace
