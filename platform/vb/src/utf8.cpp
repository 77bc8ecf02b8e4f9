#include "utf8.h"

namespace vb::detail {

namespace {

// Windows-1252 0x80..0x9F.
constexpr char32_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Latin Extended-A: true when c is the upper-case member of a pair (c, c + 1).
bool ExtAUpperOfPair(char32_t c) {
  if (c >= 0x0100 && c <= 0x012F) return c % 2 == 0;
  if (c >= 0x0132 && c <= 0x0137) return c % 2 == 0;
  if (c >= 0x0139 && c <= 0x0148) return c % 2 == 1;
  if (c >= 0x014A && c <= 0x0177) return c % 2 == 0;
  if (c >= 0x0179 && c <= 0x017E) return c % 2 == 1;
  return false;
}

bool ExtALowerOfPair(char32_t c) {
  if (c < 0x0101 || c > 0x017E) return false;
  return ExtAUpperOfPair(c - 1) && !(c == 0x0138 || c == 0x0149);
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x0178) return 0xFF;
  if (ExtAUpperOfPair(c)) return c + 1;
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x0178;
  if (ExtALowerOfPair(c)) return c - 1;
  if (c == 0x03C2) return 0x03A3;
  if (c >= 0x03B1 && c <= 0x03C9) return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  return c;
}

char32_t FromAnsi(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kAnsi80[b - 0x80];
  return b;
}

int ToAnsi(char32_t c) {
  if (IsRawByte(c)) return static_cast<int>(c - kRawByteBase);
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kAnsi80[i] == c) return 0x80 + i;
  return 63;
}

}  // namespace vb::detail
