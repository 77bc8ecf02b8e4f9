// Excel's number format codes (see number_format.h).
#include "office/excel/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "com/variant.h"
#include "number_format_tokens.h"
#include "win/ascii_case.h"

namespace office::excel {

namespace nf {

// Checks i against the size first, so a position past the end gives false instead of a substr out
// of range; the match ignores ASCII case, so "GENERAL" and "general" both match.
static bool StartsNoCase(const std::string& s, std::size_t i, const char* word) {
  return i <= s.size() && win::StartsWithAsciiNoCase(std::string_view(s).substr(i), word);
}

// The sections of a code, split at semicolons outside quotes, brackets and escapes.
std::vector<std::string> Sections(const std::string& code) {
  // Starts with one empty section, so an empty code still gives one section and each semicolon
  // opens a new one; "0;;" gives "0", "" and "".
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      std::size_t end = code.find('"', i + 1);
      // An unclosed quote runs to the end of the code, so a semicolon inside it never splits.
      if (end == std::string::npos) end = code.size() - 1;
      out.back() += code.substr(i, end - i + 1);
      i = end;
    } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < code.size()) {
      out.back() += code.substr(i, 2);
      ++i;
    } else if (c == '[') {
      std::size_t end = code.find(']', i);
      if (end == std::string::npos) end = code.size() - 1;
      out.back() += code.substr(i, end - i + 1);
      i = end;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Joins neighbouring literals into one token. FractionOf depends on this: in "?/4 \"in\"" the
// slash, the 4 and the quoted text become one literal "/4 in", from which the fixed denominator
// and its trailing text are read.
static void AddLiteral(std::vector<Token>& t, const std::string& s) {
  if (!t.empty() && t.back().kind == Tok::Literal) t.back().text += s;
  else t.push_back({Tok::Literal, s});
}

std::vector<Token> Tokens(const std::string& section) {
  using namespace nf;
  std::vector<Token> t;
  const std::string& s = section;
  // Each branch advances i by what it consumed; the order matters only where branches overlap, as
  // with the exponent test coming before the era year.
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    char l = win::AsciiLower(c);
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      // With no closing quote the literal takes the rest of the section, and i = end + 1 ends the
      // loop.
      if (end == std::string::npos) end = s.size();
      AddLiteral(t, s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' && i + 1 < s.size()) {
      AddLiteral(t, s.substr(i + 1, 1));
      i += 2;
    } else if (c == '_' && i + 1 < s.size()) {
      // "_x" stands for the width of x, shown here as a single space.
      AddLiteral(t, " ");
      i += 2;
    } else if (c == '*' && i + 1 < s.size()) {
      i += 2;  // a fill: the cell's width is not filled
    } else if (c == '[') {
      std::size_t end = s.find(']', i);
      if (end == std::string::npos) end = s.size();
      std::string in = s.substr(i + 1, end - i - 1);
      const std::string low = win::ToAsciiLower(in);
      // A bracket holding one letter repeated, h, m or s in any case, is an elapsed count whose
      // count is its length: "[hh]" gives an elapsed "h" of count 2.
      if (!low.empty() && low.find_first_not_of(low[0]) == std::string::npos &&
          (low[0] == 'h' || low[0] == 'm' || low[0] == 's')) {
        t.push_back({Tok::Elapsed, std::string(1, low[0]), static_cast<int>(low.size())});
      } else if (!in.empty() && in[0] == '$') {
        std::size_t dash = in.find('-');
        AddLiteral(t, in.substr(1, dash == std::string::npos ? std::string::npos : dash - 1));
      }
      i = end + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      t.push_back({Tok::Digit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      t.push_back({Tok::Point, "."});
      ++i;
    } else if (c == ',') {
      t.push_back({Tok::Comma, ","});
      ++i;
    } else if (c == '%') {
      t.push_back({Tok::Percent, "%"});
      ++i;
    } else if (c == '@') {
      t.push_back({Tok::Text, "@"});
      ++i;
    } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      t.push_back({Tok::Exponent, std::string(1, s[i + 1])});
      i += 2;
    } else if (l == 'e') {
      // the year of the era: the Gregorian year in full
      std::size_t j = i;
      while (j < s.size() && win::AsciiLower(s[j]) == 'e') ++j;
      t.push_back({Tok::Year, "", 4});
      i = j;
    } else if (StartsNoCase(s, i, "General")) {
      t.push_back({Tok::General, ""});
      i += 7;
    } else if (StartsNoCase(s, i, "AM/PM")) {
      // The letters are kept as written, because DateSection prints the code's own letters for
      // "A/P".
      t.push_back({Tok::AmPm, s.substr(i, 5)});
      i += 5;
    } else if (StartsNoCase(s, i, "A/P")) {
      t.push_back({Tok::AmPm, s.substr(i, 3)});
      i += 3;
    } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
      // A run of the same letter in any case is one token whose count is the run's length: "yyyy"
      // is a year of 4 and "mmm" a month of 3.
      std::size_t j = i;
      while (j < s.size() && win::AsciiLower(s[j]) == l) ++j;
      Tok k = l == 'y' ? Tok::Year : l == 'm' ? Tok::Month : l == 'd' ? Tok::Day : l == 'h' ? Tok::Hour : Tok::Second;
      t.push_back({k, "", static_cast<int>(j - i)});
      i = j;
    } else {
      AddLiteral(t, std::string(1, c));
      ++i;
    }
  }
  // m is minutes after an hour or before a second
  for (std::size_t k = 0; k < t.size(); ++k) {
    // Only "m" and "mm" can be minutes; "mmm" and longer always stay months.
    if (t[k].kind != Tok::Month || t[k].count > 2) continue;
    bool minute = false;
    // Looks back to the nearest token that is not a literal: "h:mm" makes mm a minute; "m/d"
    // leaves it a month.
    for (std::size_t p = k; p-- > 0;) {
      if (t[p].kind == Tok::Literal) continue;
      minute = t[p].kind == Tok::Hour || (t[p].kind == Tok::Elapsed && t[p].text == "h");
      break;
    }
    // Runs only if the backward look did not already decide, so "mm:ss" gives minutes too.
    for (std::size_t n = k + 1; !minute && n < t.size(); ++n) {
      if (t[n].kind == Tok::Literal) continue;
      minute = t[n].kind == Tok::Second || (t[n].kind == Tok::Elapsed && t[n].text == "s");
      break;
    }
    if (minute) t[k].kind = Tok::Minute;
  }
  return t;
}

bool FractionOf(const std::vector<Token>& t, FractionParts* out) {
  FractionParts f;
  // The slash must be the first character of a literal that directly follows a digit placeholder,
  // so the search starts at 1.
  for (f.slash = 1; f.slash < t.size(); ++f.slash)
    if (t[f.slash].kind == Tok::Literal && t[f.slash].text[0] == '/' && t[f.slash - 1].kind == Tok::Digit) break;
  if (f.slash >= t.size()) return false;
  // A point, exponent, percent or '@' anywhere means the section is not a fraction.
  for (const Token& k : t)
    if (k.kind == Tok::Point || k.kind == Tok::Exponent || k.kind == Tok::Percent || k.kind == Tok::Text) return false;
  // Steps back over the numerator's digit run. For "# ?/?" (tokens #, " ", ?, "/", ?) slash is 3,
  // numerator 2 and numeratorDigits 1; the '#' before it sets whole, and wholeZeros stays 0.
  f.numerator = f.slash;
  while (f.numerator > 0 && t[f.numerator - 1].kind == Tok::Digit) --f.numerator;
  f.numeratorDigits = static_cast<int>(f.slash - f.numerator);
  for (std::size_t i = 0; i < f.numerator; ++i) {
    if (t[i].kind != Tok::Digit) continue;
    f.whole = true;
    f.wholeZeros += t[i].text == "0";
  }
  // Whatever follows the slash inside its literal is a fixed denominator, possibly with text after
  // it.
  std::string rest = t[f.slash].text.substr(1);
  f.end = f.slash + 1;
  // a fixed denominator's zeros are placeholders of the code ("/10", "/100")
  if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos)
    while (f.end < t.size() && t[f.end].kind == Tok::Digit && t[f.end].text == "0") rest += "0", ++f.end;
  if (!rest.empty()) {
    std::size_t digits = rest.find_first_not_of("0123456789");
    // Rest that starts with a non-digit (as in "?/ ?") is rejected, and so is a denominator of
    // more than six digits; min keeps npos from counting as a length.
    if (digits == 0 || std::min(digits, rest.size()) > 6) return false;
    f.denominator = std::atoi(rest.substr(0, digits).c_str());
    // "/0" parses to zero and is rejected.
    if (f.denominator <= 0) return false;
    f.after = digits == std::string::npos ? std::string() : rest.substr(digits);
  } else {
    while (f.end < t.size() && t[f.end].kind == Tok::Digit) ++f.end, ++f.denominatorDigits;
    // With no fixed denominator there must be at least one denominator placeholder.
    if (f.denominatorDigits == 0) return false;
  }
  *out = f;
  return true;
}

}  // namespace nf

