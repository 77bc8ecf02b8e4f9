// Tables, rows, columns and cells, and the selection inside them.
#include <functional>

#include "word_fixture.h"

namespace office::word::testing {
namespace {

TEST(WordTables, CellTextHoldsTheCellMarks) {
  WordDoc d;
  d.Type("Before\r");
  com::Object t = d.AddTable(2, 3);
  EXPECT_EQ(d.doc.Get("Tables").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(t.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Get("Text").ToString(), "r1c2\r\a");
  EXPECT_EQ(t.Get("Range").ToObject().Get("Text").ToString(),
            "r1c1\r\ar1c2\r\ar1c3\r\a\r\ar2c1\r\ar2c2\r\ar2c3\r\a\r\a");
  EXPECT_EQ(d.Text().substr(0, 7), "Before\r");
  EXPECT_EQ(t.Get("Rows").ToObject().Get("Count").ToLong(), 2);
  EXPECT_EQ(t.Get("Columns").ToObject().Get("Count").ToLong(), 3);
  // An empty cell's first word begins with its paragraph mark.
  com::Object t2 = d.AddTable(1, 1, false);
  com::Object empty = t2.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
  EXPECT_EQ(empty.Get("Words").ToObject().Call("Item", 1).ToObject().Get("Text").ToString(), "\r\a");
}

TEST(WordTables, IrregularRowsAndMissingCells) {
  WordDoc d;
  com::Object t = d.AddTable(2, 3);
  t.Call("Cell", 2, 3).ToObject().Call("Delete");
  struct Case {
    int r, c;
    long err;
  } cases[] = {{1, 3, 0}, {2, 2, 0}, {2, 3, 5941}, {3, 1, 5941}, {0, 1, 5941}};
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { t.Call("Cell", c.r, c.c); }), c.err) << c.r << "," << c.c;
  EXPECT_EQ(t.Get("Columns").ToObject().Get("Count").ToLong(), 3);
  EXPECT_FALSE(t.Get("Uniform").ToBool());
}

TEST(WordTables, SelectionInformationInTables) {
  WordDoc d;
  d.Type("x\r");
  com::Object t = d.AddTable(3, 3);
  d.sel.Call("HomeKey", 6);
  EXPECT_FALSE(d.sel.Call("Information", 12).ToBool());
  EXPECT_EQ(d.sel.Call("Information", 13).ToLong(), -1);
  t.Call("Cell", 2, 2).ToObject().Call("Select");
  struct Case {
    int n;
    long want;
  } cases[] = {{12, -1}, {13, 2}, {14, 2}, {16, 2}, {17, 2}, {15, 3}, {18, 3}};
  for (const Case& c : cases) EXPECT_EQ(d.sel.Call("Information", c.n).ToLong(), c.want) << c.n;
  EXPECT_EQ(d.sel.Get("Text").ToString(), "r2c2");  // a selected cell's content, not its mark
  // Extended over two cells of two rows.
  d.sel.Call("MoveRight", 12, 2, 1);
  EXPECT_EQ(d.sel.Call("Information", 14).ToLong(), 3);
  EXPECT_EQ(d.sel.Call("Information", 17).ToLong(), 1);
  EXPECT_EQ(d.sel.Get("Cells").ToObject().Get("Count").ToLong(), 3);  // in text order
  EXPECT_EQ(d.sel.Get("Cells").ToObject().Call("Item", 1).ToObject().Get("ColumnIndex").ToLong(), 2);
}

TEST(WordTables, MovingByCellAndRow) {
  WordDoc d;
  com::Object t = d.AddTable(2, 3);
  t.Call("Cell", 1, 3).ToObject().Call("Select");
  d.sel.Call("HomeKey", 10, 0);
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 0);
  EXPECT_EQ(d.sel.Get("Type").ToLong(), 1);
  struct Step {
    int count;
    long moved;
    const char* text;
  } steps[] = {{1, 1, "r1c2"}, {1, 1, "r1c3"}, {1, 1, "r2c1"}, {2, 2, "r2c3"}, {1, 0, "r2c3"}};
  for (const Step& s : steps) {
    EXPECT_EQ(d.sel.Call("MoveRight", 12, s.count, 0).ToLong(), s.moved);
    EXPECT_EQ(d.sel.Get("Text").ToString(), s.text);
  }
  EXPECT_EQ(d.sel.Call("MoveLeft", 12, 1).ToLong(), 1);
  EXPECT_EQ(d.sel.Get("Text").ToString(), "r2c2");
  // Character moves step over cell ends into the next cell.
  d.sel.Call("Collapse", 0);
  d.sel.Call("MoveRight", 1, 1);
  EXPECT_EQ(d.sel.Call("Information", 16).ToLong(), 3);
  d.sel.Call("StartOf", 15, 0);
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 0);
  // Text let in a cell replaces the content and keeps the mark; CR LF makes two paragraphs.
  t.Call("Cell", 1, 1).ToObject().Call("Select");
  d.sel.Let("Text", "A\r\nB");
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "A\rB\r\a");
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Paragraphs").ToObject().Get("Count").ToLong(), 2);
}

