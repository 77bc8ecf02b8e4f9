// The information functions (TRUE, FALSE, NA, the IS functions, TYPE, ERROR.TYPE, N, T, CELL) and
// the lookup and reference functions (VLOOKUP, HLOOKUP, LOOKUP, MATCH, INDEX, CHOOSE, OFFSET,
// INDIRECT, ADDRESS, AREAS, ROW, COLUMN, ROWS, COLUMNS, HYPERLINK).
#include <algorithm>
#include <cmath>

#include "formula_eval_internal.h"
#include "win/casefold.h"

namespace office::excel::eval {

namespace {

// --- information

Value IsOf(Evaluator& ev, const Node& n, bool (*test)(const Value&)) {
  if (n.args.size() != 1) return Value::Err(xlErrValue);
  return Value::Bool(test(ev.Arg(n, 0)));
}

bool IsNumber(const Value& v) { return v.kind == Value::Number || v.kind == Value::Date; }

// ISEVEN and ISODD: of the number's integer part; text that is no number gives #VALUE!.
Value Parity(const Values& vs, bool even) {
  double d = 0;
  int err = xlErrValue;
  if (vs.size() != 1 || vs[0].kind == Value::Boolean || !ToNumber(vs[0], &d, &err)) return Value::Err(err);
  bool isEven = std::fmod(std::trunc(std::fabs(d)), 2.0) == 0;
  return Value::Bool(isEven == even);
}

int ErrorNumber(int code) {
  switch (code) {
    case xlErrNull: return 1;
    case xlErrDiv0: return 2;
    case xlErrValue: return 3;
    case xlErrRef: return 4;
    case xlErrName: return 5;
    case xlErrNum: return 6;
    case xlErrNA: return 7;
  }
  return 3;
}

// --- lookup

// One rectangle of values: a reference's only area, or a single value.
struct Grid {
  Sheet* sheet = nullptr;
  Rect rect;
  Value single;
  int rows() const { return sheet ? rect.rows() : 1; }
  int cols() const { return sheet ? rect.cols() : 1; }
  Value at(int i, int j) const { return sheet ? CellValue(*sheet, rect.r1 + i, rect.c1 + j) : single; }
};

// False (with the error to give) for what is no single area.
bool GridOf(const Result& r, Grid* g, Value* err) {
  if (!r.isRef()) {
    if (r.v.kind == Value::Error) {
      *err = r.v;
      return false;
    }
    g->single = r.v;
    return true;
  }
  if (r.rects.size() != 1) {
    *err = Value::Err(xlErrNA);
    return false;
  }
  g->sheet = r.sheet;
  g->rect = r.rects[0];
  return true;
}

// Numbers (and dates), text and booleans are searched among their own kind only.
int KindClass(const Value& v) {
  switch (v.kind) {
    case Value::Text: return 1;
    case Value::Boolean: return 2;
    case Value::Number:
    case Value::Date: return 0;
    default: return -1;
  }
}

bool ExactMatch(const Value& x, const Value& v) {
  if (KindClass(x) != KindClass(v) || v.kind == Value::Empty) return false;
  if (x.kind == Value::Text) return WildMatch(x.text, v.text);
  return Compare(x, v) == 0;
}

// The position (0-based) of x among n values, -1 when none: mode 0 the first equal one, 1 the last
// one not greater in an ascending list, -1 the last one not smaller in a descending list. The
// approximate modes search as Excel does, halving the list: over a list out of order they give
// what that search finds. A value of another kind (a blank, a text among numbers) where the search
// looks is passed over for the nearest one before it of x's kind, or the search goes on past it.
int Find(const Value& x, int n, const std::function<Value(int)>& value, int mode) {
  if (mode == 0) {
    for (int i = 0; i < n; ++i)
      if (ExactMatch(x, value(i))) return i;
    return -1;
  }
  int found = -1, lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    int at = mid;
    Value v = value(at);
    while (at >= lo && KindClass(v) != KindClass(x))
      if (--at >= lo) v = value(at);
    if (at < lo) {
      lo = mid + 1;
      continue;
    }
    const int c = Compare(v, x);
    if (mode > 0 ? c <= 0 : c >= 0) {
      found = at;
      lo = mid + 1;
    } else {
      hi = at - 1;
    }
  }
  return found;
}

// The lookup value and the range of VLOOKUP, HLOOKUP and MATCH; false with the error to give.
bool LookupArgs(Evaluator& ev, const Node& n, std::size_t least, std::size_t most, Value* x, Grid* g, Value* err) {
  if (n.args.size() < least || n.args.size() > most) {
    *err = Value::Err(xlErrValue);
    return false;
  }
  *x = ev.Arg(n, 0);
  if (x->kind == Value::Error) {
    *err = *x;
    return false;
  }
  if (x->kind == Value::Empty) *x = Value::Num(0);
  return GridOf(ev.Eval(*n.args[1]), g, err);
}

// An optional numeric argument; false with the error to give.
bool NumberArg(Evaluator& ev, const Node& n, std::size_t i, double def, double* out, Value* err) {
  *out = def;
  if (i >= n.args.size() || (n.args[i]->kind == Node::Str && n.args[i]->num < 0)) return true;
  Value v = ev.Arg(n, i);
  int e = xlErrValue;
  if (!ToNumber(v, out, &e)) {
    *err = Value::Err(e);
    return false;
  }
  return true;
}

bool RangeLookupArg(Evaluator& ev, const Node& n, std::size_t i, bool* approximate, Value* err) {
  *approximate = true;
  if (i >= n.args.size()) return true;
  Value v = ev.Arg(n, i);
  int e = xlErrValue;
  if (!ToBool(v, approximate, &e)) {
    *err = Value::Err(e);
    return false;
  }
  return true;
}

// VLOOKUP (by rows) and HLOOKUP (by columns).
Value TableLookup(Evaluator& ev, const Node& n, bool vertical) {
  Value x, err;
  Grid g;
  double index = 0;
  bool approximate = true;
  if (!LookupArgs(ev, n, 3, 4, &x, &g, &err) || !NumberArg(ev, n, 2, 1, &index, &err) ||
      !RangeLookupArg(ev, n, 3, &approximate, &err))
    return err;
  int k = TruncatedIndex(index);
  if (k < 1) return Value::Err(xlErrValue);
  if (k > (vertical ? g.cols() : g.rows())) return Value::Err(xlErrRef);
  int count = vertical ? g.rows() : g.cols();
  int at = Find(x, count, [&](int i) { return vertical ? g.at(i, 0) : g.at(0, i); }, approximate ? 1 : 0);
  if (at < 0) return Value::Err(xlErrNA);
  return vertical ? g.at(at, k - 1) : g.at(k - 1, at);
}

Value Match(Evaluator& ev, const Node& n) {
  Value x, err;
  Grid g;
  double type = 1;
  if (!LookupArgs(ev, n, 2, 3, &x, &g, &err) || !NumberArg(ev, n, 2, 1, &type, &err)) return err;
  if (g.rows() > 1 && g.cols() > 1) return Value::Err(xlErrNA);
  bool byRow = g.rows() > 1;
  int mode = type > 0 ? 1 : type < 0 ? -1 : 0;
  int at = Find(x, byRow ? g.rows() : g.cols(), [&](int i) { return byRow ? g.at(i, 0) : g.at(0, i); }, mode);
  return at < 0 ? Value::Err(xlErrNA) : Value::Num(at + 1);
}

// LOOKUP(x, vector[, result vector]) and LOOKUP(x, array): the array's first row when it is wider
// than tall (its last row the result), else its first column (its last column).
Value Lookup(Evaluator& ev, const Node& n) {
  Value x, err;
  Grid g;
  if (!LookupArgs(ev, n, 2, 3, &x, &g, &err)) return err;
  bool byRow = g.cols() > g.rows() ? false : true;
  int count = byRow ? g.rows() : g.cols();
  int at = Find(x, count, [&](int i) { return byRow ? g.at(i, 0) : g.at(0, i); }, 1);
  if (at < 0) return Value::Err(xlErrNA);
  if (n.args.size() == 3) {
    Grid r;
    if (!GridOf(ev.Eval(*n.args[2]), &r, &err)) return err;
    bool rByRow = r.rows() > 1 || r.cols() == 1;
    if (at >= (rByRow ? r.rows() : r.cols())) return Value::Err(xlErrNA);
    return rByRow ? r.at(at, 0) : r.at(0, at);
  }
  return byRow ? g.at(at, g.cols() - 1) : g.at(g.rows() - 1, at);
}

// INDEX(reference, row[, column[, area]]): a row or column 0 takes the whole column or row.
Result Index(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2 || n.args.size() > 4) return Value::Err(xlErrValue);
  Result ref = ev.Eval(*n.args[0]);
  Value err;
  double row = 0, col = 0, area = 1;
  if (!NumberArg(ev, n, 1, 0, &row, &err) || !NumberArg(ev, n, 2, 0, &col, &err) ||
      !NumberArg(ev, n, 3, 1, &area, &err))
    return err;
  if (!ref.isRef()) {
    if (ref.v.kind == Value::Error) return ref;
    return (row <= 1 && col <= 1) ? ref : Result(Value::Err(xlErrRef));
  }
  int a = TruncatedIndex(area);
  if (a < 1 || a > static_cast<int>(ref.rects.size())) return Value::Err(xlErrRef);
  Rect x = ref.rects[static_cast<std::size_t>(a - 1)];
  int r = TruncatedIndex(row), c = TruncatedIndex(col);
  if (r < 0 || c < 0) return Value::Err(xlErrValue);
  // INDEX(one row, n) is the row's n-th cell
  if (n.args.size() == 2 && x.rows() == 1 && x.cols() > 1) std::swap(r, c);
  if (r > x.rows() || c > x.cols()) return Value::Err(xlErrRef);
  Rect out = x;
  if (r > 0) out.r1 = out.r2 = x.r1 + r - 1;
  if (c > 0) out.c1 = out.c2 = x.c1 + c - 1;
  return Result::Area(ref.sheet, out);
}

