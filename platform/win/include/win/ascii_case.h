// Letter case of ASCII text: only "A".."Z" and "a".."z" change or match across case; every other
// byte, those of UTF-8 sequences included, stays as it is and matches only itself. For names that
// ignore the case of every letter see win/casefold.h; for VB's UCase, LCase and text comparison,
// vb/strings.h.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace win {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// The same for a code point (only U+0041..U+005A and U+0061..U+007A change).
constexpr char32_t AsciiLower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
constexpr char32_t AsciiUpper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

inline std::string ToAsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline std::string ToAsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

constexpr bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

constexpr bool StartsWithAsciiNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualAsciiNoCase(text.substr(0, start.size()), start);
}

constexpr bool EndsWithAsciiNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualAsciiNoCase(text.substr(text.size() - end.size()), end);
}

// Where part first occurs in text ignoring ASCII case (npos when nowhere; 0 for an empty part).
constexpr std::size_t FindAsciiNoCase(std::string_view text, std::string_view part, std::size_t from = 0) {
  for (std::size_t i = from; i <= text.size() && text.size() - i >= part.size(); ++i)
    if (EqualAsciiNoCase(text.substr(i, part.size()), part)) return i;
  return std::string_view::npos;
}

constexpr bool ContainsAsciiNoCase(std::string_view text, std::string_view part) {
  return FindAsciiNoCase(text, part) != std::string_view::npos;
}

}  // namespace win
