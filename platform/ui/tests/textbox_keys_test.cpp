// Text boxes at the keyboard and the mouse: real Qt key and mouse events on the shown widget, and
// what the control then holds (Text, SelStart, SelLength, Change, the machine's clipboard).
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "vb/clipboard.h"

namespace {

class TextBoxKeys : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

// One user step at the widget.
struct Step {
  enum Kind { Key, Type, ClickAt, ShiftClickAt, Let } kind;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  std::string text;  // typed text, or the property of Let
  int value = 0;     // the caret position to click at, or the value of Let
};
Step K(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {Step::Key, key, mods, {}, 0}; }
Step T(std::string text) { return {Step::Type, Qt::Key_unknown, Qt::NoModifier, std::move(text), 0}; }
Step Click(int at) { return {Step::ClickAt, Qt::Key_unknown, Qt::NoModifier, {}, at}; }
Step ShiftClick(int at) { return {Step::ShiftClickAt, Qt::Key_unknown, Qt::ShiftModifier, {}, at}; }
Step Let(std::string property, int value) { return {Step::Let, Qt::Key_unknown, Qt::NoModifier, std::move(property), value}; }

// A point of a line edit where a click puts the caret at that position.
QPoint PointOf(QLineEdit* e, int position) {
  for (int x = 0; x < e->width(); ++x) {
    QPoint p(x, e->height() / 2);
    if (e->cursorPositionAt(p) == position) return p;
  }
  ADD_FAILURE() << "no point for position " << position;
  return {};
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Step> steps;
  std::string expectText;
  long expectStart, expectLength;
  int expectChanges;
  std::string clipboardBefore = "clip";
  std::string expectClipboard = "clip";
  bool multiLine = false;
  long maxLength = 0;
  bool locked = false;
  std::string passwordChar = {};
  bool upperCaseKeyPress = false;
};

TEST_F(TextBoxKeys, KeysAndMouseEditAsAWindowsEditBox) {
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  const Case cases[] = {
      {"the caret keys move where typing goes", "abcdef", {K(Qt::Key_Home), K(Qt::Key_Right), K(Qt::Key_Right), T("X")},
       "abXcdef", 3, 0, 1},
      {"End, then each character is one edit", "abcdef", {K(Qt::Key_End), T("yz")}, "abcdefyz", 8, 0, 2},
      {"Delete removes the next character", "abcdef", {K(Qt::Key_Home), K(Qt::Key_Delete)}, "bcdef", 0, 0, 1},
      {"Backspace removes the one before the caret", "abcdef", {K(Qt::Key_End), K(Qt::Key_Left), K(Qt::Key_Backspace)},
       "abcdf", 4, 0, 1},
      {"Shift with the caret keys selects", "abcdef", {K(Qt::Key_Home), K(Qt::Key_Right), K(Qt::Key_End, shift)},
       "abcdef", 1, 5, 0},
      {"typing replaces the selection", "abcdef",
       {K(Qt::Key_Home), K(Qt::Key_Right, shift), K(Qt::Key_Right, shift), K(Qt::Key_Right, shift), T("Z")}, "Zdef", 1,
       0, 1},
      {"Ctrl+A and Ctrl+C copy all", "abcdef", {K(Qt::Key_A, ctrl), K(Qt::Key_C, ctrl)}, "abcdef", 0, 6, 0, "clip",
       "abcdef"},
      {"Ctrl+X cuts the selection", "abcdef", {K(Qt::Key_Home), K(Qt::Key_End, shift), K(Qt::Key_Left, shift),
       K(Qt::Key_X, ctrl)}, "f", 0, 0, 1, "clip", "abcde"},
      {"Ctrl+V pastes at the caret", "abcdef", {K(Qt::Key_Home), K(Qt::Key_Right), K(Qt::Key_V, ctrl)}, "a12bcdef", 3, 0,
       1, "12", "12"},
      {"Ctrl+Insert copies, Shift+Insert pastes, Shift+Delete cuts", "abcdef",
       {K(Qt::Key_Home), K(Qt::Key_Right, shift), K(Qt::Key_Insert, ctrl), K(Qt::Key_End), K(Qt::Key_Insert, shift),
        K(Qt::Key_Left, shift), K(Qt::Key_Delete, shift)},
       "abcdef", 6, 0, 2, "clip", "a"},
      {"a single line pastes up to the line break", "ab", {K(Qt::Key_End), K(Qt::Key_V, ctrl)}, "ab12", 4, 0, 1,
       "12\r\n34", "12\r\n34"},
      {"other Ctrl keys change nothing", "abcdef", {K(Qt::Key_Home), K(Qt::Key_K, ctrl), K(Qt::Key_U, ctrl)}, "abcdef",
       0, 0, 0},
      {"MaxLength refuses typing past it and cuts a paste", "abcdef",
       {K(Qt::Key_End), T("x"), K(Qt::Key_Home), K(Qt::Key_V, ctrl), T("y")}, "1abcdefx", 1, 0, 2, "123", "123", false,
       8},
      {"Locked takes no edit, copying works", "abcdef",
       {K(Qt::Key_End), T("x"), K(Qt::Key_Backspace), K(Qt::Key_Home), K(Qt::Key_Delete), K(Qt::Key_V, ctrl),
        K(Qt::Key_A, ctrl), K(Qt::Key_C, ctrl), K(Qt::Key_X, ctrl)},
       "abcdef", 0, 6, 0, "clip", "abcdef", false, 0, true},
      {"a password box never gives its text to the clipboard", "secret",
       {K(Qt::Key_A, ctrl), K(Qt::Key_C, ctrl), K(Qt::Key_X, ctrl), K(Qt::Key_End), T("!")}, "secret!", 7, 0, 1, "clip",
       "clip", false, 0, false, "*"},
      {"KeyPress may change the character typed", "ab", {K(Qt::Key_End), T("cd")}, "abCD", 4, 0, 2, "clip", "clip",
       false, 0, false, "", true},
      {"a click places the caret", "abcdef", {Click(2), T("X")}, "abXcdef", 3, 0, 1},
      {"Shift+click selects from the caret", "abcdef", {Click(1), ShiftClick(4)}, "abcdef", 1, 3, 0},
      {"SelStart and SelLength set by code select in the widget", "abcdef", {Let("SelStart", 2), Let("SelLength", 2),
       T("Q")}, "abQef", 3, 0, 1},
      {"a single line does not take Enter", "abc", {K(Qt::Key_End), K(Qt::Key_Return)}, "abc", 3, 0, 0},
      {"MultiLine: Enter breaks the line, which counts two", "ab", {K(Qt::Key_End), K(Qt::Key_Return), T("c")},
       "ab\r\nc", 5, 0, 2, "clip", "clip", true},
      {"MultiLine: the caret keys cross lines", "ab\r\ncd",
       {K(Qt::Key_End, ctrl), K(Qt::Key_Up), K(Qt::Key_End), K(Qt::Key_Delete), K(Qt::Key_Home, shift)}, "abcd", 0, 2,
       1, "clip", "clip", true},
      {"MultiLine: a pasted line break stays CR LF", "", {K(Qt::Key_V, ctrl), K(Qt::Key_Left, shift)}, "1\r\n2", 3, 1, 1,
       "1\n2", "1\n2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Form f("frmSaveFolderDialog");
    f.SetScaleMode(ui::vbPixels);
    f.SetClientSize(400, 200);
    ui::Control& box = f.AddControl(ui::ControlKind::TextBox, "txtDocumentFolder");
    box.Move(10, 10, 300, c.multiLine ? 120 : 24);
    box.Let("MultiLine", c.multiLine);
    box.Let("MaxLength", static_cast<std::int32_t>(c.maxLength));
    box.Let("Locked", c.locked);
    if (!c.passwordChar.empty()) box.Let("PasswordChar", c.passwordChar);
    box.SetText(c.text);
    int changes = 0;
    box.OnChange([&] { ++changes; });
    if (c.upperCaseKeyPress)
      box.OnKeyPress([](int& keyAscii) {
        if (keyAscii >= 'a' && keyAscii <= 'z') keyAscii -= 32;
      });
    vb::Clipboard().SetText(c.clipboardBefore);
    f.Show();
    QWidget* w = box.widget();
    ASSERT_NE(nullptr, w);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Key: QTest::keyClick(w, s.key, s.mods); break;
        case Step::Type: QTest::keyClicks(w, QString::fromStdString(s.text)); break;
        case Step::ClickAt:
        case Step::ShiftClickAt: {
          auto* e = qobject_cast<QLineEdit*>(w);
          ASSERT_NE(nullptr, e);
          QTest::mouseClick(e, Qt::LeftButton, s.mods, PointOf(e, s.value));
          break;
        }
        case Step::Let: box.Let(s.text, s.value); break;
      }
    }
    EXPECT_EQ(c.expectText, box.Text());
    EXPECT_EQ(c.expectStart, box.Get("SelStart").ToLong());
    EXPECT_EQ(c.expectLength, box.Get("SelLength").ToLong());
    EXPECT_EQ(c.expectChanges, changes);
    EXPECT_EQ(c.expectClipboard, vb::Clipboard().GetText());
    // The widget shows what the control holds.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      QString shown = c.passwordChar.empty() ? QString::fromStdString(c.expectText)
                                             : QString(static_cast<int>(c.expectText.size()), QLatin1Char('*'));
      EXPECT_EQ(shown.toStdString(), e->displayText().toStdString());
    } else {
      EXPECT_EQ(QString::fromStdString(c.expectText).replace("\r\n", "\n").toStdString(),
                static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString());
    }
  }
}

}  // namespace
