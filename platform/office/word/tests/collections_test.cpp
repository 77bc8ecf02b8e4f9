// Styles, fields, variables, bookmarks, notes, shapes, revisions and protection.
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

TEST(WordDocument, CollectionPropertiesGiveTheirItemForAnIndex) {
  WordDoc d;
  d.Type("x");
  d.AddTable(2, 2);
  d.doc.Get("Variables").ToObject().Call("Add", "clientname", "Acme");
  d.doc.Get("Bookmarks").ToObject().Call("Add", "ltrhd", d.Range(0, 1));
  EXPECT_EQ("Normal", d.doc.Call("Styles", "normal").ToObject().Get("NameLocal").ToString());
  EXPECT_EQ(2, d.doc.Call("Tables", 1).ToObject().Get("Rows").ToObject().Get("Count").ToLong());
  EXPECT_EQ("Acme", d.doc.Call("Variables", "clientname").ToObject().Get("Value").ToString());
  EXPECT_EQ("ltrhd", d.doc.Call("Bookmarks", 1).ToObject().Get("Name").ToString());
  EXPECT_EQ(5941, ErrorOf([&] { d.doc.Call("Styles", "Missing"); }));
  EXPECT_EQ(5941, ErrorOf([&] { d.doc.Call("Tables", 2); }));
  EXPECT_GT(d.doc.Get("Styles").ToObject().Get("Count").ToLong(), 1);  // without an index: the collection
}

// A Paragraphs collection and its items follow the document, as the add-ins hold them across
// edits: Count after a paragraph is added, an item after its paragraph is split, typed into,
// emptied or joined to the one before it.
TEST(WordParagraphs, TheCollectionAndItsItemsFollowTheEdits) {
  WordDoc d;
  d.Type("first");
  d.sel.Call("TypeParagraph");
  d.Type("second");
  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  com::Object first = paragraphs.Call("Item", 1).ToObject(), second = paragraphs.Call("Item", 2).ToObject();
  auto text = [](com::Object& p) { return p.Get("Range").ToObject().Get("Text").ToString(); };
  ASSERT_EQ(2, paragraphs.Get("Count").ToLong());
  // Enter inside the first paragraph: the item is the part it starts with
  d.sel.Let("Start", 5);
  d.sel.Let("End", 5);
  d.sel.Call("TypeParagraph");
  d.Type("added");
  EXPECT_EQ(3, paragraphs.Get("Count").ToLong());
  EXPECT_EQ("first\r", text(first));
  EXPECT_EQ("added\r", paragraphs.Call("Item", 2).ToObject().Get("Range").ToObject().Get("Text").ToString());
  EXPECT_EQ("second\r", text(second));
  // its whole text replaced: the paragraph's new text
  d.Range(0, 5).Let("Text", "The first one");
  EXPECT_EQ("The first one\r", text(first));
  EXPECT_EQ(14, first.Get("End").ToLong());
  // the paragraph before it deleted with its mark: the item is the paragraph it is part of now
  d.Range(14, 20).Call("Delete");
  EXPECT_EQ(2, paragraphs.Get("Count").ToLong());
  EXPECT_EQ("The first one\r", text(first));
  EXPECT_EQ("second\r", text(second));
  d.Range(13, 14).Call("Delete");
  EXPECT_EQ(1, paragraphs.Get("Count").ToLong());
  EXPECT_EQ("The first onesecond\r", text(second));
}

