/*
 * Tests CSysInfo::BuildRegistryEntriesSection, which reads the [Registry Entries] and [Product
 * Paths] lines of KZMSysIn.txt in the product folder and turns them into report text. A plain key
 * line gives that key's values, a line with {list} lists the folder a value names, and one with
 * {view} includes the file a value names. The first flag chooses the indented column layout, the
 * second takes product folders marked {list}, and the integer picks values, file contents or
 * directory listing, matching FormatRegistrySubheader's forms. An optional vector records the
 * folders already listed, so later calls skip them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace sysinfo {
namespace {

class RegistrySectionTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  CSysInfo info;

  void SetUp() override {
    // The product path is set before PrepareFolders runs, so that call sees it.
    info.m_strProductPath = "C:\\Product\\";
    info.PrepareFolders();
  }
  // Writes KZMSysIn.txt into the product folder; its lines end in \n, while the section output
  // uses \r\n.
  void Scan(const std::string& text) { prefix.writeHostFile(prefix.host("C:\\Product\\KZMSysIn.txt"), text); }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Each search restarts one past the last hit, so overlapping occurrences are counted as well.
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
  }
};

TEST_F(RegistrySectionTest, ValuesOfAKeyWithTheSubheadingOnce) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\InstallDefaults", "RegisteredUser", "Pat");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\InstallDefaults", "AppPath", "C:\\KZM");
  win::RegWriteDword(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\InstallDefaults", "Count", 3);
  Scan("[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\n");
  // Mode 0, plain layout: one subheading, then lines of full name = value, with the DWORD shown in
  // decimal; the missing key adds nothing.
  std::string lines = info.BuildRegistryEntriesSection(false, false, 0, nullptr);
  EXPECT_EQ(lines,
            "\r\n[Registry Entry Values]\r\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\RegisteredUser = Pat\r\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\AppPath = C:\\KZM\r\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\Count = 3\r\n");
  // The column layout pads each full name to 84 characters and writes the subheading only once for
  // several values.
  std::string columns = info.BuildRegistryEntriesSection(true, false, 0, nullptr);
  EXPECT_EQ(Count(columns, "[Registry Entry Values]"), 1u);
  EXPECT_NE(columns.find(" Key------------------------------------------------------------"), std::string::npos);
  EXPECT_NE(columns.find(Fmt(" %-84s %s\r\n", "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\RegisteredUser", "Pat")),
            std::string::npos);
  EXPECT_NE(columns.find(Fmt(" %-84s %d\r\n", "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\Count", 3)),
            std::string::npos);
}

TEST_F(RegistrySectionTest, NothingWithoutDefinitionOrMatchingLines) {
  // With no KZMSysIn.txt, or when no listed key exists, the section is empty, whatever the mode.
  EXPECT_EQ(info.BuildRegistryEntriesSection(false, false, 0, nullptr), "");
  Scan("[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\n");
  EXPECT_EQ(info.BuildRegistryEntriesSection(false, false, 0, nullptr), "");
  EXPECT_EQ(info.BuildRegistryEntriesSection(false, false, 2, nullptr), "");
}

TEST_F(RegistrySectionTest, AFolderNamedByAValueIsListedWithItsSubfoldersOnce) {
  prefix.writeHostFile(prefix.host("C:\\Data\\a.txt"), "12345");
  prefix.writeHostFile(prefix.host("C:\\Data\\Sub\\b.txt"), std::string(1234, 'b'));
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM", "DataDir", "C:\\Data\\");
  // Both values name the same folder, one with a trailing backslash, so its listing must still
  // appear only once.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM", "SameDir", "C:\\Data");
  Scan("[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\DataDir{list}\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\SameDir{list}\n");
  std::vector<std::string> listed;
  // Passing listed makes the call record each walked folder without a trailing backslash.
  std::string s = info.BuildRegistryEntriesSection(true, false, 2, &listed);
  EXPECT_EQ(s.rfind("\r\n [Registry Entry Directory List] HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\DataDir\r\n", 0), 0u) << s;
  EXPECT_EQ(Count(s, "\r\n [C:\\Data] \r\n"), 1u) << s;
  EXPECT_EQ(Count(s, "\r\n [C:\\Data\\Sub] \r\n"), 1u);
  EXPECT_NE(s.find(" a.txt  "), std::string::npos);
  // Sizes are right-aligned with thousands separators: 1234 shows as 1,234.
  EXPECT_NE(s.find("     1,234\r\n"), std::string::npos) << s;
  // There is one file table heading for each listed folder, C:\Data and C:\Data\Sub.
  EXPECT_EQ(Count(s, "File------"), 2u);
  EXPECT_EQ(listed, (std::vector<std::string>{"C:\\Data", "C:\\Data\\Sub"}));
  // A later call with the same list shows nothing again.
  EXPECT_EQ(info.BuildRegistryEntriesSection(true, false, 2, &listed), "");
}

TEST_F(RegistrySectionTest, AFileNamedByAValueIsIncluded) {
  prefix.writeHostFile(prefix.host("C:\\Logs\\app.log"), "log text");
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\KZM", "Log", "C:\\Logs\\app.log");
  Scan("[Registry Entries]\nHKEY_CURRENT_USER\\Software\\KZM\\Log{view}\n");
  std::vector<std::string> viewed;
  // Mode 1 puts the path the value names in brackets as a heading, then the file's text.
  EXPECT_EQ(info.BuildRegistryEntriesSection(false, false, 1, &viewed),
            "\r\n[Registry Entry File Contents] HKEY_CURRENT_USER\\Software\\KZM\\Log\r\n"
            "\r\n [C:\\Logs\\app.log]\r\nlog text\r\n");
}

TEST_F(RegistrySectionTest, MarkedSearchFoldersAreListed) {
  prefix.writeHostFile(prefix.host("C:\\Product\\Logs\\x.log"), "x");
  Scan("[Product Paths]\nLogs{list}\nAddIns\n");
  std::vector<std::string> listed;
  std::string s = info.BuildRegistryEntriesSection(false, true, 2, &listed);
  // A marked product folder is resolved under the product path, its subheading carries no entry
  // name, and the unmarked AddIns is left out.
  EXPECT_EQ(s.rfind("\r\n[Registry Entry Directory List] \r\n\r\n [C:\\Product\\Logs] \r\n", 0), 0u) << s;
  EXPECT_NE(s.find(" x.log "), std::string::npos);
  EXPECT_EQ(s.find("AddIns"), std::string::npos);
}

TEST_F(RegistrySectionTest, ListingsAreBounded) {
  // A drive root named by a value is listed alone, not walked.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM", "Root", "Z:\\");
  Scan("[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Root{list}\n");
  std::vector<std::string> listed;
  info.BuildRegistryEntriesSection(false, false, 2, &listed);
  // The drive root is recorded as Z:, with the trailing backslash stripped.
  EXPECT_EQ(listed, std::vector<std::string>{"Z:"});
  // A deep or wide tree stops at the folder limit.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      std::filesystem::create_directories(prefix.host(Fmt("C:\\Wide\\%02d\\%02d", i, j)));
  std::vector<std::string> folders;
  // The tree holds 421 folders and the result size equals kMaxCollectedFolders, so the cap falls
  // below that count.
  CollectFolders("C:\\Wide", folders);
  EXPECT_EQ(folders.size(), kMaxCollectedFolders);
  EXPECT_EQ(folders[0], "C:\\Wide");
  EXPECT_EQ(folders[1], "C:\\Wide\\00");
  EXPECT_EQ(folders[2], "C:\\Wide\\00\\00");  // depth first
}

TEST(RegistrySubheader, TheFourForms) {
  EXPECT_EQ(FormatRegistrySubheader(false, 0, "x"), "\r\n[Registry Entry Values]\r\n");
  // The column layout indents the heading and adds Key and Value column titles, with the key title
  // cut or padded to exactly 84 characters.
  EXPECT_EQ(FormatRegistrySubheader(true, 0, "x"),
            Fmt("\r\n [Registry Entry Values]\r\n %-84.84s %s\r\n",
                "Key------------------------------------------------------------",
                "Value--------------------------------------------"));
  // Modes 1 and 2 append the entry name after the heading; only the column layout indents it with
  // a space.
  EXPECT_EQ(FormatRegistrySubheader(true, 1, "N"), "\r\n [Registry Entry File Contents] N\r\n");
  EXPECT_EQ(FormatRegistrySubheader(false, 2, "N"), "\r\n[Registry Entry Directory List] N\r\n");
}

}  // namespace
}  // namespace sysinfo
