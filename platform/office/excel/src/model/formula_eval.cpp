// The evaluator: values of formula trees, recalculation passes, and typed entries.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "com/variant.h"
#include "formula_eval_internal.h"
#include "win/casefold.h"

namespace office::excel {

namespace {

// Eval throws a Deferred with sheet -1 once nesting passes this depth, and CellValue defers a
// formula cell once nesting passes half of it. A chain of cell references therefore unwinds at the
// cell level well before the hard limit is reached.
constexpr int kMaxStack = 1500;  // nested evaluations before a pass unwinds and resumes deeper

// Identifies a formula cell within a pass by its sheet id and its sheet key. Cells are ordered by
// sheet and then by key so they can be kept in std::set.
struct CellId {
  int sheet;
  long key;
  bool operator<(const CellId& o) const { return sheet != o.sheet ? sheet < o.sheet : key < o.key; }
};

// Thrown to unwind a pass. It holds the cell to resume from, or sheet -1 when a single formula
// nests too deeply by itself.
struct Deferred {
  CellId cell;
};

// One recalculation pass: which formula cells are done or being evaluated.
struct Pass {
  // The book whose sheets EvalTop resolves by id.
  Book* book;
  // done holds the cells whose value this pass has stored. inProgress holds the cells on the
  // current evaluation stack. waiting holds the cells of an unwound chain that are held back until
  // a deeper cell finishes.
  std::set<CellId> done, inProgress, waiting;
  // The nesting count of Eval calls, raised and lowered by Eval's Guard.
  int depth = 0;
};
// This is null outside a PassScope, and CellValue then returns stored values without evaluating.
// Eval dereferences it unchecked, so Eval must run inside a PassScope.
thread_local Pass* g_pass = nullptr;

}  // namespace

namespace eval {

bool ToNumber(const Value& v, double* d, int* err) {
  switch (v.kind) {
    // An empty value counts as 0, so an empty cell adds nothing and multiplies to 0.
    case Value::Empty: *d = 0; return true;
    case Value::Number:
    case Value::Date:
    case Value::Boolean:
      // Infinite and NaN values become #NUM! rather than passing on.
      if (!std::isfinite(v.number)) {
        *err = xlErrNum;
        return false;
      }
      *d = v.number;
      return true;
    case Value::Error: *err = static_cast<int>(v.number); return false;
    case Value::Text:
      // as VALUE reads it: dates, times, percentages, currency, thousands separators
      if (NumberFromText(v.text, d)) return true;
      *err = xlErrValue;
      return false;
  }
  return false;
}

// Truncates toward zero (2.9 gives 2, -2.9 gives -2) and clamps to ±2^30. NaN fails the first test
// and gives -(1<<30), which an index switch falls to its default.
int TruncatedIndex(double x) {
  constexpr double kLimit = 1 << 30;
  if (!(x > -kLimit)) return -(1 << 30);
  if (!(x < kLimit)) return 1 << 30;
  return static_cast<int>(std::trunc(x));
}

namespace {
// A number as formulas make it text: 15 significant digits, in scientific notation from 1E+15 and
// below 1E-14.
std::string NumberText(double x) {
  // Zero and non-finite numbers both give "0", which keeps the sign and exponent logic below free
  // of those cases.
  if (x == 0 || !std::isfinite(x)) return "0";
  char buf[32];
  // Fifteen significant digits in scientific form. 1234.5 prints as "1.23450000000000e+03".
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  std::string digits;
  const char* p = buf;
  // Collects the mantissa digits without the point, stopping at the exponent. For 1234.5 this
  // gives "123450000000000", and the trailing zeros are stripped next to leave "12345".
  for (; *p && *p != 'e'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
  int e = *p ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = x < 0 ? "-" : "";
  // Uses scientific form for large and tiny numbers: 1e15 gives "1E+15".
  if (e >= 15 || e < -14) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    return out + ex;
  }
  // Writes a negative exponent as leading zeros: 0.05 has e = -2 and gives "0." + "0" + "5".
  if (e < 0) return out + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  const std::size_t whole = static_cast<std::size_t>(e) + 1;
  // Pads whole numbers with zeros (1200 has digits "12" and whole 4, giving "1200"), and otherwise
  // places the point after whole digits (1234.5 gives "1234.5").
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}
}  // namespace

// A number as text takes its 15 significant digits (a date its serial), as Excel joins it.
std::string ToText(const Value& v) {
  switch (v.kind) {
    case Value::Empty: return std::string();
    case Value::Number:
    case Value::Date: return NumberText(v.number);
    default: return DisplayText(v);
  }
}

// Text must read TRUE or FALSE in any case; numeric-looking text such as "1" is #VALUE!. Any other
// value is true when its number is nonzero.
bool ToBool(const Value& v, bool* b, int* err) {
  if (v.kind == Value::Text) {
    std::string up = win::UpperCaseName(v.text);
    if (up == "TRUE" || up == "FALSE") {
      *b = up == "TRUE";
      return true;
    }
    *err = xlErrValue;
    return false;
  }
  double d = 0;
  if (!ToNumber(v, &d, err)) return false;
  *b = d != 0;
  return true;
}

// Orders numbers (with dates and errors) before text, and text before logical values. An empty
// side takes the other side's zero: empty equals "", FALSE and 0. Text is compared upper-cased,
// byte by byte.
int Compare(const Value& a, const Value& b) {
  auto rank = [](const Value& v) {
    switch (v.kind) {
      case Value::Text: return 1;
      case Value::Boolean: return 2;
      default: return 0;
    }
  };
  Value x = a, y = b;
  if (x.kind == Value::Empty) x = y.kind == Value::Text ? Value::Str("") : y.kind == Value::Boolean ? Value::Bool(false) : Value::Num(0);
  if (y.kind == Value::Empty) y = x.kind == Value::Text ? Value::Str("") : x.kind == Value::Boolean ? Value::Bool(false) : Value::Num(0);
  if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
  if (x.kind == Value::Text) {
    std::string l = win::UpperCaseName(x.text), r = win::UpperCaseName(y.text);
    return l < r ? -1 : l > r ? 1 : 0;
  }
  return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
}

long long EachCell(Sheet& s, const Rect& r, const std::function<void(int row, int col, const Value&)>& fn) {
  // When the area holds more places than the sheet has cells, it walks the stored cells instead of
  // every place. A whole column is then scanned in time proportional to the sheet's cells.
  if (r.count() > static_cast<long long>(s.cells().size())) {
    // A large area: only the cells that exist.
    std::vector<long> keys;
    for (const auto& [key, cell] : s.cells()) {
      if (r.contains(Sheet::RowOf(key), Sheet::ColOf(key))) keys.push_back(key);
    }
    // The callbacks run only after the walk over s.cells() has finished. The return value is the
    // number of cells visited, so a caller can count the absent ones as the area's count minus it.
    for (long key : keys) fn(Sheet::RowOf(key), Sheet::ColOf(key), CellValue(s, Sheet::RowOf(key), Sheet::ColOf(key)));
    return static_cast<long long>(keys.size());
  }
  for (int row = r.r1; row <= r.r2; ++row)
    for (int col = r.c1; col <= r.c2; ++col) fn(row, col, CellValue(s, row, col));
  return r.count();
}

// A non-reference argument reaches fn once with direct set to true. A reference reaches fn once
// for each cell EachCell visits, with direct set to false.
void Each(const std::vector<Result>& args, const std::function<void(const Value&, bool direct)>& fn) {
  for (const auto& a : args) {
    if (!a.isRef()) {
      fn(a.v, true);
      continue;
    }
    for (const Rect& r : a.rects) EachCell(*a.sheet, r, [&](int, int, const Value& v) { fn(v, false); });
  }
}

// Implicit intersection: a multi-row or multi-column area takes the evaluator's own row or column.
// For example, A1:A10 read from row 5 gives A5, and read from row 12 gives #VALUE!.
Value Evaluator::Scalar(const Result& r) {
  if (!r.isRef()) return r.v;
  if (r.rects.size() != 1) return Value::Err(xlErrValue);
  const Rect& x = r.rects[0];
  int row = x.r1, col = x.c1;
  if (x.rows() > 1) {
    if (row_ < x.r1 || row_ > x.r2) return Value::Err(xlErrValue);
    row = row_;
  }
  if (x.cols() > 1) {
    if (col_ < x.c1 || col_ > x.c2) return Value::Err(xlErrValue);
    col = col_;
  }
  return CellValue(*r.sheet, row, col);
}

Result Evaluator::Eval(const Node& n) {
  struct Guard {
    Guard() {
      if (++g_pass->depth > kMaxStack) {
        --g_pass->depth;
        throw Deferred{{-1, 0}};
      }
    }
    ~Guard() { --g_pass->depth; }
  } guard;
  switch (n.kind) {
    case Node::Num: return Result(Value::Num(n.num));
    // A string node with a negative num stands for an empty value, not for empty text.
    case Node::Str: return Result(n.num < 0 ? Value() : Value::Str(n.text));
    case Node::Bool: return Result(Value::Bool(n.num != 0));
    case Node::Err: return Result(Value::Err(static_cast<int>(n.num)));
    case Node::Paren: return Eval(*n.args[0]);
    case Node::Reference: {
      if (n.ref.bad) return Result(Value::Err(xlErrRef));
      // A reference without a sheet id means the evaluator's own sheet; an id the book lacks gives
      // #REF!.
      Sheet* s = n.ref.sheet ? sheet_.book()->sheetById(n.ref.sheet) : &sheet_;
      if (!s) return Result(Value::Err(xlErrRef));
      return Result::Area(s, n.ref.rect());
    }
    case Node::NameRef: return Name(n);
    case Node::Union: {
      Result a = Eval(*n.args[0]), b = Eval(*n.args[1]);
      if (!a.isRef()) return a.v.kind == Value::Error ? a : Result(Value::Err(xlErrValue));
      if (!b.isRef()) return b.v.kind == Value::Error ? b : Result(Value::Err(xlErrValue));
      if (a.sheet != b.sheet) return Result(Value::Err(xlErrValue));
      // The rectangles are concatenated without merging, so overlapping parts are visited twice.
      a.rects.insert(a.rects.end(), b.rects.begin(), b.rects.end());
      return a;
    }
    case Node::Intersect: return Intersect(n);
    case Node::Span: return Span(n);
    case Node::Unary: {
      Value v = Scalar(Eval(*n.args[0]));
      double d = 0;
      int err = 0;
      if (!ToNumber(v, &d, &err)) return Result(Value::Err(err));
      return Result(Value::Num(n.text == "-" ? -d : d));
    }
    case Node::Percent: {
      Value v = Scalar(Eval(*n.args[0]));
      double d = 0;
      int err = 0;
      if (!ToNumber(v, &d, &err)) return Result(Value::Err(err));
      return Result(Value::Num(d / 100));
    }
    case Node::Binary: {
      Value a = Scalar(Eval(*n.args[0]));
      Value b = Scalar(Eval(*n.args[1]));
      Value v = Operate(n.text, a, b);
      double x = 0, y = 0;
      int err = 0;
      // Only the formula's outermost node (past parentheses) gets the SumToZero rounding, so
      // nested sums keep their exact results.
      if (&n == last && (n.text == "+" || n.text == "-") && v.kind == Value::Number && ToNumber(a, &x, &err) &&
          ToNumber(b, &y, &err))
        v.number = SumToZero(x, n.text == "+" ? y : -y);
      return Result(v);
    }
    case Node::Func: return Func(n);
  }
  return Result(Value::Err(xlErrValue));
}

// A defined name: its formula evaluated in the place of the name (a reference, a constant or an
// expression). A name qualified by a sheet is looked up from that sheet.
Result Evaluator::Name(const Node& n) {
  Book* book = sheet_.book();
  // A name qualified by a sheet is looked up with that sheet's id, and otherwise with the
  // evaluator's sheet.
  DefinedName* dn = book->lookup(n.text, n.ref.sheet ? n.ref.sheet : sheet_.id());
  if (!dn || !dn->refersTo) {
    // a name the workbook lacks: the value a file's formula carried, #NAME? for the user's
    if (fileFormula_) throw Unevaluable{};
    return Result(Value::Err(xlErrName));
  }
  if (!dn->refersTo->root) throw Unevaluable{};
  // A name that is reached again while its own formula is evaluated is circular and gives #NAME?.
  if (std::find(names_.begin(), names_.end(), dn->id) != names_.end()) return Result(Value::Err(xlErrName));
  // the name's formula stays alive while it is evaluated, whatever a user function does to it
  std::shared_ptr<Formula> f = dn->refersTo;
  names_.push_back(dn->id);
  // This pops the name even when Eval throws Deferred or Unevaluable, so names_ stays balanced.
  struct Pop {
    std::vector<int>& v;
    ~Pop() { v.pop_back(); }
  } pop{names_};
  return Eval(*f->root);
}

// The areas two references share ("A1:C2 B1:B3"; "!" in OpenFormula); #NULL! when none.
Result Evaluator::Intersect(const Node& n) {
  Result a = Eval(*n.args[0]), b = Eval(*n.args[1]);
  if (!a.isRef()) return a.v.kind == Value::Error ? a : Result(Value::Err(xlErrValue));
  if (!b.isRef()) return b.v.kind == Value::Error ? b : Result(Value::Err(xlErrValue));
  if (a.sheet != b.sheet) return Result(Value::Err(xlErrValue));
  Result out;
  for (const Rect& x : a.rects) {
    for (const Rect& y : b.rects) {
      // Every pair of rectangles is intersected: A1:C2 with B1:B3 keeps rows 1 to 2 of column B,
      // which is B1:B2.
      Rect r{std::max(x.r1, y.r1), std::max(x.c1, y.c1), std::min(x.r2, y.r2), std::min(x.c2, y.c2)};
      if (r.r1 <= r.r2 && r.c1 <= r.c2) out.rects.push_back(r);
    }
  }
  if (out.rects.empty()) return Result(Value::Err(xlErrNull));
  out.sheet = a.sheet;
  return out;
}

// The range operator between any two references ("Name1:Name2"): the rectangle holding both.
Result Evaluator::Span(const Node& n) {
  Result a = Eval(*n.args[0]), b = Eval(*n.args[1]);
  if (!a.isRef()) return a.v.kind == Value::Error ? a : Result(Value::Err(xlErrValue));
  if (!b.isRef()) return b.v.kind == Value::Error ? b : Result(Value::Err(xlErrValue));
  if (a.sheet != b.sheet) return Result(Value::Err(xlErrValue));
  // Grows a bounding box from a's first rectangle over all rectangles of both sides. A1 spanned
  // with C3:D4 gives A1:D4.
  Rect r = a.rects.front();
  for (const Result* x : {&a, &b}) {
    for (const Rect& y : x->rects) {
      r = Rect{std::min(r.r1, y.r1), std::min(r.c1, y.c1), std::max(r.r2, y.r2), std::max(r.c2, y.c2)};
    }
  }
  return Result::Area(a.sheet, r);
}

Value Power(double x, double y) {
  // 0^0 gives #NUM! and 0 to a negative power gives #DIV/0!. A NaN from pow, such as (-8)^(1/3),
  // fails isfinite and gives #NUM!.
  if (x == 0 && y == 0) return Value::Err(xlErrNum);
  if (x == 0 && y < 0) return Value::Err(xlErrDiv0);
  double r = std::pow(x, y);
  return std::isfinite(r) ? Value::Num(r) : Value::Err(xlErrNum);
}

// Treats a result within 1e-15 of the larger operand as zero. For (0.3-0.1)-0.2 the last step is
// 0.19999999999999998-0.2, about -2.8e-17, which is under 2e-16, so the result is 0.
double SumToZero(double x, double y) {
  const double r = x + y;
  return std::fabs(r) <= 1e-15 * std::max(std::fabs(x), std::fabs(y)) ? 0 : r;
}

Value Operate(const std::string& op, const Value& a, const Value& b) {
  // An error in either operand wins, and a's error comes first.
  if (a.kind == Value::Error) return a;
  if (b.kind == Value::Error) return b;
  // Concatenation joins ToText forms, so 1/3 joins with 15 significant digits, not as displayed.
  if (op == "&") return Value::Str(ToText(a) + ToText(b));
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
    int c = Compare(a, b);
    bool r = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
    return Value::Bool(r);
  }
  double x = 0, y = 0;
  int err = 0;
  if (!ToNumber(a, &x, &err) || !ToNumber(b, &y, &err)) return Value::Err(err);
  double r = 0;
  if (op == "+") r = x + y;
  else if (op == "-") r = x - y;
  else if (op == "*") r = x * y;
  else if (op == "/") {
    if (y == 0) return Value::Err(xlErrDiv0);
    r = x / y;
  } else if (op == "^") {
    return Power(x, y);
  }
  if (!std::isfinite(r)) return Value::Err(xlErrNum);
  return Value::Num(r);
}

const Functions& BuiltIns() {
  // Built once on the first call, as a function-local static shared by every evaluator.
  static const Functions table = [] {
    Functions t;
    AddCommonFunctions(t);
    AddInformationFunctions(t);
    AddLookupFunctions(t);
    AddMathFunctions(t);
    AddCriteriaFunctions(t);
    AddArrayFunctions(t);
    AddStatisticalFunctions(t);
    AddTextFunctions(t);
    AddDateFunctions(t);
    AddFinancialFunctions(t);
    return t;
  }();
  return table;
}

// A built-in function, else a workbook's own (its arguments' first error is the result); a
// function the host does not know cannot be evaluated.
Result Evaluator::Func(const Node& n) {
  auto it = BuiltIns().find(n.text);
  if (it != BuiltIns().end() && it->second.ref) return it->second.ref(*this, n);
  const Book* book = sheet_.book();
  // A name that is neither built in nor handled by a book's user function cannot be evaluated
  // here.
  if (it == BuiltIns().end() && !(book && book->userFunction)) throw Unevaluable{};
  std::vector<Value> vs;
  if (it == BuiltIns().end() || it->second.plain) {
    for (std::size_t i = 0; i < n.args.size(); ++i) {
      vs.push_back(Arg(n, i));
      if (vs.back().kind == Value::Error) return vs.back();
    }
  }
  if (it != BuiltIns().end()) return it->second.fn(*this, n, vs);
  Value out;
  if (book->userFunction(n.text, vs, &out)) return out;
  throw Unevaluable{};
}

namespace {

Value EvalCell(Sheet& s, int r, int c, const Formula& f) {
  // An array formula or a formula without a tree is not evaluated, so the caller keeps its stored
  // value.
  if (!f.root || f.array) throw Unevaluable{};  // kept as the file wrote it
  Evaluator e(s, r, c, f.fromFile);
  // the formula's last operation: an addition or a subtraction there ends as Excel's does
  const Node* last = f.root.get();
  while (last->kind == Node::Paren) last = last->args[0].get();
  e.last = last;
  Value v = e.Scalar(e.Eval(*f.root));
  // A formula that ends on an empty cell shows 0.
  if (v.kind == Value::Empty) return Value::Num(0);  // a formula shows 0 for an empty cell
  return v;
}

// The value of a formula: a formula read from a file that the host cannot evaluate keeps the value
// the file carried; any other gives #NAME?, as Excel does for a function it does not know.
Value FormulaValue(Sheet& s, int r, int c, const Cell& cell) {
  // Holds the formula alive while evaluation runs.
  std::shared_ptr<Formula> f = cell.formula;
  try {
    return EvalCell(s, r, c, *f);
  } catch (const Unevaluable&) {
    // The cell is looked up again after evaluation, and the file's value is returned only if the
    // cell still exists.
    const Cell* now = s.cell(r, c);
    return f->fromFile && now ? now->value : Value::Err(xlErrName);
  }
}

}  // namespace

Value CellValue(Sheet& s, int r, int c) {
  const Cell* cell = s.cell(r, c);
  if (!cell) return {};
  // Without a pass, or with calculation turned off, the stored value is returned as it stands.
  if (!cell->formula || !g_pass || !s.enableCalculation) return cell->value;
  CellId id{s.id(), Sheet::Key(r, c)};
  // Each formula cell is evaluated at most once per pass; later reads return the stored result.
  if (g_pass->done.count(id)) return cell->value;
  // A cell on the current stack, or in an unwound chain, is part of a cycle and reads as 0.
  if (g_pass->inProgress.count(id) || g_pass->waiting.count(id)) return Value::Num(0);  // circular
  // Past half the stack limit, the evaluation unwinds and is resumed later from this cell by
  // EvalTop.
  if (g_pass->depth > kMaxStack / 2) throw Deferred{id};
  g_pass->inProgress.insert(id);
  Value v = FormulaValue(s, r, c, *cell);
  g_pass->inProgress.erase(id);
  g_pass->done.insert(id);
  // Stores the result so that later reads in this pass, and after it, see it.
  s.at(r, c).value = v;
  return v;
}

}  // namespace eval

