// Buttons drawn by their Style: the face, the caption or both, on a toolbar and in a menu, read
// from the drawn pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "bars_path.h"
#include "office/command_bars_widget.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/icons.h"
#include "win/drawing.h"

using com::Named;
using com::Object;
using office::CommandBars;
using office::Host;

namespace {

// Packed DIBs, bottom-up as bitmaps are stored: 24 bits, and a 1-bit mask (black, white).
std::string Dib(const QImage& image, int bits) {
  const int w = image.width(), h = image.height();
  const int stride = ((w * bits + 31) / 32) * 4;
  win::BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = static_cast<win::WORD>(bits);
  header.biSizeImage = static_cast<win::DWORD>(stride * h);
  std::string out(reinterpret_cast<const char*>(&header), 40);
  if (bits == 1) out += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      if (bits == 24) {
        row[x * 3] = static_cast<char>(qBlue(p)), row[x * 3 + 1] = static_cast<char>(qGreen(p));
        row[x * 3 + 2] = static_cast<char>(qRed(p));
      } else if (qRed(p) > 128) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out += row;
  }
  return out;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 160, 0), kBlue = qRgb(0, 0, 255), kMagenta = qRgb(255, 0, 255);

// A face of four quadrants (red, green / blue, magenta) at size x size; its mask white on the
// magenta quadrant.
QImage Quadrants(int size) {
  QImage face(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool right = x >= size / 2, low = y >= size / 2;
      face.setPixel(x, y, !low ? (right ? kGreen : kRed) : (right ? kMagenta : kBlue));
    }
  return face;
}
QImage MaskOf(const QImage& face) {
  QImage mask(face.size(), QImage::Format_RGB32);
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x)
      mask.setPixel(x, y, face.pixel(x, y) == kMagenta ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  return mask;
}

// What an area of the drawn pixels shows: coloured pixels (a face: the glyphs and the pasted faces
// are of saturated colours) and text (dark grey pixels), with where each lies.
struct Seen {
  QRect face, text;
  int textLines = 0;
};
Seen Look(const QImage& image, const QRect& area) {
  Seen s;
  int faceCount = 0, textCount = 0;
  std::vector<bool> textRow(static_cast<std::size_t>(area.height()), false);
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
      if (hi - lo > 80) {
        ++faceCount;
        s.face |= QRect(x, y, 1, 1);
      } else if (hi < 110) {
        ++textCount;
        s.text |= QRect(x, y, 1, 1);
        textRow[static_cast<std::size_t>(y - area.top())] = true;
      }
    }
  if (faceCount < 20) s.face = {};
  if (textCount < 15) s.text = {};
  for (std::size_t i = 0; i < textRow.size() && !s.text.isNull(); ++i)
    if (textRow[i] && (i == 0 || !textRow[i - 1])) ++s.textLines;
  return s;
}

QAction* Find(const QList<QAction*>& actions, const QString& text) {
  for (QAction* a : actions)
    if (a->text() == text) return a;
  return nullptr;
}

class ButtonFaces : public ::testing::Test {
 protected:
  // A new temporary button on a bar or popup.
  static Object Button(const Object& parent, const std::string& caption) {
    Object b = parent.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
    b.Let("Caption", caption);
    return b;
  }
  // The drawn pixels of a toolbar's button, by caption.
  QImage Drawn(const std::string& bar, const std::string& caption) {
    ui::DoEvents();
    for (QToolBar* t : widget->toolBars())
      if (t->objectName().toStdString() == bar)
        if (QAction* a = Find(t->actions(), QString::fromStdString(caption)))
          if (QWidget* b = t->widgetForAction(a); b && b->isVisible()) return b->grab().toImage();
    ADD_FAILURE() << "no button " << caption << " shown on " << bar;
    return {};
  }
  testing_support::TempPrefix prefix;
  struct App {
    App() { ui::Application(); }
  } app;
  CommandBars bars{Host::Excel};
  QWidget window;
  office::CommandBarsWidget* widget = nullptr;
  void Show(int width) {
    widget = new office::CommandBarsWidget(bars, &window);
    (new QVBoxLayout(&window))->addWidget(widget);
    window.resize(width, 300);
    window.show();
    ui::DoEvents();
  }
};

enum class FaceKind { Pasted, FaceId, None, NotABitmap };
const char* Name(FaceKind k) {
  switch (k) {
    case FaceKind::Pasted: return "pasted";
    case FaceKind::FaceId: return "FaceId";
    case FaceKind::None: return "none";
    case FaceKind::NotABitmap: return "not a bitmap";
  }
  return "";
}

