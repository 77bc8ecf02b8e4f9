// Arguments evaluated as arrays, cell by cell (SUMPRODUCT's): references as their values,
// operators and the functions of values applied to each element.
#include <algorithm>
#include <cmath>

#include "formula_eval_internal.h"

namespace office::excel::eval {

namespace {

constexpr long long kMostElements = 4'000'000;

// A rectangle of values; one of a single row or column stretches over the other's rows or columns.
struct Array {
  int rows = 1, cols = 1;
  std::vector<Value> v;
  static Array Of(Value x) {
    Array a;
    a.v.push_back(std::move(x));
    return a;
  }
  // The element at (i, j) of a result of rows x cols; #N/A where this array does not reach.
  Value at(int i, int j) const {
    int r = rows == 1 ? 0 : i, c = cols == 1 ? 0 : j;
    if (r >= rows || c >= cols) return Value::Err(xlErrNA);
    return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
  }
};

bool RefersToCells(const Node& n) {
  if (n.kind == Node::Reference || n.kind == Node::NameRef) return true;
  return std::any_of(n.args.begin(), n.args.end(), [](const auto& a) { return RefersToCells(*a); });
}

Array FromResult(const Result& r) {
  if (!r.isRef()) return Array::Of(r.v);
  if (r.rects.size() != 1) return Array::Of(Value::Err(xlErrValue));
  const Rect& x = r.rects[0];
  if (x.count() > kMostElements) throw Unevaluable{};
  Array a;
  a.rows = x.rows();
  a.cols = x.cols();
  a.v.resize(static_cast<std::size_t>(x.count()));
  EachCell(*r.sheet, x, [&](int row, int col, const Value& v) {
    a.v[static_cast<std::size_t>(row - x.r1) * static_cast<std::size_t>(a.cols) + static_cast<std::size_t>(col - x.c1)] = v;
  });
  return a;
}

// fn of the elements of the arrays at each place of the widest and tallest of them.
template <typename F>
Array Elementwise(const std::vector<Array>& in, F fn) {
  Array out;
  for (const Array& a : in) {
    out.rows = std::max(out.rows, a.rows);
    out.cols = std::max(out.cols, a.cols);
  }
  if (static_cast<long long>(out.rows) * out.cols > kMostElements) throw Unevaluable{};
  out.v.reserve(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.cols));
  Values vs(in.size());
  for (int i = 0; i < out.rows; ++i) {
    for (int j = 0; j < out.cols; ++j) {
      for (std::size_t k = 0; k < in.size(); ++k) vs[k] = in[k].at(i, j);
      out.v.push_back(fn(vs));
    }
  }
  return out;
}

Value Negated(const Values& vs, bool minus) {
  double d = 0;
  int err = 0;
  if (!ToNumber(vs[0], &d, &err)) return Value::Err(err);
  return Value::Num(minus ? -d : d);
}

// An expression as an array. A function of values is applied element by element; a function that
// gives a reference gives its cells; any other function of cells is not computed here.
Array ArrayOf(Evaluator& ev, const Node& n) {
  switch (n.kind) {
    case Node::Paren: return ArrayOf(ev, *n.args[0]);
    case Node::Unary: return Elementwise({ArrayOf(ev, *n.args[0])}, [&](const Values& vs) { return Negated(vs, n.text == "-"); });
    case Node::Percent:
      return Elementwise({ArrayOf(ev, *n.args[0])}, [](const Values& vs) { return Operate("/", vs[0], Value::Num(100)); });
    case Node::Binary:
      return Elementwise({ArrayOf(ev, *n.args[0]), ArrayOf(ev, *n.args[1])},
                         [&](const Values& vs) { return Operate(n.text, vs[0], vs[1]); });
    case Node::Func: {
      auto it = BuiltIns().find(n.text);
      if (it != BuiltIns().end() && it->second.plain && !it->second.ref) {
        std::vector<Array> in;
        for (const auto& a : n.args) in.push_back(ArrayOf(ev, *a));
        if (in.empty()) return Array::Of(it->second.fn(ev, n, {}));
        return Elementwise(in, [&](const Values& vs) {
          for (const Value& v : vs)
            if (v.kind == Value::Error) return v;
          return it->second.fn(ev, n, vs);
        });
      }
      if (!(it != BuiltIns().end() && it->second.ref) && RefersToCells(n)) throw Unevaluable{};
      return FromResult(ev.Eval(n));
    }
    default: return FromResult(ev.Eval(n));
  }
}

// SUMPRODUCT: the sum of the products of arrays of one size; what is no number counts as 0.
Value SumProduct(Evaluator& ev, const Node& n) {
  if (n.args.empty()) return Value::Err(xlErrValue);
  std::vector<Array> arrays;
  for (const auto& a : n.args) arrays.push_back(ArrayOf(ev, *a));
  for (const Array& a : arrays) {
    if (a.rows != arrays[0].rows || a.cols != arrays[0].cols) return Value::Err(xlErrValue);
  }
  for (const Array& a : arrays) {
    for (const Value& v : a.v)
      if (v.kind == Value::Error) return v;
  }
  double sum = 0;
  for (std::size_t k = 0; k < arrays[0].v.size(); ++k) {
    double p = 1;
    for (const Array& a : arrays) {
      const Value& v = a.v[k];
      p *= v.kind == Value::Number || v.kind == Value::Date ? v.number : 0;
    }
    sum += p;
  }
  return std::isfinite(sum) ? Value::Num(sum) : Value::Err(xlErrNum);
}

}  // namespace

void AddArrayFunctions(Functions& table) {
  table.insert({
      {"SUMPRODUCT", {false, [](Evaluator& ev, const Node& n, const Values&) { return SumProduct(ev, n); }}},
  });
}

}  // namespace office::excel::eval
