// Inline pictures at the document window: a click selects one (Selection.Type 7) and raises
// WindowSelectionChange, so that a check-box picture toggles with every click; a picture converted
// to a floating shape stays where the inline picture was drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <functional>

#include "com/events.h"
#include "office/word/document_widget.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_window.h"

namespace office::word::testing {
namespace {

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }
bool IsDark(QRgb c) { return qGray(c) < 128; }

// The bounding box of the pixels of the viewport's image that match (within an area of it).
QRect Where(DocumentWidget* w, const std::function<bool(QRgb)>& is, QRect area = {}) {
  w->RefreshNow();
  const QImage img = w->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  area = area.isNull() ? img.rect() : area.intersected(img.rect());
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (is(img.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// A shown Word document holding " Permanent file updated" after an unchecked box (a red picture in
// the style "PA_CheckboxUnchecked"); a checked box is green.
struct CheckBoxDocument {
  testing_support::TempPrefix prefix;
  WordWindow word;
  com::Object doc, sel;
  com::WithEvents sink;
  int changes = 0;  // WindowSelectionChange events
  bool toggle = true;
  CheckBoxDocument() {
    win::WriteFileBytes("C:\\Unchecked.png", Png(Qt::red, 16, 16));
    win::WriteFileBytes("C:\\Checked.png", Png(Qt::green, 16, 16));
    word.Open(900, 700);
    doc = com::Invoke(word.app->Me(), "ActiveDocument", com::DISPATCH_PROPERTYGET, {}).ToObject();
    sel = word.Selection();
    for (const char* style : {"PA_CheckboxUnchecked", "PA_CheckboxChecked"})
      doc.Get("Styles").ToObject().Call("Add", style, 2L);
    sel.Call("TypeText", std::string(" Permanent file updated"));
    com::Object box = doc.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\Unchecked.png", false, true,
                                                                doc.Call("Range", 0L, 0L)).ToObject();
    box.Get("Range").ToObject().Let("Style", "PA_CheckboxUnchecked");
    sel.Call("EndKey", 6L);
    // what the practice aid does with a selected check box: the other picture in its place, then
    // the selection one character on
    sink.On("WindowSelectionChange", [this](com::Args& a) {
      ++changes;
      com::Object s = a.Obj(0);
      if (!toggle || s.Get("Type").ToLong() != 7) return;
      com::Object shapes = s.Get("InlineShapes").ToObject();
      if (shapes.Get("Count").ToLong() == 0) return;
      const std::string style =
          shapes.Call("Item", 1L).ToObject().Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString();
      const bool check = style == "PA_CheckboxUnchecked";
      com::Object picture = shapes.Call("AddPicture", check ? "C:\\Checked.png" : "C:\\Unchecked.png", false, true).ToObject();
      picture.Call("Select");
      picture.Get("Range").ToObject().Let("Style", check ? "PA_CheckboxChecked" : "PA_CheckboxUnchecked");
      word.Selection().Call("MoveRight", 1L, 1L);
    });
    sink = word.app->Me();
  }
  std::string BoxStyle() {
    return doc.Get("InlineShapes").ToObject().Call("Item", 1L).ToObject().Get("Range").ToObject().Get("Style")
        .ToObject().Get("NameLocal").ToString();
  }
  std::pair<long, long> Sel() { return {sel.Get("Start").ToLong(), sel.Get("End").ToLong()}; }
};

TEST(InlinePictures, AClickOnACheckBoxPictureChecksItAndTheNextClickUnchecksIt) {
  CheckBoxDocument d;
  DocumentWidget* w = d.word.w;
  ASSERT_NE(nullptr, w);
  const QRect box = Where(w, IsRed);
  ASSERT_FALSE(box.isEmpty()) << "the unchecked box is drawn";
  EXPECT_EQ(0, d.changes);
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(1, d.changes);
  EXPECT_EQ("PA_CheckboxChecked", d.BoxStyle());
  EXPECT_EQ((std::pair<long, long>{1, 1}), d.Sel()) << "the caret after the box";
  EXPECT_EQ(box, Where(w, IsGreen)) << "the checked box is drawn in its place";
  EXPECT_TRUE(Where(w, IsRed).isEmpty());
  // a second click, later than a double-click
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, box.center(), QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(2, d.changes);
  EXPECT_EQ("PA_CheckboxUnchecked", d.BoxStyle());
  EXPECT_EQ(box, Where(w, IsRed));
  // a double-click is two clicks on it: checked, then unchecked again (the window has both presses,
  // the second one followed by the double-click, as Qt delivers them)
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, box.center(), QApplication::doubleClickInterval() + 50);
  QTest::mousePress(w->viewport(), Qt::LeftButton, {}, box.center(), 10);
  QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, box.center());
  QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(4, d.changes);
  EXPECT_EQ("PA_CheckboxUnchecked", d.BoxStyle());
  EXPECT_EQ(" Permanent file updated\r", d.doc.Get("Content").ToObject().Get("Text").ToString().substr(1));
  EXPECT_EQ(1L, d.doc.Get("InlineShapes").ToObject().Get("Count").ToLong());
}

TEST(InlinePictures, AClickSelectsThePictureAloneEvenWhereItWasSelected) {
  CheckBoxDocument d;
  d.toggle = false;
  DocumentWidget* w = d.word.w;
  ASSERT_NE(nullptr, w);
  const QRect box = Where(w, IsRed);
  ASSERT_FALSE(box.isEmpty());
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ((std::pair<long, long>{0, 1}), d.Sel()) << "the picture's one character";
  EXPECT_EQ(7L, d.sel.Get("Type").ToLong());
  EXPECT_EQ(1L, d.sel.Get("InlineShapes").ToObject().Get("Count").ToLong());
  EXPECT_EQ(1, d.changes);
  // framed, not highlighted: the picture and a black frame round it
  EXPECT_EQ(box, Where(w, IsRed));
  const QRect framed = Where(w, [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; });
  EXPECT_TRUE(framed.contains(box.adjusted(-1, -1, 0, 0))) << "a frame round the picture";
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, box.center(), QApplication::doubleClickInterval() + 50);
  EXPECT_EQ((std::pair<long, long>{0, 1}), d.Sel());
  EXPECT_EQ(2, d.changes) << "the click reaches the handler again";
  // a click on the text beside it places the caret; Shift+click on the picture extends to it
  const QPoint text = w->CaretRect(10).center();
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, text, QApplication::doubleClickInterval() + 50);
  EXPECT_EQ((std::pair<long, long>{10, 10}), d.Sel());
  QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::ShiftModifier, box.topLeft() + QPoint(2, 2),
                    QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(0L, d.Sel().first);
  EXPECT_EQ(10L, d.Sel().second);
}

