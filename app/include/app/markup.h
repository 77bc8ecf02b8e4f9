// Text that goes into XML or HTML, as text or inside a double-quoted attribute: the characters
// that would end it or start markup become references.
#pragma once
#include <string>
#include <string_view>

// Text inside a CDATA section: a "]]>" in it would end the section early, so it is split over two.
inline std::string CData(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find("]]>", from)) != std::string_view::npos; from = at + 3)
    out.append(text.substr(from, at - from)).append("]]]]><![CDATA[>");
  return out.append(text.substr(from));
}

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
