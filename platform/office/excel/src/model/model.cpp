// The workbook model: sheets, cells, geometry, merged areas, row deletion, styles and names.
#include "office/excel/model.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <ostream>
#include <unordered_set>

#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "office/excel/text_wrap.h"
#include "win/ascii_case.h"
#include "win/casefold.h"

namespace office::excel {

namespace {
// The grid size is shared by every book in the process until SetGridForVersion changes it.
int g_gridRows = 65536;
int g_gridColumns = 256;
}  // namespace

// Equal texts map to one stored copy, so callers can compare the returned pointers; rehashing an
// unordered_set keeps element addresses valid, and the mutex guards concurrent inserts.
const std::string* SharedCopy(const std::string& text) {
  static std::mutex lock;
  // never destroyed: cells of workbooks destroyed at exit may still point into it
  static auto* copies = new std::unordered_set<std::string>();
  std::lock_guard<std::mutex> hold(lock);
  return &*copies->insert(text).first;
}

const std::string& SharedName::Empty() {
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedName& name) { return out << name.str(); }

int GridRows() { return g_gridRows; }
int GridColumns() { return g_gridColumns; }

// Letters as base 26 with no zero digit: "AB" is 1*26+2 = 28. Any non-letter, or a column past the
// grid (such as "IW" = 257 in a 256-column grid), gives 0, as does empty text.
int ColumnOfLetters(std::string_view letters) {
  int c = 0;
  for (const char ch : letters) {
    const char up = win::AsciiUpper(ch);
    if (up < 'A' || up > 'Z') return 0;
    c = c * 26 + (up - 'A' + 1);
    if (c > GridColumns()) return 0;
  }
  return c;
}

void SetGridForVersion(double version) {
  const bool big = version >= 12;
  g_gridRows = big ? 1048576 : 65536;
  g_gridColumns = big ? 16384 : 256;
}

Sheet::Sheet(Book* book, int id, std::string name, Kind kind)
    : book_(book), id_(id), name_(std::move(name)), kind_(kind) {}

// Only looks; at() creates a bare cell and entry() creates one carrying its column's style.
const Cell* Sheet::cell(int r, int c) const {
  auto it = cells_.find(Key(r, c));
  return it == cells_.end() ? nullptr : &it->second;
}

Cell& Sheet::at(int r, int c) { return cells_[Key(r, c)]; }

// columnFileStyles holds a 1-based index into the book's fileStyles; an index outside it counts as
// no style.
const FileStyle* Sheet::columnStyle(int c) const {
  auto it = columnFileStyles.find(c);
  if (it == columnFileStyles.end() || it->second < 1 || it->second > static_cast<int>(book_->fileStyles.size()))
    return nullptr;
  return &book_->fileStyles[static_cast<std::size_t>(it->second - 1)];
}

// Only a newly created cell takes its column's style, format and file style index; an existing
// cell is left as it is.
Cell& Sheet::entry(int r, int c) {
  auto [it, made] = cells_.try_emplace(Key(r, c));
  if (made) {
    if (const FileStyle* f = columnStyle(c)) {
      it->second.style = f->parent;
      it->second.format = f->format;
      it->second.fileStyle = columnFileStyles.at(c);
    }
  }
  return it->second;
}

void Sheet::erase(int r, int c) { cells_.erase(Key(r, c)); }

// Layers Normal, then the named style, then the cell's own format (or, for a cell never written,
// the column's), each later layer overriding only the fields it sets.
Format Sheet::effective(int r, int c) const {
  const Style* normal = book_->style("Normal");
  Format f = normal ? normal->format : Format{};
  const Cell* cl = cell(r, c);
  // a cell never written has its column's style
  const FileStyle* column = cl ? nullptr : columnStyle(c);
  const std::string style = cl ? cl->style.str() : column ? column->parent.str() : std::string();
  if (!style.empty()) {
    if (const Style* s = book_->style(style)) f.overlay(s->format);
  }
  if (cl) f.overlay(cl->format);
  else if (column) f.overlay(column->format);
  return f;
}

// Each test asks whether the optional holds a value, so an explicit false or 0 still overrides.
void Format::overlay(const Format& o) {
  if (o.fontName) fontName = o.fontName;
  if (o.fontSize) fontSize = o.fontSize;
  if (o.bold) bold = o.bold;
  if (o.hAlign) hAlign = o.hAlign;
  if (o.vAlign) vAlign = o.vAlign;
  if (o.wrapText) wrapText = o.wrapText;
  if (o.locked) locked = o.locked;
  if (o.formulaHidden) formulaHidden = o.formulaHidden;
  if (o.numberFormat) numberFormat = o.numberFormat;
}

std::string Sheet::text(int r, int c) const {
  const Cell* cl = cell(r, c);
  if (!cl || cl->value.kind == Value::Empty) return {};
  const Format f = effective(r, c);
  // A merged area is as wide as its visible columns together; FitValue gets that width in pixels
  // minus margins.
  double points = columnChars(c) == 0 ? 0 : PointsOfChars(columnChars(c));
  if (const Rect* m = mergeAt(r, c)) {
    points = 0;
    for (int k = m->c1; k <= m->c2; ++k) points += columnHidden(k) ? 0 : PointsOfChars(columnChars(k));
  }
  const double size = f.fontSize.value_or(10);
  return FitValue(cl->value, f.numberFormat.value_or(kGeneral), points / 0.75 - kCellMargins,
                  [size](const std::string& t) { return EstimatedTextWidth(t, size); });
}

std::string Sheet::styleOf(int r, int c) const {
  const Cell* cl = cell(r, c);
  const FileStyle* column = cl ? nullptr : columnStyle(c);
  const std::string style = cl ? cl->style.str() : column ? column->parent.str() : std::string();
  // Gives the book's own spelling of the style's name, and Normal when the cell has no style or
  // names one the book lacks.
  if (style.empty()) return "Normal";
  const Style* s = book_->style(style);
  return s ? s->name : "Normal";
}

// Empty cells are ignored; with none left, the default Rect comes back.
Rect Sheet::usedRange() const {
  bool any = false;
  Rect u;
  for (const auto& [key, c] : cells_) {
    if (c.empty()) continue;
    int r = RowOf(key), col = ColOf(key);
    if (!any) {
      u = Rect{r, col, r, col};
      any = true;
    } else {
      u.r1 = std::min(u.r1, r);
      u.r2 = std::max(u.r2, r);
      u.c1 = std::min(u.c1, col);
      u.c2 = std::max(u.c2, col);
    }
  }
  return u;
}

double Sheet::columnChars(int c) const {
  auto it = colChars_.find(c);
  return it == colChars_.end() ? kDefaultColumnWidth : it->second;
}

void Sheet::setColumnChars(int c, double chars) {
  // Only widths other than the default are stored.
  if (chars == kDefaultColumnWidth) colChars_.erase(c);
  else colChars_[c] = chars;
}

bool Sheet::columnHidden(int c) const { return hiddenCols_.count(c) != 0; }

void Sheet::setColumnHidden(int c, bool h) {
  if (h) hiddenCols_[c] = true;
  else hiddenCols_.erase(c);
}

double Sheet::columnWidth(int c) const {
  return columnHidden(c) ? 0 : PointsOfChars(columnChars(c));
}

// 8.43 characters: 59.01 + 5 = 64.01, floored to 64 pixels, 48 points.
double Sheet::PointsOfChars(double chars) {
  if (chars <= 0) return 0;
  // Pixels of the standard font (7 per character and 5 of padding), at 96 pixels per inch.
  return std::floor(chars * 7 + 5) * 0.75;
}

double Sheet::rawRowHeight(int r) const {
  auto it = rowHeights_.find(r);
  return it == rowHeights_.end() ? kDefaultRowHeight : it->second;
}

double Sheet::rowHeight(int r) const { return rowHidden(r) ? 0 : rawRowHeight(r); }

// A set height marks the row as custom, so fitRows leaves it alone; an automatic height clears the
// mark. Both store only heights other than the default.
void Sheet::setRowHeight(int r, double points) {
  customRows_.insert(r);
  if (points == kDefaultRowHeight) rowHeights_.erase(r);
  else rowHeights_[r] = points;
}

void Sheet::setAutoRowHeight(int r, double points) {
  customRows_.erase(r);
  if (points == kDefaultRowHeight) rowHeights_.erase(r);
  else rowHeights_[r] = points;
}

// 10 points: 13.33 pixels times 1.25 is 16.67, rounded up to 17 pixels, 12.75 points.
double Sheet::LineHeight(double fontPoints) {
  // Whole pixels at 96 per inch: the font's line with its leading.
  return std::ceil(fontPoints * 4.0 / 3.0 * 1.25) * 0.75;
}

// At least one line, and never below the default height or above 409 points.
double Sheet::FittedHeight(double fontPoints, int lines) {
  return std::clamp(LineHeight(fontPoints) * std::max(lines, 1), kDefaultRowHeight, 409.0);
}

int Sheet::wrappedLines(int r, int c, const Format& f) const {
  const Cell* cl = cell(r, c);
  // numbers never wrap; a merged area keeps its rows' heights, as Excel's
  if (!f.wrapText.value_or(false) || !cl || cl->value.kind != Value::Text || columnHidden(c) || mergeAt(r, c)) return 1;
  // Falls back to the raw text when the number format cannot be applied.
  const std::string text = FormatValue(cl->value, f.numberFormat.value_or(kGeneral)).value_or(cl->value.text);
  const double width = columnWidth(c) / 0.75 - kWrapMargins;
  return static_cast<int>(WrapLines(text, width, [&f](const std::string& t) { return CellTextWidth(t, f); }).size());
}

void Sheet::fitRows(int r1, int r2) {
  r1 = std::max(r1, 1);
  r2 = std::min(r2, GridRows());
  auto fit = [this](int r) {
    if (customRows_.count(r)) return;
    double h = kDefaultRowHeight;
    // Relies on cells_ keys ordering a row's cells together from Key(r, 1); the row's height is
    // the tallest its cells need, never below the default.
    for (auto it = cells_.lower_bound(Key(r, 1)); it != cells_.end() && RowOf(it->first) == r; ++it) {
      const int c = ColOf(it->first);
      const Format f = effective(r, c);
      h = std::max(h, FittedHeight(f.fontSize.value_or(10), wrappedLines(r, c, f)));
    }
    setAutoRowHeight(r, h);
  };
  // For a range shorter than the cell count, each row is visited. Otherwise only rows with cells
  // and rows with stored heights are visited; the latter are included so a row whose cells went
  // returns to the default.
  if (static_cast<std::size_t>(r2 - r1) < cells_.size()) {
    for (int r = r1; r <= r2; ++r) fit(r);
    return;
  }
  // a tall area: the rows with cells, and those fitted before
  std::set<int> rows;
  for (auto it = cells_.lower_bound(Key(r1, 1)); it != cells_.end() && RowOf(it->first) <= r2; ++it)
    rows.insert(RowOf(it->first));
  for (auto it = rowHeights_.lower_bound(r1); it != rowHeights_.end() && it->first <= r2; ++it) rows.insert(it->first);
  for (int r : rows) fit(r);
}

// Refits every row holding wrapped text in columns c1 to c2.
void Sheet::fitWrappedRows(int c1, int c2) {
  std::set<int> rows;
  for (const auto& [key, cl] : cells_) {
    const int r = RowOf(key), c = ColOf(key);
    if (c >= c1 && c <= c2 && cl.value.kind == Value::Text && effective(r, c).wrapText.value_or(false)) rows.insert(r);
  }
  for (int r : rows) fitRows(r, r);
}

void Sheet::fitAllRows() { fitRows(1, GridRows()); }

// True for filtered rows too, since hidden_ has an entry for both kinds.
bool Sheet::rowHidden(int r) const { return hidden_.count(r) != 0; }

// Showing a row also clears its filter mark.
void Sheet::setRowHidden(int r, bool h) {
  if (h) hidden_[r] = true;
  else hidden_.erase(r);
}

// hidden_ holds false for a row a filter hides
bool Sheet::rowFiltered(int r) const {
  auto it = hidden_.find(r);
  return it != hidden_.end() && !it->second;
}

// Overwrites a hidden mark with the filter mark.
void Sheet::setRowFiltered(int r) { hidden_[r] = false; }

double Sheet::left(int c) const {
  double x = 0;
  for (int i = 1; i < c; ++i) x += columnWidth(i);
  return x;
}

// Starts as if every earlier row had the default height, adds the extra of each visible row with a
// stored height, and takes off the default for hidden rows without one. With row 2 at the default
// plus 10 and row 3 hidden, top(4) is three defaults plus 10 minus one default.
double Sheet::top(int r) const {
  double y = (r - 1) * kDefaultRowHeight;
  for (const auto& [row, h] : rowHeights_) {
    if (row >= r) break;
    if (!rowHidden(row)) y += h - kDefaultRowHeight;
  }
  for (const auto& [row, h] : hidden_) {
    if (row >= r) break;
    if (!rowHeights_.count(row)) y -= kDefaultRowHeight;
  }
  return y;
}

// The first merged area containing the cell, by a linear search.
const Rect* Sheet::mergeAt(int r, int c) const {
  for (const Rect& m : merged) {
    if (m.contains(r, c)) return &m;
  }
  return nullptr;
}

namespace {
bool Overlaps(const Rect& a, const Rect& b) {
  return a.r1 <= b.r2 && b.r1 <= a.r2 && a.c1 <= b.c2 && b.c1 <= a.c2;
}
}  // namespace

// A single cell is not merged. An area overlapping existing merges absorbs them into one bounding
// rectangle.
void Sheet::merge(const Rect& r) {
  if (r.count() < 2) return;
  Rect all = r;
  // An area merged with others that it touches takes them in.
  for (auto it = merged.begin(); it != merged.end();) {
    if (Overlaps(*it, all)) {
      all = Rect{std::min(all.r1, it->r1), std::min(all.c1, it->c1), std::max(all.r2, it->r2), std::max(all.c2, it->c2)};
      it = merged.erase(it);
    } else {
      ++it;
    }
  }
  merged.push_back(all);
}

// Removes every merged area that overlaps r even partly.
void Sheet::unmerge(const Rect& r) {
  merged.erase(std::remove_if(merged.begin(), merged.end(), [&](const Rect& m) { return Overlaps(m, r); }),
               merged.end());
}

// The caller owns the returned Areas; the sheet keeps only weak pointers, pruning expired ones
// here, and deleteCells updates the live ones.
std::shared_ptr<Areas> Sheet::track(std::vector<Rect> rects) {
  auto a = std::make_shared<Areas>();
  a->rects = std::move(rects);
  tracked_.erase(std::remove_if(tracked_.begin(), tracked_.end(), [](const auto& w) { return w.expired(); }),
                 tracked_.end());
  tracked_.push_back(a);
  return a;
}

namespace {
// Keys below from stay, from..to go, and later keys move down by the count: deleting 3..4 moves
// key 5 to 3.
template <typename T>
std::map<int, T> ShiftMap(const std::map<int, T>& m, int from, int to) {
  std::map<int, T> out;
  for (const auto& [k, v] : m) {
    if (k < from) out[k] = v;
    else if (k > to) out[k - (to - from + 1)] = v;
  }
  return out;
}
}  // namespace

void Sheet::deleteRows(int r1, int r2) { deleteCells(Rect{r1, 1, r2, GridColumns()}, true); }
void Sheet::deleteColumns(int c1, int c2) { deleteCells(Rect{1, c1, GridRows(), c2}, false); }

void Sheet::deleteCells(const Rect& area, bool up) {
  const int n = up ? area.rows() : area.cols();
  // Rebuilt into a new map because keys change and cannot be rewritten in place while iterating.
  std::map<long, Cell> moved;
  for (auto& [key, c] : cells_) {
    int r = RowOf(key), col = ColOf(key);
    bool inBand = up ? col >= area.c1 && col <= area.c2 : r >= area.r1 && r <= area.r2;
    if (!inBand) {
      moved.emplace(key, std::move(c));
      continue;
    }
    int along = up ? r : col;
    int to = up ? area.r2 : area.c2;
    // Cells in the deleted area are dropped; cells after it move back by n, those before it stay.
    if (along >= (up ? area.r1 : area.c1) && along <= to) continue;
    if (along > to) along -= n;
    moved.emplace(up ? Key(along, col) : Key(r, along), std::move(c));
  }
  cells_ = std::move(moved);
  // Row heights, custom marks, hidden rows and row styles shift only when whole rows go; the
  // custom set passes through a map so ShiftMap can serve.
  if (up && area.c1 == 1 && area.c2 == GridColumns()) {
    rowHeights_ = ShiftMap(rowHeights_, area.r1, area.r2);
    std::map<int, bool> custom;
    for (int r : customRows_) custom[r] = true;
    customRows_.clear();
    for (const auto& [r, b] : ShiftMap(custom, area.r1, area.r2)) customRows_.insert(r);
    hidden_ = ShiftMap(hidden_, area.r1, area.r2);
    rowLayoutStyles = ShiftMap(rowLayoutStyles, area.r1, area.r2);
    Rect header{headerRow1, 1, headerRow2, GridColumns()};
    // A headerRow1 of 0 means no header rows; header rows that are deleted entirely clear both
    // fields.
    if (headerRow1 > 0 && CutRect(header, area, true)) {
      headerRow1 = header.r1;
      headerRow2 = header.r2;
    } else {
      headerRow1 = headerRow2 = 0;
    }
  }
  if (!up && area.r1 == 1 && area.r2 == GridRows()) {
    colChars_ = ShiftMap(colChars_, area.c1, area.c2);
    hiddenCols_ = ShiftMap(hiddenCols_, area.c1, area.c2);
    columnFileStyles = ShiftMap(columnFileStyles, area.c1, area.c2);
    columnLayoutStyles = ShiftMap(columnLayoutStyles, area.c1, area.c2);
  }
  std::vector<Rect> m;
  for (Rect x : merged) {
    // Merged areas cut down to a single cell are dropped.
    if (CutRect(x, area, up) && x.count() > 1) m.push_back(x);
  }
  merged = m;
  // Formulas on every sheet are shifted, since any sheet may refer to this one; each uses its own
  // sheet's id for unqualified references and names use their scope.
  for (auto& s : book_->sheets) {
    for (auto& [key, c] : s->cells_) {
      if (c.formula) ShiftCells(*c.formula, s->id(), id_, area, up);
    }
  }
  for (auto& dn : book_->names) {
    if (dn.refersTo) ShiftCells(*dn.refersTo, dn.scope, id_, area, up);
  }
  for (auto& w : tracked_) {
    auto a = w.lock();
    if (!a) continue;
    std::vector<Rect> keep;
    for (Rect x : a->rects) {
      if (CutRect(x, area, up)) keep.push_back(x);
    }
    // An area deleted entirely keeps its old rects and is marked deleted instead.
    if (keep.empty()) a->deleted = true;
    else a->rects = keep;
  }
  std::vector<Rect> sel;
  for (Rect x : selection) {
    if (CutRect(x, area, up)) sel.push_back(x);
  }
  // The active cell moves like a cell in the band: after the area it moves back by n, inside it to
  // the area's first row or column.
  if (up && activeCol >= area.c1 && activeCol <= area.c2) {
    if (activeRow > area.r2) activeRow -= n;
    else if (activeRow >= area.r1) activeRow = area.r1;
  } else if (!up && activeRow >= area.r1 && activeRow <= area.r2) {
    if (activeCol > area.c2) activeCol -= n;
    else if (activeCol >= area.c1) activeCol = area.c1;
  }
  // When nothing of the selection survives, the active cell alone is selected.
  selection = sel.empty() ? std::vector<Rect>{Rect{activeRow, activeCol, activeRow, activeCol}} : sel;
  book_->touch();
  if (book_->autoRecalc) book_->recalc();
}

// Normal sets every format field, so effective() always starts from a full format; the three other
// built-in styles set only a number format.
Book::Book() {
  Style normal;
  normal.name = "Normal";
  normal.builtIn = true;
  normal.format.fontName = "Arial";
  normal.format.fontSize = 10;
  normal.format.bold = false;
  normal.format.hAlign = xlGeneral;
  normal.format.vAlign = xlBottom;
  normal.format.wrapText = false;
  normal.format.locked = true;
  normal.format.formulaHidden = false;
  normal.format.numberFormat = kGeneral;
  styles.push_back(normal);
  const std::pair<const char*, const char*> builtIn[] = {
      {"Comma", "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
      {"Currency", "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
      {"Percent", "0%"},
  };
  for (const auto& [n, code] : builtIn) {
    Style s;
    s.name = n;
    s.builtIn = true;
    s.format.numberFormat = code;
    styles.push_back(s);
  }
}

Sheet* Book::addSheet(std::string name, Sheet::Kind kind, int position) {
  // Sheet ids come from a counter and are never reused; a position out of range appends, and the
  // first sheet added becomes active.
  auto s = std::make_unique<Sheet>(this, nextSheetId_++, std::move(name), kind);
  Sheet* p = s.get();
  if (position < 0 || position > static_cast<int>(sheets.size())) sheets.push_back(std::move(s));
  else sheets.insert(sheets.begin() + position, std::move(s));
  if (!activeSheet) activeSheet = p->id();
  return p;
}

Sheet* Book::sheetByName(const std::string& name) const {
  for (const auto& s : sheets) {
    if (win::NamesEqualNoCase(s->name(), name)) return s.get();
  }
  return nullptr;
}

Sheet* Book::sheetById(int id) const {
  for (const auto& s : sheets) {
    if (s->id() == id) return s.get();
  }
  return nullptr;
}

int Book::indexOf(const Sheet* s) const {
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].get() == s) return static_cast<int>(i);
  }
  return -1;
}