namespace {

using namespace nf;

// Any of these tokens makes the whole section a date or time section in Section.
bool IsDatePart(Tok k) {
  return k == Tok::Year || k == Tok::Month || k == Tok::Day || k == Tok::Hour || k == Tok::Minute ||
         k == Tok::Second || k == Tok::AmPm || k == Tok::Elapsed;
}

bool HasDate(const std::vector<Token>& t) {
  return std::any_of(t.begin(), t.end(), [](const Token& x) { return IsDatePart(x.kind); });
}

// |x| rounded half away from zero to decimals places, as digits before and after the point
// (the value first taken to 15 significant digits, as Excel keeps it).
void Digits(double x, int decimals, std::string* whole, std::string* fraction) {
  // The sign is dropped; each caller decides whether to show one.
  x = std::fabs(x);
  char buf[64];
  // "%.14e" yields 15 significant digits, e.g. 123.45 gives "1.23450000000000e+02": mant
  // "123450000000000" and exp 2.
  std::snprintf(buf, sizeof buf, "%.14e", x);
  std::string mant;
  for (char* p = buf; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant += *p;
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // mant = d.dddd..., point after position exp + 1
  int point = exp + 1;
  // For 123.45 with one decimal: point 3, kept "1234", the next digit '5' rounds up to "1235", so
  // whole is "123" and fraction "5".
  std::string digits = mant;
  // Small values get leading zeros: 0.00123 has exp -3, so "00" is prefixed and the point sits
  // before them.
  if (point < 0) {
    digits = std::string(static_cast<std::size_t>(-point), '0') + digits;
    point = 0;
  }
  // Zeros pad the digits when more decimals are asked for than the 15 digits hold.
  if (static_cast<int>(digits.size()) < point + decimals) digits.append(static_cast<std::size_t>(point + decimals) - digits.size(), '0');
  std::string kept = digits.substr(0, static_cast<std::size_t>(point + decimals));
  bool up = static_cast<int>(digits.size()) > point + decimals && digits[static_cast<std::size_t>(point + decimals)] >= '5';
  if (up) {
    int k = static_cast<int>(kept.size()) - 1;
    while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9') kept[static_cast<std::size_t>(k--)] = '0';
    if (k >= 0) ++kept[static_cast<std::size_t>(k)];
    else {
      kept.insert(kept.begin(), '1');
      ++point;
    }
  }
  *whole = kept.substr(0, static_cast<std::size_t>(point));
  *fraction = kept.substr(static_cast<std::size_t>(point));
  // Leading zeros are stripped, so a zero integer part is empty and '#' placeholders show nothing
  // for it.
  std::size_t nz = whole->find_first_not_of('0');
  *whole = nz == std::string::npos ? std::string() : whole->substr(nz);
}

// General: up to ten significant digits, scientific notation past 1e11 or below 1e-9.
std::string General(double x) { return DisplayText(Value::Num(x)); }

// The integer placeholders from the right given digits (the extra digits at the leftmost one).
struct Integer {
  // The token list is borrowed, so the tokens must outlive this object.
  const std::vector<Token>& t;
  std::size_t begin, end;  // the tokens of the integer part
  bool grouping;
  // For "#,##0" and "1234567" there are 4 places; at the first one the three extra digits 1, 2, 3
  // are emitted, and commas follow the digits at positions 6 and 3, giving "1,234,567".
  std::string Render(const std::string& whole) const {
    std::vector<std::size_t> places;
    for (std::size_t i = begin; i < end; ++i)
      if (t[i].kind == Tok::Digit) places.push_back(i);
    std::string out;
    const int n = static_cast<int>(places.size());
    const int len = static_cast<int>(whole.size());
    auto emit = [&](char d, int pos) {
      out += d;
      // Comma tokens are skipped in the loop below; the grouping commas come only from here, after
      // a digit whose position from the right is a positive multiple of three, never after a '?'
      // space.
      if (grouping && pos > 0 && pos % 3 == 0 && d != ' ') out += ',';
    };
    int placeIndex = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (t[i].kind == Tok::Literal) {
        out += t[i].text;
        continue;
      }
      if (t[i].kind != Tok::Digit) continue;
      int k = n - 1 - placeIndex;  // this placeholder's position from the right
      if (placeIndex == 0)
        for (int p = len - 1; p > k; --p) emit(whole[static_cast<std::size_t>(len - 1 - p)], p);
      // A placeholder beyond the digits shows '0' as zero, '?' as a space and '#' as nothing.
      if (k < len) emit(whole[static_cast<std::size_t>(len - 1 - k)], k);
      else if (t[i].text == "0") emit('0', k);
      else if (t[i].text == "?") emit(' ', k);
      ++placeIndex;
    }
    // With no integer placeholders the digits still show in front: ".0" formats 12.5 as "12.5".
    if (n == 0 && len > 0) out = whole + out;
    return out;
  }
};

std::string Fraction(const std::vector<Token>& t, std::size_t begin, std::size_t end, const std::string& digits) {
  // Zeros after the last nonzero digit show only where the placeholder is '0': ".0#" formats
  // fraction "50" as ".5".
  int last = static_cast<int>(digits.find_last_not_of('0'));
  std::string out;
  int j = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (t[i].kind == Tok::Literal) {
      out += t[i].text;
    } else if (t[i].kind == Tok::Digit) {
      char d = j < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(j)] : '0';
      if (j <= last || t[i].text == "0") out += d;
      else if (t[i].text == "?") out += ' ';
      ++j;
    }
  }
  return out;
}