// The tickmark add-in's placement: an inline picture added at the caret at the end of a line, made a
// floating shape in front of the text. It stays right of the text, on the line it was on.
TEST(InlinePictures, AConvertedPictureStaysWhereTheInlinePictureStood) {
  testing_support::TempPrefix prefix;
  win::WriteFileBytes("C:\\Tick.png", Png(Qt::red, 12, 12));
  WordWindow word;
  word.Open(900, 700);
  DocumentWidget* w = word.w;
  ASSERT_NE(nullptr, w);
  com::Object doc = com::Invoke(word.app->Me(), "ActiveDocument", com::DISPATCH_PROPERTYGET, {}).ToObject();
  com::Object sel = word.Selection();
  sel.Call("TypeText", std::string("First line\rClient: Acme Corp"));
  w->RefreshNow();
  const QRect caret = w->CaretRect(sel.Get("Start").ToLong());
  const int left = w->CaretRect(11).left();
  const QRect text = Where(w, IsDark, QRect(left - 2, caret.top(), 600, caret.height()));
  ASSERT_FALSE(text.isEmpty()) << "the second line's text";
  com::Object picture = doc.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\Tick.png", false, true,
                                                                  sel.Get("Range")).ToObject();
  const QRect inlineBox = Where(w, IsRed);
  ASSERT_FALSE(inlineBox.isEmpty());
  com::Object shape = picture.Call("ConvertToShape").ToObject();
  shape.Get("WrapFormat").ToObject().Let("Type", 3L);
  EXPECT_EQ("First line\rClient: Acme Corp\r", doc.Get("Content").ToObject().Get("Text").ToString());
  const QRect drawn = Where(w, IsRed);
  EXPECT_EQ(inlineBox, drawn) << "drawn where the inline picture was";
  EXPECT_GE(drawn.left(), text.right() - 1) << "right of the text, not over it";
  EXPECT_NEAR(caret.left(), drawn.left(), 1);
  EXPECT_GE(drawn.top(), caret.top());
  EXPECT_LE(drawn.bottom(), caret.bottom()) << "on the second line";
  // its place in points from its paragraph (the second one)
  EXPECT_NEAR((caret.left() - left) * 0.75, shape.Get("Left").ToDouble(), 0.75);
  EXPECT_NEAR((drawn.top() - caret.top()) * 0.75, shape.Get("Top").ToDouble(), 0.75);
  EXPECT_EQ(1L, doc.Get("Shapes").ToObject().Get("Count").ToLong());
  EXPECT_EQ(0L, doc.Get("InlineShapes").ToObject().Get("Count").ToLong());
}

}  // namespace
}  // namespace office::word::testing