TEST(WordStyles, CollectionMembersAndErrors) {
  WordDoc d;
  com::Object styles = d.doc.Get("Styles").ToObject();
  com::Object s = styles.Call("Add", "AP_Comment").ToObject();
  EXPECT_EQ(s.Get("Type").ToLong(), 1);  // no type: a paragraph style
  EXPECT_EQ(s.Get("BaseStyle").ToString(), "Normal");
  EXPECT_EQ(styles.Call("Item", "Normal").ToObject().Get("BaseStyle").ToString(), "");
  EXPECT_EQ(com::Variant(styles.Call("Item", "ap_comment")).ToString(), "AP_Comment");  // NameLocal by default
  struct Case {
    std::function<void()> call;
    long err;
  } cases[] = {
      {[&] { styles.Call("Item", "Missing"); }, 5941},
      {[&] { styles.Call("Add", "AP_Comment"); }, 5173},
      {[&] { styles.Call("Item", "Normal").ToObject().Call("Delete"); }, 4198},
      {[&] { d.doc.Get("Content").ToObject().Let("Style", "Missing"); }, 5834},
      {[&] { styles.Call("Item", "Normal").ToObject().Let("BaseStyle", "AP_Comment"); }, 5843},  // a loop
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.err);
  // Two levels of bases.
  styles.Call("Add", "Signoff");
  styles.Call("Add", "AP_StepSignoff").ToObject().Let("BaseStyle", "Signoff");
  styles.Call("Add", "AP_StepSignoffShaded").ToObject().Let("BaseStyle", "AP_StepSignoff");
  com::Object shaded = styles.Call("Item", "AP_StepSignoffShaded").ToObject();
  EXPECT_EQ(shaded.Get("BaseStyle").ToObject().Get("BaseStyle").ToString(), "Signoff");
  // Deleting a style: its text goes back to Normal; a style based on it takes its base.
  d.Type("x");
  d.doc.Get("Content").ToObject().Let("Style", "AP_StepSignoff");
  EXPECT_TRUE(styles.Call("Item", "AP_StepSignoff").ToObject().Get("InUse").ToBool());
  styles.Call("Item", "AP_StepSignoff").ToObject().Call("Delete");
  EXPECT_EQ(d.doc.Get("Content").ToObject().Get("Style").ToString(), "Normal");
  EXPECT_EQ(shaded.Get("BaseStyle").ToString(), "Signoff");
  EXPECT_EQ(ErrorOf([&] { styles.Call("Item", "AP_StepSignoff"); }), 5941);
  // For Each while deleting goes over every item taken at the start.
  int seen = 0;
  for (auto& v : com::ForEach(styles)) {
    com::Object st = v.ToObject();
    ++seen;
    if (st.Get("NameLocal").ToString().rfind("AP_", 0) == 0) st.Call("Delete");
  }
  EXPECT_GT(seen, 3);
  EXPECT_EQ(ErrorOf([&] { styles.Call("Item", "AP_Comment"); }), 5941);
  // The style font: hidden and coloured, inherited by its text.
  com::Object pc = styles.Call("Add", "PC").ToObject();
  pc.Get("Font").ToObject().Let("Hidden", true);
  pc.Get("Font").ToObject().Let("Color", 13421619);
  d.doc.Get("Content").ToObject().Let("Style", "PC");
  EXPECT_EQ(d.Range(0, 1).Get("Font").ToObject().Get("Hidden").ToLong(), -1);
  EXPECT_EQ(pc.Get("Font").ToObject().Get("Size").ToDouble(), 12);
  // A range over two paragraph styles has no style.
  d.sel.Call("EndKey", 6);
  d.sel.Call("TypeParagraph");
  d.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Let("Style", "Normal");
  EXPECT_TRUE(d.doc.Get("Content").ToObject().Get("Style").IsNothing());
}

