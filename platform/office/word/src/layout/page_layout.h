// The print layout of a document as its window draws it: the main text cut into blocks (a paragraph,
// or a table of cells holding paragraphs), each shaped once with QTextLayout and kept while its
// content is unchanged, placed on pages of its section's page setup (size, orientation, margins),
// each section starting where its break says; the header and footer each page takes from its
// section; floating shapes at their anchor paragraph.
//
// Coordinates are pixels at 100% (96 per inch): x from the pages' centre line (pages of different
// widths are centred one below the other), y from the top of the first page, pages stacked one below
// the other with a gap. Blocks are shaped lazily: one not shaped yet takes an estimated height until
// Shape reaches it.
#pragma once
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "office/word/model.h"

namespace office::word::layout {

constexpr double kPxPerPt = 96.0 / 72.0;
constexpr double kPageGap = 16;       // between pages, and above the first
constexpr double kCellPadding = 7.2;  // left and right inside a table cell

// A section's page setup in pixels.
struct Geometry {
  double width = 8.5 * 96, height = 11 * 96;
  double top = 96, bottom = 96, left = 96, right = 96;  // margins
  double header = 48, footer = 48;              // the header's distance from the top edge, the footer's from the bottom
  double headerSpacing = 0, footerSpacing = 0;  // kept between the header, the body and the footer
  int start = wdSectionNewPage;                 // WdSectionStart
  bool newPage = true;                          // its first page is a page of its own (see StartsPage)
  bool differentFirstPage = false, oddAndEvenPages = false;
  // The heights of the headers and footers its pages take: primary, first page, even pages.
  double headerHeight[3] = {0, 0, 0}, footerHeight[3] = {0, 0, 0};
  // A first page with margins of its own (Section::firstPage): top, bottom, header, footer and
  // their spacings.
  struct Margins {
    double top, bottom, header, footer, headerSpacing, footerSpacing;
  };
  std::optional<Margins> firstMargins;
  // The geometry of a page: its section's first page's where that has margins of its own.
  Geometry OnPage(bool first) const;
  double columnWidth() const { return std::max(24.0, width - left - right); }
  double columnLeft() const { return -width / 2 + left; }
  // Which of the three a page takes: its section's first, and its number.
  int Kind(bool first, int number) const {
    return first && differentFirstPage ? 1 : number % 2 == 0 && oddAndEvenPages ? 2 : 0;
  }
  // Where a page's body starts and ends, from its top edge: below the header and above the footer
  // where they reach past the margins.
  double BodyTop(bool first, int number) const;
  double BodyBottom(bool first, int number) const;
  static Geometry Of(const State& s, std::size_t section);
};

// One page: where it lies and the section whose setup and headers it takes (the one it starts in).
struct Page {
  double top = kPageGap;  // layout y of its top edge
  int section = 0;
};

// What the window's view settings change in the layout.
struct ViewOptions {
  bool showHiddenText = false;
  bool showFieldCodes = false;
  bool showRevisions = true;  // deleted text struck through (else left out)
  bool operator==(const ViewOptions&) const = default;
};

struct Paragraph;

// A paragraph's QTextLayout once shaped. One shaped out of sight keeps only its lines (Paragraph::lines)
// and is made again, its lines broken where they were, when it is first asked for.
class ShapedText {
 public:
  explicit ShapedText(Paragraph* owner) : owner_(owner) {}
  ShapedText(const ShapedText&) = delete;
  // Takes over o's shaping (of a paragraph showing the same); it stays with its own paragraph.
  ShapedText& operator=(ShapedText&& o) noexcept;
  ~ShapedText();
  explicit operator bool() const;
  QTextLayout* get() const;
  QTextLayout* operator->() const { return get(); }
  bool kept() const { return layout_ != nullptr; }  // its QTextLayout is at hand, not made again when asked
  // Lets its QTextLayout (and its list number's) go, its lines kept.
  void Drop();
  // How many paragraphs keep a QTextLayout, in all layouts.
  static long Kept();

