// The user's work in the workbook window: choosing cells with the mouse and the keys, entering and
// editing cells, clearing, taking back, and the right-click.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "grid_internal.h"
#include "office/excel/number_format.h"
#include "objects_internal.h"
#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/excel/objects.h"
#include "vb/clipboard.h"
#include "vb/error.h"
#include "win/clipboard.h"
#include "win/msgbox.h"

namespace office::excel {

namespace {

constexpr const char* kProtectedMessage =
    "The cell or chart you are trying to change is protected and therefore read-only.\n\n"
    "To modify a protected cell or chart, first remove protection using the Unprotect Sheet command (Tools "
    "menu, Protection submenu). You may be prompted for a password.";
constexpr const char* kFormulaMessage = "The formula you typed contains an error.";

void Tell(const char* text) { win::MsgBox(text, win::vbExclamation, "Microsoft Excel"); }

// The cells this process put on the clipboard last, for a paste that keeps their formats: valid
// while the clipboard is as the copy left it.
struct CopiedCells {
  // The clipboard sequence number read right after the copy. Paste compares it with the current
  // one, so any later clipboard change ends the format-keeping paste.
  win::DWORD sequence = 0;
  std::weak_ptr<BookObjects> book;  // the workbook copied from, while it is open
  int rows = 0, cols = 0;
  // Filled in the same row-major order paste reads back: index row * cols + column.
  std::vector<std::optional<Cell>> cells;  // row by row
};
CopiedCells& Copied() {
  static CopiedCells copied;
  return copied;
}

}  // namespace

// The in-cell editor: its keys go to the view first.
class CellEditor : public QLineEdit {
 public:
  CellEditor(GridView* view, QWidget* parent) : QLineEdit(parent), view_(view) {
    setObjectName("CellEditor");
    setFrame(false);
  }

 protected:
  void keyPress(QKeyEvent* e) {
    if (!view_->editorKey(e)) QLineEdit::keyPressEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override { keyPress(e); }
  // Tab and Backtab are intercepted here, before QWidget's focus handling consumes them, so they
  // reach editorKey like other keys.
  bool event(QEvent* e) override {
    // Tab commits like Enter instead of moving the focus
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        keyPress(k);
        return true;
      }
    }
    return QLineEdit::event(e);
  }

 private:
  GridView* view_;
};

std::shared_ptr<office::Document> GridView::document() const {
  return std::dynamic_pointer_cast<office::Document>(doc_.lock());
}

// The Range object of the selection.
com::Object GridView::target() const { return book_->Selection(); }

// Writes made by this view set writing_ and keep the undo stack. Any other change to the contents
// empties it, since the recorded cells could no longer be restored as they were.
void GridView::ContentChanged() {
  if (!writing_) undo_.clear();
}

// The next row or column from `from` in a direction, hidden ones skipped; `from` at the edge.
int GridView::step(int from, int delta, bool rows) const {
  Sheet* s = sheet();
  // Hidden rows or columns are skipped, and a move that would leave the grid stops at the last
  // visible one. For example, going from row 3 by +1 with rows 4 and 5 hidden gives 6. With rows 4
  // to the last row all hidden, it stays at 3.
  const int last = rows ? GridRows() : GridColumns();
  int at = from;
  for (int n = std::abs(delta); n > 0; --n) {
    int next = at + (delta > 0 ? 1 : -1);
    while (next >= 1 && next <= last && (rows ? s->rowHidden(next) : s->columnHidden(next))) next += delta > 0 ? 1 : -1;
    if (next < 1 || next > last) break;
    at = next;
  }
  return at;
}

void GridView::chooseRect(const Rect& r, int row, int col, int showRow, int showCol) {
  Sheet* s = sheet();
  if (!s || s->kind() != Sheet::Worksheet) return;
  // Selection goes through the workbook's Select, so the book's selection state updates, before
  // the view scrolls to showRow/showCol, which is the moved corner when extending.
  book_->Select(s, {r}, row, col);
  ShowCell(showRow ? showRow : row, showCol ? showCol : col);
  Changed();
}

// The active cell moves to (row, col); with extend the range from the anchor to it is chosen.
void GridView::choose(int row, int col, bool extend) {
  if (!extend) {
    // A plain move resets the anchor, so a later Shift+move extends from this cell.
    anchorRow_ = row;
    anchorCol_ = col;
    chooseRect({row, col, row, col}, row, col);
    return;
  }
  Rect r{std::min(anchorRow_, row), std::min(anchorCol_, col), std::max(anchorRow_, row), std::max(anchorCol_, col)};
  chooseRect(r, anchorRow_, anchorCol_, row, col);
}