// Style and variable names ignore the case of every letter, not only of ASCII ones; "ß" is one
// letter of its own and the dotless "ı" no "I".
TEST(WordNames, StylesAndVariablesMatchIgnoringTheCaseOfEveryLetter) {
  WordDoc d;
  com::Object styles = d.doc.Get("Styles").ToObject(), vars = d.doc.Get("Variables").ToObject();
  styles.Call("Add",
              "\xC3\x9C"
              "berschrift");  // Überschrift
  styles.Call("Add",
              "Stra\xC3\x9F"
              "e");                         // Straße
  styles.Call("Add", "D\xC4\xB1\xC5\x9F");  // Dış
  vars.Call("Add", "\xC3\xA9tape", "1");    // étape
  struct Case {
    const char* asked;
    const char* found;  // nullptr: no such style or variable
  } cases[] = {
      {"\xC3\xBC"
       "berschrift",
       "\xC3\x9C"
       "berschrift"},  // überschrift
      {"\xC3\x9C"
       "BERSCHRIFT",
       "\xC3\x9C"
       "berschrift"},  // ÜBERSCHRIFT
      {"STRA\xC3\x9F"
       "E",
       "Stra\xC3\x9F"
       "e"},  // STRAßE
      {"STRASSE", nullptr},
      {"DI\xC5\x9E", nullptr},  // DIŞ: the dotless ı is no I
      {"ueberschrift", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    if (c.found)
      EXPECT_EQ(com::Variant(styles.Call("Item", c.asked)).ToString(), c.found);
    else
      EXPECT_EQ(ErrorOf([&] { styles.Call("Item", c.asked); }), 5941);
  }
  EXPECT_EQ(ErrorOf([&] {
              styles.Call("Add",
                          "\xC3\xBC"
                          "BERSCHRIFT");
            }),
            5173);                                                                       // the name is in use
  EXPECT_EQ(vars.Call("Item", "\xC3\x89TAPE").ToObject().Get("Value").ToString(), "1");  // ÉTAPE
  EXPECT_EQ(ErrorOf([&] { vars.Call("Add", "\xC3\x89tape", "2"); }), 5173);
  // A paragraph takes the style by any case of its name.
  d.Type("x");
  d.doc.Get("Content").ToObject().Let("Style",
                                      "\xC3\xBC"
                                      "berschrift");
  EXPECT_EQ(d.doc.Get("Content").ToObject().Get("Style").ToString(),
            "\xC3\x9C"
            "berschrift");
}

TEST(WordFields, CodesResultsAndUpdate) {
  WordDoc d;
  com::Object vars = d.doc.Get("Variables").ToObject();
  vars.Call("Add", "ClientName", "Acme");
  com::Object fields = d.doc.Get("Fields").ToObject();
  fields.Call("Add", d.sel.Get("Range"), -1, "DOCVARIABLE ClientName");
  d.sel.Call("EndKey", 6);
  fields.Call("Add", d.sel.Get("Range"), -1, "MACROBUTTON callinput [Client]");
  EXPECT_EQ(d.Text(), "Acme[Client]\r");
  com::Object f1 = d.doc.Get("Fields").ToObject().Call("Item", 1).ToObject();
  EXPECT_EQ(f1.Get("Code").ToObject().Get("Text").ToString(), " DOCVARIABLE ClientName ");
  EXPECT_EQ(f1.Get("Type").ToLong(), 64);
  vars.Call("Item", "ClientName").ToObject().Let("Value", "Brismoor");
  EXPECT_EQ(d.Text(), "Acme[Client]\r");  // until updated
  d.sel.Call("WholeStory");
  d.sel.Get("Fields").ToObject().Call("Update");
  EXPECT_EQ(d.Text(), "Brismoor[Client]\r");
  // Code let, then Update.
  com::Object f2 = d.doc.Get("Fields").ToObject().Call("Item", 2).ToObject();
  f2.Get("Code").ToObject().Let("Text", " MACROBUTTON callinput Mr. Smith ");
  f2.Call("Update");
  EXPECT_EQ(d.Text(), "BrismoorMr. Smith\r");
  // A missing variable shows Word's text.
  vars.Call("Item", "ClientName").ToObject().Let("Value", "");
  f1.Call("Update");
  EXPECT_EQ(f1.Get("Result").ToObject().Get("Text").ToString(), "Error! No document variable supplied.");
  int n = 0;
  for (auto& v : com::ForEach(d.doc.Get("Fields").ToObject())) n += v.ToObject().Get("Type").ToLong() != 0;
  EXPECT_EQ(n, 2);
}

TEST(WordVariables, ValueEmptyRemovesAndMissingRaises) {
  WordDoc d;
  com::Object vars = d.doc.Get("Variables").ToObject();
  // A missing variable raises on reading and on assignment (which adds nothing); Add makes one.
  struct Step {
    const char* name;
    const char* value;  // nullptr: read
    bool add;
    long err;
    long count;
  } steps[] = {
      {"A", nullptr, false, 5825, 0}, {"A", "1", false, 5825, 0}, {"A", "1", true, 0, 1},
      {"a", nullptr, false, 0, 1},    {"a", "3", false, 0, 1},    {"B", "2", true, 0, 2},
      {"A", "", false, 0, 1},         {"A", nullptr, false, 5825, 1}, {"Never", "", false, 5825, 1},
  };
  for (const Step& s : steps) {
    com::Object v = vars.Call("Item", s.name).ToObject();
    long err = ErrorOf([&] {
      if (s.add) vars.Call("Add", s.name, s.value);
      else if (s.value) v.Let("Value", s.value);
      else v.Get("Value");
    });
    EXPECT_EQ(err, s.err) << s.name;
    EXPECT_EQ(vars.Get("Count").ToLong(), s.count) << s.name;
  }
  EXPECT_EQ(ErrorOf([&] { vars.Call("Item", 5); }), 5941);
  EXPECT_EQ(ErrorOf([&] { vars.Call("Add", "B", "x"); }), 5173);
}

TEST(WordBookmarks, ExistsAddSelectDelete) {
  WordDoc d;
  d.Type("Legend goes here");
  com::Object bms = d.doc.Get("Bookmarks").ToObject();
  bms.Call("Add", "zLast", d.Range(0, 6));
  bms.Call("Add", "aFirst", d.Range(7, 11));
  EXPECT_TRUE(bms.Call("Exists", "ZLAST").ToBool());
  EXPECT_FALSE(bms.Call("Exists", "other").ToBool());
  EXPECT_EQ(bms.Call("Item", 1).ToObject().Get("Name").ToString(), "aFirst");  // by name
  EXPECT_EQ(ErrorOf([&] { bms.Call("Item", "nope"); }), 5941);
  EXPECT_EQ(ErrorOf([&] { bms.Call("Add", "1bad"); }), 5828);
  // A bookmark follows the edits before it.
  d.sel.Call("HomeKey", 6);
  d.Type(">> ");
  bms.Call("Item", "aFirst").ToObject().Call("Select");
  EXPECT_EQ(d.sel.Get("Text").ToString(), "goes");
  bms.Call("Item", "zLast").ToObject().Call("Delete");
  EXPECT_EQ(bms.Get("Count").ToLong(), 1);
}

TEST(WordNotes, EndnotesAndStoryTypes) {
  WordDoc d;
  d.Type("Step one");
  com::Object en = d.doc.Get("Endnotes").ToObject();
  en.Call("Add", d.Range(4, 4), com::Variant::Missing(), "Note text");
  en.Call("Add", d.Range(1, 1), com::Variant::Missing(), "First");
  EXPECT_EQ(en.Get("Count").ToLong(), 2);
  EXPECT_EQ(en.Call("Item", 1).ToObject().Get("Range").ToObject().Get("Text").ToString(), "First");
  en.Call("Item", 2).ToObject().Get("Range").ToObject().Call("Select");
  EXPECT_TRUE(d.sel.Call("Information", 36).ToBool());
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 3);
  d.doc.Get("Comments").ToObject().Call("Add", d.Range(0, 2), "c");
  d.doc.Get("Comments").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Call("Select");
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 4);
  d.doc.Get("Footnotes").ToObject().Call("Add", d.Range(0, 0), com::Variant::Missing(), "f");
  d.doc.Get("Footnotes").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Call("Select");
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 2);
  // a text box's range is a story of its own: selected, typed into, found, and gone with the box
  com::Object box = d.doc.Get("Shapes").ToObject().Call("AddTextbox", 1, 10, 20, 100, 50).ToObject();
  com::Object inside = box.Get("TextFrame").ToObject().Get("TextRange").ToObject();
  EXPECT_EQ(inside.Get("StoryType").ToLong(), 5);
  inside.Call("Select");
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 5);
  d.sel.Call("TypeText", "boxed words");
  EXPECT_EQ(box.Get("TextFrame").ToObject().Get("TextRange").ToObject().Get("Text").ToString(), "boxed words");
  EXPECT_EQ(d.doc.Call("StoryRanges", 5).ToObject().Get("Text").ToString(), "boxed words");
  d.sel.Call("HomeKey", 6);
  EXPECT_TRUE(d.sel.Get("Find").ToObject().Call("Execute", "words").ToBool());
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 5);
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 6);
  EXPECT_EQ(d.Text().find("boxed"), std::string::npos);  // not in the main text
  box.Call("Delete");
  EXPECT_EQ(ErrorOf([&] { d.doc.Call("StoryRanges", 5); }), 5941);
  for (auto& v : com::ForEach(d.doc.Get("Endnotes").ToObject())) v.ToObject().Call("Delete");
  EXPECT_EQ(d.doc.Get("Endnotes").ToObject().Get("Count").ToLong(), 0);
  EXPECT_EQ(d.doc.Get("Footnotes").ToObject().Get("Count").ToLong(), 1);
}