// What a toolbar button shows: its face, its caption's lines (0: none), the caption under the face.
struct Shows {
  bool face;
  int lines;
  bool below = false;
};
struct StyleCase {
  int style;
  Shows withFace, withoutFace;
  bool faceInMenu;
};

TEST_F(ButtonFaces, EachStyleShowsTheFaceTheCaptionOrBoth) {
  using namespace office;
  const StyleCase cases[] = {
      {msoButtonAutomatic, {true, 0}, {false, 1}, true},
      {msoButtonIcon, {true, 0}, {false, 1}, true},
      {msoButtonCaption, {false, 1}, {false, 1}, false},
      {msoButtonIconAndCaption, {true, 1}, {false, 1}, true},
      {msoButtonIconAndWrapCaption, {true, 2}, {false, 2}, true},
      {msoButtonIconAndCaptionBelow, {true, 1, true}, {false, 1}, true},
      {msoButtonWrapCaption, {false, 2}, {false, 2}, false},
      {msoButtonIconAndWrapCaptionBelow, {true, 2, true}, {false, 2}, true},
  };
  const QImage face = Quadrants(16);
  const FaceKind kinds[] = {FaceKind::Pasted, FaceKind::FaceId, FaceKind::None, FaceKind::NotABitmap};
  Object menuBar = bars.Object().Call("Item", "Worksheet Menu Bar").ToObject();
  for (FaceKind kind : kinds) {
    const std::string name = Name(kind);
    Object bar = bars.Object().Call("Add", name, 1, false, true).ToObject();
    Object popup = menuBar.Get("Controls").ToObject().Call("Add", 10, Named("Temporary", true)).ToObject();
    popup.Let("Caption", name);
    for (const StyleCase& c : cases)
      for (const Object& parent : {bar, popup}) {
        Object b = Button(parent, "Agreed to Balance " + std::to_string(c.style));
        if (kind == FaceKind::Pasted || kind == FaceKind::NotABitmap) {
          PutFace(kind == FaceKind::Pasted ? Dib(face, 24) : std::string("BM\0face", 7), Dib(MaskOf(face), 1));
          b.Call("PasteFace");
        } else if (kind == FaceKind::FaceId) {
          b.Let("FaceId", 22);  // Paste: a coloured icon, no dark pixels to pass for text
        }
        b.Let("Style", c.style);
      }
    bar.Let("Visible", true);
  }
  Show(1800);

  for (FaceKind kind : kinds) {
    const bool hasFace = kind == FaceKind::Pasted || kind == FaceKind::FaceId;
    QMenu* menu = Find(widget->menuBar()->actions(), Name(kind))->menu();
    ASSERT_TRUE(menu);
    menu->popup(window.mapToGlobal(QPoint(0, 0)));
    ui::DoEvents();
    const QImage menuImage = menu->grab().toImage();
    for (const StyleCase& c : cases) {
      const std::string caption = "Agreed to Balance " + std::to_string(c.style);
      SCOPED_TRACE(std::string(Name(kind)) + ", style " + std::to_string(c.style));
      const QImage image = Drawn(Name(kind), caption);
      const Seen seen = Look(image, image.rect());
      const Shows want = hasFace ? c.withFace : c.withoutFace;
      EXPECT_EQ(want.face, !seen.face.isNull()) << "the face on the toolbar";
      EXPECT_EQ(want.lines, seen.textLines) << "the caption's lines on the toolbar";
      if (want.face && want.lines) {
        if (want.below) {
          EXPECT_GE(seen.text.top(), seen.face.bottom()) << "the caption under the face";
        } else {
          EXPECT_GE(seen.text.left(), seen.face.right()) << "the caption beside the face";
        }
      }
      if (want.face && !want.lines) {
        EXPECT_LT(image.width(), 32) << "a button of its face alone";
      }

      const QRect item = menu->actionGeometry(Find(menu->actions(), QString::fromStdString(caption)));
      const Seen inMenu = Look(menuImage, item);
      EXPECT_EQ(hasFace && c.faceInMenu, !inMenu.face.isNull()) << "the face in the menu";
      EXPECT_EQ(1, inMenu.textLines) << "the caption in the menu";
      if (!inMenu.face.isNull()) {
        EXPECT_LT(inMenu.face.right(), inMenu.text.left()) << "the face at the caption's left";
      }
    }
    menu->hide();
  }
}

