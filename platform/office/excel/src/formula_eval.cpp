// The evaluator: values of formula trees, recalculation passes, and typed entries.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "com/variant.h"
#include "office/excel/formula.h"
#include "win/casefold.h"

namespace office::excel {

namespace {

constexpr int kMaxStack = 1500;  // nested evaluations before a pass unwinds and resumes deeper

struct CellId {
  int sheet;
  long key;
  bool operator<(const CellId& o) const { return sheet != o.sheet ? sheet < o.sheet : key < o.key; }
};

struct Deferred {
  CellId cell;
};

// One recalculation pass: which formula cells are done or being evaluated.
struct Pass {
  Book* book;
  std::set<CellId> done, inProgress, waiting;
  int depth = 0;
};
thread_local Pass* g_pass = nullptr;

struct Result {
  Result() = default;
  Result(Value value) : v(std::move(value)) {}  // NOLINT: implicit by design
  Value v;
  Sheet* sheet = nullptr;  // a reference
  std::vector<Rect> rects;
  bool isRef() const { return sheet != nullptr; }
};

Value CellValue(Sheet& s, int r, int c);

Value Scalar(const Result& r) {
  if (!r.isRef()) return r.v;
  if (r.rects.size() != 1 || r.rects[0].count() != 1) return Value::Err(xlErrValue);
  return CellValue(*r.sheet, r.rects[0].r1, r.rects[0].c1);
}

bool ToNumber(const Value& v, double* d, int* err) {
  switch (v.kind) {
    case Value::Empty: *d = 0; return true;
    case Value::Number:
    case Value::Date:
    case Value::Boolean: *d = v.number; return true;
    case Value::Error: *err = static_cast<int>(v.number); return false;
    case Value::Text: {
      Value t = TypedEntry(v.text);
      if (t.kind == Value::Number || t.kind == Value::Date) {
        *d = t.number;
        return true;
      }
      *err = xlErrValue;
      return false;
    }
  }
  return false;
}

std::string ToText(const Value& v) { return v.kind == Value::Empty ? std::string() : DisplayText(v); }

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

// Every value of the arguments, ranges cell by cell; direct arguments flagged.
void Each(const std::vector<Result>& args, const std::function<void(const Value&, bool direct)>& fn) {
  for (const auto& a : args) {
    if (!a.isRef()) {
      fn(a.v, true);
      continue;
    }
    for (const Rect& r : a.rects) {
      if (r.count() > static_cast<long long>(a.sheet->cells().size())) {
        // A large area: only the cells that exist (empty ones add nothing).
        std::vector<long> keys;
        for (const auto& [key, cell] : a.sheet->cells()) {
          if (r.contains(Sheet::RowOf(key), Sheet::ColOf(key))) keys.push_back(key);
        }
        for (long key : keys) fn(CellValue(*a.sheet, Sheet::RowOf(key), Sheet::ColOf(key)), false);
        continue;
      }
      for (int row = r.r1; row <= r.r2; ++row)
        for (int col = r.c1; col <= r.c2; ++col) fn(CellValue(*a.sheet, row, col), false);
    }
  }
}

class Evaluator {
 public:
  Evaluator(Sheet& sheet, int row, int col) : sheet_(sheet), row_(row), col_(col) {}