// A number section without dates, of |x| (the sign is the caller's).
std::string NumberSection(const std::vector<Token>& t, double x) {
  // Only the first exponent token counts; each percent sign multiplies the value by 100.
  std::size_t expo = t.size();
  int percents = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Tok::Exponent && expo == t.size()) expo = i;
    if (t[i].kind == Tok::Percent) ++percents;
  }
  // the mantissa: from its first placeholder to its last
  std::size_t first = expo, last = 0, point = expo;
  // The mantissa runs from the first digit or point before the exponent to the last one; point is
  // the first point found.
  for (std::size_t i = 0; i < expo; ++i) {
    if (t[i].kind != Tok::Digit && t[i].kind != Tok::Point) continue;
    if (t[i].kind == Tok::Point && point == expo) point = i;
    first = std::min(first, i);
    last = i;
  }
  for (int p = 0; p < percents; ++p) x *= 100;
  if (first == expo) {
    // no digits: literals only, or General among them
    std::string out;
    for (const Token& k : t) {
      if (k.kind == Tok::General) out += General(x);
      else if (k.kind == Tok::Literal || k.kind == Tok::Percent) out += k.text;
    }
    return out;
  }
  const std::size_t numEnd = last + 1;
  const std::size_t intEnd = std::min(point, numEnd);
  // commas between integer placeholders group; right after the last placeholder each divides by 1,000
  bool grouping = false;
  int scale = 0;
  for (std::size_t i = first; i < intEnd; ++i)
    if (t[i].kind == Tok::Comma) {
      // Inside the integer part a comma right before the point scales; any other comma there turns
      // on grouping.
      if (i + 1 < t.size() && t[i + 1].kind == Tok::Point) ++scale;
      else grouping = true;
    }
  // Trailing commas scale: "#,##0," shows 1234567 as 1234.567, rounded to "1,235".
  for (std::size_t j = numEnd; j < expo && t[j].kind == Tok::Comma; ++j) ++scale;
  for (int k = 0; k < scale; ++k) x /= 1000;
  int decimals = 0;
  // Decimals are the digit placeholders between the point and the last placeholder.
  for (std::size_t i = point; i < numEnd; ++i)
    if (t[i].kind == Tok::Digit) ++decimals;
  std::string out;
  for (std::size_t i = 0; i < first; ++i)
    if (t[i].kind == Tok::Literal || t[i].kind == Tok::Percent) out += t[i].text;
    else if (t[i].kind == Tok::General) out += General(x);
  std::string whole, fraction;
  int exponent = 0;
  if (expo < t.size()) {
    int intDigits = 0;
    for (std::size_t i = first; i < intEnd; ++i)
      if (t[i].kind == Tok::Digit) ++intDigits;
    intDigits = std::max(1, intDigits);
    // "##0.0E+0": an exponent a multiple of the integer placeholders, the mantissa's digits
    // from one of them up
    bool engineering = false;
    // Engineering needs a '#' among two or more integer placeholders. "##0.0E+0" with 12345:
    // magnitude 4, exponent 3, mantissa 12.345, shown as "12.3E+3".
    for (std::size_t i = first; i < intEnd; ++i) engineering = engineering || (t[i].kind == Tok::Digit && t[i].text == "#");
    engineering = engineering && intDigits > 1;
    if (x != 0 && engineering) {
      const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
      exponent = static_cast<int>(std::floor(static_cast<double>(magnitude) / intDigits)) * intDigits;
      Digits(x / std::pow(10.0, exponent), decimals, &whole, &fraction);
      // Rounding can add a digit: 999.96 in "##0.0E+0" first gives "1000.0" at exponent 0, so it
      // is redone at exponent 3 as "1.0E+3".
      if (static_cast<int>(whole.size()) > intDigits) {
        exponent += intDigits;
        Digits(x / std::pow(10.0, exponent), decimals, &whole, &fraction);
      }
    } else if (x != 0) {
      // The exponent leaves intDigits digits before the point: "0.00E+00" with 12345 gives
      // exponent 4 and "1.23".
      exponent = static_cast<int>(std::floor(std::log10(std::fabs(x)))) - (intDigits - 1);
      Digits(x / std::pow(10.0, exponent), decimals, &whole, &fraction);
      // 9.999 in "0.00E+00" rounds to "10.00", so the exponent goes to 1 and "1.00E+01" results.
      if (static_cast<int>(whole.size()) > intDigits) {
        ++exponent;
        Digits(x / std::pow(10.0, exponent), decimals, &whole, &fraction);
      }
    } else {
      Digits(0, decimals, &whole, &fraction);
    }
  } else {
    Digits(x, decimals, &whole, &fraction);
  }
  out += Integer{t, first, intEnd, grouping}.Render(whole);
  if (point < numEnd) {
    out += '.';
    out += Fraction(t, point + 1, numEnd, fraction);
  }
  std::size_t rest = numEnd;
  if (expo < t.size()) {
    out += 'E';
    // A negative exponent always shows '-'; a positive one shows '+' only for "E+".
    if (exponent < 0) out += '-';
    else if (t[expo].text == "+") out += '+';
    int minDigits = 0;
    std::size_t i = expo + 1;
    // The digit placeholders after the exponent set its minimum width: "E+00" makes 3 into "03".
    for (; i < t.size() && t[i].kind == Tok::Digit; ++i) ++minDigits;
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < minDigits) e.insert(0, static_cast<std::size_t>(minDigits) - e.size(), '0');
    out += e;
    rest = i;
  }
  // Text after the exponent digits, or after the last placeholder, comes last.
  for (std::size_t i = rest; i < t.size(); ++i) {
    if (t[i].kind == Tok::Literal || t[i].kind == Tok::Percent) out += t[i].text;
    else if (t[i].kind == Tok::General) out += General(x);
  }
  return out;
}

