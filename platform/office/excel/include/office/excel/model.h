// The Excel workbook model: sheets of a sparse grid (see GridRows) with values, formulas, cell styles
// and formats, geometry in points, hidden rows, merged areas, defined names, protection, pictures,
// and the selection of the workbook's window. The COM objects (objects.h) and the ODF reader and
// writer (odf_spreadsheet.h) work on it; a host's Workbook owns one Book.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "office/excel_constants.h"

namespace office::excel {

// The grid of this process's workbooks: 65,536 rows by 256 columns in Excel before Version 12,
// 1,048,576 by 16,384 from it. SetGridForVersion is called once, before any workbook is made.
int GridRows();
int GridColumns();
void SetGridForVersion(double version);
// The column letters name ("A" 1, "z" 26, "AA" 27); 0 for no letters, anything but ASCII letters in
// them, or a column beyond the grid.
int ColumnOfLetters(std::string_view letters);
constexpr double kDefaultRowHeight = 12.75;  // points
constexpr double kDefaultColumnWidth = 8.43;  // characters of the standard font

const char* ErrorText(int code);            // "#REF!" ...
int ErrorFromText(const std::string& text);  // 0 when not an error literal

// A cell's value (also a formula's result).
struct Value {
  enum Kind { Empty, Text, Number, Date, Boolean, Error } kind = Empty;
  double number = 0;  // Number, Date (OLE serial), Boolean (0/1), Error (code)
  std::string text;
  static Value Str(std::string s) { Value v; v.kind = Text; v.text = std::move(s); return v; }
  static Value Num(double d) { Value v; v.kind = Number; v.number = d; return v; }
  static Value Day(double d) { Value v; v.kind = Date; v.number = d; return v; }
  static Value Bool(bool b) { Value v; v.kind = Boolean; v.number = b ? 1 : 0; return v; }
  static Value Err(int code) { Value v; v.kind = Error; v.number = code; return v; }
  bool operator==(const Value& o) const { return kind == o.kind && number == o.number && text == o.text; }
};
// The text Excel shows for a value in the General format.
std::string DisplayText(const Value& v);

// A rectangle of cells, 1-based and inclusive.
struct Rect {
  int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
  int rows() const { return r2 - r1 + 1; }
  int cols() const { return c2 - c1 + 1; }
  long long count() const { return static_cast<long long>(rows()) * cols(); }
  bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
  bool operator==(const Rect&) const = default;
};

struct Formula;  // formula.h

// The one copy in this process of a text (never freed): texts few and used by many cells (font
// names, format codes, style names) are held by its address.
const std::string* SharedCopy(const std::string& text);

// An optional text held as its shared copy (8 bytes); reads as std::optional<std::string>.
class SharedText {
 public:
  using value_type = std::string;
  SharedText() = default;
  SharedText(std::nullopt_t) {}                                  // NOLINT(google-explicit-constructor)
  SharedText(const std::string& text) : p_(SharedCopy(text)) {}  // NOLINT(google-explicit-constructor)
  SharedText(const char* text) : p_(SharedCopy(text)) {}         // NOLINT(google-explicit-constructor)
  SharedText(const std::optional<std::string>& text)             // NOLINT(google-explicit-constructor)
      : p_(text ? SharedCopy(*text) : nullptr) {}
  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  const std::string& operator*() const { return *p_; }
  const std::string* operator->() const { return p_; }
  std::string value_or(const std::string& otherwise) const { return p_ ? *p_ : otherwise; }
  void reset() { p_ = nullptr; }
  operator std::optional<std::string>() const {  // NOLINT(google-explicit-constructor)
    return p_ ? std::optional<std::string>(*p_) : std::nullopt;
  }
  bool operator==(const SharedText& o) const { return p_ == o.p_; }

 private:
  const std::string* p_ = nullptr;
};

// A style's name held as its shared copy (8 bytes); reads as a std::string ("" when none).
class SharedName {
 public:
  SharedName() = default;
  SharedName(const std::string& name)  // NOLINT(google-explicit-constructor)
      : p_(name.empty() ? nullptr : SharedCopy(name)) {}
  SharedName(const char* name) : SharedName(std::string(name)) {}  // NOLINT(google-explicit-constructor)
  const std::string& str() const { return p_ ? *p_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return p_ == nullptr; }
  void clear() { p_ = nullptr; }
  bool operator==(const SharedName& o) const { return p_ == o.p_; }
  bool operator==(const std::string& o) const { return str() == o; }
  bool operator==(const char* o) const { return str() == o; }
  bool operator<(const SharedName& o) const { return str() < o.str(); }
  friend std::ostream& operator<<(std::ostream& out, const SharedName& name);

