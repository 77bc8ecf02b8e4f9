/*
 * Turns a workbook's worksheets into printed pages and gives sheets, ranges and workbooks their
 * PageSetup property and PrintOut method. Paginate finds each sheet's area: a given range, the
 * Print_Area name, or the used range widened for run-on text and pictures. It picks a scale from
 * Zoom or FitToPages and cuts the rows and columns into runs that fit the body box. SheetPages
 * adds notes pages, numbers the pages through the job and returns size and paint callbacks. These
 * callbacks share the page list, decoded images and header facts, and PaintSheetPage draws one
 * page on demand. The model works in points, the page in pixels at 96 per inch.
 */
#include "print_pages.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "grid_internal.h"
#include "objects_internal.h"
#include "office/application.h"
#include "office/documents.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "print_notes.h"
#include "win/ascii_case.h"

namespace office::excel {

namespace {

using com::Args;
using com::Variant;

constexpr double kPx = 96.0 / 72.0;

// The areas a sheet's name refers to on that sheet.
std::vector<Rect> NamedAreas(Book& book, Sheet& s, const char* name) {
  // The name is looked up in this sheet's scope. Areas on no named sheet or on this sheet are kept
  // and the others dropped. A missing name, or one whose formula gives no areas, yields an empty
  // list.
  std::vector<Rect> out;
  DefinedName* d = book.name(name, s.id());
  if (!d || !d->refersTo) return out;
  std::vector<std::pair<Sheet*, Rect>> areas;
  if (!FormulaAreas(*d->refersTo, book, &s, &areas)) return out;
  for (const auto& [sheet, r] : areas)
    if (!sheet || sheet == &s) out.push_back(r);
  return out;
}

// The column (row) where a distance from the sheet's left (top) edge falls.
int ColumnAt(const Sheet& s, double points) {
  // Adds column widths until the sum reaches the distance. Example with 48-point columns: 100
  // points gives sums of 48, 96 and 144, so column 3. A distance on an edge belongs to the column
  // left of it, and one past the grid to the last column.
  double x = 0;
  for (int c = 1; c <= GridColumns(); ++c) {
    x += s.columnWidth(c);
    if (x >= points) return c;
  }
  return GridColumns();
}
int RowAt(const Sheet& s, double points) {
  double y = 0;
  for (int r = 1; r <= GridRows(); ++r) {
    y += s.rowHeight(r);
    if (y >= points) return r;
  }
  return GridRows();
}

// The last column a cell's text runs on into (over the empty cells right of it), as the page
// draws it; c itself for any other cell.
int RunsOnTo(const Sheet& s, int row, int c, const Cell& cell) {
  // Only text in an unmerged, unwrapped, left-aligned cell can run on. Numbers, wrapped, centred
  // or right-aligned text stay in their cell.
  if (cell.value.kind != Value::Text || s.mergeAt(row, c)) return c;
  const Format f = s.effective(row, c);
  if (f.wrapText.value_or(false) || Horizontal(cell.value, f) != Qt::AlignLeft) return c;
  // The text's pixel width plus 4 pixels of padding, in points. PaintSheetPage uses the same
  // padding when it decides to run text on.
  const double need = (QFontMetricsF(CellFont(f)).horizontalAdvance(ShownText(Qt8(cell.value.text), f)) + 4) / kPx;
  double room = s.columnWidth(c);
  int last = c;
  // The text takes columns to the right while it still needs room and the next cell is empty and
  // unmerged. It stops at the grid's last column.
  while (room < need && last < GridColumns()) {
    const Cell* next = s.cell(row, last + 1);
    if ((next && next->value.kind != Value::Empty) || s.mergeAt(row, last + 1)) break;
    room += s.columnWidth(++last);
  }
  return last;
}

// What prints of a sheet without a print area: its used range (with the columns its texts run on
// into) and its pictures.
Rect PrintedRange(const Sheet& s) {
  // Starts from the used range. Text running on widens it to the right, and each picture's box,
  // turned into columns and rows with ColumnAt and RowAt, widens it on any side.
  Rect r = s.usedRange();
  for (const auto& [key, cell] : s.cells())
    if (cell.value.kind == Value::Text)
      r.c2 = std::max(r.c2, RunsOnTo(s, Sheet::RowOf(key), Sheet::ColOf(key), cell));
  for (const Picture& p : s.pictures) {
    r.c1 = std::min(r.c1, ColumnAt(s, p.left));
    r.r1 = std::min(r.r1, RowAt(s, p.top));
    r.c2 = std::max(r.c2, ColumnAt(s, p.left + p.width));
    r.r2 = std::max(r.r2, RowAt(s, p.top + p.height));
  }
  return r;
}

// One printed page: the body's cells, the titles above and left of them, the scale, its number.
struct SheetPage {
  // The sheet's id, looked up again when the page is sized and painted.
  int sheet = 0;
  // The run of body rows and columns this page shows.
  Rect body;
  int titleRow1 = 0, titleRow2 = -1, titleCol1 = 0, titleCol2 = -1;  // none when 2 < 1
  // The scale the cells are drawn at, as chosen in Paginate.
  double scale = 1;
  // The page number that &P shows, set in SheetPages.
  int number = 1;
  bool notes = false;  // a page of the sheet's notes, after its cells' pages
  // The lines NotePages made for a notes page; unused on a page of cells.
  std::vector<QString> noteLines;
};

// What the codes of a page's header and footer stand for.
struct PageFacts {
  // number and count serve &P and &N; file, folder and sheet serve &F, &Z and &A; now serves &D
  // and &T.
  int number = 1, count = 1;
  std::string file, folder, sheet;
  QDateTime now;
};

// A line of a header's section: its runs of text, each in its font.
struct HeaderRun {
  // One run of text in a single font; a font code starts a new run.
  QString text;
  QFont font;
};
using HeaderLine = std::vector<HeaderRun>;

// The font every section starts in. Its height is also the least height of any header line.
QFont HeaderFont() {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(Px(10));
  return f;
}

// A section's codes as lines of runs: the fields filled in, the formatting codes applied.
std::vector<HeaderLine> HeaderLines(const std::string& codes, const PageFacts& facts) {
  // Output starts with one empty line; each '\n' in the codes opens another.
  std::vector<HeaderLine> lines(1);
  QFont font = HeaderFont();
  QString run;
  // Closes the text gathered so far as a run in the current font. It is called before every font
  // change so earlier text keeps the old font. Empty runs are dropped.
  auto flush = [&] {
    if (!run.isEmpty()) lines.back().push_back({run, font});
    run.clear();
  };
  // Reads the digits from i and moves i past all of them. Only one to three digits give a number:
  // "12" gives 12, while "1234" gives 0 and its digits are still consumed.
  auto digits = [&](std::size_t& i) {
    std::size_t j = i;
    while (j < codes.size() && std::isdigit(static_cast<unsigned char>(codes[j]))) ++j;
    const int n = j > i && j - i < 4 ? std::stoi(codes.substr(i, j - i)) : 0;
    i = j;
    return n;
  };
  for (std::size_t i = 0; i < codes.size();) {
    const char c = codes[i];
    if (c == '\n') {
      flush();
      lines.emplace_back();
      ++i;
      continue;
    }
    // Plain text is copied up to the next '&' or line break. A '&' at the very end takes at least
    // one character, so it is copied as it stands.
    if (c != '&' || i + 1 == codes.size()) {
      std::size_t j = i;
      while (j < codes.size() && codes[j] != '&' && codes[j] != '\n') ++j;
      if (j == i) j = i + 1;
      run += Qt8(codes.substr(i, j - i));
      i = j;
      continue;
    }
    // Code letters are read without regard to case, so "&p" works as "&P".
    const char k = win::AsciiUpper(codes[i + 1]);
    i += 2;
    switch (k) {
      case '&': run += '&'; break;
      case 'P': {
        int n = facts.number;
        // &P+3, &P-1
        if (i < codes.size() && (codes[i] == '+' || codes[i] == '-') && i + 1 < codes.size() &&
            std::isdigit(static_cast<unsigned char>(codes[i + 1]))) {
          const bool minus = codes[i] == '-';
          ++i;
          const int d = digits(i);
          n += minus ? -d : d;
        }
        run += QString::number(n);
        break;
      }
      case 'N': run += QString::number(facts.count); break;
      // The date prints month/day/year without leading zeros; the time prints in 12-hour form with
      // AM/PM.
      case 'D': run += facts.now.date().toString(QStringLiteral("M/d/yyyy")); break;
      case 'T': run += facts.now.time().toString(QStringLiteral("h:mm AP")); break;
      case 'F': run += Qt8(facts.file); break;
      case 'Z': run += Qt8(facts.folder); break;
      case 'A': run += Qt8(facts.sheet); break;
      // The style codes toggle, so a second &B turns bold off again. &E toggles the same single
      // underline as &U.
      case 'B': flush(); font.setBold(!font.bold()); break;
      case 'I': flush(); font.setItalic(!font.italic()); break;
      case 'U': case 'E': flush(); font.setUnderline(!font.underline()); break;
      case 'S': flush(); font.setStrikeOut(!font.strikeOut()); break;
      // The face name runs up to the closing quote, or to the end of the codes without one. An
      // empty or "-" face keeps the family. A non-empty style sets bold and italic by whether it
      // names them, so "Regular" turns both off.
      case '"': {
        // &"Face,Style"
        flush();
        const std::size_t end = codes.find('"', i);
        const std::string named = codes.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? codes.size() : end + 1;
        const std::size_t comma = named.find(',');
        const std::string face = named.substr(0, comma), style = comma == std::string::npos ? "" : named.substr(comma + 1);
        if (!face.empty() && face != "-") font.setFamily(Qt8(face));
        if (!style.empty()) {
          font.setBold(style.find("Bold") != std::string::npos);
          font.setItalic(style.find("Italic") != std::string::npos);
        }
        break;
      }
      default:
        if (std::isdigit(static_cast<unsigned char>(k))) {
          // &12: the size in points
          --i;
          flush();
          const int size = digits(i);
          if (size > 0) font.setPixelSize(std::max(1, Px(std::min(size, 409))));
        }
        break;  // &G (a picture), &X, &Y and the others are left out
    }
  }
  // The last flush keeps the run still open when the codes end.
  flush();
  return lines;
}

// The height of a section's lines, in pixels.
double LinesHeight(const std::vector<HeaderLine>& lines) {
  // Each line is as tall as its tallest run and never shorter than the header font, so an empty
  // line still takes a line's height.
  double h = 0;
  for (const HeaderLine& line : lines) {
    double tallest = QFontMetricsF(HeaderFont()).height();
    for (const HeaderRun& r : line) tallest = std::max(tallest, QFontMetricsF(r.font).height());
    h += tallest;
  }
  return h;
}

// The height of a header's (footer's) tallest section in points; 0 when it has none.
double HeaderHeight(const std::string& l, const std::string& c, const std::string& r) {
  // Measured with default facts: only the fonts and the number of lines set the height, not what
  // the fields expand to.
  if (l.empty() && c.empty() && r.empty()) return 0;
  const PageFacts none;
  double h = 0;
  for (const std::string* codes : {&l, &c, &r})
    if (!codes->empty()) h = std::max(h, LinesHeight(HeaderLines(*codes, none)));
  return h / kPx;
}

// The space between a header (footer) and the body, in points.
constexpr double kHeaderSpacing = 3;

struct Paper {
  double width, height;  // points, as the orientation turns it
};
Paper PaperOf(const PageSetup& p) {
  // Landscape swaps the paper's sides, so the width and height below are as printed.
  const bool landscape = p.orientation == xlLandscape;
  return {landscape ? p.paperHeight : p.paperWidth, landscape ? p.paperWidth : p.paperHeight};
}

// Where the body stands on the page, in points: inside the margins, below the header and above the
// footer where they are taller than the margins leave them.
struct BodyBox {
  double left, top, width, height;
};
// The body starts below the top margin, or lower if the header reaches further. Example: header
// margin 21.6 plus a 42-point header plus 3 gives 66.6, which exceeds a 54-point top margin, so
// the body starts at 66.6. The width and height are at least 36 points, even when the margins
// leave less room.
BodyBox BodyOf(const PageSetup& p) {
  const Paper paper = PaperOf(p);
  double top = p.topMargin, bottom = p.bottomMargin;
  if (const double h = HeaderHeight(p.leftHeader, p.centerHeader, p.rightHeader); h > 0)
    top = std::max(top, p.headerMargin + h + kHeaderSpacing);
  if (const double h = HeaderHeight(p.leftFooter, p.centerFooter, p.rightFooter); h > 0)
    bottom = std::max(bottom, p.footerMargin + h + kHeaderSpacing);
  return {p.leftMargin, top, std::max(36.0, paper.width - p.leftMargin - p.rightMargin),
          std::max(36.0, paper.height - top - bottom)};
}

// Both ends are included; an empty run (c2 < c1) sums to 0.
double Widths(const Sheet& s, int c1, int c2) {
  double w = 0;
  for (int c = c1; c <= c2; ++c) w += s.columnWidth(c);
  return w;
}
double Heights(const Sheet& s, int r1, int r2) {
  double h = 0;
  for (int r = r1; r <= r2; ++r) h += s.rowHeight(r);
  return h;
}

// The row numbers' column and the column letters' row that PrintHeadings adds, in points.
struct Headings {
  double width = 0, height = 0;
};
// The row-number column gets 7 pixels per digit of the last used row, with at least 2 digits, plus
// 8 pixels, in points. Example: last row 1500 gives 4 digits, (28 + 8) * 0.75 = 27 points. The
// letters' row is one default row high.
Headings HeadingsOf(const Sheet& s, const PageSetup& setup) {
  if (!setup.printHeadings) return {};
  const int digits = static_cast<int>(std::to_string(std::max(1, s.usedRange().r2)).size());
  return {(std::max(digits, 2) * 7 + 8) * 0.75, kDefaultRowHeight};
}

// A page break of the file before row (column) at: its style's, while the row keeps the height
// (the column the width) it was read with, as the file is written.
bool BreakBefore(const Book& book, const Sheet& s, int at, bool row) {
  // The row's (column's) layout style number is 1-based into the book's file styles. A missing or
  // out-of-range number means no break.
  const std::map<int, int>& styles = row ? s.rowLayoutStyles : s.columnLayoutStyles;
  auto it = styles.find(at);
  if (it == styles.end() || it->second < 1 || it->second > static_cast<int>(book.fileLayoutStyles.size())) return false;
  const FileLayoutStyle& f = book.fileLayoutStyles[static_cast<std::size_t>(it->second - 1)];
  if (!f.pageBreak) return false;
  // A resized row (column) no longer matches the style it was read with, so its file break stops
  // counting.
  return row ? f.size == s.rawRowHeight(at) && f.fitted == !s.customRowHeight(at) : f.size == s.columnChars(at);
}

// Breaks [first, last] into runs that fit `room` (points at scale 1) each, every run at least one,
// a run starting at each manual break.
std::vector<std::pair<int, int>> Runs(int first, int last, double room, const std::function<double(int)>& size,
                                      const std::function<bool(int)>& breakBefore) {
  // A run closes before i when i would overflow the room (with 0.01 of slack for rounding) or when
  // a break falls before i. The first item of a run is always taken, so a row taller than the room
  // gets a page of its own. Example with room 100 and sizes 40, 40, 40: the runs are [1,2] and
  // [3,3].
  std::vector<std::pair<int, int>> out;
  int start = first;
  double used = 0;
  for (int i = first; i <= last; ++i) {
    const double n = size(i);
    if (i > start && (used + n > room + 0.01 || breakBefore(i))) {
      out.emplace_back(start, i - 1);
      start = i;
      used = 0;
    }
    used += n;
  }
  // The last open run is always added.
  out.emplace_back(start, last);
  return out;
}

std::vector<SheetPage> Paginate(Book& book, Sheet& s, bool ignoreAreas, const std::vector<Rect>* only = nullptr) {
  std::vector<SheetPage> out;
  // A range's own areas come first. Otherwise Print_Area applies unless IgnorePrintAreas is set.
  std::vector<Rect> areas = only ? *only : ignoreAreas ? std::vector<Rect>{} : NamedAreas(book, s, "Print_Area");
  if (areas.empty()) {
    // Excel finds nothing to print on an empty sheet
    if (s.cells().empty() && s.pictures.empty()) return out;
    areas.push_back(PrintedRange(s));
  }
  SheetPage base;
  base.sheet = s.id();
  // A full-width area gives the title rows and a full-height area the title columns. If there are
  // several of a kind, the last one wins.
  for (const Rect& t : NamedAreas(book, s, "Print_Titles")) {
    if (t.c1 == 1 && t.c2 == GridColumns()) {
      base.titleRow1 = t.r1;
      base.titleRow2 = t.r2;
    } else if (t.r1 == 1 && t.r2 == GridRows()) {
      base.titleCol1 = t.c1;
      base.titleCol2 = t.c2;
    }
  }
  const PageSetup& setup = s.pageSetup;
  const BodyBox room = BodyOf(setup);
  const double roomW = room.width, roomH = room.height;
  for (const Rect& area : areas) {
    SheetPage page = base;
    // titles inside the area itself are not repeated over themselves
    const double titlesW = page.titleCol2 >= page.titleCol1 ? Widths(s, page.titleCol1, page.titleCol2) : 0;
    const double titlesH = page.titleRow2 >= page.titleRow1 ? Heights(s, page.titleRow1, page.titleRow2) : 0;
    // A positive zoom is a fixed scale. A zoom of 0 means fit to pages, starting from 100% and
    // only ever shrinking.
    double scale = setup.zoom > 0 ? setup.zoom / 100.0 : 1.0;
    if (setup.zoom <= 0) {
      const double w = Widths(s, area.c1, area.c2), h = Heights(s, area.r1, area.r2);
      const Headings head = HeadingsOf(s, setup);
      // N pages wide must hold the area plus the titles and headings repeated on each page, so
      // scale = N*room / (w + N*(titles + headings)). Example: room 540, width 1000, N = 1, no
      // titles or headings gives a scale of 0.54.
      if (setup.fitWide > 0 && w > 0) scale = std::min(scale, setup.fitWide * roomW / (w + setup.fitWide * (titlesW + head.width)));
      if (setup.fitTall > 0 && h > 0) scale = std::min(scale, setup.fitTall * roomH / (h + setup.fitTall * (titlesH + head.height)));
    }
    // The scale stays within 10% and 400%, the Zoom property's range.
    scale = std::clamp(scale, 0.1, 4.0);
    page.scale = scale;
    const Headings head = HeadingsOf(s, setup);
    // The room for body cells per page, in unscaled points: the scaled room minus the titles and
    // headings that every page repeats.
    const auto cols = Runs(area.c1, area.c2, roomW / scale - titlesW - head.width, [&s](int c) { return s.columnWidth(c); },
                           [&](int c) { return BreakBefore(book, s, c, false); });
    const auto rows = Runs(area.r1, area.r2, roomH / scale - titlesH - head.height, [&s](int r) { return s.rowHeight(r); },
                           [&](int r) { return BreakBefore(book, s, r, true); });
    // down, then over (or over, then down)
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> order;
    // With Order set to over-then-down, columns advance within each band of rows. Any other order
    // fills each column band downward first.
    if (setup.order == xlOverThenDown) {
      for (const auto& r : rows)
        for (const auto& c : cols) order.emplace_back(c, r);
    } else {
      for (const auto& c : cols)
        for (const auto& r : rows) order.emplace_back(c, r);
    }
    for (const auto& [colRun, rowRun] : order) {
      const auto [c1, c2] = colRun;
      const auto [r1, r2] = rowRun;
      page.body = Rect{r1, c1, r2, c2};
      // Titles repeat only on pages whose body starts after them. A page that shows the title rows
      // in its own body does not draw them again.
      const bool titleRowsHere = page.titleRow2 >= page.titleRow1 && r1 > page.titleRow2;
      const bool titleColsHere = page.titleCol2 >= page.titleCol1 && c1 > page.titleCol2;
      SheetPage p = page;
      // Ending a title range one before its start marks it as none.
      if (!titleRowsHere) p.titleRow2 = p.titleRow1 - 1;
      if (!titleColsHere) p.titleCol2 = p.titleCol1 - 1;
      out.push_back(p);
    }
  }
  return out;
}

struct Band {
  // The row or column number of this band.
  int index;
  // pos is measured from the top (left) of the drawn block, titles included.
  double pos, size;  // pixels at 100%
};

// Title bands come first, then body bands, laid end to end. Example: title row 1 at 20 points and
// a body from row 30 give row 1 at 0 (26.67 pixels) and row 30 at 26.67. Rows (columns) of zero
// size advance nothing and get no band.
std::vector<Band> Bands(int t1, int t2, int b1, int b2, const std::function<double(int)>& size) {
  std::vector<Band> out;
  double at = 0;
  auto add = [&](int a, int z) {
    for (int i = a; i <= z; ++i) {
      const double n = size(i) * kPx;
      if (n > 0) out.push_back({i, at, n});
      at += n;
    }
  };
  add(t1, t2);
  add(b1, b2);
  return out;
}

// The pictures of a job, decoded once: by sheet and picture id.
using Images = std::map<std::pair<int, int>, QImage>;

// The header at the header margin from the top, the footer at the footer margin from the bottom:
// each section's lines left, centred and right between the page's side margins.
void PaintHeaders(QPainter& p, const PageSetup& setup, const PageFacts& facts) {
  // Each of the six sections is expanded with this page's facts. Header lines go down from the
  // header margin. The footer block is placed so its last line ends at the footer margin from the
  // bottom.
  const Paper paper = PaperOf(setup);
  const double left = setup.leftMargin * kPx, right = (paper.width - setup.rightMargin) * kPx;
  for (bool header : {true, false}) {
    const std::string* sections[] = {header ? &setup.leftHeader : &setup.leftFooter,
                                     header ? &setup.centerHeader : &setup.centerFooter,
                                     header ? &setup.rightHeader : &setup.rightFooter};
    for (int k = 0; k < 3; ++k) {
      if (sections[k]->empty()) continue;
      const std::vector<HeaderLine> lines = HeaderLines(*sections[k], facts);
      double y = header ? setup.headerMargin * kPx : (paper.height - setup.footerMargin) * kPx - LinesHeight(lines);
      for (const HeaderLine& line : lines) {
        // A line's height and baseline come from its tallest run, and never less than the header
        // font's, so runs of different sizes share one baseline.
        double width = 0, tallest = QFontMetricsF(HeaderFont()).height(), ascent = QFontMetricsF(HeaderFont()).ascent();
        for (const HeaderRun& r : line) {
          QFontMetricsF fm(r.font);
          width += fm.horizontalAdvance(r.text);
          tallest = std::max(tallest, fm.height());
          ascent = std::max(ascent, fm.ascent());
        }
        // Left sections start at the left margin, centre ones are centred between the margins, and
        // right ones end at the right margin.
        double x = k == 0 ? left : k == 1 ? (left + right - width) / 2 : right - width;
        for (const HeaderRun& r : line) {
          p.setFont(r.font);
          p.setPen(Qt::black);
          p.drawText(QPointF(x, y + ascent), r.text);
          x += QFontMetricsF(r.font).horizontalAdvance(r.text);
        }
        y += tallest;
      }
    }
  }
}

void PaintSheetPage(QPainter& p, Sheet& s, const SheetPage& page, Images& images, const PageFacts& facts) {
  const PageSetup& setup = s.pageSetup;
  const Paper paper = PaperOf(setup);
  // The whole paper is filled white first, so every page has a background even when nothing else
  // is drawn.
  p.fillRect(QRectF(0, 0, paper.width * kPx, paper.height * kPx), Qt::white);
  PaintHeaders(p, setup, facts);
  // A notes page shows the header, the footer and its listed lines in the body box, and nothing
  // else.
  if (page.notes) {
    const BodyBox room = BodyOf(setup);
    PaintNoteLines(p, QRectF(room.left * kPx, room.top * kPx, room.width * kPx, room.height * kPx), page.noteLines);
    return;
  }
  const std::vector<Band> cols =
      Bands(page.titleCol1, page.titleCol2, page.body.c1, page.body.c2, [&s](int c) { return s.columnWidth(c); });
  const std::vector<Band> rows =
      Bands(page.titleRow1, page.titleRow2, page.body.r1, page.body.r2, [&s](int r) { return s.rowHeight(r); });
  // With no visible band on either axis, only the header and footer print.
  if (cols.empty() || rows.empty()) return;
  const double width = cols.back().pos + cols.back().size, height = rows.back().pos + rows.back().size;
  const BodyBox room = BodyOf(setup);
  double x0 = room.left * kPx, y0 = room.top * kPx;
  const double roomW = room.width * kPx, roomH = room.height * kPx;
  const Headings head = HeadingsOf(s, setup);
  // Centring uses the scaled block, headings included. A block larger than the room is not moved
  // up or left.
  if (setup.centerHorizontally) x0 += std::max(0.0, (roomW - (width + head.width * kPx) * page.scale) / 2);
  if (setup.centerVertically) y0 += std::max(0.0, (roomH - (height + head.height * kPx) * page.scale) / 2);
  // This save/restore pair encloses the translation, the scale and the clips set for pictures and
  // notes.
  p.save();
  p.translate(x0, y0);
  p.scale(page.scale, page.scale);
  // Headings are drawn at the scaled origin. The translation afterwards makes the cells start
  // beside and below them.
  if (head.width > 0) {
    // the column letters above the cells, the row numbers left of them, in boxes
    const double hw = head.width * kPx, hh = head.height * kPx;
    QFont font = HeaderFont();
    p.setFont(font);
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(QRectF(0, 0, hw, hh));
    for (const Band& c : cols) {
      const QRectF box(hw + c.pos, 0, c.size, hh);
      p.drawRect(box);
      p.drawText(box, Qt::AlignCenter, Qt8(ColumnLetters(c.index)));
    }
    for (const Band& r : rows) {
      const QRectF box(0, hh + r.pos, hw, r.size);
      p.drawRect(box);
      p.drawText(box, Qt::AlignCenter, QString::number(r.index));
    }
    p.translate(hw, hh);
  }
  // Finds a column's band on this page, or null when the column is not drawn here.
  auto colBand = [&cols](int c) -> const Band* {
    for (const Band& b : cols)
      if (b.index == c) return &b;
    return nullptr;
  };
  auto rowBand = [&rows](int r) -> const Band* {
    for (const Band& b : rows)
      if (b.index == r) return &b;
    return nullptr;
  };
  if (setup.printGridlines) {
    // Gridlines are grey, or black for black-and-white. Width 0 gives a one-device-pixel line at
    // any scale. One line falls at each band's right (bottom) edge, and a frame goes around the
    // block.
    p.setPen(QPen(setup.blackAndWhite ? QColor(Qt::black) : QColor(128, 128, 128), 0));
    for (const Band& c : cols) p.drawLine(QPointF(c.pos + c.size, 0), QPointF(c.pos + c.size, height));
    for (const Band& r : rows) p.drawLine(QPointF(0, r.pos + r.size), QPointF(width, r.pos + r.size));
    p.drawRect(QRectF(0, 0, width, height));
  }
  p.setPen(Qt::black);
  for (const Band& r : rows)
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
      const Band& c = cols[ci];
      const Cell* cell = s.cell(r.index, c.index);
      if (!cell || cell->value.kind == Value::Empty) continue;
      QRectF box(c.pos, r.pos, c.size, r.size);
      const Rect* merged = s.mergeAt(r.index, c.index);
      if (merged) {
        // Only the top-left cell of a merged area is drawn. Its box grows over the area's cells
        // that lie on this page.
        if (merged->r1 != r.index || merged->c1 != c.index) continue;
        for (int mr = merged->r1; mr <= merged->r2; ++mr)
          for (int mc = merged->c1; mc <= merged->c2; ++mc)
            if (const Band* a = colBand(mc))
              if (const Band* b = rowBand(mr)) box |= QRectF(a->pos, b->pos, a->size, b->size);
      }
      const Format f = s.effective(r.index, c.index);
      const QFont font = CellFont(f);
      QFontMetricsF fm(font);
      const bool number = cell->value.kind == Value::Number || cell->value.kind == Value::Date;
      // Numbers and dates get the cell's width less its margins, for FitValue to shape the number
      // into. Text and merged cells get no limit.
      const double room = number && !merged ? box.width() - kCellMargins : 1e9;
      const QString text = ShownText(Qt8(FitValue(cell->value, f.numberFormat.value_or(kGeneral), room,
                                                  [&fm](const std::string& t) { return fm.horizontalAdvance(Qt8(t)); })),
                                     f);
      const Qt::Alignment h = Horizontal(cell->value, f);
      // wrapped text stays in its cell (its merged area), a line under another
      const bool wrapped = f.wrapText.value_or(false) && !number;
      QRectF clip = box;
      const double need = fm.horizontalAdvance(text) + 4;
      // Only unmerged, unwrapped, left-aligned text wider than its cell runs on. The clip grows
      // over empty, unmerged cells to the right that are on this page, until it is wide enough.
      if (need > box.width() && !wrapped && !merged && h == Qt::AlignLeft && cell->value.kind == Value::Text) {
        // text runs on over the empty cells to its right
        for (std::size_t k = ci + 1; k < cols.size() && clip.width() < need; ++k) {
          const Cell* next = s.cell(r.index, cols[k].index);
          if ((next && next->value.kind != Value::Empty) || s.mergeAt(r.index, cols[k].index)) break;
          clip |= QRectF(cols[k].pos, r.pos, cols[k].size, r.size);
        }
      }
      if (p.font() != font) p.setFont(font);
      // Numbers get 1 pixel each side; text gets 2 on the left and 3 on the right; both get 1 at
      // the top and bottom. Left-aligned text uses the widened clip, other alignments their own
      // box.
      const QRectF textBox = (h == Qt::AlignLeft ? clip : box).adjusted(number ? 1 : 2, 1, number ? -1 : -3, -1);
      // a line whose letters stay inside its box is drawn at its place without a clip: a PDF
      // repeats every clip at each change of the painter's state, which made a long sheet's PDF
      // several times the size of its text
      if (!wrapped) {
        const double advance = fm.horizontalAdvance(text);
        const double x = h == Qt::AlignRight ? textBox.right() - advance
                         : h == Qt::AlignHCenter ? textBox.left() + (textBox.width() - advance) / 2
                                                 : textBox.left();
        const Qt::Alignment v = Vertical(f);
        // The vertical alignment puts the line at the top, in the middle, or (otherwise) at the
        // bottom of the box.
        const double top = v == Qt::AlignTop       ? textBox.top()
                           : v == Qt::AlignVCenter ? textBox.top() + (textBox.height() - fm.height()) / 2
                                                   : textBox.bottom() - fm.height();
        const QPointF at(x, top + fm.ascent());
        // (the letters' box is rounded out to whole pixels)
        if ((textBox & clip).contains(fm.tightBoundingRect(text).translated(at).adjusted(1, 1, -1, -1))) {
          p.drawText(at, text);
          // A line drawn unclipped skips the clipped path below.
          continue;
        }
      }
      p.save();
      // Saving and restoring keeps this cell's clip from narrowing the cells drawn after it.
      p.setClipRect(clip, Qt::IntersectClip);
      if (wrapped) {
        DrawWrapped(p, box, text, f, h);
      } else {
        // a left-aligned line cut at its box's edge: the letters past the edge are not drawn at
        // all (the PDF's text is what shows)
        QString shown = text;
        // Letters are dropped from the end while the text without its last letter already reaches
        // the clip's right edge. The first letter always stays.
        if (h == Qt::AlignLeft)
          while (shown.size() > 1 && textBox.left() + fm.horizontalAdvance(shown.left(shown.size() - 1)) >= clip.right())
            shown.chop(1);
        p.drawText(textBox, static_cast<int>(h | Vertical(f) | Qt::TextSingleLine), shown);
      }
      p.restore();
    }
  // the pictures over the body where they lie
  const Band* firstCol = colBand(page.body.c1);
  const Band* firstRow = rowBand(page.body.r1);
  if (firstCol && firstRow) {
    // Pictures are placed relative to the sheet position of the body's first row and column. Their
    // clip covers only the body bands, not the titles.
    const double left0 = s.left(page.body.c1), top0 = s.top(page.body.r1);
    const QRectF body(firstCol->pos, firstRow->pos, width - firstCol->pos, height - firstRow->pos);
    // This clip is left in place until the final restore, so the notes below inherit it.
    if (!s.pictures.empty()) p.setClipRect(body, Qt::IntersectClip);
    for (const Picture& pic : s.pictures) {
      QRectF where(firstCol->pos + (pic.left - left0) * kPx, firstRow->pos + (pic.top - top0) * kPx,
                   std::max(1.0, pic.width * kPx), std::max(1.0, pic.height * kPx));
      if (!where.intersects(body)) continue;
      auto found = images.find({s.id(), pic.id});
      // Each picture is decoded once per job and keyed by sheet and picture id. A failed decode is
      // stored as a null image, so it is not tried again on later pages.
      if (found == images.end())
        found = images.emplace(std::make_pair(s.id(), pic.id), QImage::fromData(reinterpret_cast<const uchar*>(pic.data.data()),
                                                                                 static_cast<int>(pic.data.size()))).first;
      if (found->second.isNull()) continue;
      // Black-and-white pages draw pictures converted to greyscale.
      if (setup.blackAndWhite)
        p.drawImage(where, found->second.convertToFormat(QImage::Format_Grayscale8));
      else
        p.drawImage(where, found->second);
    }
    // the notes shown on the sheet, over the cells and pictures
    if (setup.printComments == xlPrintInPlace) {
      p.setClipRect(body, Qt::IntersectClip);
      for (const CellNote& n : SheetNotes(s)) {
        if (!n.shown) continue;
        const QRectF where(firstCol->pos + (n.x - left0) * kPx, firstRow->pos + (n.y - top0) * kPx, n.width * kPx,
                           n.height * kPx);
        if (where.intersects(body)) PaintShownNote(p, n, where);
      }
    }
  }
  p.restore();
}

// A page count of 0 reads as False, meaning the dimension is left free.
Variant Flag(int pages) { return pages > 0 ? Variant(pages) : Variant(false); }

com::Object NewPageSetup(const std::shared_ptr<BookObjects>& b, int id) {
  auto o = std::make_shared<com::DispatchBase>("PageSetup");
  // Every property looks the sheet's page set-up up again by id when called, so the object follows
  // the sheet rather than a copy.
  auto setup = [b, id]() -> PageSetup& { return detail::SheetOf(*b, id).pageSetup; };
  auto changed = [b] { b->book().touch(); };
  // the print area and titles: the sheet's names, as Excel keeps them
  auto named = [b, id](const char* name) {
    Sheet& s = detail::SheetOf(*b, id);
    std::string out;
    for (const Rect& r : NamedAreas(b->book(), s, name)) {
      if (!out.empty()) out += ",";
      if (r.c1 == 1 && r.c2 == GridColumns()) out += "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2);
      else if (r.r1 == 1 && r.r2 == GridRows()) out += "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
      else out += FormatRect(r, true, true, false);
    }
    return out;
  };
  // Empty text removes the sheet-scoped name. Other text must parse as an address on this sheet;
  // it is rebuilt with the sheet's quoted name on each area and stored as the name's formula.
  auto setNamed = [b, id, changed](const char* name, const std::string& text) {
    Sheet& s = detail::SheetOf(*b, id);
    Book& book = b->book();
    if (text.empty()) {
      book.names.erase(std::remove_if(book.names.begin(), book.names.end(),
                                      [&](const DefinedName& d) { return d.scope == s.id() && d.name == name; }),
                       book.names.end());
      changed();
      return;
    }
    Address parsed;
    if (!ParseAddress(text, book, false, &parsed) || (parsed.sheet && parsed.sheet != &s)) Raise1004("Unable to set the " + std::string(name == std::string("Print_Area") ? "PrintArea" : "PrintTitleRows") + " property of the PageSetup class");
    std::string refers;
    for (const Rect& r : parsed.rects) {
      if (!refers.empty()) refers += ",";
      refers += QuoteSheetName(s.name()) + "!";
      if (r.c1 == 1 && r.c2 == GridColumns()) refers += "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2);
      else if (r.r1 == 1 && r.r2 == GridRows()) refers += "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
      else refers += FormatRect(r, true, true, false);
    }
    std::shared_ptr<Formula> f = ParseFormula(refers, Notation::A1, book, &s, 1, 1);
    if (!f) Raise1004("Unable to set the property of the PageSetup class");
    book.addName(name, s.id(), std::move(f));
    changed();
  };
  o->AddProperty("PrintArea", [named](Args&) { return Variant(named("Print_Area")); },
                 [setNamed](Args&, const Variant& v) { setNamed("Print_Area", v.IsEmpty() ? "" : v.ToString()); });
  // the titles: Print_Titles holds the rows and the columns
  auto titles = [b, id, named, setNamed](bool rowsPart, const std::string& text) {
    Sheet& s = detail::SheetOf(*b, id);
    std::string keep;
    for (const Rect& r : NamedAreas(b->book(), s, "Print_Titles")) {
      const bool isRows = r.c1 == 1 && r.c2 == GridColumns();
      if (isRows == rowsPart) continue;
      keep = isRows ? "$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2)
                    : "$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2);
    }
    std::string all = keep;
    if (!text.empty()) all = all.empty() ? text : (rowsPart ? keep + "," + text : text + "," + keep);
    setNamed("Print_Titles", all);
    // the file's repeated rows are the titles' rows
    if (rowsPart) {
      s.headerRow1 = s.headerRow2 = 0;
      for (const Rect& r : NamedAreas(b->book(), s, "Print_Titles"))
        if (r.c1 == 1 && r.c2 == GridColumns()) {
          s.headerRow1 = r.r1;
          s.headerRow2 = r.r2;
        }
    }
  };
  for (bool rowsPart : {true, false})
    o->AddProperty(
        rowsPart ? "PrintTitleRows" : "PrintTitleColumns",
        [b, id, rowsPart](Args&) {
          Sheet& s = detail::SheetOf(*b, id);
          for (const Rect& r : NamedAreas(b->book(), s, "Print_Titles")) {
            const bool isRows = r.c1 == 1 && r.c2 == GridColumns();
            if (isRows && rowsPart) return Variant("$" + std::to_string(r.r1) + ":$" + std::to_string(r.r2));
            if (!isRows && !rowsPart) return Variant("$" + ColumnLetters(r.c1) + ":$" + ColumnLetters(r.c2));
          }
          return Variant(std::string());
        },
        [titles, rowsPart](Args&, const Variant& v) { titles(rowsPart, v.IsEmpty() ? "" : v.ToString()); });
  o->AddProperty("Orientation", [setup](Args&) { return Variant(setup().orientation); },
                 [setup, changed](Args&, const Variant& v) {
                   const long n = v.ToLong();
                   if (n != xlPortrait && n != xlLandscape) Raise1004("Unable to set the Orientation property of the PageSetup class");
                   setup().orientation = static_cast<int>(n);
                   changed();
                 });
  // Zoom reads False in fit-to-pages mode. Setting False switches to that mode, True is refused,
  // and numbers must lie in 10..400.
  o->AddProperty("Zoom", [setup](Args&) { return setup().zoom > 0 ? Variant(setup().zoom) : Variant(false); },
                 [setup, changed](Args&, const Variant& v) {
                   if (v.Type() == com::vbBoolean) {
                     if (v.ToBool()) Raise1004("Unable to set the Zoom property of the PageSetup class");
                     setup().zoom = 0;
                   } else {
                     const long n = v.ToLong();
                     if (n < 10 || n > 400) Raise1004("Unable to set the Zoom property of the PageSetup class");
                     setup().zoom = static_cast<int>(n);
                   }
                   changed();
                 });
  for (bool wide : {true, false})
    o->AddProperty(
        wide ? "FitToPagesWide" : "FitToPagesTall",
        [setup, wide](Args&) { return Flag(wide ? setup().fitWide : setup().fitTall); },
        [setup, changed, wide](Args&, const Variant& v) {
          // True counts as 1 page and False as 0, which leaves the dimension free; numbers must
          // lie in 0..32767.
          const long n = v.Type() == com::vbBoolean ? (v.ToBool() ? 1 : 0) : v.ToLong();
          if (n < 0 || n > 32767) Raise1004("Unable to set the property of the PageSetup class");
          (wide ? setup().fitWide : setup().fitTall) = static_cast<int>(n);
          changed();
        });
  // Pointer-to-member tables let one getter and setter pair serve every field of the same type.
  const struct {
    const char* name;
    double PageSetup::*field;
  } sizes[] = {{"LeftMargin", &PageSetup::leftMargin},     {"RightMargin", &PageSetup::rightMargin},
               {"TopMargin", &PageSetup::topMargin},       {"BottomMargin", &PageSetup::bottomMargin},
               {"HeaderMargin", &PageSetup::headerMargin}, {"FooterMargin", &PageSetup::footerMargin}};
  for (const auto& m : sizes) {
    double PageSetup::*field = m.field;
    o->AddProperty(m.name, [setup, field](Args&) { return Variant(setup().*field); },
                   [setup, changed, field](Args&, const Variant& v) {
                     const double n = v.ToDouble();
                     // Margins are points in 0..1000.
                     if (n < 0 || n > 1000) Raise1004("Unable to set the property of the PageSetup class");
                     setup().*field = n;
                     changed();
                   });
  }
  const struct {
    const char* name;
    bool PageSetup::*field;
  } flags[] = {{"PrintGridlines", &PageSetup::printGridlines},
               {"PrintHeadings", &PageSetup::printHeadings},
               {"CenterHorizontally", &PageSetup::centerHorizontally},
               {"CenterVertically", &PageSetup::centerVertically},
               {"BlackAndWhite", &PageSetup::blackAndWhite}};
  for (const auto& m : flags) {
    bool PageSetup::*field = m.field;
    o->AddProperty(m.name, [setup, field](Args&) { return Variant(setup().*field); },
                   [setup, changed, field](Args&, const Variant& v) {
                     setup().*field = v.ToBool();
                     changed();
                   });
  }
  // the header's and footer's sections, in Excel's codes
  const struct {
    const char* name;
    std::string PageSetup::*field;
  } texts[] = {{"LeftHeader", &PageSetup::leftHeader}, {"CenterHeader", &PageSetup::centerHeader},
               {"RightHeader", &PageSetup::rightHeader}, {"LeftFooter", &PageSetup::leftFooter},
               {"CenterFooter", &PageSetup::centerFooter}, {"RightFooter", &PageSetup::rightFooter}};
  for (const auto& m : texts) {
    std::string PageSetup::*field = m.field;
    const std::string name = m.name;
    o->AddProperty(m.name, [setup, field](Args&) { return Variant(setup().*field); },
                   [setup, changed, field, name](Args&, const Variant& v) {
                     // Empty or Null clears the section. More than 255 bytes is refused.
                     std::string text = v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
                     if (text.size() > 255) Raise1004("Unable to set the " + name + " property of the PageSetup class");
                     setup().*field = std::move(text);
                     changed();
                   });
  }
  o->AddProperty("Order", [setup](Args&) { return Variant(setup().order); },
                 [setup, changed](Args&, const Variant& v) {
                   const long n = v.ToLong();
                   if (n != xlDownThenOver && n != xlOverThenDown) Raise1004("Unable to set the Order property of the PageSetup class");
                   setup().order = static_cast<int>(n);
                   changed();
                 });
  o->AddProperty(
      "PrintComments", [setup](Args&) { return Variant(setup().printComments); },
      [setup, changed](Args&, const Variant& v) {
        const long n = v.ToLong();
        if (n != xlPrintNoComments && n != xlPrintSheetEnd && n != xlPrintInPlace)
          Raise1004("Unable to set the PrintComments property of the PageSetup class");
        setup().printComments = static_cast<int>(n);
        changed();
      });
  o->AddProperty("FirstPageNumber", [setup](Args&) { return Variant(setup().firstPageNumber); },
                 [setup, changed](Args&, const Variant& v) {
                   const long n = v.ToLong();
                   // FirstPageNumber must be xlAutomatic or a number in 1..32767.
                   if (n != xlAutomatic && (n < 1 || n > 32767)) Raise1004("Unable to set the FirstPageNumber property of the PageSetup class");
                   setup().firstPageNumber = static_cast<int>(n);
                   changed();
                 });
  o->AddProperty(
      "PaperSize", [setup](Args&) { return Variant(PaperSizeOf(setup())); },
      [setup, changed](Args&, const Variant& v) {
        // Only a size found in PaperSizes is accepted. Its portrait width and height are stored,
        // while the orientation stays a separate setting.
        const PaperKind* paper = FindPaper(static_cast<int>(v.ToLong()));
        if (!paper) Raise1004("Unable to set the PaperSize property of the PageSetup class");
        setup().paperWidth = paper->width;
        setup().paperHeight = paper->height;
        changed();
      });
  o->AddProperty("Parent", [b, id](Args&) { return Variant(b->SheetObject(&detail::SheetOf(*b, id))); });
  return com::Object(o);
}

office::Document* DocumentOf(const std::shared_ptr<BookObjects>& b) {
  // PrintOut needs the workbook to be a live office::Document; otherwise it raises 1004.
  auto d = std::dynamic_pointer_cast<office::Document>(b->workbook.lock());
  if (!d) Raise1004("PrintOut method of Workbook class failed");
  return d.get();
}

// PrintOut(From, To, Copies, Preview, ActivePrinter, PrintToFile, Collate, PrToFileName,
// IgnorePrintAreas) of a workbook or a sheet.
void PrintOut(const std::shared_ptr<BookObjects>& b, Args& a, std::vector<int> sheets,
              std::shared_ptr<const std::vector<Rect>> only = nullptr) {
  office::Document* doc = DocumentOf(b);
  office::PrintJob job;
  // Without From and To the job has no page range. A missing From is 1 and a missing To is
  // unbounded, so To below From, or From below 1, raises 1004.
  if (!a.IsMissing(0) || !a.IsMissing(1)) {
    const long from = a.IsMissing(0) ? 1 : a.Long(0);
    const long to = a.IsMissing(1) ? INT_MAX : a.Long(1);
    if (from < 1 || to < from) Raise1004("PrintOut method of Workbook class failed");
    job.pages.emplace_back(static_cast<int>(from), static_cast<int>(std::min<long>(to, INT_MAX)));
  }
  if (!a.IsMissing(2)) {
    const long copies = a.Long(2);
    if (copies < 1 || copies > 9999) Raise1004("PrintOut method of Workbook class failed");
    job.copies = static_cast<int>(copies);
  }
  // A non-empty ActivePrinter switches the application's printer before the job is set up.
  if (!a.IsMissing(4) && !a.String(4).empty()) doc->app().SetActivePrinter(a.String(4));
  // A file name wins over PrintToFile. PrintToFile without a name selects kPdfPrinter.
  if (!a.IsMissing(7) && !a.String(7).empty()) job.outputFile = a.String(7);
  else if (!a.IsMissing(5) && a.Bool(5)) job.printer = office::kPdfPrinter;
  if (!a.IsMissing(6)) job.collate = a.Bool(6);
  const bool ignore = !a.IsMissing(8) && a.Bool(8);
  // The pages are worked out only when the document runs the callback, from the sheets as they are
  // then.
  doc->PrintOut(job, [b, sheets, ignore, only] { return SheetPages(b, sheets, ignore, only.get()); });
}

const std::vector<std::string> kPrintOutArgs = {"Optional From", "Optional To", "Optional Copies", "Optional Preview",
                                                "Optional ActivePrinter", "Optional PrintToFile", "Optional Collate",
                                                "Optional PrToFileName", "Optional IgnorePrintAreas"};

}  // namespace

