// The content of a workbook's window: the active sheet's grid with column letters and row numbers,
// the cells' values as displayed in their fonts and alignments, column widths, row heights, hidden
// rows and columns left out, merged areas, the sheet's pictures where they lie, the selection with
// the active cell, a name box and formula bar above and the sheet tabs below.
//
// Only what is visible is drawn: cells are read from the sheet's sparse map row by row, between the
// first and the last visible column. Changes of the model reach the window through Changed(), which
// redraws once per turn of the event loop however many changes came.
#pragma once
#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/model.h"

class QLineEdit;
class QScrollBar;
class QTabBar;

namespace office {
class Document;
}

namespace office::excel {

class BookObjects;
class Sheet;
class GridCanvas;

class GridView : public QWidget {
 public:
  GridView(office::Document& doc, std::shared_ptr<BookObjects> book, QWidget* parent);
  ~GridView() override;

  // The model changed: drawn again once the events queued now have run.
  void Changed();
  // Drawn again now: tabs, formula bar, scroll bars and the grid.
  void Refresh();

  // The sheet shown (the active sheet; null without sheets).
  Sheet* sheet() const;
  // The cell's rectangle in the grid widget's coordinates; empty when hidden or out of view. A
  // merged area's first cell gives the whole area's visible part.
  QRect CellRect(int row, int col) const;
  // The cell under a point of the grid widget; false over the headers or past the last cell.
  bool CellAt(const QPoint& p, int* row, int* col) const;
  // The first row and column drawn; ScrollTo moves them (clamped to the grid).
  int firstRow() const { return firstRow_; }
  int firstColumn() const { return firstCol_; }
  void ScrollTo(int row, int col);
  // Scrolls so that the cell is in view.
  void ShowCell(int row, int col);

  QWidget* grid() const;
  QTabBar* tabs() const { return tabs_; }
  QLineEdit* nameBox() const { return nameBox_; }
  QLineEdit* formulaBar() const { return formulaBar_; }

 private:
  friend class GridCanvas;
  struct Band {
    int index;  // row or column
    int pos;    // pixels from the grid widget's edge
    int size;   // pixels
  };
  void layoutBands() const;
  void paintGrid(QWidget* canvas);
  void refreshTabs();
  void refreshFormulaBar();
  void activateTab(int index);
  const Band* columnBand(int col) const;
  const Band* rowBand(int row) const;

  std::weak_ptr<com::Dispatch> doc_;
  office::Document* docPtr_;
  std::shared_ptr<BookObjects> book_;
  GridCanvas* canvas_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLineEdit* nameBox_ = nullptr;
  QLineEdit* formulaBar_ = nullptr;
  int firstRow_ = 1, firstCol_ = 1;
  bool pending_ = false;
  bool updatingTabs_ = false;
  mutable std::vector<Band> cols_, rows_;
  mutable int shownWidth_ = -1, shownHeight_ = -1;
  std::map<int, QImage> images_;  // decoded pictures by id
};

}  // namespace office::excel
