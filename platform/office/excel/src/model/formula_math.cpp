// The math functions: rounding (ROUNDUP, ROUNDDOWN, TRUNC, CEILING, FLOOR, MROUND, EVEN, ODD),
// MOD, SIGN, SQRT, POWER, PI, EXP, LN, LOG, LOG10, FACT, PRODUCT and SUMSQ.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formula_eval_internal.h"

namespace office::excel::eval {

namespace {

// The 15 significant digits of |x| and its decimal exponent: |x| is 0.d1..d15 x 10^(exponent + 1).
void Digits15(double x, std::string* digits, int* exponent) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  digits->clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') *digits += *p;
  *exponent = *p ? std::atoi(p + 1) : 0;
}

Value Num(double r) { return std::isfinite(r) ? Value::Num(r) : Value::Err(xlErrNum); }

// A function of one number.
template <Value (*F)(double)>
Value OfOne(Evaluator&, const Node&, const Values& vs) {
  double x = 0;
  return vs.size() == 1 && ReadNumbers(vs, 1, {&x}) ? F(x) : Value::Err(xlErrValue);
}

// ROUNDUP, ROUNDDOWN (two numbers) and TRUNC (the digits optional).
template <Rounding R, std::size_t Least>
Value Rounded(Evaluator&, const Node&, const Values& vs) {
  double x = 0, digits = 0;
  if (!ReadNumbers(vs, Least, {&x, &digits})) return Value::Err(xlErrValue);
  return Num(RoundDecimal(x, digits, R));
}

// CEILING and FLOOR: a multiple of the significance away from zero or toward it; the number and
// the significance of one sign.
Value Multiple(const Values& vs, bool up) {
  double x = 0, s = 0;
  if (!ReadNumbers(vs, 2, {&x, &s}) || vs.size() != 2) return Value::Err(xlErrValue);
  if (x == 0) return Value::Num(0);
  if (s == 0) return up ? Value::Num(0) : Value::Err(xlErrDiv0);
  if ((x > 0) != (s > 0)) return Value::Err(xlErrNum);
  double q = Significant(x / s);
  return Num(Significant((up ? std::ceil(q) : std::floor(q)) * s));
}

Value Mod(const Values& vs) {
  double n = 0, d = 0;
  if (vs.size() != 2 || !ReadNumbers(vs, 2, {&n, &d})) return Value::Err(xlErrValue);
  if (d == 0) return Value::Err(xlErrDiv0);
  return Num(n - d * std::floor(n / d));
}

// MROUND: the nearest multiple (halves away from zero); the number and the multiple of one sign.
Value MultipleNearest(const Values& vs) {
  double x = 0, m = 0;
  if (vs.size() != 2 || !ReadNumbers(vs, 2, {&x, &m})) return Value::Err(xlErrValue);
  if (x == 0 || m == 0) return Value::Num(0);
  if ((x > 0) != (m > 0)) return Value::Err(xlErrNum);
  return Num(Significant(RoundDecimal(x / m, 0, Rounding::Nearest) * m));
}

Value Log(const Values& vs) {
  double x = 0, base = 10;
  if (!ReadNumbers(vs, 1, {&x, &base})) return Value::Err(xlErrValue);
  if (x <= 0 || base <= 0) return Value::Err(xlErrNum);
  if (base == 1) return Value::Err(xlErrDiv0);
  return Num(std::log(x) / std::log(base));
}

Value Sign(double x) { return Value::Num(x > 0 ? 1 : x < 0 ? -1 : 0); }
Value Sqrt(double x) { return x < 0 ? Value::Err(xlErrNum) : Num(std::sqrt(x)); }
Value Exp(double x) { return Num(std::exp(x)); }
Value Ln(double x) { return x <= 0 ? Value::Err(xlErrNum) : Num(std::log(x)); }
Value Log10(double x) { return x <= 0 ? Value::Err(xlErrNum) : Num(std::log10(x)); }
// EVEN and ODD round away from zero.
Value Even(double x) {
  double r = std::ceil(Significant(std::fabs(x) / 2)) * 2;
  return Num(x < 0 ? -r : r);
}
Value Odd(double x) {
  double r = std::ceil(Significant((std::fabs(x) + 1) / 2)) * 2 - 1;
  return Num(x < 0 ? -r : r);
}
Value Fact(double x) {
  double n = std::trunc(x);
  if (!(n >= 0 && n <= 170)) return Value::Err(xlErrNum);
  long double r = 1;  // the wider product keeps 170! to the last digit
  for (int i = 2; i <= static_cast<int>(n); ++i) r *= i;
  return Value::Num(static_cast<double>(r));
}

}  // namespace

