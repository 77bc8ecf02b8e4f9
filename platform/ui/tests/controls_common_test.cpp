// The properties and events every control has: geometry in the form's ScaleMode, font, colours,
// alignment, selection, maximum length, focus and tab order, key events, control arrays.
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/formwindow.h"
#include "ui_test_support.h"
#include "vb/error.h"
#include "win/sysinfo.h"

namespace {

using ui::ControlKind;
using ui::Form;

using ui_test::ErrorOf;

// Each test creates the application and a temporary prefix.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

struct LetCase {
  ControlKind kind;
  const char* property;
  com::Variant value;
  com::Variant expected;  // Empty: the error below
  long error = 0;
};

// Every case runs twice: on a form at design and on a loaded form. Each case adds its own control,
// named c0, c1 and so on, so the names never collide on one form.
TEST_F(Controls, CommonPropertiesTakeTheirValuesOrGiveTheVbError) {
  const LetCase cases[] = {
      {ControlKind::Label, "Alignment", 2, static_cast<std::int16_t>(2)},
      {ControlKind::Label, "Alignment", 3, {}, 380},
      {ControlKind::CheckBox, "Alignment", 1, static_cast<std::int16_t>(1)},
      {ControlKind::CheckBox, "Alignment", 2, {}, 380},
      {ControlKind::CommandButton, "Alignment", 1, {}, 438},
      {ControlKind::Label, "WordWrap", true, true},
      {ControlKind::TextBox, "WordWrap", true, {}, 438},
      {ControlKind::Label, "AutoSize", true, true},
      {ControlKind::TextBox, "MaxLength", 5, 5},
      {ControlKind::TextBox, "MaxLength", -1, {}, 380},
      {ControlKind::TextBox, "ScrollBars", 2, static_cast<std::int16_t>(2)},
      {ControlKind::TextBox, "ScrollBars", 4, {}, 380},
      {ControlKind::TextBox, "MultiLine", true, true},
      {ControlKind::Label, "FontName", std::string("Tahoma"), std::string("Tahoma")},
      {ControlKind::Label, "FontSize", 8.0, 8.0},
      {ControlKind::Label, "FontSize", 0.0, {}, 380},
      {ControlKind::CommandButton, "FontBold", true, true},
      {ControlKind::Label, "ForeColor", 0x0000FF, 0x0000FF},
      {ControlKind::Label, "ForeColor", 0x1000000, {}, 380},
      {ControlKind::Label, "BackColor", static_cast<std::int32_t>(0x8000000F), static_cast<std::int32_t>(0x8000000F)},
      {ControlKind::Image, "ForeColor", 0, {}, 438},
      {ControlKind::TextBox, "TabStop", false, false},
      {ControlKind::Label, "TabStop", false, {}, 438},
      {ControlKind::Image, "TabIndex", 0, {}, 438},
      {ControlKind::Label, "Index", 1, {}, 383},
      {ControlKind::Label, "Width", -5, {}, 380},
  };
  for (bool loaded : {false, true}) {
    Form f("frmLet");
    f.SetScaleMode(ui::vbTwips);
    if (loaded) f.Load();
    int n = 0;
    for (const auto& c : cases) {
      // Window kinds are chosen at design: MultiLine and ScrollBars are read-only once loaded.
      bool designOnly = std::string(c.property) == "MultiLine" || std::string(c.property) == "ScrollBars";
      ui::Control& control = f.AddControl(c.kind, "c" + std::to_string(n++));
      SCOPED_TRACE(ui::KindName(c.kind) + "." + c.property + (loaded ? " loaded" : " at design"));
      long err = ErrorOf([&] { control.Let(c.property, c.value); });
      // The design-only check comes before the case's own error. A loaded ScrollBars of 4
      // therefore expects 383, not 380.
      if (loaded && designOnly) {
        EXPECT_EQ(err, 383);
      } else if (c.error) {
        EXPECT_EQ(err, c.error);
      } else {
        EXPECT_EQ(err, 0);
        // Comparing both the text and the Variant type means, for example, that an Alignment set
        // from an int must read back as a 16-bit integer.
        EXPECT_EQ(control.Get(c.property).ToString(), c.expected.ToString());
        EXPECT_EQ(control.Get(c.property).Type(), c.expected.Type());
      }
    }
  }
}

// In twips, 1500 maps to 100 pixels and 3000 to 200, which is 15 twips a pixel. In pixels, the
// values pass through unchanged.
TEST_F(Controls, GeometryIsInTheFormsScaleMode) {
  struct Case {
    int mode;
    int left, width;
    int pixelLeft, pixelWidth;
  };
  const Case cases[] = {{ui::vbTwips, 1500, 3000, 100, 200}, {ui::vbPixels, 100, 200, 100, 200}};
  for (const auto& c : cases) {
    Form f("frmScale");
    f.SetScaleMode(c.mode);
    ui::Control& l = f.AddControl(ControlKind::Label, "lbl", "x");
    l.Move(c.left, c.left, c.width, c.width);
    f.Load();
    EXPECT_EQ(l.widget()->x(), c.pixelLeft);
    EXPECT_EQ(l.widget()->width(), c.pixelWidth);
    EXPECT_EQ(l.Get("Left").ToLong(), c.left);
    EXPECT_EQ(l.Get("Width").ToLong(), c.width);
    // Top is also given in scale units: 3000 twips places the widget at y = 200 pixels.
    l.Let("Top", c.width);
    EXPECT_EQ(l.widget()->y(), c.pixelWidth);
    // a move to a place keeps the size, of a member loaded from its array's template too
    auto shown = [](const ui::Control& c) {
      const QRect r = c.widget()->geometry();
      return std::vector<int>{r.x(), r.y(), r.width(), r.height()};
    };
    // A move with two arguments keeps the size. In twips, Move(3000, 1500) gives the rectangle
    // (200, 100, 200, 200).
    l.Move(c.width, c.left);
    EXPECT_EQ(shown(l), (std::vector<int>{c.pixelWidth, c.pixelLeft, c.pixelWidth, c.pixelWidth}));
    // Member 1 takes its size from member 0, which is 200 by 100 pixels. Its two-argument move to
    // (200, 200) keeps that size.
    ui::Control& box = f.AddControlArray(ControlKind::TextBox, "txt", 0);
    box.Move(c.left, c.left, c.width, c.left);
    ui::Control& member = f.LoadMember("txt", 1);
    member.Move(c.width, c.width);
    EXPECT_EQ(shown(member), (std::vector<int>{c.pixelWidth, c.pixelWidth, c.pixelWidth, c.pixelLeft}));
  }
  Form f("frmScale");
  EXPECT_EQ(f.ScaleMode(), ui::vbTwips);  // as VB forms are
  // 2 is refused with 380.
  EXPECT_EQ(ErrorOf([&] { f.SetScaleMode(2); }), 380);
}

TEST_F(Controls, FontAndAlignmentReachTheWindow) {
  Form f("frmFont");
  ui::Control& l = f.AddControl(ControlKind::Label, "lbl", "Caption");
  l.Let("FontName", std::string("Tahoma"));
  l.Let("FontSize", 8);
  l.Let("FontBold", true);
  l.Let("Alignment", ui::vbCenter);
  l.Let("WordWrap", true);
  f.Load();
  auto* q = qobject_cast<QLabel*>(l.widget());
  ASSERT_TRUE(q);
  // QFontInfo reports the family actually matched, so this passes only if Tahoma is installed.
  EXPECT_EQ(QFontInfo(q->font()).family().toStdString(), "Tahoma");
  EXPECT_TRUE(q->font().bold());
  EXPECT_TRUE(q->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(q->wordWrap());
}

struct SelCase {
  const char* text;
  long start, length;
  const char* selText;  // the selection read back
  const char* replace;  // SelText assigned
  const char* after;    // Text after
  long caret;           // SelStart after
};

// Change is counted twice: once for SetText and once for the SelText assignment. Setting SelStart
// and SelLength raises none.
TEST_F(Controls, SelectionReadsAndReplacesText) {
  const SelCase cases[] = {
      {"Hello world", 6, 5, "world", "there", "Hello there", 11},
      {"Hello", 0, 0, "", ">", ">Hello", 1},
      {"Hello", 99, 3, "", "!", "Hello!", 6},  // past the end: at the end
      {"h\xc3\xa9llo", 1, 1, "\xc3\xa9", "e", "hello", 2},  // characters, not bytes
  };
  for (bool loaded : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (loaded ? " loaded" : ""));
      Form f("frmSel");
      ui::Control& t = f.AddControl(ControlKind::TextBox, "txt");
      if (loaded) f.Load();
      int changes = 0;
      t.OnChange([&] { ++changes; });
      t.SetText(c.text);
      t.Let("SelStart", static_cast<int>(c.start));
      t.Let("SelLength", static_cast<int>(c.length));
      EXPECT_EQ(t.Get("SelText").ToString(), c.selText);
      t.Let("SelText", std::string(c.replace));
      EXPECT_EQ(t.Text(), c.after);
      EXPECT_EQ(t.Get("SelStart").ToLong(), c.caret);
      EXPECT_EQ(t.Get("SelLength").ToLong(), 0);
      EXPECT_EQ(changes, 2);
      if (loaded) {
        auto* e = qobject_cast<QLineEdit*>(t.widget());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text().toStdString(), c.after);
      }
    }
  }
  Form f("frmSel");
  ui::Control& t = f.AddControl(ControlKind::TextBox, "txt");
  // A negative SelStart is refused with 380, even on a control that is not loaded.
  EXPECT_EQ(ErrorOf([&] { t.Let("SelStart", -1); }), 380);
}