// Names scoped to the sheet go with it, and erasing the owning pointer destroys the sheet, so s
// must not be used afterwards. The active sheet passes to the one now at the same index, or the
// last, or 0 when none is left.
void Book::removeSheet(Sheet* s) {
  int i = indexOf(s);
  if (i < 0) return;
  int id = s->id();
  names.erase(std::remove_if(names.begin(), names.end(), [id](const DefinedName& n) { return n.scope == id; }),
              names.end());
  sheets.erase(sheets.begin() + i);
  if (activeSheet == id) activeSheet = sheets.empty() ? 0 : sheets[std::min<std::size_t>(i, sheets.size() - 1)]->id();
}

// "Sheet" gives "Sheet1", or "Sheet2" if that is taken, and so on.
std::string Book::newSheetName(const std::string& stem) const {
  for (int n = 1;; ++n) {
    std::string name = stem + std::to_string(n);
    if (!sheetByName(name)) return name;
  }
}

Style* Book::style(const std::string& name) {
  for (auto& s : styles) {
    if (win::NamesEqualNoCase(s.name, name)) return &s;
  }
  return nullptr;
}

// Shares the search with the non-const overload.
const Style* Book::style(const std::string& name) const { return const_cast<Book*>(this)->style(name); }

// Matches the scope exactly; a scope of 0 is the book level.
DefinedName* Book::name(const std::string& n, int scope) {
  for (auto& d : names) {
    if (d.scope == scope && win::NamesEqualNoCase(d.name, n)) return &d;
  }
  return nullptr;
}