  Result Eval(const Node& n) {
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
      case Node::Str: return Result(n.num < 0 ? Value() : Value::Str(n.text));
      case Node::Bool: return Result(Value::Bool(n.num != 0));
      case Node::Err: return Result(Value::Err(static_cast<int>(n.num)));
      case Node::Paren: return Eval(*n.args[0]);
      case Node::Reference: {
        if (n.ref.bad) return Result(Value::Err(xlErrRef));
        Sheet* s = n.ref.sheet ? sheet_.book()->sheetById(n.ref.sheet) : &sheet_;
        if (!s) return Result(Value::Err(xlErrRef));
        Result r;
        r.sheet = s;
        r.rects.push_back(n.ref.rect());
        return r;
      }
      case Node::NameRef: {
        DefinedName* dn = sheet_.book()->lookup(n.text, sheet_.id());
        if (!dn || !dn->refersTo || !dn->refersTo->root) return Result(Value::Err(xlErrName));
        // a name of a constant ="text", =1, =TRUE
        const Node& c = *dn->refersTo->root;
        if (c.kind == Node::Str && c.num >= 0) return Result(Value::Str(c.text));
        if (c.kind == Node::Num) return Result(Value::Num(c.num));
        if (c.kind == Node::Bool) return Result(Value::Bool(c.num != 0));
        if (c.kind == Node::Err) return Result(Value::Err(static_cast<int>(c.num)));
        std::vector<std::pair<Sheet*, Rect>> areas;
        if (!FormulaAreas(*dn->refersTo, *sheet_.book(), &sheet_, &areas)) {
          return Result(Value::Err(xlErrName));
        }
        Result r;
        for (auto& [s, rect] : areas) {
          if (r.sheet && s != r.sheet) return Result(Value::Err(xlErrValue));
          r.sheet = s;
          r.rects.push_back(rect);
        }
        return r;
      }
      case Node::Union: {
        Result a = Eval(*n.args[0]), b = Eval(*n.args[1]);
        if (!a.isRef() || !b.isRef() || a.sheet != b.sheet) return Result(Value::Err(xlErrValue));
        a.rects.insert(a.rects.end(), b.rects.begin(), b.rects.end());
        return a;
      }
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
      case Node::Binary: return Result(Binary(n));
      case Node::Func: return Result(Func(n));
    }
    return Result(Value::Err(xlErrValue));
  }

  // The value of a call's argument i (empty when absent), and every argument as evaluated (ranges
  // as references).
  Value Arg(const Node& n, std::size_t i) { return i < n.args.size() ? Scalar(Eval(*n.args[i])) : Value(); }
  std::vector<Result> All(const Node& n) {
    std::vector<Result> out;
    for (auto& a : n.args) out.push_back(Eval(*a));
    return out;
  }

 private:
  Sheet& sheet_;
  [[maybe_unused]] int row_, col_;  // the cell being evaluated

  Value Binary(const Node& n);
  Value Func(const Node& n);
};

Value Evaluator::Binary(const Node& n) {
  Value a = Scalar(Eval(*n.args[0]));
  Value b = Scalar(Eval(*n.args[1]));
  const std::string& op = n.text;
  if (a.kind == Value::Error) return a;
  if (b.kind == Value::Error) return b;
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
    r = std::pow(x, y);
  }
  if (!std::isfinite(r)) return Value::Err(xlErrNum);
  return Value::Num(r);
}

// --- the built-in functions: one table gives the evaluator its functions and the parser the names
// it upper-cases (IsBuiltInFunction)

// Function names are ASCII: compared without a folded copy.
struct IgnoringCase {
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  }
};

struct BuiltIn {
  // Plain: the arguments are evaluated to values first, and the first error among them is the
  // result; else the function takes its arguments from the call itself (lazily, or ranges whole).
  bool plain;
  Value (*fn)(Evaluator& ev, const Node& call, const std::vector<Value>& values);
};

enum class Aggregate { Sum, Min, Max, Average, Count, CountA };

