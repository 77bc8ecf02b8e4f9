// Criteria and patterns: the wildcards of text patterns, the criteria of SUMIF and COUNTIF (">5",
// "<>x", "=", "a*"), and COUNTBLANK.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "formula_eval_internal.h"
#include "win/casefold.h"
#include "win/utf8_text.h"

namespace office::excel::eval {

std::vector<std::string> Characters(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = win::Utf8CharLength(s, i);
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

namespace {

// A pattern's tokens: any run (*), one character (?), or a character as it is.
struct Token {
  enum Kind { Run, One, Char } kind;
  std::string ch;  // upper-cased
};

std::vector<Token> Tokens(std::string_view pattern) {
  std::vector<Token> out;
  std::vector<std::string> cs = Characters(pattern);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (cs[i] == "~" && i + 1 < cs.size() && (cs[i + 1] == "*" || cs[i + 1] == "?" || cs[i + 1] == "~")) {
      out.push_back({Token::Char, cs[++i]});
    } else if (cs[i] == "*") {
      out.push_back({Token::Run, ""});
    } else if (cs[i] == "?") {
      out.push_back({Token::One, ""});
    } else {
      out.push_back({Token::Char, win::UpperCaseName(cs[i])});
    }
  }
  return out;
}

std::vector<std::string> Folded(std::string_view text) {
  std::vector<std::string> out = Characters(text);
  for (std::string& c : out) c = win::UpperCaseName(c);
  return out;
}

// The tokens against the characters from `from` to the end; a run goes back to the last * when a
// later token fails.
bool Matches(const std::vector<Token>& p, const std::vector<std::string>& t, std::size_t from) {
  std::size_t pi = 0, ti = from, star = std::string::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi].kind == Token::One || (p[pi].kind == Token::Char && p[pi].ch == t[ti]))) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi].kind == Token::Run) {
      star = pi++;
      mark = ti;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == Token::Run) ++pi;
  return pi == p.size();
}

}  // namespace

bool WildMatch(std::string_view pattern, std::string_view text) {
  return Matches(Tokens(pattern), Folded(text), 0);
}

long WildFind(std::string_view pattern, std::string_view text, long from) {
  std::vector<Token> p = Tokens(pattern);
  p.push_back({Token::Run, ""});  // the rest of the text after what is found
  std::vector<std::string> t = Folded(text);
  for (long i = std::max(0L, from); i < static_cast<long>(t.size()); ++i) {
    if (Matches(p, t, static_cast<std::size_t>(i))) return i;
  }
  return -1;
}

namespace {

// A criterion: a value with =, <>, <, <=, > or >=. A text criterion that reads as a number also
// matches the texts written as it; "=" alone matches empty cells, "" empty cells and empty texts.
struct Criterion {
  enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
  Value operand;
  std::string written;  // the operand as the criterion's text had it
  bool fromText = false;
  bool emptyToo = false;  // "": empty texts as well as empty cells

  explicit Criterion(const Value& c) {
    if (c.kind != Value::Text) {
      operand = c.kind == Value::Empty ? Value::Num(0) : c;
      if (operand.kind == Value::Date) operand.kind = Value::Number;
      return;
    }
    fromText = true;
    std::string s = c.text;
    static const std::pair<const char*, Op> ops[] = {{"<=", Le}, {">=", Ge}, {"<>", Ne}, {"<", Lt}, {">", Gt}, {"=", Eq}};
    bool hasOp = false;
    for (const auto& [t, o] : ops) {
      if (s.compare(0, std::char_traits<char>::length(t), t) == 0) {
        op = o;
        s.erase(0, std::char_traits<char>::length(t));
        hasOp = true;
        break;
      }
    }
    written = s;
    double d = 0;
    std::string up = win::UpperCaseName(s);
    if (s.empty()) {
      operand = Value();
      emptyToo = !hasOp;
    } else if (NumberFromText(s, &d)) {
      operand = Value::Num(d);
    } else if (up == "TRUE" || up == "FALSE") {
      operand = Value::Bool(up == "TRUE");
    } else if (int e = ErrorFromText(up)) {
      operand = Value::Err(e);
    } else {
      operand = Value::Str(s);
    }
  }

  bool Equal(const Value& x) const {
    switch (operand.kind) {
      case Value::Empty: return x.kind == Value::Empty || (emptyToo && x.kind == Value::Text && x.text.empty());
      case Value::Number:
        if (x.kind == Value::Text) return fromText && win::NamesEqualNoCase(x.text, written);
        return (x.kind == Value::Number || x.kind == Value::Date) && Same(x.number, operand.number);
      case Value::Boolean:
        if (x.kind == Value::Text) return fromText && win::NamesEqualNoCase(x.text, written);
        return x.kind == Value::Boolean && x.number == operand.number;
      case Value::Error: return x.kind == Value::Error && x.number == operand.number;
      case Value::Text: return x.kind == Value::Text && WildMatch(operand.text, x.text);
      case Value::Date: break;
    }
    return false;
  }

