// UTF-8 sequences: what is one character and what is a byte of none.
#include "win/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(Utf8, SequencesAreValidOnlyInTheirShortestFormWithinUnicode) {
  struct Case {
    std::string_view bytes;
    std::size_t length;  // of the sequence at 0; 0 when none starts there
    char32_t cp;
  } cases[] = {
      {"A", 1, U'A'},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // high surrogate
      {"\xED\xBF\xBF", 0, 0},      // low surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\x80", 0, 0},          // a continuation byte alone
      {"\xE2\x82", 0, 0},      // cut short
      {"\xE2\x28\xA1", 0, 0},  // not followed by a continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    char32_t cp = 0xDEAD;
    EXPECT_EQ(win::Utf8SequenceLength(c.bytes, 0, &cp), c.length);
    if (c.length) {
      EXPECT_EQ(cp, c.cp);
    }
    EXPECT_EQ(win::Utf8CharLength(c.bytes, 0), c.length ? c.length : 1u);
    EXPECT_EQ(win::IsValidUtf8(c.bytes), c.length == c.bytes.size());
    if (c.length) {
      std::string back;
      win::AppendUtf8(back, c.cp);
      EXPECT_EQ(back, c.bytes);
    }
  }
  EXPECT_TRUE(win::IsValidUtf8(""));
  EXPECT_TRUE(win::IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_FALSE(win::IsValidUtf8("caf\xC3\xA9 \xE2\x82"));
  // a text walked by characters: bytes of no character count one each
  const std::string_view mixed = "a\xC3\xA9\xED\xA0\x80\xF0\x9D\x84\x9E\xC3";
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < mixed.size(); i += lengths.back()) lengths.push_back(win::Utf8CharLength(mixed, i));
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 1, 1, 1, 4, 1}));
}

}  // namespace
