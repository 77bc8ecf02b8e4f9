// Pieces shared by the files of the workbook window (grid_view.cpp, grid_paint.cpp).
#pragma once
#include <QFont>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <cmath>
#include <string>

#include "office/excel/formula.h"
#include "office/excel/grid_view.h"

namespace office::excel {

// The header band above the columns and left of the rows, in pixels.
constexpr int kHeaderHeight = 17;
constexpr int kHeaderWidth = 40;

// Points to pixels at 96 pixels per inch.
inline int Px(double points) { return static_cast<int>(std::lround(points * 4.0 / 3.0)); }

inline QString Qt8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

inline std::string CellAddress(int row, int col) { return ColumnLetters(col) + std::to_string(row); }

// The face, size and weight a cell's format gives.
QFont CellFont(const Format& f);
// How a cell's value is drawn (grid_paint.cpp; the window and the printed pages): a symbol face
// takes its codes in the private-use range; General puts numbers and dates right, logical values
// and errors in the middle, text left.
bool SymbolFace(const std::string& face);
QString ShownText(const QString& shown, const Format& f);
Qt::Alignment Horizontal(const Value& v, const Format& f);
Qt::Alignment Vertical(const Format& f);
// A wrapped cell's text in the painter's font: lines broken within the box, each a line of the
// font high, placed by the vertical alignment (justify and distributed spread them over the box).
// The window and the printed pages draw them so.
void DrawWrapped(QPainter& p, const QRectF& box, const QString& text, const Format& f, Qt::Alignment h);
// The window's measure of a cell's text, for the rows fitted to wrapped text.
void UseWindowTextMeasure();

// The grid itself: its events go to the view.
class GridCanvas : public QWidget {
 public:
  explicit GridCanvas(GridView* view);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  GridView* view_;
};

}  // namespace office::excel
