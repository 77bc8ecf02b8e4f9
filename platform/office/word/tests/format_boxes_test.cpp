// The Formatting bar's Style, Font and Font Size boxes of the host's document window: they show the
// selection's style, font and size, follow the selection, and what the user picks or types is
// applied to the selection through the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "office/application.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/document_widget.h"
#include "office/word/host.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "win/msgbox.h"
#include "word_fixture.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

struct HostWindow : WordWindow {
  testing_support::TempPrefix prefix;
  com::Object sel;
  HostWindow() {
    Open(1000, 800);
    sel = Selection();
  }
  ~HostWindow() { Close(); }
  QComboBox* Box(const char* caption) {
    for (QToolBar* t : doc->view()->bars()->toolBars())
      if (auto* b = t->findChild<QComboBox*>(caption)) return b;
    return nullptr;
  }
  struct Boxes {
    QComboBox *style, *font, *size;
  };
  Boxes FormattingBoxes() { return {Box("&Style:"), Box("&Font:"), Box("Font Si&ze:")}; }
  void Click(long pos) {
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->CaretRect(pos).center() + QPoint(1, 0));
    QApplication::processEvents();
  }
  com::Object Range(long a, long b) {
    return com::Invoke(doc->Me(), "Range", com::DISPATCH_METHOD, {com::Arg(a), com::Arg(b)}).ToObject();
  }
};

TEST(FormatBoxes, TheBoxesShowTheSelectionsStyleFontAndSizeAndFollowIt) {
  HostWindow h;
  h.sel.Call("TypeText", "Heading text\rBody text in another face\r");
  h.Range(0, 3).Let("Style", "Heading 1");
  h.Range(13, 17).Get("Font").ToObject().Let("Name", "DejaVu Sans Mono");
  h.w->RefreshNow();
  auto [style, font, size] = h.FormattingBoxes();
  ASSERT_TRUE(style && font && size);
  EXPECT_GE(style->findText("Heading 1"), 0);
  EXPECT_GT(size->count(), 10);
  const struct {
    long at;
    const char* style;
    const char* font;
    const char* size;
  } cases[] = {{2, "Heading 1", "Times New Roman", "14"}, {15, "Normal", "DejaVu Sans Mono", "12"},
               {20, "Normal", "Times New Roman", "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    h.Click(c.at);
    EXPECT_EQ(c.style, style->currentText().toStdString());
    EXPECT_EQ(c.font, font->currentText().toStdString());
    EXPECT_EQ(c.size, size->currentText().toStdString());
  }
  // a selection over both: the boxes are empty where it is mixed
  QTest::keyClick(h.w, Qt::Key_A, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ("", style->currentText().toStdString());
  EXPECT_EQ("", size->currentText().toStdString());
  // automation moving the selection moves the boxes too
  h.sel.Call("HomeKey", 6);
  QApplication::processEvents();
  EXPECT_EQ("Heading 1", style->currentText().toStdString());
}

TEST(FormatBoxes, WhatTheUserPicksOrTypesIsAppliedToTheSelection) {
  HostWindow h;
  win::ScriptMsgBoxAnswer(win::vbOK);
  h.sel.Call("TypeText", "First paragraph\rSecond paragraph\r");
  h.w->RefreshNow();
  h.Click(3);
  auto [style, font, size] = h.FormattingBoxes();
  ASSERT_TRUE(style && font && size);
  // a style picked from the list: the paragraph takes it, the document window gets the focus back
  emit style->activated(style->findText("Heading 2"));
  QApplication::processEvents();
  EXPECT_EQ("Heading 2", h.Range(0, 1).Get("Style").ToString());
  EXPECT_EQ("Normal", h.Range(17, 18).Get("Style").ToString());
  // a size typed: the selected text takes it
  QTest::keyClick(h.w, Qt::Key_A, Qt::ControlModifier);
  size->lineEdit()->setFocus();
  size->lineEdit()->setText("13");
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(13.0, h.Range(20, 22).Get("Font").ToObject().Get("Size").ToDouble());
  EXPECT_EQ("13", size->currentText().toStdString());
  // a face picked
  const int mono = font->findText("DejaVu Sans Mono");
  ASSERT_GE(mono, 0);
  emit font->activated(mono);
  QApplication::processEvents();
  EXPECT_EQ("DejaVu Sans Mono", h.Range(20, 22).Get("Font").ToObject().Get("Name").ToString());
  // what Word refuses: its message, nothing changed
  win::ClearMsgBoxTranscript();
  size->lineEdit()->setText("big");
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  size->lineEdit()->setText("2000");
  QTest::keyClick(size->lineEdit(), Qt::Key_Return);
  std::vector<win::MsgBoxRecord> shown = win::ReadMsgBoxTranscript();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("This is not a valid number.", shown[0].text);
  EXPECT_EQ("The number must be between 1 and 1638.", shown[1].text);
  EXPECT_EQ(13.0, h.Range(20, 22).Get("Font").ToObject().Get("Size").ToDouble());
  // each choice is one undo record
  com::Invoke(h.doc->Me(), "Undo", com::DISPATCH_METHOD, {com::Arg(2L)});
  EXPECT_EQ("Heading 2", h.Range(0, 1).Get("Style").ToString());
  EXPECT_EQ(12.0, h.Range(20, 22).Get("Font").ToObject().Get("Size").ToDouble());
}

}  // namespace
TEST(FormatBoxes, TheZoomBoxShowsAndSetsTheActivePanesZoom) {
  HostWindow h;
  QComboBox* zoom = h.Box("&Zoom:");
  ASSERT_TRUE(zoom);
  com::Object percentage = com::Invoke(h.app->Me(), "ActiveWindow", com::DISPATCH_PROPERTYGET, {})
                               .ToObject().Get("View").ToObject().Get("Zoom").ToObject();
  h.w->RefreshNow();
  QApplication::processEvents();
  EXPECT_EQ("100%", zoom->currentText().toStdString());
  EXPECT_GE(zoom->findText("75%"), 0);
  emit zoom->activated(zoom->findText("75%"));
  QApplication::processEvents();
  EXPECT_EQ(75, percentage.Get("Percentage").ToLong());
  zoom->lineEdit()->setFocus();
  zoom->lineEdit()->setText("120");
  QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(120, percentage.Get("Percentage").ToLong());
  EXPECT_EQ("120%", zoom->currentText().toStdString());
  win::ClearMsgBoxTranscript();
  win::ScriptMsgBoxAnswer(win::vbOK);
  zoom->lineEdit()->setText("5000");
  QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ("The number must be between 10 and 500.", win::ReadMsgBoxTranscript()[0].text);
  EXPECT_EQ(120, percentage.Get("Percentage").ToLong());
}

}  // namespace office::word::testing
