#include "kzmcommon/datetext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(CorrectDate, RepairsOrJudgesDates) {
  // Each text is passed in a buffer of exactly its own size, as a caller sizes it: a repair that
  // grew the text would write past it (the sanitizer builds report it).
  struct Case {
    const char* in;
    int result;
    const char* out;
  } cases[] = {
      {"02/30/05", 1, "02/28/05"},
      {"2/30/2005", 1, "2/28/2005"},     // "02/28/2005" would not fit: the typed widths are kept
      {"2/30/2005 ", 1, "02/28/2005"},   // it fits here
      {"2/28/2005", 1, "2/28/2005"},
      {"2/29/04", 1, "2/29/04"},         // 2004 is a leap year: left as typed
      {"2/29/05", 1, "2/28/05"},
      {"2/30/24", 1, "2/29/24"},
      {"2/30/1", 1, "2/28/1"},
      {"2/31/1   ", 1, "02/28/01"},
      {"02/29/1900", 1, "02/28/1900"},   // a century year is no leap year
      {"2/29/2000", 1, "2/29/2000"},     // unless it divides by 400
      {"04/31/61", 1, "04/30/61"},       // 61 means 1961
      {"9/31/60", 1, "9/30/60"},         // 60 means 2060
      {"13/1/2005", 0, "13/1/2005"},
      {"1/-3/2005", 0, "1/-3/2005"},
      {"0/5/2005", 0, "0/5/2005"},
      {"x/1/2005", 0, "x/1/2005"},
      {" 1/1/2005", 0, " 1/1/2005"},
      {"12/31/1583", 0, "12/31/1583"},
      {"1/1/1584", 1, "1/1/1584"},
      {"1/0/2005", 0, "1/0/2005"},
      {"1//2/2005", 1, "1//2/2005"},  // empty parts are skipped
      {"2//30//1/x", 1, "02/28/01"},
      {"1/2", 0, "1/2"},
      {"", 0, ""},
      {"1/99999999999999999999/2005", 1, "01/31/2005"},
      {"1/1/99999999999", 0, "1/1/99999999999"},
      {"1/45/2005xyz", 1, "01/31/2005"},
      {"2/0031/2005", 1, "02/28/2005"},
  };
  for (const Case& c : cases) {
    const std::size_t size = std::strlen(c.in) + 1;
    std::unique_ptr<char[]> buf(new char[size]);
    std::memcpy(buf.get(), c.in, size);
    EXPECT_EQ(CorrectDate(buf.get()), c.result) << c.in;
    EXPECT_STREQ(buf.get(), c.out) << c.in;
  }
  EXPECT_EQ(CorrectDate(nullptr), 0);
}

TEST(CorrectDate, ExaminesOnlyTheFirstThirtyCharacters) {
  std::string text = "1/1/" + std::string(26, '/') + "2005";  // the year lies past character 30
  char buf[64] = {};
  std::strcpy(buf, text.c_str());
  EXPECT_EQ(CorrectDate(buf), 0);
}

TEST(DayNumber, RoundTripsAndKnownValues) {
  EXPECT_EQ(kzmcommon::DayNumber(1, 1, 2000), 2451545);
  EXPECT_EQ(kzmcommon::DayNumber(10, 15, 1582), 0);
  std::int64_t m, d, y;
  kzmcommon::DateOfDayNumber(kzmcommon::DayNumber(1, 1, 1584) - 1, &m, &d, &y);
  EXPECT_EQ(m + d + y, 0);
  kzmcommon::DateOfDayNumber(2451545, &m, &d, &y);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(y, 2000);
}

TEST(WSPrintF, FormatsTheTwoIntegers) {
  struct Case {
    const char* format;
    std::int32_t a, b;
    const char* out;
  } cases[] = {
      {"%d-%d", 12, -3, "12--3"},
      {"%05d|%-4d|", 42, 7, "00042|7   |"},
      {"%x %X", 255, 171, "ff AB"},
      {"%u", -1, 0, "4294967295"},
      {"%ld %li", 5, 6, "5 6"},
      {"%hd", 65537, 0, "1"},
      {"%c%c", 'O', 'K', "OK"},
      {"100%%", 0, 0, "100%"},
      {"%#x", 16, 0, "0x10"},
      {"%.3d", 5, 0, "005"},
      {"plain", 1, 2, "plain"},
      {"%d %d %d", 1, 2, "1 2 0"},  // no third argument exists
  };
  for (const Case& c : cases) {
    char buf[1024];
    int n = WSPrintF(buf, c.format, c.a, c.b);
    EXPECT_STREQ(buf, c.out) << c.format;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.out))) << c.format;
  }
}

TEST(WSPrintF, OtherConversionsNeitherReadNorWriteMemory) {
  char buf[1024];
  EXPECT_EQ(WSPrintF(buf, "%s and %n and %p %f %S %ls %d", 7, 8), 28);
  EXPECT_STREQ(buf, "%s and %n and %p %f %S %ls 7");
  WSPrintF(buf, "%*d|%", 3, 4);
  EXPECT_STREQ(buf, "%*d|%");
  EXPECT_EQ(WSPrintF(buf, nullptr, 1, 2), 0);
  EXPECT_STREQ(buf, "");
}