namespace {

using namespace eval;

// Evaluates one cell in the pass. A chain deeper than the stack allows unwinds and is resumed from
// the cell where it stopped, so long chains of references need no deep recursion; the cells of an
// unwound chain wait for it, and a chain that comes back to a waiting cell is circular.
void EvalTop(Sheet& s, long key) {
  struct Frame {
    CellId id;
    std::vector<CellId> chain;
  };
  std::vector<Frame> work{{{s.id(), key}, {}}};
  while (!work.empty()) {
    Frame& f = work.back();
    // Releases the cells this frame left waiting, because it is about to re-evaluate them from its
    // own cell.
    for (const CellId& c : f.chain) g_pass->waiting.erase(c);
    f.chain.clear();
    CellId id = f.id;
    Sheet* sh = g_pass->book->sheetById(id.sheet);
    try {
      if (sh) CellValue(*sh, Sheet::RowOf(id.key), Sheet::ColOf(id.key));
      work.pop_back();
    } catch (const Deferred& d) {
      // Every cell on the unwound stack lost its evaluation, so it goes back to not started, and
      // the depth count restarts.
      std::vector<CellId> chain(g_pass->inProgress.begin(), g_pass->inProgress.end());
      g_pass->inProgress.clear();
      g_pass->depth = 0;
      // A hard-depth deferral, or a deferral at a cell already done, would make no progress. The
      // frame's own cell gets #VALUE! instead.
      if (d.cell.sheet < 0 || g_pass->done.count(d.cell)) {
        // A single formula too deep to evaluate: an error value.
        if (sh) sh->at(Sheet::RowOf(id.key), Sheet::ColOf(id.key)).value = Value::Err(xlErrValue);
        g_pass->done.insert(id);
        work.pop_back();
      } else {
        for (const CellId& c : chain) g_pass->waiting.insert(c);
        // The chain waits so that a cycle through it reads 0 rather than deferring forever.
        work.back().chain = std::move(chain);
        work.push_back({d.cell, {}});
      }
    }
  }
}

// Installs a fresh pass for its lifetime and restores the enclosing one, so that nested
// evaluations keep separate done sets.
struct PassScope {
  Pass pass;
  Pass* saved;
  explicit PassScope(Book* b) : saved(g_pass) {
    pass.book = b;
    g_pass = &pass;
  }
  ~PassScope() { g_pass = saved; }
};

}  // namespace