void GridView::move(int dRow, int dCol, bool extend) {
  Sheet* s = sheet();
  if (!s) return;
  // extending moves the far corner of the range, else the active cell
  int row = s->activeRow, col = s->activeCol;
  if (extend) {
    // The far corner is the side of the first area not on the anchor. With the anchor at B2 and
    // B2:D5 chosen, it is D5, and moving it keeps B2 as the anchor.
    const Rect& r = s->selection.front();
    row = r.r1 == anchorRow_ ? r.r2 : r.r1;
    col = r.c1 == anchorCol_ ? r.c2 : r.c1;
  }
  choose(step(row, dRow, true), step(col, dCol, false), extend);
}

// Ctrl+arrow: to the edge of the block of filled cells, or to the next filled cell, or the grid's edge.
void GridView::jump(int dRow, int dCol, bool extend) {
  Sheet* s = sheet();
  if (!s) return;
  auto filled = [s](int r, int c) {
    const Cell* cell = s->cell(r, c);
    return cell && cell->value.kind != Value::Empty;
  };
  int row = s->activeRow, col = s->activeCol;
  auto next = [&](int r, int c, int* nr, int* nc) {
    *nr = dRow ? step(r, dRow, true) : r;
    *nc = dCol ? step(c, dCol, false) : c;
    return *nr != r || *nc != c;
  };
  int nr, nc;
  if (!next(row, col, &nr, &nc)) return;
  // Starting inside a block (this cell and the next both filled) walks to the block's last filled
  // cell. Otherwise it walks past empty cells to the next filled one, or stops at the grid's edge.
  if (filled(row, col) && filled(nr, nc)) {
    while (filled(nr, nc)) {
      row = nr;
      col = nc;
      if (!next(row, col, &nr, &nc)) break;
    }
  } else {
    row = nr;
    col = nc;
    while (!filled(row, col) && next(row, col, &nr, &nc)) {
      row = nr;
      col = nc;
    }
  }
  choose(row, col, extend);
}

void GridView::keyPress(QKeyEvent* e) {
  Sheet* s = sheet();
  if (!s || s->kind() != Sheet::Worksheet) return;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Up: ctrl ? jump(-1, 0, shift) : move(-1, 0, shift); return;
    case Qt::Key_Down: ctrl ? jump(1, 0, shift) : move(1, 0, shift); return;
    case Qt::Key_Left: ctrl ? jump(0, -1, shift) : move(0, -1, shift); return;
    case Qt::Key_Right: ctrl ? jump(0, 1, shift) : move(0, 1, shift); return;
    case Qt::Key_Tab: move(0, 1, false); return;
    case Qt::Key_Backtab: move(0, -1, false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: move(shift ? -1 : 1, 0, false); return;
    // A page is the view's rows_ count less one, at least one row.
    case Qt::Key_PageDown: move(std::max<int>(1, static_cast<int>(rows_.size()) - 1), 0, shift); return;
    case Qt::Key_PageUp: move(-std::max<int>(1, static_cast<int>(rows_.size()) - 1), 0, shift); return;
    case Qt::Key_Home:
      // step from 0 lands on the first visible row or column, so hidden leading ones are skipped.
      if (ctrl) choose(step(0, 1, true), step(0, 1, false), shift);
      else choose(s->activeRow, step(0, 1, false), shift);
      return;
    case Qt::Key_End:
      if (ctrl) {
        Rect used = s->usedRange();
        choose(used.r2, used.c2, shift);
      }
      return;
    // F2 opens the editor on the cell's formula in edit mode (entering false), where the arrow
    // keys move the text cursor instead of committing.
    case Qt::Key_F2: beginEdit(Qt8(detail::FormulaText(*s, s->activeRow, s->activeCol, Notation::A1)), false); return;
    case Qt::Key_Delete: clearContents(); return;
    default: break;
  }
  if (ctrl && e->key() == Qt::Key_Z) {
    undo();
    return;
  }
  if (ctrl && (e->key() == Qt::Key_C || e->key() == Qt::Key_X || e->key() == Qt::Key_V)) {
    RunCommand(e->key() == Qt::Key_C ? "Copy" : e->key() == Qt::Key_X ? "Cut" : "Paste");
    return;
  }
  if (ctrl && e->key() == Qt::Key_A) {
    chooseRect({1, 1, GridRows(), GridColumns()}, s->activeRow, s->activeCol);
    return;
  }
  if (ctrl && e->key() == Qt::Key_S) {
    if (auto d = document()) {
      try {
        d->SaveByUser();
      } catch (const vb::Error& err) {
        win::MsgBox(err.description(), win::vbExclamation, "Microsoft Excel");
      }
    }
    return;
  }
  const QString text = e->text();
  // A printable key without Ctrl starts entering mode with just that text, replacing what the cell
  // showed.
  if (!ctrl && !text.isEmpty() && text.at(0).isPrint()) beginEdit(text, true);
}

