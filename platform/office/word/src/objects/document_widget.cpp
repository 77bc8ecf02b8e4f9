/*
 * Shows the document model as pages in a scroll area and turns between text positions and viewport
 * points for the input handling. A PageLayout holds the layout. The content's change notification
 * and the view's change notification are chained to ScheduleRefresh, which coalesces them into one
 * RefreshNow, or marks the layout stale while the widget is hidden. Paragraphs are shaped on
 * demand: those in sight at once, the rest by a zero-interval timer in batches, while trimSoon
 * drops shaped layouts far from view. paintEvent draws sheets, headers and footers, body blocks
 * with the selection or caret, notes and floating shapes, and records the caret and highlight that
 * RefreshNow needs for its partial repaints.
 */
#include "office/word/document_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "page_layout.h"
#include "page_paint.h"

namespace office::word {

using namespace layout;

namespace {

// The colour of the area around the pages.
const QColor kDesk(128, 128, 128);

// A view that raises a vb::Error for a property reads as false, so a missing option never stops a
// refresh.
bool ViewFlag(const com::Object& view, const char* name) {
  try {
    return view.Get(name).ToBool();
  } catch (const vb::Error&) {
    return false;
  }
}

// Chains a notification after the one already there.
void Chain(std::function<void()>& slot, const std::shared_ptr<bool>& alive, DocumentWidget* w) {
  // The earlier notification always runs first. The weak pointer expires when the widget's
  // destructor resets alive_, so after that the closure never calls into the destroyed widget.
  std::function<void()> before = std::move(slot);
  slot = [before, weak = std::weak_ptr<bool>(alive), w] {
    if (before) before();
    if (!weak.expired()) w->ScheduleRefresh();
  };
}

// The selection to draw: [start, end) of the main text; a caret when empty.
struct Marked {
  // Stay at -1, which marks nothing, unless paintEvent finds a main-story selection and no
  // selected shape.
  long start = -1, end = -1;
  bool caret = false;  // drawn while the window has the focus
  QColor highlight, highlightedText;
};

// Selection and caret are drawn only for main-story paragraphs, so headers, footers and notes draw
// plain. Hidden or unshaped paragraphs draw nothing.
void DrawParagraph(QPainter& painter, const PageLayout& layout, const Paragraph& p, const Marked& m) {
  if (!p.shaped || p.hidden) return;
  // a picture selected alone is framed, not highlighted
  const Paragraph::InlinePicture* framed = nullptr;
  // A selection of exactly one character that falls on an inline picture frames that picture.
  if (p.story == kMainStory && m.end == m.start + 1)
    for (const Paragraph::InlinePicture& pic : p.pictures())
      if (p.start + pic.offset == m.start) framed = &pic;
  QList<QTextLayout::FormatRange> marked;
  // Example: a paragraph spanning 100..120 (mark at 120) with a selection of 110..130 highlights
  // from IndexOf(110) to textSize(), the mark included. Because the test uses m.start <= p.end, a
  // selection that starts on the mark still marks it.
  if (p.story == kMainStory && !framed && m.end > m.start && m.start <= p.end && m.end > p.start) {
    const int a = p.IndexOf(std::max(m.start, p.start));
    const int b = m.end > p.end ? p.textSize() : p.IndexOf(m.end);
    QTextCharFormat f;
    f.setBackground(m.highlight);
    f.setForeground(m.highlightedText);
    if (b > a) marked.push_back({a, b - a, f});
  }
  QTextLayout* shaped = p.shaped.get();  // made again, its list number's too, when dropped out of sight
  shaped->draw(&painter, QPointF(0, 0), marked);
  // The list label sits a hanging indent left of the text. It is shifted so that its first line's
  // baseline meets the paragraph's first baseline.
  if (QTextLayout* label = p.labelShaped(); label && shaped->lineCount() > 0 && label->lineCount() > 0) {
    const QTextLine first = shaped->lineAt(0), number = label->lineAt(0);
    label->draw(&painter, QPointF(p.x - p.hanging(), first.y() + first.ascent() - number.ascent()));
  }
  // The caret belongs to the paragraph whose range, mark included, holds the position.
  if (m.caret && p.story == kMainStory && m.start >= 0 && m.start == m.end && m.start >= p.start && m.start <= p.end)
    shaped->drawCursor(&painter, QPointF(0, 0), p.IndexOf(m.start), 1);
  for (const Paragraph::InlinePicture& pic : p.pictures()) {
    const QRectF box = PictureRect(p, pic);
    if (box.isEmpty()) continue;
    const QImage& img = layout.PictureImage(pic.id);
    // A picture whose image is missing is drawn as its outline.
    if (img.isNull()) painter.drawRect(box);
    else painter.drawImage(box, img);
    if (&pic == framed) {
      painter.save();
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box.adjusted(-1, -1, 0, 0));
      painter.restore();
    }
  }
}

// A block is either one paragraph or a table. Cell shading is unpacked with the low byte as red,
// the next as green and the third as blue. A negative shading means no fill.
void DrawBlock(QPainter& painter, const PageLayout& layout, const Block& b, const Marked& m = {}) {
  if (b.paragraph) {
    DrawParagraph(painter, layout, *b.paragraph, m);
    return;
  }
  auto rows = [&](std::size_t count, const Marked& marked) {
    for (std::size_t i = 0; i < count && i < b.rows.size(); ++i) {
      const Row& r = b.rows[i];
      for (const Cell& c : r.cells) {
        QRectF box(c.left, r.top, c.right - c.left, r.height);
        if (c.shading >= 0) painter.fillRect(box, QColor(c.shading & 0xFF, (c.shading >> 8) & 0xFF, (c.shading >> 16) & 0xFF));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(box);
        for (const auto& p : c.paragraphs) DrawParagraph(painter, layout, *p, marked);
      }
    }
  };
  painter.save();
  rows(b.rows.size(), m);
  // the heading rows again at the top of each page the table goes on to
  for (double top : b.repeats()) {
    painter.save();
    painter.translate(0, top - b.rows.front().top);
    rows(static_cast<std::size_t>(b.headingRows), Marked{});
    painter.restore();
  }
  painter.restore();
}

}  // namespace

