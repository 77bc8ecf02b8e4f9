/*
 * Tests reading a product file list into CProductInfo. One input is an RTF-like table whose groups
 * open with a >name< line and a dashed separator, followed by fixed-column lines built by
 * FormatFileTableLine. The other is a plain version history, which ConvertVersionHistory first
 * turns into a temporary table. ReadProductFileList returns false for a missing list and otherwise
 * fills Files() with one record per accepted file line. Other tests cover ExtractField's trimming
 * and fitting rules and the round trip of records through Serialize and Deserialize.
 */
#include <gtest/gtest.h>

#include "sysinfo/product_info.h"
#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "win/ascii_case.h"
#include "win/files.h"

namespace sysinfo {
namespace {

class FileListTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  // Windows path of the list file; Write stores text there under the prefix.
  const std::string list = "C:\\Product\\KZMSysCAB.txt";
  CProductInfo info;

  void Write(const std::string& text) { prefix.writeHostFile(prefix.host(list), text); }
  // File names of the read records, in the order read.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& f : info.Files()) out.push_back(f->m_strFileName);
    return out;
  }
};

// Builds a minimal table: an RTF header, one group line, the separator, the given file lines and
// the closing lines.
std::string Table(const std::vector<std::string>& fileLines, const std::string& group = "AddIns",
                  const std::string& separator = "\\par \\tab \\tab --------") {
  std::string t = "{\\rtf1\\ansi\n\\par >" + group + "<\n" + separator + "\n";
  for (const std::string& l : fileLines) t += l + "\n";
  return t + "\\par \n\\par }}\n";
}

TEST_F(FileListTest, ReadsEveryColumnOfATableLine) {
  // FormatFileTableLine takes the name, date, time, size, version and extra text, in that order.
  Write(Table({FormatFileTableLine("KZMMenu.dll", "06/05/2006", "09:07:03 AM", "123456", "2007.1.0.22", "Menu add-in")}));
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 1u);
  const CFileInfo& f = *info.Files()[0];
  EXPECT_EQ(f.m_strGroup, "AddIns");
  EXPECT_EQ(f.m_strFileName, "KZMMenu.dll");
  EXPECT_EQ(f.m_strDisplayName, "KZMMenu.dll");
  EXPECT_EQ(f.m_strDate, "06/05/2006");
  EXPECT_EQ(f.m_strTime, "09:07:03 AM");
  EXPECT_EQ(f.m_strSize, "123456");
  EXPECT_EQ(f.m_strVersion, "2007.1.0.22");
  EXPECT_EQ(f.m_strExtra, "Menu add-in");
  // Reading the list alone leaves the found folder empty and the duplicate flag false.
  EXPECT_EQ(f.m_strFoundFolder, "");
  EXPECT_FALSE(f.m_bDuplicate);
}

TEST_F(FileListTest, SourceControlAndThumbnailFilesAreNotListed) {
  // The vssver.scc and Thumbs.db lines are dropped while reading; only a.dll remains.
  Write(Table({FormatFileTableLine("vssver.scc", "06/05/2006", "09:07:03 AM", "1", "", ""),
               FormatFileTableLine("Thumbs.db", "06/05/2006", "09:07:03 AM", "1", "", ""),
               FormatFileTableLine("a.dll", "06/05/2006", "09:07:03 AM", "1", "1.0.0.0", "")}));
  ASSERT_TRUE(ReadProductFileList(list, info));
  EXPECT_EQ(Names(), std::vector<std::string>{"a.dll"});
}

TEST_F(FileListTest, ALongNamePushesTheDateColumnToTheRight) {
  // A 70-character name is wider than the name column, so the date starts further right, and the
  // reader still finds every later column.
  std::string name(70, 'n');
  Write(Table({FormatFileTableLine(name, "12/31/2007", "11:59:59 PM", "42", "1.2.3.4", "x")}));
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 1u);
  const CFileInfo& f = *info.Files()[0];
  EXPECT_EQ(f.m_strFileName, name);
  // The display name keeps the first 13 and the last 13 characters around " ... ": 13 + 5 + 13 =
  // 31 characters.
  EXPECT_EQ(f.m_strDisplayName, name.substr(0, 13) + " ... " + name.substr(57));  // fitted to 32 columns
  EXPECT_EQ(f.m_strDate, "12/31/2007");
  EXPECT_EQ(f.m_strTime, "11:59:59 PM");
  EXPECT_EQ(f.m_strSize, "42");
  EXPECT_EQ(f.m_strVersion, "1.2.3.4");
}

