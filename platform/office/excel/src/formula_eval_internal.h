// The evaluator's parts shared by its files: the evaluator itself (formula_eval.cpp) and the tables
// of built-in functions (formula_functions.cpp, formula_lookup.cpp).
#pragma once
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "office/excel/formula.h"

namespace office::excel::eval {

// What an expression gives: a value, or a reference (areas of one sheet).
struct Result {
  Result() = default;
  Result(Value value) : v(std::move(value)) {}  // NOLINT: implicit by design
  Value v;
  Sheet* sheet = nullptr;  // a reference
  std::vector<Rect> rects;
  bool isRef() const { return sheet != nullptr; }
  static Result Area(Sheet* s, const Rect& r) {
    Result x;
    x.sheet = s;
    x.rects.push_back(r);
    return x;
  }
};

// Thrown where a formula calls what the host cannot compute (a function it does not know, a name
// whose formula it could not read): a formula read from a file keeps the value the file carried.
struct Unevaluable {};

// A cell's value, its formula evaluated first when the pass has not yet.
Value CellValue(Sheet& s, int r, int c);
bool ToNumber(const Value& v, double* d, int* err);
std::string ToText(const Value& v);
bool ToBool(const Value& v, bool* b, int* err);
// Excel's order of values: numbers, then text (ignoring case), then booleans; empty as 0, "" or FALSE.
int Compare(const Value& a, const Value& b);
// Every value of the arguments, ranges cell by cell; direct arguments flagged.
void Each(const std::vector<Result>& args, const std::function<void(const Value&, bool direct)>& fn);

class Evaluator {
 public:
  // fileFormula: the formula was read from a file (what it cannot evaluate keeps the file's value)
  Evaluator(Sheet& sheet, int row, int col, bool fileFormula = false)
      : sheet_(sheet), row_(row), col_(col), fileFormula_(fileFormula) {}

  Result Eval(const Node& n);
  // A value where one is wanted: a reference of one cell gives its value; a range the cell of the
  // formula's row (a range of one column) or column (of one row), as Excel intersects implicitly.
  Value Scalar(const Result& r);
  // The value of a call's argument i (empty when absent), and every argument as evaluated (ranges
  // as references).
  Value Arg(const Node& n, std::size_t i) { return i < n.args.size() ? Scalar(Eval(*n.args[i])) : Value(); }
  std::vector<Result> All(const Node& n) {
    std::vector<Result> out;
    for (auto& a : n.args) out.push_back(Eval(*a));
    return out;
  }
  Sheet& sheet() const { return sheet_; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  Sheet& sheet_;
  int row_, col_;            // the cell being evaluated
  bool fileFormula_;
  std::vector<int> names_;   // the names being evaluated (a name that uses itself is an error)

  Value Binary(const Node& n);
  Result Func(const Node& n);
  Result Name(const Node& n);
  Result Intersect(const Node& n);
  Result Span(const Node& n);
};

// Function names are ASCII: compared without a folded copy.
struct IgnoringCase {
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  }
};

using Values = std::vector<Value>;

struct BuiltIn {
  // Plain: the arguments are evaluated to values first, and the first error among them is the
  // result; else the function takes its arguments from the call itself (lazily, or ranges whole).
  bool plain;
  Value (*fn)(Evaluator& ev, const Node& call, const Values& values);
  // A function that may give a reference (INDEX, OFFSET, CHOOSE): called in place of fn.
  Result (*ref)(Evaluator& ev, const Node& call) = nullptr;
};
using Functions = std::map<std::string, BuiltIn, IgnoringCase>;

// One table gives the evaluator its functions and the parser the names it upper-cases.
const Functions& BuiltIns();
void AddCommonFunctions(Functions& table);       // arithmetic, text, logical, aggregates
void AddInformationFunctions(Functions& table);  // TRUE, NA, the IS functions, TYPE, ERROR.TYPE
void AddLookupFunctions(Functions& table);       // VLOOKUP, MATCH, INDEX, OFFSET, CHOOSE, HYPERLINK

bool NumberAt(const Values& vs, std::size_t i, double* d);

}  // namespace office::excel::eval
