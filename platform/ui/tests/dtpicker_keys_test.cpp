// The date picker at the keyboard and the mouse: real Qt key and mouse events on the shown window,
// and what the control then holds (Text, Value, the Change events), as the common control takes
// them: fields filled digit by digit, the separator and the arrows moving between them, Up/Down and
// Home/End on the selected field, the drop-down calendar.
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/dtpicker.h"
#include "ui/forms.h"
#include "vb/datetime.h"

namespace {

class DTPickerKeys : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

com::Variant D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return com::Date::FromParts(y, m, d, h, mi, s); }

// One user step at the picker's window.
struct Step {
  enum Kind { Key, Type, Click, Leave } kind;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  std::string text;
  enum At { First, Last, Button } at = First;
};
Step K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {Step::Key, key, mods, {}}; }
Step T(std::string text) { return {Step::Type, Qt::Key_unknown, Qt::NoModifier, std::move(text)}; }
// A click on the first field (the left end of the text), the last (right of the text) or the button.
Step Click(Step::At at) { return {Step::Click, Qt::Key_unknown, Qt::NoModifier, {}, at}; }
// The focus goes to another control.
Step Leave() { return {Step::Leave, Qt::Key_unknown, Qt::NoModifier, {}}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string text;  // Text afterwards
  com::Variant value;
  int changes;
  com::Variant start = D(2026, 12, 16);
  int format = ui::dtpShortDate;
  com::Variant min = com::Variant(), max = com::Variant();
  bool dropped = false;  // the calendar shows afterwards
};

QWidget* KeyTarget(QWidget* picker) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
  return picker;
}

