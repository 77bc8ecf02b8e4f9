#include "office/xml_bounds.h"

namespace office::odfxml {

namespace {

// Skips past the first occurrence of end at or after i; the text's size when there is none.
std::size_t Past(std::string_view xml, std::size_t i, std::string_view end) {
  std::size_t k = xml.find(end, i);
  return k == std::string_view::npos ? xml.size() : k + end.size();
}

}  // namespace

bool WithinBounds(std::string_view xml) {
  std::size_t depth = 0;
  std::size_t i = 0;
  const std::size_t n = xml.size();
  while (i < n) {
    std::size_t lt = xml.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n) return true;
    const char c = xml[lt + 1];
    if (xml.substr(lt, 4) == "<!--") {
      i = Past(xml, lt + 4, "-->");
    } else if (xml.substr(lt, 9) == "<![CDATA[") {
      i = Past(xml, lt + 9, "]]>");
    } else if (c == '?' || c == '!') {
      i = Past(xml, lt + 2, ">");
    } else if (c == '/') {
      if (depth > 0) --depth;
      i = Past(xml, lt + 2, ">");
    } else {
      // a start tag: its attributes are its '=' outside quoted values
      std::size_t attributes = 0;
      char quote = 0;
      bool empty = false;
      std::size_t k = lt + 1;
      for (; k < n; ++k) {
        const char d = xml[k];
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '"' || d == '\'') {
          quote = d;
        } else if (d == '=') {
          if (++attributes > kMaxAttributes) return false;
        } else if (d == '>') {
          empty = k > lt + 1 && xml[k - 1] == '/';
          break;
        }
      }
      if (!empty && ++depth > kMaxDepth) return false;
      i = k + 1;
    }
  }
  return true;
}

}  // namespace office::odfxml
