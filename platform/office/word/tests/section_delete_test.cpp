// Taking a section break out of the text, by the object model and by the window's keys: the text
// before it takes the setup, headers and footers of the section after, in the file too; undo gives
// the sections back as they were.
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

// "one", a break, "two", a continuous break, "three": three sections of their own setups and headers;
// the third's footer is the second's.
void MakeThreeSections(WordDoc& d) {
  d.Type("one");
  d.sel.Call("InsertBreak", wdSectionBreakNextPage);
  d.Type("two");
  d.sel.Call("InsertBreak", wdSectionBreakContinuous);
  d.Type("three");
  SectionItem(d, 2).Get("PageSetup").ToObject().Let("Orientation", wdOrientLandscape);
  SectionItem(d, 2).Get("PageSetup").ToObject().Let("LeftMargin", 50);
  SectionItem(d, 3).Get("PageSetup").ToObject().Let("LeftMargin", 100);
  for (long i = 1; i <= 3; ++i) HeaderFooter(d, i, true).Get("Range").ToObject().Let("Text", "H" + std::to_string(i));
  for (long i = 1; i <= 2; ++i) HeaderFooter(d, i, false).Get("Range").ToObject().Let("Text", "F" + std::to_string(i));
  HeaderFooter(d, 3, false).Let("LinkToPrevious", true);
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

}  // namespace
}  // namespace office::word::testing
