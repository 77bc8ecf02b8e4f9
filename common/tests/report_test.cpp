/*
 * Tests a reader that pulls client records out of a printed text report. An INI section guides it
 * by listing each field's row, column and width, the rows per record and page, and marker texts
 * for page breaks, ignored lines and the report's end. ReportTest writes section S to def.ini and
 * the report to clients.txt, opens them with hOpen and keeps each handle for TearDown. A failed
 * open returns -1 and leaves its messages in a list shared under handle -1; bGetErr or
 * bGetCriticalErr read that list and CloseUp(-1) clears it. Once a report is open, bReadNextRecord
 * steps through records, bGetFieldValue and nGetFieldValueLength read fields by name, and
 * bSeekToBegin starts over.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "kzmcommon/report.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

using testing_support::TempPrefix;
using namespace kzmcommon;

namespace {

const char* const kIni = "C:\\reports\\def.ini";
const char* const kReport = "C:\\reports\\clients.txt";
// Every definition message starts with this text, "Section '" plus the ini path and ":S", followed
// by a key or a closing quote.
const std::string kPrefix = std::string("Section '") + kIni + ":S";

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". Text that already holds CR LF would get a
// second CR, so callers pass text with LF alone.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

using Record = std::map<std::string, std::string>;

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { win::CreateDirectory("C:\\reports"); }
  // Closes each handle Open returned, then calls CloseUp(-1) twice. This empties the error list
  // that failed opens share, so no messages carry into the next test.
  void TearDown() override {
    for (int h : open_) CloseUp(h);
    CloseUp(-1);
    CloseUp(-1);
  }

  // Writes the definition (section S) and the report, then opens it.
  int Open(const std::string& section, const std::string& report) {
    // The section gets its [S] heading and CR LF line ends. The report is written byte for byte,
    // so a test can choose its line ends.
    EXPECT_TRUE(win::WriteFileBytes(kIni, "[S]\r\n" + Crlf(section)));
    EXPECT_TRUE(win::WriteFileBytes(kReport, report));
    // hOpen gives -1 on failure, and only real handles are kept for TearDown.
    int h = hOpen(kReport, kIni, "S");
    if (h != -1) open_.push_back(h);
    return h;
  }

  // The error texts of a failed open, in order.
  static std::vector<std::string> Errors(int handle = -1) {
    std::vector<std::string> out;
    char buffer[600];
    while (bGetErr(handle, buffer, sizeof buffer)) out.emplace_back(buffer);
    return out;
  }

  static std::string Critical() {
    char buffer[600];
    return bGetCriticalErr(-1, buffer, sizeof buffer) ? buffer : "<none>";
  }

  static std::string Value(int h, const char* field) {
    char buffer[600];
    if (!bGetFieldValue(h, field, buffer, sizeof buffer)) return "<none>";
    return buffer;
  }

  static std::vector<Record> ReadAll(int h, const std::vector<const char*>& fields) {
    std::vector<Record> out;
    while (bReadNextRecord(h)) {
      Record r;
      for (const char* f : fields) r[f] = Value(h, f);
      out.push_back(r);
      if (out.size() > 1000) break;
    }
    return out;
  }

  TempPrefix prefix;
  std::vector<int> open_;
};

// Fields are NAME,row,column,width with columns counted from 1. Column1 and Column2 place two
// records side by side, the second 40 characters in. HEADERROWS skips two lines at each page top,
// PAGEBREAK1 gives a form feed in hex, and the end tag stops reading.
const char* const kTwoUp =
    "Field1=CLIENTID,1,1,10\n"
    "Field2=CONTACT,1,11,29\n"
    "Field3=ADDRESS,2,11,29\n"
    "Field4=CSZ,3,11,29\n"
    "Field5=PHONE,4,11,20 ; telephone\n"
    "RecordRows=4\n"
    "Column1=0\n"
    "Column2=40\n"
    "HEADERROWS=2\n"
    "PAGEBREAK1=0X0C\n"
    "ENDOFREPORTTAG1=End of report\n";

// Two clients side by side per block (the second 40 characters in), a page header, a page break
// and the end of the report.
std::string TwoUpReport() {
  // The left text is padded to 40 only when a right-hand client follows, so the right one starts
  // at the Column2 offset.
  auto row = [](std::string left, const std::string& right) {
    if (!right.empty()) left.resize(40, ' ');
    return left + right + "\n";
  };
  // The end tag matches "END OF REPORT" regardless of case, and the 9999 line after it must never
  // become a record.
  return row("ACME ACCOUNTING        CLIENT LIST                PAGE 1", "") +
         row("========================================================", "") + row("", "") +
         row("1001      MR  JOHN   SMITH", "1002      MS JANE DOE") +
         row("          100 MAIN ST", "          200 OAK AVE") +
         row("          SPRINGFIELD, IL 62701", "          ALBANY NEW YORK 12207") +
         row("          (217) 555-1234", "          518-555-9876") + row("", "") + row("\f", "") +
         row("ACME ACCOUNTING        CLIENT LIST                PAGE 2", "") +
         row("========================================================", "") +
         row("1003      DR\tAMY LEE", "") + row("          PO BOX 45", "") +
         row("          ST LOUIS MO 63101-1234", "") + row("          314/555-0000 EXT 12", "") +
         row("END OF REPORT", "") + row("9999      NEVER READ", "");
}

}  // namespace

// Definition file --------------------------------------------------------------------------------

TEST_F(ReportTest, MinimalDefinitionOpensAndMissingKeysAreReported) {
  // One field plus RecordRows is enough for a definition to open. Without RecordRows the message
  // is an ordinary error, not a critical one.
  EXPECT_NE(Open("Field1=CLIENTID,1,1,10\nField2=CSZ,2,1,40\nRecordRows=2\n", "1\r\n"), -1);
  EXPECT_EQ(Open("Field1=CLIENTID,1,1,10\nField2=CSZ,2,1,40\n", "1\r\n"), -1);
  EXPECT_EQ(Errors(), std::vector<std::string>{kPrefix + ":RecordRows' cannot be found."});
  EXPECT_EQ(Critical(), "<none>");
  CloseUp(-1);

  // With no field lines at all, the section itself is reported as not found, and that message is
  // critical.
  EXPECT_EQ(Open("RecordRows=2\n", "1\r\n"), -1);
  EXPECT_EQ(Critical(), kPrefix + "' cannot be found.");
  EXPECT_EQ(Critical(), "<none>");  // read once, the list starts again
  CloseUp(-1);
}

TEST_F(ReportTest, DefinitionFaultsWordForWord) {
  struct Case {
    const char* section;
    std::vector<std::string> messages;  // after the prefix
  } cases[] = {
      {"Field1=CITY,3,1,20\nField2=CSZ,3,25,40\nField3=CLIENTID,1,1,5\nRecordRows=3\n",
       {"' both CSZ and City, State or Zip specified."}},
      {"Field1=CITY,1,1,20\nField2=STATE,1,25,4\nRecordRows=1\n",
       {"' must specify CSZ or City, State *AND* Zip (i.e. if one is present all must be present)."}},
      {"Field1=NAME,1,5,10\nField2=SORT,1,10,5\nField3=CSZ,2,1,10\nRecordRows=2\n",
       {":NAME' and 'SORT' columns overlap.", ":SORT' and 'NAME' columns overlap."}},
      {"Field1=CSZ,1,1,10\nField2=CSZ,2,1,10\nRecordRows=2\n",
       {":CSZ' appears more than once.", ":CSZ' appears more than once."}},
      {"Field1=CSZ,1,1,10\nField2=CONTACT,2,1,10\nField3=CONTACTLASTNAME,3,1,5\nRecordRows=3\n",
       {"' both Contact and ContactSalutaion, ContactFirstName or ContactLastName specified."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nBEGINNINGOFREPORTROWS=2\nBEGINNINGOFREPORTBYTES=100\n",
       {":100' already defined as rows."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nROWSPERPAGE=60\nPAGEBREAK1=PAGE\n",
       {":RowsPerPage' cannot be present where PageBreakn value defined."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nROWSPERPAGE=3\nHEADERROWS=4\nFOOTERROWS=1\n",
       {":HeaderRows' is greater than 'RowsPerPage'.", ":FooterRows' + 'HeaderRows' is greater than 'RowsPerPage'."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nFOOTERROWS=1\nHEADERROWS=1\n",
       {":FooterRows' must have a RowsPerPage value defined.",
        ":HeaderRows' must have a RowsPerPage or a PageBreakn value defined."}},
      {"Field1=CSZ,2,1,10\nRecordRows=2\n", {"' Row 1 must be present in at least one field definition."}},
      {"Field1=CSZ,1,1,10\nField2=IGNORE,1\nRecordRows=2\n",
       {"' An attempt is made to ignore an assigned row/field.  See fields with rows 0 and 0."}},
      {"Field1=CSZ,1,1,10\nField2=IGNORE,3\n*RecordRows=2\nRecordRows=*3\n",
       {"' Ignored rows cannot have field or row compression activated."}},
      {"Field1=CSZ,1,1,10\nField2=IGNORE,3\nRecordRows=0\n", {"' Ignored rows must have a RecordRows value defined."}},
      {"Field1=CSZ,1,1,10\nField2=ZIP,AUTOASSIGN\nField3=CLIENTID,AUTOASSIGN\nRecordRows=2\n",
       {"' AutoAssign must be used with ClientID only.",
        "' Cannot have more than one AutoAssign field; it must be the ClientID."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nROWSPERPAGE=1\n", {":RecordRows' is greater than 'RowsPerPage'."}},
      {"Field1=CSZ,1,1,10\nField2=NAME,5,1,5\nRecordRows=3\n",
       {":RecordRows' is less than the largest field row value."}},
      {"Field1=CSZ,1,1,10\nRecordRows=LOTS\n", {"' LOTS value is not numeric."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nHEADERROWS=many\n", {":MANY' value is not numeric."}},
      {"Field1=CSZ,1,1,10\nColumn1=0\nColumn2=x\nRecordRows=2\n", {":Column2' value is not numeric."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nPAGEBREAK1=0X0G\nPAGEBREAK2=0X\nENDOFREPORTTAG1=0X0C,X\n",
       {":0X0G' contains invalid hex characters.", ":0X' contains invalid hex characters.",
        ":0X0C,X' contains invalid hex characters."}},
      {"Field1=CSZ,1,1,10\nRecordRows=2\nPAGEBREAK1=0X0C\nENDOFREPORTTAG1=0X1A,0X0C\nIGNOREROWSCONTAINING1=0X0C,0X1A\n",
       {":PageBreak' contains a hex character to be ignored.", ":EndOfReport' contains a hex character to be ignored.",
        ":EndOfReport' contains a hex character to be ignored."}},
  };
  // Each case must fail to open and leave exactly its messages, in order. Overlaps and duplicates
  // are reported once for each field involved, and CloseUp(-1) clears the list before the next
  // case.
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.section, "x\r\n"), -1) << c.section;
    std::vector<std::string> expected;
    for (const std::string& m : c.messages) expected.push_back(kPrefix + m);
    EXPECT_EQ(Errors(), expected) << c.section;
    CloseUp(-1);
  }
}

TEST_F(ReportTest, FieldValueFaults) {
  struct Case {
    const char* value;
    const char* message;
  } cases[] = {
      {"NAME", "' must contain at least two fields (normally four), comma separated."},
      {"NAME,X,1,1", "' row value is not numeric."},
      {"NAME,1", "' column value not present."},
      {"NAME,1,1", "' width value not present."},
      {"NAME,1,A,1", "' column value is not numeric."},
      {"NAME,1,1,W", "' width value is not numeric."},
      {"IGNORE,X", "' row value is not numeric."},
  };
  for (const Case& c : cases) {
    // The faulty value is always Field2, placed after a valid CSZ field, so the first message
    // quotes "Field2=" and the value. Further messages may follow, and only the first is checked.
    std::string section = std::string("Field1=CSZ,1,1,10\nField2=") + c.value + "\nRecordRows=2\n";
    EXPECT_EQ(Open(section, "x\r\n"), -1);
    std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty()) << c.value;
    EXPECT_EQ(errors.front(), kPrefix + ":Field2=" + c.value + c.message);
    CloseUp(-1);
  }
}

TEST_F(ReportTest, ReportMustBePlainText) {
  // A 400-byte report whose only non-ASCII byte sits at offset 300 is refused with a critical
  // message.
  std::string report(400, 'a');
  report[300] = static_cast<char>(0xE9);
  EXPECT_EQ(Open("Field1=CSZ,1,1,10\nRecordRows=1\n", report), -1);
  EXPECT_EQ(Critical(), std::string(kReport) + " is not an ASCII text file.");
  CloseUp(-1);
  report[300] = 'a';
  report[100] = static_cast<char>(0xE9);  // the first 128 bytes are not tested
  report[390] = static_cast<char>(0xE9);  // nor those from 384 on
  // With the bad bytes moved to 100 and 390, outside the tested range, the same report opens.
  EXPECT_NE(Open("Field1=CSZ,1,1,10\nRecordRows=1\n", report), -1);

  EXPECT_TRUE(win::WriteFileBytes(kIni, "[S]\r\nField1=CSZ,1,1,10\r\nRecordRows=1\r\n"));
  // A report that does not exist gives the same critical message as one that is not text.
  EXPECT_EQ(hOpen("C:\\reports\\missing.txt", kIni, "S"), -1);
  EXPECT_EQ(Critical(), "C:\\reports\\missing.txt is not an ASCII text file.");
}

TEST(ReportText, MatchTextsCountsTabsMonthsAndPhones) {
  MatchText m;
  // 0X followed by one or two hex digits gives that byte, so 0X0C gives a form feed.
  ASSERT_TRUE(ParseMatchText("0X0C", &m));
  EXPECT_EQ(m.text, "\f");
  EXPECT_TRUE(m.isHex);
  ASSERT_TRUE(ParseMatchText("0X0C,0X0D", &m));
  EXPECT_EQ(m.text, "\f\r");
  // A comma joins further bytes, but a blank ends the list, so only the form feed is kept.
  ASSERT_TRUE(ParseMatchText("0X0C 0X0D", &m));
  EXPECT_EQ(m.text, "\f");
  ASSERT_TRUE(ParseMatchText("0XC,0X1A", &m));
  EXPECT_EQ(m.text, "\x0c\x1a");
  // A zero byte leaves the text empty and sets hasZeroByte; such a text then matches any non-empty
  // line.
  ASSERT_TRUE(ParseMatchText("0X00", &m));
  EXPECT_TRUE(m.hasZeroByte);
  EXPECT_EQ(m.text, "");
  EXPECT_TRUE(m.Matches("x"));
  EXPECT_FALSE(m.Matches(""));
  // These are refused: a non-hex digit, no digits, three digits, a trailing comma, and a second
  // item without 0X.
  for (const char* bad : {"0X0G", "0X", "0X123", "0X0C,", "0X0C,0Y"}) EXPECT_FALSE(ParseMatchText(bad, &m)) << bad;
  ASSERT_TRUE(ParseMatchText("PAGE", &m));
  EXPECT_FALSE(m.isHex);
  // Plain text matches anywhere in the line, regardless of case.
  EXPECT_TRUE(m.Matches("  page 3"));

  std::uint16_t n = 0;
  // ParseCount takes the leading digits and clamps to the uint16_t range, so 999999 becomes 65535.
  EXPECT_TRUE(ParseCount("12 LINES", &n));
  EXPECT_EQ(n, 12);
  EXPECT_FALSE(ParseCount("ABC", &n));
  EXPECT_TRUE(ParseCount("999999", &n));
  EXPECT_EQ(n, 65535);

  // Tab stops fall every 8 columns. In "A\x01\tB" the control byte is dropped but still fills
  // column 1, so the tab adds six blanks. Non-ASCII bytes are dropped, and output stops at 512
  // characters.
  EXPECT_EQ(ExpandTabs("\tA"), std::string(8, ' ') + "A");
  EXPECT_EQ(ExpandTabs("AB\tC"), "AB      C");
  EXPECT_EQ(ExpandTabs("A\x01\tB"), "A      B");  // a dropped byte still takes its column
  EXPECT_EQ(ExpandTabs("caf\xc3\xa9!"), "caf!");
  EXPECT_EQ(ExpandTabs(std::string(600, 'x')).size(), 512u);

  struct {
    const char* text;
    const char* month;
  } months[] = {{"DECEMBER", "12"}, {"jun 30", "6"}, {"06", "6"}, {"13", "12"}, {"", "12"}, {"  3 ; fiscal", "3"}};
  for (auto& c : months) EXPECT_EQ(MonthNumber(c.text), c.month) << c.text;

  // Parentheses must balance and a second extension marker is refused. An empty value counts as a
  // phone.
  for (const char* phone : {"(217) 555-1234", "314/555-0000 EXT 12", "555 1234 X9", "", "1-800-555-12345"})
    EXPECT_TRUE(IsPhone(phone)) << phone;
  for (const char* notPhone : {"217) 555", "((217)", "555 EXT 1 X 2", "CALL ME", "(217))"})
    EXPECT_FALSE(IsPhone(notPhone)) << notPhone;

  // A trailing digit does not change a field's type, so ADDRESS2 is an address and PHONE1 a phone.
  EXPECT_EQ(FieldTypeOf("ADDRESS2"), kFieldAddress);
  EXPECT_EQ(FieldTypeOf("PHONE1"), kFieldPhone);
  EXPECT_EQ(FieldTypeOf("NAME"), kFieldText);
}

TEST_F(ReportTest, FieldsAreOrderedByRowAndColumn) {
  ReportReader reader;
  EXPECT_TRUE(win::WriteFileBytes(kIni,
                                  "[S]\r\nField1=PHONE,3,1,5\r\nField2=CSZ,1,20,5\r\nField3=CLIENTID,1,1,5\r\n"
                                  "Field4=ADDRESS,2,1,5\r\nRecordRows=3\r\n"));
  EXPECT_TRUE(win::WriteFileBytes(kReport, "x\r\n"));
  ASSERT_NE(reader.Open(kReport, kIni, "S"), -1);
  std::vector<std::string> names;
  // Fields are sorted by row, then by column, whatever order the FieldN keys give them; column 20
  // is stored counted from 0, as 19.
  for (const FieldDefinition& f : reader.layouts().at(0).definition.fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"CLIENTID", "CSZ", "ADDRESS", "PHONE"}));
  EXPECT_EQ(reader.layouts()[0].definition.fields[1].column, 19);
}

// Records ------------------------------------------------------------------------------------------

TEST_F(ReportTest, SideBySideRecordsWithPagesAndEndTag) {
  int h = Open(kTwoUp, Crlf(TwoUpReport()));
  ASSERT_NE(h, -1) << testing::PrintToString(Errors());
  char buffer[64];
  // Before the first bReadNextRecord there is no record to read, yet no error is recorded for the
  // handle.
  EXPECT_EQ(bGetFieldValue(h, "CLIENTID", buffer, sizeof buffer), 0);  // before the first record
  EXPECT_EQ(nGetFieldValueLength(h, "CLIENTID"), 0);
  EXPECT_TRUE(Errors(h).empty());

  // Within each block the left record comes before the right: 1001 and 1002, then 1003 and an
  // empty right-hand record.
  auto records = ReadAll(h, {"CLIENTID", "CONTACT", "ADDRESS", "CITY", "STATE", "ZIP", "PHONE"});
  // The last block holds one client: its right-hand record comes out empty.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3]["CLIENTID"], "");
  // Runs of blanks in the contact collapse to one, and the city-state-zip text splits into CITY,
  // STATE and ZIP with the comma dropped.
  EXPECT_EQ(records[0], (Record{{"CLIENTID", "1001"},
                                {"CONTACT", "MR JOHN SMITH"},
                                {"ADDRESS", "100 MAIN ST"},
                                {"CITY", "SPRINGFIELD"},
                                {"STATE", "IL"},
                                {"ZIP", "62701"},
                                {"PHONE", "(217) 555-1234"}}));
  EXPECT_EQ(records[1]["CLIENTID"], "1002");
  EXPECT_EQ(records[1]["CITY"], "ALBANY");
  // The spelled-out state NEW YORK becomes NY.
  EXPECT_EQ(records[1]["STATE"], "NY");
  EXPECT_EQ(records[2]["CLIENTID"], "1003");
  EXPECT_EQ(records[2]["CONTACT"], "DR AMY LEE");  // the tab became blanks, a contact collapses runs
  EXPECT_EQ(records[2]["ADDRESS"], "PO BOX 45");
  EXPECT_EQ(records[2]["ZIP"], "63101-1234");
  EXPECT_EQ(records[2]["PHONE"], "314/555-0000 EXT 12");

  // After the end: nothing more, and the field functions say so.
  EXPECT_EQ(bReadNextRecord(h), 0);
  EXPECT_EQ(bGetFieldValue(h, "CLIENTID", buffer, sizeof buffer), 0);
  // The two getters report the same state differently: "no record" for the value, end of file for
  // the length.
  EXPECT_EQ(Errors(h), std::vector<std::string>{"No record in buffer to get field from."});
  EXPECT_EQ(nGetFieldValueLength(h, "CLIENTID"), 0);
  EXPECT_EQ(Errors(h), std::vector<std::string>{"At end of file."});

  // Read again from the start.
  ASSERT_EQ(bSeekToBegin(h), 1);
  ASSERT_EQ(bReadNextRecord(h), 1);
  // Field names match regardless of case; 13 is the length of "MR JOHN SMITH".
  EXPECT_EQ(nGetFieldValueLength(h, "contact"), 13);
  // A 4-byte buffer takes three characters and the terminator, and the cut value still counts as
  // success.
  EXPECT_EQ(bGetFieldValue(h, "Zip", buffer, 4), 1);
  EXPECT_STREQ(buffer, "627");
  EXPECT_EQ(bGetFieldValue(h, "NOSUCH", buffer, sizeof buffer), 0);
  EXPECT_EQ(Errors(h), std::vector<std::string>{"Field 'NOSUCH'not in buffer to get."});
  EXPECT_EQ(nGetFieldValueLength(h, "NoSuch"), 0);
  EXPECT_EQ(Errors(h), std::vector<std::string>{"Field 'NoSuch' not in buffer to get."});
}

TEST_F(ReportTest, LinesEndingInLineFeedOrCarriageReturnAloneAreSplit) {
  // The CR LF report gives the reference records, and the same text with LF alone or CR alone must
  // give equal records.
  int crlf = Open(kTwoUp, Crlf(TwoUpReport()));
  auto expected = ReadAll(crlf, {"CLIENTID", "CONTACT", "ADDRESS", "CSZ", "PHONE", "ZIP"});
  ASSERT_EQ(expected.size(), 4u);

  std::string lf = TwoUpReport();
  std::string cr = lf;
  for (char& c : cr)
    if (c == '\n') c = '\r';
  for (const std::string& report : {lf, cr}) {
    EXPECT_TRUE(win::WriteFileBytes("C:\\reports\\other.txt", report));
    // The definition written by Open is reused for this other report.
    int h = hOpen("C:\\reports\\other.txt", kIni, "S");
    ASSERT_NE(h, -1);
    EXPECT_EQ(ReadAll(h, {"CLIENTID", "CONTACT", "ADDRESS", "CSZ", "PHONE", "ZIP"}), expected);
    CloseUp(h);
  }
}

TEST_F(ReportTest, BlankLinesLeadingAndInsideRecords) {
  // Blank lines before the first record and between records are skipped, even one holding only
  // blanks. Once a record has begun, a blank line fills its row, which is why client 2 has an
  // empty NOTE.
  int h = Open("Field1=CLIENTID,1,1,10\nField2=CSZ,3,1,40\nField3=NOTE,2,1,20\nRecordRows=3\n",
               Crlf("\n\n  \n1\nA NOTE\nSPRINGFIELD IL 62701\n\n\n2\n\nALBANY NY 12207\n"));
  ASSERT_NE(h, -1);
  auto records = ReadAll(h, {"CLIENTID", "NOTE", "CITY"});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Record{{"CLIENTID", "1"}, {"NOTE", "A NOTE"}, {"CITY", "SPRINGFIELD"}}));
  EXPECT_EQ(records[1], (Record{{"CLIENTID", "2"}, {"NOTE", ""}, {"CITY", "ALBANY"}}));  // a blank row stays a row
}

TEST_F(ReportTest, CompressedRecordsAreMatchedByContent) {
  // The * before 4 turns on row compression, so a record's lines are matched to fields by content
  // rather than position. A line beyond the known fields is skipped up to the next blank line.
  int h = Open("Field1=CLIENTID,1,1,6\nField2=CONTACT,1,7,30\nField3=ADDRESS,2,7,30\nField4=CSZ,3,7,30\n"
               "Field5=PHONE,4,7,20\nRecordRows=*4\n",
               Crlf("1001  MR BOB JONES\n      SPRINGFIELD, IL 62701\n      (217) 555-0000\n\n"
                    "1002  MS ANN\n      5 ELM ST\n      ALBANY NY 12207\n      518-555-1111\n"
                    "      TRAILER LINE SKIPPED TO THE BLANK\n\n"
                    "1003  MR X\n      12 OAK RD\n"));
  ASSERT_NE(h, -1) << testing::PrintToString(Errors());
  auto records = ReadAll(h, {"CLIENTID", "CONTACT", "ADDRESS", "CITY", "ZIP", "PHONE"});
  ASSERT_EQ(records.size(), 3u);
  // Client 1001 has no address line: the city-state-zip line is recognised as such, so ADDRESS
  // stays empty.
  EXPECT_EQ(records[0], (Record{{"CLIENTID", "1001"},
                                {"CONTACT", "MR BOB JONES"},
                                {"ADDRESS", ""},
                                {"CITY", "SPRINGFIELD"},
                                {"ZIP", "62701"},
                                {"PHONE", "(217) 555-0000"}}));
  EXPECT_EQ(records[1]["ADDRESS"], "5 ELM ST");
  EXPECT_EQ(records[1]["PHONE"], "518-555-1111");
  // A last record cut short by the end of the file is still returned.
  EXPECT_EQ(records[2]["CLIENTID"], "1003");
  EXPECT_EQ(records[2]["ADDRESS"], "12 OAK RD");
}

TEST_F(ReportTest, StatesContactsEmailAndYearEnds) {
  // Salutation, first and last name are joined into CONTACT, and a state name becomes its
  // two-letter code while lower-case codes are raised. An EMAIL2 field's value is read back as
  // EMAIL, and YEAREND month names or numbers become a month number.
  int h = Open("Field1=CLIENTID,1,1,6\nField2=CONTACTSALUTATION,1,7,4\nField3=CONTACTFIRSTNAME,1,11,8\n"
               "Field4=CONTACTLASTNAME,1,19,10\nField5=CITY,2,1,15\nField6=STATE,2,16,15\nField7=ZIP,2,31,10\n"
               "Field8=EMAIL2,3,1,30\nField9=YEAREND,3,31,10\nRecordRows=3\n",
               Crlf("A1    MR  JOHN    SMITH\n"
                    "PITTSBURGH     Pennsylvania   15201\n"
                    "john@example.com              DECEMBER\n"
                    "\n"
                    "A2                  JONES\n"
                    "TRENTON        nj             08601\n"
                    "                              06\n"));
  ASSERT_NE(h, -1) << testing::PrintToString(Errors());
  auto records = ReadAll(h, {"CLIENTID", "CONTACT", "CITY", "STATE", "ZIP", "EMAIL", "EMAIL2", "YEAREND"});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Record{{"CLIENTID", "A1"},
                                {"CONTACT", "MR JOHN SMITH"},
                                {"CITY", "PITTSBURGH"},
                                {"STATE", "PA"},
                                {"ZIP", "15201"},
                                {"EMAIL", "john@example.com"},
                                {"EMAIL2", ""},
                                {"YEAREND", "12"}}));
  // With salutation and first name blank, the contact is the last name alone.
  EXPECT_EQ(records[1]["CONTACT"], "JONES");
  EXPECT_EQ(records[1]["STATE"], "NJ");
  EXPECT_EQ(records[1]["EMAIL"], "");
  EXPECT_EQ(records[1]["YEAREND"], "6");
}

TEST_F(ReportTest, FixedPagesWithHeadersAndFooters) {
  // Pages of 6 lines and a footer: each page is one header line, four lines of records and the
  // last lines skipped as its foot.
  std::string report;
  for (int page = 0; page < 2; ++page) {
    report += "HEADER PAGE " + std::to_string(page + 1) + "\n";
    for (int r = 0; r < 2; ++r) {
      int id = page * 2 + r + 1;
      report += "C" + std::to_string(id) + "\nTOWN" + std::to_string(id) + " IL 6270" + std::to_string(id) + "\n";
    }
    report += "FOOTER A\nFOOTER B\n";
  }
  int h = Open("Field1=CLIENTID,1,1,10\nField2=CSZ,2,1,40\nRecordRows=2\nROWSPERPAGE=6\nHEADERROWS=1\n"
               "FOOTERROWS=1\nBEGINNINGOFREPORTROWS=0\n",
               Crlf(report));
  ASSERT_NE(h, -1) << testing::PrintToString(Errors());
  auto records = ReadAll(h, {"CLIENTID", "CITY"});
  // Four two-row records must come back in order, and no header or footer line may be read as a
  // client.
  ASSERT_EQ(records.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i]["CLIENTID"], "C" + std::to_string(i + 1));
    EXPECT_EQ(records[i]["CITY"], "TOWN" + std::to_string(i + 1));
  }
}

TEST_F(ReportTest, BeginningSkipsIgnoredLinesAndEndTagInsideARecord) {
  // BEGINNINGOFREPORTBYTES=7 skips "JUNK!" and its CR LF, 5 + 2 bytes. The noise line is ignored,
  // so the city line becomes row 2 of client 1.
  int h = Open("Field1=CLIENTID,1,1,10\nField2=CSZ,2,1,40\nRecordRows=2\nBEGINNINGOFREPORTBYTES=7\n"
               "IGNOREROWSCONTAINING1=--\nENDOFREPORTTAG1=TOTAL\n",
               Crlf("JUNK!\n1\n-- noise --\nSPRINGFIELD IL 62701\n2\nTOTAL 2 CLIENTS\nALBANY NY 12207\n"));
  ASSERT_NE(h, -1) << testing::PrintToString(Errors());
  auto records = ReadAll(h, {"CLIENTID", "CITY"});
  // The TOTAL line inside client 2's record ends the report, so that partial record is dropped.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (Record{{"CLIENTID", "1"}, {"CITY", "SPRINGFIELD"}}));
  EXPECT_EQ(bReadNextRecord(h), 0);
  ASSERT_EQ(bSeekToBegin(h), 1);
  // After the rewind the beginning skip applies again, and the same single record is read.
  EXPECT_EQ(ReadAll(h, {"CLIENTID"}).size(), 1u);
}

TEST_F(ReportTest, ErrorListIsSharedAndCycles) {
  // A missing RecordRows and a duplicated CSZ give three messages.
  EXPECT_EQ(Open("Field1=CSZ,1,1,10\nField2=CSZ,2,1,10\n", "x\r\n"), -1);
  char buffer[600];
  EXPECT_EQ(bGetErr(12345, buffer, sizeof buffer), 0);  // no reader has this handle
  std::vector<std::string> first = Errors();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(Errors(), first);  // after the end the list starts again
  // A 10-byte buffer receives the first 9 characters and the terminator, and the call still
  // returns 1.
  ASSERT_EQ(bGetErr(-1, buffer, 10), 1);
  EXPECT_EQ(std::string(buffer), first[0].substr(0, 9));
  CloseUp(-1);
  // CloseUp(-1) empties the shared list, so nothing is left to read.
  EXPECT_EQ(bGetErr(-1, buffer, sizeof buffer), 0);
}

TEST_F(ReportTest, BadInputNeverCrashes) {
  // A fixed seed makes every run feed the same input.
  std::mt19937 rng(1234);
  auto randomText = [&](size_t n, bool printable) {
    std::string s(n, ' ');
    // Printable text is about one newline in three, with the rest bytes 32 to 126; otherwise every
    // byte value can appear.
    for (char& c : s) c = static_cast<char>(printable ? (rng() % 3 == 0 ? '\n' : 32 + rng() % 95) : rng() % 256);
    return s;
  };
  std::string full = Crlf(TwoUpReport());
  // Truncated reports with a valid definition.
  for (size_t cut = 0; cut <= full.size(); cut += 7) {
    int h = Open(kTwoUp, full.substr(0, cut));
    ASSERT_NE(h, -1);
    auto got = ReadAll(h, {"CLIENTID", "CSZ", "STATE"});
    EXPECT_LE(got.size(), 6u) << cut << testing::PrintToString(got);  // a cut end tag reads as a record
    CloseUp(h);
    // The handle is already closed, so it is dropped from open_ to keep TearDown from closing it
    // again.
    open_.clear();
  }
  // Random reports and random definitions.
  const char* keys[] = {"Field1", "Field2", "Field3", "Column1", "Column2", "RecordRows", "ROWSPERPAGE",
                        "HEADERROWS", "FOOTERROWS", "PAGEBREAK1", "IGNOREROWSCONTAINING1", "ENDOFREPORTTAG1",
                        "BEGINNINGOFREPORTBYTES"};
  const char* values[] = {"CSZ,1,1,40", "*ADDRESS,2,3,30", "PHONE,3,1,0", "CLIENTID,AUTOASSIGN", "0", "40",
                          "*3", "2", "0X0C", "0X00", "IGNORE,2", "STATE,1,50,65535", "YEAREND,0,0,5", "65535"};
  for (int round = 0; round < 60; ++round) {
    std::string section;
    for (const char* k : keys)
      if (rng() % 2) section += std::string(k) + "=" + values[rng() % std::size(values)] + "\n";
    // Every third round uses a fixed compressed definition that opens, so record reading also runs
    // against random text.
    if (round % 3 == 0) section = "Field1=CSZ,1,1,40\nField2=*ADDRESS,2,1,30\nField3=PHONE,3,1,20\nRecordRows=*3\n";
    int h = Open(section, randomText(rng() % 3000, round % 2 == 0));
    if (h != -1) {
      ReadAll(h, {"CSZ", "ADDRESS", "PHONE", "CITY", "STATE"});
      bSeekToBegin(h);
      bReadNextRecord(h);
      CloseUp(h);
      open_.clear();
    } else {
      // A failed open's messages are drained and then cleared before the next round.
      Errors();
      CloseUp(-1);
    }
  }
}