Result Choose(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2) return Value::Err(xlErrValue);
  Value v = ev.Arg(n, 0);
  double d = 0;
  int err = xlErrValue;
  if (!ToNumber(v, &d, &err)) return Value::Err(err);
  int i = TruncatedIndex(d);
  if (i < 1 || i >= static_cast<int>(n.args.size())) return Value::Err(xlErrValue);
  return ev.Eval(*n.args[static_cast<std::size_t>(i)]);
}

// OFFSET(reference, rows, columns[, height[, width]]): a reference moved and resized; #REF! past
// the grid.
Result Offset(Evaluator& ev, const Node& n) {
  if (n.args.size() < 3 || n.args.size() > 5) return Value::Err(xlErrValue);
  Result ref = ev.Eval(*n.args[0]);
  if (!ref.isRef()) return ref.v.kind == Value::Error ? ref : Result(Value::Err(xlErrValue));
  if (ref.rects.size() != 1) return Value::Err(xlErrValue);
  const Rect& x = ref.rects[0];
  Value err;
  double dr = 0, dc = 0, h = 0, w = 0;
  if (!NumberArg(ev, n, 1, 0, &dr, &err) || !NumberArg(ev, n, 2, 0, &dc, &err) ||
      !NumberArg(ev, n, 3, x.rows(), &h, &err) || !NumberArg(ev, n, 4, x.cols(), &w, &err))
    return err;
  long long r1 = x.r1 + static_cast<long long>(TruncatedIndex(dr)), c1 = x.c1 + static_cast<long long>(TruncatedIndex(dc));
  long long hh = TruncatedIndex(h), ww = TruncatedIndex(w);
  if (hh == 0 || ww == 0) return Value::Err(xlErrRef);
  // a negative height or width reaches up or left from the moved corner
  long long r2 = hh > 0 ? r1 + hh - 1 : r1, c2 = ww > 0 ? c1 + ww - 1 : c1;
  if (hh < 0) r1 = r1 + hh + 1;
  if (ww < 0) c1 = c1 + ww + 1;
  if (r1 < 1 || c1 < 1 || r2 > GridRows() || c2 > GridColumns()) return Value::Err(xlErrRef);
  return Result::Area(ref.sheet, Rect{static_cast<int>(r1), static_cast<int>(c1), static_cast<int>(r2), static_cast<int>(c2)});
}