// Draws footnotes translated to their own tops, with a separator above the first footnote on the
// page. Endnotes overlapping the page's vertical range are drawn at their layout positions. The
// separator goes only above endnote 0, so it appears only on the page that shows the first
// endnote.
void layout::PaintNotes(QPainter& painter, const PageLayout& layout, int page) {
  const Page& sheet = layout.page(page);
  const Geometry& g = layout.pageGeometry(page);
  const double bottom = sheet.top + g.height;
  auto separator = [&](double y) {
    painter.save();
    painter.setPen(QPen(Qt::black, 0.75));
    painter.drawLine(QPointF(g.columnLeft(), y - kNoteSeparator / 2), QPointF(g.columnLeft() + 144, y - kNoteSeparator / 2));
    painter.restore();
  };
  bool first = true;
  for (const Footnote& f : layout.footnotes()) {
    if (f.page != page) continue;
    if (first) separator(f.top);
    first = false;
    painter.save();
    painter.translate(0, f.top);
    for (const Block& b : f.blocks) DrawBlock(painter, layout, b);
    painter.restore();
  }
  const auto& notes = layout.endnotes();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].bottom <= sheet.top || notes[i].top >= bottom) continue;
    if (i == 0) separator(notes[i].top);
    DrawBlock(painter, layout, notes[i]);
  }
}

