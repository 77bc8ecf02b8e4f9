#include "kzmcommon/csv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"

namespace kzmcommon {
namespace {

class CsvTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix_;

  void SetUp() override {
    ASSERT_TRUE(win::CreateDirectory("C:\\work"));
    CSVIgnoreFirstRow(0);
    CSVTimeSlips10(0);
  }
  void TearDown() override {
    CSVCloseUp(1);
    CSVIgnoreFirstRow(0);
    CSVTimeSlips10(0);
  }

  std::string File(const std::string& data, const std::string& name = "list.csv") {
    std::string path = "C:\\work\\" + name;
    EXPECT_TRUE(win::WriteFileBytes(path, data));
    return path;
  }
  static std::string Field(const char* name, std::int32_t size = 256, int* result = nullptr) {
    std::string buf(static_cast<std::size_t>(size), 'Z');
    int r = bCSVGetFieldValue(1, name, buf.data(), size);
    if (result) *result = r;
    return std::string(buf.c_str());
  }
  static std::string Error() {
    char buf[256];
    return bCSVGetErr(1, buf, sizeof buf) ? buf : "";
  }
};

TEST_F(CsvTest, OpenFailures) {
  EXPECT_EQ(hCSVOpen("C:\\work\\missing.csv", "Name", ",", "\""), -1);
  EXPECT_EQ(Error(), "Can't open file.");
  EXPECT_EQ(hCSVOpen(File("").c_str(), "Name", ",", "\""), -1);
  EXPECT_EQ(Error(), "Source file is not ASCII.");
  EXPECT_EQ(hCSVOpen(File(std::string("a,b\n\x01\x02\x03", 7)).c_str(), "Name", ",", "\""), -1);
  EXPECT_EQ(Error(), "Source file is not ASCII.");
  EXPECT_EQ(hCSVOpen(File("a,\xc3\xa9\n").c_str(), "Name", ",", "\""), -1);
  EXPECT_EQ(hCSVOpen(nullptr, "Name", ",", "\""), -1);
  EXPECT_EQ(Error(), "Can't open file.");
  EXPECT_EQ(bCSVReadNextRecord(1), 0);  // no file open
  // The error text stays until the next successful open.
  EXPECT_EQ(Error(), "Can't open file.");
  EXPECT_EQ(hCSVOpen(File("a\n").c_str(), "Name", ",", "\""), 1);
  EXPECT_EQ(Error(), "");
  char buf[8] = "x";
  EXPECT_EQ(bCSVGetErr(1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(CsvTest, PlainTextTestLooksAtTheFirst4096CharactersOnly) {
  std::string data(5000, 'a');
  data[100] = '\n';
  data[4500] = '\x80';
  EXPECT_EQ(hCSVOpen(File(data).c_str(), "Name", ",", ""), 1);
  data[4000] = '\x80';
  EXPECT_EQ(hCSVOpen(File(data).c_str(), "Name", ",", ""), -1);
  // The separator this open names passes the test even when it is no printable character.
  EXPECT_EQ(hCSVOpen(File("a\x1f" "b\n").c_str(), "Client ID,Name", "\x1f", ""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "b");
}

TEST_F(CsvTest, FieldsWithQuotesAndSeparators) {
  const char* quotes[] = {"'", "\""};
  for (const char* q : quotes) {
    SCOPED_TRACE(q);
    std::string line = "1001,QSmith, JohnQ,,x\r\n";
    for (char& c : line)
      if (c == 'Q') c = q[0];
    ASSERT_EQ(hCSVOpen(File(line).c_str(), "Client ID,Name,Sort Name,Comment", ",", q), 1);
    ASSERT_EQ(bCSVReadNextRecord(1), 1);
    int r = -1;
    EXPECT_EQ(Field("Client ID", 256, &r), "1001");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Field("name", 256, &r), "Smith, John");
    EXPECT_EQ(Field("Sort Name", 256, &r), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Field("COMMENT", 256, &r), "x");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(bCSVReadNextRecord(1), 0);
    CSVCloseUp(1);
  }
}

TEST_F(CsvTest, NormaliseQuotesAndFieldText) {
  EXPECT_EQ(NormaliseQuotes("a,'b,c',,d\n", ',', '\''), "'a','b,c','','d'\n");
  EXPECT_EQ(NormaliseQuotes("'a','b'\n", ',', '\''), "'a','b'\n");
  EXPECT_EQ(NormaliseQuotes("a,'unterminated\n", ',', '\''), "'a','unterminated\n");
  EXPECT_EQ(NormaliseQuotes("a,b\n", ',', 0), "a,b\n");
  EXPECT_EQ(NormaliseQuotes("'it''s',x\n", ',', '\''), "'it''s','x'\n");  // no unescaping
  const std::string rec = "'a','b,c','','d'\n";
  const char* expected[] = {"a", "b,c", "", "d", "", ""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CsvFieldText(rec, i, ',', '\''), expected[i]) << i;
  EXPECT_EQ(CsvFieldText(rec, -1, ',', '\''), "");
  EXPECT_EQ(CsvFieldText("a\tb\tc\n", 2, '\t', 0), "c");
  EXPECT_EQ(CsvFieldText("'a','b'", 1, ',', '\''), "");  // no end for the last field
  std::string longField = "'" + std::string(2048, 'x') + "'\n";
  EXPECT_EQ(CsvFieldText(longField, 0, ',', '\''), "");
  longField = "'" + std::string(2047, 'x') + "'\n";
  EXPECT_EQ(CsvFieldText(longField, 0, ',', '\'').size(), 2047u);
}

// Whatever the shape of a line, reading it gives the fields of its normalised form: lines of plain
// and quoted fields are read where they lie, others through the normalised form. The lines are
// repeated past the read buffer's size (64 KiB), so that some of them straddle its end.
TEST_F(CsvTest, FieldsAreThoseOfTheNormalisedLineWhereverItLies) {
  const char* columns = "Client ID,Name,Sort Name,Salutation,First Name,Last Name";
  const char* names[] = {"Client ID", "Name", "Sort Name", "Salutation", "First Name", "Last Name"};
  const std::string shapes[] = {
      "1,\"Smith, John\",x,,\"\",end\n",  // plain and quoted, empty both ways
      "\"a\",\"b\"\n",                    // all quoted
      "\n",                                // an empty line: one empty field
      "a,b,\n",                            // an empty last field
      "ab\"c,d\n",                          // a quote inside a plain field
      "\"it\"\"s\",x\n",                     // doubled quotes
      "\"a\"b,c\n",                          // text after a closing quote
      "\"open,x\n",                          // a quote never closed
      "a\rb,c\n",                           // a lone CR
      "x,\"y\"\r\n",                        // CR LF
  };
  std::string data;
  std::vector<std::string> lines;
  while (data.size() < 70000) {
    for (const std::string& shape : shapes) {
      std::string line = shape;
      if (lines.size() % 7 == 3) line.insert(0, std::string(lines.size() % 50, 'p'));  // shifts the rest
      data += line;
      std::size_t crlf = line.find("\r\n");
      if (crlf != std::string::npos) line.replace(crlf, 2, "\n");
      lines.push_back(line);
    }
  }
  ASSERT_EQ(hCSVOpen(File(data).c_str(), columns, ",", "\""), 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(bCSVReadNextRecord(1), 1) << i;
    std::string normalised = NormaliseQuotes(lines[i], ',', '"');
    // Fields asked for out of order and twice.
    for (int pos : {4, 0, 1, 5, 2, 3, 1}) {
      std::string expected = CsvFieldText(normalised, pos, ',', '"');
      ASSERT_EQ(Field(names[pos]), expected) << "line " << i << " field " << pos << ": " << lines[i];
    }
  }
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
}

// The last record read stays readable after a rewind, a close and another open.
TEST_F(CsvTest, TheLastRecordOutlivesTheFile) {
  ASSERT_EQ(hCSVOpen(File("1,\"Smith, John\",x\n2,y,z\n").c_str(), "Client ID,Name", ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  ASSERT_EQ(bCSVSeekToBegin(1), 1);
  EXPECT_EQ(Field("Name"), "Smith, John");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  CSVCloseUp(1);
  EXPECT_EQ(Field("Client ID"), "1");
  ASSERT_EQ(bCSVReadNextRecord(1), 0);
  ASSERT_EQ(hCSVOpen(File("7,other\n", "other.csv").c_str(), "Client ID,Name", ",", "\""), 1);
  EXPECT_EQ(Field("Name"), "Smith, John");
}

TEST_F(CsvTest, ColumnListMapping) {
  ASSERT_EQ(hCSVOpen(File("1,2,3,4\n").c_str(), "Client ID,No Match,Name,Client ID", ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  int r = -1;
  EXPECT_EQ(Field("NAME"), "3");
  EXPECT_EQ(Field("Client ID"), "4");  // listed twice: the later column
  EXPECT_EQ(Field("No Match", 256, &r), "");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Field("no match", 256, &r), "");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Field("Phone 1", 256, &r), "");  // known, not listed
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Field("Telephone", 256, &r), "");  // not a known name
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Field(nullptr, 256, &r), "");
  EXPECT_EQ(r, 0);
  CSVCloseUp(1);
  // Names are compared whole, blanks included; a read-only column list is never written.
  static const char kNames[] = " Name,Name ,City";
  ASSERT_EQ(hCSVOpen(File("a,b,c\n").c_str(), kNames, ",", ""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "");
  EXPECT_EQ(Field("City"), "c");
  EXPECT_STREQ(kNames, " Name,Name ,City");
}

TEST_F(CsvTest, NoQuoteCharacterAndTabs) {
  ASSERT_EQ(hCSVOpen(File("a\t\"b\"\tc\n").c_str(), "Name,City,State", "\t", ""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "a");
  EXPECT_EQ(Field("City"), "\"b\"");
  EXPECT_EQ(Field("State"), "c");
}

TEST_F(CsvTest, LastLineWithoutLineEndKeepsItsLastField) {
  const char* quotes[] = {"", "\"", "'"};
  for (const char* q : quotes) {
    SCOPED_TRACE(q);
    ASSERT_EQ(hCSVOpen(File("a,b\nc,d").c_str(), "Name,City", ",", q), 1);
    ASSERT_EQ(bCSVReadNextRecord(1), 1);
    EXPECT_EQ(Field("City"), "b");
    ASSERT_EQ(bCSVReadNextRecord(1), 1);
    EXPECT_EQ(Field("Name"), "c");
    EXPECT_EQ(Field("City"), "d");
    EXPECT_EQ(bCSVReadNextRecord(1), 0);
    CSVCloseUp(1);
  }
}

TEST_F(CsvTest, IgnoreFirstRowAndRewind) {
  ASSERT_EQ(hCSVOpen(File("Name\nfirst\nsecond\n").c_str(), "Name", ",", "\""), 1);
  CSVIgnoreFirstRow(1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "first");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "second");
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
  EXPECT_EQ(Field("Name"), "second");  // the record stays
  EXPECT_EQ(bCSVSeekToBegin(1), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "first");
  CSVIgnoreFirstRow(0);
  EXPECT_EQ(bCSVSeekToBegin(1), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "Name");
  CSVCloseUp(1);
  EXPECT_EQ(bCSVSeekToBegin(1), 0);  // no file open
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
}

TEST_F(CsvTest, BuffersAreNeverOverrun) {
  ASSERT_EQ(hCSVOpen(File("abcdefghij,ST. LOUIS, MO 63101-1234\n").c_str(), "Name,City State Zip", ",", "'"), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  int r = -1;
  EXPECT_EQ(Field("Name", 5, &r), "abcd");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Field("Name", 1, &r), "");
  EXPECT_EQ(r, 1);
  char guard[16];
  std::memset(guard, 'Z', sizeof guard);
  EXPECT_EQ(bCSVGetFieldValue(1, "Name", guard, 4), 1);
  EXPECT_STREQ(guard, "abc");
  EXPECT_EQ(guard[4], 'Z');
  // City State Zip is one field when the separator comma stands inside it: quote the field.
  CSVCloseUp(1);
  ASSERT_EQ(hCSVOpen(File("x,'ST. LOUIS, MO 63101-1234'\n").c_str(), "Name,City State Zip", ",", "'"), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  char city[64], state[64], zip[64];
  ASSERT_EQ(bCSVGetCSZ(1, city, state, zip, sizeof city), 1);
  EXPECT_STREQ(city, "ST. LOUIS");
  EXPECT_STREQ(state, "MO");
  EXPECT_STREQ(zip, "63101-1234");
  ASSERT_EQ(bCSVGetCSZ(1, city, state, zip, 4), 1);
  EXPECT_STREQ(city, "ST.");
  EXPECT_STREQ(zip, "631");
  CSVCloseUp(1);
  ASSERT_EQ(hCSVOpen(File("x,\n").c_str(), "Name,City State Zip", ",", "'"), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  std::strcpy(city, "old");
  EXPECT_EQ(bCSVGetCSZ(1, city, state, zip, sizeof city), 0);
  EXPECT_STREQ(city, "");
}

TEST_F(CsvTest, OverlongLinesAndRecords) {
  // 3000 characters: read as two records; 2046 separators: each of 2047 fields gains two quotes.
  std::string data = std::string(3000, 'x') + "\n" + std::string(2046, ',') + "\n" + "last,one\n";
  ASSERT_EQ(hCSVOpen(File(data).c_str(), "Name,City", ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "");  // 2047 characters with no field end
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name", 2048).size(), 953u);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Name"), "");
  EXPECT_EQ(Field("City"), "");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("City"), "one");
}

TEST_F(CsvTest, QuoteEqualToSeparatorMeansNoQuote) {
  ASSERT_EQ(hCSVOpen(File("a,b\n").c_str(), "Name,City", ",", ","), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("City"), "b");
  EXPECT_EQ(hCSVOpen(File("a,b\n").c_str(), "Name,City", "", ""), -1);
}

// The 12-line records of the TimeSlips 1.0 export.
class TwelveLineTest : public CsvTest {
 protected:
  static std::string Record(const std::string& block, const std::string& tag) {
    std::string r = tag + "-0\n" + block;
    for (int i = 2; i < 12; ++i) r += tag + "-" + std::to_string(i) + "\n";
    return r;
  }
  // Columns: line 0, the four address fields, lines 2 to 11.
  static const char* Columns() {
    return "Client ID,Address 1,Address 2,City,City State Zip,Phone 1,Phone 2,Comment,E-mail,Year End,"
           "State ID,Federal ID,Sort Name,Salutation,Last Name";
  }
};

TEST_F(TwelveLineTest, AddressBlockFields) {
  std::string data =
      Record("\"JOHN SMITH\n100 MAIN ST\nSUITE 4\nSPRINGFIELD, IL 62701\n\"\n", "a") +
      Record("\"SPRINGFIELD, IL 62701\n\"\n", "b") +
      Record("\"JANE DOE\nTHE RED HOUSE\n22 ELM ST\n\"\n", "c") + Record("\n", "d") +
      Record("\"SAY \"HI\" NOW\n5 OAK LN\n\"\n", "e");
  CSVTimeSlips10(1);
  ASSERT_EQ(hCSVOpen(File(data).c_str(), Columns(), ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Client ID"), "a-0");
  EXPECT_EQ(Field("Address 1"), "JOHN SMITH");
  EXPECT_EQ(Field("Address 2"), "100 MAIN ST");
  EXPECT_EQ(Field("City"), "SUITE 4");
  EXPECT_EQ(Field("City State Zip"), "SPRINGFIELD, IL 62701");
  EXPECT_EQ(Field("Phone 1"), "a-2");
  EXPECT_EQ(Field("Last Name"), "a-11");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Client ID"), "b-0");
  EXPECT_EQ(Field("Address 1"), "");
  EXPECT_EQ(Field("City State Zip"), "SPRINGFIELD, IL 62701");
  EXPECT_EQ(Field("Last Name"), "b-11");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Address 1"), "JANE DOE");
  EXPECT_EQ(Field("Address 2"), "22 ELM ST");  // THE RED HOUSE is no address line: dropped
  EXPECT_EQ(Field("City"), "");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);  // an empty second line: four empty fields, still 12 lines
  EXPECT_EQ(Field("Client ID"), "d-0");
  EXPECT_EQ(Field("Address 1"), "");
  EXPECT_EQ(Field("Phone 1"), "d-2");
  EXPECT_EQ(Field("Last Name"), "d-11");
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Address 1"), "SAY 'HI' NOW");  // a quote inside the block becomes an apostrophe
  EXPECT_EQ(Field("Address 2"), "5 OAK LN");
  EXPECT_EQ(Field("Last Name"), "e-11");
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
}

TEST_F(TwelveLineTest, IgnoreFirstRowSkipsAWholeRecord) {
  CSVTimeSlips10(1);
  CSVIgnoreFirstRow(1);
  ASSERT_EQ(hCSVOpen(File(Record("\n", "a") + Record("\n", "b")).c_str(), Columns(), ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Client ID"), "b-0");
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
}

TEST_F(TwelveLineTest, OverlongAndUnterminatedBlocks) {
  std::string longBlock = "\"" + std::string(2100, 'A') + "\n\"\n";
  CSVTimeSlips10(1);
  ASSERT_EQ(hCSVOpen(File(Record(longBlock, "a")).c_str(), Columns(), ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Client ID"), "a-0");
  EXPECT_EQ(Field("Address 1"), "");
  // The rest of the block is read as the next record; nothing overflows.
  while (bCSVReadNextRecord(1)) Field("Client ID", 4096);
  CSVCloseUp(1);
  ASSERT_EQ(hCSVOpen(File("a-0\n\"JOHN\nno end").c_str(), Columns(), ",", "\""), 1);
  ASSERT_EQ(bCSVReadNextRecord(1), 1);
  EXPECT_EQ(Field("Client ID"), "a-0");
  EXPECT_EQ(Field("Address 1"), "");
  EXPECT_EQ(bCSVReadNextRecord(1), 0);
}

}  // namespace
}  // namespace kzmcommon