TEST_F(Controls, MultiLineTextBoxesEndLinesInCrLfWithWindowsTabStops) {
  Form f("frmReport");
  f.SetScaleMode(ui::vbPixels);
  ui::Control& t = f.AddControl(ControlKind::TextBox, "txtReport");
  t.Let("MultiLine", true);
  t.Let("ScrollBars", ui::vbBoth);
  t.Move(0, 0, 300, 100);
  t.SetText("Product Directory\t\t\tC:\\Product\r\nSystem\r\n");
  f.Load();
  auto* e = qobject_cast<QPlainTextEdit*>(t.widget());
  ASSERT_TRUE(e);
  // The control holds CR LF, but the widget holds LF alone. The two line breaks make three blocks,
  // the last one empty.
  EXPECT_EQ(e->toPlainText().toStdString(), "Product Directory\t\t\tC:\\Product\nSystem\n");
  EXPECT_EQ(e->blockCount(), 3);
  // Every 32 dialog units of MS Sans Serif 8 (6 pixels a unit of 4).
  EXPECT_EQ(e->tabStopDistance(), 48.0);
  // A user's line break comes back as CR LF.
  int changes = 0;
  t.OnChange([&] { ++changes; });
  e->moveCursor(QTextCursor::End);
  // Text inserted into the widget with bare LF reads back with CR LF, and the single insert raises
  // one Change.
  e->insertPlainText("Next\nLine");
  EXPECT_EQ(t.Text(), "Product Directory\t\t\tC:\\Product\r\nSystem\r\nNext\r\nLine");
  EXPECT_EQ(changes, 1);
}