bool IsBuiltInFunction(const std::string& name) { return eval::BuiltIns().count(name) > 0; }

std::vector<std::string> BuiltInFunctionNames() {
  std::vector<std::string> out;
  for (const auto& [name, fn] : eval::BuiltIns()) out.push_back(name);
  return out;
}

// Evaluates a formula outside recalculation and returns its value without storing it in the given
// cell. There is no resumption here, so a deep chain gives #VALUE!, and an unknown function gives
// #NAME?.
Value Evaluate(const Formula& f, Sheet& sheet, int row, int col) {
  if (!f.root) return {};
  PassScope scope(sheet.book());
  try {
    return EvalCell(sheet, row, col, f);
  } catch (const Deferred&) {
    return Value::Err(xlErrValue);
  } catch (const Unevaluable&) {
    return Value::Err(xlErrName);
  }
}

void Book::recalcSheet(Sheet* s) {
  if (!s || !s->enableCalculation || s->kind() != Sheet::Worksheet) return;
  PassScope scope(this);
  // A formula on another sheet that these cells reference is also evaluated and stored, through
  // CellValue.
  for (auto& [key, cell] : s->cells_) {
    if (cell.formula) EvalTop(*s, key);
  }
  ++s->recalcCount;
}

void Book::recalc() {
  // One pass covers every sheet, so a cell that is reached both from its own sheet and from
  // another is evaluated once.
  PassScope scope(this);
  for (auto& s : sheets) {
    if (!s->enableCalculation || s->kind() != Sheet::Worksheet) continue;
    for (auto& [key, cell] : s->cells_) {
      if (cell.formula) EvalTop(*s, key);
    }
    ++s->recalcCount;
  }
  ++recalcCount;
}

