// Several document windows in one host: the command bars they share are drawn again in the window in
// use, and in another window once it is in use again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolBar>

#include "office/command_bars_widget.h"
#include "testing/temp_prefix.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

// The toolbars of that name a document's window shows now (drawn, not drawn on asking), once the
// event loop has run (a rebuild is queued, a new toolbar shown when its turn comes).
int Shown(office::Document& doc, const char* name) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  int n = 0;
  for (QToolBar* t : doc.view()->bars()->findChildren<QToolBar*>(QString::fromLatin1(name)))
    n += !t->isHidden();
  return n;
}

TEST(WordWindows, AChangeOfTheBarsIsDrawnInTheWindowInUseAndInTheOthersWhenUsedAgain) {
  testing_support::TempPrefix prefix;
  WordWindow word;
  word.Open(900, 700);
  std::shared_ptr<office::Document> first = word.doc;
  std::shared_ptr<office::Document> second = word.app->documents().Add("");
  std::shared_ptr<office::Document> third = word.app->documents().Add("");
  QApplication::processEvents();
  ASSERT_EQ(third, word.app->documents().active());
  for (auto* d : {first.get(), second.get(), third.get()}) ASSERT_TRUE(d->view()->isVisible());
  // an add-in's toolbar, made while the third document is in use
  com::Object bar = word.app->Me().Get("CommandBars").ToObject().Call("Add", "Audit Bar", 1, false, true).ToObject();
  bar.Get("Controls").ToObject().Call("Add", 1).ToObject().Let("Caption", "Tick");
  bar.Let("Visible", true);
  QApplication::processEvents();
  EXPECT_EQ(1, Shown(*third, "Audit Bar"));
  EXPECT_EQ(0, Shown(*first, "Audit Bar"));
  EXPECT_EQ(0, Shown(*second, "Audit Bar"));
  // the first document in use again: its window draws what changed meanwhile
  first->Activate();
  QApplication::processEvents();
  EXPECT_EQ(1, Shown(*first, "Audit Bar"));
  EXPECT_EQ(0, Shown(*second, "Audit Bar"));
  // asked for its bars, a window not in use draws them at once
  EXPECT_FALSE(second->view()->bars()->toolBars().empty());
  EXPECT_EQ(1, Shown(*second, "Audit Bar"));
  second->Close(0);
  third->Close(0);
}

}  // namespace
}  // namespace office::word::testing