// A cell's Range ends after the cell's end mark, before its text is set and after: End - 1 is
// after the cell's last letter, and what goes after the range goes into the cell.
TEST(WordTables, ACellsRangeEndsAfterItsMarkWhenItsTextIsSet) {
  const struct {
    const char* name;
    std::function<void(com::Object& table, com::Object& cell)> act;
    const char* first;   // cell (1, 1)'s text after
    const char* second;  // cell (1, 2)'s
  } cases[] = {
      {"text set", [](com::Object&, com::Object& cell) { cell.Let("Text", "Agreed"); }, "Agreed\r\a", "r1c2\r\a"},
      {"text set, then more after it",
       [](com::Object&, com::Object& cell) {
         cell.Let("Text", "Agreed");
         cell.Call("InsertAfter", " to the ledger");
       },
       "Agreed to the ledger\r\a", "r1c2\r\a"},
      {"text after the cell's own range",
       [](com::Object& t, com::Object&) {
         t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Call("InsertAfter", "!");
       },
       "r1c1!\r\a", "r1c2\r\a"},
      {"a paragraph after it", [](com::Object&, com::Object& cell) { cell.Call("InsertParagraphAfter"); }, "r1c1\r\r\a",
       "r1c2\r\a"},
      {"a note at End - 1 after the text is set",
       [](com::Object&, com::Object& cell) {
         cell.Let("Text", "Agreed");
         const long at = cell.Get("End").ToLong() - 1;
         com::Object doc = cell.Get("Document").ToObject();
         doc.Get("Footnotes")
             .ToObject()
             .Call("Add", doc.Call("Range", at, at).ToObject(), com::Variant::Missing(), "Note");
       },
       "Agreed\x02\r\a", "r1c2\r\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.Type("Before\r");
    com::Object t = d.AddTable(2, 2);
    com::Object cell = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
    c.act(t, cell);
    const std::string text = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString();
    EXPECT_EQ(c.first, text);
    EXPECT_EQ(c.second, t.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Get("Text").ToString());
    // the range held is the cell's range still
    EXPECT_EQ(text, cell.Get("Text").ToString());
  }
  // typing over a selected cell, its mark with it, leaves the insertion point in the cell
  WordDoc d;
  com::Object t = d.AddTable(1, 2);
  com::Object cell = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
  d.Range(cell.Get("Start").ToLong(), cell.Get("End").ToLong()).Call("Select");
  d.Type("Seen");
  EXPECT_EQ("Seen\r\a", t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString());
  EXPECT_EQ(cell.Get("Start").ToLong() + 4, d.sel.Get("Start").ToLong());
  EXPECT_EQ(d.sel.Get("Start").ToLong(), d.sel.Get("End").ToLong());
}

TEST(WordTables, DeletionNeverTakesCellMarks) {
  WordDoc d;
  d.Type("x\r");
  com::Object t = d.AddTable(2, 2);
  // At the end of a cell there is nothing to delete.
  t.Call("Cell", 1, 1).ToObject().Call("Select");
  d.sel.Call("Collapse", 0);
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("Delete"); }), 4198);
  // A selection over two cells empties both, the cells stay.
  d.sel.Call("HomeKey", 10);
  d.sel.Call("MoveRight", 12, 1, 1);
  d.sel.Call("Delete");
  EXPECT_EQ(t.Get("Range").ToObject().Get("Text").ToString(), "\r\a\r\a\r\ar2c1\r\ar2c2\r\a\r\a");
  // The whole table selected goes with its marks.
  t.Call("Select");
  d.sel.Call("Delete");
  EXPECT_EQ(d.doc.Get("Tables").ToObject().Get("Count").ToLong(), 0);
  EXPECT_EQ(d.Text(), "x\r\r");
}