 private:
  static const std::string& Empty();
  const std::string* p_ = nullptr;
};

// An optional int in 4 bytes (the least int stands for none); reads as std::optional<int>.
class SmallInt {
 public:
  using value_type = int;
  SmallInt() = default;
  SmallInt(std::nullopt_t) {}                                    // NOLINT(google-explicit-constructor)
  SmallInt(int v) : v_(v) {}                                     // NOLINT(google-explicit-constructor)
  SmallInt(const std::optional<int>& v) : v_(v ? *v : kNone) {}  // NOLINT(google-explicit-constructor)
  bool has_value() const { return v_ != kNone; }
  explicit operator bool() const { return v_ != kNone; }
  const int& operator*() const { return v_; }
  int value_or(int otherwise) const { return v_ != kNone ? v_ : otherwise; }
  void reset() { v_ = kNone; }
  operator std::optional<int>() const {  // NOLINT(google-explicit-constructor)
    return v_ != kNone ? std::optional<int>(v_) : std::nullopt;
  }
  bool operator==(const SmallInt& o) const { return v_ == o.v_; }

 private:
  static constexpr int kNone = INT32_MIN;
  int v_ = kNone;
};

// Font, alignment and protection settings; unset fields come from the cell's style.
struct Format {
  SharedText fontName;
  SharedText numberFormat;  // Excel's format code ("General", "0.00", "mm/dd/yy")
  std::optional<double> fontSize;
  SmallInt hAlign;  // xlGeneral 1, xlLeft -4131, xlCenter -4108, xlRight -4152
  SmallInt vAlign;  // xlTop -4160, xlCenter -4108, xlBottom -4107, xlJustify -4130, xlDistributed -4117
  std::optional<bool> bold;
  std::optional<bool> wrapText;  // text broken into lines within the cell's width
  std::optional<bool> locked;
  std::optional<bool> formulaHidden;
  bool empty() const {
    return !fontName && !fontSize && !bold && !hAlign && !vAlign && !wrapText && !locked && !formulaHidden && !numberFormat;
  }
  // Sets every field that o sets.
  void overlay(const Format& o);
  bool operator==(const Format&) const = default;
};

// A named cell style. "Normal" always exists and gives the defaults.
struct Style {
  std::string name;
  Format format;  // every field set for "Normal"
  bool builtIn = false;
  // The file's style element and the format the model read from it: written back as it was while
  // the style keeps that format.
  std::string fileXml;
  Format fileFormat;
};

// An attribute of a file's element that the model does not read, written back as it was.
struct ForeignAttr {
  std::string ns, prefix, name, value;
};

// What a file's cell held beyond its value, formula and format (links and spans in its text,
// notes, other attributes), kept for the next save: the attributes and other elements always, the
// text while the cell keeps the value it was read with.
struct CellExtra {
  std::vector<ForeignAttr> attrs;
  std::string elements;  // the cell's children but its paragraphs (notes ...), as XML
  std::string text;      // its paragraphs as XML, "" when the model's text will do
  Value value;           // the value the text and type go with
  // the file's value type where the model has none of its own ("percentage", "currency" with
  // its currency, "time" with its text)
  std::string type, typeValue;
  // a formula's number as the file wrote it (office:value), and a formula's cell the file wrote
  // without a value type (its result the empty text)
  std::string valueText;
  bool untyped = false;
};

struct Cell {
  Value value;                       // the constant, or the formula's last result
  std::shared_ptr<Formula> formula;  // null for a constant
  std::shared_ptr<const CellExtra> extra;  // null for a cell of nothing more
  SharedName style;                        // "" is "Normal"
  int fileStyle = 0;                 // the file's cell style it was read with (Book::fileStyles), 0 none
  Format format;                     // direct formatting over the style
  bool empty() const {
    return value.kind == Value::Empty && !formula && style.empty() && format.empty() && !extra && !fileStyle;
  }
};

struct Picture {
  std::string name;
  std::string data;       // the file's bytes (embedded)
  std::string mediaType;  // "image/png" ...
  std::string sourcePath; // the file it came from
  double left = 0, top = 0, width = 0, height = 0;  // points
  bool locked = true;
  int id = 0;
  // What the file's frame held beyond the model (its style, layer, anchor cell, title ...): the
  // frame's and the image's other attributes, and the other elements of each as XML.
  std::vector<ForeignAttr> frameAttrs, imageAttrs;
  std::string frameXml, imageXml;
};

struct SheetProtection {
  bool on = false;
  std::string digest;  // base64 SHA-256 of the password, "" without one
  bool drawingObjects = true, contents = true, scenarios = true, userInterfaceOnly = false;
};

class Book;
struct FileStyle;

// A worksheet's page set-up (PageSetup); sizes in points. The print area and the print titles are
// the sheet's names "Print_Area" and "Print_Titles", as in Excel.
struct PageSetup {
  int orientation = xlPortrait;
  int zoom = 100;                // percent; 0 (Zoom False) while the fit below decides
  int fitWide = 1, fitTall = 1;  // pages; 0 (False) leaves that direction free
  double leftMargin = 54, rightMargin = 54, topMargin = 72, bottomMargin = 72;
  double headerMargin = 36, footerMargin = 36;  // from the paper's edge to the header, the footer
  double paperWidth = 612, paperHeight = 792;  // letter, portrait
  bool printGridlines = false, centerHorizontally = false, centerVertically = false;
  bool printHeadings = false;  // the row numbers and column letters
  bool blackAndWhite = false;  // pictures in greys, grid lines black
  int order = xlDownThenOver;
  int firstPageNumber = xlAutomatic;  // the first page's number; xlAutomatic: 1
  // the cells' notes: none, on pages after the sheet's, or the shown ones where they stand
  int printComments = xlPrintNoComments;
  // The header's and footer's sections in Excel's codes (&P page, &N pages, &D date, &T time,
  // &F file, &A sheet, && an ampersand; &B, &I, &U, &"font", &size format the text after them).
  std::string leftHeader, centerHeader, rightHeader, leftFooter, centerFooter, rightFooter;
  bool operator==(const PageSetup&) const = default;
};

// A tracked set of areas of one sheet (a Range or a name's area); row deletion moves it.
struct Areas {
  std::vector<Rect> rects;
  bool deleted = false;  // every row of it was deleted
};

class Sheet {
 public:
  enum Kind { Worksheet, Chart };
  Sheet(Book* book, int id, std::string name, Kind kind);

