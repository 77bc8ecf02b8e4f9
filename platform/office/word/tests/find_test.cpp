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

// ^12 finds page and section breaks, ^m page breaks, ^b section breaks. A replacement cannot put
// in a section break: the find is refused before anything changes.
TEST(WordFind, BreakCodes) {
  const std::string kText = "one\ftwo\fthree\r";  // a page break, then a section break
  const struct {
    const char* find;
    const char* replacement;
    int replace;
    long error;
    std::string text;
    long sections;
  } cases[] = {
      {"^12", "#", wdReplaceAll, 0, "one#two#three\r", 1},
      {"^m", "#", wdReplaceAll, 0, "one#two\fthree\r", 2},
      {"^b", "#", wdReplaceAll, 0, "one\ftwo#three\r", 1},
      {"^12", "^b", wdReplaceAll, 5692, kText, 2},
      {"two", "2^b", wdReplaceOne, 5692, kText, 2},
      {"two", "^b", wdReplaceNone, 0, kText, 2},
      {"two", "^^b", wdReplaceAll, 0, "one\f^b\fthree\r", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.find) + " -> " + c.replacement);
    WordDoc d;
    d.Type("one");
    d.sel.Call("InsertBreak", wdPageBreak);
    d.Type("two");
    d.sel.Call("InsertBreak", wdSectionBreakNextPage);
    d.Type("three");
    ASSERT_EQ(kText, d.Text());
    const std::size_t records = d.content().UndoCount();
    com::Object f = d.doc.Get("Content").ToObject().Get("Find").ToObject();
    EXPECT_EQ(c.error, ErrorOf([&] { f.Call("Execute", c.find, com::Named("ReplaceWith", c.replacement), com::Named("Replace", c.replace)); }));
    EXPECT_EQ(c.text, d.Text());
    EXPECT_EQ(c.sections, d.doc.Get("Sections").ToObject().Get("Count").ToLong());
    if (c.error) {
      EXPECT_EQ(records, d.content().UndoCount()) << "nothing changed";
    }
  }
  WordDoc d;
  try {
    d.doc.Get("Content").ToObject().Get("Find").ToObject().Call("Execute", "x", com::Named("ReplaceWith", "^b"),
                                                                  com::Named("Replace", wdReplaceAll));
    ADD_FAILURE() << "not refused";
  } catch (const vb::Error& e) {
    EXPECT_EQ("^b is not a valid special character for the Replace With box.", e.description());
  }
}

