#include "kzmcommon/address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kzmcommon/textutil.h"

namespace kzmcommon {
namespace {

TEST(TextUtil, TrimCommentCutsOnlyACommentAfterWhiteSpace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"abc ; comment", "abc"},
      {"abc\t;comment", "abc"},
      {"abc;not a comment", "abc;not a comment"},
      {"a ; b ; c", "a ; b"},  // only the last ";" counts
      {"a ; b;c", "a ; b;c"},  // the last ";" follows no white space
      {"   ; only a comment", ""},
      {";x", ";x"},
      {"", ""},
      {" \t\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimComment(c.in), c.out) << c.in;
}

TEST(TextUtil, CollapseBlanksTurnsTabsAndRunsIntoOneBlank) {
  EXPECT_EQ(CollapseBlanks("  New \t  York  "), "New York");
  EXPECT_EQ(CollapseBlanks("a\t\tb ; x"), "a b");
  EXPECT_EQ(CollapseBlanks(""), "");
}

TEST(TextUtil, CopyToBufferNeverWritesPastTheBuffer) {
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  CopyToBuffer("0123456789", buf, 5);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(buf[5], 'Z');
  CopyToBuffer("abc", buf, 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(buf[1], '1');
  buf[0] = 'Q';
  CopyToBuffer("abc", buf, 0);
  CopyToBuffer("abc", buf, -3);
  EXPECT_EQ(buf[0], 'Q');
}

TEST(Address, WordCount) {
  EXPECT_EQ(WordCount(""), 0);
  EXPECT_EQ(WordCount("   "), 0);
  EXPECT_EQ(WordCount("one"), 1);
  EXPECT_EQ(WordCount("  one \t two   three "), 3);
}

TEST(Address, StateCode) {
  struct Case {
    const char* in;
    const char* code;
  } cases[] = {
      {"Pennsylvania", "PA"}, {"PENNSYLVANIA", "PA"}, {"pa", "PA"}, {"New  York", "NY"},
      {"NewYork", "NY"}, {"Virginia Beach", "VA"}, {"Ontario", "ON"}, {"CAL", "CA"},
      {"x", "X "}, {"", "  "}, {"ma", "MA"},  // not Maine: a shorter text agrees only when both end
      {"District of Columbia", "DC"}, {"Dist. Columbia", "DC"}, {"N. Carolina", "NC"},
      {"south dakota", "SD"}, {"West Virginia", "WV"}, {"Virgin Islands", "VI"}, {"Guam", "GU"},
      {"Mississippi", "MS"}, {"Massachusetts", "MA"}, {"TX", "TX"}, {"tx", "TX"},
  };
  for (const Case& c : cases) EXPECT_EQ(StateCode(c.in), c.code) << c.in;
}

TEST(Address, IsCszLine) {
  struct Case {
    const char* in;
    bool exclude;
    bool csz;
  } cases[] = {
      {"SPRINGFIELD, IL 62701", true, true},
      {"ST LOUIS MO 63101-1234", true, true},
      {"IL 62701", true, false},
      {"62701 SPRINGFIELD IL", true, false},
      {"SPRINGFIELD IL 6270", true, false},
      {"SPRINGFIELD IL 627012", true, false},
      {"SPRINGFIELD IL 1234-6789", true, false},
      {"A B 12345", false, true},
      {"A B 1234", false, false},
      {"APT 4, SPRINGFIELD IL 62701", false, true},
      {"PO BOX 12 SPRINGFIELD IL 62701", false, true},
      {"PO BOX 12 SPRINGFIELD IL 62701", true, false},
      {"SUITE 4 SPRINGFIELD IL 62701", true, true},
      {"", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCszLine(c.in, c.exclude), c.csz) << c.in;
}

TEST(Address, SplitCsz) {
  struct Case {
    const char* in;
    const char* city;
    const char* state;
    const char* zip;
  } cases[] = {
      {"ST. LOUIS, MO 63101-1234", "ST. LOUIS", "MO", "63101-1234"},
      {"ALBANY NEW YORK 12207", "ALBANY", "NY", "12207"},
      {"WASHINGTON DISTRICT OF COLUMBIA 20001", "WASHINGTON", "DC", "20001"},
      {"SPRINGFIELD, IL 62701", "SPRINGFIELD", "IL", "62701"},
      {"  SPRINGFIELD ,  ILLINOIS   62701 ", "SPRINGFIELD", "IL", "62701"},
      {"RALEIGH N. CAROLINA 27601", "RALEIGH", "NC", "27601"},
      {"SPRING FIELD IL62701", "SPRING FIELD", "IL", "62701"},
      {"MO 63101", "", "MO", "63101"},
      {"63101", "", "", "63101"},
      {"", "", "", ""},
      {"NEWARK XNEW JERSEY 07101", "NEWARK XNEW", "JE", "07101"},
  };
  for (const Case& c : cases) {
    CszParts p = SplitCsz(c.in);
    EXPECT_EQ(p.city, c.city) << c.in;
    EXPECT_EQ(p.state, c.state) << c.in;
    EXPECT_EQ(p.zip, c.zip) << c.in;
  }
}

TEST(Address, IsAddressLine) {
  struct Case {
    const char* in;
    bool address;
  } cases[] = {
      {"100 MAIN ST.", true},
      {"100 MAIN", true},
      {"MAIN STREET", false},
      {"SUITE 100", true},
      {"APT 4, SPRINGFIELD IL 62701", false},
      {"PO BOX 123", true},
      {"P.O. BOX 45", true},
      {"PO BOX 9", true},  // a one-digit box
      {"BOX 7 RURAL", true},
      {"P O 55", true},
      {"BOX 7", true},
      {"po box 123", false},  // the box forms count in capitals only, and "123" holds no letter
      {"JOHN SMITH", false},
      {"SPRINGFIELD, IL 62701", false},
      {"ROUTE 66", true},
      {"1 ROUTE", true},
      {"100", false},
      {"", false},
      {"12 OAK LANE", true},
      {"4500 SOUTH 12345", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAddressLine(c.in), c.address) << c.in;
}

}  // namespace
}  // namespace kzmcommon