TEST_F(FileListTest, QuotedNamesRunToTheirClosingQuoteAndAreFitted) {
  std::string longName = "\"A file name with blanks that is longer than the display column.doc\"";
  std::string line = "\\par \\tab \\tab " + longName;
  // Pads the line to 71 characters, or adds one blank if it is already longer, before the date;
  // date and time then run together with no blank.
  line += std::string(std::size_t(71) > line.size() ? 71 - line.size() : 1, ' ');
  line += "06/05/200609:07:03 AM           1";
  Write(Table({line}));
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 1u);
  // The quotes are stripped and the blanks inside them kept.
  EXPECT_EQ(info.Files()[0]->m_strFileName, "A file name with blanks that is longer than the display column.doc");
  EXPECT_LE(info.Files()[0]->m_strDisplayName.size(), 32u);
  EXPECT_NE(info.Files()[0]->m_strDisplayName.find("... "), std::string::npos);
}

TEST_F(FileListTest, OlderLayoutIsNormalised) {
  // "\par \tab\tab " and a date and time without leading zeros at column 70.
  std::string line = "\\par \\tab\\tab " + std::string("\"old.dll\"");
  // Pads to 70 characters, so the date starts at index 70.
  line += std::string(70 - line.size(), ' ');
  line += "6/5/2006 9:07:03 AM  ";
  line += "         10 1.0.0.1";
  // Group Old, with the shorter separator of the older layout.
  Write(Table({line}, "Old", "\\par \\tab\\tab ------"));
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 1u);
  const CFileInfo& f = *info.Files()[0];
  EXPECT_EQ(f.m_strGroup, "Old");
  EXPECT_EQ(f.m_strFileName, "old.dll");
  // A single-digit month, day and hour gain leading zeros.
  EXPECT_EQ(f.m_strDate, "06/05/2006");
  EXPECT_EQ(f.m_strTime, "09:07:03 AM");
}

TEST_F(FileListTest, GroupsEndAtTheirClosingLineAndAnEmptyName) {
  // First ends at a bare "\par " line, so "not a file line" is not read. Second ends at a tab line
  // with no name, so after.dll is dropped. Third has no separator or files, so it adds no records.
  std::string t = "\\par >First<\n\\par \\tab \\tab --\n" +
                  FormatFileTableLine("one.dll", "01/01/2001", "01:01:01 AM", "1", "1.0.0.0", "") +
                  "\n\\par \nnot a file line\n\\par > Second <\n\\par \\tab \\tab --\n" +
                  FormatFileTableLine("two.dll", "01/01/2001", "01:01:01 AM", "1", "1.0.0.0", "") +
                  "\n\\par \\tab \\tab \n" + FormatFileTableLine("after.dll", "01/01/2001", "01:01:01 AM", "1", "", "") +
                  "\n\\par }}\n" + "\\par >Third<\n";
  Write(t);
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 2u);
  EXPECT_EQ(info.Files()[0]->m_strGroup, "First");
  EXPECT_EQ(info.Files()[1]->m_strGroup, "Second");
  EXPECT_EQ(info.Files()[1]->m_strFileName, "two.dll");
}

TEST_F(FileListTest, ATableIsReadInPlaceAndKept) {
  Write(Table({FormatFileTableLine("a.dll", "06/05/2006", "09:07:03 AM", "1", "1.0.0.0", "")}));
  // A list that is already a table is returned unchanged by ConvertVersionHistory and survives
  // reading.
  EXPECT_EQ(ConvertVersionHistory(list), list);
  ASSERT_TRUE(ReadProductFileList(list, info));
  EXPECT_TRUE(FileIsPresent(list));
}