double Significant(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", x);
  return std::strtod(buf, nullptr);
}

double RoundDecimal(double x, double digits, Rounding mode) {
  if (x == 0 || !std::isfinite(x) || !std::isfinite(digits)) return x;
  const int d = static_cast<int>(std::max(-400.0, std::min(400.0, std::trunc(digits))));
  std::string m;
  int e = 0;
  Digits15(x, &m, &e);
  const int keep = e + 1 + d;  // significant digits kept
  if (keep >= 15) return x;
  double whole = 0;
  int next = 0;
  bool rest = true;  // digits dropped that are not all zero
  if (keep >= 0) {
    for (int i = 0; i < keep; ++i) whole = whole * 10 + (m[static_cast<std::size_t>(i)] - '0');
    next = m[static_cast<std::size_t>(keep)] - '0';
    rest = m.find_first_not_of('0', static_cast<std::size_t>(keep)) != std::string::npos;
  }
  if (mode == Rounding::Nearest ? next >= 5 : mode == Rounding::Up && rest) whole += 1;
  if (whole == 0) return x < 0 ? -0.0 : 0.0;  // not 0 times a power past the doubles
  double r = d >= 0 ? whole / std::pow(10.0, d) : whole * std::pow(10.0, -d);
  return x < 0 ? -r : r;
}

void AddMathFunctions(Functions& table) {
  table.insert({
      {"ROUNDUP", {true, Rounded<Rounding::Up, 2>}},
      {"ROUNDDOWN", {true, Rounded<Rounding::Down, 2>}},
      {"TRUNC", {true, Rounded<Rounding::Down, 1>}},
      {"CEILING", {true, [](Evaluator&, const Node&, const Values& vs) { return Multiple(vs, true); }}},
      {"FLOOR", {true, [](Evaluator&, const Node&, const Values& vs) { return Multiple(vs, false); }}},
      {"MROUND", {true, [](Evaluator&, const Node&, const Values& vs) { return MultipleNearest(vs); }}},
      {"EVEN", {true, OfOne<Even>}},
      {"ODD", {true, OfOne<Odd>}},
      {"MOD", {true, [](Evaluator&, const Node&, const Values& vs) { return Mod(vs); }}},
      {"SIGN", {true, OfOne<Sign>}},
      {"SQRT", {true, OfOne<Sqrt>}},
      {"POWER", {true, [](Evaluator&, const Node&, const Values& vs) {
         double x = 0, y = 0;
         return vs.size() == 2 && ReadNumbers(vs, 2, {&x, &y}) ? Power(x, y) : Value::Err(xlErrValue);
       }}},
      {"PI", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.empty() ? Value::Num(3.14159265358979323846) : Value::Err(xlErrValue);
       }}},
      {"EXP", {true, OfOne<Exp>}},
      {"LN", {true, OfOne<Ln>}},
      {"LOG", {true, [](Evaluator&, const Node&, const Values& vs) { return Log(vs); }}},
      {"LOG10", {true, OfOne<Log10>}},
      {"FACT", {true, OfOne<Fact>}},
      {"PRODUCT", {false, [](Evaluator& ev, const Node& n, const Values&) {
         std::vector<double> xs;
         Value err;
         if (n.args.empty()) return Value::Err(xlErrValue);
         if (!CollectNumbers(ev.All(n), &xs, &err)) return err;
         if (xs.empty()) return Value::Num(0);
         double p = 1;
         for (double x : xs) p *= x;
         return Num(p);
       }}},
      {"SUMSQ", {false, [](Evaluator& ev, const Node& n, const Values&) {
         std::vector<double> xs;
         Value err;
         if (n.args.empty()) return Value::Err(xlErrValue);
         if (!CollectNumbers(ev.All(n), &xs, &err)) return err;
         double s = 0;
         for (double x : xs) s += x * x;
         return Num(s);
       }}},
  });
}

}  // namespace office::excel::eval