Value AggregateOf(const std::vector<Result>& args, Aggregate kind) {
  double sum = 0, lo = 0, hi = 0;
  long count = 0, counta = 0;
  int err = 0;
  Each(args, [&](const Value& v, bool direct) {
    if (v.kind != Value::Empty) ++counta;
    double d = 0;
    if (v.kind == Value::Error) {
      if (!err) err = static_cast<int>(v.number);
      return;
    }
    if (v.kind == Value::Number || v.kind == Value::Date || (direct && v.kind == Value::Boolean)) {
      d = v.number;
    } else if (direct && v.kind == Value::Text) {
      int e = 0;
      if (!ToNumber(v, &d, &e)) {
        if (!err) err = e;
        return;
      }
    } else {
      return;
    }
    if (count == 0) lo = hi = d;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    sum += d;
    ++count;
  });
  switch (kind) {
    case Aggregate::CountA: return Value::Num(static_cast<double>(counta));
    case Aggregate::Count: return Value::Num(static_cast<double>(count));
    default: break;
  }
  if (err) return Value::Err(err);
  switch (kind) {
    case Aggregate::Sum: return Value::Num(sum);
    case Aggregate::Min: return Value::Num(lo);
    case Aggregate::Max: return Value::Num(hi);
    default: return count ? Value::Num(sum / static_cast<double>(count)) : Value::Err(xlErrDiv0);
  }
}

Value LogicalOf(const std::vector<Result>& args, bool all) {
  bool acc = all;
  bool any = false;
  int err = 0;
  Each(args, [&](const Value& v, bool direct) {
    if (v.kind == Value::Empty || (!direct && v.kind == Value::Text)) return;
    bool b = false;
    if (!ToBool(v, &b, &err)) return;
    any = true;
    acc = all ? (acc && b) : (acc || b);
  });
  if (err) return Value::Err(err);
  if (!any) return Value::Err(xlErrValue);
  return Value::Bool(acc);
}

// IS functions: the one argument's kind, its error value included.
Value IsOf(Evaluator& ev, const Node& n, bool (*test)(const Value&)) {
  if (n.args.size() != 1) return Value::Err(xlErrValue);
  return Value::Bool(test(ev.Arg(n, 0)));
}

bool NumberAt(const std::vector<Value>& vs, std::size_t i, double* d) {
  int e = 0;
  return i < vs.size() && ToNumber(vs[i], d, &e);
}

// A function of one number; #VALUE! for other arguments.
template <double (*F)(double)>
Value OfNumber(Evaluator&, const Node&, const std::vector<Value>& vs) {
  double a = 0;
  return vs.size() == 1 && NumberAt(vs, 0, &a) ? Value::Num(F(a)) : Value::Err(xlErrValue);
}
double Abs(double x) { return std::fabs(x); }
double Floor(double x) { return std::floor(x); }