  Book* book() const { return book_; }
  int id() const { return id_; }
  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  int visible = -1;  // -1 visible, 0 hidden, 2 very hidden
  bool enableCalculation = true;
  long recalcCount = 0;
  SheetProtection protection;
  std::vector<Picture> pictures;
  PageSetup pageSetup;

  // Cells (row, column 1-based). cell() is null for a cell never written; entry() makes a new one
  // with its column's style, as an entry or a format in a styled column takes the column's.
  const Cell* cell(int r, int c) const;
  Cell& at(int r, int c);
  Cell& entry(int r, int c);
  void erase(int r, int c);
  const std::map<long, Cell>& cells() const { return cells_; }
  static long Key(int r, int c) { return static_cast<long>(r - 1) * GridColumns() + (c - 1); }
  static int RowOf(long key) { return static_cast<int>(key / GridColumns()) + 1; }
  static int ColOf(long key) { return static_cast<int>(key % GridColumns()) + 1; }
  // The effective format of a cell: its direct format over its style over Normal.
  Format effective(int r, int c) const;
  // The cell's value as its number format shows it, in its column's width ("###" for a number
  // that does not fit), as Range.Text gives it.
  std::string text(int r, int c) const;
  std::string styleOf(int r, int c) const;
  // The smallest rectangle holding every cell with content or format; A1 alone when none.
  Rect usedRange() const;

