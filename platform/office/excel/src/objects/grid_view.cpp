// The workbook window's content: layout, scrolling, sheet tabs, the formula bar and the geometry
// of the visible rows and columns. The drawing is in grid_paint.cpp.
#include "office/excel/grid_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "grid_internal.h"
#include "objects_internal.h"
#include "office/documents.h"
#include "office/excel/objects.h"

namespace office::excel {

GridCanvas::GridCanvas(GridView* view) : QWidget(view), view_(view) {
  setObjectName("Grid");
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 60);
}

void GridCanvas::paintEvent(QPaintEvent*) { view_->paintGrid(this); }

void GridCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  view_->Refresh();
}

// Each wheel notch reports 120 in angleDelta, so steps counts whole notches, truncated toward
// zero, and each notch moves three rows. For example, a delta of 240 gives 2 steps and moves the
// first row back by 6. A delta of -120 moves it forward by 3. A delta under 120 in size gives 0
// steps and scrolls nothing. ScrollTo clamps the result to the grid.
void GridCanvas::wheelEvent(QWheelEvent* e) {
  int steps = e->angleDelta().y() / 120;
  if (steps) view_->ScrollTo(view_->firstRow() - 3 * steps, view_->firstColumn());
  e->accept();
}

void GridCanvas::keyPressEvent(QKeyEvent* e) { view_->keyPress(e); }
void GridCanvas::mousePressEvent(QMouseEvent* e) { view_->mousePress(e); }
void GridCanvas::mouseMoveEvent(QMouseEvent* e) { view_->mouseMove(e); }
void GridCanvas::mouseReleaseEvent(QMouseEvent* e) { view_->mouseRelease(e); }
void GridCanvas::mouseDoubleClickEvent(QMouseEvent* e) { view_->mouseDoubleClick(e); }

// QWidget::event would pass Tab and Backtab to focus-chain navigation before keyPressEvent sees
// them. Sending them to keyPress here and returning true marks them as handled.
bool GridCanvas::event(QEvent* e) {
  // Tab moves the active cell, not the focus
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      view_->keyPress(k);
      return true;
    }
  }
  return QWidget::event(e);
}

// The grid layout has three rows. The name box and formula bar sit on top and span both columns.
// The canvas and the vertical bar are in the middle. The sheet tabs and the horizontal bar are at
// the bottom. doc_ comes from shared_from_this, so the document must already be owned by a
// shared_ptr when the view is built.
GridView::GridView(office::Document& doc, std::shared_ptr<BookObjects> book, QWidget* parent)
    : QWidget(parent), doc_(doc.shared_from_this()), docPtr_(&doc), book_(std::move(book)) {
  setObjectName("Workbook");
  UseWindowTextMeasure();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);

  auto* formula = new QHBoxLayout;
  formula->setContentsMargins(2, 2, 2, 2);
  nameBox_ = new QLineEdit(this);
  nameBox_->setObjectName("NameBox");
  nameBox_->setReadOnly(true);
  nameBox_->setFixedWidth(80);
  // Neither line edit takes focus, so keystrokes always reach the canvas, which handles editing
  // and navigation.
  nameBox_->setFocusPolicy(Qt::NoFocus);
  formulaBar_ = new QLineEdit(this);
  formulaBar_->setObjectName("FormulaBar");
  formulaBar_->setReadOnly(true);
  formulaBar_->setFocusPolicy(Qt::NoFocus);
  formula->addWidget(nameBox_);
  formula->addWidget(formulaBar_, 1);
  grid->addLayout(formula, 0, 0, 1, 2);

  canvas_ = new GridCanvas(this);
  grid->addWidget(canvas_, 1, 0);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  vbar_->setObjectName("VerticalScrollBar");
  // Scroll bar values are 1-based row and column numbers, the same numbers as firstRow_ and
  // firstCol_, so a value can go straight to ScrollTo.
  vbar_->setRange(1, GridRows());
  grid->addWidget(vbar_, 1, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("SheetTabs");
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  hbar_->setObjectName("HorizontalScrollBar");
  hbar_->setRange(1, GridColumns());
  bottom->addWidget(tabs_);
  bottom->addWidget(hbar_, 1);
  grid->addLayout(bottom, 2, 0, 1, 2);
  // Only the canvas row and column stretch, so extra space goes to the grid and the bars keep
  // their natural size.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);

  // Refresh blocks these signals while it sets the bar values, so a scroll started here does not
  // loop back through ScrollTo.
  connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v, firstCol_); });
  connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(firstRow_, v); });
  // tabBarClicked fires on a user click, including a click outside any tab, which gives index -1.
  // activateTab ignores that case.
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int i) { activateTab(i); });
  setFocusProxy(canvas_);
  // This runs last because Refresh reads every widget created above.
  Refresh();
}