TEST_F(FileListTest, APlainHistoryIsConvertedThroughATemporaryTable) {
  // After two header lines, each entry takes six lines: the name, the {group}, a skipped line, the
  // date and time, the version, and the extra text.
  Write(
      "Product history\r\n"
      "Version\r\n"
      "KZMMenu.dll\r\n"
      "{AddIns}\r\n"
      "ignored\r\n"
      "6/5/2006 9:07:03 AM\r\n"
      "2007.1.0.22\r\n"
      "Menu add-in\r\n"
      "\"Broken.dll\"\r\n"
      "{AddIns}\r\n"
      "ignored\r\n"
      "not a date\r\n"
      "1.0.0.0\r\n"
      "x\r\n");
  // Conversion writes a temporary KZMSysCAB.rtf table and returns its path.
  std::string temp = ConvertVersionHistory(list);
  EXPECT_NE(temp, list);
  EXPECT_TRUE(win::EndsWithAsciiNoCase(temp, "KZMSysCAB.rtf"));
  // Reading the original path goes through the conversion; Broken.dll keeps its name without
  // quotes.
  ASSERT_TRUE(ReadProductFileList(list, info));
  ASSERT_EQ(info.Files().size(), 2u);
  const CFileInfo& a = *info.Files()[0];
  EXPECT_EQ(a.m_strFileName, "KZMMenu.dll");
  EXPECT_EQ(a.m_strGroup, "AddIns");
  EXPECT_EQ(a.m_strDate, "06/05/2006");
  EXPECT_EQ(a.m_strTime, "09:07:03 AM");
  const CFileInfo& b = *info.Files()[1];
  EXPECT_EQ(b.m_strFileName, "Broken.dll");
  // An unparseable date gets a fixed fallback date and time.
  EXPECT_EQ(b.m_strDate, "01/01/1955");
  EXPECT_EQ(b.m_strTime, "06:30:00 AM");
  // The temporary table is gone, the history stays.
  EXPECT_FALSE(FileIsPresent(temp));
  EXPECT_TRUE(FileIsPresent(list));
}

TEST_F(FileListTest, MissingListGivesNothing) {
  // With a missing list, reading fails and conversion returns the path unchanged.
  EXPECT_FALSE(ReadProductFileList(list, info));
  EXPECT_EQ(ConvertVersionHistory(list), list);
}

TEST(ExtractField, QuotesColonsAndBlanks) {
  EXPECT_EQ(ExtractField("ab  \"x\"  cd", 2, 6), "x");  // unquoted: blanks and quotes trimmed
  EXPECT_EQ(ExtractField("ab\"quoted text\"  ", 2, 4), "...");  // fitted: the middle word goes
  EXPECT_EQ(ExtractField("ab\"quoted text\"  ", 2, 20), "quoted text");
  EXPECT_EQ(ExtractField("09:07:03 AM ", 0, 12), "09:07:03 AM ");  // a colon keeps the field whole
  // A start past the end of "short" (5 characters, start 10) gives an empty field.
  EXPECT_EQ(ExtractField("short", 10, 5), "");
}

TEST(FileInfoArchive, RecordsSurviveTheArchive) {
  CProductInfo info;
  info.Add("AddIns", "C:\\x\\", "a.dll", "a.dll", "06/05/2006", "09:07:03 AM", "10", "1.0.0.0", "");
  // A 300-character group tests long strings in the archive; this record has an empty folder and
  // empty columns.
  info.Add(std::string(300, 'g'), "", "b.dll", "b.dll", "", "", "", "", "extra");
  std::string archive = info.Serialize();
  CProductInfo back;
  ASSERT_TRUE(back.Deserialize(archive));
  ASSERT_EQ(back.Files().size(), 2u);
  EXPECT_EQ(back.Files()[0]->m_strFoundFolder, "C:\\x\\");
  EXPECT_EQ(back.Files()[1]->m_strGroup, std::string(300, 'g'));
  EXPECT_EQ(back.Files()[1]->m_strExtra, "extra");
  // An archive cut short by three bytes makes Deserialize fail.
  EXPECT_FALSE(back.Deserialize(archive.substr(0, archive.size() - 3)));
}

}  // namespace
}  // namespace sysinfo