// Find.Font asks for the members set of each position's effective font (style chain and direct
// formatting); what replaces a match takes the match's format, Replacement.Font's members over it.
TEST(WordFind, FontCriteriaAndReplacementFont) {
  WordDoc d;
  com::Object styles = d.doc.Get("Styles").ToObject();
  styles.Call("Add", "Note", 1).ToObject().Get("Font").ToObject().Let("Hidden", true);
  d.Type("plain bold plain\rhidden words\rplain again");
  d.Range(6, 10).Get("Font").ToObject().Let("Bold", true);
  d.Range(11, 16).Get("Font").ToObject().Let("SmallCaps", true);
  d.Range(11, 16).Get("Font").ToObject().Let("Spacing", 1.5);
  d.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Let("Style", "Note");
  struct Case {
    const char* what;
    std::function<void(com::Object&)> set;
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"bold text", [](com::Object& f) { f.Let("Bold", true); }, "", {"bold"}},
      {"hidden through the style", [](com::Object& f) { f.Let("Hidden", true); }, "", {"hidden words\r"}},
      {"a word not hidden", [](com::Object& f) { f.Let("Hidden", false); }, "words", {}},
      {"a word in hidden text", [](com::Object& f) { f.Let("Hidden", true); }, "words", {"words"}},
      {"plain not bold", [](com::Object& f) { f.Let("Bold", false); }, "plain", {"plain", "plain", "plain"}},
      {"bold and hidden",
       [](com::Object& f) {
         f.Let("Bold", true);
         f.Let("Hidden", true);
       },
       "",
       {}},
      {"small capitals", [](com::Object& f) { f.Let("SmallCaps", true); }, "", {"plain"}},
      {"letters spaced apart", [](com::Object& f) { f.Let("Spacing", 1.5); }, "plain", {"plain"}},
      {"letters not spaced", [](com::Object& f) { f.Let("Spacing", 0); }, "plain", {"plain", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.sel.Call("HomeKey", 6);
    com::Object find = d.sel.Get("Find").ToObject();
    find.Call("ClearFormatting");
    com::Object font = find.Get("Font").ToObject();
    c.set(font);
    EXPECT_TRUE(find.Get("Format").ToBool());
    find.Let("Text", c.text);
    find.Let("Wrap", 0);
    std::vector<std::string> found;
    while (find.Call("Execute").ToBool() && found.size() < 10) {
      found.push_back(d.sel.Get("Text").ToString());
      d.sel.Call("Collapse", 0);
    }
    EXPECT_EQ(c.found, found);
  }
  d.sel.Call("HomeKey", 6);
  com::Object find = d.sel.Get("Find").ToObject();
  find.Call("ClearFormatting");
  EXPECT_EQ(kUndefined, find.Get("Font").ToObject().Get("Bold").ToLong());
  EXPECT_EQ(kUndefined, find.Get("Font").ToObject().Get("Spacing").ToLong());
  EXPECT_EQ(err::BadParameter, ErrorOf([&] { find.Get("Font").ToObject().Let("Spacing", 2000); }));
  // replace every "plain" with italic "PLAIN"; the bold word keeps its font
  find.Let("Text", "plain");
  com::Object repl = find.Get("Replacement").ToObject();
  repl.Let("Text", "PLAIN");
  repl.Get("Font").ToObject().Let("Italic", true);
  EXPECT_TRUE(find.Call("Execute", com::Named("Replace", 2)).ToBool());
  EXPECT_EQ("PLAIN bold PLAIN\rhidden words\rPLAIN again\r", d.Text());
  EXPECT_EQ(-1, d.Range(0, 5).Get("Font").ToObject().Get("Italic").ToLong());
  EXPECT_EQ(0, d.Range(6, 10).Get("Font").ToObject().Get("Italic").ToLong());
  // what is put in a found word's place has the word's format (not the text's before it), the
  // replacement's font over it
  com::Object replaced = d.Range(11, 16).Get("Font").ToObject();
  EXPECT_EQ(-1, replaced.Get("SmallCaps").ToLong());
  EXPECT_DOUBLE_EQ(1.5, replaced.Get("Spacing").ToDouble());
  EXPECT_EQ(-1, replaced.Get("Italic").ToLong());
  // restyle only: an empty replacement with a font formats what is found
  find.Let("Text", "again");
  repl.Let("Text", "");
  repl.Call("ClearFormatting");
  repl.Get("Font").ToObject().Let("Bold", true);
  find.Call("Execute", com::Named("Replace", 2));
  EXPECT_EQ("PLAIN bold PLAIN\rhidden words\rPLAIN again\r", d.Text());
  EXPECT_EQ(-1, d.Range(36, 41).Get("Font").ToObject().Get("Bold").ToLong());
  // letters spaced apart where small capitals are
  d.sel.Call("HomeKey", 6);
  find.Call("ClearFormatting");
  find.Let("Text", "");
  find.Get("Font").ToObject().Let("SmallCaps", true);
  repl.Call("ClearFormatting");
  repl.Get("Font").ToObject().Let("Spacing", 3);
  EXPECT_TRUE(find.Call("Execute", com::Named("Replace", 2)).ToBool());
  EXPECT_DOUBLE_EQ(3, d.Range(11, 16).Get("Font").ToObject().Get("Spacing").ToDouble());
  EXPECT_DOUBLE_EQ(0, d.Range(0, 5).Get("Font").ToObject().Get("Spacing").ToDouble());
}

}  // namespace
}  // namespace office::word::testing