struct TypeCase {
  const char* typed;
  int maxLength;
  bool locked;
  const char* text;
  int keyPresses;
};

// KeyPress gets KeyAscii by reference. A digit becomes 0, which swallows it. A lower-case letter
// minus 32 becomes upper case ('a' 97 gives 'A' 65). Backspace (8) passes through untouched, so
// "ab\bc" gives AC after four presses.
TEST_F(Controls, TypingGoesThroughKeyPressWithKeyAsciiChangeable) {
  const TypeCase cases[] = {
      {"abc", 0, false, "ABC", 3},     // KeyPress makes letters upper case
      {"a1b2", 0, false, "AB", 4},     // and swallows digits (KeyAscii = 0)
      {"abcdef", 4, false, "ABCD", 6}, // MaxLength holds the typing, not the events
      {"ab\bc", 0, false, "AC", 4},    // Backspace deletes
      {"abc", 0, true, "", 3},         // Locked: events only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Form f("frmType");
    ui::Control& t = f.AddControl(ControlKind::TextBox, "txt");
    t.Let("MaxLength", c.maxLength);
    t.Let("Locked", c.locked);
    int presses = 0;
    t.OnKeyPress([&](int& k) {
      ++presses;
      if (k >= '0' && k <= '9') k = 0;
      if (k >= 'a' && k <= 'z') k -= 32;
    });
    f.Show();
    // MaxLength and Locked limit only what reaches the text: KeyPress is still raised for every
    // typed character.
    ui::automation::FormDriver(f).Type("txt", c.typed);
    EXPECT_EQ(t.Text(), c.text);
    EXPECT_EQ(presses, c.keyPresses);
    f.Unload();
  }
}