const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads to two digits: 7 gives "07".
std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::optional<std::string> DateSection(const std::vector<Token>& t, double serial) {
  // Negative serials have no date; FormatValue then returns no text.
  if (serial < 0) return std::nullopt;
  int fractionDigits = 0;
  // Counts the '0' placeholders after "s.", e.g. "ss.00" gives 2 and a unit of 100.
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].kind == Tok::Second && t[i + 1].kind == Tok::Point)
      for (std::size_t k = i + 2; k < t.size() && t[k].kind == Tok::Digit && t[k].text == "0"; ++k) ++fractionDigits;
  const double unit = std::pow(10.0, fractionDigits);
  // the time of day counted apart from the day: a day's serial leaves too few digits for
  // thousandths of a second
  const double day = std::floor(serial);
  // Serial 1.75 with unit 1: 64800 ticks, so secs 64800 gives 18:00:00 of day 1. A time that
  // rounds up to 86400 seconds carries into totalSeconds, so days becomes the next day and secs 0.
  const double ticksOfDay = std::round((serial - day) * 86400.0 * unit);  // in 1/unit seconds
  const double secondsOfDay = std::floor(ticksOfDay / unit);
  const double part = ticksOfDay - secondsOfDay * unit;
  const double totalSeconds = day * 86400 + secondsOfDay;
  const long long days = static_cast<long long>(std::floor(totalSeconds / 86400));
  const long long secs = static_cast<long long>(totalSeconds) - days * 86400;
  int y = 1899, mo = 12, d = 30, h0 = 0, mi0 = 0, s0 = 0;
  // Only the date parts are taken from the converter; the time comes from secs, which already
  // holds the rounding.
  if (!com::Date{static_cast<double>(days)}.ToParts(&y, &mo, &d, &h0, &mi0, &s0)) return std::nullopt;
  const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60), second = static_cast<int>(secs % 60);
  // days 1 gives index 0, "Sunday"; days 2 gives "Monday".
  const int weekday = static_cast<int>((days + 6) % 7);
  // Any AM/PM token puts every hour on the 12-hour clock: 0 shows as 12 and 13 as 1.
  const bool twelve = std::any_of(t.begin(), t.end(), [](const Token& k) { return k.kind == Tok::AmPm; });
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    switch (k.kind) {
      // "y" and "yy" show two digits; three or more show the full year.
      case Tok::Year: out += k.count <= 2 ? Two(y % 100) : std::to_string(y); break;
      case Tok::Month:
        // One or two letters give the number, three an abbreviation, four the full name, five or
        // more the first letter.
        if (k.count == 1) out += std::to_string(mo);
        else if (k.count == 2) out += Two(mo);
        else if (k.count == 3) out += std::string(kMonths[mo - 1]).substr(0, 3);
        else if (k.count == 4) out += kMonths[mo - 1];
        else out += kMonths[mo - 1][0];
        break;
      case Tok::Day:
        // "ddd" and longer name the weekday rather than the day of the month.
        if (k.count == 1) out += std::to_string(d);
        else if (k.count == 2) out += Two(d);
        else if (k.count == 3) out += std::string(kDays[weekday]).substr(0, 3);
        else out += kDays[weekday];
        break;
      case Tok::Hour: {
        int hh = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += k.count >= 2 ? Two(hh) : std::to_string(hh);
        break;
      }
      case Tok::Minute: out += k.count >= 2 ? Two(minute) : std::to_string(minute); break;
      case Tok::Second: out += k.count >= 2 ? Two(second) : std::to_string(second); break;
      case Tok::Elapsed: {
        // Elapsed units count from totalSeconds, days included: serial 1.5 in "[h]" shows 36,
        // zero-padded to the bracket's length.
        long long v = k.text == "h" ? static_cast<long long>(totalSeconds) / 3600
                      : k.text == "m" ? static_cast<long long>(totalSeconds) / 60
                                      : static_cast<long long>(totalSeconds);
        std::string n = std::to_string(v);
        if (static_cast<int>(n.size()) < k.count) n.insert(0, static_cast<std::size_t>(k.count) - n.size(), '0');
        out += n;
        break;
      }
      case Tok::AmPm: {
        bool pm = hour >= 12;
        if (k.text.size() == 5) {
          out += pm ? "PM" : "AM";  // whatever the code's letters
        } else {
          // "A/P" prints the code's own letters: "a/p" shows "a" or "p".
          char a = k.text[0], p = k.text[2];
          out += pm ? p : a;
        }
        break;
      }
      case Tok::Point:
        if (i > 0 && t[i - 1].kind == Tok::Second && fractionDigits > 0) {
          // The fraction of a second is zero-padded to the placeholder count, e.g. part 5 with two
          // digits shows "05"; the digit tokens after the point are skipped, as they have been
          // printed.
          std::string f = std::to_string(static_cast<long long>(part));
          f.insert(0, static_cast<std::size_t>(fractionDigits) - std::min<std::size_t>(f.size(), static_cast<std::size_t>(fractionDigits)), '0');
          out += "." + f;
          while (i + 1 < t.size() && t[i + 1].kind == Tok::Digit) ++i;
        } else {
          out += '.';
        }
        break;
      case Tok::Digit:
      case Tok::Literal:
      case Tok::Comma:
      // In a date section digit placeholders, commas and percent signs print as their own
      // characters.
      case Tok::Percent: out += k.text; break;
      case Tok::General: out += General(serial); break;
      default: break;
    }
  }
  return out;
}

