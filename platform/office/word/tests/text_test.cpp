// Text, paragraphs, selection movement, deletion and undo through the object model.
#include "word_fixture.h"

namespace office::word::testing {
namespace {

TEST(WordText, TypingBuildsParagraphsAndTheLastMarkStays) {
  WordDoc d;
  EXPECT_EQ(d.Text(), "\r");
  d.Type("Hello");
  d.sel.Call("TypeParagraph");
  d.Type("World");
  EXPECT_EQ(d.Text(), "Hello\rWorld\r");
  EXPECT_EQ(d.doc.Get("Paragraphs").ToObject().Get("Count").ToLong(), 2);
  EXPECT_EQ(d.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Get("Text").ToString(), "World\r");
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 11);
  EXPECT_EQ(d.sel.Get("Type").ToLong(), 1);
  // Text let replaces the selection and covers the new text.
  d.Range(0, 5).Call("Select");
  EXPECT_EQ(d.sel.Get("Type").ToLong(), 2);
  d.sel.Let("Text", "Goodbye");
  EXPECT_EQ(d.Text(), "Goodbye\rWorld\r");
  EXPECT_EQ(d.sel.Get("Text").ToString(), "Goodbye");
  // CR LF is one paragraph mark.
  d.sel.Let("Text", "a\r\nb");
  EXPECT_EQ(d.Text(), "a\rb\rWorld\r");
}

TEST(WordText, UnitsOfARange) {
  WordDoc d;
  d.Type("One two, three. Four five!\rNext para");
  com::Object all = d.doc.Get("Content").ToObject();
  struct Case {
    const char* unit;
    long count;
    long item;
    const char* text;
  } cases[] = {
      {"Words", 12, 3, ", "},  // One |two|, |three|. |Four |five|!|\r|Next |para|\r
      {"Words", 12, 1, "One "},
      {"Sentences", 3, 1, "One two, three. "},
      {"Sentences", 3, 2, "Four five!\r"},
      {"Characters", 37, 4, " "},
      {"Paragraphs", 2, 2, "Next para\r"},
  };
  for (const Case& c : cases) {
    com::Object coll = all.Get(c.unit).ToObject();
    EXPECT_EQ(coll.Get("Count").ToLong(), c.count) << c.unit;
    EXPECT_EQ(coll.Call("Item", c.item).ToObject().Get("Text").ToString(), c.text) << c.unit << c.item;
  }
  EXPECT_EQ(ErrorOf([&] { all.Get("Words").ToObject().Call("Item", 99); }), 5941);
}

TEST(WordText, HomeEndMoveAndExtend) {
  WordDoc d;
  d.Type("abcdef\rghij");
  struct Step {
    const char* member;
    int unit, count, extend;
    long start, end;
  } steps[] = {
      {"HomeKey", 6, 0, 0, 0, 0},
      {"MoveRight", 1, 3, 0, 3, 3},
      {"MoveRight", 1, 2, 1, 3, 5},
      {"MoveLeft", 1, 1, 0, 3, 3},  // a first move collapses to the start
      {"EndKey", 6, 0, 0, 11, 11},  // before the last paragraph mark
      {"MoveLeft", 1, 2, 1, 9, 11},
      {"HomeKey", 6, 0, 1, 0, 11},
      {"EndKey", 5, 0, 0, 6, 6},  // end of the line is the paragraph end here
      {"MoveRight", 4, 1, 0, 7, 7},
      {"MoveLeft", 2, 1, 0, 6, 6},  // the paragraph mark is a word
      {"MoveRight", 2, 1, 0, 7, 7},
  };
  d.sel.Call("HomeKey", 6);
  for (const Step& s : steps) {
    if (std::string(s.member) == "HomeKey" || std::string(s.member) == "EndKey")
      d.sel.Call(s.member, s.unit, s.extend);
    else
      d.sel.Call(s.member, s.unit, s.count, s.extend);
    EXPECT_EQ(d.sel.Get("Start").ToLong(), s.start) << s.member << s.unit;
    EXPECT_EQ(d.sel.Get("End").ToLong(), s.end) << s.member << s.unit;
  }
}

TEST(WordText, DeleteRules) {
  WordDoc d;
  d.Type("ab");
  // An insertion point before the last mark has nothing to delete: the host raises.
  d.sel.Call("EndKey", 6);
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("Delete"); }), 4198);
  d.sel.Call("HomeKey", 6);
  d.sel.Call("Delete");
  EXPECT_EQ(d.Text(), "b\r");
  // The whole story: the text goes, the last mark stays with the style of what preceded.
  d.doc.Get("Content").ToObject().Call("InsertAfter", "x\ry");
  d.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Let("Style", "Heading 1");
  d.sel.Call("WholeStory");
  d.sel.Call("Delete");
  EXPECT_EQ(d.Text(), "\r");
  EXPECT_EQ(d.doc.Get("Paragraphs").ToObject().Call("Item", 1).ToObject().Get("Style").ToString(), "Normal");
}

