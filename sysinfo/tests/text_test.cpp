#include "sysinfo/text.h"

#include <gtest/gtest.h>

#include "testing/temp_prefix.h"

namespace sysinfo {
namespace {

TEST(GroupDigits, GroupsByThousandsAndPadsOnlyNarrowFields) {
  struct Case {
    const char* digits;
    int width;
    const char* out;
  } cases[] = {
      {"1234567", 7, "1,234,567"},  // longer than the field: unchanged
      {"512", 7, "    512"},
      {"512", 0, "512"},
      {"1000", 0, "1,000"},
      {"999", 0, "999"},
      {"", 0, ""},
      {"", 3, "   "},
      {" 42 ", 0, "42"},
      {"12", 13, "           12"},
      {"12", 14, "12"},  // widths above 13 are not padded
      {"1234567890", 0, "1,234,567,890"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupDigits(c.digits, c.width), c.out) << c.digits << " / " << c.width;
  EXPECT_EQ(FormatThousands("10004"), "10,004");
}

TEST(FitToWidth, ShortensOneWordAroundDotsAndSeveralWordsInTheMiddle) {
  const std::string path40 = "C:\\KZM\\AddIns\\Templates\\Workpaper\\ab.dot";
  ASSERT_EQ(path40.size(), 40u);
  struct Case {
    std::string text;
    int width;
    std::string out;
  } cases[] = {
      {"short", 20, "short"},
      {"exactly", 7, "exactly"},
      {path40, 20, "C:\\KZM\\ ... \\ab.dot"},  // the first 7, " ... ", the last 7
      {"abcdefghijklmnop", 9, "ab ... op"},
      {"one two three four five six seven", 20, "one ... six seven"},  // widened before, after, before
      {"alpha beta gamma", 15, "alpha ... gamma"},
      {"alpha beta gamma", 12, "... gamma"},
      {"abcdefgh", 3, "abc"},  // below 5 columns: the beginning
  };
  for (const Case& c : cases) EXPECT_EQ(FitToWidth(c.text, c.width), c.out) << c.text << " / " << c.width;
  // The middle word is always replaced, also when the rest fits at once.
  EXPECT_EQ(FitToWidth("a b c dddddd e f g", 17), "a b c ... e f g");
}

TEST(NthToken, CountsTokensAsStrtokDoes) {
  struct Case {
    const char* text;
    int n;
    const char* delimiters;
    const char* out;
  } cases[] = {
      {"a,b,,c", 3, ",", "c"},  // runs of delimiters separate
      {",,a", 1, ",", "a"},     // leading delimiters are skipped
      {"a b\tc", 3, " \t", "c"},
      {"a b", 3, " ", ""},
      {"", 1, " ", ""},
      {"abc", 1, ",", "abc"},
      {"abc", 0, ",", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NthToken(c.text, c.n, c.delimiters), c.out) << c.text << " #" << c.n;
}

TEST(FormatElapsed, HoursAndMinutesOrSecondsBelowAMinute) {
  struct Case {
    long long seconds;
    const char* out;
  } cases[] = {
      {0, "0"}, {-5, "0"}, {42, "00:00:42"}, {59, "00:00:59"}, {60, "00:01"}, {18420, "05:07"}, {360000, "100:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElapsed(c.seconds), c.out) << c.seconds;
}

TEST(FormatReportLine, AlignsLabelInThirtyTwoColumnsInTheFullReportOnly) {
  EXPECT_EQ(FormatReportLine("OS Name\t\t\t\tMicrosoft Windows XP\r\n", true),
            " OS Name                          Microsoft Windows XP\r\n");
  EXPECT_EQ(FormatReportLine("OS Name\t\t\t\tMicrosoft Windows XP\r\n", false), "OS Name\t\t\t\tMicrosoft Windows XP\r\n");
  EXPECT_EQ(FormatReportLine("A label that is far longer than thirty-two\tv\r\n", true),
            " A label that is far longer than  v\r\n");
  EXPECT_EQ(FormatReportLine("\tleading tab\r\n", true), "\tleading tab\r\n");
  EXPECT_EQ(FormatReportLine("no tab at all\r\n", true), "no tab at all\r\n");
  EXPECT_EQ(FormatReportLine("Percent\t\t12%\r\n", true), " Percent                          12%\r\n");
}

TEST(BrandText, SisterBrandKeepsProtectedFormsAndFileNames) {
  struct Case {
    const char* text;
    int mode;
    const char* out;
  } cases[] = {
      {"System Information by KZM ", 1, "System Information by ZM&R "},
      {"System Information by KZM ", 2, "System Information by ZM&&R "},
      {"System Information by KZM ", 0, "System Information by ZMR "},
      {"KZM_Product_Code", 1, "KZM_Product_Code"},
      {"KZMSys32.dll", 0, "KZMSys32.dll"},
      {"C:\\Program Files\\KZM\\AddIns", 0, "C:\\Program Files\\KZM\\AddIns"},
      {"KZM's", 0, "ZMR's"},  // an apostrophe protects nothing
      {"KZM's Kitra16.ico", 0, "KZM's Kitra16.ico"},
      {"KZMKZM", 0, "KZMKZM"},
      {".KZM file", 0, ".KZM file"},
      {"clsKZM", 0, "clsKZM"},
      {"kzm\\x and \\kzm", 0, "kzm\\x and \\kzm"},
      {"kzm alone", 0, "kzm alone"},
      {"KZM, KZM.", 0, "ZMR, ZMR."},
      {"KZMSysInfo.txt", 0, "ZMRSysInfo.txt"},        // rebranded whole
      {"KZMSysSupport.txt", 0, "ZMRSysSupport.txt"},  // rebranded whole
      {"KZMSysOut.txt", 0, "KZMSysOut.txt"},          // brand word glued to a letter
      {"see KZMSysInfo.txt", 0, "see KZMSysInfo.txt"},
      {"KZM Option 6 and KZM option 8", 0, "ZMR and ZMR"},
      {"Call 1-800-555-0142 or fax 1-800-555-0143", 0, "Call 1-800-555-0176 or fax 1-800-555-0177"},
      {"kzmhelp@support.example", 0, "zmrhelp@support.example"},
      {"www.kzm-support.example", 0, "www.zmr-support.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(BrandText(c.text, c.mode, "ZMR"), c.out) << c.text << " mode " << c.mode;
}

TEST(BrandText, DefaultBrandOnlyDropsTheOptionTexts) {
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"KZM Option 6 report", "KZM report"},
      {"KZM option 8", "KZM"},
      {" option 6 option 8 Option 8", ""},
      {"KZMSysInfo.txt", "KZMSysInfo.txt"},
      {"Call 1-800-555-0142", "Call 1-800-555-0142"},
      {"Option 6", "Option 6"},  // no blank before it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrandText(c.text, 0, "KZM"), c.out) << c.text;
    EXPECT_EQ(BrandText(c.text, 1, "KZM"), c.out) << c.text;
  }
}

TEST(BrandText, AnotherBrandCodeIsItsOwnDisplayNameInEveryMode) {
  EXPECT_EQ(BrandText("by KZM now", 1, "ABC"), "by ABC now");
  EXPECT_EQ(BrandText("by KZM now", 2, "ABC"), "by ABC now");
  // The contacts are swapped for the sister brand only.
  EXPECT_EQ(BrandText("1-800-555-0142", 0, "ABC"), "1-800-555-0142");
}

TEST(FillTemplate, FillsThreeValuesAndLeavesOtherPercentSignsAlone) {
  struct Case {
    const char* templ;
    const char* out;
  } cases[] = {
      {"V %s U %s C %s", "V 1 U u C c"},
      {"100% sure %s", "100% sure 1"},
      {"%d %x %n %s", "%d %x %n 1"},
      {"%%s", "%s"},
      {"%s %s %s %s %s", "1 u c  "},  // more placeholders than values: empty texts
      {"trailing %", "trailing %"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillTemplate(c.templ, {"1", "u", "c"}), c.out) << c.templ;
}

class FileBlockTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
};

TEST_F(FileBlockTest, NamesTheFileAndItsNoteBeforeTheContents) {
  prefix.writeHostFile(prefix.host("C:\\x\\a.txt"), "hello\r\n");
  EXPECT_EQ(ReadFileBlock("C:\\x\\a.txt", ""), "\r\n [C:\\x\\a.txt]\r\nhello\r\n\r\n");
  EXPECT_EQ(ReadFileBlock("C:\\x\\a.txt", "(note)"), "\r\n [C:\\x\\a.txt] (note)\r\nhello\r\n\r\n");
}

TEST_F(FileBlockTest, MissingEmptyAndFolderGiveNothing) {
  prefix.writeHostFile(prefix.host("C:\\x\\empty.txt"), "");
  EXPECT_EQ(ReadFileBlock("C:\\x\\missing.txt", ""), "");
  EXPECT_EQ(ReadFileBlock("C:\\x\\empty.txt", ""), "");
  EXPECT_EQ(ReadFileBlock("C:\\x", ""), "");
  EXPECT_EQ(ReadFileBlock("", ""), "");
}

TEST_F(FileBlockTest, ALongFileIsCutAtTheLimit) {
  prefix.writeHostFile(prefix.host("C:\\x\\big.txt"), std::string(5000, 'a'));
  std::string block = ReadFileBlock("C:\\x\\big.txt", "", 1000);
  EXPECT_NE(block.find(std::string(1000, 'a')), std::string::npos);
  EXPECT_EQ(block.find(std::string(1001, 'a')), std::string::npos);
  EXPECT_NE(block.find("longer than 1000 bytes"), std::string::npos);
}

TEST_F(FileBlockTest, ADeviceIsReadOnlyUpToTheLimit) {
  // Z: is the host's root: /dev/zero never ends.
  std::string block = ReadFileBlock("Z:\\dev\\zero", "", 4096);
  EXPECT_LT(block.size(), 4096u + 200u);
  EXPECT_NE(block.find("longer than 4096 bytes"), std::string::npos);
}

}  // namespace
}  // namespace sysinfo
