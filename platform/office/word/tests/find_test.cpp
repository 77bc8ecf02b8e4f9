// Find and replace with styles, as the practice aids run it on the Selection.
#include "word_fixture.h"

namespace office::word::testing {
namespace {

// A sign-off table: column 2 in "Signoff", the first cell filled, the second empty.
struct SignOffDoc : WordDoc {
  com::Object table;
  SignOffDoc() {
    com::Object styles = doc.Get("Styles").ToObject();
    styles.Call("Add", "Signoff", 1);
    styles.Call("Add", "Shaded", 1);
    Type("Intro\r");
    table = AddTable(3, 2, false);
    for (int r = 1; r <= 3; ++r) {
      table.Call("Cell", r, 1).ToObject().Get("Range").ToObject().Let("Text", "step " + std::to_string(r));
      table.Call("Cell", r, 2).ToObject().Get("Range").ToObject().Let("Style", "Signoff");
    }
    table.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Let("Text", "AB");
  }
  std::string CellStyle(int r, int c) {
    return table.Call("Cell", r, c).ToObject().Get("Range").ToObject().Get("Style").ToString();
  }
  // One replace-all on the selection's Find, as ReplaceStyle runs it.
  bool ReplaceStyle(const char* from, const char* to, const char* text) {
    com::Object f = sel.Get("Find").ToObject();
    f.Call("ClearFormatting");
    f.Let("Style", doc.Get("Styles").ToObject().Call("Item", from));
    com::Object r = f.Get("Replacement").ToObject();
    r.Call("ClearFormatting");
    if (to) r.Let("Style", doc.Get("Styles").ToObject().Call("Item", to));
    f.Let("Text", text);
    r.Let("Text", "");
    f.Let("Forward", true);
    f.Let("Wrap", 1);
    f.Let("Format", true);
    f.Let("MatchCase", false);
    f.Let("MatchWholeWord", false);
    f.Let("MatchWildcards", false);
    bool ok = f.Call("Execute", com::Named("Replace", 2)).ToBool();
    EXPECT_EQ(ok, f.Get("Found").ToBool());
    return ok;
  }
  bool FindStyle(const char* style) {
    com::Object f = sel.Get("Find").ToObject();
    f.Call("ClearFormatting");
    f.Let("Style", doc.Get("Styles").ToObject().Call("Item", style));
    f.Let("Text", "");
    f.Let("Forward", true);
    f.Let("Wrap", 1);
    f.Let("Format", true);
    f.Call("Execute");
    return f.Get("Found").ToBool();
  }
};

TEST(WordFind, ShadingEmptySignOffCells) {
  SignOffDoc d;
  d.sel.Call("HomeKey", 6);
  // Empty text with a replacement style restyles every stretch in the style.
  EXPECT_TRUE(d.ReplaceStyle("Signoff", "Shaded", ""));
  EXPECT_EQ(d.CellStyle(1, 2), "Shaded");
  EXPECT_EQ(d.CellStyle(3, 2), "Shaded");
  // "^?" finds characters only, so only filled cells go back.
  EXPECT_TRUE(d.ReplaceStyle("Shaded", "Signoff", "^?"));
  struct Case {
    int r;
    const char* style;
  } cases[] = {{1, "Signoff"}, {2, "Shaded"}, {3, "Shaded"}};
  for (const Case& c : cases) EXPECT_EQ(d.CellStyle(c.r, 2), c.style) << c.r;
  EXPECT_EQ(d.CellStyle(1, 1), "Normal");
  EXPECT_EQ(d.table.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Get("Text").ToString(), "AB\r\a");
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 0);  // a replace-all leaves the selection
}

TEST(WordFind, ClearingAStyleDeletesItsTextNeverCellMarks) {
  SignOffDoc d;
  d.table.Call("Cell", 2, 2).ToObject().Get("Range").ToObject().Let("Text", "CD");
  d.sel.Call("HomeKey", 6);
  EXPECT_TRUE(d.ReplaceStyle("Signoff", nullptr, ""));
  for (int r = 1; r <= 3; ++r)
    EXPECT_EQ(d.table.Call("Cell", r, 2).ToObject().Get("Range").ToObject().Get("Text").ToString(), "\r\a") << r;
  EXPECT_EQ(d.table.Get("Rows").ToObject().Get("Count").ToLong(), 3);
  EXPECT_EQ(d.table.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "step 1\r\a");
  // A style nobody uses: nothing found, nothing changed.
  d.doc.Get("Styles").ToObject().Call("Add", "Unused");
  std::size_t undo = d.content().UndoCount();
  EXPECT_FALSE(d.ReplaceStyle("Unused", nullptr, ""));
  EXPECT_EQ(d.content().UndoCount(), undo);
}

TEST(WordFind, PlainFindSelectsAndWraps) {
  SignOffDoc d;
  d.table.Call("Cell", 3, 1).ToObject().Call("Select");
  EXPECT_TRUE(d.FindStyle("Signoff"));
  // From row 3 on: the found stretch is row 3's sign-off cell with its mark.
  EXPECT_EQ(d.sel.Call("Information", 13).ToLong(), 3);
  EXPECT_EQ(d.sel.Get("Text").ToString(), "\r\a");
  EXPECT_TRUE(d.FindStyle("Signoff"));  // wraps to the first
  EXPECT_EQ(d.sel.Get("Text").ToString(), "AB\r\a");
  EXPECT_EQ(d.sel.Call("Information", 13).ToLong(), 1);
  // A missing style raises when it is set.
  EXPECT_EQ(ErrorOf([&] { d.doc.Get("Styles").ToObject().Call("Item", "Nope"); }), 5941);
  EXPECT_EQ(ErrorOf([&] { d.sel.Get("Find").ToObject().Let("Style", "Nope"); }), 5834);
}

TEST(WordFind, RemovingStyledTextEnds) {
  // Repeating "find the style, delete what was found" ends, also when the last paragraph is in it.
  WordDoc d;
  d.doc.Get("Styles").ToObject().Call("Add", "PC");
  d.Type("keep\rpc one\rpc two");
  d.Range(5, 18).Let("Style", "PC");
  int rounds = 0;
  for (; rounds < 10; ++rounds) {
    com::Object f = d.sel.Get("Find").ToObject();
    f.Call("ClearFormatting");
    f.Let("Style", "PC");
    f.Let("Text", "");
    f.Let("Wrap", 1);
    f.Let("Format", true);
    if (!f.Call("Execute").ToBool()) break;
    d.sel.Call("Delete");
  }
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(d.Text(), "keep\r\r");
}

TEST(WordFind, TextOptions) {
  WordDoc d;
  d.Type("Cat cat concat CAT");
  struct Case {
    const char* text;
    bool matchCase, whole, wildcards;
    int count;
  } cases[] = {
      {"cat", false, false, false, 4}, {"cat", true, false, false, 2}, {"cat", false, true, false, 3},
      {"c?t", false, false, true, 4},  {"c*t", false, true, true, 4},   {"^?a", false, false, false, 4},
  };
  for (const Case& c : cases) {
    WordDoc e;
    e.Type("Cat cat concat CAT");
    com::Object f = e.doc.Get("Content").ToObject().Get("Find").ToObject();
    f.Let("MatchCase", c.matchCase);
    f.Let("MatchWholeWord", c.whole);
    f.Let("MatchWildcards", c.wildcards);
    f.Let("Text", c.text);
    f.Get("Replacement").ToObject().Let("Text", "#");
    f.Call("Execute", com::Named("Replace", 2));
    std::string t = e.Text();
    EXPECT_EQ(std::count(t.begin(), t.end(), '#'), c.count) << c.text << " " << t;
  }
  // A Range's find redefines the range to what it found.
  com::Object r = d.doc.Get("Content").ToObject();
  com::Object f = r.Get("Find").ToObject();
  EXPECT_TRUE(f.Call("Execute", "concat").ToBool());
  EXPECT_EQ(r.Get("Start").ToLong(), 8);
  EXPECT_EQ(r.Get("End").ToLong(), 14);
}

}  // namespace
}  // namespace office::word::testing
