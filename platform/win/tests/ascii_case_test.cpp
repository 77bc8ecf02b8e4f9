// ASCII letter case against the case of every letter.
#include "win/ascii_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "win/casefold.h"

namespace {

TEST(AsciiCase, OnlyAsciiLettersChangeOrMatchAcrossCase) {
  struct Case {
    std::string_view text, lower, upper;
  } cases[] = {
      {"Hello, World 42_@[`{", "hello, world 42_@[`{", "HELLO, WORLD 42_@[`{"},
      {"", "", ""},
      // non-ASCII letters are left as they are, whole and byte by byte
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"},  // Été
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E"},                                                               // Straße: ß stays
      {"\xC4\xB1i\xC4\xB0I", "\xC4\xB1i\xC4\xB0i", "\xC4\xB1I\xC4\xB0I"},  // ı i İ I
      {"\xFF\x80z", "\xFF\x80z", "\xFF\x80Z"},                             // bytes of no character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(win::ToAsciiLower(c.text), c.lower);
    EXPECT_EQ(win::ToAsciiUpper(c.text), c.upper);
    EXPECT_TRUE(win::EqualAsciiNoCase(c.lower, c.upper));
  }
  struct Same {
    std::string_view a, b;
    bool same;
  } pairs[] = {{"Version", "vERSION", true},
               {"abc", "abcd", false},
               {"@", "`", false},
               {"[", "{", false},
               {"\xC3\xA9", "\xC3\x89", false},  // é, É: not ASCII letters
               {"\xC4\xB1", "I", false},         // dotless ı is no I
               {"Stra\xC3\x9F"
                "e",
                "STRASSE", false}};
  for (const Same& p : pairs) EXPECT_EQ(win::EqualAsciiNoCase(p.a, p.b), p.same) << p.a << " " << p.b;

  EXPECT_TRUE(win::StartsWithAsciiNoCase("HKEY_Local_Machine\\x", "hkey_local_machine"));
  EXPECT_FALSE(win::StartsWithAsciiNoCase("HKEY", "hkey_"));
  EXPECT_TRUE(win::EndsWithAsciiNoCase("Report.DOC", ".doc"));
  EXPECT_FALSE(win::EndsWithAsciiNoCase("doc", ".doc"));
  EXPECT_EQ(win::FindAsciiNoCase("a Tax RETURN", "return"), 6u);
  EXPECT_EQ(win::FindAsciiNoCase("abc", ""), 0u);
  EXPECT_EQ(win::FindAsciiNoCase("", ""), 0u);
  EXPECT_EQ(win::FindAsciiNoCase("ab", "abc"), std::string_view::npos);
  EXPECT_EQ(win::FindAsciiNoCase("aXa", "a", 1), 2u);
  EXPECT_TRUE(win::ContainsAsciiNoCase("Tax", "AX"));
  // code points: only U+0041..U+005A change
  for (char32_t c : {U'@', U'[', U'a', U'\u00C9', U'\u0130', U'\uFF21'}) EXPECT_EQ(win::AsciiLower(c), c);
  EXPECT_EQ(win::AsciiLower(U'A'), U'a');
  EXPECT_EQ(win::AsciiLower(U'Z'), U'z');
  for (char32_t c : {U'`', U'{', U'A', U'\u00E9', U'\u0131', U'\uFF41'}) EXPECT_EQ(win::AsciiUpper(c), c);
  EXPECT_EQ(win::AsciiUpper(U'a'), U'A');
  EXPECT_EQ(win::AsciiUpper(U'z'), U'Z');
}

TEST(AsciiCase, DiffersFromNamesThatIgnoreTheCaseOfEveryLetter) {
  // The same pairs, as registry and window names compare them.
  EXPECT_TRUE(win::NamesEqualNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
  EXPECT_FALSE(win::EqualAsciiNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
  EXPECT_FALSE(win::NamesEqualNoCase("\xC4\xB1", "I"));
  EXPECT_FALSE(
      win::NamesEqualNoCase("Stra\xC3\x9F"
                            "e",
                            "STRASSE"));
}

}  // namespace