// ROW, COLUMN (of the formula's cell without an argument), ROWS, COLUMNS.
Value Position(Evaluator& ev, const Node& n, bool row, bool count) {
  if (n.args.size() > 1 || (count && n.args.empty())) return Value::Err(xlErrValue);
  if (n.args.empty()) return Value::Num(row ? ev.row() : ev.col());
  Result r = ev.Eval(*n.args[0]);
  if (!r.isRef()) {
    if (r.v.kind == Value::Error) return r.v;
    return count ? Value::Num(1) : Value::Err(xlErrValue);
  }
  if (r.rects.size() != 1) return Value::Err(count ? xlErrRef : xlErrValue);
  const Rect& x = r.rects[0];
  if (count) return Value::Num(row ? x.rows() : x.cols());
  return Value::Num(row ? x.r1 : x.c1);
}

// A reference written in a text, A1 or R1C1 (from the formula's cell), or a name of one; #REF! for
// any other text.
Result Indirect(Evaluator& ev, const Node& n) {
  if (n.args.empty() || n.args.size() > 2) return Value::Err(xlErrValue);
  Value text = ev.Arg(n, 0);
  if (text.kind == Value::Error) return text;
  bool a1 = true;
  int e = xlErrValue;
  if (Given(n, 1) && !ToBool(ev.Arg(n, 1), &a1, &e)) return Value::Err(e);
  Sheet& sheet = ev.sheet();
  std::shared_ptr<Formula> f =
      ParseFormula(ToText(text), a1 ? Notation::A1 : Notation::R1C1, *sheet.book(), &sheet, ev.row(), ev.col());
  std::function<bool(const Node&)> refOnly = [&](const Node& x) {
    switch (x.kind) {
      case Node::Reference:
      case Node::NameRef: return true;
      case Node::Paren:
      case Node::Union:
      case Node::Intersect:
      case Node::Span: return std::all_of(x.args.begin(), x.args.end(), [&](const auto& a) { return refOnly(*a); });
      default: return false;
    }
  };
  if (!f || !f->root || !refOnly(*f->root)) return Value::Err(xlErrRef);
  Result r = ev.Eval(*f->root);
  return r.isRef() ? r : Result(Value::Err(xlErrRef));
}