namespace eval {
// Sign, digits with thousands separators, decimals, exponent, percent; no other text.
bool ParsePlainNumber(const std::string& t, double* out) {
  std::size_t i = 0;
  std::string s;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
  bool digits = false;
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == ',')) {
    if (t[i] != ',') s += t[i], digits = true;
    else if (!digits) return false;
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    s += t[i++];
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) s += t[i++], digits = true;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    s += t[i++];
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
    bool ed = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) s += t[i++], ed = true;
    if (!ed) return false;
  }
  bool percent = i < t.size() && t[i] == '%';
  if (percent) ++i;
  if (i != t.size()) return false;
  double d = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(d)) return false;
  *out = percent ? d / 100 : d;
  return true;
}
}  // namespace eval

namespace {
// m/d/yyyy, m/d/yy, with an optional time h:mm[:ss] [AM|PM]; or a time alone.
bool ParseDateTime(const std::string& t, double* out) {
  int m = 0, d = 0, y = 0, h = 0, mi = 0, sec = 0;
  bool hasDate = false, hasTime = false;
  std::string rest = t;
  auto num = [](const std::string& s, std::size_t& i, int& v) {
    std::size_t st = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - st < 5) ++i;
    if (i == st) return false;
    v = std::atoi(s.substr(st, i - st).c_str());
    return true;
  };
  std::size_t i = 0;
  std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    if (!num(rest, i, m) || i >= rest.size() || rest[i] != '/') return false;
    ++i;
    if (!num(rest, i, d) || i >= rest.size() || rest[i] != '/') return false;
    ++i;
    std::size_t ys = i;
    if (!num(rest, i, y)) return false;
    // Two-digit years 0 to 29 become 20xx and 30 to 99 become 19xx, so "3/5/24" is 2024-03-05.
    if (i - ys <= 2) y += y < 30 ? 2000 : 1900;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900 || y > 9999) return false;
    hasDate = true;
    while (i < rest.size() && rest[i] == ' ') ++i;
  }
  if (i < rest.size()) {
    if (!num(rest, i, h) || i >= rest.size() || rest[i] != ':') return false;
    ++i;
    if (!num(rest, i, mi)) return false;
    if (i < rest.size() && rest[i] == ':') {
      ++i;
      if (!num(rest, i, sec)) return false;
    }
    while (i < rest.size() && rest[i] == ' ') ++i;
    std::string ampm = win::UpperCaseName(rest.substr(i));
    if (ampm == "AM" || ampm == "PM") {
      if (h < 1 || h > 12) return false;
      // 12 PM stays 12 and 12 AM becomes 0.
      if (ampm == "PM" && h != 12) h += 12;
      if (ampm == "AM" && h == 12) h = 0;
      i = rest.size();
    }
    if (i != rest.size() || h > 23 || mi > 59 || sec > 59) return false;
    hasTime = true;
  }
  if (!hasDate && !hasTime) return false;
  double serial = 0;
  if (hasDate) {
    com::Date dt = com::Date::FromParts(y, m, d);
    int yy, mm, dd, a, b, c;
    // A day past its month's end comes back from the round trip with another month or day, so it
    // is rejected.
    if (!dt.ToParts(&yy, &mm, &dd, &a, &b, &c) || mm != m || dd != d) return false;  // 2/30
    serial = dt.serial;
  }
  serial += (h * 3600 + mi * 60 + sec) / 86400.0;
  *out = serial;
  return true;
}
}  // namespace