// A locked cell of a protected sheet refuses the user with Excel's message.
bool GridView::writable(const std::vector<Rect>& rects) {
  try {
    detail::CheckContents(*sheet(), rects);
    return true;
  } catch (const vb::Error&) {
    Tell(kProtectedMessage);
    return false;
  }
}

void GridView::beginEdit(const QString& text, bool entering) {
  Sheet* s = sheet();
  // Only one editor at a time; a locked cell of a protected sheet refuses before any editor is
  // made.
  if (editor_ || !s) return;
  if (!writable({Rect{s->activeRow, s->activeCol, s->activeRow, s->activeCol}})) return;
  ShowCell(s->activeRow, s->activeCol);
  editRow_ = s->activeRow;
  editCol_ = s->activeCol;
  entering_ = entering;
  editor_ = new CellEditor(this, canvas_);
  // The box sits 2 pixels inside the cell rect; its width is the minimum when the editor grows
  // below.
  const QRect box = CellRect(editRow_, editCol_).adjusted(2, 2, -2, -2);
  editor_->setGeometry(box);
  editor_->setFont(CellFont(s->effective(editRow_, editCol_)));
  editor_->setText(text);
  editor_->setCursorPosition(static_cast<int>(text.size()));
  // the editor grows to the right with its text, as Excel's does
  QObject::connect(editor_, &QLineEdit::textChanged, this, [this, box](const QString& t) {
    formulaBar_->setText(t);
    if (!editor_) return;
    editor_->resize(std::max(box.width(), editor_->fontMetrics().horizontalAdvance(t) + 8), box.height());
  });
  formulaBar_->setText(text);
  editor_->show();
  editor_->setFocus();
  if (auto d = document()) d->app().commandBars().EnterCellEditMode();
}

void GridView::endEdit() {
  if (!editor_) return;
  // editor_ is cleared before hiding, so anything the hide or focus change triggers sees no open
  // editor. deleteLater defers deletion until the current event has finished.
  QLineEdit* gone = editor_;
  editor_ = nullptr;
  gone->hide();
  gone->deleteLater();
  canvas_->setFocus();
  if (auto d = document()) d->app().commandBars().LeaveCellEditMode();
  refreshFormulaBar();
}

void GridView::cancelEdit() { endEdit(); }

// Enters the editor's text into its cell through the Range object; false when refused (a formula
// that does not parse keeps the editor open).
bool GridView::commitEdit() {
  Sheet* s = sheet();
  if (!editor_ || !s) return false;
  const std::string text = editor_->text().toStdString();
  // The cell's old contents are recorded before writing. writing_ keeps ContentChanged from
  // emptying the undo stack during this view's own write.
  keepForUndo({Rect{editRow_, editCol_, editRow_, editCol_}});
  writing_ = true;
  try {
    book_->Range(CellAddress(editRow_, editCol_), s).Let("Formula", text);
  } catch (const vb::Error&) {
    writing_ = false;
    // A refused formula drops the entry just recorded, so Ctrl+Z does not restore a cell that
    // never changed, and the editor stays open.
    undo_.pop_back();
    Tell(kFormulaMessage);
    return false;
  }
  writing_ = false;
  endEdit();
  return true;
}

// Keys while editing; false for the keys the line edit handles itself.
bool GridView::editorKey(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  switch (e->key()) {
    case Qt::Key_Escape: cancelEdit(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (commitEdit()) move(shift ? -1 : 1, 0, false);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (commitEdit()) move(0, e->key() == Qt::Key_Backtab || shift ? -1 : 1, false);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // In edit mode (F2) the arrows belong to the line edit. In entering mode they commit and
      // move like Enter.
      if (!entering_) return false;
      int dr = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0;
      int dc = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
      if (commitEdit()) move(dr, dc, false);
      return true;
    }
    case Qt::Key_F2: entering_ = !entering_; return true;
    default: return false;
  }
}

