// The print layout of a document as its window draws it: the main text cut into blocks (a paragraph,
// or a table of cells holding paragraphs), each shaped once with QTextLayout and kept while its
// content is unchanged, placed on pages of the document's page size (Letter, 1in margins); the
// header and footer each page takes; floating shapes at their anchor paragraph.
//
// Coordinates are pixels at 100% (96 per inch): x from the text column's left edge, y from the top
// of the first page, pages stacked one below the other with a gap. Blocks are shaped lazily: one
// not shaped yet takes an estimated height until Shape reaches it.
#pragma once
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "office/word/model.h"

namespace office::word::layout {

constexpr double kPxPerPt = 96.0 / 72.0;
constexpr double kPageWidth = 8.5 * 96, kPageHeight = 11 * 96;
constexpr double kMargin = 96;          // each side
constexpr double kHeaderDistance = 48;  // header from the page's top edge, footer from its bottom
constexpr double kPageGap = 16;         // between pages, and above the first
constexpr double kColumnWidth = kPageWidth - 2 * kMargin;
constexpr double kCellPadding = 7.2;    // left and right inside a table cell

// What the window's view settings change in the layout.
struct ViewOptions {
  bool showHiddenText = false;
  bool showFieldCodes = false;
  bool showRevisions = true;  // deleted text struck through (else left out)
  bool operator==(const ViewOptions&) const = default;
};

double PageTop(int page);
double ContentTop(int page);
double ContentBottom(int page);

// One paragraph as shaped: one text index per model position (the paragraph's mark is a space at the
// end), hidden positions on the index of the next shown one.
struct Paragraph {
  std::uint32_t story = kMainStory;
  long start = 0, end = 0;  // [start, end]: end is the position of its paragraph (or cell) mark
  std::size_t key = 0;      // hash of what it shows
  QString text;
  std::vector<int> index;   // model position - start -> text index; one more entry for the end
  QList<QTextLayout::FormatRange> formats;
  struct InlinePicture {
    int at = 0;  // text index
    std::uint32_t id = 0;
    double width = 0, height = 0;
  };
  std::vector<InlinePicture> pictures;
  std::vector<int> pageBreaks;                          // text indices of page and section breaks
  double width = kColumnWidth, x = 0;
  int alignment = 0;    // WdParagraphAlignment
  bool hidden = false;  // all of it hidden text, its mark too: it takes no room
  std::unique_ptr<QTextLayout> shaped;  // null until shaped
  double height = 0;                    // shaped or estimated
  double top = 0;                       // y of its first line once placed
  void Shape();
  double Estimate() const;
  // The model position at a text index (the first one mapping to it or after).
  long PositionAt(int textIndex) const;
  int IndexOf(long pos) const;
};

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
  std::size_t raw = 0;  // hash of a paragraph's positions and what their formats meant
  std::unique_ptr<Paragraph> paragraph;  // a paragraph block, or
  std::vector<Row> rows;                 // a table's rows
  double top = 0, bottom = 0;            // after placing
  int firstPage = 0, lastPage = 0;
  bool shaped() const;
  void Shape();
  template <typename F>
  void ForEachParagraph(F&& f) {
    if (paragraph) f(*paragraph);
    for (Row& r : rows)
      for (Cell& c : r.cells)
        for (auto& p : c.paragraphs) f(*p);
  }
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
  // Shapes at most `count` blocks not shaped yet, in order; false when all are shaped.
  bool ShapeSome(int count);

  const std::vector<Block>& blocks() const { return blocks_; }
  std::vector<Block>& blocks() { return blocks_; }
  // The header and footer of the first section a page (from 0) takes (primary, first page or even
  // pages, as its PageSetup says), placed from y 0.
  const std::vector<Block>& header(int page) const;
  const std::vector<Block>& footer(int page) const;
  double footerHeight(int page) const;
  const std::vector<PlacedShape>& shapes() const { return shapes_; }
  int pageCount() const { return pages_; }
  double height() const { return PageTop(pages_); }
  // Index of the first block whose bottom is below y.
  std::size_t BlockAt(double y) const;
  // The image of an inline picture (by id) or a floating shape (by shape id).
  const QImage& PictureImage(std::uint32_t id) const;
  const QImage& ShapeImage(std::uint32_t id) const;

  // The paragraph holding a model position of the main text, or null.
  const Paragraph* ParagraphOf(long pos) const;

 private:
  // The main text's blocks again after an edit (see Update); false when they must all be built.
  bool updateMain(const Content& content, const ViewOptions& view);
  const std::vector<Block>& side(bool header, int page) const;
  void place(std::size_t from, std::size_t settle = SIZE_MAX, double settledY = 0, int settledPage = 0);
  void placeShapes();
  std::vector<Block> blocks_;
  std::map<int, std::vector<Block>> sides_;  // headers and footers by story type
  Section first_;                            // the first section's PageSetup
  // Headers and footers with page fields, made for each page (by type, then page) when drawn.
  mutable std::map<int, std::map<int, std::vector<Block>>> perPage_;
  const Content* content_ = nullptr;  // as of the last Update
  std::vector<Shape> floating_;  // the main text's visible shapes, as the content had them
  std::vector<PlacedShape> shapes_;
  int pages_ = 1;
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

}  // namespace office::word::layout