// Checks are tried in order: empty, leading apostrophe, number, logical value, error, date or
// time. Spaces are trimmed for the checks, but text that matches none of them is kept as typed. "
// 12 " gives 12, while "'12" gives the text "12".
Value TypedEntry(const std::string& text) {
  if (text.empty()) return {};
  if (text[0] == '\'') return Value::Str(text.substr(1));
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  double d = 0;
  if (ParsePlainNumber(t, &d)) return Value::Num(d);
  std::string up = win::UpperCaseName(t);
  if (up == "TRUE" || up == "FALSE") return Value::Bool(up == "TRUE");
  if (int e = ErrorFromText(up)) return Value::Err(e);
  if (ParseDateTime(t, &d)) return Value::Day(d);
  return Value::Str(text);
}

const char* ErrorText(int code) {
  switch (code) {
    case xlErrNull: return "#NULL!";
    case xlErrDiv0: return "#DIV/0!";
    case xlErrValue: return "#VALUE!";
    case xlErrRef: return "#REF!";
    case xlErrName: return "#NAME?";
    case xlErrNum: return "#NUM!";
    case xlErrNA: return "#N/A";
  }
  // Unknown codes show as #VALUE!.
  return "#VALUE!";
}

int ErrorFromText(const std::string& text) {
  for (int code : {xlErrNull, xlErrDiv0, xlErrValue, xlErrRef, xlErrName, xlErrNum, xlErrNA}) {
    if (win::NamesEqualNoCase(text, ErrorText(code))) return code;
  }
  // 0 means that no error text matched, and callers test it as false.
  return 0;
}