// Placeholders given digits, right-aligned: '0' shows a zero, '?' a space, '#' nothing.
std::string Placeholders(const std::vector<Token>& t, std::size_t begin, std::size_t end, const std::string& digits,
                         bool alignLeft = false) {
  // Counts the placeholders; digits longer than that are kept whole.
  std::size_t n = 0;
  for (std::size_t i = begin; i < end; ++i) n += t[i].kind == Tok::Digit;
  std::string out = digits;
  for (std::size_t i = digits.size(); i < n; ++i) {
    const std::string& kind = t[alignLeft ? begin + i : end - 1 - i].text;
    char pad = kind == "0" ? '0' : kind == "?" ? ' ' : '\0';
    if (!pad) continue;
    if (alignLeft) out += pad;
    else out.insert(out.begin(), pad);
  }
  return out;
}

// A fraction section of |x|: the whole number where the code has one, the nearest fraction with
// a denominator of its digits (or its fixed one).
std::string FractionSection(const std::vector<Token>& t, const FractionParts& f, double x) {
  x = std::fabs(x);
  // Values that are infinite, NaN or at least 1e15 fall back to General.
  if (!std::isfinite(x) || x >= 1e15) return General(x);
  // Without whole-number placeholders the whole value goes into the fraction: 1.5 in "?/?" shows
  // 3/2.
  double whole = f.whole ? std::floor(x) : 0;
  double part = x - whole;
  long long num = 0, den = 1;
  if (f.denominator) {
    den = f.denominator;
    // A fixed denominator rounds the numerator: 0.3 in "?/4" gives 1/4.
    num = std::llround(part * static_cast<double>(den));
  } else {
    const long long most = static_cast<long long>(std::pow(10.0, std::min(f.denominatorDigits, 4))) - 1;
    double best = 2;
    for (long long d = 1; d <= most; ++d) {
      long long n = std::llround(part * static_cast<double>(d));
      double err = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
      // Only a strictly better error replaces the best, so the smallest denominator wins a tie:
      // 0.5 gives 1/2, not 2/4. A zero part gives 0/1.
      if (err < best - 1e-12) best = err, num = n, den = d;
    }
  }
  // Rounding can reach a whole unit: 2.9999 in "# ?/?" becomes whole 3 with numerator 0.
  if (f.whole && num == den) whole += 1, num = 0;
  std::string out;
  if (!f.whole) {
    for (std::size_t i = 0; i < f.numerator; ++i)
      if (t[i].kind == Tok::Literal) out += t[i].text;
  } else {
    // the text before the whole number, its placeholders, the text between it and the numerator
    std::size_t first = 0, last = 0;
    while (t[first].kind != Tok::Digit) ++first;
    for (std::size_t i = first; i < f.numerator; ++i)
      if (t[i].kind == Tok::Digit) last = i;
    for (std::size_t i = 0; i < first; ++i)
      if (t[i].kind == Tok::Literal) out += t[i].text;
    // A zero whole number passes empty digits, so '#' shows nothing and '?' a space.
    out += Placeholders(t, first, last + 1, whole > 0 ? std::to_string(static_cast<long long>(whole)) : std::string());
    std::string between;
    for (std::size_t i = last + 1; i < f.numerator; ++i)
      if (t[i].kind == Tok::Literal) between += t[i].text;
    // a whole number that shows nothing shows no text before the fraction but its spaces
    if (whole == 0 && f.wholeZeros == 0 && between.find_first_not_of(' ') != std::string::npos)
      between.erase(std::remove_if(between.begin(), between.end(), [](char c) { return c != ' '; }), between.end());
    // 3 in "# ?/?" shows "3" and four spaces: one space, one numerator digit, the slash and one
    // denominator digit, then only f.after.
    if (num == 0 && whole > 0) {
      // a whole number alone: the fraction's room left blank
      std::size_t room = between.size() + static_cast<std::size_t>(f.numeratorDigits) + 1 +
                         (f.denominator ? std::to_string(f.denominator).size() : static_cast<std::size_t>(f.denominatorDigits));
      return out + std::string(room, ' ') + f.after;
    }
    out += between;
  }
  out += Placeholders(t, f.numerator, f.slash, std::to_string(num)) + "/";
  out += f.denominator ? std::to_string(f.denominator) + f.after
                       : Placeholders(t, f.slash + 1, f.end, std::to_string(den), true);
  for (std::size_t i = f.end; i < t.size(); ++i)
    if (t[i].kind == Tok::Literal) out += t[i].text;
  return out;
}