// A function of one text; #VALUE! for other arguments.
template <std::string (*F)(std::string)>
Value OfText(Evaluator&, const Node&, const std::vector<Value>& vs) {
  return vs.size() == 1 ? Value::Str(F(ToText(vs[0]))) : Value::Err(xlErrValue);
}
std::string Upper(std::string s) { return win::UpperCaseName(s); }
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Trim(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Value Side(const std::vector<Value>& vs, bool left) {
  if (vs.empty() || vs.size() > 2) return Value::Err(xlErrValue);
  std::string s = ToText(vs[0]);
  double k = 1;
  if (vs.size() == 2 && !NumberAt(vs, 1, &k)) return Value::Err(xlErrValue);
  if (k < 0) return Value::Err(xlErrValue);
  std::size_t len = std::min<std::size_t>(s.size(), static_cast<std::size_t>(k));
  return Value::Str(left ? s.substr(0, len) : s.substr(s.size() - len));
}

using Values = std::vector<Value>;

const std::map<std::string, BuiltIn, IgnoringCase>& BuiltIns() {
  static const std::map<std::string, BuiltIn, IgnoringCase> table{
      {"IF", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.empty() || n.args.size() > 3) return Value::Err(xlErrValue);
         bool b = false;
         int err = 0;
         if (!ToBool(ev.Arg(n, 0), &b, &err)) return Value::Err(err);
         if (b) return n.args.size() > 1 ? ev.Arg(n, 1) : Value::Bool(true);
         return n.args.size() > 2 ? ev.Arg(n, 2) : Value::Bool(false);
       }}},
      {"IFERROR", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 2) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         return v.kind == Value::Error ? ev.Arg(n, 1) : v;
       }}},
      {"SUM", {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::Sum); }}},
      {"MIN", {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::Min); }}},
      {"MAX", {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::Max); }}},
      {"AVERAGE",
       {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::Average); }}},
      {"COUNT", {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::Count); }}},
      {"COUNTA",
       {false, [](Evaluator& ev, const Node& n, const Values&) { return AggregateOf(ev.All(n), Aggregate::CountA); }}},
      {"AND", {false, [](Evaluator& ev, const Node& n, const Values&) { return LogicalOf(ev.All(n), true); }}},
      {"OR", {false, [](Evaluator& ev, const Node& n, const Values&) { return LogicalOf(ev.All(n), false); }}},
      {"ISBLANK", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Empty; });
       }}},
      {"ISERROR", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Error; });
       }}},
      {"ISNUMBER", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Number || v.kind == Value::Date; });
       }}},
      {"ISTEXT", {false, [](Evaluator& ev, const Node& n, const Values&) {
         return IsOf(ev, n, [](const Value& v) { return v.kind == Value::Text; });
       }}},
      {"CONCATENATE", {true, [](Evaluator&, const Node&, const Values& vs) {
         std::string s;
         for (const Value& v : vs) s += ToText(v);
         return Value::Str(s);
       }}},
      {"NOT", {true, [](Evaluator&, const Node&, const Values& vs) {
         bool x = false;
         int err = 0;
         if (vs.size() != 1 || !ToBool(vs[0], &x, &err)) return Value::Err(err ? err : xlErrValue);
         return Value::Bool(!x);
       }}},
      {"ABS", {true, OfNumber<Abs>}},
      {"INT", {true, OfNumber<Floor>}},
      {"ROUND", {true, [](Evaluator&, const Node&, const Values& vs) {
         double a = 0, b = 0;
         if (vs.size() != 2 || !NumberAt(vs, 0, &a) || !NumberAt(vs, 1, &b)) return Value::Err(xlErrValue);
         double m = std::pow(10.0, std::trunc(b));
         return Value::Num(std::round(a * m) / m);
       }}},
      {"LEN", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.size() == 1 ? Value::Num(static_cast<double>(ToText(vs[0]).size())) : Value::Err(xlErrValue);
       }}},
      {"UPPER", {true, OfText<Upper>}},
      {"LOWER", {true, OfText<Lower>}},
      {"TRIM", {true, OfText<Trim>}},
      {"LEFT", {true, [](Evaluator&, const Node&, const Values& vs) { return Side(vs, true); }}},
      {"RIGHT", {true, [](Evaluator&, const Node&, const Values& vs) { return Side(vs, false); }}},
      {"MID", {true, [](Evaluator&, const Node&, const Values& vs) {
         double a = 0, b = 0;
         if (vs.size() != 3 || !NumberAt(vs, 1, &a) || !NumberAt(vs, 2, &b)) return Value::Err(xlErrValue);
         std::string s = ToText(vs[0]);
         if (a < 1 || b < 0) return Value::Err(xlErrValue);
         std::size_t start = static_cast<std::size_t>(a) - 1;
         return Value::Str(start >= s.size() ? std::string() : s.substr(start, static_cast<std::size_t>(b)));
       }}},
  };
  return table;
}

// A built-in function, else a workbook's own (its arguments' first error is the result), else #NAME?.
Value Evaluator::Func(const Node& n) {
  auto it = BuiltIns().find(n.text);
  std::vector<Value> vs;
  if (it == BuiltIns().end() || it->second.plain) {
    for (std::size_t i = 0; i < n.args.size(); ++i) {
      vs.push_back(Arg(n, i));
      if (vs.back().kind == Value::Error) return vs.back();
    }
  }
  if (it != BuiltIns().end()) return it->second.fn(*this, n, vs);
  Value out;
  const Book* book = sheet_.book();
  if (book && book->userFunction && book->userFunction(n.text, vs, &out)) return out;
  return Value::Err(xlErrName);
}

