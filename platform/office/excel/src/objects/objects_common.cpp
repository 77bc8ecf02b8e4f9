// Conversions, protection checks and cell entry shared by the Excel objects.
#include <cmath>

#include "objects_internal.h"
#include "office/excel/number_format.h"
#include "vb/error.h"

namespace office::excel {

// Raises VB error 1004 with the source "Microsoft Excel"; the protection, format-code and
// formula-entry failures below all go through it.
void Raise1004(const std::string& description) { vb::Raise(1004, "Microsoft Excel", description); }

namespace detail {

// A sheet id that no longer resolves raises error 424, so callers get either a reference or an
// error, never a null.
Sheet& SheetOf(BookObjects& b, int id) {
  Sheet* s = b.book().sheetById(id);
  if (!s) vb::Raise(424, "Microsoft Excel");
  return *s;
}

Variant ToVariant(const Value& v) {
  // Date and Boolean both keep their payload in number: a Date's number is its serial, and a
  // Boolean is true for any nonzero number.
  switch (v.kind) {
    case Value::Empty: return {};
    case Value::Text: return Variant(v.text);
    case Value::Number: return Variant(v.number);
    case Value::Date: return Variant(com::Date{v.number});
    case Value::Boolean: return Variant(v.number != 0);
    case Value::Error: return Variant::Error(static_cast<std::int32_t>(v.number));
  }
  return {};
}

Value ConstantOf(const Variant& v) {
  switch (v.Type()) {
    case com::vbEmpty:
    case com::vbNull: return {};
    case com::vbBoolean: return Value::Bool(v.ToBool());
    case com::vbDate: return Value::Day(v.ToDate().serial);
    // A missing optional argument arrives as an error variant; it becomes Empty rather than being
    // stored as an error value.
    case com::vbError: return v.IsMissing() ? Value() : Value::Err(v.ErrorCode());
    case com::vbString: return Value::Str(v.StringRef());
    default: return Value::Num(v.ToDouble());
  }
}

// Calls fn for each cell of each rect. Rects of at most 65536 cells are walked cell by cell.
// Larger ones visit only the stored cells inside them, then call fn(0, 0) once if any cell of the
// rect is unstored, so callers must read row 0 as "an absent cell". Example: a 100 by 1000 rect
// (100000 cells) with 3 stored cells gives three calls and then fn(0, 0). Overlapping rects visit
// shared cells more than once.
void ForCells(const Sheet& s, const std::vector<Rect>& rects, const std::function<void(int, int)>& fn) {
  for (const Rect& r : rects) {
    if (r.count() <= 65536) {
      for (int row = r.r1; row <= r.r2; ++row)
        for (int col = r.c1; col <= r.c2; ++col) fn(row, col);
      continue;
    }
    long long present = 0;
    for (const auto& [key, c] : s.cells()) {
      int row = Sheet::RowOf(key), col = Sheet::ColOf(key);
      if (r.contains(row, col)) {
        ++present;
        fn(row, col);
      }
    }
    if (present < r.count()) fn(0, 0);
  }
}

// Returns the value that get yields for every visited cell, or Null once two differ; if no cell is
// visited, it returns an empty variant.
Variant Uniform(const Sheet& s, const std::vector<Rect>& rects, const std::function<Variant(int, int)>& get) {
  bool first = true, mixed = false;
  Variant v;
  ForCells(s, rects, [&](int r, int c) {
    if (mixed) return;
    Variant x = r ? get(r, c) : get(GridRows(), GridColumns());  // a cell never written stands for the absent ones
    if (first) {
      v = x;
      first = false;
    } else if (!(x == v)) {
      mixed = true;
    }
  });
  return mixed ? Variant::Null() : v;
}

// Contents count as protected only when protection is on, covers contents and is not limited to
// the user interface; both checks below rest on this test.
bool ProtectsContents(const Sheet& s) {
  return s.protection.on && s.protection.contents && !s.protection.userInterfaceOnly;
}

void CheckContents(const Sheet& s, const std::vector<Rect>& rects) {
  if (!ProtectsContents(s)) return;
  bool locked = false;
  ForCells(s, rects, [&](int r, int c) {
    if (locked) return;
    Format f = r ? s.effective(r, c) : s.effective(GridRows(), GridColumns());
    // A format with no locked setting counts as locked; the first locked cell ends the search.
    if (f.locked.value_or(true)) locked = true;
  });
  if (locked) {
    Raise1004("The cell or chart you are trying to change is protected and therefore read-only.");
  }
}

// Formatting is refused on any contents-protected sheet, whatever the locked flags of its cells.
void CheckFormatting(const Sheet& s) {
  if (ProtectsContents(s)) Raise1004("Unable to set the property: the sheet is protected.");
}

// Marks the book changed, and recalculates only when automatic recalculation is on.
void Changed(Book& b) {
  b.touch();
  if (b.autoRecalc) b.recalc();
}

// Codes longer than 255 characters raise 1004 naming the given class; any code that
// IsGeneralFormat accepts is stored as kGeneral.
std::string NumberFormatArg(const Variant& v, const char* className) {
  std::string code = v.ToString();
  if (code.size() > 255) Raise1004(std::string("Unable to set the NumberFormat property of the ") + className + " class");
  return IsGeneralFormat(code) ? std::string(kGeneral) : code;
}

// Keeps a number's kind in step with its format: a number under a date format becomes a Date, and
// a Date under a non-date format becomes a Number; other kinds are untouched.
void FollowFormat(Value& v, const std::string& code) {
  if (v.kind == Value::Number && IsDateFormat(code)) v.kind = Value::Date;
  else if (v.kind == Value::Date && !IsDateFormat(code)) v.kind = Value::Number;
}

namespace {

// A constant's kind after its entry: a date entered in General gives the cell a date format.
void AfterEntry(Sheet& s, int r, int c, Cell& cell) {
  // Only constants are adjusted; formula cells are left as they are.
  if (cell.formula) return;
  const std::string code = s.effective(r, c).numberFormat.value_or(kGeneral);
  // The date's own format is written on the cell, so later FollowFormat calls see a date format
  // and keep the value a Date.
  if (cell.value.kind == Value::Date && IsGeneralFormat(code)) cell.format.numberFormat = DateFormatFor(cell.value.number);
  else FollowFormat(cell.value, code);
}

// Declared ahead so that WriteEntry can call Entry, which is defined further down.
void Entry(Sheet& s, int r, int c, const Variant& v, Notation n);

}  // namespace

void WriteEntry(Sheet& s, int r, int c, const Variant& v, Notation n) {
  Entry(s, r, c, v, n);
  // Entry may have erased the cell, so AfterEntry runs only if the cell still exists.
  if (s.cell(r, c)) AfterEntry(s, r, c, s.at(r, c));
}

namespace {

void Entry(Sheet& s, int r, int c, const Variant& v, Notation n) {
  // a new cell takes its column's style; left without content it goes again
  const bool fresh = !s.cell(r, c);
  Cell& cell = s.entry(r, c);
  // Erases the cell when empty() holds, or when this entry created it and it ended with neither
  // value nor formula, so entering nothing leaves no styled stub.
  auto drop = [&] {
    if (cell.empty() || (fresh && cell.value.kind == Value::Empty && !cell.formula)) s.erase(r, c);
  };
  if (v.Type() != com::vbString) {
    cell.formula.reset();
    cell.value = ConstantOf(v);
    drop();
    return;
  }
  const std::string& text = v.StringRef();
  // a cell formatted as text takes every entry as its text
  if (IsTextFormat(s.effective(r, c).numberFormat.value_or(kGeneral))) {
    cell.formula.reset();
    cell.value = text.empty() ? Value() : Value::Str(text);
    drop();
    return;
  }
  // A leading '=', '+' or '-' marks a formula only when at least one more character follows; a
  // lone "+" or "-" is stored as text.
  bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-') && text.size() > 1;
  // Entries such as "+5" or "-1.5" that TypedEntry reads as numbers are stored as constants; "+A1"
  // goes on to be parsed as a formula.
  if (formula && text[0] != '=') {
    Value t = TypedEntry(text);
    if (t.kind == Value::Number) {
      cell.formula.reset();
      cell.value = t;
      return;
    }
  }
  // A lone "=" reaches here with an empty body, which skips parsing and raises the "empty" error.
  if (formula || text == "=") {
    // Only '=' is stripped; a leading '+' or '-' stays in the body as a sign.
    std::string body = text[0] == '=' ? text.substr(1) : text;
    std::string why;
    auto f = body.empty() ? nullptr : ParseFormula(body, n, *s.book(), &s, r, c, &why);
    // On a parse failure, a cell this entry created is dropped before raising, and an existing
    // cell keeps its previous formula and value.
    if (!f) {
      drop();
      Raise1004("The formula contains an error: " + (why.empty() ? std::string("empty") : why) + ".");
    }
    cell.formula = f;
    // The previous constant is cleared, so the cell holds only the formula.
    cell.value = {};
    return;
  }
  cell.formula.reset();
  cell.value = TypedEntry(text);
  drop();
}

}  // namespace

// Gives the text a cell reads as when entered: empty for no cell, "=" plus the formula rendered in
// notation n, numbers through com::FormatNumber, and other constants as their display text.
std::string FormulaText(const Sheet& s, int r, int c, Notation n) {
  const Cell* cell = s.cell(r, c);
  if (!cell) return {};
  if (cell->formula) return "=" + RenderFormula(*cell->formula, n, *s.book(), &s, r, c);
  const Value& v = cell->value;
  switch (v.kind) {
    case Value::Number: return com::FormatNumber(v.number);
    default: return DisplayText(v);
  }
}

}  // namespace detail
}  // namespace office::excel