 private:
  friend struct Paragraph;
  void Hold(std::unique_ptr<QTextLayout> layout) const;
  Paragraph* owner_;
  mutable std::unique_ptr<QTextLayout> layout_;
};

// One paragraph as shaped: one text index per model position (the paragraph's mark is a space at the
// end), hidden positions on the index of the next shown one.
struct Paragraph {
  struct InlinePicture {
    int at = 0;  // text index
    std::uint32_t id = 0;
    double width = 0, height = 0;
    long offset = 0;  // its model position from the paragraph's start
  };
  // What few paragraphs have, held only by those that do.
  struct Rare {
    // model position - start -> text index; one more entry for the end (empty: the same index)
    std::vector<int> index;
    std::vector<InlinePicture> pictures;
    std::vector<int> pageBreaks;                          // text indices of page and section breaks
    std::vector<std::pair<int, std::uint32_t>> noteRefs;  // its footnotes' references: text index, note id
    QString label;                                        // its list number, drawn left of its first line
    double hanging = 0;                                   // how far left of x the number starts
    std::unique_ptr<QTextLayout> labelShaped;             // shaped (and made again) with the paragraph
    QList<QTextOption::Tab> tabs;                         // its own tab stops (default ones after them)
    bool empty() const {
      return index.empty() && pictures.empty() && pageBreaks.empty() && noteRefs.empty() && label.isEmpty() &&
             hanging == 0 && !labelShaped && tabs.isEmpty();
    }
  };

  std::uint32_t story = kMainStory;
  std::int8_t alignment = 0;                 // WdParagraphAlignment
  std::int8_t lineRule = wdLineSpaceSingle;  // its line spacing (WdLineSpacing) and the spacing's points
  bool piece = false;        // a part of a long paragraph that goes on in the next block: end is a character
  bool hidden = false;       // all of it hidden text, its mark too: it takes no room
  bool breakBefore = false;  // it starts a page
  bool wide_ = false;        // text_ holds UTF-16, not Latin-1
  bool shapedDone_ = false;  // shaped: its lines are broken
  // How it breaks across pages: the fewest lines it leaves at a page's foot (orphans; a first piece's)
  // and takes to the next page's top (widows; a last piece's), whether it goes to the page where
  // the paragraph after it starts, and whether its lines stay on one page (a whole paragraph's).
  bool keepNext = false, keepTogether = false;
  std::int8_t orphans = 0, widows = 0;
  long start = 0, end = 0;  // [start, end]: end is the position of its paragraph (or cell) mark
  // Its character formats over its text: up to two (its text's and its mark's, as most paragraphs
  // have) held in place, more in an array of their own.
  class Formats {
   public:
    using Range = QTextLayout::FormatRange;
    void push_back(const Range& r) {
      if (n_ < 2) {
        in_[n_] = r;
      } else {
        if (!more_) more_ = std::make_unique<std::vector<Range>>(in_, in_ + 2);
        more_->push_back(r);
      }
      ++n_;
    }
    void squeeze() {
      if (more_) more_->shrink_to_fit();
    }
    std::size_t size() const { return n_; }
    bool isEmpty() const { return n_ == 0; }
    const Range* begin() const { return more_ ? more_->data() : in_; }
    const Range* end() const { return begin() + n_; }
    const Range& front() const { return *begin(); }
    const Range& back() const { return begin()[n_ - 1]; }
    QList<Range> List() const { return QList<Range>(begin(), end()); }

   private:
    Range in_[2];
    std::unique_ptr<std::vector<Range>> more_;
    std::uint32_t n_ = 0;
  };
  Formats formats;
  double width = 624, x = 0;
  double lineSpacing = 12;
  // The room above and below it (pixels; the room above is left out at the top of a page the text
  // before it ran onto), and how far right of x its first line starts (left of it when negative).
  double spaceBefore = 0, spaceAfter = 0, firstIndent = 0;
  ShapedText shaped{this};  // false until shaped
  // Once shaped, each line: where it starts in the text and how long it is, its height as spaced,
  // how far below the line's top its text is put, and the y of its text (as placed).
  struct Line {
    int start = 0, length = 0;
    double height = 0, shift = 0, y = 0;
  };
  // The lines: one (as most paragraphs have) held in place, more in an array of their own.
  class Lines {
   public:
    Lines() : one_() {}
    Lines(const Lines&) = delete;
    Lines(Lines&& o) noexcept : one_() { *this = std::move(o); }
    ~Lines() { Free(); }
    Lines& operator=(Lines&& o) noexcept {
      if (this == &o) return *this;
      Free();
      n_ = o.n_;
      if (n_ > 1)
        many_ = o.many_;
      else
        one_ = o.one_;
      o.n_ = 0;
      return *this;
    }
    Lines& operator=(const std::vector<Line>& v) {
      Free();
      if (v.size() > 1) {
        many_ = new Line[v.size()];
        std::copy(v.begin(), v.end(), many_);
      } else if (!v.empty()) {
        one_ = v.front();
      }
      n_ = v.size();
      return *this;
    }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    Line* begin() { return n_ > 1 ? many_ : &one_; }
    Line* end() { return begin() + n_; }
    const Line* begin() const { return n_ > 1 ? many_ : &one_; }
    const Line* end() const { return begin() + n_; }
    Line& operator[](std::size_t i) { return begin()[i]; }
    const Line& operator[](std::size_t i) const { return begin()[i]; }
    const Line& front() const { return *begin(); }
    const Line& back() const { return begin()[n_ - 1]; }

