/*
 * Tests the VB string functions in vb/strings.h on UTF-8 std::string values. Positions, lengths
 * and counts are in characters rather than bytes, and an invalid byte counts as one character and
 * passes through unchanged. Each function is checked against tables of cases, and ErrorNumberOf
 * confirms that out-of-range arguments raise VB error 5. Case mapping and text comparison are also
 * checked against win::UpperCaseName and win::NamesEqualNoCase, so VB strings and case-insensitive
 * names share one mapping. Chr and Asc map codes 0 to 255 through Windows-1252.
 */
#include "vb/strings.h"
#include "win/casefold.h"

#include <gtest/gtest.h>

#include <functional>

#include "vb/error.h"

namespace {

using vb::vbBinaryCompare;
using vb::vbTextCompare;

// Catches only vb::Error and gives its number, or 0 when f returns normally; any other exception
// fails the test.
long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

TEST(Trim, BlanksOnly) {
  EXPECT_EQ(vb::Trim("  a b  "), "a b");
  // Only spaces are removed: tabs, line breaks and NULs stay.
  EXPECT_EQ(vb::Trim("\ta\t "), "\ta\t");
  EXPECT_EQ(vb::Trim("\n x\r\n"), "\n x\r\n");
  EXPECT_EQ(vb::Trim("   "), "");
  EXPECT_EQ(vb::Trim(""), "");
  EXPECT_EQ(vb::LTrim("  a  "), "a  ");
  EXPECT_EQ(vb::RTrim("  a  "), "  a");
  // The NUL stops RTrim, so only the final space goes and the embedded NUL is kept.
  EXPECT_EQ(vb::RTrim(std::string("a\0 ", 3)), std::string("a\0", 2));
}

TEST(Len, CountsCharacters) {
  EXPECT_EQ(vb::Len(""), 0);
  EXPECT_EQ(vb::Len("abc"), 3);
  EXPECT_EQ(vb::Len("caf\xC3\xA9"), 4);            // café
  EXPECT_EQ(vb::Len("\xE2\x80\x99"), 1);           // U+2019
  EXPECT_EQ(vb::Len("a\xFF" "b"), 3);              // an invalid byte counts alone
  EXPECT_EQ(vb::Len("\xC3"), 1);                   // a cut sequence too
  // An embedded NUL counts as a character, so lengths do not stop at it.
  EXPECT_EQ(vb::Len(std::string("a\0b", 3)), 3);
}

TEST(InStr, Table) {
  struct Case {
    long start;
    const char* s1;
    const char* s2;
    int compare;
    long expected;
  };
  // start is 1-based and the search begins there: from 4, the second 'c' at 6 is found.
  // Overlapping text is found ('aa' at 2 in 'aaa'). An empty s2 matches at start as long as start
  // ≤ Len + 1 (4 for 'abc'); at 5, or in an empty s1, it gives 0. Text compare folds non-ASCII
  // case as well. Positions count characters, so a multibyte character before a match shifts it by
  // one, not by its byte count.
  const Case cases[] = {
      {1, "abcabc", "c", vbBinaryCompare, 3},
      {4, "abcabc", "c", vbBinaryCompare, 6},
      {7, "abcabc", "c", vbBinaryCompare, 0},
      {2, "aaa", "aa", vbBinaryCompare, 2},
      {1, "abc", "abcd", vbBinaryCompare, 0},
      {1, "abc", "", vbBinaryCompare, 1},
      {3, "abc", "", vbBinaryCompare, 3},
      {4, "abc", "", vbBinaryCompare, 4},
      {5, "abc", "", vbBinaryCompare, 0},
      {1, "", "", vbBinaryCompare, 0},
      {1, "", "a", vbBinaryCompare, 0},
      {1, "ABC", "b", vbBinaryCompare, 0},
      {1, "ABC", "b", vbTextCompare, 2},
      {1, "\xC3\x84rger", "\xC3\xA4", vbTextCompare, 1},      // Ärger, ä
      {1, "na\xC3\xAFve caf\xC3\xA9", "caf\xC3\xA9", vbBinaryCompare, 7},
      {1, "x\xE2\x80\x99y", "y", vbBinaryCompare, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vb::InStr(c.start, c.s1, c.s2, c.compare), c.expected)
        << c.start << " '" << c.s1 << "' '" << c.s2 << "' " << c.compare;
  }
  EXPECT_EQ(vb::InStr("hello world", "o"), 5);
  // A start of 0 or below raises 5.
  EXPECT_EQ(ErrorNumberOf([] { vb::InStr(0, "abc", "a"); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::InStr(-1, "abc", "a"); }), 5);
}

TEST(InStrRev, Table) {
  struct Case {
    const char* s1;
    const char* s2;
    long start;
    int compare;
    long expected;
  };
  // -1 starts at the end. A match must end at or before start, so 'bc' with start 5 gives 2,
  // because the one at 5 would end at 6. An empty s2 gives start, or Len when start is -1. A start
  // beyond Len gives 0, unlike InStr with an empty s2.
  const Case cases[] = {
      {"abcabc", "c", -1, vbBinaryCompare, 6},
      {"abcabc", "c", 5, vbBinaryCompare, 3},
      {"abcabc", "bc", 5, vbBinaryCompare, 2},
      {"abcabc", "bc", 6, vbBinaryCompare, 5},
      {"abc", "", -1, vbBinaryCompare, 3},
      {"abc", "", 2, vbBinaryCompare, 2},
      {"abc", "x", -1, vbBinaryCompare, 0},
      {"abc", "a", 4, vbBinaryCompare, 0},
      {"", "a", -1, vbBinaryCompare, 0},
      {"ABCabc", "B", -1, vbBinaryCompare, 2},
      {"ABCabc", "B", -1, vbTextCompare, 5},
      {"C:\\a\\b\\c.txt", "\\", -1, vbBinaryCompare, 7},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", -1, vbBinaryCompare, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vb::InStrRev(c.s1, c.s2, c.start, c.compare), c.expected) << c.s1 << " " << c.s2 << " " << c.start;
  // Only -1 is accepted below 1; 0 and -2 raise 5.
  EXPECT_EQ(ErrorNumberOf([] { vb::InStrRev("abc", "a", 0); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::InStrRev("abc", "a", -2); }), 5);
}

TEST(MidLeftRight, Table) {
  EXPECT_EQ(vb::Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(vb::Mid("abcdef", 2), "bcdef");
  // A start past the end gives an empty string, and a length running past the end is cut to what
  // remains.
  EXPECT_EQ(vb::Mid("abc", 4), "");
  EXPECT_EQ(vb::Mid("abc", 10, 2), "");
  EXPECT_EQ(vb::Mid("abc", 3, 10), "c");
  EXPECT_EQ(vb::Mid("abc", 1, 0), "");
  // Positions and lengths count characters, so the two-byte character is taken whole.
  EXPECT_EQ(vb::Mid("caf\xC3\xA9!", 4, 1), "\xC3\xA9");
  EXPECT_EQ(vb::Mid("caf\xC3\xA9!", 5), "!");
  EXPECT_EQ(vb::Left("abc", 2), "ab");
  EXPECT_EQ(vb::Left("abc", 5), "abc");
  EXPECT_EQ(vb::Left("abc", 0), "");
  EXPECT_EQ(vb::Left("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(vb::Right("h\xC3\xA9llo", 4), "\xC3\xA9llo");
  EXPECT_EQ(vb::Right("abc", 5), "abc");
  EXPECT_EQ(vb::Right("abc", 0), "");
  // A start of 0 and negative lengths raise 5, while a length of 0 is allowed.
  EXPECT_EQ(ErrorNumberOf([] { vb::Mid("abc", 0); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::Mid("abc", 1, -1); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::Left("abc", -1); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::Right("abc", -1); }), 5);
}

TEST(Replace, Table) {
  struct Case {
    const char* expression;
    const char* find;
    const char* replacement;
    long start;
    long count;
    int compare;
    const char* expected;
  };
  // count limits replacements from the left. Matches do not overlap and the scan resumes after
  // each one, so 'aaaa' holds two 'aa', each becoming 'a'. An empty find, or a count of 0,
  // replaces nothing, yet the result still begins at start. Replaced text is not searched again,
  // so '%s%s' does not grow on itself.
  const Case cases[] = {
      {"abcabc", "b", "X", 1, -1, vbBinaryCompare, "aXcaXc"},
      {"abcabc", "b", "X", 3, -1, vbBinaryCompare, "caXc"},  // the result begins at start
      {"abcabc", "b", "X", 1, 1, vbBinaryCompare, "aXcabc"},
      {"abcabc", "B", "X", 1, -1, vbBinaryCompare, "abcabc"},
      {"abcabc", "B", "X", 1, -1, vbTextCompare, "aXcaXc"},
      {"aaa", "a", "", 1, -1, vbBinaryCompare, ""},
      {"aaaa", "aa", "a", 1, -1, vbBinaryCompare, "aa"},
      {"abc", "", "X", 1, -1, vbBinaryCompare, "abc"},
      {"abc", "", "X", 2, -1, vbBinaryCompare, "bc"},
      {"abc", "b", "X", 4, -1, vbBinaryCompare, ""},
      {"abc", "b", "X", 1, 0, vbBinaryCompare, "abc"},
      {"abc", "b", "X", 2, 0, vbBinaryCompare, "bc"},
      {"", "a", "b", 1, -1, vbBinaryCompare, ""},
      {"a.b.c", ".", "\\", 1, -1, vbBinaryCompare, "a\\b\\c"},
      {"Caf\xC3\xA9 CAF\xC3\x89", "\xC3\xA9", "e", 1, -1, vbTextCompare, "Cafe CAFe"},
      {"%s and %s", "%s", "%s%s", 1, -1, vbBinaryCompare, "%s%s and %s%s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vb::Replace(c.expression, c.find, c.replacement, c.start, c.count, c.compare), c.expected)
        << c.expression << " / " << c.find << " / " << c.start << " / " << c.count;
  }
  // A start of 0 and counts below -1 raise 5.
  EXPECT_EQ(ErrorNumberOf([] { vb::Replace("abc", "a", "b", 0); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::Replace("abc", "a", "b", 1, -2); }), 5);
}

TEST(Case, UpperAndLower) {
  EXPECT_EQ(vb::UCase("abc D\xC3\xA9j\xC3\xA0 \xC3\xBF"), "ABC D\xC3\x89J\xC3\x80 \xC5\xB8");  // Déjà ÿ
  EXPECT_EQ(vb::LCase("\xC3\x80\xC3\x89\xC3\x8E \xC5\x92\xC5\xA0"), "\xC3\xA0\xC3\xA9\xC3\xAE \xC5\x93\xC5\xA1");
  EXPECT_EQ(vb::UCase("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");  // ß stays
  EXPECT_EQ(vb::UCase("\xC4\xB1i"), "\xC4\xB1I");                // dotless ı stays, i is I
  EXPECT_EQ(vb::UCase("\xD0\xB0\xCE\xB1"), "\xD0\x90\xCE\x91");   // Cyrillic а, Greek α
  EXPECT_EQ(vb::UCase("a\xFF" "b"), "A\xFF" "B");                 // bytes survive
  EXPECT_EQ(vb::LCase("MiXeD 123"), "mixed 123");
  // Embedded NULs survive case mapping.
  EXPECT_EQ(vb::UCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

// One Unicode case for VB's UCase and LCase, text comparison and names that ignore case: every cased
// script one character for one, both ways; nothing from outside ASCII into it.
TEST(Case, OneUnicodeCaseForTextAndNames) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"d\xC3\xA9j\xC3\xA0 \xC3\xBF", "D\xC3\x89J\xC3\x80 \xC5\xB8", "d\xC3\xA9j\xC3\xA0 \xC3\xBF"},  // déjà ÿ
      {"\xC5\x92\xC5\x93", "\xC5\x92\xC5\x92", "\xC5\x93\xC5\x93"},                                   // Œœ
      {"\xC7\x8D\xC7\x8E", "\xC7\x8D\xC7\x8D", "\xC7\x8E\xC7\x8E"},                                   // Ǎǎ
      {"\xCE\x91\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"},           // Αβγ
      {"\xCE\x86\xCE\xAD\xCE\x89", "\xCE\x86\xCE\x88\xCE\x89", "\xCE\xAC\xCE\xAD\xCE\xAE"},           // Άέή
      {"\xD0\x81\xD0\xB6\xD1\xA3", "\xD0\x81\xD0\x96\xD1\xA2", "\xD1\x91\xD0\xB6\xD1\xA3"},           // Ёжѣ
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       "stra\xC3\x9F"
       "e"},                                                                                 // ß stays
      {"\xC4\xB1\xC4\xB0\xC5\xBF", "\xC4\xB1\xC4\xB0\xC5\xBF", "\xC4\xB1\xC4\xB0\xC5\xBF"},  // ı İ ſ stay
      {"\xE2\x84\xAA", "\xE2\x84\xAA", "\xE2\x84\xAA"},                                      // Kelvin sign stays
      {"a\xFF"
       "B",
       "A\xFF"
       "B",
       "a\xFF"
       "b"},  // bytes survive
  };
  // Each case checks that UCase, LCase and UpperCaseName agree, and that text comparison and
  // NamesEqualNoCase treat the upper and lower forms as equal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vb::UCase(c.text), c.upper);
    EXPECT_EQ(vb::LCase(c.text), c.lower);
    EXPECT_EQ(win::UpperCaseName(c.text), c.upper);
    EXPECT_EQ(vb::StrComp(c.upper, c.lower, vbTextCompare), 0);
    EXPECT_TRUE(win::NamesEqualNoCase(c.upper, c.lower));
  }
}

TEST(SpaceAndString, Table) {
  EXPECT_EQ(vb::Space(3), "   ");
  EXPECT_EQ(vb::Space(0), "");
  // String repeats only the first character of its text; an empty text raises 5.
  EXPECT_EQ(vb::String(3, "ab"), "aaa");
  EXPECT_EQ(vb::String(2, "\xC3\xA9x"), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(vb::String(3, 65), "AAA");
  // A number is taken modulo 256 as an ANSI code: 146 + 256 = 402 gives the same character as
  // Chr(146).
  EXPECT_EQ(vb::String(2, 146 + 256), "\xE2\x80\x99\xE2\x80\x99");
  EXPECT_EQ(vb::String(0, "a"), "");
  EXPECT_EQ(ErrorNumberOf([] { vb::Space(-1); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::String(-1, "a"); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::String(2, ""); }), 5);
}

TEST(StrComp, Table) {
  struct Case {
    const char* a;
    const char* b;
    int compare;
    int expected;
  };
  // Results are -1, 0 or 1. Binary compare orders by byte, so every lower-case ASCII letter sorts
  // after every upper-case one ('a' > 'B'), while text compare ignores case and puts 'a' before
  // 'B'. A string sorts after its own prefix.
  const Case cases[] = {
      {"a", "b", vbBinaryCompare, -1}, {"b", "a", vbBinaryCompare, 1},  {"a", "a", vbBinaryCompare, 0},
      {"a", "A", vbBinaryCompare, 1},  {"a", "A", vbTextCompare, 0},    {"a", "B", vbBinaryCompare, 1},
      {"a", "B", vbTextCompare, -1},   {"", "a", vbBinaryCompare, -1},  {"abc", "ab", vbBinaryCompare, 1},
      {"", "", vbTextCompare, 0},      {"\xC3\xA9", "\xC3\x89", vbTextCompare, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::StrComp(c.a, c.b, c.compare), c.expected) << c.a << " " << c.b;
}

TEST(SplitJoin, Table) {
  using V = std::vector<std::string>;
  // With no delimiter given, the text splits at spaces.
  EXPECT_EQ(vb::Split("a b c"), (V{"a", "b", "c"}));
  EXPECT_EQ(vb::Split("a,,b", ","), (V{"a", "", "b"}));
  // Delimiters at either end give empty first and last pieces.
  EXPECT_EQ(vb::Split(",a,", ","), (V{"", "a", ""}));
  // An empty expression gives no pieces, while an empty delimiter gives the whole text as one
  // piece.
  EXPECT_EQ(vb::Split("", ","), V{});
  EXPECT_EQ(vb::Split("abc", ""), (V{"abc"}));
  // The limit caps the number of pieces and leaves the rest unsplit in the last; 0 gives none, -1
  // means no limit, and -2 raises 5.
  EXPECT_EQ(vb::Split("a,b,c", ",", 2), (V{"a", "b,c"}));
  EXPECT_EQ(vb::Split("a,b", ",", 1), (V{"a,b"}));
  EXPECT_EQ(vb::Split("a,b", ",", 0), V{});
  EXPECT_EQ(vb::Split("aXbxc", "x", -1, vbTextCompare), (V{"a", "b", "c"}));
  // A trailing delimiter leaves a final empty piece.
  EXPECT_EQ(vb::Split("a\r\nb\r\n", "\r\n"), (V{"a", "b", ""}));
  EXPECT_EQ(ErrorNumberOf([] { vb::Split("a", ",", -2); }), 5);
  // Join's default separator is a space, matching Split's default delimiter.
  EXPECT_EQ(vb::Join({"a", "b", "c"}), "a b c");
  EXPECT_EQ(vb::Join({"a", "", "c"}, ";"), "a;;c");
  EXPECT_EQ(vb::Join({}, ";"), "");
  // Joining with the same delimiter undoes Split.
  EXPECT_EQ(vb::Join(vb::Split("x|y|z", "|"), "|"), "x|y|z");
}

TEST(ChrAsc, AnsiIsWindows1252) {
  EXPECT_EQ(vb::Chr(65), "A");
  // Codes 128 to 159 take their Windows-1252 characters, not the Unicode code points of the same
  // number.
  EXPECT_EQ(vb::Chr(146), "\xE2\x80\x99");
  EXPECT_EQ(vb::Chr(151), "\xE2\x80\x94");
  EXPECT_EQ(vb::Chr(233), "\xC3\xA9");
  EXPECT_EQ(vb::Chr(0), std::string(1, '\0'));
  EXPECT_EQ(vb::Asc("\xE2\x80\x99"), 146);
  EXPECT_EQ(vb::Asc("\xC3\xA9t\xC3\xA9"), 233);
  EXPECT_EQ(vb::Asc("\xE2\x82\xAC"), 128);  // €
  // A character with no Windows-1252 form gives 63, the code of '?'.
  EXPECT_EQ(vb::Asc("\xE4\xB8\xAD"), 63);   // no ANSI form
  EXPECT_EQ(vb::AscW("\xE4\xB8\xAD"), 0x4E2D);
  EXPECT_EQ(vb::ChrW(0x4E2D), "\xE4\xB8\xAD");
  // A negative code wraps to 16 bits: -1 + 65536 = 65535.
  EXPECT_EQ(vb::ChrW(-1), "\xEF\xBF\xBF");
  // Every code from 0 to 255 survives Chr followed by Asc.
  for (int code = 0; code < 256; ++code) EXPECT_EQ(vb::Asc(vb::Chr(code)), code) << code;
  EXPECT_EQ(ErrorNumberOf([] { vb::Chr(256); }), 5);
  EXPECT_EQ(ErrorNumberOf([] { vb::Chr(-1); }), 5);
  // An empty string has no first character, so Asc raises 5.
  EXPECT_EQ(ErrorNumberOf([] { vb::Asc(""); }), 5);
  // StrReverse reverses characters, keeping each multibyte sequence in its own order.
  EXPECT_EQ(vb::StrReverse("ab\xC3\xA9"), "\xC3\xA9" "ba");
}

}  // namespace