// A pasted face is drawn at 16 x 16 where its button is, transparent where its mask is white, the
// way up a bitmap is stored; a face without a mask is drawn whole.
TEST_F(ButtonFaces, APastedFacesPixelsAreDrawnOnItsButton) {
  const struct {
    const char* what;
    QImage face;
    bool mask;
  } cases[] = {
      {"16 x 16 with its mask", Quadrants(16), true},
      {"32 x 32, stretched to 16 x 16", Quadrants(32), true},
      {"10 x 6, stretched", Quadrants(10).scaled(10, 6), true},
      {"without a mask", Quadrants(16), false},
  };
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  for (const auto& c : cases) {
    Object b = Button(bar, c.what);
    PutFace(Dib(c.face, 24), c.mask ? Dib(MaskOf(c.face), 1) : "");
    b.Call("PasteFace");
    b.Let("Style", office::msoButtonIcon);
  }
  bar.Let("Visible", true);
  Show(800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage image = Drawn("Kitra Tickmarks", c.what);
    auto box = [&](QRgb colour) {
      QRect r;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) == colour) r |= QRect(x, y, 1, 1);
      return r;
    };
    const QRect red = box(kRed);
    ASSERT_EQ(QSize(8, 8), red.size()) << "the top left quarter";
    EXPECT_EQ(QRect(red.topRight() + QPoint(1, 0), QSize(8, 8)), box(kGreen));
    EXPECT_EQ(QRect(red.bottomLeft() + QPoint(0, 1), QSize(8, 8)), box(kBlue));
    const QRect lowRight(red.bottomRight() + QPoint(1, 1), QSize(8, 8));
    if (!c.mask) {
      EXPECT_EQ(lowRight, box(kMagenta));
      continue;
    }
    EXPECT_TRUE(box(kMagenta).isNull()) << "masked";
    const QRgb behind = image.pixel(lowRight.right() + 1, lowRight.bottom());
    for (int y = lowRight.top(); y <= lowRight.bottom(); ++y)
      for (int x = lowRight.left(); x <= lowRight.right(); ++x)
        ASSERT_EQ(behind, image.pixel(x, y)) << "the button behind it at " << x << "," << y;
  }
}

// Where a 16 x 16 picture lies in a drawn button, drawn over the button's background (its corner
// pixel); (-1, -1) when it is nowhere.
QPoint Where(const QImage& drawn, const QImage& picture) {
  const QRgb bg = drawn.pixel(1, 1);
  auto over = [&](QRgb p) {
    const int a = qAlpha(p);
    auto mix = [&](int fg, int back) { return (fg * a + back * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(p), qRed(bg)), mix(qGreen(p), qGreen(bg)), mix(qBlue(p), qBlue(bg)));
  };
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
  };
  for (int top = 0; top + picture.height() <= drawn.height(); ++top)
    for (int left = 0; left + picture.width() <= drawn.width(); ++left) {
      bool same = true;
      for (int y = 0; y < picture.height() && same; ++y)
        for (int x = 0; x < picture.width() && same; ++x)
          same = near(drawn.pixel(left + x, top + y), over(picture.pixel(x, y)));
      if (same) return {left, top};
    }
  return {-1, -1};
}

// A FaceId of a built-in command is drawn with the desktop theme's icon of that action, the
// built-in buttons' own faces included; a FaceId the hosts have no picture of shows the caption.
TEST_F(ButtonFaces, AFaceIdIsTheThemesIconOfItsActionOrTheCaption) {
  const struct {
    const char* bar;
    const char* caption;
    int faceId;        // 0: the built-in button's own
    const char* icon;  // nullptr: none, the caption is shown
  } cases[] = {
      {"Standard", "&Save", 0, "document-save"},
      {"Standard", "&New", 0, "document-new"},
      {"Standard", "Cu&t", 0, "edit-cut"},
      {"Formatting", "&Bold", 0, "format-text-bold"},
      {"Formatting", "&Center", 0, "format-justify-center"},
      {"Kitra Toolbar", "Copy", 19, "edit-copy"},
      {"Kitra Toolbar", "Refresh Data", 1020, "view-refresh"},
      {"Kitra Toolbar", "Open Source Data", 23, "document-open"},
      {"Kitra Toolbar", "Merge Engagements", 159, nullptr},
      {"Kitra Toolbar", "Agreed", 59, nullptr},
      {"Formatting", "&Percent Style", 0, nullptr},
  };
  Object bar = bars.Object().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  for (const auto& c : cases)
    if (c.faceId) Button(bar, c.caption).Let("FaceId", c.faceId);
  bar.Let("Visible", true);
  Show(1800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const QImage image = Drawn(c.bar, c.caption);
    const Seen seen = Look(image, image.rect());
    if (!c.icon) {
      EXPECT_EQ(1, seen.textLines) << "the caption";
      EXPECT_TRUE(seen.face.isNull()) << "no face";
      continue;
    }
    const QIcon icon = ui::ThemeIcon(c.icon);
    ASSERT_FALSE(icon.isNull()) << "the theme has " << c.icon;
    const QImage picture = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(QSize(16, 16), picture.size());
    EXPECT_GE(Where(image, picture).x(), 0) << "the icon's pixels on the button";
    EXPECT_LT(image.width(), 32) << "a button of its face alone, no caption";
  }
}