// ADDRESS(row, column[, kind[, A1[, sheet]]]): kind 1 absolute, 2 the row absolute, 3 the column
// absolute, 4 relative (R1C1 writes a relative row or column as an offset).
Value Address(const Values& vs) {
  double row = 0, col = 0, kind = 1;
  bool a1 = true;
  int e = xlErrValue;
  if (vs.size() < 2 || vs.size() > 5 || !NumberAt(vs, 0, &row) || !NumberAt(vs, 1, &col) ||
      (vs.size() > 2 && vs[2].kind != Value::Empty && !NumberAt(vs, 2, &kind)))
    return Value::Err(xlErrValue);
  if (vs.size() > 3 && vs[3].kind != Value::Empty && !ToBool(vs[3], &a1, &e)) return Value::Err(e);
  const int r = TruncatedIndex(row), c = TruncatedIndex(col), k = TruncatedIndex(kind);
  if (r < 1 || r > GridRows() || c < 1 || c > GridColumns() || k < 1 || k > 4) return Value::Err(xlErrValue);
  const bool rowAbs = k == 1 || k == 2, colAbs = k == 1 || k == 3;
  std::string out;
  if (a1) {
    out = (colAbs ? "$" : "") + ColumnLetters(c) + (rowAbs ? "$" : "") + std::to_string(r);
  } else {
    out = (rowAbs ? "R" + std::to_string(r) : "R[" + std::to_string(r) + "]") +
          (colAbs ? "C" + std::to_string(c) : "C[" + std::to_string(c) + "]");
  }
  if (vs.size() == 5 && vs[4].kind != Value::Empty) out = QuoteSheetName(ToText(vs[4])) + "!" + out;
  return Value::Str(out);
}

// CELL(info, reference) for "address" (of the formula's sheet), "col", "row", "contents" and "type";
// other kinds of information the host does not keep.
Value CellInfo(Evaluator& ev, const Node& n) {
  if (n.args.size() != 2) {
    if (n.args.size() == 1) throw Unevaluable{};  // of the cell changed last
    return Value::Err(xlErrValue);
  }
  Value what = ev.Arg(n, 0);
  if (what.kind == Value::Error) return what;
  Result ref = ev.Eval(*n.args[1]);
  if (!ref.isRef()) return ref.v.kind == Value::Error ? ref.v : Value::Err(xlErrValue);
  const Rect& x = ref.rects[0];
  std::string info = win::UpperCaseName(ToText(what));
  if (info == "ROW") return Value::Num(x.r1);
  if (info == "COL") return Value::Num(x.c1);
  if (info == "ADDRESS") {
    if (ref.sheet != &ev.sheet()) throw Unevaluable{};
    return Value::Str(FormatRect(Rect{x.r1, x.c1, x.r1, x.c1}, true, true, false));
  }
  Value v = CellValue(*ref.sheet, x.r1, x.c1);
  if (info == "CONTENTS") return v;
  if (info == "TYPE") return Value::Str(v.kind == Value::Empty ? "b" : v.kind == Value::Text ? "l" : "v");
  throw Unevaluable{};
}

}  // namespace

