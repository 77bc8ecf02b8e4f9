// Text written into XML: the characters that would end it or start markup become references, as
// the DOM's own writer writes them. Characters XML 1.0 cannot carry at all (controls other than tab,
// line feed and carriage return) are left as they are.
#pragma once
#include <string>
#include <string_view>

namespace win {

// Element content: "&", "<", ">" and a carriage return (which a reader would turn into a line feed).
inline void AppendXmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
}

// A double-quoted attribute's value: also the quote, and tab, line feed and carriage return, which a
// reader would turn into blanks.
inline void AppendXmlAttribute(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
}

inline std::string EscapeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendXmlText(out, text);
  return out;
}

inline std::string EscapeXmlAttribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendXmlAttribute(out, text);
  return out;
}

// The inside of a CDATA section: a "]]>" would end the section early, so it is split over two.
inline std::string CDataContent(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("]]>", from)) != std::string_view::npos; from = at + 3)
    out.append(text.substr(from, at - from)).append("]]]]><![CDATA[>");
  return out.append(text.substr(from));
}

}  // namespace win
