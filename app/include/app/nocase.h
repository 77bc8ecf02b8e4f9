// Texts compared ignoring case byte by byte, as the C library's case mapping (upper or lower)
// makes two bytes equal. Two ASCII bytes are compared without the library's call, and texts of
// other lengths without a loop.
#pragma once
#include <cctype>
#include <cstddef>
#include <string_view>

namespace nocase {

enum class Mapping { Upper, Lower };

inline bool SameSizeEqual(std::string_view a, std::string_view b, Mapping mapping) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if ((x | y) < 0x80) {
      const unsigned char folded = x | 0x20;
      if (folded != (y | 0x20) || folded < 'a' || folded > 'z') return false;
    } else if (mapping == Mapping::Upper ? std::toupper(x) != std::toupper(y) : std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return true;
}

inline bool Equal(std::string_view a, std::string_view b, Mapping mapping) {
  return a.size() == b.size() && SameSizeEqual(a, b, mapping);
}

}  // namespace nocase