TEST(WSPrintF, OutputStopsAtTheBufferLimit) {
  char buf[1100];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(WSPrintF(buf, "%2000d", 1, 0), 1023);
  EXPECT_EQ(std::strlen(buf), 1023u);
  EXPECT_EQ(buf[1024], 'Z');
  std::string longFormat(3000, 'a');
  EXPECT_EQ(WSPrintF(buf, longFormat.c_str(), 0, 0), 1023);
  EXPECT_EQ(buf[1024], 'Z');
}

TEST(ConvertLFtoCRLF, PutsACrBeforeEveryLf) {
  char out[64];
  ConvertLFtoCRLF(out, "a\nb\r\nc");
  EXPECT_STREQ(out, "a\r\nb\r\r\nc");
  ConvertLFtoCRLF(out, "no line feed");
  EXPECT_STREQ(out, "no line feed");
  ConvertLFtoCRLF(out, "\n\n");
  EXPECT_STREQ(out, "\r\n\r\n");
  ConvertLFtoCRLF(out, "");
  EXPECT_STREQ(out, "");
}

TEST(lCreateHash, CombinesPairsOfBothTexts) {
  EXPECT_EQ(lCreateHash("abc", ""), 39976960);
  EXPECT_EQ(lCreateHash("", "abc"), 0x0262);
  EXPECT_EQ(lCreateHash("ab", "ab"), 0x61626162);
  EXPECT_EQ(lCreateHash("abab", "x"), 0x7800);
  EXPECT_EQ(static_cast<std::uint32_t>(lCreateHash("\xff\xfe", "")), 0xFFFE0000u);
  EXPECT_EQ(lCreateHash(nullptr, nullptr), 0);
}

TEST(MaskLong, RightAlignsWithThousandsSeparators) {
  struct Case {
    std::int32_t value, width;
    const char* out;
  } cases[] = {
      {1234567, 12, "   1,234,567"},
      {-123456, 10, "  -123,456"},
      {999, 6, "   999"},
      {1000, 6, " 1,000"},
      {0, 4, "   0"},
      {-2147483647 - 1, 16, "  -2,147,483,648"},
      {123, 3, "123"},
      {1234, 4, "****"},  // too narrow for "1,234"
      {5, 0, ""},
      {5, -4, ""},
  };
  for (const Case& c : cases) {
    char buf[40];
    MaskLong(c.value, c.width, buf);
    EXPECT_STREQ(buf, c.out) << c.value << " in " << c.width;
  }
  char buf[40];
  std::memset(buf, 'Z', sizeof buf);
  MaskLong(1, 100, buf);  // a width above 32 counts as 32
  EXPECT_EQ(std::strlen(buf), 32u);
  EXPECT_EQ(buf[31], '1');
  EXPECT_EQ(buf[33], 'Z');
}

TEST(Scrambler, RoundTripsAndMarks) {
  const char* texts[] = {"", "password", "Mixed Case 123 !@#*", "\x01\x7f\x80\xff", "trailing*"};
  for (const char* t : texts) {
    char buf[64];
    std::strcpy(buf, t);
    Encrypt(buf);
    EXPECT_EQ(std::strlen(buf), std::strlen(t) + 1);
    EXPECT_EQ(bIsEncrypted(buf), 1);
    Decrypt(buf);
    EXPECT_STREQ(buf, t);
  }
}

TEST(Scrambler, StoredFormIsStable) {
  // The scrambled form is stored by callers: it must never change.
  char buf[16] = "Ab1\r";
  Encrypt(buf);
  EXPECT_STREQ(buf, "\x82\xc4\x62\x40*");
  Decrypt(buf);
  EXPECT_STREQ(buf, "Ab1 ");  // CR comes back as a blank
}

TEST(Scrambler, MarkerHandling) {
  char buf[16] = "abc";
  Decrypt(buf);
  EXPECT_STREQ(buf, "abc");
  std::strcpy(buf, "xy");
  Encrypt(buf);
  Encrypt(buf);
  EXPECT_EQ(buf[std::strlen(buf) - 1], '*');
  EXPECT_EQ(buf[std::strlen(buf) - 2], 'T');  // the first marker, scrambled
  Decrypt(buf);
  EXPECT_EQ(bIsEncrypted(buf), 1);
  Decrypt(buf);
  EXPECT_STREQ(buf, "xy");
  std::strcpy(buf, "*");
  EXPECT_EQ(bIsEncrypted(buf), 1);
  Decrypt(buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(bIsEncrypted(""), 0);
  EXPECT_EQ(bIsEncrypted("abc"), 0);
  EXPECT_EQ(bIsEncrypted(nullptr), 0);
}

}  // namespace
