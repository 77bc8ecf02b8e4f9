/*
 * Implements the case mapping and Windows-1252 conversion declared in utf8.h. ASCII is cased
 * inline, raw-byte units pass through unchanged, and other characters go to the platform's case
 * tables.
 */
#include "utf8.h"

#include "win/ascii_case.h"
#include "win/casefold.h"

namespace vb::detail {

namespace {

// Windows-1252 0x80..0x9F.
constexpr char32_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// ASCII without the call, as most text is.
char32_t FoldCase(char32_t c) { return c < 0x80 ? win::AsciiLower(c) : IsRawByte(c) ? c : win::LowerCase(c); }

char32_t UpperCase(char32_t c) { return c < 0x80 ? win::AsciiUpper(c) : IsRawByte(c) ? c : win::UpperCase(c); }

char32_t FromAnsi(unsigned char b) {
  // Only 0x80..0x9F differ from Latin-1 in Windows-1252; every other byte is its own code point.
  if (b >= 0x80 && b <= 0x9F) return kAnsi80[b - 0x80];
  return b;
}

int ToAnsi(char32_t c) {
  if (IsRawByte(c)) return static_cast<int>(c - kRawByteBase);
  // ASCII and 0xA0..0xFF map to themselves. Characters from the 0x80..0x9F range are found by a
  // linear search of the table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kAnsi80[i] == c) return 0x80 + i;
  return 63;
}

}  // namespace vb::detail