TEST_F(Controls, FocusFollowsTabIndexThroughTheAutomationInterface) {
  Form f("frmTab");
  std::vector<std::string> log;
  // The first letter picks the kind: l makes a label, c a command button, anything else a text
  // box. Each name is also its caption.
  const char* names[] = {"txtA", "txtB", "lblC", "cmdD", "txtE", "cmdOff"};
  for (const char* n : names) {
    ui::Control& c = f.AddControl(n[0] == 'l' ? ControlKind::Label : n[0] == 'c' ? ControlKind::CommandButton
                                                                                 : ControlKind::TextBox,
                                  n, n);
    c.OnGotFocus([&log, n] { log.push_back(std::string("+") + n); });
    c.OnLostFocus([&log, n] { log.push_back(std::string("-") + n); });
  }
  f["cmdOff"].SetEnabled(false);
  // txtE first; setting a TabIndex moves the others along.
  f["txtE"].Let("TabIndex", 0);
  EXPECT_EQ(f["txtA"].Get("TabIndex").ToLong(), 1);
  EXPECT_EQ(f["cmdOff"].Get("TabIndex").ToLong(), 5);
  f["txtB"].Let("TabStop", false);
  // Show gives the focus to txtE, the lowest TabIndex.
  f.Show();
  ui::automation::FormDriver d(f);
  EXPECT_EQ(d.FocusedControl(), "txtE");
  // Forward Tab goes txtE, txtA, cmdD, txtE, txtA, skipping txtB (no tab stop), lblC (a label) and
  // cmdOff (disabled). Shift+Tab from txtA then goes back to txtE.
  const char* expected[] = {"txtA", "cmdD", "txtE", "txtA"};  // label, no tab stop and disabled skipped
  for (const char* e : expected) {
    d.Tab();
    EXPECT_EQ(d.FocusedControl(), e);
  }
  d.Tab(true);
  EXPECT_EQ(d.FocusedControl(), "txtE");
  // Each move raises LostFocus on the old control before GotFocus on the new one. The first +txtE
  // comes from Show.
  EXPECT_EQ(log, (std::vector<std::string>{"+txtE", "-txtE", "+txtA", "-txtA", "+cmdD", "-cmdD", "+txtE", "-txtE",
                                           "+txtA", "-txtA", "+txtE"}));
  // A click gives a control without tab stop the focus; a label, a disabled or hidden one cannot.
  d.Focus("txtB");
  EXPECT_EQ(d.FocusedControl(), "txtB");
  // A label or a disabled control cannot be focused and raises 5. A hidden one does the same, and
  // an unknown name raises 730.
  for (const char* n : {"lblC", "cmdOff"}) EXPECT_EQ(ErrorOf([&] { d.Focus(n); }), 5) << n;
  f["txtA"].SetVisible(false);
  EXPECT_EQ(ErrorOf([&] { d.Focus("txtA"); }), 5);
  EXPECT_EQ(ErrorOf([&] { d.Focus("txtNone"); }), 730);
  f.Unload();
}

