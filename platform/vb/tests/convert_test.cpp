#include "vb/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "vb/error.h"

namespace {

long ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

TEST(ParseNumber, TextThatIsANumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12", 12},           {" 12 ", 12},          {"\t7\r\n", 7},        {"+1.5", 1.5},
      {"-1.5", -1.5},       {"1,234.5", 1234.5},   {"1,2", 12},           {"$1,000", 1000},
      {"-$5", -5},          {"$-5", -5},           {"(5)", -5},           {"($2.50)", -2.5},
      {"5-", -5},           {"5+", 5},             {"1e3", 1000},         {"1.5E-2", 0.015},
      {"1D2", 100},         {"2e+2", 200},         {".5", 0.5},           {"5.", 5},
      {"0", 0},             {"-0", 0},             {"007", 7},            {"&HFF", 255},
      {"&hFFFF", -1},       {"&H8000", -32768},    {"&H10000", 65536},    {"&HFFFFFFFF", -1},
      {"&H7FFFFFFF", 2147483647}, {"&O17", 15},    {"&17", 15},           {" &H10 ", 16},
      {"1e-400", 0},        {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const Case& c : cases) {
    double v = -999;
    EXPECT_EQ(vb::ParseNumber(c.text, &v), 0) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_TRUE(vb::IsNumeric(c.text)) << c.text;
  }
}

TEST(ParseNumber, TextThatIsNoNumber) {
  const char* cases[] = {"",   " ",   "abc",  "1.2.3", "12abc", "1e",  "1e+", ".",   "-",     "+",
                         "$",  "(5",  "5)",   "--5",   "- 5",   "1 2", "&H",  "&HG", "&H1 2", ",5",
                         "True", "5-5", "(-5)", "&", "\xC2\xA0" "5"};
  for (const char* text : cases) {
    double v = 0;
    EXPECT_EQ(vb::ParseNumber(text, &v), 13) << text;
    EXPECT_FALSE(vb::IsNumeric(text)) << text;
  }
}

TEST(ParseNumber, Overflow) {
  for (const char* text : {"1e400", "-1e309", "&H100000000", "&O77777777777"}) {
    double v = 0;
    EXPECT_EQ(vb::ParseNumber(text, &v), 6) << text;
    EXPECT_FALSE(vb::IsNumeric(text)) << text;
  }
}

TEST(CInt, RoundsHalfToEvenWithinRange) {
  struct Case {
    double value;
    int expected;
  };
  const Case cases[] = {{2.5, 2},     {3.5, 4},        {-2.5, -2},         {-3.5, -4},         {0.5, 0},
                        {1.5, 2},     {0.49, 0},       {-0.5, 0},          {2.51, 3},          {-2.51, -3},
                        {32767.4, 32767}, {-32768.5, -32768}, {-32768.4, -32768}, {12345, 12345}};
  for (const Case& c : cases) EXPECT_EQ(vb::CInt(c.value), c.expected) << c.value;
}

TEST(CInt, OverflowAndTypeMismatch) {
  for (double v : {32767.5, -32768.6, 40000.0, -1e10, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(ErrorNumberOf([&] { vb::CInt(v); }), 6) << v;
  EXPECT_EQ(vb::CInt(std::string_view("2.5")), 2);
  EXPECT_EQ(vb::CInt(std::string_view(" 12 ")), 12);
  EXPECT_EQ(vb::CInt(std::string_view("&HFFFF")), -1);
  EXPECT_EQ(ErrorNumberOf([] { vb::CInt(std::string_view("abc")); }), 13);
  EXPECT_EQ(ErrorNumberOf([] { vb::CInt(std::string_view("")); }), 13);
  EXPECT_EQ(ErrorNumberOf([] { vb::CInt(std::string_view("1e10")); }), 6);
}

TEST(CLng, RoundsAndChecksRange) {
  EXPECT_EQ(vb::CLng(2147483647.4), 2147483647);
  EXPECT_EQ(vb::CLng(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(vb::CLng(4.5), 4);
  EXPECT_EQ(vb::CLng(5.5), 6);
  EXPECT_EQ(vb::CLng(std::string_view("1,000,000")), 1000000);
  EXPECT_EQ(vb::CLng(std::string_view("&HFFFFFFFF")), -1);
  EXPECT_EQ(vb::CLng(std::string_view("&H10000")), 65536);
  EXPECT_EQ(ErrorNumberOf([] { vb::CLng(2147483647.5); }), 6);
  EXPECT_EQ(ErrorNumberOf([] { vb::CLng(-2147483649.0); }), 6);
  EXPECT_EQ(ErrorNumberOf([] { vb::CLng(std::string_view("12 apples")); }), 13);
}

TEST(CDbl, FromText) {
  EXPECT_DOUBLE_EQ(vb::CDbl(std::string_view("3.25")), 3.25);
  EXPECT_DOUBLE_EQ(vb::CDbl(std::string_view("(1,000.5)")), -1000.5);
  EXPECT_EQ(ErrorNumberOf([] { vb::CDbl(std::string_view("1/2/2005")); }), 13);
  EXPECT_EQ(ErrorNumberOf([] { vb::CDbl(std::string_view("1e999")); }), 6);
}

TEST(CBool, NumbersAndWords) {
  EXPECT_FALSE(vb::CBool(0.0));
  EXPECT_TRUE(vb::CBool(-0.1));
  EXPECT_TRUE(vb::CBool(1));
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"True", true}, {"false", false}, {" TRUE ", true}, {"0", false},
                        {"1", true},    {"-1", true},     {"0.0", false},   {"&H0", false}};
  for (const Case& c : cases) EXPECT_EQ(vb::CBool(std::string_view(c.text)), c.value) << c.text;
  for (const char* text : {"abc", "", "Yes", "T"})
    EXPECT_EQ(ErrorNumberOf([&] { vb::CBool(std::string_view(text)); }), 13) << text;
}

TEST(CStr, NumbersAsVbPrintsThem) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.5, "0.5"},
                        {-0.5, "-0.5"},
                        {100, "100"},
                        {-12, "-12"},
                        {2.5, "2.5"},
                        {1e15, "1E+15"},
                        {123456789012345.0, "123456789012345"},
                        {1234567890123456.0, "1.23456789012346E+15"},
                        {0.0001, "0.0001"},
                        {0.00001, "1E-05"},
                        {1.0 / 3, "0.333333333333333"},
                        {-0.0, "0"},
                        {0.1 + 0.2, "0.3"},
                        {1.5e-10, "1.5E-10"}};
  for (const Case& c : cases) EXPECT_EQ(vb::CStr(c.value), c.text) << c.text;
  EXPECT_EQ(vb::CStr(true), "True");
  EXPECT_EQ(vb::CStr(false), "False");
  EXPECT_EQ(vb::CStr(5), "5");
  EXPECT_EQ(vb::CStr(-7L), "-7");
  EXPECT_EQ(vb::CStr("text"), "text");
}