void GridView::clearContents() {
  Sheet* s = sheet();
  // Checked before recording, so a protected sheet leaves the undo stack unchanged.
  if (!s || !writable(s->selection)) return;
  keepForUndo(s->selection);
  writing_ = true;
  try {
    target().Call("ClearContents");
  } catch (const vb::Error&) {
    undo_.pop_back();
    Tell(kProtectedMessage);
  }
  writing_ = false;
}

void GridView::keepForUndo(const std::vector<Rect>& rects) {
  Sheet* s = sheet();
  Undo u;
  u.sheet = s->id();
  const auto& cells = s->cells();
  for (const Rect& r : rects) {
    // the cells written so far, and the others as none
    for (int row = r.r1; row <= r.r2 && r.count() <= 4096; ++row)
      for (int col = r.c1; col <= r.c2; ++col) {
        auto it = cells.find(Sheet::Key(row, col));
        u.cells.emplace_back(Sheet::Key(row, col), it == cells.end() ? std::nullopt : std::optional<Cell>(it->second));
      }
    // For larger areas only the stored cells are recorded: it scans the cells in key order from
    // row r1 to row r2 and keeps those inside the rect. Undo restores these and leaves other cells
    // as they are.
    if (r.count() > 4096)
      for (auto it = cells.lower_bound(Sheet::Key(r.r1, 1)); it != cells.end() && it->first <= Sheet::Key(r.r2, GridColumns()); ++it)
        if (r.contains(Sheet::RowOf(it->first), Sheet::ColOf(it->first))) u.cells.emplace_back(it->first, it->second);
  }
  undo_.push_back(std::move(u));
}

bool GridView::RunCommand(const std::string& action) {
  Sheet* s = sheet();
  if (!s || s->kind() != Sheet::Worksheet) return false;
  // Returns false for an action this view does not handle, and for a chart or other non-worksheet
  // sheet. Cut is a copy followed by a clear.
  if (action == "Undo") undo();
  else if (action == "Copy") copy();
  else if (action == "Cut") {
    copy();
    clearContents();
  } else if (action == "Paste") paste();
  else if (action == "ClearContents" || action == "Clear") clearContents();
  else return false;
  return true;
}

// The first area's values as shown, a row a line, tabs between cells.
void GridView::copy() {
  Sheet* s = sheet();
  Rect r = s->selection.front();
  Rect used = s->usedRange();
  // The area is trimmed to the used range but keeps at least its first row and column. A
  // whole-column selection of A:A with data only to row 3 copies A1:A3.
  r.r2 = std::min(r.r2, std::max(r.r1, used.r2));
  r.c2 = std::min(r.c2, std::max(r.c1, used.c2));
  std::string text;
  for (int row = r.r1; row <= r.r2; ++row) {
    for (int col = r.c1; col <= r.c2; ++col) {
      if (col > r.c1) text += "\t";
      if (const Cell* c = s->cell(row, col))
        text += FormatValue(c->value, s->effective(row, col).numberFormat.value_or(kGeneral)).value_or(std::string());
    }
    text += "\r\n";
  }
  vb::Clipboard().SetText(text);
  CopiedCells& copied = Copied();
  // The record is replaced only after SetText, so the sequence number stored is the one this copy
  // produced.
  copied = {win::GetClipboardSequenceNumber(), book_, r.rows(), r.cols(), {}};
  for (int row = r.r1; row <= r.r2; ++row)
    for (int col = r.c1; col <= r.c2; ++col) {
      const Cell* c = s->cell(row, col);
      copied.cells.push_back(c ? std::optional<Cell>(*c) : std::nullopt);
    }
}