std::optional<std::string> Section(const std::string& code, double x, bool signShown) {
  // Dates take precedence over fractions, and fractions over plain numbers.
  std::vector<Token> t = Tokens(code);
  if (HasDate(t)) return DateSection(t, x);
  FractionParts f;
  if (FractionOf(t, &f)) {
    std::string body = FractionSection(t, f, x);
    if (x < 0 && signShown) body.insert(0, "-");
    return body;
  }
  std::string body = NumberSection(t, signShown ? std::fabs(x) : x);
  if (signShown && x < 0) {
    // A minus shows only when the section shows a number; a literal-only section such as "\"neg\""
    // shows no sign.
    bool digit = std::any_of(t.begin(), t.end(), [](const Token& k) { return k.kind == Tok::Digit || k.kind == Tok::General; });
    if (digit) body.insert(0, "-");
  }
  return body;
}

// Widths are per character at a 10-point size, with EstimatedTextWidth doing the scaling;
// characters not listed count 7, capitals 9.
double Width(char c) {
  if (c >= '0' && c <= '9') return 7;
  switch (c) {
    case '.': case ',': case ':': case ';': case '/': case ' ': case '\'': case '!': case '|':
    case 'i': case 'j': case 'l': case 'I': return 3;
    case '-': case '(': case ')': case '[': case ']': case 'f': case 't': case 'r': return 4;
    case '%': return 11;
    case 'm': case 'w': case 'M': case 'W': return 11;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return 9;
  return 7;
}

}  // namespace