  // Numbers are ordered among numbers, texts among texts (ignoring case), logical values among
  // their own; an empty operand orders texts after "".
  bool Ordered(const Value& x) const {
    Value y = operand.kind == Value::Empty ? Value::Str("") : operand;
    bool numbers = y.kind == Value::Number && (x.kind == Value::Number || x.kind == Value::Date);
    if (!numbers && !(y.kind == Value::Text && x.kind == Value::Text) &&
        !(y.kind == Value::Boolean && x.kind == Value::Boolean))
      return false;
    int c = Compare(x, y);
    switch (op) {
      case Lt: return c < 0;
      case Le: return c <= 0;
      case Gt: return c > 0;
      case Ge: return c >= 0;
      default: return false;
    }
  }

  bool operator()(const Value& x) const {
    if (op == Eq) return Equal(x);
    if (op == Ne) return !Equal(x);
    return Ordered(x);
  }

  static bool Same(double a, double b) {
    return a == b || std::fabs(a - b) <= std::fabs(a) * 3.5e-15;
  }
};

// The single area of a reference argument; false with the error to give.
bool AreaArg(Evaluator& ev, const Node& n, std::size_t i, Sheet** sheet, Rect* rect, Value* err) {
  Result r = ev.Eval(*n.args[i]);
  if (!r.isRef()) {
    *err = r.v.kind == Value::Error ? r.v : Value::Err(xlErrValue);
    return false;
  }
  if (r.rects.size() != 1) {
    *err = Value::Err(xlErrValue);
    return false;
  }
  *sheet = r.sheet;
  *rect = r.rects[0];
  return true;
}

// COUNTIF(range, criterion) and COUNTBLANK(range) (no criterion): the cells of a large area that do
// not exist are empty.
Value CountOf(Evaluator& ev, const Node& n, bool blank) {
  if (n.args.size() != (blank ? 1u : 2u)) return Value::Err(xlErrValue);
  Sheet* s = nullptr;
  Rect r;
  Value err;
  if (!AreaArg(ev, n, 0, &s, &r, &err)) return err;
  Value c = blank ? Value::Str("") : ev.Arg(n, 1);
  if (c.kind == Value::Error) return c;
  Criterion match(c);
  long long count = 0;
  long long seen = EachCell(*s, r, [&](int, int, const Value& v) { count += match(v) ? 1 : 0; });
  if (match(Value())) count += r.count() - seen;
  return Value::Num(static_cast<double>(count));
}

// SUMIF(range, criterion[, sum range]): the sum range takes the range's size from its first cell.
Value SumIf(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2 || n.args.size() > 3) return Value::Err(xlErrValue);
  Sheet *s = nullptr, *ss = nullptr;
  Rect r, sr;
  Value err;
  if (!AreaArg(ev, n, 0, &s, &r, &err)) return err;
  Value c = ev.Arg(n, 1);
  if (c.kind == Value::Error) return c;
  if (Given(n, 2)) {
    if (!AreaArg(ev, n, 2, &ss, &sr, &err)) return err;
    sr.r2 = std::min(GridRows(), sr.r1 + r.rows() - 1);
    sr.c2 = std::min(GridColumns(), sr.c1 + r.cols() - 1);
  } else {
    ss = s;
    sr = r;
  }
  Criterion match(c);
  // the places where a cell of either area exists; elsewhere both are empty and add nothing
  std::set<std::pair<int, int>> at;
  EachCell(*s, r, [&](int row, int col, const Value&) { at.insert({row - r.r1, col - r.c1}); });
  EachCell(*ss, sr, [&](int row, int col, const Value&) { at.insert({row - sr.r1, col - sr.c1}); });
  double sum = 0;
  for (const auto& [i, j] : at) {
    if (i >= r.rows() || j >= r.cols() || !match(CellValue(*s, r.r1 + i, r.c1 + j))) continue;
    if (i >= sr.rows() || j >= sr.cols()) continue;
    Value v = CellValue(*ss, sr.r1 + i, sr.c1 + j);
    if (v.kind == Value::Error) return v;
    if (v.kind == Value::Number || v.kind == Value::Date) sum += v.number;
  }
  return Value::Num(sum);
}

}  // namespace

void AddCriteriaFunctions(Functions& table) {
  table.insert({
      {"COUNTIF", {false, [](Evaluator& ev, const Node& n, const Values&) { return CountOf(ev, n, false); }}},
      {"COUNTBLANK", {false, [](Evaluator& ev, const Node& n, const Values&) { return CountOf(ev, n, true); }}},
      {"SUMIF", {false, [](Evaluator& ev, const Node& n, const Values&) { return SumIf(ev, n); }}},
  });
}

}  // namespace office::excel::eval
