// Roman numerals as page and list numbers write them.
#pragma once
#include <string>
#include <utility>

namespace win {

// n in Roman numerals, lower case ("xiv") or upper ("XIV"); "" for 0 and below. From 4000 on the
// thousands repeat ("mmmm"): a caller that wants another form there checks n itself.
inline std::string RomanNumeral(int n, bool upper = false) {
  static constexpr std::pair<int, const char*> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (auto [v, s] : kDigits)
    for (; n >= v; n -= v) out += s;
  if (upper)
    for (char& ch : out) ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

}  // namespace win
