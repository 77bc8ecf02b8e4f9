// The add-in's routines that need no host: file names, MACROBUTTON codes, the field-data file and
// its search, the link opener's command line, the engagement-folder test, the letter variables.
#include <gtest/gtest.h>

#include "practice/ExcelConnect.h"
#include "practice/basFieldData.h"
#include "practice/basLetter.h"
#include "practice/basSave.h"
#include "practice/frmClientProfile.h"
#include "testing/temp_prefix.h"
#include "win/process.h"

namespace {

// ForceDocExtension cuts the file name at its first dot, so "Client.Report.doc" becomes
// "Client.doc". Dots in folder names stay, as "My.Clients" shows. A path that ends in a backslash
// has an empty file name and just gets ".doc" appended. ForceExtension follows the same rule with
// the extension it is given.
TEST(PracticeRoutines, ForceDocExtensionCutsEveryDotSuffixOfTheFileNameOnly) {
  const struct {
    const char* chosen;
    const char* saved;
  } cases[] = {
      {"C:\\Clients\\Client.Report.doc", "C:\\Clients\\Client.doc"},
      {"C:\\Clients\\Client", "C:\\Clients\\Client.doc"},
      {"C:\\My.Clients\\Letter.Final.rtf", "C:\\My.Clients\\Letter.doc"},
      {"Letter.doc", "Letter.doc"},
      {"C:\\a.b\\c.d\\", "C:\\a.b\\c.d\\.doc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.saved, basSave::ForceDocExtension(c.chosen)) << c.chosen;
  EXPECT_EQ("C:\\x.y\\Book.xls", basSave::ForceExtension("C:\\x.y\\Book.Final.xlsx", ".xls"));
}

// The keyword must be upper case. Blanks around the code and between its words are tolerated.
// Anything after the macro name, such as "Old Name", is dropped.
TEST(PracticeRoutines, ParseMacroButtonGivesTheMacroOfMacroButtonCodesOnly) {
  const struct {
    const char* code;
    const char* macro;
  } cases[] = {
      {"MACROBUTTON KZM_GetClientName Old Name", "KZM_GetClientName"},
      {"  MACROBUTTON   KZM_GetBalanceSheetDate  ", "KZM_GetBalanceSheetDate"},
      {"MACROBUTTON KZM_GetClientName", "KZM_GetClientName"},
      {"MACROBUTTON X", ""},        // 13 characters: too short
      {"MACROBUTTON XY", "XY"},     // 14
      {"macrobutton KZM_GetClientName x", ""},
      {"DATE \\@ \"MMMM d, yyyy\"", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.macro, basFieldData::ParseMacroButtonCode(c.code)) << c.code;
}

// A name must start with a letter or an underscore, and non-ASCII letters such as "ß" count.
// Digits, hyphens and dots may follow. Spaces, slashes, brackets, quotes, "@", ":" and "*" are
// refused, so no name can carry path or query syntax.
TEST(PracticeRoutines, FieldNamesAreCheckedBeforeAnyLookUp) {
  for (const char* good : {"ClientName", "BalanceSheetDate", "_x", "a-b.c", "Client2", "Straße"})
    EXPECT_TRUE(basFieldData::IsFieldName(good)) << good;
  for (const char* bad : {"", "1abc", "-a", ".a", "a b", "a/b", "*", "root/x", "x']|//*['", "a[1]", "@id", "a:b"})
    EXPECT_FALSE(basFieldData::IsFieldName(bad)) << bad;
}

// Write maps a Windows path into the test's own TempPrefix tree before writing, so each test
// starts from an empty set of host files.
class FieldDataFile : public ::testing::Test {
 protected:
  void Write(const std::string& windowsPath, const std::string& text) { p.writeHostFile(p.host(windowsPath), text); }
  testing_support::TempPrefix p;
};

// The search starts in the given folder and climbs toward the drive root, and the nearest file
// wins. Bolt\2005 has its own file and so is not sent up to C:\Clients. A trailing backslash on
// the folder makes no difference. No file on the way up, or an empty folder, gives "".
TEST_F(FieldDataFile, IsFoundInTheFolderOrTheNearestOneAbove) {
  Write("C:\\Clients\\KzmFieldData.xml", "<root/>");
  Write("C:\\Clients\\Acme\\2004\\memo.txt", "x");
  Write("C:\\Clients\\Bolt\\2005\\KzmFieldData.xml", "<root/>");
  EXPECT_EQ("C:\\Clients\\KzmFieldData.xml", basFieldData::FindFieldDataFile("C:\\Clients\\Acme\\2004"));
  EXPECT_EQ("C:\\Clients\\KzmFieldData.xml", basFieldData::FindFieldDataFile("C:\\Clients\\Acme\\2004\\"));
  EXPECT_EQ("C:\\Clients\\Bolt\\2005\\KzmFieldData.xml", basFieldData::FindFieldDataFile("C:\\Clients\\Bolt\\2005\\"));
  EXPECT_EQ("", basFieldData::FindFieldDataFile("C:\\Other\\2004"));
  EXPECT_EQ("", basFieldData::FindFieldDataFile(""));
}

// The document element must be named "root". In the "huge" case, the element's text alone is
// kMaxFieldDataBytes long, so the whole file is over the limit by the length of its tags. Each
// case overwrites the same file and loads into a fresh Document.
TEST_F(FieldDataFile, OnlyAWellFormedSmallFileWithItsRootElementLoads) {
  const struct {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"plain", "<root><ClientName>Acme</ClientName></root>", true},
      {"malformed", "<root><ClientName>Acme</root>", false},
      {"not XML", "ClientName=Acme", false},
      {"other document element", "<data><ClientName>Acme</ClientName></data>", false},
      {"empty", "", false},
      {"huge", "<root><ClientName>" + std::string(basFieldData::kMaxFieldDataBytes, 'x') + "</ClientName></root>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("C:\\F\\KzmFieldData.xml", c.text);
    xml::Document doc;
    // A file that does not exist also loads as false, checked just below.
    EXPECT_EQ(c.loads, basFieldData::LoadFieldDataFile("C:\\F\\KzmFieldData.xml", doc));
  }
  xml::Document none;
  EXPECT_FALSE(basFieldData::LoadFieldDataFile("C:\\F\\Missing.xml", none));
}

// Only direct children of root are matched, by exact case, so "clientname" is not found. The
// nested x/ClientName never shadows the top one. An empty element is found with empty text, which
// differs from the "nothing" of a missing one. A name written as a query finds nothing, and
// GetFieldText turns that into "".
TEST_F(FieldDataFile, ElementsAreLookedUpByTheirCheckedNameNeverAsAQuery) {
  Write("C:\\F\\KzmFieldData.xml",
        "<root><ClientName>Acme &amp; Co</ClientName><Secret>s</Secret><x><ClientName>inner</ClientName></x>"
        "<BalanceSheetDate/></root>");
  xml::Document doc;
  ASSERT_TRUE(basFieldData::LoadFieldDataFile("C:\\F\\KzmFieldData.xml", doc));
  EXPECT_EQ("Acme & Co", basFieldData::FieldElement(doc, "ClientName").text());
  EXPECT_EQ("", basFieldData::FieldElement(doc, "BalanceSheetDate").text());
  EXPECT_FALSE(basFieldData::FieldElement(doc, "BalanceSheetDate").isNothing());
  for (const char* name : {"*", "Secret | //Secret", "x/ClientName", "Missing", "clientname"})
    EXPECT_TRUE(basFieldData::FieldElement(doc, name).isNothing()) << name;
  EXPECT_EQ("Acme & Co", basFieldData::GetFieldText(&doc, "ClientName", false, com::Object(), com::Object()));
  EXPECT_EQ("", basFieldData::GetFieldText(&doc, "*", false, com::Object(), com::Object()));
}

// The command line is split back with the Windows argument rules. It must give exactly the program
// and the untouched style, even when the style has blanks, quotes, backslashes, a trailing
// backslash or 300 characters.
TEST(PracticeRoutines, TheLinkOpenerGetsTheWholeStyleNameAsItsOneArgument) {
  // 7 characters of prefix plus 293 make 300.
  const std::string longName = "KZMRef_" + std::string(293, 'a');  // 300 characters
  for (const std::string& style : {std::string("KZMRef_AU_100"), std::string("KZMRef_AU 100 /Register -x"),
                                   std::string("KZMRef \"quoted\" \\\\server\\"), std::string("KZMRef\\"), longName}) {
    std::string line = ExcelConnect::TethrixCommandLine(style);
    std::vector<std::string> argv = win::CommandLineToArgv(line);
    ASSERT_EQ(2u, argv.size()) << line;
    EXPECT_EQ("Tethrix.exe", argv[0]);
    EXPECT_EQ(style, argv[1]);
  }
  // The "KZMRef" prefix is case-sensitive and must start the name. A shorter name, a leading blank
  // or an empty name gives an empty line.
  for (const char* style : {"kzmref_AU_100", "KZMRe", "", "Normal", " KZMRef"})
    EXPECT_EQ("", ExcelConnect::TethrixCommandLine(style)) << style;
}

// Paths match component by component from the drive, ignoring case and trailing backslashes. A
// folder lies within itself. A relative path never matches, and a parent never lies within its
// child.
TEST(PracticeRoutines, AnEngagementFolderLiesWithinAnotherByWholeComponentsIgnoringCase) {
  const struct {
    const char* folder;
    const char* within;
    bool result;
  } cases[] = {
      {"C:\\Clients\\ABC\\2004\\", "C:\\Clients\\ABC", true},
      {"C:\\Clients\\ABC\\2004\\", "c:\\clients\\abc\\", true},
      {"C:\\Clients\\ABC\\2004\\", "C:\\Clients\\ABC\\2004", true},
      {"C:\\Clients\\ABC\\2004\\", "C:\\Clients\\AB", false},  // a substring, not a folder of the path
      {"C:\\Clients\\ABC\\2004\\", "Clients\\ABC", false},
      {"C:\\Clients\\ABC", "C:\\Clients\\ABC\\2004", false},
      {"C:\\Clients\\ABC", "", false},  // an empty special folder holds nothing
      {"", "C:\\Clients", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, frmClientProfile::IsWithinFolder(c.folder, c.within)) << c.folder << " in " << c.within;
}

// The list is ordered name/value pairs, and names may repeat: "peer" appears at 24 and at 49, and
// "Peer" at 48 differs only in case. The four entries from index 53 to 56 share one date value,
// and the last of them is "ltrdate".
TEST(PracticeRoutines, TheLetterHasItsFiftySevenAssignmentsInOrder) {
  const auto& v = basLetter::LetterVariables();
  ASSERT_EQ(57u, v.size());
  EXPECT_EQ("firm", v.front().first);
  EXPECT_EQ("  ", v.front().second);
  EXPECT_EQ("Peer", v[48].first);
  EXPECT_EQ("peer", v[49].first);
  EXPECT_EQ("peer", v[24].first);
  EXPECT_EQ("progname", v[52].first);
  EXPECT_EQ("  ", v[52].second);
  for (std::size_t i = 53; i < 57; ++i) EXPECT_EQ("January 1, 1900", v[i].second) << v[i].first;
  EXPECT_EQ("ltrdate", v.back().first);
}

}  // namespace