// lookup("Rate", 3) gives sheet 3's Rate when there is one, else the book-level Rate.
DefinedName* Book::lookup(const std::string& n, int sheetId) {
  if (sheetId) {
    if (DefinedName* d = name(n, sheetId)) return d;
  }
  return name(n, 0);
}

DefinedName* Book::nameById(int id) {
  for (auto& d : names) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

DefinedName& Book::addName(std::string n, int scope, std::shared_ptr<Formula> refersTo, bool visible) {
  // Redefining a name keeps its id and entry, replacing only its formula and visibility.
  if (DefinedName* d = name(n, scope)) {
    d->refersTo = std::move(refersTo);
    d->visible = visible;
    return *d;
  }
  DefinedName d;
  d.id = nextNameId_++;
  d.name = std::move(n);
  d.scope = scope;
  d.refersTo = std::move(refersTo);
  d.visible = visible;
  names.push_back(std::move(d));
  return names.back();
}

std::string PasswordDigest(const std::string& password) {
  // An empty password gives an empty digest; otherwise the SHA-256 of its bytes, base64 encoded.
  if (password.empty()) return {};
  QByteArray h = QCryptographicHash::hash(QByteArray(password.data(), static_cast<qsizetype>(password.size())),
                                          QCryptographicHash::Sha256);
  return h.toBase64().toStdString();
}

}  // namespace office::excel
