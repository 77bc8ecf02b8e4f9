#include <gtest/gtest.h>

#include <functional>

#include "com/dispatch.h"
#include "com/variant.h"
#include "testing/error_of.h"

using testing_support::ErrorOf;

namespace {

using com::Variant;


TEST(Variant, IntegerConversionsRoundHalfToEvenAndRaiseOverflow) {
  struct Case {
    double in;
    long integer;  // CInt, or the error number as negative
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.4999, 0}, {32767.4, 32767}, {-32768, -32768},
               {32767.5, -6}, {-32768.6, -6}};
  for (const Case& c : cases) {
    long got = 0;
    long err = ErrorOf([&] { got = Variant(c.in).ToInteger(); });
    if (c.integer < 0 && err) EXPECT_EQ(-c.integer, err) << c.in;
    else EXPECT_EQ(c.integer, got) << c.in;
  }
  EXPECT_EQ(6, ErrorOf([] { Variant(2147483648.0).ToLong(); }));
  EXPECT_EQ(-2147483647 - 1, Variant(-2147483648.0).ToLong());
  EXPECT_EQ(6, ErrorOf([] { Variant(256).ToByte(); }));
  EXPECT_EQ(6, ErrorOf([] { Variant(-1).ToByte(); }));
  EXPECT_EQ(-1, Variant(true).ToInteger());
  EXPECT_EQ(0, Variant().ToLong());
}

TEST(Variant, TextToNumberFollowsVbAndMismatchRaises13) {
  EXPECT_EQ(12, Variant(" 12 ").ToLong());
  EXPECT_EQ(255, Variant("&HFF").ToLong());
  EXPECT_EQ(-1, Variant("&HFFFF").ToInteger());
  EXPECT_EQ(8, Variant("&O10").ToLong());
  EXPECT_DOUBLE_EQ(1000.5, Variant("1,000.5").ToDouble());
  EXPECT_DOUBLE_EQ(-1500, Variant("-1.5E3").ToDouble());
  EXPECT_DOUBLE_EQ(12, Variant("$12").ToDouble());
  for (const char* bad : {"abc", "", "1.2.3", "12abc", "True", "E5"})
    EXPECT_EQ(13, ErrorOf([&] { Variant(bad).ToDouble(); })) << bad;
  EXPECT_EQ(94, ErrorOf([] { Variant::Null().ToLong(); }));
  EXPECT_EQ(94, ErrorOf([] { Variant::Null().ToString(); }));
}

TEST(Variant, BooleansAreMinusOneAndZeroAndParseTheirNames) {
  EXPECT_TRUE(Variant(" true ").ToBool());
  EXPECT_FALSE(Variant("FALSE").ToBool());
  EXPECT_TRUE(Variant("-1").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  EXPECT_EQ(13, ErrorOf([] { Variant("yes").ToBool(); }));
  EXPECT_EQ(-1, Variant(true).RawInt());
  EXPECT_EQ("True", Variant(true).ToString());
  EXPECT_EQ("False", Variant(false).ToString());
}

TEST(Variant, NumbersFormatAsVbPrintsThem) {
  struct Case {
    Variant v;
    const char* text;
  } cases[] = {{Variant(1.5), "1.5"},
               {Variant(0.1 + 0.2), "0.3"},
               {Variant(1e15), "1E+15"},
               {Variant(123456789012345.0), "123456789012345"},
               {Variant(1.5e-10), "1.5E-10"},
               {Variant(0.00001), "1E-05"},
               {Variant(-42), "-42"},
               {Variant(100.0), "100"},
               {Variant(com::Currency{12345}), "1.2345"},
               {Variant(com::Currency{-50000}), "-5"},
               {Variant(1.1f), "1.1"},
               {Variant::Error(5), "Error 5"},
               {Variant(), ""}};
  for (const Case& c : cases) EXPECT_EQ(c.text, c.v.ToString());
}

TEST(Variant, DatesConvertBothWays) {
  com::Date d = com::Date::FromParts(2000, 1, 2, 13, 4, 5);
  EXPECT_EQ("1/2/2000 1:04:05 PM", Variant(d).ToString());
  EXPECT_EQ("1/2/2000", Variant(com::Date::FromParts(2000, 1, 2)).ToString());
  EXPECT_EQ("12:30:00 AM", Variant(com::Date{30.0 / 1440}).ToString());
  EXPECT_DOUBLE_EQ(36527, Variant(com::Date::FromParts(2000, 1, 2)).ToDouble());
  for (const char* text : {"1/2/2000 1:04:05 PM", "2000-01-02 13:04:05", "Jan 2, 2000 13:04:05", "2 January 2000 1:04:05 pm"})
    EXPECT_DOUBLE_EQ(d.serial, Variant(text).ToDate().serial) << text;
  EXPECT_EQ(13, ErrorOf([] { Variant("2/30/2000").ToDate(); }));
  int y, m, dd, h, mi, s;
  ASSERT_TRUE(com::Date{-1.25}.ToParts(&y, &m, &dd, &h, &mi, &s));
  EXPECT_EQ(1899, y);
  EXPECT_EQ(29, dd);
  EXPECT_EQ(6, h);
}

TEST(Variant, KindsTypeNamesAndIsNumeric) {
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(com::vbError, Variant::Missing().Type());
  EXPECT_EQ("Nothing", Variant::Nothing().TypeName());
  EXPECT_EQ("Integer", Variant(std::int16_t{1}).TypeName());
  EXPECT_EQ("Long", Variant(1).TypeName());
  EXPECT_EQ("Variant()", Variant::Array({}).TypeName());
  EXPECT_EQ(com::vbArray | com::vbVariant, Variant::Array({}).Type());
  EXPECT_EQ(com::vbDouble, Variant(5000000000LL).Type());
  EXPECT_TRUE(Variant().IsNumeric());
  EXPECT_TRUE(Variant(" 1e3 ").IsNumeric());
  EXPECT_FALSE(Variant("1e").IsNumeric());
  EXPECT_FALSE(Variant::Null().IsNumeric());
  EXPECT_FALSE(Variant(com::Date{1}).IsNumeric());
  EXPECT_EQ(424, ErrorOf([] { Variant(1).ToObject(); }));
  const std::string nul("a\0b", 3);
  EXPECT_EQ(3u, Variant(nul).ToString().size());
}

TEST(Variant, ArraysKeepBoundsCopyByValueAndCheckSubscripts) {
  com::SafeArray a(com::vbLong, {{1, 3}, {0, 2}});
  EXPECT_EQ(1, a.LBound(1));
  EXPECT_EQ(3, a.UBound(1));
  EXPECT_EQ(1, a.UBound(2));
  a.At({2, 1}) = Variant(7);
  EXPECT_EQ(0, a.At({1, 0}).ToLong());
  EXPECT_EQ(9, ErrorOf([&] { a.At({4, 0}); }));
  EXPECT_EQ(9, ErrorOf([&] { a.UBound(3); }));
  Variant v(a);
  Variant copy = v;
  copy.ArrayRef().At({2, 1}) = Variant(8);
  EXPECT_EQ(7, v.ArrayRef().At({2, 1}).ToLong());
}

}  // namespace