bool IsGeneralFormat(const std::string& code) {
  std::vector<std::string> s = Sections(code);
  std::vector<Token> t = Tokens(s.front());
  // Sections always returns at least one section, so front() is valid even for an empty code.
  return code.empty() || (t.size() == 1 && t[0].kind == Tok::General && s.size() == 1);
}

// Only the first section decides.
bool IsDateFormat(const std::string& code) { return HasDate(Tokens(Sections(code).front())); }

bool IsTextFormat(const std::string& code) {
  std::vector<std::string> s = Sections(code);
  std::vector<Token> t = Tokens(s.front());
  // True only for a single section holding just "@".
  return s.size() == 1 && t.size() == 1 && t[0].kind == Tok::Text;
}

std::string DateFormatFor(double serial) {
  double whole = std::floor(serial);
  // A time shows if the fraction of a day is at least half a second; serials below 1 get only a
  // time: 0.5 gives "h:mm" and 45000.25 "m/d/yyyy h:mm".
  bool time = std::fabs(serial - whole) * 86400 >= 0.5;
  if (whole < 1) return "h:mm";
  return time ? "m/d/yyyy h:mm" : "m/d/yyyy";
}

std::optional<std::string> FormatValue(const Value& v, const std::string& code) {
  std::vector<std::string> sections = Sections(code);
  switch (v.kind) {
    case Value::Empty: return std::string();
    case Value::Boolean:
    case Value::Error: return DisplayText(v);
    case Value::Text: {
      const std::string* textSection = nullptr;
      // Text uses the fourth section, or a single section holding '@'; in other cases it is shown
      // as is.
      if (sections.size() >= 4) textSection = &sections[3];
      else if (sections.size() == 1 && code.find('@') != std::string::npos) textSection = &sections[0];
      if (!textSection) return v.text;
      std::string out;
      // '@' becomes the text and literals stay; digit and date tokens are dropped.
      for (const Token& k : Tokens(*textSection)) {
        if (k.kind == Tok::Text) out += v.text;
        else if (k.kind == Tok::Literal) out += k.text;
      }
      return out;
    }
    case Value::Number:
    case Value::Date: break;
  }
  const double x = v.number;
  if (IsGeneralFormat(code) || IsTextFormat(code)) return DisplayText(v);
  // Negatives go to a non-empty second section as positive values with no sign shown; "0;;" sends
  // them to the first section with a minus instead.
  if (x < 0 && sections.size() >= 2 && !sections[1].empty()) return Section(sections[1], -x, false);
  // A zero with a third section uses it even when empty: "0;-0;" shows nothing for zero.
  if (x == 0 && sections.size() >= 3) return Section(sections[2], x, false);
  return Section(sections[0], x, true);
}