Value EvalCell(Sheet& s, int r, int c, const Formula& f) {
  Evaluator e(s, r, c);
  Value v = Scalar(e.Eval(*f.root));
  if (v.kind == Value::Empty) return Value::Num(0);  // a formula shows 0 for an empty cell
  return v;
}

Value CellValue(Sheet& s, int r, int c) {
  const Cell* cell = s.cell(r, c);
  if (!cell) return {};
  if (!cell->formula || !g_pass || !s.enableCalculation) return cell->value;
  CellId id{s.id(), Sheet::Key(r, c)};
  if (g_pass->done.count(id)) return cell->value;
  if (g_pass->inProgress.count(id) || g_pass->waiting.count(id)) return Value::Num(0);  // circular
  if (g_pass->depth > kMaxStack / 2) throw Deferred{id};
  g_pass->inProgress.insert(id);
  Value v = EvalCell(s, r, c, *cell->formula);
  g_pass->inProgress.erase(id);
  g_pass->done.insert(id);
  s.at(r, c).value = v;
  return v;
}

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
    for (const CellId& c : f.chain) g_pass->waiting.erase(c);
    f.chain.clear();
    CellId id = f.id;
    Sheet* sh = g_pass->book->sheetById(id.sheet);
    try {
      if (sh) CellValue(*sh, Sheet::RowOf(id.key), Sheet::ColOf(id.key));
      work.pop_back();
    } catch (const Deferred& d) {
      std::vector<CellId> chain(g_pass->inProgress.begin(), g_pass->inProgress.end());
      g_pass->inProgress.clear();
      g_pass->depth = 0;
      if (d.cell.sheet < 0 || g_pass->done.count(d.cell)) {
        // A single formula too deep to evaluate: an error value.
        if (sh) sh->at(Sheet::RowOf(id.key), Sheet::ColOf(id.key)).value = Value::Err(xlErrValue);
        g_pass->done.insert(id);
        work.pop_back();
      } else {
        for (const CellId& c : chain) g_pass->waiting.insert(c);
        work.back().chain = std::move(chain);
        work.push_back({d.cell, {}});
      }
    }
  }
}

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

bool IsBuiltInFunction(const std::string& name) { return BuiltIns().count(name) > 0; }

std::vector<std::string> BuiltInFunctionNames() {
  std::vector<std::string> out;
  for (const auto& [name, fn] : BuiltIns()) out.push_back(name);
  return out;
}

Value Evaluate(const Formula& f, Sheet& sheet, int row, int col) {
  if (!f.root) return {};
  PassScope scope(sheet.book());
  try {
    return EvalCell(sheet, row, col, f);
  } catch (const Deferred&) {
    return Value::Err(xlErrValue);
  }
}

void Book::recalcSheet(Sheet* s) {
  if (!s || !s->enableCalculation || s->kind() != Sheet::Worksheet) return;
  PassScope scope(this);
  for (auto& [key, cell] : s->cells_) {
    if (cell.formula) EvalTop(*s, key);
  }
  ++s->recalcCount;
}

void Book::recalc() {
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

namespace {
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
    if (!dt.ToParts(&yy, &mm, &dd, &a, &b, &c) || mm != m || dd != d) return false;  // 2/30
    serial = dt.serial;
  }
  serial += (h * 3600 + mi * 60 + sec) / 86400.0;
  *out = serial;
  return true;
}
}  // namespace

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
  return "#VALUE!";
}

int ErrorFromText(const std::string& text) {
  for (int code : {xlErrNull, xlErrDiv0, xlErrValue, xlErrRef, xlErrName, xlErrNum, xlErrNA}) {
    if (win::NamesEqualNoCase(text, ErrorText(code))) return code;
  }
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
      if (v.number >= 1) out = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
      if (h || mi || s) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d:%02d", h, mi);
        out += (out.empty() ? "" : " ") + std::string(buf);
      }
      return out.empty() ? "1/0/1900" : out;
    }
  }
  return "";
}

}  // namespace office::excel
