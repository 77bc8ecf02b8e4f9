// Section breaks put in and taken out: a new section shows the headers and footers of the one it
// splits until unlinked; taking a break out, by the object model, the window's keys or a replace-all,
// gives the text before it the setup, headers and footers of the section after, in the file too;
// undo gives the sections back as they were.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>

#include "office/word/document_widget.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

com::Object SectionItem(WordDoc& d, long i) { return d.doc.Get("Sections").ToObject().Call("Item", i).ToObject(); }
com::Object HeaderFooter(WordDoc& d, long section, bool header) {
  return SectionItem(d, section).Get(header ? "Headers" : "Footers").ToObject().Call("Item", wdHeaderFooterPrimary).ToObject();
}
std::string StoryText(const com::Object& hf) {
  std::string t = hf.Get("Range").ToObject().Get("Text").ToString();
  if (!t.empty() && t.back() == '\r') t.pop_back();
  return t;
}

// Each section as "orientation left-margin start | header | footer", "linked" after a footer that
// follows the previous section's.
std::vector<std::string> Sections(WordDoc& d) {
  std::vector<std::string> out;
  const long n = d.doc.Get("Sections").ToObject().Get("Count").ToLong();
  for (long i = 1; i <= n; ++i) {
    com::Object setup = SectionItem(d, i).Get("PageSetup").ToObject();
    std::string s = setup.Get("Orientation").ToLong() == wdOrientLandscape ? "landscape " : "portrait ";
    s += std::to_string(static_cast<int>(setup.Get("LeftMargin").ToDouble()));
    s += setup.Get("SectionStart").ToLong() == wdSectionContinuous ? " continuous" : " new page";
    s += " | " + StoryText(HeaderFooter(d, i, true)) + " | " + StoryText(HeaderFooter(d, i, false));
    if (HeaderFooter(d, i, false).Get("LinkToPrevious").ToBool()) s += " linked";
    out.push_back(s);
  }
  return out;
}

