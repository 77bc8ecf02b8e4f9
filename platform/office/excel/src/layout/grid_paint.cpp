// Drawing the grid: headers, grid lines, the visible cells' values, the selection and the pictures.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "grid_internal.h"
#include "office/excel/number_format.h"
#include "office/excel/text_wrap.h"
#include "win/ascii_case.h"

namespace office::excel {

namespace {

const QColor kGridLine(192, 192, 192);
const QColor kHeaderFill(236, 233, 216);
const QColor kHeaderChosen(255, 213, 141);
const QColor kHeaderLine(128, 128, 128);
const QColor kChosenFill(49, 106, 197, 48);

}  // namespace

bool SymbolFace(const std::string& face) {
  const std::string f = win::ToAsciiLower(face);
  return f == "wingdings" || f == "wingdings 2" || f == "wingdings 3" || f == "webdings" || f == "symbol" ||
         f == "marlett";
}

// Symbol faces take their codes in the private-use range.
QString ShownText(const QString& shown, const Format& f) {
  QString text = shown;
  if (f.fontName && SymbolFace(*f.fontName))
    for (QChar& ch : text)
      if (ch.unicode() >= 0x20 && ch.unicode() <= 0xFF) ch = QChar(static_cast<char16_t>(0xF000 + ch.unicode()));
  return text;
}

// Horizontal alignment as drawn: General puts numbers and dates right, logical values and errors
// in the middle, text left.
Qt::Alignment Horizontal(const Value& v, const Format& f) {
  switch (f.hAlign.value_or(xlGeneral)) {
    case xlLeft: return Qt::AlignLeft;
    case xlCenter: return Qt::AlignHCenter;
    case xlRight: return Qt::AlignRight;
    default: break;
  }
  if (v.kind == Value::Number || v.kind == Value::Date) return Qt::AlignRight;
  if (v.kind == Value::Boolean || v.kind == Value::Error) return Qt::AlignHCenter;
  return Qt::AlignLeft;
}

Qt::Alignment Vertical(const Format& f) {
  switch (f.vAlign.value_or(xlBottom)) {
    case xlTop: case xlJustify: return Qt::AlignTop;
    case xlCenter: case xlDistributed: return Qt::AlignVCenter;
    default: return Qt::AlignBottom;
  }
}

void DrawWrapped(QPainter& p, const QRectF& box, const QString& text, const Format& f, Qt::Alignment h) {
  const QFontMetrics fm(p.font());
  const QRectF inner = box.adjusted(2, 0, -kWrapMargins + 2, -1);
  const std::string whole = text.toStdString();
  const std::vector<std::string> lines = WrapLines(whole, inner.width(), [&fm](const std::string& t) {
    return static_cast<double>(fm.horizontalAdvance(Qt8(t)));
  });
  const int n = static_cast<int>(lines.size());
  const double line = Px(Sheet::LineHeight(f.fontSize.value_or(10)));
  const double spare = inner.height() - n * line;
  // whole pixels of offset, so that a box on whole pixels keeps its lines on them
  double top = inner.top(), gap = 0;
  const int v = f.vAlign.value_or(xlBottom);
  if ((v == xlJustify || v == xlDistributed) && n > 1) gap = std::max(0.0, std::trunc(spare / (n - 1)));
  else if (v == xlCenter || v == xlDistributed) top += std::trunc(spare / 2);
  else if (v != xlTop && v != xlJustify) top += spare;
  for (int i = 0; i < n; ++i)
    p.drawText(QRectF(inner.left(), top + i * (line + gap), inner.width(), line),
               static_cast<int>(h | Qt::AlignVCenter | Qt::TextSingleLine), Qt8(lines[static_cast<std::size_t>(i)]));
}

namespace {

bool Shown(const Cell* c) { return c && c->value.kind != Value::Empty; }

}  // namespace

QFont CellFont(const Format& f) {
  QFont font(Qt8(f.fontName.value_or("Arial")));
  font.setPixelSize(std::max(1, Px(f.fontSize.value_or(10))));
  font.setBold(f.bold.value_or(false));
  return font;
}

void UseWindowTextMeasure() {
  SetCellTextMeasure([](const std::string& text, const Format& f) {
    if (!QGuiApplication::instance()) return EstimatedTextWidth(text, f.fontSize.value_or(10));
    return static_cast<double>(QFontMetrics(CellFont(f)).horizontalAdvance(ShownText(Qt8(text), f)));
  });
}

void GridView::paintGrid(QWidget* canvas) {
  QPainter p(canvas);
  const QRect all = canvas->rect();
  Sheet* s = sheet();
  if (!s || s->kind() != Sheet::Worksheet) {
    p.fillRect(all, QColor(128, 128, 128));
    return;
  }
  layoutBands();
  p.fillRect(all, Qt::white);
  const QRect data(kHeaderWidth, kHeaderHeight, all.width() - kHeaderWidth, all.height() - kHeaderHeight);
  const int right = cols_.empty() ? kHeaderWidth : cols_.back().pos + cols_.back().size;
  const int bottom = rows_.empty() ? kHeaderHeight : rows_.back().pos + rows_.back().size;

  // grid lines at the right and bottom edge of every cell
  p.setPen(kGridLine);
  for (const Band& c : cols_) p.drawLine(c.pos + c.size - 1, kHeaderHeight, c.pos + c.size - 1, bottom - 1);
  for (const Band& r : rows_) p.drawLine(kHeaderWidth, r.pos + r.size - 1, right - 1, r.pos + r.size - 1);

  // merged areas: one cell without inner lines
  for (const Rect& m : s->merged) {
    QRect shown;
    for (const Band& c : cols_)
      for (const Band& r : rows_)
        if (m.contains(r.index, c.index)) shown |= QRect(c.pos, r.pos, c.size, r.size);
    if (!shown.isEmpty()) p.fillRect(shown.adjusted(0, 0, -1, -1), Qt::white);
  }

  // the values, row by row from the sparse map
  p.setClipRect(data);
  if (!cols_.empty())
    for (const Band& r : rows_) {
      const auto& cells = s->cells();
      auto it = cells.lower_bound(Sheet::Key(r.index, cols_.front().index));
      const long last = Sheet::Key(r.index, cols_.back().index);
      for (; it != cells.end() && it->first <= last; ++it) {
        const Cell& cell = it->second;
        if (cell.value.kind == Value::Empty) continue;
        int row = Sheet::RowOf(it->first), col = Sheet::ColOf(it->first);
        QRect box = CellRect(row, col);
        if (box.isEmpty()) continue;
        const Format f = s->effective(row, col);
        const QFont font = CellFont(f);
        QFontMetrics fm(font);
        // the value as its number format shows it; a number that does not fit shows as "#"s
        const bool number = cell.value.kind == Value::Number || cell.value.kind == Value::Date;
        const double room = number && !s->mergeAt(row, col) ? box.width() - kCellMargins : 1e9;
        const QString text = ShownText(Qt8(FitValue(cell.value, f.numberFormat.value_or(kGeneral), room, [&fm](const std::string& t) {
                                         return static_cast<double>(fm.horizontalAdvance(Qt8(t)));
                                       })), f);
        const Qt::Alignment h = Horizontal(cell.value, f);
        // wrapped text stays in its cell (its merged area), a line under another
        const bool wrapped = f.wrapText.value_or(false) && !number;
        QString drawn = text;
        QRect clip = box;
        const int need = fm.horizontalAdvance(text) + 4;
        if (need > box.width() && !wrapped && !s->mergeAt(row, col)) {
          if (h == Qt::AlignLeft && cell.value.kind == Value::Text) {
            // text runs on over the empty cells to its right
            for (const Band& c : cols_) {
              if (c.index <= col) continue;
              if (clip.width() >= need || Shown(s->cell(row, c.index)) || s->mergeAt(row, c.index)) break;
              QRect next(c.pos, r.pos, c.size, r.size);
              p.fillRect(next.adjusted(-1, 0, -1, -1), Qt::white);
              clip |= next;
            }
          }
        }
        p.save();
        p.setClipRect(clip.intersected(data));
        p.setFont(font);
        p.setPen(Qt::black);
        if (wrapped) {
          DrawWrapped(p, box, drawn, f, h);
        } else {
          QRect textBox = (h == Qt::AlignLeft ? clip : box).adjusted(number ? 1 : 2, 1, number ? -1 : -3, -1);
          p.drawText(textBox, static_cast<int>(h | Vertical(f) | Qt::TextSingleLine), drawn);
        }
        p.restore();
      }
    }

  // the pictures where they lie
  const double left0 = s->left(firstCol_), top0 = s->top(firstRow_);
  for (const Picture& pic : s->pictures) {
    QRect where(kHeaderWidth + Px(pic.left - left0), kHeaderHeight + Px(pic.top - top0), std::max(1, Px(pic.width)),
                std::max(1, Px(pic.height)));
    if (!where.intersects(data)) continue;
    auto found = images_.find(pic.id);
    if (found == images_.end())
      found = images_.emplace(pic.id, QImage::fromData(reinterpret_cast<const uchar*>(pic.data.data()),
                                                       static_cast<int>(pic.data.size())))
                  .first;
    if (!found->second.isNull()) p.drawImage(where, found->second);
  }

  // the selection, the active cell white within it
  const bool single = s->selection.size() == 1 && s->selection.front().count() == 1;
  for (const Rect& sel : s->selection) {
    QRect shown;
    for (const Band& c : cols_)
      for (const Band& r : rows_)
        if (sel.contains(r.index, c.index) && !(r.index == s->activeRow && c.index == s->activeCol))
          shown |= QRect(c.pos, r.pos, c.size, r.size);
    if (!shown.isEmpty() && !single) p.fillRect(shown, kChosenFill);
  }
  for (const Rect& sel : s->selection) {
    if (!sel.contains(s->activeRow, s->activeCol)) continue;
    QRect box;
    for (const Band& c : cols_)
      for (const Band& r : rows_)
        if (sel.contains(r.index, c.index)) box |= QRect(c.pos, r.pos, c.size, r.size);
    if (box.isEmpty()) continue;
    // two pixels wide, inside the cells' edges
    p.fillRect(QRect(box.left(), box.top(), box.width(), 2), Qt::black);
    p.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), Qt::black);
    p.fillRect(QRect(box.left(), box.top(), 2, box.height()), Qt::black);
    p.fillRect(QRect(box.right() - 1, box.top(), 2, box.height()), Qt::black);
  }
  p.setClipping(false);

  // the headers, the chosen rows' and columns' shaded
  auto chosenColumn = [s](int c) {
    for (const Rect& r : s->selection)
      if (c >= r.c1 && c <= r.c2) return true;
    return false;
  };
  auto chosenRow = [s](int row) {
    for (const Rect& r : s->selection)
      if (row >= r.r1 && row <= r.r2) return true;
    return false;
  };
  QFont headerFont("Arial");
  headerFont.setPixelSize(13);
  p.setFont(headerFont);
  p.fillRect(QRect(0, 0, all.width(), kHeaderHeight), kHeaderFill);
  p.fillRect(QRect(0, 0, kHeaderWidth, all.height()), kHeaderFill);
  for (const Band& c : cols_) {
    QRect box(c.pos, 0, c.size, kHeaderHeight);
    if (chosenColumn(c.index)) p.fillRect(box, kHeaderChosen);
    p.setPen(kHeaderLine);
    p.drawLine(box.right(), 0, box.right(), kHeaderHeight - 1);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, Qt8(ColumnLetters(c.index)));
  }
  for (const Band& r : rows_) {
    QRect box(0, r.pos, kHeaderWidth, r.size);
    if (chosenRow(r.index)) p.fillRect(box, kHeaderChosen);
    p.setPen(kHeaderLine);
    p.drawLine(0, box.bottom(), kHeaderWidth - 1, box.bottom());
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, QString::number(r.index));
  }
  p.setPen(kHeaderLine);
  p.drawLine(0, kHeaderHeight - 1, all.width(), kHeaderHeight - 1);
  p.drawLine(kHeaderWidth - 1, 0, kHeaderWidth - 1, all.height());
}

}  // namespace office::excel