GridView::~GridView() = default;

QWidget* GridView::grid() const { return canvas_; }

Sheet* GridView::sheet() const { return book_->book().active(); }

// Coalesces changes: any number of calls in one pass of the event loop queue a single Refresh, run
// once control returns to the loop. If Refresh runs directly first, it clears pending_, so the
// queued call does nothing. Using `this` as the timer context drops the call if the view is
// destroyed first.
void GridView::Changed() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (pending_) Refresh();
  });
}

void GridView::Refresh() {
  // The order matters. Tabs and the formula bar follow the active sheet, then the bands are laid
  // out, and only then can the bars' page steps use the number of bands.
  pending_ = false;
  refreshTabs();
  refreshFormulaBar();
  shownWidth_ = -1;  // the bands again
  layoutBands();
  // Setting values here would otherwise emit valueChanged, call ScrollTo and refresh again.
  vbar_->blockSignals(true);
  hbar_->blockSignals(true);
  vbar_->setValue(firstRow_);
  // A page moves one band less than is shown, so one row or column stays in view. The last band
  // may be cut off. For example, 20 visible rows give a page step of 19, and the step never drops
  // below 1.
  vbar_->setPageStep(std::max<int>(1, static_cast<int>(rows_.size()) - 1));
  hbar_->setValue(firstCol_);
  hbar_->setPageStep(std::max<int>(1, static_cast<int>(cols_.size()) - 1));
  vbar_->blockSignals(false);
  hbar_->blockSignals(false);
  canvas_->update();
  // When set, this lets the host refresh its toolbars after every redraw of the view's state.
  if (refreshed) refreshed();
}

// The tabs of the visible sheets in tab order, the active one current.
void GridView::refreshTabs() {
  Book& b = book_->book();
  std::vector<int> ids;
  // Only sheets whose visible field is -1 get a tab.
  for (const auto& s : b.sheets)
    if (s->visible == -1) ids.push_back(s->id());
  // While this is set, activateTab ignores tab clicks.
  updatingTabs_ = true;
  // The tabs are rebuilt only when the id or name of any tab differs from the sheets in order.
  // This avoids removing and re-adding every tab on each Refresh.
  bool same = tabs_->count() == static_cast<int>(ids.size());
  for (int i = 0; same && i < tabs_->count(); ++i)
    same = tabs_->tabData(i).toInt() == ids[static_cast<std::size_t>(i)] &&
           tabs_->tabText(i) == Qt8(b.sheetById(ids[static_cast<std::size_t>(i)])->name());
  if (!same) {
    while (tabs_->count()) tabs_->removeTab(0);
    for (int id : ids) {
      int i = tabs_->addTab(Qt8(b.sheetById(id)->name()));
      tabs_->setTabData(i, id);
    }
  }
  // If the active sheet has no tab, no index matches and the current tab stays as it was.
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).toInt() == b.activeSheet) tabs_->setCurrentIndex(i);
  updatingTabs_ = false;
}

