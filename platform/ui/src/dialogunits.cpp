#include "ui/dialogunits.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QtEndian>

#include <cmath>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/forms.h"

namespace ui {

namespace {

// Windows' MulDiv: the product divided, rounded half away from zero.
int MulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = (2 * (p < 0 ? -p : p) + c) / (2 * c);
  return static_cast<int>(p < 0 ? -q : q);
}

// The cell height GDI gives the font: usWinAscent and usWinDescent of an outline face at its pixel
// size, each rounded; a bitmap face's own strike.
int CellHeight(const QFont& font) {
  QFontMetrics m(font);
  if (!QFontDatabase::isScalable(QFontInfo(font).family())) return m.ascent() + m.descent();
  QRawFont raw = QRawFont::fromFont(font);
  QByteArray os2 = raw.fontTable("OS/2");
  qreal em = raw.unitsPerEm();
  if (os2.size() < 78 || em <= 0) return m.height();
  double scale = raw.pixelSize() / em;
  double ascent = qFromBigEndian<quint16>(os2.constData() + 74) * scale;
  double descent = qFromBigEndian<quint16>(os2.constData() + 76) * scale;
  return static_cast<int>(std::lround(ascent) + std::lround(descent));
}

// The 52 letters' advance, the base of the average width.
int LettersWidth(const QFont& font) {
  return QFontMetrics(font).horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
}

int BaseUnitX(int lettersWidth) { return (lettersWidth / 26 + 1) / 2; }

}  // namespace

int DialogBaseUnitX(const QFont& font) { return BaseUnitX(LettersWidth(font)); }

DialogBaseUnits DialogBaseUnitsOf(const std::string& family, double points) {
  Application();  // the form faces
  // Microsoft Sans Serif has the metrics of MS Sans Serif at 8 points, scaled to its size; it is
  // drawn with a face a little narrower (ui/fonts.h), so its layouts are taken from its twin.
  double scale = 1;
  QString face = QString::fromStdString(family);
  if (face.compare(QLatin1String("Microsoft Sans Serif"), Qt::CaseInsensitive) == 0) {
    face = QStringLiteral("MS Sans Serif");
    scale = points / 8;
    points = 8;
  }
  QFont font(face);
  font.setPointSizeF(points);
  int letters = static_cast<int>(std::lround(LettersWidth(font) * scale));
  return DialogBaseUnits{BaseUnitX(letters), static_cast<int>(std::lround(CellHeight(font) * scale))};
}

DialogLayout::DialogLayout(Form& form, const std::string& family, double points, int cx, int cy)
    : units_(DialogBaseUnitsOf(family, points)) {
  form.SetFont(family, points);
  form.SetScaleMode(vbPixels);
  form.SetClientSize(X(cx), Y(cy));
}

int DialogLayout::X(int dlu) const { return MulDiv(dlu, units_.x, 4); }
int DialogLayout::Y(int dlu) const { return MulDiv(dlu, units_.y, 8); }

Control& DialogLayout::Place(Control& control, int x, int y, int cx, int cy) const {
  control.Move(X(x), Y(y), X(cx), Y(cy));
  if (control.Kind() == ControlKind::Label) control.Let("WordWrap", true);
  return control;
}

}  // namespace ui
