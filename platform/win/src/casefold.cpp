#include "win/casefold.h"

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

// Decodes one valid sequence at s[i]; the length, or 0 when the bytes are not one.
size_t Decode(std::string_view s, size_t i, char32_t* cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  char32_t v;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Upper(char32_t c) {
  locale_t loc = UnicodeLocale();
  if (!loc) return c;
  wint_t u = towupper_l(static_cast<wint_t>(c), loc);
  // One character for one, and never into ASCII from outside it: a name with "ı" or "ſ" never
  // matches a plain ASCII name.
  if (u < 0x80 && c >= 0x80) return c;
  return static_cast<char32_t>(u);
}

}  // namespace

std::string UpperCaseName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp;
    size_t n = Decode(name, i, &cp);
    if (n == 0) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    Append(out, Upper(cp));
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
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  if (i == a.size() || i == b.size()) return a.size() == b.size();
  return UpperCaseName(a.substr(i)) == UpperCaseName(b.substr(i));
}

}  // namespace win