TEST(Val, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"    1615 198th Street N.E.", 1615198},
      {"&HFFFF", -1},
      {"&HFF", 255},
      {"&hff zz", 255},
      {"&O17", 15},
      {"&17", 15},
      {"&H", 0},
      {"&", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"-1.5e2x", -150},
      {"1e", 1},
      {"1e+", 1},
      {"1d2", 100},
      {"$5", 0},
      {"1,000", 1},
      {"- 3", -3},
      {"+.5", 0.5},
      {"--1", 0},
      {"\t\n24\r", 24},
      {" 0.25 kg", 0.25},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vb::Val(c.text), c.value) << c.text;
  EXPECT_EQ(ErrorNumberOf([] { vb::Val("1e400"); }), 6);
  EXPECT_EQ(ErrorNumberOf([] { vb::Val("&H1FFFFFFFF"); }), 6);
}

}  // namespace

TEST(Convert, ByteSingleAndTheirText) {
  EXPECT_EQ(vb::CByte(2.5), 2);
  EXPECT_EQ(vb::CByte(3.5), 4);
  EXPECT_EQ(vb::CByte(255.4), 255);
  for (double bad : {-0.6, 255.5, 1e10}) EXPECT_EQ(ErrorNumberOf([&] { vb::CByte(bad); }), 6) << bad;
  EXPECT_EQ(ErrorNumberOf([] { vb::CSng(1e39); }), 6);
  EXPECT_FLOAT_EQ(vb::CSng(1.1), 1.1f);
  EXPECT_EQ(vb::CStr(1.1f), "1.1");
  EXPECT_EQ(vb::CStr(1.0f / 3.0f), "0.3333333");
  EXPECT_EQ(vb::CStr(1e20f), "1E+20");
  EXPECT_DOUBLE_EQ(vb::RoundHalfEven(-2.5), -2);
}
