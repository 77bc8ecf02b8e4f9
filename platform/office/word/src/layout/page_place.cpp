// Shaping and placing the blocks of the print layout: lines on pages of their section's setup, rows
// of tables whole, each section starting on the page its break says.
#include <fontconfig/fontconfig.h>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "content_rules.h"
#include "layout_keys.h"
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
  g.headerSpacing = sec.headerSpacing * kPxPerPt;
  g.footerSpacing = sec.footerSpacing * kPxPerPt;
  g.start = sec.start;
  g.newPage = StartsPage(s, section);
  g.differentFirstPage = sec.differentFirstPage;
  g.oddAndEvenPages = sec.oddAndEvenPages;
  if (const auto& f = sec.firstPage)
    g.firstMargins = Margins{f->topMargin * kPxPerPt,      f->bottomMargin * kPxPerPt,  f->headerDistance * kPxPerPt,
                             f->footerDistance * kPxPerPt, f->headerSpacing * kPxPerPt, f->footerSpacing * kPxPerPt};
  return g;
}

Geometry Geometry::OnPage(bool first) const {
  Geometry g = *this;
  if (first && firstMargins) {
    std::tie(g.top, g.bottom, g.header, g.footer, g.headerSpacing, g.footerSpacing) =
        std::tie(firstMargins->top, firstMargins->bottom, firstMargins->header, firstMargins->footer,
                 firstMargins->headerSpacing, firstMargins->footerSpacing);
    g.firstMargins.reset();
  }
  return g;
}

double Geometry::BodyTop(bool first, int number) const {
  if (first && firstMargins) return OnPage(true).BodyTop(true, number);
  const double h = headerHeight[Kind(first, number)];
  const double top = h > 0 ? std::max(this->top, header + h + headerSpacing) : this->top;
  return std::min(top, height / 2);
}

double Geometry::BodyBottom(bool first, int number) const {
  if (first && firstMargins) return OnPage(true).BodyBottom(true, number);
  const double h = footerHeight[Kind(first, number)];
  const double bottom = h > 0 ? std::max(this->bottom, footer + h + footerSpacing) : this->bottom;
  return std::max(height - bottom, BodyTop(first, number) + 24);
}

