// Shaping and placing the blocks of the print layout: lines on pages of their section's setup, rows
// of tables whole, each section starting on the page its break says.
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "page_layout.h"

namespace office::word::layout {

Geometry Geometry::Of(const State& s, std::size_t section) {
  Geometry g;
  if (section >= s.sections.size()) return g;
  const Section& sec = s.sections[section];
  g.width = sec.pageWidth * kPxPerPt;
  g.height = sec.pageHeight * kPxPerPt;
  g.top = sec.topMargin * kPxPerPt;
  g.bottom = sec.bottomMargin * kPxPerPt;
  g.left = sec.leftMargin * kPxPerPt;
  g.right = sec.rightMargin * kPxPerPt;
  g.header = sec.headerDistance * kPxPerPt;
  g.footer = sec.footerDistance * kPxPerPt;
  g.start = sec.start;
  g.newPage = StartsPage(s, section);
  return g;
}

namespace {

constexpr double kCellPaddingY = 2;

class Placer {
 public:
  Placer(std::vector<Page>* pages, const std::vector<Geometry>& geometry, double y, int page, int section)
      : pages_(pages), geometry_(geometry), y_(y), page_(page), section_(section) {}
  double y() const { return y_; }
  int page() const { return page_; }

  // Places a block; the first of a section starts its page as the section's start says.
  void Block(layout::Block& b) {
    // Only a placing with pages handles section changes, so paragraphs placed inside table cells
    // never start a page.
    if (pages_ && b.section != section_) {
      const int before = section_;
      section_ = b.section;
      const Geometry& g = Of(section_);
      if (g.newPage) {
        // an even-page or odd-page section leaves a page of the section before it blank
        const int number = page_ + 2;
        if ((g.start == wdSectionEvenPage && number % 2) || (g.start == wdSectionOddPage && number % 2 == 0))
          NewPage(before);
        NewPage(section_);
      }
    }
    if (b.paragraph) {
      Paragraph(*b.paragraph);
      b.top = b.paragraph->top;
      b.firstPage = PageOf(b.top);
    } else {
      // The -1 marks that no row has been placed yet, so the first row sets top and firstPage; a
      // table with no rows keeps -1.
      b.top = -1;
      for (Row& r : b.rows) {
        Cells(r);
        if (b.top < 0) {
          b.top = r.top;
          b.firstPage = page_;
        }
      }
    }
    b.bottom = y_;
    b.lastPage = page_;
  }

