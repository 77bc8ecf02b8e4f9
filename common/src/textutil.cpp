#include "kzmcommon/textutil.h"

#include <cstring>

namespace kzmcommon {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimComment(std::string_view text) {
  std::size_t semi = text.rfind(';');
  if (semi != std::string_view::npos && semi > 0 && IsWhite(text[semi - 1])) text = text.substr(0, semi);
  std::size_t begin = 0;
  while (begin < text.size() && IsWhite(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsWhite(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string CollapseBlanks(std::string_view text) {
  std::string trimmed = TrimComment(text);
  std::string out;
  out.reserve(trimmed.size());
  for (char c : trimmed) {
    if (c == '\t') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out;
}

void CopyToBuffer(std::string_view text, char* buffer, long long bufferSize) {
  if (!buffer || bufferSize <= 0) return;
  std::size_t n = text.size();
  if (static_cast<unsigned long long>(n) > static_cast<unsigned long long>(bufferSize - 1))
    n = static_cast<std::size_t>(bufferSize - 1);
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace kzmcommon
