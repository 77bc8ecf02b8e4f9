// The content of a workbook's window: the active sheet's grid with column letters and row numbers,
// the cells' values as displayed in their fonts and alignments, column widths, row heights, hidden
// rows and columns left out, merged areas, the sheet's pictures where they lie, the selection with
// the active cell, a name box and formula bar above and the sheet tabs below.
//
// Only what is visible is drawn: cells are read from the sheet's sparse map row by row, between the
// first and the last visible column. Changes of the model reach the window through Changed(), which
// redraws once per turn of the event loop however many changes came.
//
// The user works in it as in Excel (grid_edit.cpp): a click, a drag or Shift+click chooses cells, a
// click on a header a whole row or column; the arrow keys, Tab, Enter, Home, Ctrl+Home, Ctrl+End,
// Ctrl+arrows and Page Up/Down move the active cell (with Shift they extend the range). Typing
// starts entering into the active cell, F2 or a double-click edits it (SheetBeforeDoubleClick
// first); while editing the host is in cell edit mode (CommandBars::EnterCellEditMode); Esc cancels,
// Enter, Tab or (when entering) an arrow key commits and moves. Delete clears the selection's
// contents; Ctrl+Z takes back the user's last entry or clearing (Excel forgets them when a macro
// changes the workbook); Ctrl+S saves as File > Save does. A right-click raises
// SheetBeforeRightClick and, unless cancelled, shows the "cell" bar ("Row" / "Column" over the
// headers). Every edit goes through the workbook's Range objects, so protection, recalculation and
// Saved behave as for automation; a refused edit shows Excel's message. A sheet tab activates its
// sheet.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/excel/model.h"

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QScrollBar;
class QTabBar;

namespace office {
class Document;
}

namespace office::excel {

class BookObjects;
class GridCanvas;

class GridView : public QWidget {
 public:
  GridView(office::Document& doc, std::shared_ptr<BookObjects> book, QWidget* parent);
  ~GridView() override;

  // The model changed: drawn again once the events queued now have run.
  void Changed();
  // Drawn again now: tabs, formula bar, scroll bars and the grid; then `refreshed` is called.
  void Refresh();
  std::function<void()> refreshed;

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
  // Where a distance in points from the sheet's left or top edge lies on the screen, in pixels, as
  // the grid is scrolled now (Window.PointsToScreenPixelsX / Y).
  int PointsToScreenX(double points) const;
  int PointsToScreenY(double points) const;

  QWidget* grid() const;
  QTabBar* tabs() const { return tabs_; }
  QLineEdit* nameBox() const { return nameBox_; }
  QLineEdit* formulaBar() const { return formulaBar_; }
  // The in-cell editor while the user edits a cell (null otherwise).
  QLineEdit* cellEditor() const { return editor_; }
  // The model changed other than by the user in this window: Ctrl+Z has nothing to take back.
  void ContentChanged();
  // The command bars' Edit commands on the selection: "Undo", "Cut", "Copy", "Paste",
  // "ClearContents" (copies go to the clipboard as text, a row a line, tabs between cells); false
  // for another command.
  bool RunCommand(const std::string& action);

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

  // Editing (grid_edit.cpp).
  friend class CellEditor;
  void keyPress(QKeyEvent* e);
  void mousePress(QMouseEvent* e);
  void mouseMove(QMouseEvent* e);
  void mouseRelease(QMouseEvent* e);
  void mouseDoubleClick(QMouseEvent* e);
  bool editorKey(QKeyEvent* e);
  void beginEdit(const QString& text, bool entering);
  bool commitEdit();
  void cancelEdit();
  void endEdit();
  void move(int dRow, int dCol, bool extend);
  void jump(int dRow, int dCol, bool extend);
  void choose(int row, int col, bool extend);
  // Selects r with the active cell (row, col) and scrolls to the shown cell (0: the active one).
  void chooseRect(const Rect& r, int row, int col, int showRow = 0, int showCol = 0);
  void clearContents();
  void rightClick(const QPoint& pos, bool overHeader);
  bool writable(const std::vector<Rect>& rects);
  void undo();
  void copy();
  void paste();
  // Remembers what the cells of rects hold now, for Ctrl+Z.
  void keepForUndo(const std::vector<Rect>& rects);
  int step(int from, int delta, bool rows) const;
  com::Object target() const;
  std::shared_ptr<office::Document> document() const;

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
  QLineEdit* editor_ = nullptr;
  bool entering_ = false;  // typing replaced the cell (arrows commit); F2 edits (arrows move the caret)
  int editRow_ = 0, editCol_ = 0;
  int anchorRow_ = 1, anchorCol_ = 1;  // the fixed corner of the range being chosen
  bool dragging_ = false;
  std::vector<Rect> pressSelection_;    // the selection the drag started from
  int pressRow_ = 0, pressCol_ = 0;
  bool writing_ = false;  // the window itself is changing the model
  // What the user's last entries or clearings replaced, last last.
  struct Undo {
    int sheet = 0;
    std::vector<std::pair<long, std::optional<Cell>>> cells;  // by Sheet::Key
  };
  std::vector<Undo> undo_;
  mutable std::vector<Band> cols_, rows_;
  mutable int shownWidth_ = -1, shownHeight_ = -1;
  std::map<int, QImage> images_;  // decoded pictures by id
};

}  // namespace office::excel
