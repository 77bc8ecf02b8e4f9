// The financial functions: PMT, IPMT, PPMT, PV, FV, NPER, RATE, NPV, IRR, and the depreciation of
// SLN, SYD and DDB. Money paid out is negative, money received positive; type 1 pays at the start
// of each period, 0 at its end.
#include <cmath>

#include "formula_eval_internal.h"

namespace office::excel::eval {

namespace {

// Every function below returns through this, so an overflow, a division by zero or a NaN becomes
// #NUM! and never an infinite or NaN cell value.
Value Num(double r) { return std::isfinite(r) ? Value::Num(r) : Value::Err(xlErrNum); }

// (1 + rate)^n - 1, exact for small rates too.
double Growth(double rate, double n) { return std::expm1(n * std::log1p(rate)); }

// The payment that clears pv to fv over nper periods. Here g + 1 is (1 + rate)^nper. Example: rate
// 0.1, nper 2, pv 100, fv 0, end of period gives g 0.21 and -12.1 / 0.21 = -57.62. Paid at the
// start of each period, the divisor gains 1.1 and the result is -52.38.
double Payment(double rate, double nper, double pv, double fv, bool start) {
  // At rate 0 the payments earn nothing and simply add up. The callers reject nper 0 before this
  // divides by it.
  if (rate == 0) return -(pv + fv) / nper;
  double g = Growth(rate, nper);
  return -(rate * (fv + pv * (g + 1))) / ((1 + (start ? rate : 0)) * g);
}

// The balance after nper periods: pv grown by (1 + rate)^nper, plus the payments grown by the
// annuity factor g / rate. Example: rate 0.1, nper 2, pmt -10, pv 0 gives 21.
double FutureValue(double rate, double nper, double pmt, double pv, bool start) {
  if (rate == 0) return -(pv + pmt * nper);
  double g = Growth(rate, nper);
  return -(pv * (g + 1) + pmt * (1 + (start ? rate : 0)) * g / rate);
}

// Solves the same balance for pv: fv and the grown payments are discounted back by (1 +
// rate)^nper.
double PresentValue(double rate, double nper, double pmt, double fv, bool start) {
  if (rate == 0) return -(fv + pmt * nper);
  double g = Growth(rate, nper);
  return -(fv + pmt * (1 + (start ? rate : 0)) * g / rate) / (g + 1);
}

// PMT(rate, nper, pv[, fv[, type]]).
Value Pmt(const Values& vs) {
  double rate = 0, nper = 0, pv = 0, fv = 0, type = 0;
  if (!ReadNumbers(vs, 3, {&rate, &nper, &pv, &fv, &type})) return Value::Err(xlErrValue);
  if (nper == 0) return Value::Err(xlErrNum);
  return Num(Payment(rate, nper, pv, fv, type != 0));
}

// IPMT(rate, per, nper, pv[, fv[, type]]) and PPMT: the interest and the principal of a payment.
Value PaymentShare(const Values& vs, bool interest) {
  double rate = 0, per = 0, nper = 0, pv = 0, fv = 0, type = 0;
  if (!ReadNumbers(vs, 4, {&rate, &per, &nper, &pv, &fv, &type})) return Value::Err(xlErrValue);
  // per must lie within 1..nper, which also rejects any nper below 1.
  if (per < 1 || per > nper || nper == 0) return Value::Err(xlErrNum);
  const bool start = type != 0;
  double pmt = Payment(rate, nper, pv, fv, start);
  double ipmt = 0;
  // The interest is rate times the balance left after per - 1 periods. Example: pv 100 at 10% over
  // 2 periods, per 1: that balance is -100, so IPMT is -10 and PPMT is -57.62 + 10 = -47.62. A
  // first payment made at the start of a period carries no interest, so IPMT stays 0.
  if (rate != 0 && !(start && per < 2)) {
    ipmt = FutureValue(rate, per - 1, pmt, pv, start) * rate;
    if (start) ipmt /= 1 + rate;
  }
  return Num(interest ? ipmt : pmt - ipmt);
}

Value Pv(const Values& vs) {
  double rate = 0, nper = 0, pmt = 0, fv = 0, type = 0;
  if (!ReadNumbers(vs, 3, {&rate, &nper, &pmt, &fv, &type})) return Value::Err(xlErrValue);
  // Growth takes log1p(rate), which is -inf at -1 and NaN below it.
  if (rate <= -1) return Value::Err(xlErrNum);
  return Num(PresentValue(rate, nper, pmt, fv, type != 0));
}

Value Fv(const Values& vs) {
  double rate = 0, nper = 0, pmt = 0, pv = 0, type = 0;
  if (!ReadNumbers(vs, 3, {&rate, &nper, &pmt, &pv, &type})) return Value::Err(xlErrValue);
  if (rate <= -1) return Value::Err(xlErrNum);
  return Num(FutureValue(rate, nper, pmt, pv, type != 0));
}

// NPER(rate, pmt, pv[, fv[, type]]).
Value Nper(const Values& vs) {
  double rate = 0, pmt = 0, pv = 0, fv = 0, type = 0;
  if (!ReadNumbers(vs, 3, {&rate, &pmt, &pv, &fv, &type})) return Value::Err(xlErrValue);
  // At rate 0 the count is linear; a zero payment then never reaches the balance.
  if (rate == 0) return pmt == 0 ? Value::Err(xlErrNum) : Num(-(pv + fv) / pmt);
  if (rate <= -1) return Value::Err(xlErrNum);
  double p = pmt * (1 + (type != 0 ? rate : 0));
  // Solves (1 + rate)^n = q. Example: rate 0.1, pmt -57.62, pv 100, fv 0 gives q = 57.62 / 47.62 =
  // 1.21, and log 1.21 / log 1.1 = 2. A q that is not positive, NaN included, has no logarithm.
  double q = (p - fv * rate) / (p + pv * rate);
  if (!(q > 0)) return Value::Err(xlErrNum);
  return Num(std::log(q) / std::log1p(rate));
}

// Newton's method on f from a guess; false when it does not settle.
template <typename F, typename D>
bool Solve(F f, D df, double guess, double* out) {
  double x = guess;
  // At most 100 steps. The step counts as settled when it is within 1e-12 relative to the root, or
  // absolute when the root's magnitude is below 1.
  for (int i = 0; i < 100; ++i) {
    double y = f(x), dy = df(x);
    if (!std::isfinite(y) || !std::isfinite(dy) || dy == 0) return false;
    double next = x - y / dy;
    // A step at or below -1 is replaced by the midpoint between x and -1, where the rate functions
    // are undefined.
    if (next <= -1) next = (x - 1) / 2;  // stays above -100%
    if (std::fabs(next - x) <= 1e-12 * std::max(1.0, std::fabs(next))) {
      *out = next;
      return std::isfinite(next);
    }
    x = next;
  }
  return false;
}

// RATE(nper, pmt, pv[, fv[, type[, guess]]]): the rate at which pv, the payments and fv balance.
Value Rate(const Values& vs) {
  double nper = 0, pmt = 0, pv = 0, fv = 0, type = 0, guess = 0.1;
  if (!ReadNumbers(vs, 3, {&nper, &pmt, &pv, &fv, &type, &guess})) return Value::Err(xlErrValue);
  if (nper <= 0) return Value::Err(xlErrNum);
  const double t = type != 0 ? 1 : 0;
  auto f = [&](double r) {
    // Near 0, g / r would divide by almost nothing, so the balance is taken as the plain sum, the
    // limit of the general form.
    if (std::fabs(r) < 1e-12) return pv + pmt * nper + fv;
    double g = Growth(r, nper);
    return pv * (g + 1) + pmt * (1 + r * t) * g / r + fv;
  };
  auto df = [&](double r) {
    // A central difference with a step scaled to the magnitude of r gives the slope, since f has
    // no closed derivative here.
    double h = 1e-7 * std::max(1.0, std::fabs(r));
    return (f(r + h) - f(r - h)) / (2 * h);
  };
  double r = 0;
  return Solve(f, df, guess, &r) ? Num(r) : Value::Err(xlErrNum);
}

// NPV(rate, values...): the values (as SUM takes them) at the ends of periods 1, 2, ...
Value Npv(Evaluator& ev, const Node& n) {
  if (n.args.size() < 2) return Value::Err(xlErrValue);
  double rate = 0;
  int e = xlErrValue;
  if (!ToNumber(ev.Arg(n, 0), &rate, &e)) return Value::Err(e);
  std::vector<Result> rest;
  // The values are evaluated without Scalar so that ranges stay references and CollectNumbers
  // reads them cell by cell.
  for (std::size_t i = 1; i < n.args.size(); ++i) rest.push_back(ev.Eval(*n.args[i]));
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers(rest, &xs, &err)) return err;
  // Errors in the values take precedence over this check on the rate.
  if (rate == -1) return Value::Err(xlErrDiv0);
  double sum = 0, f = 1;
  for (double x : xs) {
    // f is (1 + rate)^k for the k-th value. Example: rate 0.1 with values 110 and 121 gives 100 +
    // 100 = 200.
    f *= 1 + rate;
    sum = SumToZero(sum, x / f);
  }
  return Num(sum);
}

// IRR(values[, guess]): the rate at which the values (from period 0) are worth nothing.
Value Irr(Evaluator& ev, const Node& n) {
  if (n.args.empty() || n.args.size() > 2) return Value::Err(xlErrValue);
  std::vector<double> xs;
  Value err;
  if (!CollectNumbers({ev.Eval(*n.args[0])}, &xs, &err)) return err;
  double guess = 0.1;
  int e = xlErrValue;
  if (Given(n, 1) && !ToNumber(ev.Arg(n, 1), &guess, &e)) return Value::Err(e);
  bool positive = false, negative = false;
  // With values of only one sign no rate makes the sum zero.
  for (double x : xs) positive = positive || x > 0, negative = negative || x < 0;
  if (!positive || !negative) return Value::Err(xlErrNum);
  auto f = [&](double r) {
    double s = 0, d = 1;
    // Value i is discounted by (1 + r)^i, the first value undiscounted. Example: -100 and 110
    // balance at r = 0.1.
    for (double x : xs) s += x / d, d *= 1 + r;
    return s;
  };
  auto df = [&](double r) {
    double s = 0;
    // The derivative of the sum term by term; value 0 does not depend on r, so the loop starts at
    // 1.
    for (std::size_t i = 1; i < xs.size(); ++i) s -= static_cast<double>(i) * xs[i] / std::pow(1 + r, static_cast<double>(i + 1));
    return s;
  };
  double r = 0;
  return Solve(f, df, guess, &r) ? Num(r) : Value::Err(xlErrNum);
}

Value Sln(const Values& vs) {
  double cost = 0, salvage = 0, life = 0;
  // Exactly three arguments. Example: cost 1000, salvage 100, life 3 gives 300 a period.
  if (vs.size() != 3 || !ReadNumbers(vs, 3, {&cost, &salvage, &life})) return Value::Err(xlErrValue);
  if (life == 0) return Value::Err(xlErrDiv0);
  return Num((cost - salvage) / life);
}

Value Syd(const Values& vs) {
  double cost = 0, salvage = 0, life = 0, per = 0;
  if (vs.size() != 4 || !ReadNumbers(vs, 4, {&cost, &salvage, &life, &per})) return Value::Err(xlErrValue);
  if (life <= 0 || per <= 0 || per > life) return Value::Err(xlErrNum);
  // Weights run life, life - 1, ... over their sum. Example: cost 1000, salvage 100, life 3 gives
  // 450, 300 and 150, which total 900.
  return Num((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
}

// DDB(cost, salvage, life, period[, factor]): factor / life of what is left each period, never
// below the salvage.
Value Ddb(const Values& vs) {
  double cost = 0, salvage = 0, life = 0, period = 0, factor = 2;
  if (!ReadNumbers(vs, 4, {&cost, &salvage, &life, &period, &factor})) return Value::Err(xlErrValue);
  if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || factor <= 0 || period > life) return Value::Err(xlErrNum);
  double rate = factor / life;
  // before is the depreciation taken in earlier periods, geometric at rate; a rate of 1 or more
  // takes the whole cost in period 1. Example: cost 1000, life 5, factor 2, period 2: rate 0.4,
  // before 400.
  double before = rate >= 1 ? (period > 1 ? cost : 0) : cost * (1 - std::pow(1 - rate, period - 1));
  // This period's share, capped so that the total never passes cost - salvage. With the example
  // above and salvage 100, the result is min(240, 500) = 240.
  double dep = std::min((cost - before) * std::min(rate, 1.0), cost - salvage - before);
  return Num(std::max(dep, 0.0));
}

}  // namespace

void AddFinancialFunctions(Functions& table) {
  // map insert keeps any entry already under a name. NPV and IRR are not plain, so they evaluate
  // their own arguments and read ranges whole.
  table.insert({
      {"PMT", {true, [](Evaluator&, const Node&, const Values& vs) { return Pmt(vs); }}},
      {"IPMT", {true, [](Evaluator&, const Node&, const Values& vs) { return PaymentShare(vs, true); }}},
      {"PPMT", {true, [](Evaluator&, const Node&, const Values& vs) { return PaymentShare(vs, false); }}},
      {"PV", {true, [](Evaluator&, const Node&, const Values& vs) { return Pv(vs); }}},
      {"FV", {true, [](Evaluator&, const Node&, const Values& vs) { return Fv(vs); }}},
      {"NPER", {true, [](Evaluator&, const Node&, const Values& vs) { return Nper(vs); }}},
      {"RATE", {true, [](Evaluator&, const Node&, const Values& vs) { return Rate(vs); }}},
      {"NPV", {false, [](Evaluator& ev, const Node& n, const Values&) { return Npv(ev, n); }}},
      {"IRR", {false, [](Evaluator& ev, const Node& n, const Values&) { return Irr(ev, n); }}},
      {"SLN", {true, [](Evaluator&, const Node&, const Values& vs) { return Sln(vs); }}},
      {"SYD", {true, [](Evaluator&, const Node&, const Values& vs) { return Syd(vs); }}},
      {"DDB", {true, [](Evaluator&, const Node&, const Values& vs) { return Ddb(vs); }}},
  });
}

}  // namespace office::excel::eval
