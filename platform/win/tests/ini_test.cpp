#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/ini.h"

using testing_support::TempPrefix;

namespace {

const char* const kIni = "C:\\cfg\\report.ini";

const char* const kText =
    "; a comment line\r\n"
    "[Report]\r\n"
    "  Field1 =  CLIENTID,1,1,10   \r\n"
    "RecordRows=2 ; rows\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "NoValue\r\n"
    ";Field9=commented\r\n"
    "Field1=second copy\r\n"
    "Count= -5\r\n"
    "[ other ]\n"
    "key=v\n"
    "[report]\n"
    "Late=not seen\n";

std::string List(const char* buffer, size_t length) { return std::string(buffer, length); }

}  // namespace

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::CreateDirectory("C:\\cfg"));
    ASSERT_TRUE(win::WriteFileBytes(kIni, kText));
  }
  TempPrefix prefix;
};

TEST_F(IniTest, ValuesAreTrimmedUnquotedAndFoundWithoutCase) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Report", "Field1", "CLIENTID,1,1,10"},   // first key of the name wins, blanks trimmed
      {"REPORT", "field1", "CLIENTID,1,1,10"},   // names without case
      {"Report", "RecordRows", "2 ; rows"},      // an inline comment stays part of the value
      {"Report", "Quoted", "  padded  "},        // quotes around the whole value go
      {"Report", "Single", "x"},
      {"Report", "Half", "\"open"},              // an unmatched quote stays
      {"Report", "Field9", "dflt"},              // comment lines hold no keys
      {"Report", "NoValue", "dflt"},             // a line without "=" has no value
      {"Report", "Late", "dflt"},                // only the first section of a name counts
      {"other", "key", "v"},                     // blanks inside the brackets are trimmed
      {"Missing", "key", "dflt"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    win::DWORD n = win::GetPrivateProfileString(c.section, c.key, "dflt  ", buffer, sizeof buffer, kIni);
    EXPECT_EQ(std::string(buffer), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, std::strlen(c.expected));
  }
}

TEST_F(IniTest, BufferTruncationAndListings) {
  char small[6];
  EXPECT_EQ(win::GetPrivateProfileString("Report", "Field1", "", small, sizeof small, kIni), 5u);
  EXPECT_STREQ(small, "CLIEN");
  EXPECT_EQ(win::GetPrivateProfileString("Report", "Field1", "", small, 0, kIni), 0u);

  char keys[256];
  win::DWORD n = win::GetPrivateProfileString("report", nullptr, "", keys, sizeof keys, kIni);
  const char kKeys[] = "Field1\0RecordRows\0Quoted\0Single\0Half\0NoValue\0Field1\0Count\0";
  EXPECT_EQ(List(keys, n), std::string(kKeys, sizeof kKeys - 1));
  EXPECT_EQ(keys[n], '\0');

  // A list that does not fit: the last text is cut, two NULs end it, the result is size - 2.
  char tight[10];
  n = win::GetPrivateProfileString("Report", nullptr, "", tight, sizeof tight, kIni);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(List(tight, 10), std::string("Field1\0R\0\0", 10));

  char sections[64];
  n = win::GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, kIni);
  EXPECT_EQ(List(sections, n), std::string("Report\0other\0report\0", 20));

  char body[256];
  n = win::GetPrivateProfileSection("Other", body, sizeof body, kIni);
  EXPECT_EQ(List(body, n), std::string("key=v\0", 6));
  n = win::GetPrivateProfileSectionNames(sections, sizeof sections, kIni);
  EXPECT_EQ(n, 20u);

  char none[8] = "xxxxxxx";
  EXPECT_EQ(win::GetPrivateProfileString("Missing", nullptr, "dflt", none, sizeof none, kIni), 0u);
  EXPECT_EQ(none[0], '\0');
}

