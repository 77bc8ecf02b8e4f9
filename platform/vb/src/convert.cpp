#include "vb/convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "vb/error.h"

namespace vb {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hex or octal number's value as VB types it: 16-bit signed when it fits in 16 bits, else 32-bit
// signed; beyond 32 bits it overflows.
bool RadixValue(std::uint64_t raw, double* value) {
  if (raw <= 0xFFFFu) {
    *value = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
    return true;
  }
  if (raw <= 0xFFFFFFFFu) {
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    return true;
  }
  return false;
}

// Reads digits of a radix (16 or 8) from text at i; false on overflow beyond 32 bits.
bool ReadRadixDigits(std::string_view text, std::size_t& i, int radix, std::uint64_t* raw, int* count) {
  *raw = 0;
  *count = 0;
  bool overflow = false;
  while (i < text.size()) {
    int d = HexValue(text[i]);
    if (d < 0 || d >= radix) break;
    *raw = *raw * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    if (*raw > 0xFFFFFFFFull) {
      overflow = true;
      *raw = 0x100000000ull;  // keep it from wrapping
    }
    ++*count;
    ++i;
  }
  return !overflow;
}

// A decimal number in parts: integer and fraction digits, exponent.
struct Decimal {
  std::string digits;  // integer digits then fraction digits, as written
  long long pointPos = 0;  // number of integer digits
  long long exponent = 0;
  bool negative = false;
};

// Turns the parts into a double: 0 on success, 6 on overflow (underflow gives 0).
int DecimalValue(const Decimal& d, double* value) {
  std::string text;
  text.reserve(d.digits.size() + 32);
  // Strip leading zeros to judge the magnitude.
  std::size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    *value = 0.0;
    return 0;
  }
  text.append(d.digits, first);
  long long exp10 = d.exponent + d.pointPos - static_cast<long long>(d.digits.size());
  // value = text * 10^exp10; magnitude ~ 10^(len + exp10 - 1)
  long long magnitude = static_cast<long long>(text.size()) + exp10 - 1;
  if (magnitude > 400) return 6;
  if (magnitude < -400) {
    *value = 0.0;
    return 0;
  }
  text += 'e';
  text += std::to_string(exp10);
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return 6;
    v = 0.0;
  } else if (ec != std::errc()) {
    return 13;
  }
  if (std::isinf(v)) return 6;
  *value = d.negative ? -v : v;
  return 0;
}

// Reads an exponent ("E", "e", "D" or "d", optional sign, digits) at i; i is left unchanged when
// no complete exponent is there.
bool ReadExponent(std::string_view text, std::size_t& i, long long* exponent) {
  std::size_t j = i;
  if (j >= text.size()) return false;
  char e = text[j];
  if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
  ++j;
  bool neg = false;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
    neg = text[j] == '-';
    ++j;
  }
  if (j >= text.size() || !IsDigit(text[j])) return false;
  long long v = 0;
  while (j < text.size() && IsDigit(text[j])) {
    if (v < 100000000) v = v * 10 + (text[j] - '0');
    ++j;
  }
  *exponent = neg ? -v : v;
  i = j;
  return true;
}

double Round(double value) {
  double f = std::floor(value);
  double diff = value - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

double ParseOrRaise(std::string_view text) {
  double v = 0;
  int err = ParseNumber(text, &v);
  if (err != 0) Raise(err);
  return v;
}

template <typename Number>
std::string FormatDouble(Number value, int digits) {
  if (value == 0) return "0";  // also -0
  if (std::isnan(value) || std::isinf(value)) Raise(6);
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  if (ec != std::errc()) Raise(6);
  std::string out(buf, ptr);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

}  // namespace

int ParseNumber(std::string_view text, double* value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  if (i >= n) return 13;

  if (text[i] == '&') {
    std::size_t j = i + 1;
    int radix = 8;
    if (j < n && (text[j] == 'H' || text[j] == 'h')) {
      radix = 16;
      ++j;
    } else if (j < n && (text[j] == 'O' || text[j] == 'o')) {
      ++j;
    }
    std::uint64_t raw = 0;
    int count = 0;
    bool fits = ReadRadixDigits(text, j, radix, &raw, &count);
    if (count == 0) return 13;
    while (j < n && IsBlank(text[j])) ++j;
    if (j != n) return 13;
    if (!fits) return 6;
    double v = 0;
    if (!RadixValue(raw, &v)) return 6;
    *value = v;
    return 0;
  }

  Decimal d;
  bool leadingSign = false;
  bool parens = false;
  bool currency = false;
  auto takeCurrency = [&] {
    if (!currency && i < n && text[i] == '$') {
      currency = true;
      ++i;
    }
  };
  takeCurrency();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    leadingSign = true;
    d.negative = text[i] == '-';
    ++i;
  } else if (i < n && text[i] == '(') {
    parens = true;
    d.negative = true;
    ++i;
  }
  takeCurrency();

  bool anyDigit = false;
  while (i < n) {
    char c = text[i];
    if (IsDigit(c)) {
      d.digits += c;
      anyDigit = true;
    } else if (c == ',' && anyDigit) {
      // thousands separator
    } else {
      break;
    }
    ++i;
  }
  d.pointPos = static_cast<long long>(d.digits.size());
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      d.digits += text[i];
      anyDigit = true;
      ++i;
    }
  }
  if (!anyDigit) return 13;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    if (!ReadExponent(text, i, &d.exponent)) return 13;
  }
  if (parens) {
    if (i >= n || text[i] != ')') return 13;
    ++i;
  } else if (!leadingSign && i < n && (text[i] == '-' || text[i] == '+')) {
    d.negative = text[i] == '-';
    ++i;
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return 13;
  return DecimalValue(d, value);
}