  // Geometry in points.
  double columnWidth(int c) const;  // points, 0 when hidden
  static double PointsOfChars(double chars);
  double columnChars(int c) const;
  void setColumnChars(int c, double chars);
  double rowHeight(int r) const;    // 0 when hidden
  double rawRowHeight(int r) const;
  // A set height: the row keeps it whatever its fonts.
  void setRowHeight(int r, double points);
  // A row whose height was never set fits its tallest font, and the lines of its wrapped text
  // (never lower than the standard height); fitRows refits such rows after their cells' fonts,
  // wrapping or texts changed, setAutoRowHeight takes a fitted height as read from a file.
  bool customRowHeight(int r) const { return customRows_.count(r) != 0; }
  void setAutoRowHeight(int r, double points);
  void fitRows(int r1, int r2);
  void fitAllRows();
  // Refits the rows with a wrapped cell in columns c1..c2 (after their widths changed).
  void fitWrappedRows(int c1, int c2);
  // The height of one line of a font, and of a row fitted to lines of it (standard to 409 points).
  static double LineHeight(double fontPoints);
  static double FittedHeight(double fontPoints, int lines = 1);
  // The lines of a wrapped cell's text in its width (1 for a cell that does not wrap).
  int wrappedLines(int r, int c, const Format& f) const;
  bool rowHidden(int r) const;
  void setRowHidden(int r, bool hidden);
  // A row a filter hides (hidden too; SUBTOTAL leaves it out whatever its function).
  bool rowFiltered(int r) const;
  void setRowFiltered(int r);
  bool columnHidden(int c) const;  // a hidden column is 0 wide and keeps its width
  void setColumnHidden(int c, bool hidden);
  const std::map<int, bool>& hiddenColumns() const { return hiddenCols_; }
  double left(int c) const;  // of column c
  double top(int r) const;   // of row r
  const std::map<int, double>& columnChars() const { return colChars_; }
  const std::map<int, double>& rowHeights() const { return rowHeights_; }
  const std::map<int, bool>& hiddenRows() const { return hidden_; }

  // Merged areas.
  std::vector<Rect> merged;
  const Rect* mergeAt(int r, int c) const;
  void merge(const Rect& r);
  void unmerge(const Rect& r);

  // Deletes rows r1..r2: cells, formats and geometry below move up; formulas, names and tracked
  // ranges follow their rows (references into the deleted rows become #REF!).
  void deleteRows(int r1, int r2);
  void deleteColumns(int c1, int c2);
  // Deletes the cells of area: the cells below it in its columns move up (shiftUp), else the cells
  // right of it in its rows move left; what refers to them follows.
  void deleteCells(const Rect& area, bool shiftUp);

  std::shared_ptr<Areas> track(std::vector<Rect> rects);

  // The window's selection on this sheet.
  std::vector<Rect> selection{Rect{}};
  int activeRow = 1, activeCol = 1;

  // What the file's table held that the model does not read: its other attributes (print ranges
  // ...) and elements before its columns and after its rows (forms, conditional formats ...), as XML.
  std::vector<ForeignAttr> foreignAttrs;
  std::vector<std::string> foreignBefore, foreignAfter;
  // Rows repeated at the top of each printed page (the file's header rows), 0 when none.
  int headerRow1 = 0, headerRow2 = 0;
  // The file's cell styles of columns (for their cells the file does not write), by column.
  std::map<int, int> columnFileStyles;
  const FileStyle* columnStyle(int c) const;  // null for a column without one
  // The file's row and column styles holding more than a size (page breaks ...), by row and by
  // column (Book::fileLayoutStyles).
  std::map<int, int> rowLayoutStyles, columnLayoutStyles;
  // The file's style of the table (its page style, tab colour, direction), as XML.
  std::string fileTableStyle;
  // The file's page style of the table (its master page) and the set-up read from it: written back
  // as it was while the set-up is the same.
  std::string fileMasterPage;
  PageSetup filePageSetup;
  // The drawings of the table's shapes other than the model's pictures (charts, shapes, linked
  // images), as XML.
  std::vector<std::string> foreignShapes;

