// UTF-8 text walked by characters, on the decoder of win/utf8.h.
#pragma once
#include <cstddef>
#include <string_view>

#include "win/utf8.h"

namespace win {

// Length in bytes of the character at s[i]: its valid sequence, or 1 for a byte that starts none
// (such a byte stands for itself).
inline std::size_t Utf8CharLength(std::string_view s, std::size_t i) {
  char32_t cp;
  const std::size_t n = Utf8SequenceLength(s, i, &cp);
  return n ? n : 1;
}

// True when the whole text is valid UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
inline bool IsValidUtf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0, n; i < s.size(); i += n)
    if ((n = Utf8SequenceLength(s, i, &cp)) == 0) return false;
  return true;
}

}  // namespace win