   private:
    void Free() {
      if (n_ > 1) delete[] many_;
      n_ = 0;
    }
    union {
      Line one_;
      Line* many_;
    };
    std::size_t n_ = 0;
  };
  Lines lines;
  double height = 0;  // shaped or estimated, with the room above and below
  double top = 0;     // y of its first line once placed

  // What it shows: one character for each text index.
  QString text() const;
  int textSize() const { return static_cast<int>(wide_ ? text_.size() / 2 : text_.size()); }
  void SetText(const QString& text);

  // The rare parts (empty ones where it has none).
  const std::vector<int>& index() const { return rare_ ? rare_->index : None().index; }
  const std::vector<InlinePicture>& pictures() const { return rare_ ? rare_->pictures : None().pictures; }
  const std::vector<int>& pageBreaks() const { return rare_ ? rare_->pageBreaks : None().pageBreaks; }
  const std::vector<std::pair<int, std::uint32_t>>& noteRefs() const {
    return rare_ ? rare_->noteRefs : None().noteRefs;
  }
  const QString& label() const { return rare_ ? rare_->label : None().label; }
  double hanging() const { return rare_ ? rare_->hanging : 0; }
  QTextLayout* labelShaped() const { return rare_ ? rare_->labelShaped.get() : nullptr; }
  const QList<QTextOption::Tab>& tabs() const { return rare_ ? rare_->tabs : None().tabs; }
  // The rare parts to write to, made when it has none.
  Rare& rare() {
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
  }
  // Lets the rare parts go when they hold nothing.
  void Settle() {
    if (rare_ && rare_->empty()) rare_.reset();
  }
  // Takes over o's list number's shaping (of a paragraph showing the same).
  void TakeLabelShaping(Paragraph& o);

  // Breaks its lines. In sight (glyphs true) its QTextLayout is kept with its glyphs; out of sight only
  // its lines are, and the QTextLayout is made again (without glyphs) when first asked for.
  void Shape(bool glyphs = true);
  double Estimate() const;
  std::pair<double, double> Spaced(const QTextLine& line) const;
  // The model position at a text index (the first one mapping to it or after).
  long PositionAt(int textIndex) const;
  int IndexOf(long pos) const;

