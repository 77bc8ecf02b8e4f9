// UTF-8 text as VB characters: each valid sequence is one character (its code point), each byte of
// an invalid sequence a "raw byte" unit of its own, so that any byte string round-trips.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win/utf8.h"

namespace vb::detail {

constexpr char32_t kRawByteBase = 0x110000;
inline bool IsRawByte(char32_t c) { return c >= kRawByteBase; }
inline long RawByteValue(char32_t c) { return static_cast<long>(c - kRawByteBase); }

// Length in bytes of the valid UTF-8 sequence at s[i], 0 when none is there.
inline std::size_t SequenceLength(std::string_view s, std::size_t i, char32_t* cp) {
  return win::Utf8SequenceLength(s, i, cp);
}

inline bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

inline std::size_t CharCount(std::string_view s) {
  if (IsAscii(s)) return s.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    char32_t cp;
    std::size_t len = SequenceLength(s, i, &cp);
    i += len ? len : 1;
  }
  return n;
}

// A text decoded into units, with the byte offset of each (offsets has one more entry: the end).
struct Units {
  std::vector<char32_t> cps;
  std::vector<std::size_t> offsets;

  explicit Units(std::string_view s) {
    cps.reserve(s.size());
    offsets.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size();) {
      char32_t cp;
      std::size_t len = SequenceLength(s, i, &cp);
      offsets.push_back(i);
      if (len == 0) {
        cps.push_back(kRawByteBase + static_cast<unsigned char>(s[i]));
        len = 1;
      } else {
        cps.push_back(cp);
      }
      i += len;
    }
    offsets.push_back(s.size());
  }
  std::size_t size() const { return cps.size(); }
  // The bytes of units [from, to).
  std::string_view slice(std::string_view s, std::size_t from, std::size_t to) const {
    return s.substr(offsets[from], offsets[to] - offsets[from]);
  }
};

inline void AppendUnit(std::string& out, char32_t c) {
  if (IsRawByte(c))
    out += static_cast<char>(c - kRawByteBase);
  else
    win::AppendUtf8(out, c);
}

// Lower case of a letter (the folding used by text comparison) and upper case, as the platform's
// one Unicode case has them (win/casefold.h); other characters and raw bytes unchanged.
char32_t FoldCase(char32_t c);
char32_t UpperCase(char32_t c);

// Windows-1252 byte <-> Unicode.
char32_t FromAnsi(unsigned char b);
int ToAnsi(char32_t c);  // 63 ("?") when the character has no Windows-1252 form

}  // namespace vb::detail