TEST_F(IniTest, IntegersAndFilesWithoutPath) {
  EXPECT_EQ(win::GetPrivateProfileInt("Report", "RecordRows", 7, kIni), 2u);
  EXPECT_EQ(win::GetPrivateProfileInt("Report", "Missing", 7, kIni), 7u);
  EXPECT_EQ(win::GetPrivateProfileInt("Report", "Field1", 7, kIni), 0u);
  EXPECT_EQ(static_cast<int>(win::GetPrivateProfileInt("Report", "Count", 7, kIni)), -5);

  // A bare file name lives in the Windows folder.
  EXPECT_EQ(win::ProfileFilePath("app.ini").substr(win::ProfileFilePath("app.ini").size() - 8), "\\app.ini");
  ASSERT_TRUE(win::WritePrivateProfileString("S", "k", "v", "app.ini"));
  EXPECT_EQ(win::GetProfileValue("s", "K", "", "app.ini"), "v");
  EXPECT_EQ(win::GetFileAttributes(win::ProfileFilePath("app.ini")) & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(IniTest, WritingKeepsOtherLinesAndDeletes) {
  ASSERT_TRUE(win::WritePrivateProfileString("REPORT", "recordrows", "3", kIni));
  EXPECT_EQ(win::GetProfileValue("Report", "RecordRows", "", kIni), "3");
  ASSERT_TRUE(win::WritePrivateProfileString("other", "new", "n", kIni));
  ASSERT_TRUE(win::WritePrivateProfileString("Fresh", "a", "1", kIni));
  EXPECT_EQ(win::GetProfileKeys("other", kIni), (std::vector<std::string>{"key", "new"}));
  EXPECT_EQ(win::GetProfileValue("Fresh", "a", "", kIni), "1");
  ASSERT_TRUE(win::WritePrivateProfileString("other", "key", nullptr, kIni));
  EXPECT_EQ(win::GetProfileKeys("other", kIni), std::vector<std::string>{"new"});
  ASSERT_TRUE(win::WritePrivateProfileString("other", nullptr, nullptr, kIni));
  EXPECT_EQ(win::GetProfileSectionNames(kIni), (std::vector<std::string>{"Report", "report", "Fresh"}));

  std::string data;
  ASSERT_TRUE(win::ReadFileBytes(kIni, &data));
  EXPECT_EQ(data.substr(0, 18), "; a comment line\r\n");  // comments stay
  EXPECT_NE(data.find("RecordRows=3\r\n"), std::string::npos);
  EXPECT_NE(data.find("Quoted=\"  padded  \""), std::string::npos);

  EXPECT_TRUE(win::WritePrivateProfileString(nullptr, nullptr, nullptr, kIni));
  EXPECT_FALSE(win::WritePrivateProfileString("S", "k", "v", "C:\\no\\such\\folder\\x.ini"));
}

// Names passed with blanks around them are trimmed as the file's names are: a key written under
// them is found again (by either form) and overwritten in place, not added a second time.
TEST_F(IniTest, NamesWithBlanksAroundThemFindWhatTheyWrite) {
  ASSERT_TRUE(win::WritePrivateProfileString("Spaced\t", " k ", "1", kIni));
  EXPECT_EQ(win::GetProfileValue("Spaced\t", " k ", "", kIni), "1");
  EXPECT_EQ(win::GetProfileValue("spaced", "K", "", kIni), "1");
  ASSERT_TRUE(win::WritePrivateProfileString(" spaced", "k\t", "2", kIni));
  EXPECT_EQ(win::GetProfileKeys("Spaced", kIni), std::vector<std::string>{"k"});
  EXPECT_EQ(win::GetProfileValue("Spaced", "k", "", kIni), "2");
  EXPECT_EQ(win::GetProfileValue(" other ", "key", "", kIni), "v");  // "[ other ]" in the file
  ASSERT_TRUE(win::WritePrivateProfileString("Spaced ", " k", nullptr, kIni));
  EXPECT_EQ(win::GetProfileValue("Spaced", "k", "gone", kIni), "gone");
}

// A file that began with a byte-order mark keeps exactly one after any write; one without gets none.
TEST_F(IniTest, WritesKeepTheByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  } writes[] = {
      {"change a key", "Report", "RecordRows", "4"},
      {"add a key", "other", "added", "a"},
      {"add a section", "Fresh", "k", "1"},
      {"delete a key", "other", "key", nullptr},
      {"delete a section", "other", nullptr, nullptr},
  };
  for (bool marked : {true, false}) {
    ASSERT_TRUE(win::WriteFileBytes(kIni, (marked ? bom : "") + "[Report]\r\nRecordRows=2\r\n[other]\r\nkey=v\r\n"));
    for (const Case& w : writes) {
      ASSERT_TRUE(win::WritePrivateProfileString(w.section, w.key, w.value, kIni)) << w.what;
      std::string data;
      ASSERT_TRUE(win::ReadFileBytes(kIni, &data));
      EXPECT_EQ(marked, data.rfind(bom, 0) == 0) << w.what;
      EXPECT_EQ(marked ? 3u : 0u, data.find('[')) << w.what;
      EXPECT_EQ(win::GetProfileSectionNames(kIni).front(), "Report") << w.what;
    }
    EXPECT_EQ(win::GetProfileValue("Report", "RecordRows", "", kIni), "4");
    EXPECT_EQ(win::GetProfileValue("Fresh", "k", "", kIni), "1");
  }
}

// Keys before the first header belong to the blank section name, unless a "[]" header gives that
// name a section of its own.
TEST_F(IniTest, KeysBeforeAnyHeader) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"top=1\r\n[A]\r\nk=3\r\n", "", "top", "1"},
      {"top=1\r\n[A]\r\nk=3\r\n", " ", "top", "1"},
      {"top=1\r\n[A]\r\nk=3\r\n", "", "k", "dflt"},
      {"top=1\r\n[A]\r\nk=3\r\n", "A", "top", "dflt"},
      {"top=1\r\n[A]\r\n[ ]\r\nempty=2\r\n", "", "top", "dflt"},
      {"top=1\r\n[A]\r\n[ ]\r\nempty=2\r\n", "", "empty", "2"},
      {"[A]\r\nk=3\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n", "b", "k", "4"},
      {"\xEF\xBB\xBFtop=1\r\n", "", "top", "1"},
      // a line that opens a bracket without closing it is a key of the section it stands in
      {"[x=1\r\n[A]\r\nk=3\r\n", "A", "[x", "dflt"},
      {"[x=1\r\n[A]\r\nk=3\r\n", "", "[x", "1"},
      {"[A]\r\n[x=1\r\n", "a", "[x", "1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win::WriteFileBytes(kIni, c.text));
    EXPECT_EQ(win::GetProfileValue(c.section, c.key, "dflt", kIni), c.expected) << c.text << c.section << c.key;
    char body[64];
    win::DWORD n = win::GetPrivateProfileSection(c.section, body, sizeof body, kIni);
    const std::string line = std::string(c.key) + "=" + c.expected;
    EXPECT_EQ(std::string(c.expected) != "dflt", List(body, n).find(line) != std::string::npos) << c.text;
  }
}