// Clicking the tab of the active sheet, or outside the tabs, does nothing. A switch goes through
// BookObjects::Activate, which raises the activation callback, and then scrolls the new sheet back
// to row 1, column 1. The direct Refresh here also clears any Changed call already queued.
void GridView::activateTab(int index) {
  if (updatingTabs_ || index < 0) return;
  Sheet* s = book_->book().sheetById(tabs_->tabData(index).toInt());
  if (!s || s == sheet()) return;
  book_->Activate(s);
  firstRow_ = firstCol_ = 1;
  Refresh();
}

void GridView::refreshFormulaBar() {
  Sheet* s = sheet();
  // Chart sheets, or no sheet at all, leave both boxes empty.
  if (!s || s->kind() != Sheet::Worksheet) {
    nameBox_->clear();
    formulaBar_->clear();
    return;
  }
  nameBox_->setText(Qt8(CellAddress(s->activeRow, s->activeCol)));
  if (!editor_)  // else it shows what is being typed
    formulaBar_->setText(Qt8(detail::FormulaText(*s, s->activeRow, s->activeCol, Notation::A1)));
}

// The visible rows and columns of the grid widget's size, hidden ones left out.
void GridView::layoutBands() const {
  // The bands are cached per canvas size, so the many calls from painting and hit-testing reuse
  // them. Refresh sets shownWidth_ to -1 to force a new layout after a scroll or a content change.
  if (shownWidth_ == canvas_->width() && shownHeight_ == canvas_->height()) return;
  shownWidth_ = canvas_->width();
  shownHeight_ = canvas_->height();
  cols_.clear();
  rows_.clear();
  Sheet* s = sheet();
  // For a chart sheet the bands stay empty, so columnBand and rowBand return null and CellAt finds
  // nothing.
  if (!s || s->kind() != Sheet::Worksheet) return;
  // from `first` on until the extent is full; edges in points from the first one, rounded each
  auto fill = [](std::vector<Band>& out, int first, int last, int header, int extent, auto size) {
    double edge = 0;
    for (int i = first; i <= last; ++i) {
      // Each band's pixel size is the difference of two rounded edges, so the sizes always add up
      // to the last edge and rounding never drifts. A hidden row or column of size 0 gives n == 0
      // and gets no band. The loop stops at the first band that would start at or past the extent,
      // so the last band may run past the edge.
      int at = header + Px(edge);
      if (at >= extent) break;
      edge += size(i);
      int n = header + Px(edge) - at;
      if (n > 0) out.push_back({i, at, n});
    }
  };
  fill(cols_, firstCol_, GridColumns(), kHeaderWidth, shownWidth_, [s](int c) { return s->columnWidth(c); });
  fill(rows_, firstRow_, GridRows(), kHeaderHeight, shownHeight_, [s](int r) { return s->rowHeight(r); });
}

const GridView::Band* GridView::columnBand(int col) const {
  layoutBands();
  // lower_bound needs the bands sorted by index, which fill gives because it walks the indexes
  // upward. A hidden or off-screen column returns null.
  auto it = std::lower_bound(cols_.begin(), cols_.end(), col, [](const Band& b, int c) { return b.index < c; });
  return it != cols_.end() && it->index == col ? &*it : nullptr;
}

const GridView::Band* GridView::rowBand(int row) const {
  layoutBands();
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Band& b, int r) { return b.index < r; });
  return it != rows_.end() && it->index == row ? &*it : nullptr;
}

// The points are measured from the sheet's left edge. Subtracting the left edge of the first
// visible column accounts for the scrolled-off width. The result is in global screen coordinates,
// not canvas coordinates.
int GridView::PointsToScreenX(double points) const {
  Sheet* s = sheet();
  const double first = s ? s->left(firstCol_) : 0;
  return canvas_->mapToGlobal(QPoint(kHeaderWidth + Px(points - first), 0)).x();
}

