// The faces of the forms' fonts: loaded from the package's folder, with the metrics the twips layouts
// assume, and the symbol faces' characters.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/app.h"
#include "ui/dialogunits.h"
#include "ui/fonts.h"
#include "ui/forms.h"
#include "win/sysinfo.h"

namespace {

struct FaceCase {
  const char* family;
  double points;
  int cellHeight;  // the Windows face's cell at 96 dpi: the lines of a wrapped label take no more
  int averageWidth;  // the dialog base unit: the alphabet's width / 52, rounded
};

TEST(Fonts, TheFormsFacesAreLoadedWithTheirMetrics) {
  ui::Application();
  const FaceCase cases[] = {
      {"Tahoma", 8, 13, 6},
      {"MS Sans Serif", 8, 13, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_TRUE(ui::HasFontFamily(c.family));
    QFont f(QString::fromLatin1(c.family));
    f.setPointSizeF(c.points);
    EXPECT_EQ(QFontInfo(f).family().toStdString(), c.family);
    QFontMetrics m(f);
    EXPECT_LE(m.height(), c.cellHeight);
    EXPECT_GE(m.height(), c.cellHeight - 2);
    int alphabet = m.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ((alphabet + 26) / 52, c.averageWidth) << alphabet;
  }
  for (const char* family : {"Wingdings", "Symbol", "Marlett"}) EXPECT_TRUE(ui::HasFontFamily(family)) << family;
  EXPECT_FALSE(ui::HasFontFamily("No Such Face"));
}

TEST(Fonts, Wingdings252IsTheCheckMarkGlyph) {
  ui::Application();
  QFont f("Wingdings");
  f.setPointSize(12);
  ASSERT_EQ(QFontInfo(f).family().toStdString(), "Wingdings");
  QString check = QString::fromStdString(ui::SymbolCharacter(252));
  ASSERT_EQ(check.size(), 1);
  EXPECT_EQ(check.at(0).unicode(), 0xF0FC);
  QFontMetrics m(f);
  EXPECT_TRUE(m.inFontUcs4(0xF0FC));
  EXPECT_GT(m.horizontalAdvance(check), 0);
  // Codes out of a byte have no character.
  EXPECT_EQ(ui::SymbolCharacter(256), "");
  EXPECT_EQ(ui::SymbolCharacter(-1), "");
}

TEST(Fonts, DialogTemplatesAreLaidOutInTheBaseUnitsOfTheirFont) {
  ui::Application();
  struct Case {
    const char* family;
    double points;
    int x, y;  // Windows' dialog base units of the face
    const char* drawnWith;
  };
  const Case cases[] = {
      {"Tahoma", 8, 6, 13, "Tahoma"},
      {"MS Sans Serif", 8, 6, 13, "MS Sans Serif"},
      {"MS Shell Dlg", 8, 6, 13, "MS Sans Serif"},
      {"Microsoft Sans Serif", 10, 8, 16, "Tahoma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    ui::DialogBaseUnits u = ui::DialogBaseUnitsOf(c.family, c.points);
    EXPECT_EQ(u.x, c.x);
    EXPECT_EQ(u.y, c.y);
    QFont f(QString::fromLatin1(c.family));
    f.setPointSizeF(c.points);
    EXPECT_EQ(QFontInfo(f).family().toStdString(), c.drawnWith);
  }
  // The form takes the font, pixels and its size; units are rounded as MapDialogRect rounds.
  ui::Form form("frmTemplate");
  ui::DialogLayout dlg(form, "Tahoma", 8, 360, 273);
  EXPECT_EQ(form.ScaleMode(), ui::vbPixels);
  EXPECT_EQ(form.FontName(), "Tahoma");
  EXPECT_EQ(dlg.X(211), 317);  // 316.5
  EXPECT_EQ(dlg.Y(10), 16);    // 16.25
  ui::Control& label = dlg.Place(form.AddControl(ui::ControlKind::Label, "lblNote", "Note"), 6, 5, 295, 29);
  EXPECT_TRUE(label.Get("WordWrap").ToBool());
  form.Load();
  EXPECT_EQ(label.Get("Width").ToLong(), 443);  // 442.5
  EXPECT_EQ(form.widget()->width(), 540);
  EXPECT_EQ(form.widget()->height(), 444);  // 443.6
}

TEST(Fonts, TheScreenComesFromTheDisplay) {
  ui::Application();
  EXPECT_GT(win::GetSystemMetrics(win::SM_CXSCREEN), 0);
  EXPECT_GT(win::GetSystemMetrics(win::SM_CYSCREEN), 0);
  int h = 0;
  EXPECT_TRUE(win::GetSystemFontHeight(&h));
  EXPECT_GT(h, 0);
}

}  // namespace
