// Names compared ignoring case as Windows compares registry keys, values and window names, and Word
// its style, bookmark and variable names: every letter upper-cased one character for one (so "été"
// and "ÉTÉ" are one name; "ß" stays "ß").
// Texts are UTF-8; a byte that is not part of a valid sequence stays as it is.
#pragma once
#include <string>
#include <string_view>

namespace win {

std::string UpperCaseName(std::string_view name);
bool NamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace win