TEST_F(Controls, ControlArraysLoadUnloadAndRaiseEventsWithIndex) {
  Form f("frmArray");
  f.SetScaleMode(ui::vbPixels);
  ui::Control& first = f.AddControlArray(ControlKind::CommandButton, "cmdTick", 0, "Tick");
  first.Let("Tag", std::string("t"));
  first.Move(10, 20, 60, 24);
  std::vector<int> clicks;
  first.OnArrayClick([&](int index) { clicks.push_back(index); });
  f.AddControl(ControlKind::Label, "lblPlain", "plain");
  f.Show();
  ui::automation::FormDriver d(f);

  // The loaded member copies Caption, Tag and position from member 0.
  ui::Control& third = f.LoadMember("cmdTick", 2);
  EXPECT_EQ(third.Index(), 2);
  EXPECT_EQ(third.Caption(), "Tick");
  EXPECT_EQ(third.Get("Tag").ToString(), "t");
  EXPECT_FALSE(third.Visible());  // loaded members start hidden
  EXPECT_EQ(third.Get("Left").ToLong(), 10);
  d.Set("cmdTick(2)", "Visible", true);
  d.Set("cmdTick(2)", "Caption", std::string("Third"));
  d.Press("cmdTick(2)");
  d.Press("cmdTick(0)");
  // The lower-case name still finds the member, so the lookup ignores case. OnArrayClick, set once
  // on member 0, receives every member's index.
  d.Press("cmdtick(2)");
  EXPECT_EQ(clicks, (std::vector<int>{2, 0, 2}));
  EXPECT_EQ(d.Caption("cmdTick(2)"), "Third");
  EXPECT_EQ(d.Get("cmdTick(2)", "Index").ToLong(), 2);
  // The array counts two members, indexes 0 and 2, because 1 is a gap.
  EXPECT_EQ(f.Members("cmdTick").size(), 2u);

  struct Bad {
    std::function<void()> call;
    long error;
  };
  const Bad bad[] = {
      {[&] { d.Get("cmdTick(1)", "Caption"); }, 340},      // a gap in the array
      {[&] { d.Get("cmdNone", "Caption"); }, 730},         // no such control
      {[&] { d.Get("cmdTick(0)", "NoSuchThing"); }, 438},  // no such property
      {[&] { d.Get("lblPlain", "Index"); }, 343},          // not an array
      {[&] { f.LoadMember("cmdTick", 2); }, 360},          // loaded already
      {[&] { f.LoadMember("lblPlain", 1); }, 343},
      {[&] { f.LoadMember("cmdNone", 1); }, 730},
      {[&] { f.UnloadMember("cmdTick", 0); }, 362},        // made at design
      {[&] { f.UnloadMember("cmdTick", 5); }, 340},
      {[&] { f.AddControlArray(ControlKind::CommandButton, "cmdTick", 0); }, 360},
  };
  // The entry's position is printed with a failure so the failing call can be found.
  for (std::size_t i = 0; i < std::size(bad); ++i) EXPECT_EQ(ErrorOf(bad[i].call), bad[i].error) << i;

  d.Focus("cmdTick(2)");
  EXPECT_EQ(d.FocusedControl(), "cmdTick(2)");
  f.UnloadMember("cmdTick", 2);
  // Unloading the member that has the focus leaves no control focused. Its name then fails like a
  // gap, with 340.
  EXPECT_EQ(d.FocusedControl(), "");
  EXPECT_EQ(ErrorOf([&] { d.Press("cmdTick(2)"); }), 340);
  // Unloaded members can be loaded again.
  EXPECT_EQ(f.LoadMember("cmdTick", 2).Caption(), "Tick");
  f.Unload();
}

