// Pictures in the text of an audit program in Word, on a real screen with real clicks: the check box
// before "Permanent file updated" checked by a click on it and unchecked by the next, and a tickmark
// placed at the caret at the end of a line, drawn right of the line's text. Where the text is drawn
// comes from the host's own automation (Window.GetPoint); the input is real (XTest); what it did is
// checked on the screen and in the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "audit_program.h"
#include "com/com.h"
#include "desktop/desk.h"
#include "vb/error.h"

namespace {

using desktop::Box;
using desktop::ControlBox;
using desktop::Desk;
using desktop::FormDriver;
using desktop::NewAuditProgram;
using desktop::RunningWord;
using desktop::XWindow;

// Where a range of the main text is drawn (Window.GetPoint), once it is; an empty box when it is not.
Box RangeBox(const com::Object& doc, long start, long end) {
  Box b;
  e2e::WaitUntil([&] {
    try {
      com::Variant left, top, width, height;
      doc.Get("ActiveWindow").ToObject().Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width),
                                              com::ByRef(height), doc.Call("Range", start, end));
      b = {static_cast<int>(left.ToLong()), static_cast<int>(top.ToLong()), static_cast<int>(width.ToLong()),
           static_cast<int>(height.ToLong())};
      return !b.Empty();
    } catch (const vb::Error&) {
      return false;  // not laid out yet
    }
  });
  return b;
}

// Turns the mouse wheel over the window until the range lies well inside it.
Box ScrolledTo(Desk& desk, const XWindow& window, const com::Object& doc, long start, long end) {
  Box b = RangeBox(doc, start, end);
  for (int turn = 0; turn < 40 && (b.y < window.client.y + 150 || b.Bottom() > window.client.Bottom() - 60); ++turn) {
    desk.screen().Click(window.client.Center(), b.y < window.client.y + 150 ? 4 : 5);
    const Box before = b;
    if (!e2e::WaitUntil([&] { return !(RangeBox(doc, start, end) == before); }, 5000)) break;
    b = RangeBox(doc, start, end);
  }
  return b;
}

// The bounding box of the pixels of an area that match, in screen coordinates.
Box Matching(const QImage& image, const Box& at, const std::function<bool(QRgb)>& is) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (is(image.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {at.x + left, at.y + top, right + 1 - left, bottom + 1 - top};
}
bool Dark(QRgb c) { return qGray(c) < 110; }
bool Coloured(QRgb c) {
  const QColor q(c);
  return std::max({q.red(), q.green(), q.blue()}) - std::min({q.red(), q.green(), q.blue()}) > 80;
}

// Where a text of the document starts (a field takes one position, whatever its result's length).
long PositionOf(const com::Object& doc, const std::string& what) {
  com::Object r = doc.Get("Content").ToObject();
  com::Object find = r.Get("Find").ToObject();
  find.Call("ClearFormatting");
  if (!find.Call("Execute", what).ToBool()) return -1;
  return r.Get("Start").ToLong();
}

// The check box before a text of the document: the inline picture two positions before it.
struct CheckBox {
  long at = -1;
  std::string Style(const com::Object& doc) const {
    return doc.Call("Range", at, at + 1).ToObject().Get("InlineShapes").ToObject().Call("Item", 1L).ToObject()
        .Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString();
  }
};

TEST(WordPictures, ACheckBoxPictureIsCheckedByAClickAndUncheckedByTheNext) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = NewAuditProgram(desk, main);
  ASSERT_TRUE(window) << "Word shows the new audit program";
  com::Object word = RunningWord();
  ASSERT_FALSE(word.IsNothing());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  const std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  const long label = PositionOf(doc, " Permanent file updated");
  ASSERT_GT(label, 0);
  const CheckBox box{label - 1};
  ASSERT_EQ("PA_CheckboxUnchecked", box.Style(doc));
  desk.WaitForStill(window->client);

  // the box as drawn: its dark pixels where the picture's one character is
  const Box place = ScrolledTo(desk, *window, doc, box.at, box.at + 1);
  ASSERT_TRUE(place.Inside(window->client)) << desktop::ToString(place);
  const Box around{place.x - 2, place.y, place.w + 4, place.h};
  const Box drawn = Matching(desk.WaitForStill(around), around, Dark);
  ASSERT_FALSE(drawn.Empty()) << "the unchecked box is drawn";
  // the box's inside (the caret after it left out)
  const Box area{drawn.x + 2, drawn.y + 2, drawn.w - 4, drawn.h - 4};
  const int uncheckedInk = desktop::DarkPixels(desk.WaitForStill(area), {0, 0, area.w, area.h});
  desk.Save(desk.screen().Shot(window->client), "word-pictures-unchecked");

  const struct {
    const char* shot;
    const char* style;
  } clicks[] = {{"word-pictures-checked", "PA_CheckboxChecked"}, {"word-pictures-unchecked-again", "PA_CheckboxUnchecked"}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.style);
    desk.screen().Click(drawn.Center());
    EXPECT_TRUE(e2e::WaitUntil([&] { return box.Style(doc) == click.style; })) << box.Style(doc);
    // the practice aid leaves the caret after the new picture
    EXPECT_TRUE(e2e::WaitUntil([&] {
      com::Object sel = word.Get("Selection").ToObject();
      return sel.Get("Start").ToLong() == box.at + 1 && sel.Get("End").ToLong() == box.at + 1;
    }));
    const bool checked = std::string(click.style) == "PA_CheckboxChecked";
    // the screen shows the mark: the check's ink inside the box, then the empty box again
    int ink = 0;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      ink = desktop::DarkPixels(desk.WaitForStill(area), {0, 0, area.w, area.h});
      return checked ? ink > uncheckedInk + 8 : ink <= uncheckedInk + 4;
    })) << "the box is drawn " << (checked ? "checked" : "unchecked") << ": " << ink << " dark pixels inside, "
        << uncheckedInk << " unchecked";
    desk.Save(desk.screen().Shot(window->client), click.shot);
  }
  // the pictures replaced stay as deleted revisions (the audit program tracks changes); the text
  // stays as it was
  auto withoutPictures = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '\x01'), t.end());
    return t;
  };
  EXPECT_EQ(withoutPictures(text), withoutPictures(doc.Get("Content").ToObject().Get("Text").ToString()));

  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  doc.Call("Close", 0L);
  word.Call("Quit", 0L);
  doc = word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).empty(); })) << "Word ends";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