int GridView::PointsToScreenY(double points) const {
  Sheet* s = sheet();
  const double first = s ? s->top(firstRow_) : 0;
  return canvas_->mapToGlobal(QPoint(0, kHeaderHeight + Px(points - first))).y();
}

// The whole merged area is returned only for its top-left cell. Any other cell inside a merge
// gives an empty QRect. The rect is the union of the visible parts only: it is empty when the cell
// is scrolled away and clipped when part of the area is off-screen.
QRect GridView::CellRect(int row, int col) const {
  Sheet* s = sheet();
  if (!s) return {};
  Rect area{row, col, row, col};
  if (const Rect* m = s->mergeAt(row, col)) {
    if (m->r1 != row || m->c1 != col) return {};
    area = *m;
  }
  layoutBands();
  QRect out;
  for (const Band& c : cols_)
    for (const Band& r : rows_)
      if (area.contains(r.index, c.index)) out |= QRect(c.pos, r.pos, c.size, r.size);
  return out;
}

// Band intervals are half-open, so a pixel on a shared edge belongs to the right or lower band. A
// point in the headers or past the last band returns false and leaves *row and *col untouched. A
// point inside a merge reports the merge's top-left cell.
bool GridView::CellAt(const QPoint& p, int* row, int* col) const {
  layoutBands();
  auto in = [](const std::vector<Band>& bands, int v) -> const Band* {
    for (const Band& b : bands)
      if (v >= b.pos && v < b.pos + b.size) return &b;
    return nullptr;
  };
  const Band* c = in(cols_, p.x());
  const Band* r = in(rows_, p.y());
  if (!c || !r) return false;
  *row = r->index;
  *col = c->index;
  if (Sheet* s = sheet())
    if (const Rect* m = s->mergeAt(*row, *col)) {
      *row = m->r1;
      *col = m->c1;
    }
  return true;
}

// Out-of-range requests are clamped rather than rejected. When nothing changes there is no
// Refresh, which also ends the round trip from the scroll bars.
void GridView::ScrollTo(int row, int col) {
  row = std::clamp(row, 1, GridRows());
  col = std::clamp(col, 1, GridColumns());
  if (row == firstRow_ && col == firstCol_) return;
  firstRow_ = row;
  firstCol_ = col;
  Refresh();
}

// Each axis is scrolled only as far as needed. A target before the first visible index becomes the
// first. A target that is not shown whole, whether below the view, cut off at the edge or hidden,
// becomes the last whole band.
void GridView::ShowCell(int row, int col) {
  Sheet* s = sheet();
  if (!s) return;
  layoutBands();
  // the first index that shows `target` whole at the far edge, walking back from it
  auto firstFor = [](int target, int avail, auto size) {
    // This walks back while the previous band still fits. For example, with 100 pixels free and
    // rows 20 pixels high, target 50 adds rows 49, 48, 47 and 46, using 100 pixels. Row 45 would
    // need 120, so the first row is 46. A target taller than the space becomes the first row
    // itself.
    int first = target, used = size(target);
    while (first > 1 && used + size(first - 1) <= avail) used += size(--first);
    return first;
  };
  auto whole = [](const std::vector<Band>& bands, int extent, int index) {
    for (const Band& b : bands)
      if (b.index == index) return b.pos + b.size <= extent;
    return false;
  };
  int r = firstRow_, c = firstCol_;
  if (row < firstRow_) r = row;
  else if (!whole(rows_, shownHeight_, row))
    r = firstFor(row, shownHeight_ - kHeaderHeight, [s](int i) { return Px(s->rowHeight(i)); });
  if (col < firstCol_) c = col;
  else if (!whole(cols_, shownWidth_, col))
    c = firstFor(col, shownWidth_ - kHeaderWidth, [s](int i) { return Px(s->columnWidth(i)); });
  ScrollTo(r, c);
}

}  // namespace office::excel