 private:
  friend class Book;
  Book* book_;
  int id_;
  std::string name_;
  Kind kind_;
  std::map<long, Cell> cells_;
  std::map<int, double> colChars_;
  std::map<int, double> rowHeights_;  // rows not of the standard height
  std::set<int> customRows_;          // rows whose height was set
  std::map<int, bool> hidden_;
  std::map<int, bool> hiddenCols_;
  std::vector<std::weak_ptr<Areas>> tracked_;
};

// A defined name. scope is the id of its sheet, or 0 for the workbook.
struct DefinedName {
  int id = 0;  // stable while the name lives
  std::string name;
  int scope = 0;
  bool visible = true;
  std::shared_ptr<Formula> refersTo;  // parsed; its references follow row deletion
  // The file's element of a name whose formula did not parse ("named-range", "named-expression";
  // refersTo->root is null then) with every attribute but its name; for any other name, the
  // attributes the model does not read. Written back as they were read.
  std::string keptElement;
  std::vector<ForeignAttr> keptAttrs;
};

// A row or column style of the file: written back as it was for the rows (columns) that keep the
// size it gave them.
struct FileLayoutStyle {
  std::string xml;
  double size = 0;  // a row's height in points, a column's width in characters
  bool fitted = false;  // a row of the fitted height
  bool pageBreak = false;  // a page starts at the row (column)
};

// A data style of the file (a number format), written back as the file had it: the cells and
// styles whose format is still the code the model read from it keep it.
struct FileDataStyle {
  std::string name;
  std::string code;
  std::string xml;
  bool common = false;  // in office:styles (else office:automatic-styles)
};

// A cell style of the file as it was read: written back as it was for the cells that still have
// the style and format it gave them.
struct FileStyle {
  std::string name;    // the file's style name
  std::string xml;     // the style element
  SharedName parent;   // what the model read: the named style ("" Normal) and the format
  Format format;
};

class Book {
 public:
  Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Sheets in tab order (worksheets and chart sheets).
  std::vector<std::unique_ptr<Sheet>> sheets;
  Sheet* addSheet(std::string name, Sheet::Kind kind = Sheet::Worksheet, int position = -1);
  Sheet* sheetByName(const std::string& name) const;  // ignoring case
  Sheet* sheetById(int id) const;
  int indexOf(const Sheet* s) const;  // 0-based, -1
  void removeSheet(Sheet* s);
  // A free name "Sheet<n>".
  std::string newSheetName(const std::string& stem = "Sheet") const;
  int activeSheet = 0;  // id; 0 none
  Sheet* active() const { return sheetById(activeSheet); }

  std::vector<Style> styles;  // "Normal" first
  Style* style(const std::string& name);  // ignoring case
  const Style* style(const std::string& name) const;

  std::vector<DefinedName> names;
  DefinedName* name(const std::string& name, int scope);  // exact scope, ignoring case
  // The name visible from a sheet: its own, else the workbook's.
  DefinedName* lookup(const std::string& name, int sheetId);
  DefinedName* nameById(int id);
  DefinedName& addName(std::string name, int scope, std::shared_ptr<Formula> refersTo, bool visible = true);

  bool protectStructure = false, protectWindows = false;
  std::string bookDigest;

  // What the file's office:spreadsheet held that the model does not read, as XML: the elements
  // before its tables (calculation settings, validations ...) and after them (database ranges ...).
  std::vector<std::string> foreignBefore, foreignAfter;
  // The tables holding the cached cells of external links (a table:table-source in them), as XML
  // with their table style's: not worksheets, written back after the sheets.
  struct LinkTable {
    std::string xml, styleXml;
  };
  std::vector<LinkTable> linkTables;
  // The automatic cell styles of the file (Cell::fileStyle - 1 indexes them).
  std::vector<FileStyle> fileStyles;
  std::vector<FileLayoutStyle> fileLayoutStyles;  // Sheet::rowLayoutStyles - 1 ... index them
  std::vector<FileDataStyle> fileDataStyles;

  // Recalculation of every worksheet with calculation enabled (after each change of content).
  void recalc();
  void recalcSheet(Sheet* s);
  bool autoRecalc = true;   // false while loading
  long recalcCount = 0;     // passes over the whole book

  // The workbook's user-defined functions: true, with the value, for a function of that name
  // (upper case) that the workbook holds.
  std::function<bool(const std::string& name, const std::vector<Value>& args, Value* out)> userFunction;

  // Every change of the model ("changed" callback: the document clears Saved).
  std::function<void()> changed;
  void touch() { if (changed) changed(); }

  int nextPictureId = 1;

 private:
  int nextNameId_ = 1;
  int nextSheetId_ = 1;
};

// Digest stored for a protection password ("" for none): base64 of SHA-256 of its UTF-8 bytes.
std::string PasswordDigest(const std::string& password);

}  // namespace office::excel
