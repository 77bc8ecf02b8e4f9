#include "sysinfo/scan_definition.h"

#include <gtest/gtest.h>

#include "testing/temp_prefix.h"

namespace sysinfo {
namespace {

using Lines = std::vector<std::string>;

class ScanDefinitionTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  const std::string scan = "C:\\Product\\KZMSysIn.txt";

  void Write(const std::string& text) { prefix.writeHostFile(prefix.host(scan), text); }
  std::optional<Lines> Folders() {
    return ReadSearchFolders(scan, "C:\\Program Files\\", "C:\\Product\\", "C:\\windows\\", "C:\\windows\\system32\\");
  }
};

TEST_F(ScanDefinitionTest, ProductPathsGiveTheProductFolderAndItsLines) {
  Write("[Product Paths]\r\nAddIns\r\n\r\n// a comment\r\n");
  EXPECT_EQ(Folders(), (Lines{"C:\\Product\\", "C:\\Product\\AddIns"}));
}

TEST_F(ScanDefinitionTest, EverySectionHasItsBaseFolder) {
  Write(
      "ignored before any header\n"
      "[Programs Files]\nKZM\n"
      "[Windows Paths]\n"
      "[Windows System Paths]\ndrivers\n"
      "[Common Files Paths]\nKZM\\AddIns\n"
      "[Other]\nnot a folder\n"
      "[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\n");
  EXPECT_EQ(Folders(), (Lines{"C:\\Program Files\\", "C:\\Program Files\\KZM", "C:\\windows\\",
                              "C:\\windows\\system32\\", "C:\\windows\\system32\\drivers",
                              "C:\\Program Files\\Common Files\\KZM\\AddIns"}));
}

TEST_F(ScanDefinitionTest, DuplicatesCountOnceAsFirstWritten) {
  Write("[product paths]\nAddIns\n  [PRODUCT PATHS]  \nADDINS\n\tLogs{list}  \n");
  EXPECT_EQ(Folders(), (Lines{"C:\\Product\\", "C:\\Product\\AddIns", "C:\\Product\\Logs{list}"}));
}

TEST_F(ScanDefinitionTest, MissingFileGivesNothing) {
  EXPECT_FALSE(Folders().has_value());
  EXPECT_FALSE(ReadSectionLines(scan, "[Registry Entries]").has_value());
}

TEST_F(ScanDefinitionTest, RegistryEntriesAreTakenAsTheyStand) {
  Write(
      "[Product Paths]\nAddIns\n"
      "[registry entries]\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\n"
      "// comment\n"
      "\n"
      "  HKEY_CURRENT_USER\\Software\\KZM  \n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Log{view}\n"
      "[not a section of the table\n"
      "HKEY_LOCAL_MACHINE\\After\n");
  EXPECT_EQ(ReadSectionLines(scan, "[Registry Entries]"),
            (Lines{"HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM", "  HKEY_CURRENT_USER\\Software\\KZM  ",
                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Log{view}"}));
}

TEST_F(ScanDefinitionTest, AHeaderWithABlankIsNoRegistrySection) {
  Write(" [Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\n");
  EXPECT_EQ(ReadSectionLines(scan, "[Registry Entries]"), Lines{});
}

TEST(LineKind, KeywordsInBracesAfterTheFirstCharacter) {
  struct Case {
    const char* line;
    int kind;
    const char* name;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM", 0, "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Log{view}", 1, "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Log"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Dir{LIST}", 2, "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Dir"},
      {"C:\\x{ View and list }", 1, "C:\\x"},
      {"{view}", 0, "{view}"},  // a brace at the first character starts no keyword
      {"C:\\x{other}", 0, "C:\\x"},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(LineKind(c.line, &name), c.kind) << c.line;
    EXPECT_EQ(name, c.name) << c.line;
  }
}

TEST(AddUniqueText, ComparesWithoutRegardToCase) {
  Lines list;
  AddUniqueText(list, "C:\\A");
  AddUniqueText(list, "c:\\a");
  AddUniqueText(list, "C:\\B");
  EXPECT_EQ(list, (Lines{"C:\\A", "C:\\B"}));
}

}  // namespace
}  // namespace sysinfo

namespace sysinfo {
TEST(ListNames, StayingBelowAndPlainFileNames) {
  const std::pair<const char*, bool> below[] = {
      {"AddIns", true},        {"AddIns\\Sub", true}, {"a..b", true},       {".hidden", true},
      {"..", false},           {"..\\x", false},      {"x\\..", false},   {"x/../y", false},
      {"...", false},          {". .", false},         {"\\Windows", false}, {"/etc", false},
      {"C:\\x", false},       {"C:x", false},
  };
  for (const auto& [text, expected] : below) EXPECT_EQ(expected, StaysBelow(text)) << text;
  const std::pair<const char*, bool> plain[] = {
      {"a.dll", true}, {"a..dll", true}, {"", false},      {"..", false}, {".", false},
      {"a\\b", false}, {"a/b", false},  {"C:a", false},
  };
  for (const auto& [text, expected] : plain) EXPECT_EQ(expected, IsPlainFileName(text)) << text;
}
}  // namespace sysinfo