// Draws one page in sheet coordinates, origin at the sheet's top-left, without the selection. The
// header starts g.header from the top, and the footer ends g.footer above the bottom. The body is
// shifted by -sheet.top and clipped to the sheet, so a block running over the page edge does not
// spill.
void layout::PaintPage(QPainter& painter, const PageLayout& layout, int page) {
  const Page& sheet = layout.page(page);
  const Geometry& g = layout.pageGeometry(page);
  const double left = g.width / 2;  // layout x is from the pages' centre line
  painter.fillRect(QRectF(0, 0, g.width, g.height), Qt::white);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.save();
  painter.translate(left, g.header);
  for (const Block& b : layout.header(page)) DrawBlock(painter, layout, b);
  painter.restore();
  painter.save();
  painter.translate(left, g.height - g.footer - layout.footerHeight(page));
  for (const Block& b : layout.footer(page)) DrawBlock(painter, layout, b);
  painter.restore();
  painter.save();
  painter.setClipRect(QRectF(0, 0, g.width, g.height), Qt::IntersectClip);
  painter.translate(left, -sheet.top);
  const double bottom = sheet.top + g.height;
  const auto& blocks = layout.blocks();
  for (std::size_t i = layout.BlockAt(sheet.top); i < blocks.size() && blocks[i].top < bottom; ++i)
    DrawBlock(painter, layout, blocks[i]);
  PaintNotes(painter, layout, page);
  for (const PlacedShape& s : layout.shapes()) {
    if (s.rect.bottom() < sheet.top || s.rect.top() > bottom) continue;
    const QImage& img = layout.ShapeImage(s.id);
    if (img.isNull()) painter.drawRect(s.rect);
    else painter.drawImage(s.rect, img);
  }
  painter.restore();
}

// Any content change or view change schedules a refresh through the chained notifications. The
// background timer's zero interval makes it fire on each pass of the event loop while it runs.
DocumentWidget::DocumentWidget(std::shared_ptr<DocContext> ctx, std::shared_ptr<WindowObject> window, QWidget* parent)
    : QAbstractScrollArea(parent),
      ctx_(std::move(ctx)),
      window_(std::move(window)),
      layout_(std::make_unique<PageLayout>()),
      alive_(std::make_shared<bool>(true)) {
  setObjectName("Document");
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  Chain(ctx_->content->onChanged, alive_, this);
  Chain(ctx_->onViewChanged, alive_, this);
  background_.setInterval(0);
  connect(&background_, &QTimer::timeout, this, [this] { shapeInBackground(); });
  // laid out when first shown: a window never shown (a hidden host's) lays out nothing
  stale_ = true;
}

// The context is shared and may outlive the widget, so resetting alive_ stops the closures chained
// into it from calling back.
DocumentWidget::~DocumentWidget() { alive_.reset(); }

// Any number of notifications in one pass of the event loop give one refresh. If RefreshNow has
// run in the meantime, it has cleared pending_ and the queued call does nothing.
void DocumentWidget::ScheduleRefresh() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!pending_) return;
    if (isVisible()) {
      RefreshNow();
    } else {
      // out of sight: laid out when shown (or drawn) again
      pending_ = false;
      stale_ = true;
    }
  });
}

// Catches up on a layout skipped while hidden.
void DocumentWidget::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (stale_ || pending_) RefreshNow();
}

// ShowAll implies hidden text. A partial repaint needs a changed band, no move from shaping,
// nothing highlighted at the last paint, a collapsed selection and no selected shape. Example:
// band 1000..1040 at scroll 900 repaints y 99..141, plus the old caret_ and the new caret rect.
// Any other case repaints the whole viewport.
void DocumentWidget::RefreshNow() {
  pending_ = false;
  stale_ = false;
  com::Object view = window_->View();
  ViewOptions opts;
  const bool all = ViewFlag(view, "ShowAll");
  opts.showHiddenText = all || ViewFlag(view, "ShowHiddenText");
  opts.showFieldCodes = ViewFlag(view, "ShowFieldCodes");
  opts.showRevisions = ctx_->content->state().showRevisions;
  layout_->Update(*ctx_->content, opts);
  const bool shaped = shapeVisible();
  updateScrollBars();
  // after an edit of the text alone: the band it changed, and the caret where it was and is
  RangeObject* sel = AsRange(window_->Selection());
  const auto band = layout_->changed();
  if (band && !shaped && !highlighted_ && sel && sel->start() == sel->end() && !selectedShape_) {
    const double scroll = verticalScrollBar()->value();
    const int top = static_cast<int>(std::floor(band->first - scroll)) - 1;
    const int bottom = static_cast<int>(std::ceil(band->second - scroll)) + 1;
    if (bottom > 0 && top < viewport()->height()) viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
    viewport()->update(caret_.adjusted(-2, -1, 2, 1));
    if (sel->story() == kMainStory) viewport()->update(CaretRect(sel->start()).adjusted(-2, -1, 2, 1));
  } else {
    viewport()->update();
  }
  // Restarted after every layout update, since the update may leave paragraphs unshaped.
  if (!background_.isActive()) background_.start();
  if (hooks_.refreshed) hooks_.refreshed();
}