 private:
  friend class ShapedText;
  static const Rare& None();
  // Its QTextLayout with lines broken as Shape breaks them (and its list number's), placed from y 0.
  std::unique_ptr<QTextLayout> Lay(bool glyphs, std::vector<Line>* broken) const;
  // Lets its list number's QTextLayout go.
  void DropLabel() const {
    if (rare_) rare_->labelShaped.reset();
  }
  std::unique_ptr<Rare> rare_;
  QByteArray text_;  // a byte a character where all are Latin-1 (most text), else UTF-16
};

inline ShapedText::operator bool() const { return owner_->shapedDone_; }

struct Cell {
  long start = 0, end = 0;  // [start, end): end after the cell mark
  std::int32_t shading = kColorAutomatic;
  double left = 0, right = 0;  // x of the cell's edges
  std::vector<std::unique_ptr<Paragraph>> paragraphs;
};

struct Row {
  long start = 0, end = 0;
  std::vector<Cell> cells;
  double top = 0, height = 0;
};

struct Block {
  long start = 0, end = 0;  // [start, end) of the story
  std::size_t key = 0;
  std::size_t raw = 0;                   // hash of a paragraph's positions and what their formats meant
  std::unique_ptr<Paragraph> paragraph;  // a paragraph block, or
  std::vector<Row> rows;                 // a table's rows
  double top = 0, bottom = 0;            // after placing
  int headingRows = 0;                   // its first rows, repeated at the top of each page it goes on to
  int firstPage = 0, lastPage = 0;
  int section = 0;  // of the main text: the section it is in (a section break ends a block)
  // After placing: the y of each repetition of its heading rows.
  const std::vector<double>& repeats() const {
    static const std::vector<double> none;
    return repeats_ ? *repeats_ : none;
  }
  void ClearRepeats() { repeats_.reset(); }
  void AddRepeat(double y) {
    if (!repeats_) repeats_ = std::make_unique<std::vector<double>>();
    repeats_->push_back(y);
  }
  bool shaped() const;
  void Shape(bool glyphs = true);
  template <typename F>
  void ForEachParagraph(F&& f) {
    if (paragraph) f(*paragraph);
    for (Row& r : rows)
      for (Cell& c : r.cells)
        for (auto& p : c.paragraphs) f(*p);
  }

 private:
  std::unique_ptr<std::vector<double>> repeats_;  // tables' only
};

// A footnote as laid out: its story's blocks in the main text's column, placed from y 0, and where
// it goes: at the foot of the page its reference is on.
struct Footnote {
  std::uint32_t id = 0;
  std::vector<Block> blocks;
  int page = -1;
  double top = 0;  // layout y of its top
  double height() const { return blocks.empty() ? 0 : blocks.back().bottom; }
};
constexpr double kNoteSeparator = 12;  // the room above a page's notes, with their separator line in it

// What placing the main text does with its footnotes: the room each takes (by note id), and the
// page each lands on, in order.
struct FootnoteRoom {
  std::map<std::uint32_t, double> heights;
  std::vector<std::pair<std::uint32_t, int>> placed;
};

struct PlacedShape {
  std::uint32_t id = 0;
  QRectF rect;  // in layout coordinates (x from the column's left)
};

class PageLayout {
 public:
  // Takes the content as it is now: blocks whose content did not change keep their shaping. After
  // an edit of the main text alone, only the blocks it reached are built again and those after them
  // placed again only when they move.
  void Update(const Content& content, const ViewOptions& view);
  // The band [top, bottom) of layout y that the last Update changed; nullopt when it may have
  // changed anything.
  std::optional<std::pair<double, double>> changed() const { return changed_; }
  // Shapes the blocks that reach into [top, bottom) and places again what they moved; true when a
  // height changed.
  bool ShapeRange(double top, double bottom);
  // Shapes at most `count` blocks not shaped yet, in order; false when all are shaped and placed.
  bool ShapeSome(int count);
  // How many blocks placing went through since the layout was made (what placing cost).
  std::size_t blocksPlaced() const { return blocksPlaced_; }
  // Lets the QTextLayouts of the main text's paragraphs outside [top, bottom) go (their lines kept):
  // what scrolling drew is not kept for good.
  void Trim(double top, double bottom);