std::string FitValue(const Value& v, const std::string& code, double width,
                     const std::function<double(const std::string&)>& measure) {
  std::optional<std::string> text = FormatValue(v, code);
  const bool number = v.kind == Value::Number || v.kind == Value::Date;
  // Non-numbers are never narrowed or replaced by '#'.
  if (!number) return text.value_or(std::string());
  if (text && measure(*text) <= width) return *text;
  if (text && v.kind == Value::Number && IsGeneralFormat(code)) {
    const double x = v.number;
    // fewer decimals, then fewer digits of a scientific notation
    std::string whole, fraction;
    Digits(x, 0, &whole, &fraction);
    std::size_t point = text->find('.');
    if (text->find('E') == std::string::npos && point != std::string::npos) {
      // Tries one decimal fewer than shown, down to none, dropping trailing zeros: "3.14159" goes
      // to "3.1416", then "3.142", and so on.
      for (int d = static_cast<int>(text->size() - point - 1) - 1; d >= 0; --d) {
        Digits(x, d, &whole, &fraction);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        std::string t = (x < 0 ? "-" : "") + (whole.empty() ? std::string("0") : whole) + (fraction.empty() ? "" : "." + fraction);
        // A candidate that rounds to no digits at all is skipped.
        if (measure(t) <= width && (whole.size() + fraction.size() > 0)) return t == "-0" ? "0" : t;
      }
    }
    if (x != 0) {
      for (int d = 5; d >= 0; --d) {
        // Tries "0.00000E+00" down to "0E+00"; these codes have no date tokens, so Section always
        // returns text.
        std::string code2 = d ? "0." + std::string(static_cast<std::size_t>(d), '0') + "E+00" : "0E+00";
        std::string t = *Section(code2, x, true);
        // General drops the mantissa's trailing zeros
        std::size_t e = t.find('E');
        // Trailing zeros and a bare point go: "1.50E+03" becomes "1.5E+03", "1.00E+03" becomes
        // "1E+03".
        std::string m = t.substr(0, e);
        if (m.find('.') != std::string::npos) {
          while (m.back() == '0') m.pop_back();
          if (m.back() == '.') m.pop_back();
        }
        t = m + t.substr(e);
        if (measure(t) <= width) return t;
      }
    }
  }
  // The width of '#' is at least 1 and the count is at least 1: a width of 30 with '#' at 7 gives
  // "####".
  const double hash = std::max(1.0, measure("#"));
  return std::string(static_cast<std::size_t>(std::max(1.0, std::floor(width / hash))), '#');
}

double EstimatedTextWidth(const std::string& text, double points) {
  double w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Each byte at or above 0x80 that is not a continuation byte (10xxxxxx) counts 7, so each
      // UTF-8 character beyond ASCII counts once.
      if ((c & 0xC0) != 0x80) w += 7;  // one per character of another script
      continue;
    }
    w += Width(static_cast<char>(c));
  }
  // Scales from 10 points: "10%" is 7 + 7 + 11 = 25, or 27.5 at 11 points.
  return w * points / 10;
}

}  // namespace office::excel
