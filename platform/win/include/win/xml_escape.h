// Text written into XML: the characters that would end it or start markup become references, as
// the DOM's own writer writes them. Characters XML 1.0 cannot carry at all (controls other than tab,
// line feed and carriage return) are left as they are.
#pragma once
#include <string>
#include <string_view>

namespace win {

// How a character is referred to by number: "&#xD;" (the DOM's writer) or "&#13;" (libxml2's
// serializer, which the streamed document writer matches byte for byte).
enum class XmlReference { Hex, Decimal };

namespace detail {

// Appends text with each character that has a replacement replaced; runs without one go in whole.
template <typename Replace>
void AppendXmlReplaced(std::string& out, std::string_view text, Replace replace) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* with = replace(text[i]);
    if (!with) continue;
    out.append(text.substr(from, i - from)).append(with);
    from = i + 1;
  }
  out.append(text.substr(from));
}

}  // namespace detail

// Element content: "&", "<", ">" and a carriage return (which a reader would turn into a line feed).
inline void AppendXmlText(std::string& out, std::string_view text, XmlReference refs = XmlReference::Hex) {
  const bool hex = refs == XmlReference::Hex;
  detail::AppendXmlReplaced(out, text, [hex](char c) -> const char* {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '\r': return hex ? "&#xD;" : "&#13;";
      default: return nullptr;
    }
  });
}

// A double-quoted attribute's value: also the quote, and tab, line feed and carriage return, which a
// reader would turn into blanks.
inline void AppendXmlAttribute(std::string& out, std::string_view text, XmlReference refs = XmlReference::Hex) {
  const bool hex = refs == XmlReference::Hex;
  detail::AppendXmlReplaced(out, text, [hex](char c) -> const char* {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '"': return "&quot;";
      case '\t': return hex ? "&#x9;" : "&#9;";
      case '\n': return hex ? "&#xA;" : "&#10;";
      case '\r': return hex ? "&#xD;" : "&#13;";
      default: return nullptr;
    }
  });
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
