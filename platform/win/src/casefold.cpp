#include "win/casefold.h"

#include "win/ascii_case.h"
#include "win/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace win {
namespace {

// The Unicode case tables of the C library (the C.UTF-8 locale carries all of them); null when the
// locale is missing, and then only ASCII letters fold.
locale_t UnicodeLocale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// One character for one, and never into ASCII from outside it: a name with "ı" or "ſ" never
// matches a plain ASCII name.
char32_t Cased(char32_t c, wint_t mapped) {
  if (mapped < 0x80 && c >= 0x80) return c;
  return static_cast<char32_t>(mapped);
}

}  // namespace

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return AsciiUpper(c);
  locale_t loc = UnicodeLocale();
  if (!loc || c > 0x10FFFF) return c;
  return Cased(c, towupper_l(static_cast<wint_t>(c), loc));
}

char32_t LowerCase(char32_t c) {
  if (c < 0x80) return AsciiLower(c);
  locale_t loc = UnicodeLocale();
  if (!loc || c > 0x10FFFF) return c;
  return Cased(c, towlower_l(static_cast<wint_t>(c), loc));
}

std::string UpperCaseName(std::string_view name) {
  // ASCII in place, as long as it lasts.
  std::string out(name);
  size_t i = 0;
  for (; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) break;
    out[i] = AsciiUpper(out[i]);
  }
  if (i == out.size()) return out;
  out.resize(i);
  while (i < name.size()) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += AsciiUpper(static_cast<char>(c));
      ++i;
      continue;
    }
    char32_t cp;
    size_t n = Utf8SequenceLength(name, i, &cp);
    if (n == 0) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    AppendUtf8(out, UpperCase(cp));
    i += n;
  }
  return out;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  // ASCII runs compare in place; the first non-ASCII byte compares the rest folded.
  size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) & 0x80) break;
    if (AsciiUpper(static_cast<char>(x)) != AsciiUpper(static_cast<char>(y))) return false;
  }
  if (i == a.size() || i == b.size()) return a.size() == b.size();
  return UpperCaseName(a.substr(i)) == UpperCaseName(b.substr(i));
}

}  // namespace win