// The clipboard's text into the cells from the active cell on, each entered as typed.
void GridView::paste() {
  Sheet* s = sheet();
  std::vector<std::vector<std::string>> rows;
  std::string text = vb::Clipboard().GetText();
  std::size_t start = 0;
  // Lines split at '\n' with a trailing '\r' dropped. "a\r\nb\r\n" gives rows "a" and "b" and no
  // empty third row, because the loop ends when start reaches the end. Each line splits at tabs.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::size_t a = 0;
    for (std::size_t tab; (tab = line.find('\t', a)) != std::string::npos; a = tab + 1) cells.push_back(line.substr(a, tab - a));
    cells.push_back(line.substr(a));
    rows.push_back(std::move(cells));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  const int r1 = s->activeRow, c1 = s->activeCol;
  // The area starts at the active cell, spans the widest row, and is clipped at the grid's last
  // row and column. Any text beyond the clip is not pasted.
  Rect area{r1, c1, std::min(GridRows(), r1 + static_cast<int>(rows.size()) - 1), std::min(GridColumns(), c1 + static_cast<int>(width) - 1)};
  if (!writable({area})) return;
  keepForUndo({area});
  // cells this window's host copied come with their style and format, as Excel pastes them
  const CopiedCells& copied = Copied();
  // Formats come along only while the clipboard is unchanged since this process's copy and the
  // area has the copy's exact dimensions, so the row-major index below matches.
  const bool formats = copied.sequence == win::GetClipboardSequenceNumber() && copied.rows == area.rows() &&
                       copied.cols == area.cols();
  writing_ = true;
  try {
    for (int i = 0; i < area.rows(); ++i)
      for (int j = 0; j < area.cols(); ++j) {
        const auto& line = rows[static_cast<std::size_t>(i)];
        // Rows shorter than the widest are filled with empty text, entered like any other value.
        std::string v = static_cast<std::size_t>(j) < line.size() ? line[static_cast<std::size_t>(j)] : std::string();
        book_->Range(CellAddress(r1 + i, c1 + j), s).Let("Formula", v);
        if (!formats) continue;
        const std::optional<Cell>& from = copied.cells[static_cast<std::size_t>(i * area.cols() + j)];
        Cell& to = s->at(r1 + i, c1 + j);
        const bool sameBook = copied.book.lock() == book_;
        to.format = from ? from->format : Format{};
        // A style is kept from another workbook only if this book has it, otherwise the target's
        // style stays. Without a source cell, the style resets. fileStyle is carried only within
        // the same book.
        if (!from || sameBook || book_->book().style(from->style)) to.style = from ? from->style : SharedName();
        to.fileStyle = from && sameBook ? from->fileStyle : 0;
        // A cell the paste left with no contents or formatting is removed rather than stored.
        if (to.empty()) s->erase(r1 + i, c1 + j);
      }
    // One change notice covers all the format writes, which bypass the Range object. If an entry
    // fails, the cells after it are not pasted, yet the whole area is still chosen.
    if (formats) detail::Changed(book_->book());
  } catch (const vb::Error&) {
    Tell(kFormulaMessage);
  }
  writing_ = false;
  chooseRect(area, r1, c1);
}

// Ctrl+Z: the cells the last entry or clearing replaced come back as they were.
void GridView::undo() {
  if (undo_.empty()) return;
  // The entry is taken before checking its sheet. If that sheet was deleted, the entry is dropped
  // silently.
  Undo u = std::move(undo_.back());
  undo_.pop_back();
  Sheet* s = book_->book().sheetById(u.sheet);
  if (!s || u.cells.empty()) return;
  writing_ = true;
  for (auto& [key, cell] : u.cells) {
    int r = Sheet::RowOf(key), c = Sheet::ColOf(key);
    // nullopt entries mark cells that were empty when recorded, so those are erased.
    if (cell) s->at(r, c) = *cell;
    else s->erase(r, c);
  }
  detail::Changed(book_->book());
  writing_ = false;
  // The recorded sheet is activated if needed, and the first recorded cell becomes the active
  // cell.
  if (book_->book().active() != s) book_->Activate(s);
  int r = Sheet::RowOf(u.cells.front().first), c = Sheet::ColOf(u.cells.front().first);
  choose(r, c, false);
}