TEST(WordTables, RowsAddDeleteInsertBelowAndMerge) {
  WordDoc d;
  com::Object t = d.AddTable(2, 3);
  t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Let("Style", "Heading 1");
  com::Object rows = t.Get("Rows").ToObject();
  rows.Call("Add", rows.Call("Item", 1));
  EXPECT_EQ(rows.Get("Count").ToLong(), 3);
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "\r\a");
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Style").ToString(), "Heading 1");
  EXPECT_EQ(t.Call("Cell", 2, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "r1c1\r\a");
  rows.Call("Item", 1).ToObject().Call("Delete");
  EXPECT_EQ(rows.Get("Count").ToLong(), 2);
  // InsertRowsBelow selects the new row.
  t.Call("Cell", 1, 2).ToObject().Call("Select");
  d.sel.Call("InsertRowsBelow", 1);
  EXPECT_EQ(rows.Get("Count").ToLong(), 3);
  EXPECT_EQ(d.sel.Call("Information", 13).ToLong(), 2);
  EXPECT_EQ(d.sel.Get("Rows").ToObject().Call("Item", 1).ToObject().Get("Cells").ToObject().Get("Count").ToLong(), 3);
  EXPECT_EQ(d.sel.Get("Type").ToLong(), 5);
  // A row merged into one cell keeps each cell's text as a paragraph.
  t.Call("Cell", 3, 1).ToObject().Call("Select");
  d.sel.Call("SelectRow");
  d.sel.Get("Cells").ToObject().Call("Merge");
  EXPECT_EQ(t.Get("Rows").ToObject().Call("Item", 3).ToObject().Get("Cells").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(t.Call("Cell", 3, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "r2c1\rr2c2\rr2c3\r\a");
}

TEST(WordTables, ColumnsShadingAutoFit) {
  WordDoc d;
  com::Object t = d.AddTable(1, 2);
  com::Object col = t.Get("Columns").ToObject().Call("Item", 2).ToObject();
  EXPECT_EQ(col.Get("PreferredWidthType").ToLong(), 1);
  col.Let("PreferredWidthType", 3);
  col.Let("PreferredWidth", 72);
  EXPECT_EQ(col.Get("PreferredWidth").ToDouble(), 72);
  EXPECT_EQ(ErrorOf([&] { col.Let("PreferredWidthType", 9); }), 5843);
  t.Let("AllowAutoFit", false);
  EXPECT_FALSE(t.Get("AllowAutoFit").ToBool());
  com::Object sh = t.Call("Cell", 1, 1).ToObject().Get("Shading").ToObject();
  EXPECT_EQ(sh.Get("BackgroundPatternColor").ToLong(), -16777216);
  sh.Let("BackgroundPatternColor", 13434828);
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Shading").ToObject().Get("BackgroundPatternColor").ToLong(), 13434828);
  EXPECT_EQ(t.Call("Cell", 1, 2).ToObject().Get("Shading").ToObject().Get("BackgroundPatternColor").ToLong(), -16777216);
}

}  // namespace
}  // namespace office::word::testing
