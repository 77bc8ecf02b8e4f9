// A window's frame from its Windows styles: title bar, close box, minimise and maximise boxes, and
// whether the user can size it.
#include <QWidget>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/forms.h"

namespace {

using namespace ui;

class WindowFrame : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

struct FrameCase {
  const char* name;
  unsigned long style;
  bool frameless, title, close, minimize, maximize, fixed;
};

constexpr unsigned long WS_BORDER = 0x00800000;  // half of WS_CAPTION: a border, no title bar

const FrameCase kFrames[] = {
    {"system menu and caption", WS_CAPTION | WS_SYSMENU, false, true, true, false, false, true},
    {"caption without system menu", WS_CAPTION, false, true, false, false, false, true},
    {"boxes without system menu", WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, true, false, false, false, true},
    {"sizable with both boxes", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, false,
     true, true, true, true, false},
    {"minimise box only", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false, true, true, true, false, true},
    {"sizable, no boxes", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, false, true, true, false, false, false},
    {"border without title", WS_BORDER | WS_SYSMENU, true, false, false, false, false, true},
    {"no caption", 0, true, false, false, false, false, true},
};

TEST_F(WindowFrame, StylesGiveTheBoxesAndFrameWindowsDraws) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    Form f("frmFrame", "Frame");
    f.SetClientSize(300, 200);
    f.Load();
    SetWindowStyle(f, c.style);
    f.Show(vbModeless);
    QWidget* w = f.widget();
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(c.frameless, flags.testFlag(Qt::FramelessWindowHint));
    if (!c.frameless) {
      EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "only the hints given are drawn";
    }
    EXPECT_EQ(c.title, flags.testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(c.close, flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(c.close, flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(c.minimize, flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(c.maximize, flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(c.fixed, w->minimumSize() == w->maximumSize()) << "a frame the user cannot size";
    EXPECT_EQ(QSize(300, 200), w->size());
    EXPECT_TRUE(w->isVisible());
    f.Unload();
  }
}

TEST_F(WindowFrame, AFixedFrameTakesTheProgramsSizesAndASizableOneLetsGo) {
  Form f("frmFrame", "Frame");
  f.SetClientSize(300, 200);
  f.Load();
  f.Show(vbModeless);
  SetWindowStyle(f, WS_CAPTION);
  QWidget* w = f.widget();
  EXPECT_TRUE(w->isVisible()) << "a shown window stays shown";
  f.SetClientSize(320, 210);
  EXPECT_EQ(QSize(320, 210), w->size());
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  SetFormWidth(f, PixelsToTwips(w->frameGeometry().width() + 20));
  EXPECT_EQ(340, w->width());
  EXPECT_EQ(w->minimumSize(), w->maximumSize());

  SetWindowStyle(f, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  EXPECT_NE(w->minimumSize(), w->maximumSize());
  w->resize(200, 100);
  EXPECT_EQ(QSize(200, 100), w->size());
  f.Unload();
}

}  // namespace
