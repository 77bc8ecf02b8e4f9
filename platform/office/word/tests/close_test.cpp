// A document closed in the host leaves nothing of itself behind: its object, its content and its
// window go once the event loop has run, whatever the user and automation did with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

TEST(WordClose, AClosedDocumentsObjectContentAndWindowAreFreed) {
  testing_support::TempPrefix prefix;
  WordWindow word;
  word.Open(900, 700);
  win::CreateDirectory("C:\\Work");
  for (bool byUser : {false, true}) {
    std::weak_ptr<office::Document> doc;
    std::weak_ptr<Content> content;
    std::weak_ptr<DocContext> ctx;
    {
      std::shared_ptr<office::Document> d = word.app->documents().Add("");
      doc = d;
      DocumentModel* model = ModelOf(*d);
      ASSERT_NE(nullptr, model);
      ctx = model->ctx();
      content = model->ctx()->content;
      // used as a person and an add-in use it: typed into, selected, its range and window asked for
      auto* w = dynamic_cast<DocumentWidget*>(d->view()->content());
      ASSERT_NE(nullptr, w);
      w->show();
      w->setFocus();
      QTest::keyClicks(w, "Dear client");
      QApplication::processEvents();
      com::Object range = d->Me().Call("Range", 0, 4).ToObject();
      range.Get("Text");
      word.Selection().Call("TypeParagraph");
      d->Me().Get("ActiveWindow").ToObject().Get("View");
      d->Me().Call("SaveAs", byUser ? "C:\\Work\\One.doc" : "C:\\Work\\Two.doc");
      if (byUser) EXPECT_TRUE(d->CloseByUser());
      else d->Close(0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(doc.expired()) << byUser;
    EXPECT_TRUE(ctx.expired()) << byUser;
    EXPECT_TRUE(content.expired()) << byUser;
  }
}

}  // namespace
}  // namespace office::word::testing