void GridView::mousePress(QMouseEvent* e) {
  Sheet* s = sheet();
  if (!s || s->kind() != Sheet::Worksheet) return;
  // With an editor open, a press first commits it. A formula that does not parse keeps the editor
  // and ignores the press.
  if (editor_ && !commitEdit()) return;
  canvas_->setFocus();
  const QPoint p = e->position().toPoint();
  const bool overHeader = p.x() < kHeaderWidth || p.y() < kHeaderHeight;
  int row = 0, col = 0;
  // a header chooses its whole row or column
  if (overHeader && !(p.x() < kHeaderWidth && p.y() < kHeaderHeight)) {
    QPoint inGrid(std::max(p.x(), kHeaderWidth), std::max(p.y(), kHeaderHeight));
    if (!CellAt(inGrid, &row, &col)) return;
    const bool columnHeader = p.y() < kHeaderHeight;
    const Rect whole = columnHeader ? Rect{1, col, GridRows(), col} : Rect{row, 1, row, GridColumns()};
    bool inside = false;
    // A right-click on a header already inside the selection keeps the selection, so the menu
    // applies to it.
    for (const Rect& r : s->selection) inside = inside || (r.r1 <= whole.r1 && r.r2 >= whole.r2 && r.c1 <= whole.c1 && r.c2 >= whole.c2);
    if (e->button() != Qt::RightButton || !inside)
      chooseRect(whole, columnHeader ? firstRow_ : row, columnHeader ? col : firstCol_);
    if (e->button() == Qt::RightButton) rightClick(e->globalPosition().toPoint(), true);
    return;
  }
  if (overHeader) {
    chooseRect({1, 1, GridRows(), GridColumns()}, s->activeRow, s->activeCol);
    return;
  }
  if (!CellAt(p, &row, &col)) return;
  if (e->button() == Qt::RightButton) {
    bool inside = false;
    for (const Rect& r : s->selection) inside = inside || r.contains(row, col);
    if (!inside) choose(row, col, false);
    rightClick(e->globalPosition().toPoint(), false);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  choose(row, col, e->modifiers() & Qt::ShiftModifier);
  dragging_ = true;
  // The selection and active cell at the press are kept, so the release can undo the live drag
  // changes and select once.
  pressSelection_ = s->selection;
  pressRow_ = s->activeRow;
  pressCol_ = s->activeCol;
}

// While dragging the range follows the mouse; the selection changes once, at the release.
void GridView::mouseMove(QMouseEvent* e) {
  Sheet* s = sheet();
  int row, col;
  if (!dragging_ || !s || !CellAt(e->position().toPoint(), &row, &col)) return;
  // Writes the sheet's selection directly, bypassing Select, so dragging only repaints. The anchor
  // set by choose at the press is the fixed corner.
  s->selection = {Rect{std::min(anchorRow_, row), std::min(anchorCol_, col), std::max(anchorRow_, row),
                       std::max(anchorCol_, col)}};
  canvas_->update();
}

void GridView::mouseRelease(QMouseEvent*) {
  Sheet* s = sheet();
  if (!dragging_ || !s) return;
  dragging_ = false;
  std::vector<Rect> chosen = s->selection;
  if (chosen == pressSelection_) return;
  // The pre-press selection is restored, then the dragged one goes through Select in one step,
  // keeping the active cell where the press put it. An unchanged selection selects nothing again.
  s->selection = pressSelection_;
  book_->Select(s, chosen, pressRow_, pressCol_);
  Changed();
}

void GridView::mouseDoubleClick(QMouseEvent* e) {
  Sheet* s = sheet();
  int row, col;
  auto d = document();
  if (!s || !d || !CellAt(e->position().toPoint(), &row, &col)) return;
  dragging_ = false;
  choose(row, col, false);
  bool cancel = false;
  d->RaiseSheetEvent("SheetBeforeDoubleClick", book_->ActiveSheet(), target(), com::ByRef(cancel));
  // Editing starts only if no handler cancelled and the handler left the same sheet active.
  if (!cancel && sheet() == s) beginEdit(Qt8(detail::FormulaText(*s, row, col, Notation::A1)), false);
}

// SheetBeforeRightClick(Sh, Target, Cancel), then the shortcut menu unless cancelled.
void GridView::rightClick(const QPoint& pos, bool overHeader) {
  auto d = document();
  Sheet* s = sheet();
  if (!d || !s) return;
  bool cancel = false;
  d->RaiseSheetEvent("SheetBeforeRightClick", book_->ActiveSheet(), target(), com::ByRef(cancel));
  if (cancel || !d->view()) return;
  const Rect& r = s->selection.front();
  const char* bar = "cell";
  // A header click picks the column menu when the first area spans all rows, the row menu when it
  // spans all columns, and otherwise the cell menu.
  if (overHeader && r.r1 == 1 && r.r2 == GridRows()) bar = "Column";
  else if (overHeader && r.c1 == 1 && r.c2 == GridColumns()) bar = "Row";
  d->view()->bars()->ShowPopup(bar, pos);
}

}  // namespace office::excel
