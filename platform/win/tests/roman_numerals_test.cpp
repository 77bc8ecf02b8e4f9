// Roman numerals of page and list numbers.
#include "win/roman_numerals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RomanNumerals, LowerAndUpperWithTheThousandsRepeatingPast3999) {
  struct Case {
    int n;
    const char* lower;
  } cases[] = {{-1, ""},    {0, ""},           {1, "i"},         {3, "iii"},          {4, "iv"},
               {9, "ix"},   {14, "xiv"},       {40, "xl"},       {90, "xc"},          {400, "cd"},
               {900, "cm"}, {1994, "mcmxciv"}, {2024, "mmxxiv"}, {3999, "mmmcmxcix"}, {4000, "mmmm"}};
  for (const Case& c : cases) {
    EXPECT_EQ(win::RomanNumeral(c.n), c.lower) << c.n;
    std::string upper = c.lower;
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(win::RomanNumeral(c.n, true), upper) << c.n;
  }
}

}  // namespace
