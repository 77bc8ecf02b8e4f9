/*
 * Tests two converters for tab-separated QuickBooks exports. bPreConvertQuickBooksIIF writes one
 * 272-byte fixed-width record, ended by CR LF, for each CUST line. bPreConvertQuickBooksIIFfor2001
 * writes 320-byte records for the data lines of a 2001-style customer list, filling its name and
 * address columns from an address block. Both return 1 when done and 0 when the output cannot be
 * opened; bPreConvertQuickBooksIIF also returns 0 when its input cannot be opened or a write
 * fails. The fixture writes its input under C:\\work and Records splits the output at CR LF, while
 * TabField and CleanAddressBlock are checked directly.
 */
#include "kzmcommon/quickbooks.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"

namespace kzmcommon {
namespace {

class QuickBooksTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix_;
  const std::string in_ = "C:\\work\\in.iif";
  const std::string out_ = "C:\\work\\out.txt";

  // Every test writes its input and output in C:\\work, so failing to create it stops the test
  // before any conversion runs.
  void SetUp() override { ASSERT_TRUE(win::CreateDirectory("C:\\work")); }

  // The output's records, without their CR LF line ends (every record must have one).
  std::vector<std::string> Records() {
    std::string data;
    EXPECT_TRUE(win::ReadFileBytes(out_, &data));
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < data.size()) {
      std::size_t end = data.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "record without CR LF";
      // The break is needed: without it, at = npos + 2 wraps to 1 and the scan starts again near
      // the front of the data.
      if (end == std::string::npos) break;
      out.push_back(data.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  // Builds one tab-separated line of count fields, each pair giving a zero-based index and its
  // text; unnamed indexes stay empty, and every index must be below count. Example: Fields({{0,
  // "A"}, {2, "C"}}, 3) gives "A", an empty field and "C" joined by two tabs.
  static std::string Fields(std::initializer_list<std::pair<int, std::string>> values, int count) {
    std::vector<std::string> f(static_cast<std::size_t>(count));
    for (const auto& v : values) f[static_cast<std::size_t>(v.first)] = v.second;
    std::string line;
    for (int i = 0; i < count; ++i) line += (i ? "\t" : "") + f[static_cast<std::size_t>(i)];
    return line;
  }
  // Blank-pads or cuts s to exactly w characters: Pad("1001", 12) is "1001" followed by eight
  // blanks, while a 40-character string padded to 16 keeps its first 16.
  static std::string Pad(const std::string& s, std::size_t w) { return (s + std::string(w, ' ')).substr(0, w); }
};

// Fields count from 0, and blanks plus a trailing LF or CR LF are trimmed. A field past the end,
// or one in an empty line, comes back empty.
TEST(TabField, TakesAndTrimsTheNthField) {
  EXPECT_EQ(TabField("a\t b \tc\n", 0), "a");
  EXPECT_EQ(TabField("a\t b \tc\n", 1), "b");
  EXPECT_EQ(TabField("a\t b \tc \r\n", 2), "c");
  EXPECT_EQ(TabField("a\tb", 1), "b");
  EXPECT_EQ(TabField("a\tb\n", 2), "");
  EXPECT_EQ(TabField("", 0), "");
  EXPECT_EQ(TabField("\t\t\n", 1), "");
}

TEST_F(QuickBooksTest, IifCustomerRecords) {
  std::string data = "!CUST\tNAME\tREFNUM\n";
  data += Fields({{0, "CUST"}, {1, "Smith Co"}, {2, "  1001  "}, {4, "Bill \"Bo\" Smith"}, {5, "100 Main St"},
                  {6, "Springfield"}, {14, "555-1234"}, {15, std::string(40, '9')}},
                 16) + "\r\n";
  // Of these three lines, only the lower-case cust line makes a record: the first field must be
  // CUST in any case. CUSTOMER and VEND lines are skipped, and so is the !CUST heading.
  data += "cust\tlower\t2\n";
  data += "CUSTOMER\tnot a customer line\n";
  data += "VEND\tvendor\t3\n";
  ASSERT_TRUE(win::WriteFileBytes(in_, data));
  ASSERT_EQ(bPreConvertQuickBooksIIF(in_.c_str(), out_.c_str()), 1);
  std::vector<std::string> recs = Records();
  ASSERT_EQ(recs.size(), 2u);
  // 272 = 12 (REFNUM) + 64 (contact) + 64 (name) + 64 (address) + 36 (city) + 16 (phone) + 16
  // (field 15).
  EXPECT_EQ(recs[0].size(), 272u);
  // REFNUM is trimmed, the quotes in the contact become blanks, and the 40 nines of field 15 are
  // cut to 16.
  EXPECT_EQ(recs[0], Pad("1001", 12) + Pad("Bill  Bo  Smith", 64) + Pad("Smith Co", 64) + Pad("100 Main St", 64) +
                         Pad("Springfield", 36) + Pad("555-1234", 16) + std::string(16, '9'));
  // A line with only three fields still makes a full record, with the missing columns left blank.
  EXPECT_EQ(recs[1], Pad("2", 12) + Pad("", 64) + Pad("lower", 64) + std::string(64 + 36 + 32, ' '));
}

TEST_F(QuickBooksTest, OpenFailuresAndReplacedOutput) {
  EXPECT_EQ(bPreConvertQuickBooksIIF("C:\\work\\missing.iif", out_.c_str()), 0);
  ASSERT_TRUE(win::WriteFileBytes(in_, "CUST\tx\n"));
  // An output path in a folder that does not exist makes either converter return 0.
  EXPECT_EQ(bPreConvertQuickBooksIIF(in_.c_str(), "C:\\no such folder\\out.txt"), 0);
  EXPECT_EQ(bPreConvertQuickBooksIIFfor2001(in_.c_str(), "C:\\no such folder\\out.txt"), 0);
  EXPECT_EQ(bPreConvertQuickBooksIIF(nullptr, out_.c_str()), 0);
  // The existing 5000-byte output is replaced rather than overwritten in place, so only the one
  // new record remains.
  ASSERT_TRUE(win::WriteFileBytes(out_, std::string(5000, 'o')));
  ASSERT_EQ(bPreConvertQuickBooksIIF(in_.c_str(), out_.c_str()), 1);
  EXPECT_EQ(Records().size(), 1u);
  // A binary input gives records of whatever its lines hold, and no crash.
  std::string binary;
  // i * 37 cast to char cycles through all byte values, including NULs and line-end bytes.
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 37));
  ASSERT_TRUE(win::WriteFileBytes(in_, binary));
  EXPECT_EQ(bPreConvertQuickBooksIIFfor2001(in_.c_str(), out_.c_str()), 1);
  for (const std::string& r : Records()) EXPECT_EQ(r.size(), 320u);
}

TEST_F(QuickBooksTest, Year2001Records) {
  std::string data = "Salutation\tFirst\tM\tLast\tCustomer\n";
  // The customer's name as the first block line; city, state and zip from the block's line.
  data += Fields({{1, "JOHN"}, {3, "SMITH"}, {11, "JOHN SMITH"}, {12, "100 MAIN ST"}, {13, "SPRINGFIELD, IL 62701"}},
                 23) + "\n";
  // Filled city, state and zip columns stay; the block's city-state-zip line is dropped.
  data += Fields({{0, "Mr."}, {1, "AL"}, {2, "B"}, {3, "COE"}, {4, "Coe Inc"}, {5, "DOVER"}, {6, "DE"}, {7, "19901"},
                  {11, "AL B COE"}, {12, "5 OAK LANE"}, {13, "DOVER, DE 19901"}},
                 23) + "\n";
  // An empty first block: the second block is chosen.
  data += Fields({{4, "Ship Only"}, {15, "9 ELM ST"}, {16, "SUITE 2"}, {19, "ALBANY"}, {20, "NY"}, {21, "12207"}},
                 23) + "\n";
  // The trailing blank line still makes a record of 320 blanks. The heading line makes none, so
  // four records remain.
  data += "\n";
  ASSERT_TRUE(win::WriteFileBytes(in_, data));
  ASSERT_EQ(bPreConvertQuickBooksIIFfor2001(in_.c_str(), out_.c_str()), 1);
  std::vector<std::string> recs = Records();
  ASSERT_EQ(recs.size(), 4u);
  for (const std::string& r : recs) EXPECT_EQ(r.size(), 320u);
  // 320 = 64 (customer) + 12 (salutation) + 32 (first) + 32 (last) + 64 + 64 (address lines) + 34
  // (city) + 2 (state) + 16 (zip). Here the empty customer column takes the name line, and the
  // comma after the city is dropped.
  EXPECT_EQ(recs[0], Pad("JOHN SMITH", 64) + Pad("", 12) + Pad("JOHN", 32) + Pad("SMITH", 32) + Pad("100 MAIN ST", 64) +
                         Pad("", 64) + Pad("SPRINGFIELD", 34) + "IL" + Pad("62701", 16));
  EXPECT_EQ(recs[1], Pad("Coe Inc", 64) + Pad("Mr.", 12) + Pad("AL", 32) + Pad("COE", 32) + Pad("5 OAK LANE", 64) +
                         Pad("", 64) + Pad("DOVER", 34) + "DE" + Pad("19901", 16));
  EXPECT_EQ(recs[2], Pad("Ship Only", 64) + Pad("", 12 + 32 + 32) + Pad("9 ELM ST", 64) + Pad("SUITE 2", 64) +
                         Pad("ALBANY", 34) + "NY" + Pad("12207", 16));
  EXPECT_EQ(recs[3], std::string(320, ' '));
}

// Runs in a death-test child whose files may not grow past 64 KiB.
[[noreturn]] void ConvertUnderAFileSizeLimit(const std::string& in, const std::string& out) {
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the child,
  // so the converter sees the failure.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {64 * 1024, 64 * 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  // _Exit leaves the child without running exit handlers; exit code 0 means the converter returned
  // 0.
  std::_Exit(bPreConvertQuickBooksIIF(in.c_str(), out.c_str()) == 0 ? 0 : 1);
}

TEST_F(QuickBooksTest, AFailedWriteIsNoConversion) {
  std::string data;
  // 1000 records of 272 bytes plus CR LF make 274,000 bytes, well past the 65,536-byte limit, so
  // some write must fail.
  for (int i = 0; i < 1000; ++i) data += "CUST\tcustomer " + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  ASSERT_TRUE(win::WriteFileBytes(in_, data));
  EXPECT_EXIT(ConvertUnderAFileSizeLimit(in_, out_), ::testing::ExitedWithCode(0), "");
}

TEST_F(QuickBooksTest, LongLinesAreReadInPieces) {
  std::string line = std::string(1500, 'x') + "\n";
  ASSERT_TRUE(win::WriteFileBytes(in_, line));
  ASSERT_EQ(bPreConvertQuickBooksIIFfor2001(in_.c_str(), out_.c_str()), 1);
  // The 1500-byte line comes back as two records, so a line longer than the reader's buffer is
  // taken in pieces, each written as its own record.
  EXPECT_EQ(Records().size(), 2u);
}

// Each case runs CleanAddressBlock with the names JOHN, Q and SMITH on a four-line block, then
// checks the lines, city, state, zip and customer it leaves. Name and company lines are removed,
// and the name line becomes the customer only when none is given. A city-state-zip line is split
// into the columns unless they already hold values.
TEST(CleanAddressBlock, Steps) {
  struct Case {
    const char* what;
    AddressBlock in;
    std::string customer;
    AddressBlock out;
    std::string customerOut;
  } cases[] = {
      {"name line equal to the names",
       {{"JOHN Q SMITH", "100 MAIN ST", "", ""}, "", "", ""}, "",
       {{"100 MAIN ST", "", "", ""}, "", "", ""}, "JOHN Q SMITH"},
      {"a company line keeps a given customer name",
       {{"ACME CORP", "100 MAIN ST", "SPRINGFIELD IL 62701", ""}, "", "", ""}, "Given",
       {{"100 MAIN ST", "", "", ""}, "SPRINGFIELD", "IL", "62701"}, "Given"},
      {"an address line first stays",
       {{"100 MAIN ST", "ATTN BILLING", "SPRINGFIELD IL 62701", ""}, "", "", ""}, "",
       {{"100 MAIN ST", "", "", ""}, "SPRINGFIELD", "IL", "62701"}, ""},
      {"good columns keep their values, the line goes",
       {{"100 MAIN ST", "SPRINGFIELD IL 62701", "", ""}, "ALTON", "IL", "62002"}, "",
       {{"100 MAIN ST", "", "", ""}, "ALTON", "IL", "62002"}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string customer = c.customer;
    // The block is changed in place and the customer through its reference, so each case works on
    // a copy of its customer.
    CleanAddressBlock(customer, "JOHN", "Q", "SMITH", c.in);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.in.lines[i], c.out.lines[i]) << i;
    EXPECT_EQ(c.in.city, c.out.city);
    EXPECT_EQ(c.in.state, c.out.state);
    EXPECT_EQ(c.in.zip, c.out.zip);
    EXPECT_EQ(customer, c.customerOut);
  }
}

}  // namespace
}  // namespace kzmcommon
