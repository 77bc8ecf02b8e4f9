// The common built-in functions: aggregates, logical, text and arithmetic.
#include <cmath>
#include <cstdlib>

#include "formula_eval_internal.h"
#include "vb/strings.h"

namespace office::excel::eval {

namespace {

// COUNT and COUNTA are answered before any error check, so an error among the arguments never
// makes them fail.
enum class Aggregate { Sum, Min, Max, Average, Count, CountA };

// Each feeds every value with a direct flag; booleans and text are taken only when direct, while
// numbers and dates are taken either way.
Value AggregateOf(const std::vector<Result>& args, Aggregate kind) {
  double sum = 0, lo = 0, hi = 0;
  long count = 0, counta = 0;
  int err = 0;
  Each(args, [&](const Value& v, bool direct) {
    // Every non-empty value raises counta, errors and text from references included.
    if (v.kind != Value::Empty) ++counta;
    double d = 0;
    if (v.kind == Value::Error) {
      // Only the first error met is kept and later given back.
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
    // The first number seeds both bounds, so MIN or MAX over no numbers gives 0; for 5 then 3, lo
    // = hi = 5, then lo becomes 3.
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
    // Average: for 2 and 4 this gives 6 / 2 = 3; with no numbers taken it is #DIV/0!.
    default: return count ? Value::Num(sum / static_cast<double>(count)) : Value::Err(xlErrDiv0);
  }
}

// With all true the walk is an AND starting from true; with all false it is an OR starting from
// false.
Value LogicalOf(const std::vector<Result>& args, bool all) {
  bool acc = all;
  bool any = false;
  int err = 0;
  Each(args, [&](const Value& v, bool direct) {
    // Blanks, and text reached without the direct flag, are passed over; direct text goes on to
    // ToBool.
    if (v.kind == Value::Empty || (!direct && v.kind == Value::Text)) return;
    bool b = false;
    // A value ToBool refuses is not counted; any error it wrote into err is returned after the
    // walk.
    if (!ToBool(v, &b, &err)) return;
    any = true;
    acc = all ? (acc && b) : (acc || b);
  });
  if (err) return Value::Err(err);
  // Arguments holding no logical value at all give #VALUE!.
  if (!any) return Value::Err(xlErrValue);
  return Value::Bool(acc);
}

// A function of one number; #VALUE! for other arguments.
template <double (*F)(double)>
Value OfNumber(Evaluator&, const Node&, const std::vector<Value>& vs) {
  double a = 0;
  // Exactly one argument that NumberAt converts; anything else is #VALUE!.
  return vs.size() == 1 && NumberAt(vs, 0, &a) ? Value::Num(F(a)) : Value::Err(xlErrValue);
}
double Abs(double x) { return std::fabs(x); }
double Floor(double x) { return std::floor(x); }

// A function of one text; #VALUE! for other arguments.
template <std::string (*F)(std::string)>
Value OfText(Evaluator&, const Node&, const std::vector<Value>& vs) {
  return vs.size() == 1 ? Value::Str(F(ToText(vs[0]))) : Value::Err(xlErrValue);
}
std::string Upper(std::string s) { return vb::UCase(s); }
std::string Lower(std::string s) { return vb::LCase(s); }
std::string Trim(std::string s) {
  std::string out;
  for (char c : s) {
    // Leading spaces are dropped and each run of spaces shrinks to one: "  a   b " becomes "a b "
    // here, and the loop below removes the last space. Only the space character is touched.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Positions and lengths count characters.
Value Side(const std::vector<Value>& vs, bool left) {
  if (vs.empty() || vs.size() > 2) return Value::Err(xlErrValue);
  std::string s = ToText(vs[0]);
  double k = 1;
  if (vs.size() == 2 && !NumberAt(vs, 1, &k)) return Value::Err(xlErrValue);
  // The negated test also turns NaN away.
  if (!(k >= 0)) return Value::Err(xlErrValue);
  // The cap keeps the cast to long in range for huge counts.
  long len = static_cast<long>(std::min<double>(k, 1e9));
  return Value::Str(left ? vb::Left(s, len) : vb::Right(s, len));
}

using Values = std::vector<Value>;
}  // namespace

// False past the end or when the value does not convert; the error code is dropped.
bool NumberAt(const Values& vs, std::size_t i, double* d) {
  int e = 0;
  return i < vs.size() && ToNumber(vs[i], d, &e);
}

// Fills the pointers in order for as many values as there are, leaving the rest at the caller's
// defaults; the count must lie between least and the number of pointers.
bool ReadNumbers(const Values& vs, std::size_t least, std::initializer_list<double*> out) {
  if (vs.size() < least || vs.size() > out.size()) return false;
  std::size_t i = 0;
  for (double* d : out) {
    if (i >= vs.size()) break;
    if (!NumberAt(vs, i++, d)) return false;
  }
  return true;
}

bool Given(const Node& call, std::size_t i) {
  // A Str node whose num is negative counts as not given.
  return i < call.args.size() && !(call.args[i]->kind == Node::Str && call.args[i]->num < 0);
}

void AddCommonFunctions(Functions& table) {
  // Entries flagged false ignore vs and reach their arguments through the evaluator, so IF and
  // IFERROR evaluate only the branch they return; entries flagged true read vs.
  table.insert({
      {"IF", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.empty() || n.args.size() > 3) return Value::Err(xlErrValue);
         bool b = false;
         int err = 0;
         // An error in the condition is returned as it stands.
         if (!ToBool(ev.Arg(n, 0), &b, &err)) return Value::Err(err);
         // A missing branch yields the condition's own boolean.
         if (b) return n.args.size() > 1 ? ev.Arg(n, 1) : Value::Bool(true);
         return n.args.size() > 2 ? ev.Arg(n, 2) : Value::Bool(false);
       }}},
      {"IFERROR", {false, [](Evaluator& ev, const Node& n, const Values&) {
         if (n.args.size() != 2) return Value::Err(xlErrValue);
         Value v = ev.Arg(n, 0);
         // The fallback is evaluated only when the first argument is an error.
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
      {"CONCATENATE", {true, [](Evaluator&, const Node&, const Values& vs) {
         std::string s;
         for (const Value& v : vs) s += ToText(v);
         return Value::Str(s);
       }}},
      {"NOT", {true, [](Evaluator&, const Node&, const Values& vs) {
         bool x = false;
         int err = 0;
         // The conversion's own error wins; a wrong count or a refusal without a code gives
         // #VALUE!.
         if (vs.size() != 1 || !ToBool(vs[0], &x, &err)) return Value::Err(err ? err : xlErrValue);
         return Value::Bool(!x);
       }}},
      {"ABS", {true, OfNumber<Abs>}},
      {"INT", {true, OfNumber<Floor>}},
      {"ROUND", {true, [](Evaluator&, const Node&, const Values& vs) {
         double a = 0, b = 0;
         if (vs.size() != 2 || !ReadNumbers(vs, 2, {&a, &b})) return Value::Err(xlErrValue);
         double r = RoundDecimal(a, b, Rounding::Nearest);
         // Rounding that ends in an infinite or NaN result gives #NUM!.
         return std::isfinite(r) ? Value::Num(r) : Value::Err(xlErrNum);
       }}},
      {"LEN", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.size() == 1 ? Value::Num(static_cast<double>(vb::Len(ToText(vs[0])))) : Value::Err(xlErrValue);
       }}},
      {"UPPER", {true, OfText<Upper>}},
      {"LOWER", {true, OfText<Lower>}},
      {"TRIM", {true, OfText<Trim>}},
      {"LEFT", {true, [](Evaluator&, const Node&, const Values& vs) { return Side(vs, true); }}},
      {"RIGHT", {true, [](Evaluator&, const Node&, const Values& vs) { return Side(vs, false); }}},
      {"MID", {true, [](Evaluator&, const Node&, const Values& vs) {
         double a = 0, b = 0;
         if (vs.size() != 3 || !NumberAt(vs, 1, &a) || !NumberAt(vs, 2, &b)) return Value::Err(xlErrValue);
         // The start is 1-based and must be at least 1, the length at least 0; both are capped at
         // 1e9 before the cast.
         if (!(a >= 1 && b >= 0)) return Value::Err(xlErrValue);
         return Value::Str(vb::Mid(ToText(vs[0]), static_cast<long>(std::min(a, 1e9)), static_cast<long>(std::min(b, 1e9))));
       }}},
  });
}

}  // namespace office::excel::eval