void AddInformationFunctions(Functions& table) {
  table.insert({
      {"TRUE", {true, [](Evaluator&, const Node& n, const Values&) {
         return n.args.empty() ? Value::Bool(true) : Value::Err(xlErrValue);
       }}},
      {"FALSE", {true, [](Evaluator&, const Node& n, const Values&) {
         return n.args.empty() ? Value::Bool(false) : Value::Err(xlErrValue);
       }}},
      {"NA", {true, [](Evaluator&, const Node& n, const Values&) {
         return n.args.empty() ? Value::Err(xlErrNA) : Value::Err(xlErrValue);
       }}},
      {"ISBLANK", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Empty; });
       }}},
      {"ISERROR", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Error; });
       }}},
      {"ISERR", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Error && v.number != xlErrNA; });
       }}},
      {"ISNA", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Error && v.number == xlErrNA; });
       }}},
      {"ISNUMBER", {false, [](Evaluator& ev, const Node& n, const Values&) { return IsOf(ev, n, IsNumber); }}},
      {"ISTEXT", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Text; });
       }}},
      {"ISNONTEXT", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind != Value::Text; });
       }}},
      {"ISLOGICAL", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Boolean; });
       }}},
      {"ISREF", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         return Value::Bool(ev.Eval(*n.args[0]).isRef());
       }}},
      {"ISEVEN", {true, [](Evaluator&, const Node&, const Values& vs) { return Parity(vs, true); }}},
      {"ISODD", {true, [](Evaluator&, const Node&, const Values& vs) { return Parity(vs, false); }}},
      {"ERROR.TYPE", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         return v.kind == Value::Error ? Value::Num(ErrorNumber(static_cast<int>(v.number))) : Value::Err(xlErrNA);
       }}},
      {"TYPE", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         switch (v.kind) {
           case Value::Text: return Value::Num(2);
           case Value::Boolean: return Value::Num(4);
           case Value::Error: return Value::Num(16);
           default: return Value::Num(1);
         }
       }}},
      {"N", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         if (v.kind == Value::Error) return v;
         return IsNumber(v) || v.kind == Value::Boolean ? Value::Num(v.number) : Value::Num(0);
       }}},
      {"CELL", {false, [](Evaluator& ev, const Node& n, const Values&) { return CellInfo(ev, n); }}},
      {"T", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         if (v.kind == Value::Error) return v;
         return v.kind == Value::Text ? v : Value::Str("");
       }}},
  });
}

void AddLookupFunctions(Functions& table) {
  auto none = [](Evaluator&, const Node&, const Values&) { return Value::Err(xlErrValue); };
  table.insert({
      {"VLOOKUP", {false, [](Evaluator& ev, const Node& n, const Values&) { return TableLookup(ev, n, true); }}},
      {"HLOOKUP", {false, [](Evaluator& ev, const Node& n, const Values&) { return TableLookup(ev, n, false); }}},
      {"MATCH", {false, [](Evaluator& ev, const Node& n, const Values&) { return Match(ev, n); }}},
      {"LOOKUP", {false, [](Evaluator& ev, const Node& n, const Values&) { return Lookup(ev, n); }}},
      {"INDEX", {false, none, Index}},
      {"CHOOSE", {false, none, Choose}},
      {"OFFSET", {false, none, Offset}},
      {"INDIRECT", {false, none, Indirect}},
      {"ADDRESS", {true, [](Evaluator&, const Node&, const Values& vs) { return Address(vs); }}},
      {"AREAS", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 1) return Value::Err(xlErrValue);
         Result r = ev.Eval(*n.args[0]);
         if (!r.isRef()) return r.v.kind == Value::Error ? r.v : Value::Err(xlErrValue);
         return Value::Num(static_cast<double>(r.rects.size()));
       }}},
      {"ROW", {false, [](Evaluator& ev, const Node& n, const Values&) { return Position(ev, n, true, false); }}},
      {"COLUMN", {false, [](Evaluator& ev, const Node& n, const Values&) { return Position(ev, n, false, false); }}},
      {"ROWS", {false, [](Evaluator& ev, const Node& n, const Values&) { return Position(ev, n, true, true); }}},
      {"COLUMNS", {false, [](Evaluator& ev, const Node& n, const Values&) { return Position(ev, n, false, true); }}},
      // the cell shows the friendly name, else the link
      {"HYPERLINK", {true, [](Evaluator&, const Node&, const Values& vs) {
         if (vs.empty() || vs.size() > 2) return Value::Err(xlErrValue);
         return vs.size() == 2 && vs[1].kind != Value::Empty ? vs[1] : vs[0];
       }}},
  });
}

}  // namespace office::excel::eval