// "one", a break, "two", a continuous break, "three": three sections of their own setups and headers
// (unlinked from the previous section's); the third's footer is the second's.
void MakeThreeSections(WordDoc& d) {
  d.Type("one");
  d.sel.Call("InsertBreak", wdSectionBreakNextPage);
  d.Type("two");
  d.sel.Call("InsertBreak", wdSectionBreakContinuous);
  d.Type("three");
  SectionItem(d, 2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
  SectionItem(d, 2).Get("PageSetup").ToObject().Let("LeftMargin", 50);
  SectionItem(d, 3).Get("PageSetup").ToObject().Let("LeftMargin", 100);
  for (long i = 1; i <= 3; ++i) {
    HeaderFooter(d, i, true).Let("LinkToPrevious", false);
    HeaderFooter(d, i, true).Get("Range").ToObject().Let("Text", "H" + std::to_string(i));
  }
  for (long i = 1; i <= 2; ++i) {
    HeaderFooter(d, i, false).Let("LinkToPrevious", false);
    HeaderFooter(d, i, false).Get("Range").ToObject().Let("Text", "F" + std::to_string(i));
  }
  EXPECT_TRUE(HeaderFooter(d, 3, false).Get("LinkToPrevious").ToBool());
}

const std::string kFirst = "portrait 72 new page | H1 | F1";
const std::string kSecond = "landscape 50 new page | H2 | F2";
const std::string kThird = "portrait 100 continuous | H3 | F2 linked";
const std::string kThirdOwnFooter = "portrait 100 continuous | H3 | F2";

TEST(WordSections, ADeletedBreakGivesTheTextBeforeItTheSectionAfter) {
  ui::Application();
  testing_support::TempPrefix prefix;  // the clipboard's
  // The text: "one" 0-2, break 3, "two" 4-6, break 7, "three" 8-12.
  struct Case {
    const char* name;
    std::function<void(WordDoc&, DocumentWidget&)> act;
    std::string text;
    std::vector<std::string> sections;
  };
  auto key = [](long at, Qt::Key k, Qt::KeyboardModifiers m = {}) {
    return [=](WordDoc& d, DocumentWidget& w) {
      d.Range(at, at).Call("Select");
      QTest::keyClick(&w, k, m);
    };
  };
  const Case cases[] = {
      {"Range.Delete of the first break", [](WordDoc& d, DocumentWidget&) { d.Range(3, 4).Call("Delete"); },
       "onetwo\fthree\r", {kSecond, kThird}},
      {"backspace after the first break", key(4, Qt::Key_Backspace), "onetwo\fthree\r", {kSecond, kThird}},
      {"the Delete key at the second break", key(7, Qt::Key_Delete), "one\ftwothree\r", {kFirst, kThirdOwnFooter}},
      {"the second break cut",
       [](WordDoc& d, DocumentWidget& w) {
         d.Range(7, 8).Call("Select");
         QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
       },
       "one\ftwothree\r", {kFirst, kThirdOwnFooter}},
      {"text put in place of the second break",
       [](WordDoc& d, DocumentWidget&) { d.Range(7, 8).Let("Text", "-"); }, "one\ftwo-three\r",
       {kFirst, kThirdOwnFooter}},
      {"one range over both breaks", [](WordDoc& d, DocumentWidget&) { d.Range(3, 8).Call("Delete"); }, "onethree\r",
       {kThirdOwnFooter}},
      {"the whole story", [](WordDoc& d, DocumentWidget&) { d.Range(0, 14).Call("Delete"); }, "\r", {kThirdOwnFooter}},
      {"a tracked deletion, accepted",
       [](WordDoc& d, DocumentWidget&) {
         d.doc.Let("TrackRevisions", true);
         d.Range(3, 4).Call("Delete");
         EXPECT_EQ(3, d.doc.Get("Sections").ToObject().Get("Count").ToLong());
         d.doc.Call("AcceptAllRevisions");
       },
       "onetwo\fthree\r", {kSecond, kThird}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    MakeThreeSections(d);
    ASSERT_EQ(Sections(d), (std::vector<std::string>{kFirst, kSecond, kThird}));
    const std::string before = d.Text();
    const std::vector<Section> kept = d.content().state().sections;
    DocumentWidget w(d.ctx, d.window);
    w.resize(900, 700);
    w.RefreshNow();
    const std::size_t records = d.content().UndoCount();
    c.act(d, w);
    EXPECT_EQ(c.text, d.Text());
    EXPECT_EQ(c.sections, Sections(d));
    EXPECT_EQ(static_cast<long>(c.sections.size()), d.doc.Get("Sections").ToObject().Get("Count").ToLong());

    WordDoc reopened;
    reopened.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
    EXPECT_EQ(c.sections, Sections(reopened));

    const long undone = static_cast<long>(d.content().UndoCount() - records);
    const std::vector<Section> after = d.content().state().sections;
    d.doc.Call("Undo", undone);
    EXPECT_EQ(before, d.Text());
    EXPECT_EQ(kept, d.content().state().sections);
    EXPECT_EQ(Sections(d), (std::vector<std::string>{kFirst, kSecond, kThird}));
    d.doc.Call("Redo", undone);
    EXPECT_EQ(c.text, d.Text());
    EXPECT_EQ(after, d.content().state().sections);
    EXPECT_EQ(c.sections, Sections(d));
  }
}


// Each section as "primary header | primary footer", each with " linked" while it shows the previous
// section's, and "| first <header>" where the section's first page has its own kind of header.
std::vector<std::string> Shown(WordDoc& d) {
  std::vector<std::string> out;
  const long n = d.doc.Get("Sections").ToObject().Get("Count").ToLong();
  auto side = [&](long i, bool header, long index) {
    com::Object hf = SectionItem(d, i).Get(header ? "Headers" : "Footers").ToObject().Call("Item", index).ToObject();
    return StoryText(hf) + (hf.Get("LinkToPrevious").ToBool() ? " linked" : "");
  };
  for (long i = 1; i <= n; ++i) {
    std::string s = side(i, true, wdHeaderFooterPrimary) + " | " + side(i, false, wdHeaderFooterPrimary);
    if (SectionItem(d, i).Get("PageSetup").ToObject().Get("DifferentFirstPageHeaderFooter").ToBool())
      s += " | first " + side(i, true, wdHeaderFooterFirstPage);
    out.push_back(s);
  }
  return out;
}

// The header line of each printed page.
std::vector<std::string> PageHeaders(const Content& c) {
  std::vector<std::string> out;
  for (const std::string& p : c.PrintedPages(false)) out.push_back(p.substr(0, p.find('\r')));
  return out;
}

TEST(WordSections, ANewSectionShowsTheHeadersOfTheSectionItSplitsUntilUnlinked) {
  // "one two" with a letterhead and a footer; the break goes after "one".
  auto breakAt = [](WordDoc& d, long at) { d.Range(at, at).Call("InsertBreak", wdSectionBreakNextPage); };
  auto text = [](WordDoc& d, long section, long index) {
    return SectionItem(d, section).Get("Headers").ToObject().Call("Item", index).ToObject().Get("Range").ToObject();
  };
  const struct {
    const char* name;
    std::function<void(WordDoc&)> act;
    std::vector<std::string> sections;
    std::vector<std::string> pages;
  } cases[] = {
      {"a break: the new section shows the previous one's",
       [&](WordDoc& d) {
         breakAt(d, 3);
         for (bool header : {true, false})
           for (long index : {wdHeaderFooterPrimary, wdHeaderFooterFirstPage, wdHeaderFooterEvenPages})
             EXPECT_TRUE(SectionItem(d, 2).Get(header ? "Headers" : "Footers").ToObject().Call("Item", index).ToObject()
                             .Get("LinkToPrevious").ToBool()) << header << index;
       },
       {"Acme letterhead | Confidential", "Acme letterhead linked | Confidential linked"},
       {"Acme letterhead", "Acme letterhead"}},
      {"an edit through the new section's header edits the one they share",
       [&](WordDoc& d) {
         breakAt(d, 3);
         text(d, 2, wdHeaderFooterPrimary).Let("Text", "Shared letterhead");
       },
       {"Shared letterhead | Confidential", "Shared letterhead linked | Confidential linked"},
       {"Shared letterhead", "Shared letterhead"}},
      {"unlinked, the new section has a copy to change on its own",
       [&](WordDoc& d) {
         breakAt(d, 3);
         HeaderFooter(d, 2, true).Let("LinkToPrevious", false);
         text(d, 2, wdHeaderFooterPrimary).Call("InsertAfter", " - schedule");
       },
       {"Acme letterhead | Confidential", "Acme letterhead - schedule | Confidential linked"},
       {"Acme letterhead", "Acme letterhead - schedule"}},
      {"a break in the new section links the third to the second",
       [&](WordDoc& d) {
         breakAt(d, 3);
         HeaderFooter(d, 2, true).Let("LinkToPrevious", false);
         text(d, 2, wdHeaderFooterPrimary).Let("Text", "Schedule");
         breakAt(d, 6);
       },
       {"Acme letterhead | Confidential", "Schedule | Confidential linked", "Schedule linked | Confidential linked"},
       {"Acme letterhead", "Schedule", "Schedule"}},
      {"a first page of its own comes with the split, its header linked",
       [&](WordDoc& d) {
         SectionItem(d, 1).Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter", true);
         text(d, 1, wdHeaderFooterFirstPage).Let("Text", "Cover");
         breakAt(d, 3);
       },
       {"Acme letterhead | Confidential | first Cover", "Acme letterhead linked | Confidential linked | first Cover linked"},
       {"Cover", "Cover"}},
      // the section before keeps the header the new section shows
      {"Exists set False on the new section's headers and footers",
       [&](WordDoc& d) {
         breakAt(d, 3);
         for (bool header : {true, false}) {
           com::Object hf = HeaderFooter(d, 2, header);
           hf.Let("Exists", false);
           EXPECT_TRUE(hf.Get("Exists").ToBool()) << "a primary one always exists";
         }
       },
       {"Acme letterhead | Confidential", "Acme letterhead linked | Confidential linked"},
       {"Acme letterhead", "Acme letterhead"}},
      {"Exists set False on the new section's first-page header turns its first page off",
       [&](WordDoc& d) {
         SectionItem(d, 1).Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter", true);
         text(d, 1, wdHeaderFooterFirstPage).Let("Text", "Cover");
         breakAt(d, 3);
         com::Object first = SectionItem(d, 2).Get("Headers").ToObject().Call("Item", wdHeaderFooterFirstPage).ToObject();
         first.Let("Exists", false);
         EXPECT_FALSE(first.Get("Exists").ToBool());
       },
       {"Acme letterhead | Confidential | first Cover", "Acme letterhead linked | Confidential linked"},
       {"Cover", "Acme letterhead"}},
      {"the break deleted again: the one section keeps its headers",
       [&](WordDoc& d) {
         breakAt(d, 3);
         d.Range(3, 4).Call("Delete");
       },
       {"Acme letterhead | Confidential"},
       {"Acme letterhead"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.Type("one two");
    HeaderFooter(d, 1, true).Get("Range").ToObject().Let("Text", "Acme letterhead");
    HeaderFooter(d, 1, false).Get("Range").ToObject().Let("Text", "Confidential");
    const std::vector<Section> kept = d.content().state().sections;
    const std::size_t records = d.content().UndoCount();
    c.act(d);
    EXPECT_EQ(c.sections, Shown(d));
    EXPECT_EQ(c.pages, PageHeaders(d.content()));

    const std::string file = SaveFlatOdf(d.content());
    WordDoc reopened;
    reopened.content().state() = LoadFlatOdf(file)->state();
    EXPECT_EQ(c.sections, Shown(reopened));
    EXPECT_EQ(c.pages, PageHeaders(reopened.content()));
    EXPECT_EQ(file, SaveFlatOdf(reopened.content()));

    d.doc.Call("Undo", static_cast<long>(d.content().UndoCount() - records));
    EXPECT_EQ(kept, d.content().state().sections);
    EXPECT_EQ((std::vector<std::string>{"Acme letterhead | Confidential"}), Shown(d));
  }
}

// A replace-all whose matches hold section breaks takes them out as a deletion does: the text before
// each takes the section after it. One undo step gives them back.
TEST(WordSections, AReplaceAllAcrossABreakMergesTheSections) {
  const struct {
    const char* name;
    long start, end;  // the range searched; -1: the whole story
    const char* find;
    bool wildcards;
    const char* replacement;
    std::string text;
    std::vector<std::string> sections;
  } cases[] = {
      {"text holding the first break", -1, -1, "one^btwo", false, "one two", "one two\fthree\r", {kSecond, kThird}},
      {"a wildcard across the second break", -1, -1, "o?t", true, "o t", "one\ftwo three\r", {kFirst, kThirdOwnFooter}},
      {"every break, replaced by nothing", -1, -1, "^b", false, "", "onetwothree\r", {kThirdOwnFooter}},
      {"every break, replaced by a paragraph mark", -1, -1, "^b", false, "^p", "one\rtwo\rthree\r", {kThirdOwnFooter}},
      {"only the break within the range", 0, 5, "^b", false, " ", "one two\fthree\r", {kSecond, kThird}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    MakeThreeSections(d);
    const std::string before = d.Text();
    const std::vector<Section> kept = d.content().state().sections;
    const std::size_t records = d.content().UndoCount();
    com::Object range = c.start < 0 ? d.doc.Get("Content").ToObject() : d.Range(c.start, c.end);
    EXPECT_TRUE(range.Get("Find").ToObject()
                    .Call("Execute", c.find, false, false, c.wildcards, false, false, true, wdFindStop, false,
                          c.replacement, wdReplaceAll)
                    .ToBool());
    EXPECT_EQ(c.text, d.Text());
    EXPECT_EQ(c.sections, Sections(d));
    EXPECT_EQ(static_cast<long>(c.sections.size()), d.doc.Get("Sections").ToObject().Get("Count").ToLong());

    WordDoc reopened;
    reopened.content().state() = LoadFlatOdf(SaveFlatOdf(d.content()))->state();
    EXPECT_EQ(c.sections, Sections(reopened));

    EXPECT_EQ(records + 1, d.content().UndoCount()) << "one undo step";
    d.doc.Call("Undo", 1);
    EXPECT_EQ(before, d.Text());
    EXPECT_EQ(kept, d.content().state().sections);
  }
}

}  // namespace
}  // namespace office::word::testing
