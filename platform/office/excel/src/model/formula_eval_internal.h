// The evaluator's parts shared by its files: the evaluator itself (formula_eval.cpp) and the tables
// of built-in functions (formula_functions.cpp, formula_lookup.cpp, formula_math.cpp,
// formula_criteria.cpp, formula_array.cpp, formula_stats.cpp, formula_text.cpp, formula_dates.cpp,
// formula_financial.cpp).
#pragma once
#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "office/excel/formula.h"
#include "win/ascii_case.h"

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
// Every cell of an area with its value: all of a small area; of a large one only the cells that
// exist (the others are empty). The number of cells visited.
long long EachCell(Sheet& s, const Rect& r, const std::function<void(int row, int col, const Value&)>& fn);
bool ToNumber(const Value& v, double* d, int* err);
// x toward zero as an index or count, held within +-2^30 (NaN at the low end), so that one out of
// any range stays out of it and a sum of two is still an int.
int TruncatedIndex(double x);
std::string ToText(const Value& v);
bool ToBool(const Value& v, bool* b, int* err);
// Excel's order of values: numbers, then text (ignoring case), then booleans; empty as 0, "" or FALSE.
int Compare(const Value& a, const Value& b);
// Every value of the arguments, ranges cell by cell; direct arguments flagged.
void Each(const std::vector<Result>& args, const std::function<void(const Value&, bool direct)>& fn);
// The operators on two values ("+", "&", "<=" ...), and x^y as Excel has it.
Value Operate(const std::string& op, const Value& a, const Value& b);
// x + y as Excel ends a sum: a result within the last of 15 significant digits of the larger
// operand (the residue of binary fractions, 0.1 * 3 - 0.3) is 0.
double SumToZero(double x, double y);
Value Power(double x, double y);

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
  // the formula's last operation (its root but for parentheses)
  const Node* last = nullptr;

 private:
  Sheet& sheet_;
  int row_, col_;            // the cell being evaluated
  bool fileFormula_;
  std::vector<int> names_;   // the names being evaluated (a name that uses itself is an error)

  Result Func(const Node& n);
  Result Name(const Node& n);
  Result Intersect(const Node& n);
  Result Span(const Node& n);
};

// Function names are ASCII: compared without a folded copy.
struct IgnoringCase {
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(win::AsciiUpper(x)) < static_cast<unsigned char>(win::AsciiUpper(y));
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
void AddLookupFunctions(Functions& table);       // VLOOKUP, MATCH, INDEX, OFFSET, CHOOSE, INDIRECT, ...
void AddMathFunctions(Functions& table);         // rounding, powers and logarithms, PRODUCT, SUMSQ
void AddCriteriaFunctions(Functions& table);     // SUMIF, COUNTIF, COUNTBLANK
void AddArrayFunctions(Functions& table);        // SUMPRODUCT
void AddStatisticalFunctions(Functions& table);  // MEDIAN, LARGE, RANK, STDEV, VAR, the A functions, SUBTOTAL
void AddTextFunctions(Functions& table);         // TEXT, VALUE, FIND, SEARCH, SUBSTITUTE, FIXED, CHAR ...
void AddDateFunctions(Functions& table);         // DATE, TIME, their parts, DATEVALUE, DAYS360, EDATE ...
void AddFinancialFunctions(Functions& table);    // PMT, PV, FV, NPER, RATE, NPV, IRR, depreciation

bool NumberAt(const Values& vs, std::size_t i, double* d);
// The values of a plain function as numbers into out, in order; a value not given keeps what its
// variable held. False for fewer than least values, more than out has, or one that is no number.
bool ReadNumbers(const Values& vs, std::size_t least, std::initializer_list<double*> out);
// Argument i of a call was written (not absent, not left out between separators).
bool Given(const Node& call, std::size_t i);

// The numbers of arguments as SUM takes them: of a reference its numbers (dates too); of a direct
// argument a number, a logical value or a text that reads as a number (other text is #VALUE!).
// False with the first error met.
bool CollectNumbers(const std::vector<Result>& args, std::vector<double>* out, Value* err);

// x to the 15 significant digits a value shows.
double Significant(double x);
// x rounded at digits after the point (before it when negative): to the nearest (halves away from
// zero), away from zero or toward zero, reading x to 15 significant digits as Excel does.
enum class Rounding { Nearest, Up, Down };
double RoundDecimal(double x, double digits, Rounding mode);

// Texts as characters (a valid UTF-8 sequence is one, any other byte one of its own).
std::vector<std::string> Characters(std::string_view s);
// A pattern of * (any run), ? (one character) and ~ (the next *, ? or ~ as it is) against text,
// ignoring case: the whole text, or from character from on the first place where the pattern
// matches part of it (-1 when none).
bool WildMatch(std::string_view pattern, std::string_view text);
long WildFind(std::string_view pattern, std::string_view text, long from);

// Text as VALUE reads it: a number (thousands separators, currency sign, percent, exponent,
// parentheses for negative), a date, a time, or a date and time; false for any other.
bool NumberFromText(const std::string& text, double* out);
// A date, a time or both as text (DATEVALUE, TIMEVALUE); the serial.
bool DateTimeFromText(const std::string& text, double* serial);
// A typed plain number: sign, digits with thousands separators, decimals, exponent, percent.
bool ParsePlainNumber(const std::string& text, double* out);
// A value that stands for a date or time: a number, or a text that reads as one; false with the error.
bool SerialOf(const Value& v, double* serial, int* err);

}  // namespace office::excel::eval
