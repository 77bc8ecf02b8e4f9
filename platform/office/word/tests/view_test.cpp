// Window, panes and views: SeekView over headers and footers, split panes, options.
#include "word_fixture.h"

namespace office::word::testing {
namespace {

std::string StoryText(WordDoc& d, int headers, int index) {
  com::Object sec = d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject();
  return sec.Get(headers ? "Headers" : "Footers").ToObject().Call("Item", index).ToObject().Get("Range").ToObject().Get("Text").ToString();
}

TEST(WordView, PrintingWithoutHeadersAndFootersThenUndo) {
  WordDoc d;
  d.Type("Body");
  com::Object sec = d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject();
  sec.Get("Headers").ToObject().Call("Item", 2).ToObject().Let("Exists", true);
  sec.Get("Headers").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Let("Text", "First page head");
  sec.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Head");
  sec.Get("Footers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Foot");
  com::Object pane = d.window->ActivePane();
  com::Object view = pane.Get("View").ToObject();
  view.Let("Type", 1);
  EXPECT_EQ(ErrorOf([&] { view.Let("SeekView", 1); }), 4605);  // not in normal view
  view.Let("Type", 3);
  int count = 0;
  struct Seek {
    int view;
    long err;  // of showing it
  } seeks[] = {{2, 0}, {5, 4198}, {3, 4605}, {6, 4605}, {4, 0}, {1, 0}};  // the first-page footer is empty
  for (const Seek& s : seeks) {
    long err = ErrorOf([&] {
      view.Let("SeekView", s.view);
      d.sel.Call("WholeStory");
      d.sel.Call("Delete");
      ++count;
    });
    EXPECT_EQ(err, s.err) << s.view;
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 7);
  view.Let("SeekView", 0);
  EXPECT_EQ(d.sel.Get("StoryType").ToLong(), 1);
  EXPECT_EQ(d.sel.Get("Start").ToLong(), 4);  // back where it was
  EXPECT_EQ(StoryText(d, 1, 1), "");
  EXPECT_EQ(StoryText(d, 0, 1), "");
  EXPECT_TRUE(d.doc.Call("Undo", count).ToBool());
  EXPECT_EQ(StoryText(d, 1, 1), "Head");
  EXPECT_EQ(StoryText(d, 1, 2), "First page head");
  EXPECT_EQ(StoryText(d, 0, 1), "Foot");
  EXPECT_EQ(d.Text(), "Body\r");
}

TEST(WordView, PanesAndViewSettings) {
  WordDoc d;
  com::Object w(d.window);
  com::Object view = w.Get("View").ToObject();
  EXPECT_EQ(view.Get("SplitSpecial").ToLong(), 0);
  EXPECT_EQ(w.Get("Panes").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(ErrorOf([&] { w.Get("Panes").ToObject().Call("Item", 1).ToObject().Call("Close"); }), 4605);
  view.Let("SplitSpecial", 18);
  EXPECT_EQ(w.Get("Panes").ToObject().Get("Count").ToLong(), 2);
  EXPECT_EQ(view.Get("SplitSpecial").ToLong(), 18);
  w.Get("Panes").ToObject().Call("Item", 2).ToObject().Call("Close");
  EXPECT_EQ(view.Get("SplitSpecial").ToLong(), 0);
  // Each pane has its own view; the window's view is the active pane's.
  com::Object pane = w.Get("ActivePane").ToObject();
  pane.Get("View").ToObject().Let("ShowAll", true);
  EXPECT_TRUE(view.Get("ShowAll").ToBool());
  struct Flag {
    const char* name;
    bool initial;
  } flags[] = {{"ShowHiddenText", false}, {"ShowFieldCodes", false}, {"DisplayPageBoundaries", true}};
  for (const Flag& f : flags) {
    EXPECT_EQ(view.Get(f.name).ToBool(), f.initial) << f.name;
    view.Let(f.name, !f.initial);
    EXPECT_EQ(view.Get(f.name).ToBool(), !f.initial) << f.name;
  }
  EXPECT_EQ(ErrorOf([&] { view.Let("Type", 9); }), 5843);
  view.Let("Type", 6);
  EXPECT_EQ(view.Get("Type").ToLong(), 6);
  w.Let("WindowState", 1);
  EXPECT_EQ(w.Get("WindowState").ToLong(), 1);
  w.Let("DocumentMap", true);
  EXPECT_TRUE(w.Get("DocumentMap").ToBool());
  EXPECT_TRUE(pane.Get("Document").ToObject().Is(d.doc));
  // Options are the application's.
  auto options = std::make_shared<AppOptions>();
  com::Object o1 = NewOptions(options), o2 = NewOptions(options);
  o1.Let("PrintHiddenText", true);
  EXPECT_TRUE(o2.Get("PrintHiddenText").ToBool());
  EXPECT_EQ(d.content().UndoCount(), 0u);
}

TEST(WordView, SeekingNotesAndAbsentStories) {
  WordDoc d;
  com::Object view = d.window->View();
  EXPECT_EQ(ErrorOf([&] { view.Let("SeekView", 8); }), 4605);
  d.Type("x");
  d.doc.Get("Endnotes").ToObject().Call("Add", d.Range(1, 1), com::Variant::Missing(), "note");
  view.Let("SeekView", 8);
  EXPECT_TRUE(d.sel.Call("Information", 36).ToBool());
  view.Let("SeekView", 0);
  EXPECT_FALSE(d.sel.Call("Information", 36).ToBool());
}

}  // namespace
}  // namespace office::word::testing
