// A window's frame from its Windows styles: title bar, close box, minimise and maximise boxes, and
// whether the user can size it.
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/controls.h"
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
  bool dialog;  // the window type: a dialog, else a window of its own
};

constexpr unsigned long WS_BORDER = 0x00800000;  // half of WS_CAPTION: a border, no title bar

const FrameCase kFrames[] = {
    {"system menu and caption", WS_CAPTION | WS_SYSMENU, false, true, true, false, false, true, true},
    {"caption without system menu", WS_CAPTION, false, true, false, false, false, true, true},
    {"boxes without system menu", WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, true, false, false, false, true, true},
    {"sizable with both boxes", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, false,
     true, true, true, true, false, false},
    {"minimise box only", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false, true, true, true, false, true, false},
    {"sizable, no boxes", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, false, true, true, false, false, false, true},
    {"border without title", WS_BORDER | WS_SYSMENU, true, false, false, false, false, true, true},
    {"no caption", 0, true, false, false, false, false, true, true},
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
    EXPECT_EQ(c.dialog ? Qt::Dialog : Qt::Window, w->windowType());
    EXPECT_TRUE(w->isVisible());
    f.Unload();
  }
}

// A form keeps its size (the window manager draws no sizing handle) unless its border style is
// sizable or it lays itself out again when resized.
TEST_F(WindowFrame, AFormIsOfAFixedSizeUnlessSizableOrResizeHandled) {
  const struct {
    const char* name;
    std::function<void(Form&)> make;
    bool fixed;
  } cases[] = {
      {"plain", [](Form&) {}, true},
      {"fixed dialog", [](Form& f) { SetBorderStyle(f, vbFixedDialog); }, true},
      {"sizable", [](Form& f) { SetBorderStyle(f, vbSizable); }, false},
      {"resize handler", [](Form& f) { OnFormResize(f, [] {}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Form f("frmFrame", "Frame");
    f.SetClientSize(300, 200);
    f.Load();
    c.make(f);
    f.Show(vbModeless);
    QWidget* w = f.widget();
    EXPECT_EQ(c.fixed, w->minimumSize() == w->maximumSize());
    f.SetClientSize(320, 210);
    EXPECT_EQ(QSize(320, 210), w->size()) << "the program's size holds either way";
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

// WS_EX_CLIENTEDGE: a 2 px sunken edge around the client area, which keeps its size and the
// controls' places; the window grows by the edge.
TEST_F(WindowFrame, AClientEdgeIsDrawnAroundTheClientArea) {
  Form f("frmEdge", "Edge");
  f.SetScaleMode(vbPixels);
  Control& button = f.AddControl(ControlKind::CommandButton, "cmdA", "A");
  f.SetClientSize(300, 200);
  f.Load();
  button.Let("Left", 10);
  button.Let("Top", 20);
  SetWindowStyle(f, WS_CAPTION);
  SetWindowExStyle(f, WS_EX_CLIENTEDGE);
  f.Show(vbModeless);
  QWidget* w = f.widget();
  EXPECT_EQ(QSize(304, 204), w->size());
  EXPECT_EQ(10, button.Get("Left").ToLong());
  EXPECT_EQ(20, button.Get("Top").ToLong());
  EXPECT_EQ(QPoint(12, 22), button.widget()->pos());
  button.Let("Left", 30);
  EXPECT_EQ(30, button.Get("Left").ToLong());
  EXPECT_EQ(32, button.widget()->x());
  f.SetClientSize(320, 210);
  EXPECT_EQ(QSize(324, 214), w->size());
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "still fixed";

  // the edge as Windows draws EDGE_SUNKEN: shadow and dark shadow above and left, highlight and
  // light below and right
  const QImage image = w->grab().toImage();
  const QPalette& pal = w->palette();
  struct Pixel {
    const char* where;
    QPoint at;
    QPalette::ColorRole role;
  };
  const Pixel kEdge[] = {
      {"outer top", {100, 0}, QPalette::Dark},         {"outer left", {0, 100}, QPalette::Dark},
      {"inner top", {100, 1}, QPalette::Shadow},       {"inner left", {1, 100}, QPalette::Shadow},
      {"outer bottom", {100, 213}, QPalette::Light},   {"outer right", {323, 100}, QPalette::Light},
      {"inner bottom", {100, 212}, QPalette::Midlight}, {"inner right", {322, 100}, QPalette::Midlight},
      {"client", {100, 2}, QPalette::Window},
  };
  for (const Pixel& p : kEdge) EXPECT_EQ(pal.color(p.role).rgb(), image.pixel(p.at)) << p.where;

  SetWindowExStyle(f, 0);
  EXPECT_EQ(QSize(320, 210), w->size());
  EXPECT_EQ(QPoint(30, 20), button.widget()->pos());
  EXPECT_EQ(pal.color(QPalette::Window).rgb(), w->grab().toImage().pixel(100, 0)) << "no edge";
  f.Unload();
}

}  // namespace