TEST(WordPictures, ATickmarkAtTheCaretIsDrawnRightOfTheLinesText) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = NewAuditProgram(desk, main);
  ASSERT_TRUE(window) << "Word shows the new audit program";
  com::Object word = RunningWord();
  ASSERT_FALSE(word.IsNothing());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  const std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  const long lineStart = PositionOf(doc, "Client: ");
  const long lineEnd = PositionOf(doc, "Engagement date: ") - 1;  // before the line break
  ASSERT_TRUE(lineStart >= 0 && lineEnd > lineStart);
  desk.WaitForStill(window->client);

  // the tickmark toolbar from the menu when it is not shown (the page moves down as it comes)
  if (desk.InHostNow("Word.Application", {"Kitra Tickmarks"}).Empty())
    desk.HostMenu("Word.Application", {"Menu Bar", "KZM", "Tickmarks Toolbar"});
  desk.WaitForStill(window->client);
  // the caret at the line's end: a click into its text, then End
  const Box line = ScrolledTo(desk, *window, doc, lineStart, lineEnd);
  ASSERT_TRUE(line.Inside(window->client)) << desktop::ToString(line);
  desk.screen().Click({line.x + 12, line.y + line.h / 2});
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == window->id; })) << "the click gives Word the keys";
  desk.screen().Keys("End");
  ASSERT_TRUE(e2e::WaitUntil([&] {
    com::Object sel = word.Get("Selection").ToObject();
    return sel.Get("Start").ToLong() == lineEnd && sel.Get("End").ToLong() == lineEnd;
  })) << "the caret at the end of the Client line";
  // the line's own room: the lines above and below it start at its edges
  const Box band{window->client.x, line.y, window->client.w - 24, line.h};
  const QImage before = desk.WaitForStill(band);
  const Box ink = Matching(before, band, Dark);
  ASSERT_FALSE(ink.Empty()) << "the line's text";
  EXPECT_TRUE(Matching(before, band, Coloured).Empty()) << "nothing coloured on the line yet";

  // its first button
  const Box button = ControlBox(word, {"Kitra Tickmarks", "#1"});
  ASSERT_FALSE(button.Empty()) << "the tickmark toolbar shows";
  com::Object shapes = doc.Get("Shapes").ToObject();
  const long count = shapes.Get("Count").ToLong();
  desk.screen().Click(button.Center());
  ASSERT_TRUE(e2e::WaitUntil([&] { return shapes.Get("Count").ToLong() == count + 1; })) << "a tickmark is placed";
  EXPECT_EQ(0, shapes.Call("Item", count + 1).ToObject().Get("Name").ToString().rfind("KZMTickmark_", 0));

  // its ink: on the line, right of the text's end, none over the text
  Box tick;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    tick = Matching(desk.WaitForStill(band), band, Coloured);
    return !tick.Empty();
  })) << "the tickmark is drawn on the line";
  desk.Save(desk.screen().Shot(window->client), "word-pictures-tickmark");
  EXPECT_GE(tick.x, ink.Right() - 1) << "the tickmark at " << desktop::ToString(tick) << ", the text at "
                                     << desktop::ToString(ink);
  EXPECT_LE(tick.x, ink.Right() + 4) << "where the caret was";
  EXPECT_EQ(text, doc.Get("Content").ToObject().Get("Text").ToString()) << "the text as it was";

  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  doc.Call("Close", 0L);
  word.Call("Quit", 0L);
  shapes = doc = word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).empty(); })) << "Word ends";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

}  // namespace
