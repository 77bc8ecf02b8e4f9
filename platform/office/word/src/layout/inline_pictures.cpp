// Inline pictures in the print layout: where each is drawn, which one lies under a point, and where a
// picture stands relative to its paragraph (the place a floating shape made from it keeps).
#include <algorithm>

#include "page_layout.h"

namespace office::word::layout {

QRectF PictureRect(const Paragraph& p, const Paragraph::InlinePicture& pic) {
  if (!p.shaped) return {};
  QTextLine line = p.shaped->lineForTextPosition(pic.at);
  if (!line.isValid()) return {};
  const double x = p.x + line.cursorToX(pic.at);
  const double y = line.y() + std::max(0.0, line.ascent() - pic.height);
  return QRectF(x, y, pic.width, pic.height);
}

long PictureAt(const PageLayout& l, QPointF point) {
  const auto& blocks = l.blocks();
  const std::size_t i = l.BlockAt(point.y());
  if (i >= blocks.size()) return -1;
  long found = -1;
  auto look = [&](const Paragraph& p) {
    if (found >= 0 || p.hidden) return;
    for (const Paragraph::InlinePicture& pic : p.pictures())
      if (PictureRect(p, pic).contains(point)) {
        found = p.start + pic.offset;
        return;
      }
  };
  const Block& b = blocks[i];
  if (b.paragraph) look(*b.paragraph);
  for (const Row& r : b.rows)
    for (const Cell& c : r.cells)
      for (const auto& p : c.paragraphs) look(*p);
  return found;
}

bool InlinePlace(PageLayout& l, long pos, double* left, double* top) {
  const Paragraph* p = l.ParagraphOf(pos);
  if (!p) return false;
  // shaping what is not laid out yet may move it: a few rounds settle it
  for (int round = 0; round < 4 && !p->shaped; ++round) {
    l.ShapeRange(p->top, p->top + 1);
    p = l.ParagraphOf(pos);
    if (!p) return false;
  }
  if (!p->shaped) return false;
  for (const Paragraph::InlinePicture& pic : p->pictures()) {
    if (p->start + pic.offset != pos) continue;
    const QRectF box = PictureRect(*p, pic);
    if (box.isEmpty()) return false;
    *left = (box.x() - p->x) / kPxPerPt;
    *top = (box.y() - p->top) / kPxPerPt;
    return true;
  }
  return false;
}

}  // namespace office::word::layout
