// Text that goes into XML or HTML, as text or inside a double-quoted attribute: the characters
// that would end it or start markup become references.
#pragma once
#include <string>
#include <string_view>

inline std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}