 private:
  const Geometry& Of(int section) const {
    // A section index outside the list gets a default Geometry instead of reading out of range.
    static const Geometry plain;
    return section >= 0 && section < static_cast<int>(geometry_.size()) ? geometry_[static_cast<std::size_t>(section)] : plain;
  }
  const Page& Current() const { return (*pages_)[static_cast<std::size_t>(page_)]; }
  double ContentTop() const { return Current().top + Of(Current().section).top; }
  double ContentBottom() const {
    const Geometry& g = Of(Current().section);
    return Current().top + g.height - g.bottom;
  }
  // The next page, of a section's setup: written over the one of the last placing there, if any.
  void NewPage(int section) {
    Page next;
    // Pages stack downward: the next page's top is the current page's top, plus its height, plus
    // the gap.
    next.top = Current().top + Of(Current().section).height + kPageGap;
    next.section = section;
    ++page_;
    // An existing entry is overwritten rather than appended, so pages after a settled block stay
    // in the list.
    if (static_cast<std::size_t>(page_) < pages_->size()) (*pages_)[static_cast<std::size_t>(page_)] = next;
    else pages_->push_back(next);
    y_ = ContentTop();
  }
  // Room for h more: a new page unless it fits or the page is empty.
  void Fit(double h) {
    // The 0.5 tolerance treats a page whose y is still at its content top as empty, so anything
    // taller than a page is placed there instead of moving to new pages forever.
    if (pages_ && y_ + h > ContentBottom() && y_ > ContentTop() + 0.5) NewPage(section_);
  }
  // Places a paragraph's lines (or its estimate) from y.
  void Paragraph(layout::Paragraph& p) {
    // Hidden text takes no room; its lines are still moved to y so that anything reading their
    // positions finds them where the text would be.
    if (p.hidden) {
      p.top = y_;
      if (p.shaped)
        for (int i = 0; i < p.shaped->lineCount(); ++i) p.shaped->lineAt(i).setPosition(QPointF(p.shaped->lineAt(i).position().x(), y_));
      return;
    }
    // An unshaped paragraph spreads its estimated height over pages. Only the first 20 px need
    // room on the current page. For example, 300 px with 100 px left puts 100 px here and 200 px
    // on the next page.
    if (!p.shaped) {
      double rest = p.height;
      Fit(std::min(rest, 20.0));
      p.top = y_;
      while (pages_ && y_ + rest > ContentBottom()) {
        rest -= ContentBottom() - y_;
        NewPage(section_);
      }
      y_ += rest;
      return;
    }
    std::size_t nextBreak = 0;
    for (int i = 0; i < p.shaped->lineCount(); ++i) {
      QTextLine line = p.shaped->lineAt(i);
      bool broken = false;
      // Every break before this line's first character is skipped, but several breaks still start
      // only one new page.
      while (nextBreak < p.pageBreaks.size() && p.pageBreaks[nextBreak] < line.textStart()) {
        ++nextBreak;
        broken = true;
      }
      if (broken && pages_) NewPage(section_);
      Fit(line.height());
      line.setPosition(QPointF(line.position().x(), y_));
      if (i == 0) p.top = y_;
      y_ += line.height();
    }
  }
  void Cells(Row& row) {
    // A row is as tall as its tallest cell, counting the padding above and below. It is fitted
    // once, so the row is never split across pages.
    double h = 0;
    for (Cell& c : row.cells) {
      double ch = 2 * kCellPaddingY;
      for (auto& p : c.paragraphs) ch += p->hidden ? 0 : p->height;
      h = std::max(h, ch);
    }
    Fit(h);
    row.top = y_;
    row.height = h;
    for (Cell& c : row.cells) {
      double cy = y_ + kCellPaddingY;
      for (auto& p : c.paragraphs) {
        // A cell's paragraphs are placed with no page list, so their lines only stack from the
        // cell's top and never break to a new page.
        Placer inner(nullptr, geometry_, cy, page_, section_);
        inner.Paragraph(*p);
        cy = inner.y();
      }
    }
    y_ += h;
  }
  int PageOf(double y) const {
    if (!pages_) return 0;
    int p = page_;
    while (p > 0 && y < (*pages_)[static_cast<std::size_t>(p)].top) --p;
    return p;
  }

