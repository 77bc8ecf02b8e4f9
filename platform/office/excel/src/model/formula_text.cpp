// The text functions: TEXT, VALUE, FIND, SEARCH, SUBSTITUTE, REPLACE, REPT, EXACT, PROPER, FIXED,
// DOLLAR, CHAR, CODE and CLEAN. Positions and lengths count characters.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "formula_eval_internal.h"
#include "office/excel/number_format.h"
#include "vb/strings.h"
#include "win/casefold.h"

namespace office::excel::eval {

namespace {

// Compared with vb::Len, so the limit counts characters.
constexpr long kMostCharacters = 32767;  // of a cell's text

Value TextOf(const std::string& s) {
  return vb::Len(s) > kMostCharacters ? Value::Err(xlErrValue) : Value::Str(s);
}

// A plain number: digits with thousands separators, decimals, exponent; no sign, no other text.
bool PlainNumber(const std::string& t, double* out) {
  // A leading sign or a trailing percent is rejected so that NumberFromText, which strips one of
  // each beforehand, accepts them only in the places it allows; "--5" fails this way.
  if (t.empty() || t[0] == '+' || t[0] == '-' || t.back() == '%') return false;
  return ParsePlainNumber(t, out);
}

std::string Trimmed(const std::string& t) {
  // Only spaces are trimmed; text that is all spaces gives the empty string.
  std::size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// The digits of |x| rounded at decimals, with thousands separators when grouped.
std::string Fixed(double x, int decimals, bool grouped) {
  // Rounds first and drops the sign, which the caller adds. Fixed(-1234.567, 2, true): r =
  // 1234.57, printed "1234.57", a comma before the fourth digit from the point gives "1,234.57".
  double r = std::fabs(RoundDecimal(x, decimals, Rounding::Nearest));
  int shown = std::max(decimals, 0);
  // Large enough for the integer digits of the largest double plus the shown decimals; snprintf's
  // count then trims the buffer.
  std::string s(static_cast<std::size_t>(400 + shown), '\0');
  s.resize(static_cast<std::size_t>(std::snprintf(s.data(), s.size(), "%.*f", shown, r)));
  if (!grouped) return s;
  std::size_t point = s.find('.');
  std::size_t end = point == std::string::npos ? s.size() : point;
  // Steps left from the point three digits at a time: "1234567" becomes "1234,567" then
  // "1,234,567"; r is never negative, so no sign gets in the way.
  for (std::size_t i = end; i > 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

// FIXED(number[, decimals[, no commas]]) and DOLLAR(number[, decimals]): "-" or, for DOLLAR, "$"
// and parentheses for a negative amount.
Value FixedText(const Values& vs, bool dollar) {
  double x = 0, decimals = 2, noCommas = 0;
  // decimals defaults to 2 and noCommas to 0; DOLLAR accepts at most two arguments.
  if (!ReadNumbers(vs, 1, {&x, &decimals, &noCommas}) || (dollar && vs.size() > 2)) return Value::Err(xlErrValue);
  decimals = std::trunc(decimals);
  // More than 127 decimals, or a NaN, is #VALUE!; very negative counts are clamped to -400 before
  // the int cast.
  if (!(decimals <= 127)) return Value::Err(xlErrValue);
  decimals = std::max(decimals, -400.0);
  int d = static_cast<int>(decimals);
  // DOLLAR always groups; FIXED groups unless its third argument is non-zero.
  std::string body = Fixed(x, d, dollar || noCommas == 0);
  // The sign is judged after rounding, so -0.001 at two decimals shows "0.00" with no minus.
  bool negative = RoundDecimal(x, d, Rounding::Nearest) < 0;
  // DOLLAR(-1234.5) gives "($1,234.50)".
  if (dollar) return Value::Str(negative ? "($" + body + ")" : "$" + body);
  return Value::Str(negative ? "-" + body : body);
}

// FIND (case and characters as they are) and SEARCH (ignoring case, with wildcards): the position
// of the first from the start (1 by default); the empty text is found at the start.
Value Position(const Values& vs, bool search) {
  if (vs.size() < 2 || vs.size() > 3) return Value::Err(xlErrValue);
  double start = 1;
  if (vs.size() == 3 && !NumberAt(vs, 2, &start)) return Value::Err(xlErrValue);
  std::string what = ToText(vs[0]), within = ToText(vs[1]);
  long len = vb::Len(within);
  start = std::trunc(start);
  // With text to find, start may be one past the end; with empty text it must be within the text,
  // so FIND("","abc",4) is #VALUE! while FIND("x","abc",4) goes on to search and fails there.
  if (!(start >= 1 && start <= len + (what.empty() ? 0 : 1))) return Value::Err(xlErrValue);
  if (what.empty()) return Value::Num(start);
  // WildFind takes a zero-based start and its result is moved to one-based; a result of 0 or less,
  // from either path, means not found.
  long at = search ? WildFind(what, within, static_cast<long>(start) - 1) + 1
                   : vb::InStr(static_cast<long>(start), within, what, vb::vbBinaryCompare);
  return at > 0 ? Value::Num(at) : Value::Err(xlErrValue);
}

// SUBSTITUTE(text, old, new[, instance]): every occurrence, or the instance-th only.
Value Substitute(const Values& vs) {
  if (vs.size() < 3 || vs.size() > 4) return Value::Err(xlErrValue);
  std::string text = ToText(vs[0]), from = ToText(vs[1]), to = ToText(vs[2]);
  double instance = 0;
  if (vs.size() == 4) {
    if (!NumberAt(vs, 3, &instance)) return Value::Err(xlErrValue);
    instance = std::trunc(instance);
    // No instance (left at 0) replaces every occurrence; a given instance must be at least 1 after
    // truncation.
    if (instance < 1) return Value::Err(xlErrValue);
  }
  // Without this, the empty text would match at every position and the loop would never advance.
  if (from.empty()) return Value::Str(text);
  std::string out;
  std::size_t at = 0;
  // Matches do not overlap, since the search resumes after each one. SUBSTITUTE("aaa","a","b",2)
  // gives "aba".
  for (long k = 1;; ++k) {
    std::size_t next = text.find(from, at);
    if (next == std::string::npos) break;
    out += text.substr(at, next - at);
    out += instance == 0 || static_cast<double>(k) == instance ? to : from;
    at = next + from.size();
  }
  return TextOf(out + text.substr(at));
}

Value Replace(const Values& vs) {
  double start = 0, count = 0;
  if (vs.size() != 4 || !NumberAt(vs, 1, &start) || !NumberAt(vs, 2, &count)) return Value::Err(xlErrValue);
  start = std::trunc(start);
  count = std::trunc(count);
  if (!(start >= 1 && count >= 0)) return Value::Err(xlErrValue);
  std::string text = ToText(vs[0]);
  // Clamped before the cast so the long conversion stays in range.
  long s = static_cast<long>(std::min(start, 1e9)), c = static_cast<long>(std::min(count, 1e9));
  // REPLACE("abcdef",2,3,"X"): Left gives "a", Mid from 5 gives "ef", so "aXef". A start past the
  // end keeps the whole text and appends the new text.
  std::string rest = s + c <= vb::Len(text) ? vb::Mid(text, s + c) : std::string();
  return TextOf(vb::Left(text, s - 1) + ToText(vs[3]) + rest);
}

Value Rept(const Values& vs) {
  double n = 0;
  if (vs.size() != 2 || !NumberAt(vs, 1, &n)) return Value::Err(xlErrValue);
  n = std::trunc(n);
  std::string s = ToText(vs[0]);
  // The length limit is checked before building. REPT("ab",20000) needs 40000 characters and is
  // #VALUE!; a NaN count also fails here.
  if (!(n >= 0 && n * static_cast<double>(vb::Len(s)) <= kMostCharacters)) return Value::Err(xlErrValue);
  // Empty text passes the limit check for any count, so this return keeps a huge count from
  // running the loop.
  if (s.empty()) return Value::Str("");
  std::string out;
  for (long i = 0; i < static_cast<long>(n); ++i) out += s;
  return Value::Str(out);
}

// The first letter of each run of letters upper-cased, the others lower-cased.
std::string Proper(const std::string& s) {
  std::string out;
  bool inWord = false;
  // Works per character, so multi-byte characters are cased whole. A letter is a character whose
  // upper and lower forms differ: "hello WORLD-x2y" becomes "Hello World-X2Y", the digit ending
  // the run before y.
  for (const std::string& c : Characters(s)) {
    std::string up = vb::UCase(c), low = vb::LCase(c);
    bool letter = up != low;
    out += letter ? (inWord ? low : up) : c;
    inWord = letter;
  }
  return out;
}

Value Text(const Values& vs) {
  if (vs.size() != 2) return Value::Err(xlErrValue);
  Value v = vs[0];
  double d = 0;
  // Text that reads as a number is formatted as that number, and an empty value as 0.
  if (v.kind == Value::Text && NumberFromText(v.text, &d)) v = Value::Num(d);
  if (v.kind == Value::Empty) v = Value::Num(0);
  // FormatValue gives nothing when it cannot apply the format, which becomes #VALUE!.
  std::optional<std::string> s = FormatValue(v, ToText(vs[1]));
  return s ? Value::Str(*s) : Value::Err(xlErrValue);
}

Value ValueOf(const Values& vs) {
  if (vs.size() != 1) return Value::Err(xlErrValue);
  const Value& v = vs[0];
  double d = 0;
  switch (v.kind) {
    // Logicals and errors fall to the default and become #VALUE!; errors are not passed through.
    case Value::Empty: return Value::Num(0);
    case Value::Number:
    case Value::Date: return Value::Num(v.number);
    case Value::Text: return NumberFromText(v.text, &d) ? Value::Num(d) : Value::Err(xlErrValue);
    default: return Value::Err(xlErrValue);
  }
}

}  // namespace

bool NumberFromText(const std::string& text, double* out) {
  // "($-12.5%)": the parentheses set negative, "$" is dropped, the "-" flips negative back, the
  // "%" is removed, and "12.5" gives 0.125, positive.
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  bool negative = false, percent = false;
  if (t.front() == '(' && t.back() == ')') {
    negative = true;
    t = Trimmed(t.substr(1, t.size() - 2));
  }
  auto sign = [&] {
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
      if (t[0] == '-') negative = !negative;
      t.erase(0, 1);
    }
  };
  sign();
  // A sign may come before or after the "$", and once in each place, so "-$-5" flips twice and
  // gives 5.
  if (!t.empty() && t[0] == '$') {
    t.erase(0, 1);
    sign();
  }
  if (!t.empty() && t.back() == '%') {
    percent = true;
    t.pop_back();
  }
  double d = 0;
  if (PlainNumber(t, &d)) {
    if (percent) d /= 100;
    *out = negative ? -d : d;
    return true;
  }
  // The date and time parse gets the original text, not the trimmed and stripped t.
  return DateTimeFromText(text, out);
}

void AddTextFunctions(Functions& table) {
  // These handlers read only the already evaluated Values.
  table.insert({
      {"TEXT", {true, [](Evaluator&, const Node&, const Values& vs) { return Text(vs); }}},
      {"VALUE", {true, [](Evaluator&, const Node&, const Values& vs) { return ValueOf(vs); }}},
      {"FIND", {true, [](Evaluator&, const Node&, const Values& vs) { return Position(vs, false); }}},
      {"SEARCH", {true, [](Evaluator&, const Node&, const Values& vs) { return Position(vs, true); }}},
      {"SUBSTITUTE", {true, [](Evaluator&, const Node&, const Values& vs) { return Substitute(vs); }}},
      {"REPLACE", {true, [](Evaluator&, const Node&, const Values& vs) { return Replace(vs); }}},
      {"REPT", {true, [](Evaluator&, const Node&, const Values& vs) { return Rept(vs); }}},
      {"EXACT", {true, [](Evaluator&, const Node&, const Values& vs) {
         // Byte-for-byte comparison, so case matters.
         return vs.size() == 2 ? Value::Bool(ToText(vs[0]) == ToText(vs[1])) : Value::Err(xlErrValue);
       }}},
      {"PROPER", {true, [](Evaluator&, const Node&, const Values& vs) {
         return vs.size() == 1 ? Value::Str(Proper(ToText(vs[0]))) : Value::Err(xlErrValue);
       }}},
      {"FIXED", {true, [](Evaluator&, const Node&, const Values& vs) { return FixedText(vs, false); }}},
      {"DOLLAR", {true, [](Evaluator&, const Node&, const Values& vs) { return FixedText(vs, true); }}},
      // characters of the ANSI code page, Windows-1252
      {"CHAR", {true, [](Evaluator&, const Node&, const Values& vs) {
         double n = 0;
         if (vs.size() != 1 || !NumberAt(vs, 0, &n)) return Value::Err(xlErrValue);
         n = std::trunc(n);
         // Codes are truncated first: 65.7 is 65, while 0 or 256 are #VALUE!.
         return n >= 1 && n <= 255 ? Value::Str(vb::Chr(static_cast<long>(n))) : Value::Err(xlErrValue);
       }}},
      {"CODE", {true, [](Evaluator&, const Node&, const Values& vs) {
         if (vs.size() != 1) return Value::Err(xlErrValue);
         std::string s = ToText(vs[0]);
         // Empty text has no first character to report.
         return s.empty() ? Value::Err(xlErrValue) : Value::Num(vb::Asc(s));
       }}},
      {"CLEAN", {true, [](Evaluator&, const Node&, const Values& vs) {
         if (vs.size() != 1) return Value::Err(xlErrValue);
         std::string out;
         for (char c : ToText(vs[0]))
           if (static_cast<unsigned char>(c) >= 32) out += c;
         return Value::Str(out);
       }}},
  });
}

}  // namespace office::excel::eval