std::string DisplayText(const Value& v) {
  switch (v.kind) {
    case Value::Empty: return "";
    case Value::Text: return v.text;
    case Value::Boolean: return v.number ? "TRUE" : "FALSE";
    case Value::Error: return ErrorText(static_cast<int>(v.number));
    case Value::Number: {
      double r = v.number;
      // General format: ten significant digits, nine decimals below 1.
      if (r != 0 && std::fabs(r) < 1e11 && std::fabs(r) >= 1e-9) {
        double digits = std::fabs(r) < 1 ? 9 : 9 - std::floor(std::log10(std::fabs(r)));
        double scale = std::pow(10.0, digits);
        r = std::round(r * scale) / scale;
      }
      return com::FormatNumber(r);
    }
    case Value::Date: {
      int y, m, d, h, mi, s;
      com::Date dt{v.number};
      if (!dt.ToParts(&y, &m, &d, &h, &mi, &s)) return com::FormatNumber(v.number);
      std::string out;
      // The date part appears only from serial 1 on. The time shows hours and minutes only, even
      // though it appears when only the seconds are nonzero.
      if (v.number >= 1) out = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
      if (h || mi || s) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d:%02d", h, mi);
        out += (out.empty() ? "" : " ") + std::string(buf);
      }
      // A bare serial 0 with no time shows as 1/0/1900.
      return out.empty() ? "1/0/1900" : out;
    }
  }
  return "";
}

}  // namespace office::excel