  std::vector<Page>* pages_;
  const std::vector<Geometry>& geometry_;
  double y_;
  int page_;
  int section_;
};

}  // namespace

void Paragraph::Shape() {
  // Shaping happens once; the layout is kept until the paragraph is made again.
  if (shaped) return;
  QFont base;
  // The last format range covers the mark, so its font becomes the layout's default.
  if (!formats.isEmpty()) base = formats.back().format.font();
  shaped = std::make_unique<QTextLayout>(text, base);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  opt.setTabStopDistance(48);
  if (!tabs.isEmpty()) opt.setTabs(tabs);
  switch (alignment) {
    case wdAlignParagraphLeft: opt.setAlignment(Qt::AlignLeft); break;
    case wdAlignParagraphCenter: opt.setAlignment(Qt::AlignHCenter); break;
    case wdAlignParagraphRight: opt.setAlignment(Qt::AlignRight); break;
    default: opt.setAlignment(Qt::AlignJustify); break;
  }
  // a text without blanks breaks anywhere at once: looking for a word's end first costs its length
  // for every line
  const QStringView body = QStringView(text).left(piece ? text.size() : std::max<qsizetype>(0, text.size() - 1));
  if (!body.contains(QChar(' ')) && !body.contains(QChar('\t')) && !body.contains(QChar(QChar::LineSeparator)))
    opt.setWrapMode(QTextOption::WrapAnywhere);
  shaped->setTextOption(opt);
  shaped->setFormats(formats);
  shaped->setCacheEnabled(true);
  // the list number left of the first line; the line starts after it when it is wider than the room
  double shift = 0;
  labelShaped.reset();
  if (!label.isEmpty()) {
    labelShaped = std::make_unique<QTextLayout>(label, formats.isEmpty() ? base : formats.front().format.font());
    labelShaped->beginLayout();
    QTextLine l = labelShaped->createLine();
    l.setLineWidth(100000);
    l.setPosition(QPointF(0, 0));
    labelShaped->endLayout();
    // The label is shaped on one very wide line to measure it. The first line moves right only by
    // how much the label plus 6 px exceeds the hanging indent. For example, a 20 px label with an
    // 18 px hanging indent gives a shift of 8.
    shift = std::max(0.0, l.naturalTextWidth() + 6 - hanging);
  }
  shaped->beginLayout();
  double y = 0;
  bool firstLine = true;
  for (QTextLine line = shaped->createLine(); line.isValid(); line = shaped->createLine()) {
    // The first line's indent is capped at width - 8 so the line keeps some room for text.
    const double in = firstLine ? std::min(shift, width - 8) : 0;
    line.setLineWidth(width - in);
    line.setPosition(QPointF(in, y));
    y += line.height();
    firstLine = false;
  }
  shaped->endLayout();
  shaped->setPosition(QPointF(x, 0));
  height = y;
}

double Paragraph::Estimate() const {
  // The estimate allows 7 px per character. For example, 200 characters in a 624 px column give
  // ceil(1400 / 624) = 3 lines, and with no formats each line is 18 px, so the height is 54.
  const double lines = std::max(1.0, std::ceil(text.size() * 7.0 / std::max(width, 8.0)));
  const double line = formats.isEmpty() ? 18 : QFontMetricsF(formats.back().format.font()).lineSpacing();
  return lines * line;
}

long Paragraph::PositionAt(int textIndex) const {
  // The last entry of index is skipped, so an index beyond every position returns end.
  for (std::size_t i = 0; i + 1 < index.size(); ++i)
    if (index[i] >= textIndex) return start + static_cast<long>(i);
  return end;
}

int Paragraph::IndexOf(long pos) const {
  // A position outside the paragraph is clamped to its first position or to the one after its
  // mark.
  pos = std::clamp(pos, start, end + 1);
  return index[static_cast<std::size_t>(pos - start)];
}

bool Block::shaped() const {
  // A table with no cells counts as shaped.
  if (paragraph) return paragraph->shaped != nullptr;
  for (const Row& r : rows)
    for (const Cell& c : r.cells)
      for (const auto& p : c.paragraphs)
        if (!p->shaped) return false;
  return true;
}

void Block::Shape() {
  ForEachParagraph([](Paragraph& p) { p.Shape(); });
}

void PlaceAll(std::vector<Block>& blocks, std::size_t from, std::vector<Page>* pages, const std::vector<Geometry>& geometry,
              std::size_t settle, double settledY, int settledPage) {
  double y = 0;
  int page = 0, section = 0;
  // Placing resumes at the bottom, last page and section of the block before from. Any other from
  // restarts at the first page, which is written over rather than cleared.
  if (from > 0 && from <= blocks.size()) {
    y = blocks[from - 1].bottom;
    page = blocks[from - 1].lastPage;
    section = blocks[from - 1].section;
  } else {
    from = 0;
    if (pages) {
      section = blocks.empty() ? 0 : blocks.front().section;
      // pages after a settled block stay: the first is written over, not the list
      if (pages->empty()) pages->push_back(Page{kPageGap, section});
      else pages->front() = Page{kPageGap, section};
      // A section missing from geometry uses a 96 px top margin.
      y = kPageGap + (section < static_cast<int>(geometry.size()) ? geometry[static_cast<std::size_t>(section)].top : 96);
    }
  }
  Placer placer(pages, geometry, y, page, section);
  for (std::size_t i = from; i < blocks.size(); ++i) {
    // Reaching the settle block at the same y and page it had before means every later block stays
    // where it was, so placing stops and the page list is kept as it is.
    if (i == settle && placer.y() == settledY && placer.page() == settledPage) return;
    placer.Block(blocks[i]);
  }
  // The pages left over from a longer placing are dropped.
  if (pages) pages->resize(static_cast<std::size_t>(placer.page()) + 1);
}

}  // namespace office::word::layout