const std::vector<PaperKind>& PaperSizes() {
  // Portrait sizes in points, matched by the paper-size number.
  static const std::vector<PaperKind> kPapers = {
      {xlPaperLetter, "Letter", 612, 792},       {xlPaperLegal, "Legal", 612, 1008},
      {xlPaperExecutive, "Executive", 522, 756}, {xlPaperTabloid, "Tabloid", 792, 1224},
      {xlPaperA3, "A3", 841.89, 1190.55},        {xlPaperA4, "A4", 595.28, 841.89},
      {xlPaperA5, "A5", 419.53, 595.28},         {xlPaperB5, "B5 (JIS)", 515.91, 728.5}};
  return kPapers;
}

const PaperKind* FindPaper(int number) {
  for (const PaperKind& k : PaperSizes())
    if (k.number == number) return &k;
  return nullptr;
}

int PaperSizeOf(const PageSetup& s) {
  for (const PaperKind& k : PaperSizes())
    if (std::abs(k.width - s.paperWidth) < 1 && std::abs(k.height - s.paperHeight) < 1) return k.number;
  return xlPaperUser;
}

office::PrintPages SheetPages(const std::shared_ptr<BookObjects>& b, const std::vector<int>& sheets, bool ignoreAreas,
                              const std::vector<Rect>* only) {
  auto pages = std::make_shared<std::vector<SheetPage>>();
  int number = 1;
  for (int id : sheets) {
    Sheet* s = b->book().sheetById(id);
    // Ids of removed sheets and of sheets that are not worksheets are skipped.
    if (!s || s->kind() != Sheet::Worksheet) continue;
    std::vector<SheetPage> more = Paginate(b->book(), *s, ignoreAreas, only);
    // the notes listed after the sheet's pages
    if (s->pageSetup.printComments == xlPrintSheetEnd && !more.empty()) {
      const BodyBox room = BodyOf(s->pageSetup);
      for (std::vector<QString>& lines : NotePages(SheetNotes(*s), room.width * kPx, room.height * kPx)) {
        SheetPage notes;
        notes.sheet = id;
        notes.notes = true;
        notes.noteLines = std::move(lines);
        more.push_back(std::move(notes));
      }
    }
    // pages are numbered on through the job, from a sheet's own first number where it has one
    if (s->pageSetup.firstPageNumber != xlAutomatic) number = s->pageSetup.firstPageNumber;
    for (SheetPage& p : more) p.number = number++;
    pages->insert(pages->end(), more.begin(), more.end());
  }
  // what the header's codes stand for
  auto facts = std::make_shared<PageFacts>();
  // &N counts every page in the job, notes pages included.
  facts->count = static_cast<int>(pages->size());
  facts->now = QDateTime::currentDateTime();
  if (auto doc = std::dynamic_pointer_cast<office::Document>(b->workbook.lock())) {
    facts->file = doc->name();
    const std::string full = doc->fullName();
    const std::size_t slash = full.find_last_of('\\');
    // The folder runs up to and including the last backslash, and is empty when there is none.
    facts->folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  } else {
    facts->file = b->name();
  }
  office::PrintPages out;
  out.count = static_cast<int>(pages->size());
  out.size = [b, pages](int page) {
    Sheet* s = b->book().sheetById((*pages)[static_cast<std::size_t>(page)].sheet);
    // A sheet removed since pagination is sized with a default page set-up's paper.
    const Paper paper = PaperOf(s ? s->pageSetup : PageSetup{});
    return QSizeF(paper.width * kPx, paper.height * kPx);
  };
  // The images are shared by every paint call of the job, so each picture is decoded only once.
  auto images = std::make_shared<Images>();
  out.paint = [b, pages, images, facts](QPainter& painter, int page) {
    const SheetPage& p = (*pages)[static_cast<std::size_t>(page)];
    Sheet* s = b->book().sheetById(p.sheet);
    if (!s) return;
    // The shared facts are copied so each page can carry its own number and sheet name.
    PageFacts f = *facts;
    f.number = p.number;
    f.sheet = s->name();
    PaintSheetPage(painter, *s, p, *images, f);
  };
  return out;
}