TEST(WordText, OneUndoRecordPerChangingCall) {
  WordDoc d;
  d.Type("one");
  d.Type(" two");
  d.sel.Call("TypeParagraph");
  EXPECT_EQ(d.content().UndoCount(), 3u);
  // Calls that change nothing leave no record.
  d.sel.Call("HomeKey", 6);
  d.doc.Get("Content").ToObject().Let("Style", "Normal");
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("EndKey", 6); d.sel.Call("Delete"); }), 4198);
  EXPECT_EQ(d.content().UndoCount(), 3u);
  // A replace-all is one record however many it replaces.
  com::Object f = d.doc.Get("Content").ToObject().Get("Find").ToObject();
  f.Call("Execute", "o", com::Variant::Missing(), com::Variant::Missing(), com::Variant::Missing(),
         com::Variant::Missing(), com::Variant::Missing(), true, 1, false, "0", 2);
  EXPECT_EQ(d.Text(), "0ne tw0\r\r");
  EXPECT_EQ(d.content().UndoCount(), 4u);
  EXPECT_TRUE(d.doc.Call("Undo", 2).ToBool());
  EXPECT_EQ(d.Text(), "one two\r");
  EXPECT_FALSE(d.doc.Call("Undo", 5).ToBool());
  EXPECT_EQ(d.Text(), "\r");
  d.Type("x");
  d.doc.Call("UndoClear");
  EXPECT_FALSE(d.doc.Call("Undo").ToBool());
  EXPECT_EQ(d.Text(), "x\r");
}

TEST(WordText, ChangesAreReportedButViewChangesAreNot) {
  WordDoc d;
  d.Type("x");
  int after = d.changes;
  EXPECT_GT(after, 0);
  d.window->View().Let("ShowHiddenText", true);
  d.window->View().Let("Type", 1);
  d.sel.Call("HomeKey", 6);
  EXPECT_EQ(d.changes, after);
  d.doc.Let("TrackRevisions", true);
  EXPECT_EQ(d.changes, after + 1);
}

TEST(WordText, FontOfMixedTextAndTypingFormat) {
  WordDoc d;
  d.Type("plain");
  d.sel.Get("Font").ToObject().Let("Bold", true);
  d.Type("bold");
  d.Range(5, 9).Get("Font").ToObject().Let("Hidden", true);
  struct Case {
    long s, e;
    const char* member;
    com::Variant want;
  } cases[] = {
      {0, 5, "Bold", com::Variant::Long(0)},
      {5, 9, "Bold", com::Variant::Long(-1)},
      {0, 9, "Bold", com::Variant::Long(9999999)},
      {0, 9, "Hidden", com::Variant::Long(9999999)},
      {5, 9, "Hidden", com::Variant::Long(-1)},
      {0, 9, "Name", com::Variant("Times New Roman")},
      {0, 9, "Size", com::Variant(12.0f)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d.Range(c.s, c.e).Get("Font").ToObject().Get(c.member), c.want) << c.member << c.s;
  d.Range(0, 2).Get("Font").ToObject().Let("Name", "Arial");
  EXPECT_EQ(d.Range(0, 5).Get("Font").ToObject().Get("Name").ToString(), "");
}

TEST(WordText, InsertSymbolBreakAndPages) {
  WordDoc d;
  d.sel.Call("InsertSymbol", -3844, "Wingdings", true);
  EXPECT_EQ(d.Range(0, 1).Get("Text").ToString(), "\xEF\x83\xBC");  // U+F0FC
  EXPECT_EQ(d.Range(0, 1).Get("Font").ToObject().Get("Name").ToString(), "Wingdings");
  EXPECT_EQ(d.sel.Call("Information", 3).ToLong(), 1);
  d.sel.Call("InsertBreak", 7);
  EXPECT_EQ(d.sel.Call("Information", 3).ToLong(), 2);
  EXPECT_EQ(d.sel.Call("Information", 4).ToLong(), 2);
  // 46 lines make a page.
  for (int i = 0; i < 46; ++i) d.sel.Call("TypeParagraph");
  EXPECT_EQ(d.sel.Call("Information", 3).ToLong(), 3);
}

TEST(WordText, InsertFileMissingRaises) {
  WordDoc d;
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("InsertFile", "C:\\nowhere\\none.doc"); }), 5174);
  EXPECT_EQ(d.content().UndoCount(), 0u);
}

}  // namespace
}  // namespace office::word::testing

namespace office::word::testing {
namespace {

TEST(WordText, PrintedPagesLeaveHiddenTextOutUnlessAsked) {
  WordDoc d;
  d.Type("shown ");
  d.sel.Get("Font").ToObject().Let("Hidden", true);
  d.Type("hidden");
  d.sel.Get("Font").ToObject().Let("Hidden", false);
  d.sel.Call("InsertBreak", 7);
  d.Type("page two");
  d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", 1).ToObject()
      .Get("Range").ToObject().Let("Text", "Head");
  auto pages = d.content().PrintedPages(false);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], "Head\rshown ");
  EXPECT_EQ(pages[1], "Head\rpage two\r");
  EXPECT_EQ(d.content().PrintedPages(true)[0], "Head\rshown hidden");
  EXPECT_EQ(d.sel.Get("Font").ToObject().Get("Hidden").ToLong(), 0);
  d.sel.Call("WholeStory");
  EXPECT_EQ(d.sel.Get("Font").ToObject().Get("Hidden").ToLong(), 9999999);
}

}  // namespace
}  // namespace office::word::testing