TEST(WordShapes, PicturesInlineAndFloating) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::WriteFileBytes("C:\\box.bmp", std::string("BM") + std::string(16, '\0') +
                                                     std::string("\x0c\0\0\0\x18\0\0\0", 8)));
  WordDoc d;
  d.Type("ab");
  d.Range(0, 1).Call("Select");
  // Without a Range the picture replaces the selection.
  com::Object pic = d.sel.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\box.bmp", false, true).ToObject();
  EXPECT_EQ(d.Text(), "\x01" "b\r");
  EXPECT_EQ(pic.Get("Width").ToDouble(), 9);
  pic.Call("Select");
  EXPECT_EQ(d.sel.Get("Type").ToLong(), 7);
  EXPECT_EQ(ErrorOf([&] { d.sel.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\none.bmp"); }), 5152);
  EXPECT_EQ(d.Text(), "\x01" "b\r");
  com::Object shape = d.doc.Get("InlineShapes").ToObject().Call("Item", 1).ToObject().Call("ConvertToShape").ToObject();
  EXPECT_EQ(d.Text(), "b\r");
  shape.Let("Name", "KZMTickmark_a");
  shape.Get("WrapFormat").ToObject().Let("Type", 3);
  d.doc.Get("Shapes").ToObject().Call("AddPicture", "C:\\box.bmp", false, true, 10, 10).ToObject().Let("Name", "KZMTickmark_b");
  d.doc.Get("Shapes").ToObject().Call("AddPicture", "C:\\box.bmp").ToObject().Let("Name", "Other");
  EXPECT_EQ(d.doc.Get("Shapes").ToObject().Get("Count").ToLong(), 3);
  // For Each while deleting (as the tickmark removal does).
  for (auto& v : com::ForEach(d.doc.Get("Shapes").ToObject())) {
    com::Object s = v.ToObject();
    if (s.Get("Name").ToString().rfind("KZMTickmark_", 0) == 0) s.Call("Delete");
  }
  EXPECT_EQ(d.doc.Get("Shapes").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(d.doc.Get("Shapes").ToObject().Call("Item", "other").ToObject().Get("Visible").ToLong(), -1);
}

// A floating shape goes when the paragraph it is anchored to goes, whichever call removes it; a text
// box takes its story along.
TEST(WordShapes, FloatingShapesGoWithTheirAnchorParagraph) {
  struct Case {
    const char* what;
    std::function<void(WordDoc&, com::Object&)> remove;
    std::vector<std::string> left;
  } cases[] = {
      {"table deleted", [](WordDoc&, com::Object& t) { t.Call("Delete"); }, {"Intro", "After"}},
      {"range over the table deleted",
       [](WordDoc&, com::Object& t) { t.Get("Range").ToObject().Call("Delete"); }, {"Intro", "After"}},
      {"first row deleted", [](WordDoc&, com::Object& t) { t.Get("Rows").ToObject().Call("Item", 1).ToObject().Call("Delete"); },
       {"Intro", "Cell21", "After"}},
      {"cell deleted", [](WordDoc&, com::Object& t) { t.Call("Cell", 2, 1).ToObject().Call("Delete"); },
       {"Intro", "Cell11", "After"}},
      {"whole paragraph deleted", [](WordDoc& d, com::Object&) { d.Range(0, 6).Call("Delete"); },
       {"Cell11", "Cell21", "After"}},
      {"part of the paragraph deleted", [](WordDoc& d, com::Object&) { d.Range(0, 3).Call("Delete"); },
       {"Intro", "Cell11", "Cell21", "After"}},
      {"paragraph deleted as a tracked change",
       [](WordDoc& d, com::Object&) {
         d.doc.Let("TrackRevisions", true);
         d.Range(0, 6).Call("Delete");
       },
       {"Intro", "Cell11", "Cell21", "After"}},
      {"tracked deletion accepted",
       [](WordDoc& d, com::Object&) {
         d.doc.Let("TrackRevisions", true);
         d.Range(0, 6).Call("Delete");
         d.doc.Call("AcceptAllRevisions");
       },
       {"Cell11", "Cell21", "After"}},
  };
  for (const Case& c : cases) {
    WordDoc d;
    d.Type("Intro\r");
    com::Object t = d.AddTable(2, 2);
    d.sel.Call("EndKey", 6);
    d.Type("After");
    com::Object shapes = d.doc.Get("Shapes").ToObject();
    auto box = [&](const char* name, com::Object anchor) {
      shapes.Call("AddTextbox", 1, 10, 20, 100, 50, anchor).ToObject().Let("Name", name);
    };
    box("Intro", d.Range(0, 0));
    box("Cell11", t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject());
    box("Cell21", t.Call("Cell", 2, 1).ToObject().Get("Range").ToObject());
    long after = d.content().Length(kMainStory) - 6;  // "After" and its mark
    box("After", d.Range(after, after));
    c.remove(d, t);
    std::vector<std::string> left;
    for (auto& v : com::ForEach(d.doc.Get("Shapes").ToObject())) left.push_back(v.ToObject().Get("Name").ToString());
    EXPECT_EQ(left, c.left) << c.what;
    std::size_t boxStories = 0;
    for (const auto& [id, story] : d.content().state().stories) boxStories += story.type == kTextFrame;
    EXPECT_EQ(boxStories, c.left.size()) << c.what;
    for (auto& v : com::ForEach(d.doc.Get("Shapes").ToObject())) {
      com::Object shape = v.ToObject();
      std::string text = shape.Get("Anchor").ToObject().Get("Text").ToString();
      std::string name = shape.Get("Name").ToString();
      if (name == "After" || name == "Cell21") {
        EXPECT_EQ(text, name == "After" ? "After\r" : "r2c1\r\a") << c.what;
      }
    }
  }
}

TEST(WordRevisions, TrackingAcceptAndReject) {
  WordDoc d;
  d.Type("keep cut");
  d.doc.Let("TrackRevisions", true);
  d.Range(4, 8).Call("Delete");
  d.sel.Call("EndKey", 6);
  d.Type(" new");
  EXPECT_EQ(d.Text(), "keep cut new\r");  // deleted text stays until accepted
  com::Object revs = d.doc.Get("Revisions").ToObject();
  EXPECT_EQ(revs.Get("Count").ToLong(), 2);
  EXPECT_EQ(revs.Call("Item", 1).ToObject().Get("Type").ToLong(), 2);
  d.doc.Call("AcceptAllRevisions");
  EXPECT_EQ(d.Text(), "keep new\r");
  EXPECT_EQ(d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 0);
  d.Type("!");
  d.doc.Get("Revisions").ToObject().Call("RejectAll");
  EXPECT_EQ(d.Text(), "keep new\r");
}

TEST(WordProtection, ProtectedPartsRaise) {
  WordDoc d;
  d.Type("section one");
  d.sel.Call("InsertBreak", 2);
  d.Type("two");
  d.doc.Get("Sections").ToObject().Call("Item", 2).ToObject().Let("ProtectedForForms", false);
  EXPECT_EQ(d.doc.Get("ProtectionType").ToLong(), -1);
  d.doc.Call("Protect", 2);
  EXPECT_EQ(d.doc.Get("ProtectionType").ToLong(), 2);
  struct Case {
    const char* what;
    std::function<void()> call;
    long err;
  } cases[] = {
      {"type in a protected section", [&] { d.Range(0, 0).Call("InsertAfter", "x"); }, 5485},
      {"type in an unprotected section", [&] { d.sel.Call("TypeText", "!"); }, 0},
      {"delete in a protected section", [&] { d.Range(0, 3).Call("Delete"); }, 5485},
      {"protect again", [&] { d.doc.Call("Protect", 1); }, 4605},
      {"accept revisions", [&] { d.doc.Call("AcceptAllRevisions"); }, 4605},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.err) << c.what;
  d.doc.Call("Unprotect");
  d.doc.Call("Protect", 1, false, "pw");
  EXPECT_EQ(ErrorOf([&] { d.sel.Call("TypeText", "!"); }), 5485);
  EXPECT_EQ(ErrorOf([&] { d.doc.Call("Unprotect", "PW"); }), 5485);
  d.doc.Call("Unprotect", "pw");
  // Protection for revisions tracks what is typed.
  d.doc.Call("Protect", 0);
  d.Type("tracked");
  EXPECT_EQ(d.doc.Get("Revisions").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(ErrorOf([&] { d.doc.Let("TrackRevisions", false); }), 4605);
}

// Protection for reading only refuses every change of the text and its formatting, everywhere.
TEST(WordProtection, ReadingOnlyRefusesEveryEdit) {
  WordDoc d;
  d.Type("body");
  d.AddTable(1, 1);
  d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", 1).ToObject()
      .Get("Range").ToObject().Let("Text", "head");
  d.doc.Call("Protect", 3);
  EXPECT_EQ(d.doc.Get("ProtectionType").ToLong(), 3);
  const std::string before = d.Text();
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"type", [&] { d.sel.Call("TypeText", "x"); }},
      {"new paragraph", [&] { d.sel.Call("TypeParagraph"); }},
      {"set a range's text", [&] { d.Range(0, 2).Let("Text", "x"); }},
      {"delete", [&] { d.Range(0, 2).Call("Delete"); }},
      {"bold", [&] { d.Range(0, 2).Get("Font").ToObject().Let("Bold", true); }},
      {"paragraph style", [&] { d.Range(0, 2).Let("Style", "Heading 1"); }},
      {"a table cell", [&] { d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 1, 1).ToObject()
                                 .Get("Range").ToObject().Let("Text", "x"); }},
      {"add a table", [&] { d.doc.Get("Tables").ToObject().Call("Add", d.Range(0, 0), 1, 1); }},
      {"the header", [&] { d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject()
                               .Call("Item", 1).ToObject().Get("Range").ToObject().Call("InsertAfter", "x"); }},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), 4605) << c.what;
  EXPECT_EQ(d.Text(), before);
  d.doc.Call("Unprotect");
  d.sel.Call("TypeText", "x");
  EXPECT_NE(d.Text(), before);
}

}  // namespace
}  // namespace office::word::testing