void AddSheetPrintMembers(com::DispatchBase& sheet, const std::shared_ptr<BookObjects>& b, int id) {
  // The weak pointer keeps these members from holding the book's objects alive; once those are
  // gone, calls raise 424.
  std::weak_ptr<BookObjects> weak = b;
  sheet.AddProperty("PageSetup", [weak, id](Args&) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    return Variant(NewPageSetup(book, id));
  });
  sheet.AddMethod("PrintOut", [weak, id](Args& a) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    detail::SheetOf(*book, id);
    PrintOut(book, a, {id});
    return Variant();
  }, kPrintOutArgs);
}

std::vector<int> VisibleWorksheets(const Book& book) {
  std::vector<int> sheets;
  for (const auto& s : book.sheets)
    if (s->visible == -1 && s->kind() == Sheet::Worksheet) sheets.push_back(s->id());
  return sheets;
}

void AddRangePrintMembers(com::DispatchBase& range, const std::shared_ptr<BookObjects>& b, int sheet,
                          std::function<std::vector<Rect>()> areas) {
  std::weak_ptr<BookObjects> weak = b;
  range.AddMethod("PrintOut", [weak, sheet, areas](Args& a) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    detail::SheetOf(*book, sheet);
    // The range's areas are read when PrintOut is called and printed in place of any print area.
    PrintOut(book, a, {sheet}, std::make_shared<const std::vector<Rect>>(areas()));
    return Variant();
  }, kPrintOutArgs);
}

void AddWorkbookPrintMembers(office::Document& doc, const std::shared_ptr<BookObjects>& b) {
  std::weak_ptr<BookObjects> weak = b;
  doc.AddMethod("PrintOut", [weak](Args& a) {
    auto book = weak.lock();
    if (!book) com::RaiseError(424);
    PrintOut(book, a, VisibleWorksheets(book->book()));
    return Variant();
  }, kPrintOutArgs);
}

}  // namespace office::excel
