// Where edits leave the selection, bookmarks, field results and revisions.
#include <functional>

#include "word_fixture.h"

namespace office::word::testing {
namespace {

long Start(const com::Object& r) { return r.Get("Start").ToLong(); }
long End(const com::Object& r) { return r.Get("End").ToLong(); }

// A row selected and merged leaves the selection over the merged cell: a title typed after moving
// left goes into the cell, and a bookmark at the table's start stays there.
TEST(WordEdits, MergedRowKeepsTheSelectionAndBookmarkInItsCell) {
  struct Case {
    const char* what;
    bool filled;
    const char* cellText;
  } cases[] = {
      {"empty row", false, "Title\r\a"},
      {"row with text", true, "Titler1c1\rr1c2\r\a"},
  };
  for (const Case& c : cases) {
    WordDoc d;
    d.Type("Intro\r");
    com::Object t = d.AddTable(3, 2, c.filled);
    t.Call("Cell", 1, 1).ToObject().Call("Select");
    d.sel.Call("StartOf", 15, 0);
    d.doc.Get("Bookmarks").ToObject().Call("Add", "KZMTickLgnd_", d.sel.Get("Range"));
    d.sel.Call("SelectRow");
    d.sel.Get("Cells").ToObject().Call("Merge");
    com::Object cell = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
    EXPECT_EQ(Start(d.sel), Start(cell)) << c.what;
    EXPECT_EQ(End(d.sel), End(cell)) << c.what;
    d.sel.Call("MoveLeft", 1, 1);
    d.Type("Title");
    cell = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
    EXPECT_EQ(cell.Get("Text").ToString(), c.cellText) << c.what;
    EXPECT_EQ(t.Get("Range").ToObject().Get("Text").ToString().substr(0, cell.Get("Text").ToString().size() + 2),
              cell.Get("Text").ToString() + "\r\a")
        << c.what;  // the row mark follows the merged cell
    com::Object mark = d.doc.Get("Bookmarks").ToObject().Call("Item", "KZMTickLgnd_").ToObject().Get("Range").ToObject();
    EXPECT_EQ(Start(mark), Start(t.Get("Range").ToObject())) << c.what;
    EXPECT_EQ(Start(mark), Start(cell)) << c.what;
  }
}

// A bookmark wholly inside deleted text goes; one at an edge of it, or reaching beyond it, stays.
TEST(WordEdits, BookmarksInsideADeletionGo) {
  struct Case {
    const char* what;
    long from, to;  // the bookmark over "0123456789"
    bool stays;
    long start, end;  // where it is afterwards
  } cases[] = {
      {"same range", 2, 6, false, 0, 0},       {"inside", 3, 5, false, 0, 0},
      {"point inside", 4, 4, false, 0, 0},     {"point at the start", 2, 2, true, 2, 2},
      {"point at the end", 6, 6, true, 2, 2},  {"reaching beyond", 1, 8, true, 1, 4},
      {"before", 0, 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    WordDoc d;
    d.Type("0123456789");
    com::Object marks = d.doc.Get("Bookmarks").ToObject();
    marks.Call("Add", "mark", d.Range(c.from, c.to));
    d.Range(2, 6).Call("Delete");
    ASSERT_EQ(d.Text(), "016789\r") << c.what;
    EXPECT_EQ(marks.Call("Exists", "mark").ToBool(), c.stays) << c.what;
    if (!c.stays) continue;
    com::Object r = marks.Call("Item", "mark").ToObject().Get("Range").ToObject();
    EXPECT_EQ(Start(r), c.start) << c.what;
    EXPECT_EQ(End(r), c.end) << c.what;
  }
  // A bookmark in a deleted table goes with it; Undo brings both back.
  WordDoc d;
  d.Type("Intro\r");
  com::Object t = d.AddTable(2, 2);
  d.doc.Get("Bookmarks").ToObject().Call("Add", "cell", t.Call("Cell", 2, 1).ToObject().Get("Range"));
  t.Call("Delete");
  EXPECT_FALSE(d.doc.Get("Bookmarks").ToObject().Call("Exists", "cell").ToBool());
  d.doc.Call("Undo", 1);
  EXPECT_TRUE(d.doc.Get("Bookmarks").ToObject().Call("Exists", "cell").ToBool());
}

// Under tracked changes a deleted table, row or range over a table is marked deleted, not erased:
// accepting removes it, rejecting keeps it.
TEST(WordEdits, TablesDeletedUnderTrackedChangesAreMarked) {
  struct Case {
    const char* what;
    std::function<void(WordDoc&, com::Object&)> remove;
    long rowsLeft;  // rows after acceptance; 0: the table went
  } cases[] = {
      {"Table.Delete", [](WordDoc&, com::Object& t) { t.Call("Delete"); }, 0},
      {"Rows(1).Delete", [](WordDoc&, com::Object& t) { t.Get("Rows").ToObject().Call("Item", 1).ToObject().Call("Delete"); }, 1},
      {"Range.Delete over the table",
       [](WordDoc&, com::Object& t) { t.Get("Range").ToObject().Call("Delete"); }, 0},
      {"Selection.Delete of the table",
       [](WordDoc& d, com::Object& t) {
         t.Call("Select");
         d.sel.Call("Delete");
       },
       0},
  };
  for (bool accept : {true, false})
    for (const Case& c : cases) {
      WordDoc d;
      d.Type("Intro\r");
      com::Object t = d.AddTable(2, 2);
      const std::string before = d.Text();
      d.doc.Let("TrackRevisions", true);
      c.remove(d, t);
      EXPECT_EQ(d.Text(), before) << c.what;  // marked, still there
      EXPECT_GT(d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 0) << c.what;
      EXPECT_EQ(d.doc.Get("Tables").ToObject().Get("Count").ToLong(), 1) << c.what;
      d.doc.Let("TrackRevisions", false);
      d.doc.Call(accept ? "AcceptAllRevisions" : "RejectAllRevisions");
      EXPECT_EQ(d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 0) << c.what;
      long rows = accept ? c.rowsLeft : 2;
      com::Object tables = d.doc.Get("Tables").ToObject();
      ASSERT_EQ(tables.Get("Count").ToLong(), rows ? 1 : 0) << c.what << accept;
      if (rows) {
        EXPECT_EQ(tables.Call("Item", 1).ToObject().Get("Rows").ToObject().Get("Count").ToLong(), rows) << c.what;
      }
    }
  // A table inserted under tracking and deleted again goes at once.
  WordDoc d;
  d.Type("Intro\r");
  d.doc.Let("TrackRevisions", true);
  d.AddTable(1, 1, false).Call("Delete");
  EXPECT_EQ(d.doc.Get("Tables").ToObject().Get("Count").ToLong(), 0);
}

// InsertBreak takes Word's break types only; a refused one changes nothing.
TEST(WordEdits, InsertBreakTypes) {
  struct Case {
    long type;
    long err;
    const char* text;
  } cases[] = {
      {7, 0, "a\x0c" "b\r"},  {6, 0, "a\x0b" "b\r"},  {2, 0, "a\x0c" "b\r"},
      {0, 5843, "axb\r"},     {1, 5843, "axb\r"},     {12, 5843, "axb\r"},
  };
  for (const Case& c : cases) {
    WordDoc d;
    d.Type("axb");
    d.Range(1, 2).Call("Select");
    EXPECT_EQ(ErrorOf([&] { d.sel.Call("InsertBreak", c.type); }), c.err) << c.type;
    EXPECT_EQ(d.Text(), c.text) << c.type;
  }
  // A section break inside a table is refused before the selection is deleted.
  WordDoc d;
  com::Object t = d.AddTable(1, 1);
  t.Call("Cell", 1, 1).ToObject().Call("Select");
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("InsertBreak", 2); }), 4198);
  EXPECT_EQ(t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "r1c1\r\a");
}