TEST_F(Controls, StartUpPositionCentresOnTheScreen) {
  int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
  ASSERT_GT(sw, 0);
  struct Case {
    int position;
    bool centred;
  };
  // Screen and Owner both centre, since this form has no owner. Manual keeps the position set
  // before Show.
  for (const Case& c : {Case{ui::vbStartUpScreen, true}, Case{ui::vbStartUpOwner, true}, Case{ui::vbStartUpManual, false}}) {
    SCOPED_TRACE(c.position);
    Form f("frmCentre");
    f.SetClientSize(200, 100);
    f.SetStartUpPosition(c.position);  // without an owner, centred on the screen
    f.Load();
    // The move before Show tells the cases apart. Centring cases must override it; Manual must
    // keep it.
    f.widget()->move(3, 4);
    f.Show();
    QRect r = f.widget()->frameGeometry();
    if (c.centred) {
      // A tolerance of one pixel allows for halving odd sizes.
      EXPECT_NEAR(r.center().x(), sw / 2, 1);
      EXPECT_NEAR(r.center().y(), sh / 2, 1);
    } else {
      EXPECT_EQ(r.topLeft(), QPoint(3, 4));
    }
    f.Unload();
  }
  Form f("frmCentre");
  // 4 is refused with 380.
  EXPECT_EQ(ErrorOf([&] { f.SetStartUpPosition(4); }), 380);
}

}  // namespace

namespace {

// The rows of a picture that hold dark pixels, in runs: one run per line of text.
struct Ink {
  // Counts runs of consecutive rows that hold at least one pixel darker than mid grey. For
  // example, dark rows 3-10 and 14-20 give 2 lines.
  int lines = 0;
  // Stays -1 when no dark pixel is found.
  int right = -1;  // the rightmost dark column
};
// Columns left of fromX are never scanned, so their ink counts toward neither lines nor right.
Ink InkOf(const QImage& image, int fromX) {
  Ink ink;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    bool dark = false;
    for (int x = fromX; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        dark = true;
        ink.right = std::max(ink.right, x);
      }
    }
    if (dark && !inLine) ++ink.lines;
    inLine = dark;
  }
  return ink;
}

TEST_F(Controls, ACheckBoxWrapsItsCaptionWithinItsWidthAndTakesClicksOnIt) {
  Form f("frmCheck");
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(300, 200);
  ui::Control& check = f.AddControl(ControlKind::CheckBox, "chkShare",
                                    "Check this box ONLY  if you want the Client Name and Engagement Date in these "
                                    "documents to be DIFFERENT");
  check.Move(10, 10, 150, 60);
  ui::Control& one = f.AddControl(ControlKind::CheckBox, "chkOne", "Short");
  one.Move(10, 100, 150, 20);
  f.Load();
  // The font is set after Load and before Show, so the wrapped layout measured below uses Tahoma
  // 8.
  ui::SetFormFont(f, "Tahoma", 8);
  f.Show();
  QWidget* w = check.widget();
  // Scanning starts past the indicator's width plus a margin, so the box's own frame is not
  // counted as text.
  const int indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 2;
  const Ink wrapped = InkOf(w->grab().toImage(), indicator + 2);
  EXPECT_GE(wrapped.lines, 3) << "the caption wraps over several lines";
  // The rightmost ink must stop before the last column, which shows that the caption wraps instead
  // of being clipped.
  EXPECT_LT(wrapped.right, w->width() - 1) << "and ends inside the box";
  EXPECT_EQ(1, InkOf(one.widget()->grab().toImage(), indicator + 2).lines) << "a short caption is one line";
  // The wrapped check box asks for more height at its width than the one-line check box does.
  EXPECT_GT(w->heightForWidth(w->width()), one.widget()->heightForWidth(one.widget()->width()));
  // a click on the caption's last line checks the box
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 20, w->height() - 8));
  EXPECT_EQ(1, check.Get("Value").ToLong());
  f.Unload();
}

}  // namespace