TEST_F(DTPickerKeys, TypedDatesArrowsAndTheCalendarAsTheCommonControl) {
  const Qt::KeyboardModifiers alt = Qt::AltModifier, keypad = Qt::KeypadModifier;
  const Case cases[] = {
      // a second digit completes the month and the day; the separator after it is the move made
      {"12/31/2026 typed into the month", {Click(Step::First), T("12/31/2026")}, "12/31/2026", D(2026, 12, 31), 4},
      {"a first digit that starts no two-digit value completes the field", {Click(Step::First), T("3/5/2027")},
       "3/5/2027", D(2027, 3, 5), 3},
      {"the separator completes a one-digit month", {Click(Step::First), T("1/15/2027")}, "1/15/2027",
       D(2027, 1, 15), 4},
      {"day 31 of a 30-day month is its last day", {Click(Step::First), T("4/31/2027")}, "4/30/2027",
       D(2027, 4, 30), 4},
      {"a month of 13 is refused: the 1 stays, the next digit starts again", {Click(Step::First), T("1329")},
       "2/9/2026", D(2026, 2, 9), 3},
      {"a two-digit year is read 2000-2029 when the field is left", {Click(Step::First), T("1/15/27"), K(Qt::Key_Right)},
       "1/15/2027", D(2027, 1, 15), 4},
      {"and 1930-1999", {Click(Step::First), T("6/1/98"), K(Qt::Key_Left)}, "6/1/1998", D(1998, 6, 1), 3},
      {"Enter takes the year typed so far", {Click(Step::First), T("1/15/27"), K(Qt::Key_Return)}, "1/15/2027",
       D(2027, 1, 15), 4},
      {"so does the focus leaving", {Click(Step::First), T("1/15/27"), Leave()}, "1/15/2027", D(2027, 1, 15), 4},
      {"the year is refused outside MinDate..MaxDate", {Click(Step::Last), T("2027"), K(Qt::Key_Up)}, "12/16/2026",
       D(2026, 12, 16), 0, D(2026, 12, 16), ui::dtpShortDate, D(2026, 1, 1), D(2026, 12, 31)},
      // Up and Down keep the field selected
      {"Up, Up, Down on the year", {Click(Step::Last), K(Qt::Key_Up), K(Qt::Key_Up), K(Qt::Key_Down)}, "12/16/2027",
       D(2027, 12, 16), 3},
      {"digits after Up go to the same field", {Click(Step::Last), K(Qt::Key_Up), T("2030")}, "12/16/2030",
       D(2030, 12, 16), 2},
      {"the month wraps without carrying into the year", {Click(Step::First), K(Qt::Key_Up)}, "1/16/2026",
       D(2026, 1, 16), 1},
      {"a day past the new month's end is its last", {Click(Step::First), K(Qt::Key_Up)}, "2/28/2026", D(2026, 2, 28), 1,
       D(2026, 1, 31)},
      {"keypad + and - step too", {Click(Step::First), K(Qt::Key_Right), K(Qt::Key_Plus, keypad),
       K(Qt::Key_Plus, keypad), K(Qt::Key_Minus, keypad)}, "12/17/2026", D(2026, 12, 17), 3},
      {"Home and End give the field its lowest and highest value",
       {Click(Step::First), K(Qt::Key_Home), K(Qt::Key_Right), K(Qt::Key_End), K(Qt::Key_Right), K(Qt::Key_Home)},
       "1/31/1601", D(1601, 1, 31), 3},
      {"Left from the first field wraps to the last", {Click(Step::First), K(Qt::Key_Left), T("2030")}, "12/16/2030",
       D(2030, 12, 16), 1},
      {"Right from the last wraps to the first", {Click(Step::Last), K(Qt::Key_Right), T("5")}, "5/16/2026",
       D(2026, 5, 16), 1},
      {"a separator with nothing typed moves on", {Click(Step::First), T("/9")}, "12/9/2026", D(2026, 12, 9), 1},
      {"the long date: names follow the fields",
       {Click(Step::First), K(Qt::Key_Right), T("35, 2027")}, "Friday, March 05, 2027", D(2027, 3, 5), 3,
       D(2026, 12, 16), ui::dtpLongDate},
      {"the time: hour, minute and AM/PM", {Click(Step::First), T("9:05"), K(Qt::Key_Right), T("A")}, "9:05:00 AM",
       D(2026, 12, 16, 9, 5, 0), 4, D(2026, 12, 16, 14, 30, 0), ui::dtpTime},
      // the calendar
      {"F4 drops the calendar; a key moves its day and Enter picks it",
       {Click(Step::First), K(Qt::Key_F4), K(Qt::Key_Right), K(Qt::Key_Return)}, "12/17/2026", D(2026, 12, 17), 1},
      {"Alt+Down drops it; Escape closes it unchanged", {Click(Step::First), K(Qt::Key_Down, alt), K(Qt::Key_Right),
       K(Qt::Key_Escape)}, "12/16/2026", D(2026, 12, 16), 0},
      {"the button drops it", {Click(Step::Button)}, "12/16/2026", D(2026, 12, 16), 0, D(2026, 12, 16),
       ui::dtpShortDate, com::Variant(), com::Variant(), true},
      {"a day picked keeps the time of day", {Click(Step::Button), K(Qt::Key_Down), K(Qt::Key_Return)},
       "12/23/2026", D(2026, 12, 23, 14, 30, 0), 1, D(2026, 12, 16, 14, 30, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Form f("frmProfile");
    f.SetScaleMode(ui::vbPixels);
    f.SetClientSize(400, 200);
    ui::Control& p = f.AddControl(ui::ControlKind::DTPicker, "dtEngagement");
    p.Move(10, 10, 160, 22);
    ui::Control& other = f.AddControl(ui::ControlKind::TextBox, "txtClientName");
    other.Move(10, 50, 160, 22);
    if (!c.min.IsEmpty()) p.Let("MinDate", c.min);
    if (!c.max.IsEmpty()) p.Let("MaxDate", c.max);
    p.Let("Format", c.format);
    p.Let("Value", c.start);
    int changes = 0;
    // a form's code that reads the value and sets it again at each change disturbs no typing
    p.OnChange([&] {
      ++changes;
      p.Let("Value", p.Get("Value"));
      p.Let("Format", c.format);
    });
    f.Show();
    f.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.widget()));
    p.SetFocus();
    QWidget* w = p.widget();
    ASSERT_NE(nullptr, w);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Key: QTest::keyClick(KeyTarget(w), s.key, s.mods); break;
        case Step::Type: QTest::keyClicks(KeyTarget(w), QString::fromStdString(s.text)); break;
        case Step::Click: {
          const int x = s.at == Step::First ? 6 : s.at == Step::Last ? w->width() / 2 + 20 : w->width() - 6;
          QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, w->height() / 2));
          break;
        }
        case Step::Leave: other.SetFocus(); break;
      }
    }
    EXPECT_EQ(c.text, p.Get("Text").ToString());
    EXPECT_EQ(c.value.ToDate().serial, p.Get("Value").ToDate().serial) << p.Get("Value").ToString();
    EXPECT_EQ(vb::Year(c.value.ToDate().serial), p.Get("Year").ToLong());
    EXPECT_EQ(vb::Month(c.value.ToDate().serial), p.Get("Month").ToLong());
    EXPECT_EQ(vb::Day(c.value.ToDate().serial), p.Get("Day").ToLong());
    EXPECT_EQ(c.changes, changes);
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(c.dropped, popup != nullptr);
    if (popup) popup->close();
    f.Unload();
  }
}

// With a check box: Space and a click on the box tick and untick it (Value Null, Text empty);
// the fields take no keys while it is unticked.
TEST_F(DTPickerKeys, TheCheckBoxTicksWithSpaceAndAClick) {
  ui::Form f("frmProfile");
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(400, 200);
  ui::Control& p = f.AddControl(ui::ControlKind::DTPicker, "dtEngagement");
  p.Move(10, 10, 160, 22);
  p.Let("CheckBox", true);
  p.Let("Value", D(2026, 12, 16));
  int changes = 0;
  p.OnChange([&] { ++changes; });
  f.Show();
  p.SetFocus();
  QWidget* w = p.widget();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_TRUE(p.Get("Value").IsNull());
  EXPECT_EQ("", p.Get("Text").ToString());
  QTest::keyClicks(w, "3");
  QTest::keyClick(w, Qt::Key_Up);
  EXPECT_TRUE(p.Get("Value").IsNull());
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));  // the box
  EXPECT_EQ("12/16/2026", p.Get("Text").ToString());
  QTest::keyClicks(w, "3");
  EXPECT_EQ("3/16/2026", p.Get("Text").ToString());
  EXPECT_EQ(3, changes);
  f.Unload();
}

}  // namespace
