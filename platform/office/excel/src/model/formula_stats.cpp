// The statistical functions: MEDIAN, LARGE, SMALL, RANK, STDEV, STDEVP, VAR, VARP, AVERAGEA, MAXA,
// MINA, and SUBTOTAL.
#include <algorithm>
#include <cmath>
#include <functional>

#include "formula_eval_internal.h"

namespace office::excel::eval {

namespace {

// As CollectNumbers; all (the A functions) takes a reference's text as 0 and its logical values as
// 1 and 0 too.
bool Collect(const std::vector<Result>& args, std::vector<double>* out, Value* err, bool all) {
  // Each gives no way to stop early, so this flag makes every value after the first error a no-op
  // and that first error is the one reported.
  bool ok = true;
  Each(args, [&](const Value& v, bool direct) {
    if (!ok) return;
    double d = 0;
    int e = 0;
    // Values whose direct flag is false are, by the comment above, those read from a reference;
    // the flag and all together decide what counts.
    switch (v.kind) {
      case Value::Error:
        *err = v;
        ok = false;
        return;
      case Value::Number:
      case Value::Date: out->push_back(v.number); return;
      case Value::Boolean:
        // A logical typed straight into the call always counts, as 1 or 0; one read from a
        // reference counts only for the A functions.
        if (direct || all) out->push_back(v.number);
        return;
      case Value::Text:
        // Text from a reference becomes 0 for the A functions and is skipped otherwise; text typed
        // in directly must convert, so "3" gives 3 and "abc" gives #VALUE!.
        if (!direct) {
          if (all) out->push_back(0);
        } else if (ToNumber(v, &d, &e)) {
          out->push_back(d);
        } else {
          *err = Value::Err(xlErrValue);
          ok = false;
        }
        return;
      // Empty cells are skipped in every mode, so they never add to a count or a mean.
      case Value::Empty: return;
    }
  });
  return ok;
}

// The mean of an empty list would be 0/0, so callers check for an empty list first, as Variance
// and AVERAGEA do.
double Mean(const std::vector<double>& xs) {
  double s = 0;
  for (double x : xs) s += x;
  return s / static_cast<double>(xs.size());
}

// The variance of a sample (sample) or of a whole population.
Value Variance(const std::vector<double>& xs, bool sample, bool root) {
  // A sample needs two values and a population one, else #DIV/0!. For {2,4,6}: mean 4, squared
  // deviations 8, sample variance 8/2 = 4 (STDEV 2), population variance 8/3.
  if (xs.size() < (sample ? 2u : 1u)) return Value::Err(xlErrDiv0);
  double m = Mean(xs), ss = 0;
  for (double x : xs) ss += (x - m) * (x - m);
  double v = ss / static_cast<double>(xs.size() - (sample ? 1 : 0));
  return Value::Num(root ? std::sqrt(v) : v);
}

// Takes its own copy because sorting reorders it. For {1,8,3,2}: sorted 1,2,3,8, h = 2, even
// count, so (2+3)/2 = 2.5.
Value Median(std::vector<double> xs) {
  if (xs.empty()) return Value::Err(xlErrNum);
  std::sort(xs.begin(), xs.end());
  std::size_t h = xs.size() / 2;
  return Value::Num(xs.size() % 2 ? xs[h] : (xs[h - 1] + xs[h]) / 2);
}

enum class Stat { Median, Stdev, Stdevp, Var, Varp, AverageA, MaxA, MinA };

// One instantiation per Stat gives each function its own handler, and all is fixed at compile
// time.
template <Stat S>
Value Statistic(Evaluator& ev, const Node& n, const Values&) {
  constexpr bool all = S == Stat::AverageA || S == Stat::MaxA || S == Stat::MinA;
  if (n.args.empty()) return Value::Err(xlErrValue);
  std::vector<double> xs;
  Value err;
  if (!Collect(ev.All(n), &xs, &err, all)) return err;
  switch (S) {
    case Stat::Median: return Median(xs);
    case Stat::Stdev: return Variance(xs, true, true);
    case Stat::Stdevp: return Variance(xs, false, true);
    case Stat::Var: return Variance(xs, true, false);
    case Stat::Varp: return Variance(xs, false, false);
    // An empty list gives #DIV/0! for AVERAGEA but 0 for MAXA and MINA.
    case Stat::AverageA: return xs.empty() ? Value::Err(xlErrDiv0) : Value::Num(Mean(xs));
    case Stat::MaxA: return Value::Num(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
    case Stat::MinA: return Value::Num(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
  }
  return Value::Err(xlErrValue);
}

// LARGE and SMALL: the k-th (k truncated) of the numbers.
Value Kth(Evaluator& ev, const Node& n, bool largest) {
  if (n.args.size() != 2) return Value::Err(xlErrValue);
  std::vector<double> xs;
  Value err;
  // Only the first argument supplies numbers, with text and logicals from references ignored; the
  // second is k.
  if (!Collect({ev.Eval(*n.args[0])}, &xs, &err, false)) return err;
  double k = 0;
  int e = xlErrValue;
  if (!ToNumber(ev.Arg(n, 1), &k, &e)) return Value::Err(e);
  // The range is checked on the negated form so a NaN k also fails. k = 2.9 becomes 2; with three
  // numbers, k = 4 gives #NUM!.
  k = std::trunc(k);
  if (!(k >= 1 && k <= static_cast<double>(xs.size()))) return Value::Err(xlErrNum);
  std::size_t i = static_cast<std::size_t>(k) - 1;
  // nth_element only partly orders the list, enough for index i to hold the i-th largest (or
  // smallest). For {5,1,9,3} and k = 2, LARGE gives 5.
  if (largest) std::nth_element(xs.begin(), xs.begin() + static_cast<long>(i), xs.end(), std::greater<double>());
  else std::nth_element(xs.begin(), xs.begin() + static_cast<long>(i), xs.end());
  return Value::Num(xs[i]);
}

// RANK(number, reference[, order]): 1 and one more for each number of the reference above it (below
// it for an order other than 0); #N/A when the number is not among them.
Value Rank(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2 || n.args.size() > 3) return Value::Err(xlErrValue);
  double x = 0, order = 0;
  int e = xlErrValue;
  if (!ToNumber(ev.Arg(n, 0), &x, &e)) return Value::Err(e);
  Result ref = ev.Eval(*n.args[1]);
  // The second argument must be a reference; an error value passes through unchanged, anything
  // else is #VALUE!.
  if (!ref.isRef()) return ref.v.kind == Value::Error ? ref.v : Value::Err(xlErrValue);
  if (Given(n, 2) && !ToNumber(ev.Arg(n, 2), &order, &e)) return Value::Err(e);
  std::vector<double> xs;
  Value err;
  if (!Collect({ref}, &xs, &err, false)) return err;
  // The number must equal one of the reference's numbers exactly.
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) return Value::Err(xlErrNA);
  // Ties share a rank. For {10,20,20,30} and 20: order 0 counts one greater, rank 2; order 1
  // counts one smaller, rank 2.
  long before = std::count_if(xs.begin(), xs.end(), [&](double y) { return order == 0 ? y > x : y < x; });
  return Value::Num(static_cast<double>(before + 1));
}

// Searches the whole tree, so a SUBTOTAL nested anywhere inside another call also counts.
bool UsesSubtotal(const Node& n) {
  if (n.kind == Node::Func && n.text == "SUBTOTAL") return true;
  return std::any_of(n.args.begin(), n.args.end(), [](const auto& a) { return UsesSubtotal(*a); });
}

// SUBTOTAL(function, references...): 1 AVERAGE, 2 COUNT, 3 COUNTA, 4 MAX, 5 MIN, 6 PRODUCT,
// 7 STDEV, 8 STDEVP, 9 SUM, 10 VAR, 11 VARP of the cells, leaving out those whose formulas are
// subtotals themselves and the rows a filter hides; 101 to 111 leave out every hidden row.
Value Subtotal(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2) return Value::Err(xlErrValue);
  double f = 0;
  int e = xlErrValue;
  if (!ToNumber(ev.Arg(n, 0), &f, &e)) return Value::Err(e);
  // f is truncated only after this check. 109 becomes 9 with visibleOnly; 50 or 100.5 pass here
  // but fail the 1 to 11 test below.
  if (!(f >= 1 && f < 112)) return Value::Err(xlErrValue);
  int fn = static_cast<int>(std::trunc(f));
  const bool visibleOnly = fn > 100;
  if (visibleOnly) fn -= 100;
  if (fn < 1 || fn > 11) return Value::Err(xlErrValue);
  std::vector<double> xs;
  long long nonEmpty = 0;
  Value err;
  for (std::size_t i = 1; i < n.args.size(); ++i) {
    Result r = ev.Eval(*n.args[i]);
    if (!r.isRef()) return r.v.kind == Value::Error ? r.v : Value::Err(xlErrValue);
    for (const Rect& rect : r.rects) {
      // rowHidden is true for filtered rows as well, so 101 to 111 skip both kinds while 1 to 11
      // skip only filtered rows.
      EachCell(*r.sheet, rect, [&](int row, int col, const Value& v) {
        const Cell* c = r.sheet->cell(row, col);
        if ((c && c->formula && c->formula->root && UsesSubtotal(*c->formula->root)) ||
            (visibleOnly ? r.sheet->rowHidden(row) : r.sheet->rowFiltered(row)))
          return;
        // Any non-empty value, text and errors included, counts toward COUNTA.
        if (v.kind != Value::Empty) ++nonEmpty;
        if (v.kind == Value::Error && err.kind == Value::Empty) err = v;
        if (v.kind == Value::Number || v.kind == Value::Date) xs.push_back(v.number);
      });
    }
  }
  // COUNT and COUNTA return before the error check, so error cells in the range do not make them
  // fail.
  if (fn == 2) return Value::Num(static_cast<double>(xs.size()));
  if (fn == 3) return Value::Num(static_cast<double>(nonEmpty));
  if (err.kind == Value::Error) return err;
  double sum = 0, product = 1;
  for (double x : xs) sum += x, product *= x;
  switch (fn) {
    case 1: return xs.empty() ? Value::Err(xlErrDiv0) : Value::Num(sum / static_cast<double>(xs.size()));
    case 4: return Value::Num(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
    case 5: return Value::Num(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
    // With no numbers PRODUCT gives 0, not the empty product 1.
    case 6: return Value::Num(xs.empty() ? 0 : product);
    case 7: return Variance(xs, true, true);
    case 8: return Variance(xs, false, true);
    case 10: return Variance(xs, true, false);
    case 11: return Variance(xs, false, false);
    // Only 9 (SUM) reaches here; every other number from 1 to 11 has its own branch above.
    default: return Value::Num(sum);
  }
}

}  // namespace

bool CollectNumbers(const std::vector<Result>& args, std::vector<double>* out, Value* err) {
  return Collect(args, out, err, false);
}

// These handlers evaluate their own arguments from the node through the Evaluator and ignore the
// Values parameter.
void AddStatisticalFunctions(Functions& table) {
  table.insert({
      {"MEDIAN", {false, Statistic<Stat::Median>}},
      {"STDEV", {false, Statistic<Stat::Stdev>}},
      {"STDEVP", {false, Statistic<Stat::Stdevp>}},
      {"VAR", {false, Statistic<Stat::Var>}},
      {"VARP", {false, Statistic<Stat::Varp>}},
      {"AVERAGEA", {false, Statistic<Stat::AverageA>}},
      {"MAXA", {false, Statistic<Stat::MaxA>}},
      {"MINA", {false, Statistic<Stat::MinA>}},
      {"LARGE", {false, [](Evaluator& ev, const Node& n, const Values&) { return Kth(ev, n, true); }}},
      {"SMALL", {false, [](Evaluator& ev, const Node& n, const Values&) { return Kth(ev, n, false); }}},
      {"RANK", {false, [](Evaluator& ev, const Node& n, const Values&) { return Rank(ev, n); }}},
      {"SUBTOTAL", {false, [](Evaluator& ev, const Node& n, const Values&) { return Subtotal(ev, n); }}},
  });
}

}  // namespace office::excel::eval
