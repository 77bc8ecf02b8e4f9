// Names compared ignoring case as Windows compares registry keys, values and window names, and Word
// its style, bookmark and variable names: every letter upper-cased one character for one (so "été"
// and "ÉTÉ" are one name; "ß" stays "ß").
// Texts are UTF-8; a byte that is not part of a valid sequence stays as it is.
#pragma once
#include <string>
#include <string_view>

namespace win {

// The letter case of one character, one for one as Unicode maps it (Latin, Greek, Cyrillic and the
// other cased scripts); a character outside ASCII never becomes one inside it ("ı", "ſ", "İ" and the
// Kelvin sign stay as they are), and "ß" has no capital of its own. Every character that is no
// cased letter, and every value that is no character, comes back as it is. The one Unicode case of
// the platform: VB's UCase, LCase and text comparison and the names below use it.
char32_t UpperCase(char32_t c);
char32_t LowerCase(char32_t c);

std::string UpperCaseName(std::string_view name);
bool NamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace win