  const std::vector<Block>& blocks() const { return blocks_; }
  std::vector<Block>& blocks() { return blocks_; }
  // The header and footer a page (from 0) takes from its section (primary, first page or even pages,
  // as its PageSetup says, from the section its LinkToPrevious leads to), placed from y 0.
  const std::vector<Block>& header(int page) const;
  const std::vector<Block>& footer(int page) const;
  double footerHeight(int page) const;
  const std::vector<PlacedShape>& shapes() const { return shapes_; }
  // The footnotes, each at the foot of its page, and the endnotes' blocks after the main text's.
  const std::vector<Footnote>& footnotes() const { return footnotes_; }
  const std::vector<Block>& endnotes() const { return endnotes_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  const Page& page(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
  const Geometry& geometry(int section) const;
  Geometry pageGeometry(int page) const;
  double widestPage() const;
  double tallestPage() const;
  double height() const;
  // Index of the first block whose bottom is below y.
  std::size_t BlockAt(double y) const;
  // The image of an inline picture (by id) or a floating shape (by shape id).
  const QImage& PictureImage(std::uint32_t id) const;
  const QImage& ShapeImage(std::uint32_t id) const;

  // The paragraph holding a model position of the main text, or null.
  const Paragraph* ParagraphOf(long pos) const;

 private:
  std::vector<std::string> labels_;  // the main text's list numbers as of the last Update
  // The main text's blocks again after an edit (see Update); false when they must all be built.
  bool updateMain(const Content& content, const ViewOptions& view);
  const std::vector<Block>& side(bool header, int page) const;
  void place(std::size_t from, std::size_t settle = SIZE_MAX, double settledY = 0, int settledPage = 0,
             std::size_t until = SIZE_MAX);
  // Blocks before frontier_ are placed as they now are; those from it on form one run placed from
  // each one's predecessor as it was then (placing goes on from there, once per block, rather than
  // to the end at each turn of the background shaping). Before next_ all blocks are shaped.
  std::size_t frontier_ = 0, next_ = 0;
  std::size_t shapedSince_ = 0;  // blocks the background shaped since it last placed them all
  std::size_t blocksPlaced_ = 0;
  void placeShapes();
  std::vector<Block> blocks_;
  std::vector<Page> pages_{Page{}};
  std::vector<Section> sections_;   // as of the last Update
  std::vector<Geometry> geometry_;  // of each section
  // Headers and footers by (section, story type); those with page fields made for each page (by
  // section and type, then page) when drawn.
  std::map<std::pair<int, int>, std::vector<Block>> sides_;
  mutable std::map<std::pair<int, int>, std::map<int, std::vector<Block>>> perPage_;
  const Content* content_ = nullptr;  // as of the last Update
  std::vector<Shape> floating_;       // the main text's visible shapes, as the content had them
  std::vector<PlacedShape> shapes_;
  std::vector<Footnote> footnotes_;
  std::vector<Block> endnotes_;
  ViewOptions view_;
  // What the main text's blocks were made from: its text (sharing its chunks), what the styles and
  // formats meant, and the objects its paragraphs show.
  StoryText text_;
  std::size_t epoch_ = 0;
  std::map<std::uint32_t, Field> fields_;
  std::map<std::uint32_t, Picture> shown_;
  std::map<std::uint32_t, CellProps> cells_;
  std::map<std::uint32_t, TableProps> tables_;
  std::optional<std::pair<double, double>> changed_;
  std::map<std::uint32_t, QImage> pictures_, shapeImages_;
};

// Where an inline picture of a shaped paragraph is drawn, in layout coordinates (empty when its line
// is not laid out).
QRectF PictureRect(const Paragraph& p, const Paragraph::InlinePicture& pic);
// The main-text position of the inline picture drawn at a layout point; -1 when none is there.
long PictureAt(const PageLayout& l, QPointF point);
// Where the inline picture at a main-text position stands, in points from its paragraph's left edge
// and from the top of its first line (shaping its paragraph when needed); false when no picture is
// laid out there.
bool InlinePlace(PageLayout& l, long pos, double* left, double* top);

// The first of the blocks before `from` that keep with the next without a break up to it (within
// a page's height of it): where placing from `from` starts again, since they move with what follows.
std::size_t KeptFrom(const std::vector<Block>& blocks, std::size_t from, double pageHeight);

// Places blocks from `from` on, on pages (blocks of the main text) or in one run from y 0 (pages
// null); once the blocks before `settle` end at settledY on settledPage, those after it stay where
// they are, and so do the pages after it; placing stops before `until` in any case.
// Footnotes' references reserve their notes' room at the foot of their page; `after` (the endnotes)
// goes on after the blocks.
// Returns where it stopped: blocks.size() when it placed them all, else `settle` (settled) or `until`.
struct Placed {
  std::size_t stop = 0;
  bool settled = false;
};
Placed PlaceAll(std::vector<Block>& blocks, std::size_t from, std::vector<Page>* pages,
                const std::vector<Geometry>& geometry, std::size_t settle = SIZE_MAX, double settledY = 0,
                int settledPage = 0, FootnoteRoom* foot = nullptr, std::vector<Block>* after = nullptr,
                std::size_t until = SIZE_MAX);

}  // namespace office::word::layout