std::int16_t CInt(double value) {
  if (std::isnan(value)) Raise(6);
  double r = Round(value);
  if (r < -32768.0 || r > 32767.0) Raise(6);
  return static_cast<std::int16_t>(r);
}

std::int16_t CInt(std::string_view text) { return CInt(ParseOrRaise(text)); }

std::int32_t CLng(double value) {
  if (std::isnan(value)) Raise(6);
  double r = Round(value);
  if (r < -2147483648.0 || r > 2147483647.0) Raise(6);
  return static_cast<std::int32_t>(r);
}

std::int32_t CLng(std::string_view text) { return CLng(ParseOrRaise(text)); }

double CDbl(std::string_view text) { return ParseOrRaise(text); }

std::uint8_t CByte(double value) {
  if (std::isnan(value)) Raise(6);
  double r = Round(value);
  if (r < 0.0 || r > 255.0) Raise(6);
  return static_cast<std::uint8_t>(r);
}

float CSng(double value) {
  if (std::isnan(value)) return static_cast<float>(value);
  if (std::fabs(value) > std::numeric_limits<float>::max()) Raise(6);
  return static_cast<float>(value);
}

double RoundHalfEven(double value) { return Round(value); }

bool CBool(double value) { return value != 0.0; }

bool CBool(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  auto equalsNoCase = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  };
  if (equalsNoCase(t, "true")) return true;
  if (equalsNoCase(t, "false")) return false;
  return ParseOrRaise(text) != 0.0;
}

std::string CStr(double value) { return FormatDouble(value, 15); }
std::string CStr(float value) { return FormatDouble(value, 7); }
std::string CStr(int value) { return std::to_string(value); }
std::string CStr(long value) { return std::to_string(value); }
std::string CStr(long long value) { return std::to_string(value); }
std::string CStr(bool value) { return value ? "True" : "False"; }

double Val(std::string_view input) {
  // Blanks, tabs and line ends are ignored wherever they are.
  std::string text;
  text.reserve(input.size());
  for (char c : input)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') text += c;
  const std::size_t n = text.size();
  std::size_t i = 0;

  if (i < n && text[i] == '&') {
    std::size_t j = i + 1;
    int radix = 0;
    if (j < n && (text[j] == 'H' || text[j] == 'h')) {
      radix = 16;
      ++j;
    } else if (j < n && (text[j] == 'O' || text[j] == 'o')) {
      radix = 8;
      ++j;
    } else if (j < n && text[j] >= '0' && text[j] <= '7') {
      radix = 8;
    }
    if (radix == 0) return 0.0;
    std::uint64_t raw = 0;
    int count = 0;
    if (!ReadRadixDigits(text, j, radix, &raw, &count)) Raise(6);
    if (count == 0) return 0.0;
    double v = 0;
    if (!RadixValue(raw, &v)) Raise(6);
    return v;
  }

  Decimal d;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    d.negative = text[i] == '-';
    ++i;
  }
  while (i < n && IsDigit(text[i])) d.digits += text[i++];
  d.pointPos = static_cast<long long>(d.digits.size());
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) d.digits += text[i++];
  }
  if (d.digits.empty()) return 0.0;
  ReadExponent(text, i, &d.exponent);
  double v = 0;
  if (DecimalValue(d, &v) != 0) Raise(6);
  return v;
}

bool IsNumeric(std::string_view text) {
  double v = 0;
  return ParseNumber(text, &v) == 0;
}

}  // namespace vb