namespace {

// The tables a font file holds (a TrueType collection: its face `index`), by tag.
std::map<std::string, QByteArray> FontTables(const QString& path, int index) {
  std::map<std::string, QByteArray> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  const QByteArray data = file.readAll();
  auto u32 = [&](qsizetype at) {
    if (at < 0 || at + 4 > data.size()) return 0u;
    return static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 24 | static_cast<unsigned char>(data[at + 1]) << 16 |
           static_cast<unsigned char>(data[at + 2]) << 8 | static_cast<unsigned char>(data[at + 3]);
  };
  qsizetype dir = 0;
  if (data.startsWith("ttcf")) {
    if (index < 0 || static_cast<unsigned>(index) >= u32(8)) return out;
    dir = u32(12 + 4 * index);
  }
  if (dir + 12 > data.size()) return out;
  const unsigned tables = u32(dir + 4) >> 16;
  for (unsigned i = 0; i < tables && i < 256; ++i) {
    const qsizetype rec = dir + 12 + 16 * static_cast<qsizetype>(i);
    if (rec + 16 > data.size()) break;
    const unsigned offset = u32(rec + 8), length = u32(rec + 12);
    if (offset > static_cast<std::size_t>(data.size()) || length > static_cast<std::size_t>(data.size()) - offset) continue;
    out[data.mid(rec, 4).toStdString()] = data.mid(offset, length);
  }
  return out;
}

// The file of the face Qt draws a font with, as fontconfig finds it.
bool FontFile(const QFont& font, QString* path, int* index) {
  // the family Qt found ("Nimbus Roman [urw]": without its foundry)
  QString resolved = QFontInfo(font).family();
  if (const qsizetype at = resolved.indexOf(QStringLiteral(" [")); at > 0 && resolved.endsWith(QChar(']'))) resolved.truncate(at);
  FcPattern* want = FcPatternCreate();
  const QByteArray family = resolved.toUtf8();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(want, FC_WEIGHT, font.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want, FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  if (!found) return false;
  FcChar8* file = nullptr;
  const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) *path = QString::fromUtf8(reinterpret_cast<const char*>(file));
  if (FcPatternGetInteger(found, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(found);
  return ok;
}

}  // namespace

LineMetrics LineMetricsOf(const QFont& font) {
  static std::mutex lock;
  static std::map<std::tuple<QString, bool, bool>, LineMetrics> known;
  const std::tuple<QString, bool, bool> key{font.family(), font.bold(), font.italic()};
  std::lock_guard<std::mutex> hold(lock);
  if (auto it = known.find(key); it != known.end()) return it->second;
  LineMetrics m;
  QString path;
  int index = 0;
  std::map<std::string, QByteArray> tables;
  if (FontFile(font, &path, &index)) tables = FontTables(path, index);
  const QByteArray &head = tables["head"], &hhea = tables["hhea"], &os2 = tables["OS/2"];
  auto u16 = [](const QByteArray& t, int at) {
    return static_cast<int>(static_cast<unsigned char>(t[at]) << 8 | static_cast<unsigned char>(t[at + 1]));
  };
  auto s16 = [&](const QByteArray& t, int at) { return static_cast<int>(static_cast<std::int16_t>(u16(t, at))); };
  const double em = head.size() >= 20 ? u16(head, 18) : 0;
  if (em > 0 && hhea.size() >= 10) {
    int ascender = s16(hhea, 4), descender = s16(hhea, 6), gap = s16(hhea, 8);
    // a font that asks for its typographic metrics (USE_TYPO_METRICS) is spaced by those
    if (os2.size() >= 74 && (u16(os2, 62) & 0x80)) {
      ascender = s16(os2, 68);
      descender = s16(os2, 70);
      gap = s16(os2, 72);
    }
    gap = std::max(0, gap);
    // the line gap goes above the text
    if (ascender - descender > 0) m = {(ascender - descender + gap) / em, (ascender + gap) / em};
  } else {
    QFont probe = font;
    probe.setPixelSize(1000);
    const QFontMetricsF f(probe);
    if (f.height() > 0) m = {(f.height() + f.leading()) / 1000, f.ascent() / 1000};
  }
  known.emplace(key, m);
  return m;
}

namespace {

// Above and below a cell's text: half its single border each (Word's cells have no margins there)
constexpr double kCellPaddingY = 0.25 * kPxPerPt;

// A row's height: its tallest cell's.
double RowHeight(const Row& row) {
  double h = 0;
  for (const Cell& c : row.cells) {
    double ch = 2 * kCellPaddingY;
    for (auto& p : c.paragraphs) ch += p->hidden ? 0 : p->height;
    h = std::max(h, ch);
  }
  return h;
}

class Placer {
 public:
  Placer(std::vector<Page>* pages, const std::vector<Geometry>& geometry, double y, int page, int section,
         FootnoteRoom* foot = nullptr)
      : pages_(pages), geometry_(geometry), y_(y), page_(page), section_(section), foot_(foot) {}
  double y() const { return y_; }
  int page() const { return page_; }
  void Skip(double h) { y_ += h; }

  // Places a block; the first of a section starts its page as the section's start says. `keep`:
  // what the blocks after a paragraph that keeps with the next need on its page; `chained`: the
  // paragraph before it keeps with the next and ends on this page (the chain did not go to the next
  // page, being taller than a page: it breaks where the page ends).
  void Block(layout::Block& b, double keep = 0, bool chained = false) {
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
      Paragraph(*b.paragraph, keep, chained);
      b.top = b.paragraph->top;
      b.firstPage = PageOf(b.top);
    } else {
      b.top = -1;
      b.ClearRepeats();
      const int heading = b.headingRows < static_cast<int>(b.rows.size()) ? b.headingRows : 0;
      double headingHeight = 0;
      for (std::size_t i = 0; i < b.rows.size(); ++i) {
        Row& r = b.rows[i];
        const double h = RowHeight(r);
        // the footnotes its cells reference at the foot of its page
        std::vector<std::uint32_t> ids;
        double notes = 0;
        for (const Cell& c : r.cells)
          for (const auto& p : c.paragraphs) notes += NotesIn(*p, 0, p->textSize() + 1, &ids);
        const int was = page_;
        Fit(h + WithSeparator(notes));
        // on a page the table goes on to, its heading rows again first
        if (page_ != was && static_cast<int>(i) >= heading && heading > 0) {
          b.AddRepeat(y_);
          y_ += headingHeight;
          Fit(h + WithSeparator(notes));
        }
        PlaceRow(r, h);
        if (notes > 0) TakeNotes(notes, ids);
        if (static_cast<int>(i) < heading) headingHeight += h;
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
    static const Geometry plain;
    return section >= 0 && section < static_cast<int>(geometry_.size()) ? geometry_[static_cast<std::size_t>(section)] : plain;
  }
  const Page& Current() const { return (*pages_)[static_cast<std::size_t>(page_)]; }
  bool FirstOfSection() const { return page_ == 0 || (*pages_)[static_cast<std::size_t>(page_) - 1].section != Current().section; }
  double ContentTop() const { return Current().top + Of(Current().section).BodyTop(FirstOfSection(), page_ + 1); }
  double ContentBottom() const {
    return Current().top + Of(Current().section).BodyBottom(FirstOfSection(), page_ + 1) - footRoom_;
  }
  // The next page, of a section's setup: written over the one of the last placing there, if any.
  void NewPage(int section) {
    Page next;
    next.top = Current().top + Of(Current().section).height + kPageGap;
    next.section = section;
    ++page_;
    if (static_cast<std::size_t>(page_) < pages_->size()) (*pages_)[static_cast<std::size_t>(page_)] = next;
    else pages_->push_back(next);
    y_ = ContentTop();
    footRoom_ = 0;
    ranOn_ = false;
  }
  // A page the text runs on to: a paragraph at its top has no room above it.
  void RunOn() {
    NewPage(section_);
    ranOn_ = true;
  }
  bool AtTopRunOn() const { return pages_ && ranOn_ && y_ <= ContentTop() + 0.5; }
  bool AtPageTop() const { return pages_ && y_ <= ContentTop() + 0.5; }
  // The body's height on the next page of the section.
  double FreshBody() const {
    const Geometry& g = Of(section_);
    return g.BodyBottom(false, page_ + 2) - g.BodyTop(false, page_ + 2);
  }
  // The room the footnotes referenced from text indices [from, to) of a paragraph take, and their
  // ids; the separator above a page's first notes comes with them (WithSeparator).
  double NotesIn(const layout::Paragraph& p, int from, int to, std::vector<std::uint32_t>* ids = nullptr) const {
    if (!foot_ || !pages_) return 0;
    double h = 0;
    for (const auto& [at, id] : p.noteRefs())
      if (at >= from && at < to)
        if (auto it = foot_->heights.find(id); it != foot_->heights.end()) {
          h += it->second;
          if (ids) ids->push_back(id);
        }
    return h;
  }
  double WithSeparator(double notes) const { return notes > 0 ? notes + (footRoom_ > 0 ? 0 : kNoteSeparator) : 0; }
  // Notes that go to the foot of the current page.
  void TakeNotes(double notes, const std::vector<std::uint32_t>& ids) {
    footRoom_ += WithSeparator(notes);
    for (std::uint32_t id : ids) foot_->placed.emplace_back(id, page_);
  }
  // Whether a paragraph kept whole (its lines together, or with the next paragraph's first lines:
  // `keep`) goes to the next page: when it does not fit below y and is not at a page's top. A chain
  // of paragraphs kept with the next taller than a page breaks where the page ends.
  bool KeptWhole(const layout::Paragraph& p, double lines, double keep, bool chained) const {
    if (!pages_ || !(p.keepTogether || (p.keepNext && !chained)) || AtPageTop()) return false;
    const double need = lines + (p.keepNext ? p.spaceAfter + keep : 0);
    if (y_ + p.spaceBefore + need <= ContentBottom() + 0.01) return false;
    return p.keepTogether || need <= FreshBody();
  }
  // Where placing a paragraph's lines went, to go back to and place them again.
  struct Mark {
    double y;
    int page;
    double footRoom;
    bool ranOn;
    std::size_t notes;
  };
  Mark Save() const { return {y_, page_, footRoom_, ranOn_, foot_ ? foot_->placed.size() : 0}; }
  void Restore(const Mark& m) {
    y_ = m.y;
    page_ = m.page;
    footRoom_ = m.footRoom;
    ranOn_ = m.ranOn;
    if (foot_) foot_->placed.resize(m.notes);
  }
  // Room for h more: a new page unless it fits (what adding up line heights leaves over aside) or
  // the page is empty.
  void Fit(double h) {
    // (a line that ends on the body's bottom fits, whatever the sum of the heights above it rounds to)
    if (pages_ && y_ + h > ContentBottom() + 0.01 && y_ > ContentTop() + 0.5) RunOn();
  }
  // Puts a line's text at y (in its QTextLayout too when that is at hand).
  static void PutLine(layout::Paragraph& p, std::size_t i, double y) {
    p.lines[i].y = y;
    if (!p.shaped.kept()) return;
    QTextLine line = p.shaped->lineAt(static_cast<int>(i));
    line.setPosition(QPointF(line.position().x(), y));
  }
  // Places a paragraph's lines (or its estimate) from y; `keep` and `chained` as Block's.
  void Paragraph(layout::Paragraph& p, double keep = 0, bool chained = false) {
    if (p.hidden) {
      p.top = y_;
      for (std::size_t i = 0; i < p.lines.size(); ++i) PutLine(p, i, y_);
      return;
    }
    if (!p.shaped) {
      double rest = p.height;
      if (p.breakBefore && pages_ && y_ > ContentTop() + 0.5) NewPage(section_);
      if (KeptWhole(p, rest - p.spaceBefore - p.spaceAfter, keep, chained)) RunOn();
      if (!AtTopRunOn()) Fit(std::min(rest, 20.0 + p.spaceBefore));
      if (AtTopRunOn()) rest -= p.spaceBefore;
      p.top = y_;
      while (pages_ && y_ + rest > ContentBottom()) {
        rest -= ContentBottom() - y_;
        RunOn();
      }
      y_ += rest;
      return;
    }
    if (p.breakBefore && pages_ && y_ > ContentTop() + 0.5) NewPage(section_);
    // the lines that start a page so that the paragraph keeps as many lines on each side of a page
    // break as it asks for (0: all of it on the next page); placed again with each one found
    std::vector<int> starts;
    double lines = 0;
    for (const auto& line : p.lines) lines += line.height;
    if (KeptWhole(p, lines + WithSeparator(NotesIn(p, 0, p.textSize() + 1)), keep, chained)) starts.push_back(0);
    for (int attempt = 0;; ++attempt) {
      const Mark mark = Save();
      const int again = PlaceLines(p, starts);
      if (again < 0 || attempt >= 3 || std::find(starts.begin(), starts.end(), again) != starts.end()) break;
      Restore(mark);
      starts.push_back(again);
    }
    // the room below: where the page ends first, the rest of it is not carried on
    y_ = pages_ ? std::min(y_ + p.spaceAfter, std::max(y_, ContentBottom())) : y_ + p.spaceAfter;
  }
  // Places a shaped paragraph's lines from y, a line of `starts` (or one that does not fit) on a
  // new page. Returns a line that should start a page for the paragraph to keep its orphans and
  // widows, 0 when all of it should go to the next page, -1 when none.
  int PlaceLines(layout::Paragraph& p, const std::vector<int>& starts) {
    std::size_t nextBreak = 0;
    const int n = static_cast<int>(p.lines.size());
    std::vector<int> ranOn;  // lines after the first that the text ran on to a new page with
    bool broken = false, atTop = false;
    for (int i = 0; i < n; ++i) {
      const layout::Paragraph::Line& line = p.lines[static_cast<std::size_t>(i)];
      bool pageBreak = false;
      while (nextBreak < p.pageBreaks().size() && p.pageBreaks()[nextBreak] < line.start) {
        ++nextBreak;
        pageBreak = true;
      }
      if (pageBreak && pages_) NewPage(section_);
      broken = broken || pageBreak;
      const double h = line.height;
      std::vector<std::uint32_t> ids;
      const double notes = NotesIn(p, line.start, line.start + std::max(1, line.length), &ids);
      const int was = page_;
      if (pages_ && std::find(starts.begin(), starts.end(), i) != starts.end() && !AtPageTop()) RunOn();
      // the room above goes with the first line
      const double above = i == 0 && !AtTopRunOn() ? p.spaceBefore : 0;
      Fit(above + h + WithSeparator(notes));
      if (i > 0 && page_ != was) ranOn.push_back(i);
      if (i == 0) atTop = AtPageTop();
      if (i == 0 && !AtTopRunOn()) y_ += p.spaceBefore;
      PutLine(p, static_cast<std::size_t>(i), y_ + line.shift);
      if (i == 0) p.top = y_;
      y_ += h;
      if (notes > 0) TakeNotes(notes, ids);
    }
    if (!pages_ || broken || ranOn.empty()) return -1;
    // too few lines at the foot of the page it starts on: all of it goes to the next page
    if (ranOn.front() < p.orphans && !atTop) return 0;
    // too few at the top of its last page: lines of the page before go with them
    if (n - ranOn.back() < p.widows) {
      const int at = n - p.widows;
      const int least = ranOn.size() > 1 ? ranOn[ranOn.size() - 2] + 1 : atTop ? 1 : std::max<int>(1, p.orphans);
      if (at >= least) return at;
      if (ranOn.size() == 1 && !atTop) return 0;
    }
    return -1;
  }
  void PlaceRow(Row& row, double h) {
    row.top = y_;
    row.height = h;
    for (Cell& c : row.cells) {
      double cy = y_ + kCellPaddingY;
      for (auto& p : c.paragraphs) {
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
  FootnoteRoom* foot_;
  double footRoom_ = 0;  // what the current page's footnotes take at its foot
  bool ranOn_ = false;   // the current page is one the text ran on to (no page break started it)
};

}  // namespace

namespace {
std::atomic<long> keptLayouts{0};
}

ShapedText& ShapedText::operator=(ShapedText&& o) noexcept {
  owner_->shapedDone_ = o.owner_->shapedDone_;
  Hold(std::move(o.layout_));
  o.owner_->shapedDone_ = false;
  return *this;
}

ShapedText::~ShapedText() { Hold(nullptr); }

void ShapedText::Hold(std::unique_ptr<QTextLayout> layout) const {
  keptLayouts += (layout ? 1 : 0) - (layout_ ? 1 : 0);
  layout_ = std::move(layout);
}

void ShapedText::Drop() {
  Hold(nullptr);
  owner_->DropLabel();
}

long ShapedText::Kept() { return keptLayouts; }

QTextLayout* ShapedText::get() const {
  if (!owner_->shapedDone_) return nullptr;
  if (!layout_) {
    // made again without glyphs, its lines where they were placed
    Hold(owner_->Lay(false, nullptr));
    const Paragraph::Lines& lines = owner_->lines;
    for (int i = 0; i < layout_->lineCount() && i < static_cast<int>(lines.size()); ++i) {
      QTextLine line = layout_->lineAt(i);
      line.setPosition(QPointF(line.position().x(), lines[static_cast<std::size_t>(i)].y));
    }
  }
  return layout_.get();
}

QString Paragraph::text() const {
  if (wide_) return QString(reinterpret_cast<const QChar*>(text_.constData()), text_.size() / 2);
  return QString::fromLatin1(text_);
}

void Paragraph::SetText(const QString& text) {
  wide_ = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
  text_ = wide_ ? QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2) : text.toLatin1();
}

std::unique_ptr<QTextLayout> Paragraph::Lay(bool glyphs, std::vector<Line>* broken) const {
  const QString text = this->text();
  QFont base;
  if (!formats.isEmpty()) base = formats.back().format.font();
  auto shaped = std::make_unique<QTextLayout>(text, base);
  QTextOption opt;
  // the glyphs' own advances, not those hinted to whole pixels: lines break where they do on paper
  opt.setUseDesignMetrics(true);
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  opt.setTabStopDistance(48);
  if (!tabs().isEmpty()) opt.setTabs(tabs());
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
  shaped->setFormats(formats.List());
  shaped->setCacheEnabled(glyphs);
  // the list number left of the first line; the line starts after it when it is wider than the room
  double shift = 0;
  DropLabel();
  if (!label().isEmpty()) {
    auto& number = rare_->labelShaped;
    number = std::make_unique<QTextLayout>(label(), formats.isEmpty() ? base : formats.front().format.font());
    number->beginLayout();
    QTextLine l = number->createLine();
    l.setLineWidth(100000);
    l.setPosition(QPointF(0, 0));
    number->endLayout();
    shift = std::max(0.0, l.naturalTextWidth() + 6 - hanging());
  }
  shaped->beginLayout();
  double y = 0;
  bool firstLine = true;
  for (QTextLine line = shaped->createLine(); line.isValid(); line = shaped->createLine()) {
    const double in = firstLine ? std::min(shift + firstIndent, width - 8) : 0;
    line.setLineWidth(width - in);
    const auto [h, down] = Spaced(line);
    line.setPosition(QPointF(in, y + down));
    if (broken) broken->push_back({line.textStart(), line.textLength(), h, down, y + down});
    y += h;
    firstLine = false;
  }
  shaped->endLayout();
  shaped->setPosition(QPointF(x, 0));
  return shaped;
}

void Paragraph::Shape(bool glyphs) {
  if (shaped) return;
  std::vector<Line> broken;
  std::unique_ptr<QTextLayout> made = Lay(glyphs, &broken);
  double y = 0;
  for (const Line& l : broken) y += l.height;
  height = spaceBefore + y + spaceAfter;
  lines = broken;
  shapedDone_ = true;
  // out of sight: only the lines are kept
  if (glyphs)
    shaped.Hold(std::move(made));
  else
    DropLabel();
}

// A line's height as its paragraph's spacing says, from the pitch of the tallest font on it (a
// picture's box as tall as it is), and how far down its text goes so that its baseline is where
// Word puts it (extra room above the text).
std::pair<double, double> Paragraph::Spaced(const QTextLine& line) const {
  const int from = line.textStart(), to = line.textStart() + std::max(1, line.textLength());
  double pitch = 0, ascent = 0;
  for (const QTextLayout::FormatRange& r : formats) {
    if (r.start >= to || r.start + std::max(1, r.length) <= from) continue;
    const QVariant p = r.format.property(kPitchProperty);
    if (p.isValid()) {
      pitch = std::max(pitch, p.toDouble());
      ascent = std::max(ascent, r.format.property(kAscentProperty).toDouble());
    } else {
      pitch = std::max(pitch, line.height());  // a picture's box
      ascent = std::max(ascent, line.ascent());
    }
  }
  if (pitch <= 0) {
    pitch = line.height();
    ascent = line.ascent();
  }
  const double descent = std::max(0.0, pitch - ascent);
  double h = pitch;
  switch (lineRule) {
    case wdLineSpace1pt5: h = pitch * 1.5; break;
    case wdLineSpaceDouble: h = pitch * 2; break;
    case wdLineSpaceMultiple: h = pitch * std::clamp(lineSpacing / 12, 0.06, 132.0); break;
    case wdLineSpaceExactly: h = std::max(1.0, lineSpacing * kPxPerPt); break;
    case wdLineSpaceAtLeast: h = std::max(pitch, lineSpacing * kPxPerPt); break;
    default: break;
  }
  // the baseline a descent above the line's bottom; Qt draws the text its own ascent below the top
  return {h, h - descent - line.ascent()};
}

double Paragraph::Estimate() const {
  const double lines = std::max(1.0, std::ceil(textSize() * 7.0 / std::max(width, 8.0)));
  const QVariant pitch = formats.isEmpty() ? QVariant() : formats.back().format.property(kPitchProperty);
  const double line = pitch.isValid() ? pitch.toDouble() : 18;
  return spaceBefore + lines * line + spaceAfter;
}

const Paragraph::Rare& Paragraph::None() {
  static const Rare none;
  return none;
}

void Paragraph::TakeLabelShaping(Paragraph& o) {
  if (o.rare_ && o.rare_->labelShaped)
    rare().labelShaped = std::move(o.rare_->labelShaped);
  else
    DropLabel();
}

long Paragraph::PositionAt(int textIndex) const {
  const std::vector<int>& index = this->index();
  if (index.empty()) return std::min(start + std::max(0, textIndex), end);
  for (std::size_t i = 0; i + 1 < index.size(); ++i)
    if (index[i] >= textIndex) return start + static_cast<long>(i);
  return end;
}

int Paragraph::IndexOf(long pos) const {
  pos = std::clamp(pos, start, end + 1);
  const std::vector<int>& index = this->index();
  if (index.empty()) return static_cast<int>(pos - start);
  return index[static_cast<std::size_t>(pos - start)];
}

bool Block::shaped() const {
  if (paragraph) return static_cast<bool>(paragraph->shaped);
  for (const Row& r : rows)
    for (const Cell& c : r.cells)
      for (const auto& p : c.paragraphs)
        if (!p->shaped) return false;
  return true;
}

void Block::Shape(bool glyphs) {
  ForEachParagraph([glyphs](Paragraph& p) { p.Shape(glyphs); });
}

namespace {

// What the blocks after blocks[i] need on its page when it is a paragraph that keeps with the next:
// the next paragraph's first lines (as many as it leaves at a page's foot; all of it when it keeps
// together, cannot be broken, or keeps with the next in turn, then with what that needs), or a
// table's first row; at most `most`.
double KeepRoom(const std::vector<Block>& blocks, std::size_t i, double most) {
  if (!blocks[i].paragraph || !blocks[i].paragraph->keepNext) return 0;
  double room = 0;
  for (std::size_t k = i + 1; k < blocks.size() && room <= most; ++k) {
    const Block& b = blocks[k];
    if (b.section != blocks[i].section) return 0;
    if (!b.paragraph) return b.rows.empty() ? room : room + RowHeight(b.rows.front());
    const Paragraph& p = *b.paragraph;
    if (p.hidden) continue;
    if (p.breakBefore) return 0;
    const int n = p.shaped ? static_cast<int>(p.lines.size()) : 0;
    if (!p.shaped || p.keepNext || p.keepTogether || n < p.orphans + p.widows || n <= p.orphans) {
      room += p.height;
      if (p.keepNext) continue;
      return room;
    }
    room += p.spaceBefore;
    for (int l = 0; l < p.orphans && l < static_cast<int>(p.lines.size()); ++l)
      room += p.lines[static_cast<std::size_t>(l)].height;
    return room;
  }
  return std::min(room, most);
}

// Whether the paragraph before blocks[i] keeps with the next and ends on `page`.
bool Chained(const std::vector<Block>& blocks, std::size_t i, int page) {
  if (i == 0) return false;
  const Block& b = blocks[i - 1];
  return b.paragraph && b.paragraph->keepNext && !b.paragraph->hidden && b.lastPage == page;
}

}  // namespace

std::size_t KeptFrom(const std::vector<Block>& blocks, std::size_t from, double pageHeight) {
  from = std::min(from, blocks.size());
  double h = 0;
  for (int n = 0; from > 0 && h <= pageHeight && n < 64; ++n) {
    const Block& b = blocks[from - 1];
    if (!b.paragraph || !(b.paragraph->keepNext || b.paragraph->hidden)) break;
    h += b.paragraph->hidden ? 0 : b.paragraph->height;
    --from;
  }
  // a hidden paragraph counts only where one that keeps with the next is before it
  while (from < blocks.size() && blocks[from].paragraph && blocks[from].paragraph->hidden) ++from;
  return from;
}

Placed PlaceAll(std::vector<Block>& blocks, std::size_t from, std::vector<Page>* pages,
                const std::vector<Geometry>& geometry, std::size_t settle, double settledY, int settledPage,
                FootnoteRoom* foot, std::vector<Block>* after, std::size_t until) {
  double y = 0;
  int page = 0, section = 0;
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
      y = kPageGap + (section < static_cast<int>(geometry.size()) ? geometry[static_cast<std::size_t>(section)].BodyTop(true, 1) : 96);
    }
  }
  Placer placer(pages, geometry, y, page, section, foot);
  double tallest = 0;
  for (const Geometry& g : geometry) tallest = std::max(tallest, g.height);
  for (std::size_t i = from; i < blocks.size(); ++i) {
    if (i == settle && placer.y() == settledY && placer.page() == settledPage) return {i, true};
    if (i == until) return {i, false};
    placer.Block(blocks[i], pages ? KeepRoom(blocks, i, tallest) : 0, Chained(blocks, i, placer.page()));
  }
  if (after && !after->empty()) {
    placer.Skip(kNoteSeparator);
    for (std::size_t i = 0; i < after->size(); ++i)
      placer.Block((*after)[i], KeepRoom(*after, i, tallest), Chained(*after, i, placer.page()));
  }
  if (pages) pages->resize(static_cast<std::size_t>(placer.page()) + 1);
  return {blocks.size(), false};
}

}  // namespace office::word::layout