// PasteFace, FaceId and Style changed while the bar is shown redraw the button.
TEST_F(ButtonFaces, ChangesRedrawTheShownButton) {
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  Object b = Button(bar, "Footed");
  b.Let("Style", office::msoButtonIcon);
  bar.Let("Visible", true);
  Show(800);
  const QImage face = Quadrants(16);
  const struct {
    const char* what;
    std::function<void()> change;
    bool face;
    bool caption;
    bool pasted;  // the pasted face's red quarter is drawn
  } steps[] = {
      {"a face pasted", [&] { PutFace(Dib(face, 24), Dib(MaskOf(face), 1)); b.Call("PasteFace"); }, true, false, true},
      {"a FaceId set", [&] { b.Let("FaceId", 3); }, true, false, false},
      {"the caption style", [&] { b.Let("Style", office::msoButtonCaption); }, false, true, false},
      {"face and caption, pasted again", [&] {
         b.Let("Style", office::msoButtonIconAndCaption);
         b.Call("PasteFace");
       }, true, true, true},
      {"FaceId 0", [&] { b.Let("FaceId", 0); }, false, true, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const QImage image = Drawn("Kitra Tickmarks", "Footed");
    const Seen seen = Look(image, image.rect());
    EXPECT_EQ(step.face, !seen.face.isNull());
    EXPECT_EQ(step.caption, seen.textLines > 0);
    bool red = false;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) red = red || image.pixel(x, y) == kRed;
    EXPECT_EQ(step.pasted, red);
  }
}

// The tickmark bar of faces and three captions fits a window of 800 pixels; in a narrow window the
// buttons beyond the bar's end are reached through its overflow button's drop-down.
TEST_F(ButtonFaces, ABarOfFacesFitsItsWindowAndOverflowsANarrowOne) {
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  const QImage face = Quadrants(16);
  const char* const ticks[] = {"Agreed to Trial Balance", "Agreed to General Ledger", "Agreed to Prior Year",
                               "Footed", "Cross-Footed", "Recomputed"};
  for (const char* caption : ticks) {
    Object b = Button(bar, caption);
    PutFace(Dib(face, 24), Dib(MaskOf(face), 1));
    b.Call("PasteFace");
    b.Let("Style", office::msoButtonIcon);
  }
  for (const char* caption : {"Insert Legend", "Define Tickmarks", "Options"})
    Button(bar, caption).Let("Style", office::msoButtonCaption);
  bar.Let("Visible", true);
  Show(800);
  const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
  for (const char* caption : {"Agreed to Trial Balance", "Recomputed", "Insert Legend", "Options"}) {
    const QRect at = widget->Locate({"Kitra Tickmarks", caption});
    EXPECT_TRUE(inside.contains(at)) << caption;
  }
  EXPECT_TRUE(widget->Locate({"Kitra Tickmarks", office::CommandBarsWidget::kOverflowButton}).isEmpty());

  // as narrow as the window goes (its menu bar's width)
  window.resize(120, 300);
  ui::DoEvents();
  const QRect more = widget->Locate({"Kitra Tickmarks", office::CommandBarsWidget::kOverflowButton});
  ASSERT_FALSE(more.isEmpty()) << "the overflow button";
  EXPECT_TRUE(widget->Locate({"Kitra Tickmarks", "Options"}).isEmpty()) << "beyond the bar's end";
  QToolBar* shown = nullptr;
  for (QToolBar* t : widget->toolBars())
    if (t->objectName() == "Kitra Tickmarks") shown = t;
  ASSERT_TRUE(shown);
  auto* button = shown->findChild<QToolButton*>("qt_toolbar_ext_button");
  ASSERT_TRUE(button && button->menu());
  button->menu()->popup(more.bottomLeft());
  ui::DoEvents();
  EXPECT_FALSE(widget->Locate({"Kitra Tickmarks", "Options"}).isEmpty()) << "in the drop-down";
  button->menu()->hide();
}

}  // namespace