bool DocumentWidget::shapeVisible() {
  const double top = verticalScrollBar()->value();
  // shaping may move what follows; a few rounds settle it
  bool moved = false;
  // At most four rounds. The result tells RefreshNow that the layout moved, so it repaints
  // everything.
  for (int round = 0; round < 4 && layout_->ShapeRange(top, top + viewport()->height()); ++round) moved = true;
  return moved;
}

void DocumentWidget::shapeInBackground() {
  // 64 per tick. The timer stops once ShapeSome reports that nothing was left.
  if (!layout_->ShapeSome(64)) {
    background_.stop();
    return;
  }
  // what placing moved into sight is shaped at once
  shapeVisible();
  updateScrollBars();
  viewport()->update();
}

// The viewport x of the pages' centre line. For example, a viewport 1000 wide with an 800-wide
// widest page gives room 200 and floor(max(kPageGap, 100)) + 400, less the horizontal scroll. A
// narrower viewport keeps at least kPageGap, and the scroll bar covers the rest.
double DocumentWidget::origin() const {
  const double widest = layout_->widestPage();
  const double room = viewport()->width() - widest;
  return std::floor(std::max(kPageGap, room / 2)) + widest / 2 - horizontalScrollBar()->value();
}

// The vertical range is the layout's height less one viewport. The width allows kPageGap on each
// side of the widest page, matching origin's smallest margin.
void DocumentWidget::updateScrollBars() {
  const int h = static_cast<int>(std::ceil(layout_->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
  const int w = static_cast<int>(std::ceil(layout_->widestPage() + 2 * kPageGap));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
}

void DocumentWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  shapeVisible();
  updateScrollBars();
}

// The offsets are ignored because painting and hit tests read the scroll bars directly. What
// scrolled into sight is shaped, and distant layouts are trimmed later.
void DocumentWidget::scrollContentsBy(int, int) {
  shapeVisible();
  updateScrollBars();
  viewport()->update();
  trimSoon();
}

void DocumentWidget::trimSoon() {
  // about a few dozen pages of paragraphs; the layouts in sight and a screen above and below it stay
  constexpr long kKept = 1024;
  // trimPending_ lets many scrolls in one event-loop pass queue a single Trim. It keeps from one
  // viewport above the top to one below the bottom.
  if (trimPending_ || ShapedText::Kept() <= kKept) return;
  trimPending_ = true;
  QTimer::singleShot(0, this, [this] {
    trimPending_ = false;
    const double top = verticalScrollBar()->value(), h = viewport()->height();
    layout_->Trim(top - h, top + 2 * h);
  });
}

void DocumentWidget::paintEvent(QPaintEvent* event) {
  // A layout left stale while hidden is rebuilt before anything is drawn.
  if (stale_) RefreshNow();
  QPainter painter(viewport());
  painter.fillRect(event->rect(), kDesk);
  const double scroll = verticalScrollBar()->value();
  const double bottom = scroll + viewport()->height();
  const double left = origin();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // what the update asked for, in layout y
  const double clipTop = scroll + event->rect().top(), clipBottom = scroll + event->rect().bottom() + 1;
  auto inClip = [&](double top, double height) { return top < clipBottom && top + height > clipTop; };
  // Sheets, with a 3 px shadow, headers and footers come first, page by page. The break relies on
  // pages being ordered top to bottom.
  for (int page = 0; page < layout_->pageCount(); ++page) {
    const double top = layout_->page(page).top;
    const Geometry& g = layout_->pageGeometry(page);
    if (top + g.height < clipTop) continue;
    if (top > clipBottom) break;
    QRectF sheet(left - g.width / 2, top - scroll, g.width, g.height);
    painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(sheet, Qt::white);
    const double headerTop = top + g.header;
    const std::vector<Block>& header = layout_->header(page);
    if (!header.empty() && inClip(headerTop, header.back().bottom)) {
      painter.save();
      painter.translate(left, headerTop - scroll);
      for (const Block& b : header) DrawBlock(painter, *layout_, b);
      painter.restore();
    }
    const double footerTop = top + g.height - g.footer - layout_->footerHeight(page);
    if (inClip(footerTop, layout_->footerHeight(page))) {
      painter.save();
      painter.translate(left, footerTop - scroll);
      for (const Block& b : layout_->footer(page)) DrawBlock(painter, *layout_, b);
      painter.restore();
    }
  }
  painter.save();
  painter.translate(left, -scroll);
  Marked marked;
  marked.highlight = palette().color(QPalette::Highlight);
  marked.highlightedText = palette().color(QPalette::HighlightedText);
  if (RangeObject* sel = AsRange(window_->Selection()); sel && sel->story() == kMainStory && !selectedShape_) {
    marked.start = sel->start();
    marked.end = sel->end();
    marked.caret = hasFocus();
  }
  // Kept so that the next partial refresh in RefreshNow can erase the caret drawn now, and knows
  // whether a highlight is on screen.
  caret_ = marked.caret && marked.start == marked.end ? CaretRect(marked.start) : QRect();
  highlighted_ = marked.end > marked.start;
  const auto& blocks = layout_->blocks();
  for (std::size_t i = layout_->BlockAt(clipTop); i < blocks.size() && blocks[i].top < clipBottom; ++i)
    DrawBlock(painter, *layout_, blocks[i], marked);
  // PaintNotes places notes in layout coordinates, which the translation above maps to the
  // viewport.
  for (int page = 0; page < layout_->pageCount(); ++page) {
    const double top = layout_->page(page).top;
    if (top + layout_->pageGeometry(page).height < clipTop) continue;
    if (top > clipBottom) break;
    PaintNotes(painter, *layout_, page);
  }
  for (const PlacedShape& s : layout_->shapes()) {
    // Shapes are tested against the whole viewport, not the update's clip. The selected one gets a
    // dashed frame 2 px outside it.
    if (s.rect.bottom() < scroll || s.rect.top() > bottom) continue;
    const QImage& img = layout_->ShapeImage(s.id);
    if (img.isNull()) painter.drawRect(s.rect);
    else painter.drawImage(s.rect, img);
    if (s.id == selectedShape_) {
      painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
      painter.drawRect(s.rect.adjusted(-2, -2, 2, 2));
    }
  }
  painter.restore();
}

// Returns a 1 px wide viewport rect, or an empty one when the position's paragraph is missing or
// unshaped; callers treat empty as unknown. Height and shift come from the layout's own line list
// when it has that line.
QRect DocumentWidget::CaretRect(long pos) const {
  const Paragraph* p = layout_->ParagraphOf(pos);
  if (!p || !p->shaped) return {};
  const int at = p->IndexOf(pos);
  QTextLine line = p->shaped->lineForTextPosition(std::min(at, p->textSize() - 1));
  if (!line.isValid()) return {};
  const double x = origin() + p->x + line.cursorToX(at);
  // the line's room as spaced, not the box of its font's glyphs
  const std::size_t n = static_cast<std::size_t>(line.lineNumber());
  const double shift = n < p->lines.size() ? p->lines[n].shift : 0;
  const double height = n < p->lines.size() ? p->lines[n].height : line.height();
  const double y = line.y() - shift - verticalScrollBar()->value();
  // the edges rounded, so that the rooms of lines one below the other meet without overlapping
  const int top = static_cast<int>(std::lround(y)), bottom = static_cast<int>(std::lround(y + height));
  return QRect(static_cast<int>(std::floor(x)), top, 1, std::max(1, bottom - top));
}

// A range that is exactly one table cell returns that cell's box. Otherwise the rect runs from the
// caret at start to the caret at end, and widens to the viewport's right edge when the two lie on
// different lines. It is empty when either end is unshaped.
QRect DocumentWidget::RangeRect(long start, long end) const {
  const double scroll = verticalScrollBar()->value(), left = origin();
  for (const Block& b : layout_->blocks()) {
    if (start < b.start || start >= b.end || b.paragraph) continue;
    for (const Row& r : b.rows)
      for (const Cell& c : r.cells)
        if (c.start == start && c.end == end)
          return QRectF(left + c.left, r.top - scroll, c.right - c.left, r.height).toAlignedRect();
  }
  QRect first = CaretRect(start), last = end > start ? CaretRect(end) : first;
  if (first.isEmpty() || last.isEmpty()) return {};
  if (last.top() > first.top()) return QRect(QPoint(first.left(), first.top()), QPoint(viewport()->width() - 1, last.bottom()));
  return first.united(last);
}

// Each level falls back to its last item, whether row, cell, paragraph or line, when y or x lies
// past them all. The result never exceeds the paragraph's end. An empty layout gives 0.
long DocumentWidget::PositionAt(QPoint point) const {
  const double x = point.x() - origin();
  const double y = point.y() + verticalScrollBar()->value();
  const auto& blocks = layout_->blocks();
  if (blocks.empty()) return 0;
  std::size_t i = std::min(layout_->BlockAt(y), blocks.size() - 1);
  const Block& b = blocks[i];
  const Paragraph* p = b.paragraph.get();
  if (!p) {
    const Row* row = &b.rows.back();
    for (const Row& r : b.rows)
      if (y < r.top + r.height) {
        row = &r;
        break;
      }
    const Cell* cell = &row->cells.back();
    for (const Cell& c : row->cells)
      if (x < c.right) {
        cell = &c;
        break;
      }
    p = cell->paragraphs.back().get();
    for (const auto& cp : cell->paragraphs)
      if (cp->shaped && cp->shaped->lineCount() > 0 &&
          y < cp->shaped->lineAt(cp->shaped->lineCount() - 1).rect().bottom()) {
        p = cp.get();
        break;
      }
  }
  if (!p->shaped || p->shaped->lineCount() == 0) return p->start;
  QTextLine line = p->shaped->lineAt(p->shaped->lineCount() - 1);
  for (int l = 0; l < p->shaped->lineCount(); ++l)
    if (y < p->shaped->lineAt(l).rect().bottom()) {
      line = p->shaped->lineAt(l);
      break;
    }
  const int at = line.xToCursor(x - p->x);
  return std::min(p->PositionAt(at), p->end);
}

// The paragraph is shaped before measuring. An unshaped paragraph is taken as 20 high. The view
// scrolls to leave 8 px beyond the line, and up to four rounds allow for shaping that moves the
// line again.
void DocumentWidget::ScrollTo(long pos) {
  // shaping what comes into sight may move the position: a few rounds settle it
  for (int round = 0; round < 4; ++round) {
    const Paragraph* p = layout_->ParagraphOf(pos);
    if (!p) return;
    if (layout_->ShapeRange(p->top, p->top + 1)) updateScrollBars();
    p = layout_->ParagraphOf(pos);
    double top = p->top, bottom = p->top + 20;
    if (p->shaped) {
      const int at = std::min(p->IndexOf(pos), p->textSize() - 1);
      QTextLine line = p->shaped->lineForTextPosition(at);
      if (line.isValid()) {
        top = line.y();
        bottom = line.y() + line.height();
      }
    }
    QScrollBar* v = verticalScrollBar();
    if (top >= v->value() && bottom <= v->value() + viewport()->height()) return;
    if (top < v->value()) v->setValue(static_cast<int>(top) - 8);
    else v->setValue(static_cast<int>(bottom) - viewport()->height() + 8);
    shapeVisible();
    updateScrollBars();
  }
}

int DocumentWidget::pageCount() const { return layout_->pageCount(); }

// Lays out first when a refresh is pending or the layout is stale, even while the widget is
// hidden, so the place returned reflects the current content and not the last painted state.
bool DocumentWidget::InlinePlace(long pos, double* left, double* top) {
  if (pending_ || stale_) RefreshNow();  // asked, laid out now even out of sight
  return layout::InlinePlace(*layout_, pos, left, top);
}

}  // namespace office::word