// A macro button shows the display text of its code as soon as the code changes, on the page too;
// other fields keep their result until updated.
TEST(WordEdits, MacroButtonDisplayFollowsItsCode) {
  WordDoc d;
  d.doc.Get("Variables").ToObject().Call("Add", "Client", "Old Co");
  com::Object fields = d.doc.Get("Fields").ToObject();
  com::Object button = fields.Call("Add", d.sel.Get("Range"), -1, "MACROBUTTON KZM_GetClientName [Client Name]").ToObject();
  d.sel.Call("EndKey", 6);
  com::Object docvar = fields.Call("Add", d.sel.Get("Range"), -1, "DOCVARIABLE Client").ToObject();
  ASSERT_EQ(d.Text(), "[Client Name]Old Co\r");
  button.Get("Code").ToObject().Let("Text", "MACROBUTTON KZM_GetClientName Printed Client Co");
  EXPECT_EQ(button.Get("Result").ToObject().Get("Text").ToString(), "Printed Client Co");
  EXPECT_NE(d.content().PrintedPages(false).front().find("Printed Client CoOld Co\r"), std::string::npos);
  docvar.Get("Code").ToObject().Let("Text", " DOCVARIABLE Other ");
  EXPECT_EQ(docvar.Get("Result").ToObject().Get("Text").ToString(), "Old Co");
  // Undo takes the code and its display back together.
  d.doc.Call("Undo", 2);
  EXPECT_EQ(d.Text(), "[Client Name]Old Co\r");
}

}  // namespace
}  // namespace office::word::testing
