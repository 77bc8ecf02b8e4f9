// The page ranges of the Print dialog and of PrintOut's Pages, and the pages a job prints of them.
#include <gtest/gtest.h>

#include "office/printing.h"

namespace {

TEST(PageRanges, AreNumbersAndRangesBetweenCommasAndPrintOnlyPagesThatExist) {
  const struct {
    const char* text;
    bool ok;
    office::PageRanges ranges;
  } cases[] = {
      {"1,3-5", true, {{1, 1}, {3, 5}}},
      {" 2 ", true, {{2, 2}}},
      {"1,,2;4", true, {{1, 1}, {2, 2}, {4, 4}}},
      {"5-3", false, {}},
      {"", false, {}},
      {",", false, {}},
      {"0", false, {}},
      {"2-", false, {}},
      {"a", false, {}},
      {"1-2-3", false, {}},
      {"9999999", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    office::PageRanges out{{7, 7}};
    EXPECT_EQ(c.ok, office::ParsePageRanges(c.text, &out));
    if (c.ok) {
      EXPECT_EQ(c.ranges, out);
    } else {
      EXPECT_EQ((office::PageRanges{{7, 7}}), out) << "left as it was";
    }
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3}), office::PagesToPrint({}, 3));
  EXPECT_EQ((std::vector<int>{2, 3, 9, 3}), office::PagesToPrint({{2, 3}, {9, 12}, {3, 3}}, 9));
  EXPECT_TRUE(office::PagesToPrint({{4, 6}}, 3).empty());
}

}  // namespace
