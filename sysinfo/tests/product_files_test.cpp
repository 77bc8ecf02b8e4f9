/*
 * Tests CSysInfo::BuildProductFilesSection. It compares each file shipped in KZMSysCAB.txt with
 * the copy found in the folders listed under [Product Paths] in KZMSysIn.txt, and writes one row
 * per file: a mark column, the shipped and found version or size, and a comment. The fixture sets
 * the product path, calls PrepareFolders and writes a default scan list. Tests put fixture
 * binaries or filler files under the prefix, queue table lines with Ship, and call Build with the
 * registered COM server paths. Row finds a file's row by its display name. Standalone tests cover
 * version comparison, COM registration lookup and font detection.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace sysinfo {
namespace {

namespace fs = std::filesystem;

const std::string kComFixture = testing_support::BuildPath("sysinfo/libsysinfo_fixture_com.so");
const std::string kPlainFixture = testing_support::BuildPath("sysinfo/libsysinfo_fixture_plain.so");
const std::string kTypelibFixture = testing_support::BuildPath("sysinfo/sysinfo_fixture_typelib");

class ProductFilesTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  CSysInfo info;
  // Table lines queued by Ship and written by WriteCab.
  std::vector<std::string> cab;

  void SetUp() override {
    info.m_strProductPath = "C:\\Product\\";
    info.PrepareFolders();
    // Default scan list: AddIns and Other under the product folder.
    Scan("[Product Paths]\nAddIns\nOther\n");
  }
  void Scan(const std::string& text) { prefix.writeHostFile(prefix.host("C:\\Product\\KZMSysIn.txt"), text); }
  void Ship(const std::string& name, const std::string& size, const std::string& version) {
    // Every shipped file gets the same date and time; only size and version vary.
    cab.push_back(FormatFileTableLine(name, "06/05/2006", "09:07:03 AM", size, version, ""));
  }
  void WriteCab() {
    std::string t = "{\\rtf1\n\\par >AddIns<\n\\par \\tab \\tab --\n";
    for (const std::string& l : cab) t += l + "\n";
    t += "\\par \n\\par }}\n";
    prefix.writeHostFile(prefix.host("C:\\Product\\KZMSysCAB.txt"), t);
  }
  void Put(const std::string& from, const std::string& windowsPath) {
    std::string to = prefix.host(windowsPath);
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  void PutText(const std::string& windowsPath, std::size_t bytes) {
    prefix.writeHostFile(prefix.host(windowsPath), std::string(bytes, 'x'));
  }
  // The queued table is rewritten on each Build, so Ship calls made after a build take effect on
  // the next one.
  std::string Build(const std::vector<std::string>& servers = {}) {
    WriteCab();
    return info.BuildProductFilesSection(servers);
  }
  // The row of a file: the line that begins with the mark column and its display name.
  static std::string Row(const std::string& section, const std::string& name) {
    // A row starts right after a \r\n, with one mark character followed by the display name and a
    // blank; the text returned runs to the next \r\n.
    std::size_t pos = 0;
    while ((pos = section.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      if (pos + 1 + name.size() < section.size() && section.compare(pos + 1, name.size(), name) == 0 &&
          section[pos + 1 + name.size()] == ' ')
        return section.substr(pos, section.find("\r\n", pos) - pos);
    }
    return {};
  }
};

TEST_F(ProductFilesTest, VersionMarksCompareNumerically) {
  Put(kComFixture, "C:\\Product\\AddIns\\newer.dll");  // 5.1.10.0
  Put(kComFixture, "C:\\Product\\AddIns\\same.dll");
  Put(kComFixture, "C:\\Product\\AddIns\\older.dll");
  Ship("newer.dll", "100", "5.1.2.3");
  Ship("same.dll", "100", "5.1.10.0");
  Ship("older.dll", "100", "6.0.0.0");
  // The registered paths are lowercased but match where the files lie, so no COM finding appears.
  std::string section = Build({"c:\\product\\addins\\newer.dll", "c:\\product\\addins\\same.dll",
                               "c:\\product\\addins\\older.dll"});
  std::string newer = Row(section, "newer.dll");
  EXPECT_NE(newer.find("5.1.2.3       <5.1.10.0       OK?"), std::string::npos) << newer;
  EXPECT_NE(Row(section, "same.dll").find("5.1.10.0      =5.1.10.0       OK"), std::string::npos);
  EXPECT_NE(Row(section, "older.dll").find("6.0.0.0       >5.1.10.0       WARNING"), std::string::npos);
  EXPECT_EQ(section.find("COM"), std::string::npos);  // registered where they lie
}

TEST_F(ProductFilesTest, FilesWithoutVersionCompareSizes) {
  struct Case {
    const char* name;
    std::size_t found;
    const char* mark;
    const char* comment;
  } cases[] = {
      {"a.txt", 10004, "<", "OK?"},  {"b.txt", 10010, "<", "WARNING"}, {"c.txt", 10000, "=", "OK"},
      {"d.txt", 9995, ">", "OK?"},   {"e.txt", 9000, ">", "WARNING"},
  };
  for (const Case& c : cases) {
    PutText(std::string("C:\\Product\\AddIns\\") + c.name, c.found);
    Ship(c.name, "10000", "");
  }
  std::string section = Build();
  for (const Case& c : cases) {
    std::string row = Row(section, c.name);
    // The shipped size gets thousands separators and is right-aligned to 14 columns, then the
    // mark, then the found size in the same format, a blank and the comment. For a.txt this is "
    // 10,000<        10,004 OK?".
    std::string expected = std::string("        10,000") + c.mark + Fmt("%14s", FormatThousands(IntToText(long(c.found))).c_str()) +
                           " " + c.comment;
    EXPECT_NE(row.find(expected), std::string::npos) << row << "\nwanted: " << expected;
  }
}

TEST_F(ProductFilesTest, MissingFilesAndFontsAndTheSearchFolderList) {
  PutText("C:\\Product\\Other\\arial.TTF", 5);
  Ship("arial.TTF", "999", "");
  Ship("gone.dll", "1", "1.0.0.0");
  std::string section = Build();
  // The section begins with the derived search folders: the product folder, then each [Product
  // Paths] entry.
  EXPECT_EQ(section.rfind("\r\n [KZMSysIn.txt Derived Search Folders]\r\n C:\\Product\\\r\n C:\\Product\\AddIns\r\n"
                          " C:\\Product\\Other\r\n",
                          0),
            0u);
  // The font file is found at 5 bytes against 999 shipped, yet its row shows "=" and OK.
  EXPECT_NE(Row(section, "arial.TTF").find("="), std::string::npos);
  EXPECT_NE(Row(section, "arial.TTF").find(" OK"), std::string::npos);
  std::string gone = Row(section, "gone.dll");
  // A file found in no folder gets "!" and MISSING.
  EXPECT_NE(gone.find("1.0.0.0       !               MISSING"), std::string::npos) << gone;
}

// Names of the two lists that would leave their folder are not searched, and the report says so.
TEST_F(ProductFilesTest, ListEntriesThatLeaveTheirFolderAreRefused) {
  // The entries that climb out of the folder, the rooted path and the drive path are refused.
  // AddIns listed twice appears once, and AddIns\Sub is listed.
  Scan("[Product Paths]\nAddIns\n..\\..\\Secrets\nAddIns\\..\\..{view}\n\\Windows\nC:\\Other\n"
       "AddIns\\Sub\n");
  // A real file outside the product folder, named by the refused table entries.
  PutText("C:\\secret.txt", 7);
  PutText("C:\\Product\\AddIns\\ok.txt", 2);
  for (const char* name : {"..\\secret.txt", "../secret.txt", "C:secret.txt", "..", "..."}) Ship(name, "7", "");
  Ship("ok.txt", "2", "");
  std::string section = Build();
  EXPECT_EQ(section.rfind("\r\n [KZMSysIn.txt Derived Search Folders]\r\n C:\\Product\\\r\n C:\\Product\\AddIns\r\n"
                          " C:\\Product\\AddIns\\Sub\r\n"
                          "\r\n*[Refused list entries: these names leave their folder and were not searched.]\r\n"
                          " KZMSysIn.txt: ..\\..\\Secrets\r\n KZMSysIn.txt: AddIns\\..\\..{view}\r\n"
                          " KZMSysIn.txt: \\Windows\r\n KZMSysIn.txt: C:\\Other\r\n"
                          " KZMSysCAB.txt: ..\\secret.txt\r\n KZMSysCAB.txt: ../secret.txt\r\n"
                          " KZMSysCAB.txt: C:secret.txt\r\n KZMSysCAB.txt: ..\r\n KZMSysCAB.txt: ...\r\n",
                          0),
            0u)
      << section;
  EXPECT_EQ(Row(section, "..\\secret.txt"), "") << "no row, no size of a file outside the folders";
  // The refused names produce no MISSING rows either.
  EXPECT_EQ(section.find("MISSING"), std::string::npos);
  EXPECT_NE(Row(section, "ok.txt").find(" OK"), std::string::npos);
}

TEST_F(ProductFilesTest, AFileFoundTwiceIsMarkedInEveryRow) {
  PutText("C:\\Product\\AddIns\\twice.txt", 3);
  PutText("C:\\Product\\Other\\twice.txt", 3);
  Ship("twice.txt", "3", "");
  std::string section = Build();
  // Each row of a duplicated file carries "*" in the mark column, and no row shows it unmarked.
  std::size_t first = section.find("*twice.txt");
  ASSERT_NE(first, std::string::npos) << section;
  EXPECT_NE(section.find("*twice.txt", first + 1), std::string::npos) << section;
  EXPECT_EQ(section.find(" twice.txt "), std::string::npos);
  EXPECT_NE(section.find("*[Duplicate files are present. The list below shows duplicate files and directories.]\r\n"
                         " C:\\Product\\AddIns\\twice.txt\r\n C:\\Product\\Other\\twice.txt\r\n"),
            std::string::npos);
  EXPECT_TRUE(info.m_ProductInfo.Files()[0]->m_bDuplicate);
  // The record keeps the later search folder it was found in, Other.
  EXPECT_EQ(info.m_ProductInfo.Files()[0]->m_strFoundFolder, "C:\\Product\\Other");
}

TEST_F(ProductFilesTest, DifferentFilesOnlyLeavesOutEqualRowsAndStopsAtDuplicates) {
  PutText("C:\\Product\\AddIns\\same.txt", 3);
  PutText("C:\\Product\\AddIns\\bigger.txt", 30);
  Ship("same.txt", "3", "");
  Ship("bigger.txt", "3", "");
  // Option 1 lists only the files that differ from what was shipped.
  info.m_nOption = 1;
  std::string section = Build();
  EXPECT_EQ(Row(section, "same.txt"), "");
  EXPECT_NE(Row(section, "bigger.txt"), "");
  PutText("C:\\Product\\Other\\same.txt", 3);
  // With a duplicate present, the different-files build returns the marker text DUP_OR_COM_ERR
  // instead of a section.
  EXPECT_EQ(Build(), "DUP_OR_COM_ERR");
}

TEST_F(ProductFilesTest, ComRegistrationFindings) {
  Put(kComFixture, "C:\\Product\\AddIns\\moved.dll");
  Put(kComFixture, "C:\\Elsewhere\\moved.dll");
  Put(kComFixture, "C:\\Product\\AddIns\\unregistered.dll");
  Put(kPlainFixture, "C:\\Product\\AddIns\\plain.dll");
  Put(kTypelibFixture, "C:\\Product\\AddIns\\server.exe");
  Put(kPlainFixture, "C:\\Product\\AddIns\\notypelib.exe");
  Ship("moved.dll", "1", "5.1.10.0");
  Ship("unregistered.dll", "1", "5.1.10.0");
  Ship("plain.dll", "1", "2.0.0.0");
  Ship("server.exe", "1", "3.0.0.7");
  Ship("notypelib.exe", "1", "2.0.0.0");
  // Only moved.dll is registered, and at C:\Elsewhere; unregistered.dll and server.exe have no
  // registration.
  std::string section = Build({"c:\\elsewhere\\moved.dll"});
  EXPECT_NE(Row(section, "moved.dll").find("COM ERR"), std::string::npos);
  EXPECT_NE(Row(section, "unregistered.dll").find("COM OK?"), std::string::npos);
  EXPECT_NE(Row(section, "server.exe").find("COM OK?"), std::string::npos);
  // Files not taken for COM servers get no COM text at all.
  EXPECT_EQ(Row(section, "plain.dll").find("COM"), std::string::npos);
  EXPECT_EQ(Row(section, "notypelib.exe").find("COM"), std::string::npos);
  EXPECT_NE(section.find("COM ERR The COM file below should be registered here:\r\n c:\\product\\addins\\moved.dll "
                         "(5.1.10.0)\r\n but is registered here:\r\n c:\\elsewhere\\moved.dll (5.1.10.0)\r\n"),
            std::string::npos);
  EXPECT_NE(section.find("*[COM errors are present."), std::string::npos);
  EXPECT_NE(section.find(" COM NOTES"), std::string::npos);
  info.m_nOption = 1;
  // COM errors also make the different-files build return the marker.
  EXPECT_EQ(Build({"c:\\elsewhere\\moved.dll"}), "DUP_OR_COM_ERR");
}

// Without KZMSysCAB.txt (WriteCab is never called) the section is empty.
TEST_F(ProductFilesTest, NoFileListGivesNoSection) { EXPECT_EQ(info.BuildProductFilesSection({}), ""); }

TEST(ProductFiles, CompareDottedVersionsTable) {
  struct Case {
    const char* found;
    const char* shipped;
    int result;
  } cases[] = {
      {"5.1.10.0", "5.1.2.3", 1}, {"5.1.2.3", "5.1.10.0", 2}, {"1.0.0.0", "1.0.0.0", 3}, {"1.0", "1.0.0.0", 3},
      {"2..1", "2.1", 3},         {"1.2.3.4.9", "1.2.3.4", 3}, {"0.9", "1.0", 2},       {"65537.0", "1.0", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareDottedVersions(c.found, c.shipped), c.result) << c.found << " " << c.shipped;
}

TEST(ProductFiles, CheckComRegistrationSplitsDriveFolderAndName) {
  std::vector<std::string> registered = {"c:\\a\\x.dll", "c:\\b\\y.dll"};
  std::string where;
  // A case-insensitive exact match gives 2.
  EXPECT_EQ(CheckComRegistration(registered, "C:\\A\\X.DLL", &where), 2);
  // The same name registered in another folder gives 3 and reports that location.
  EXPECT_EQ(CheckComRegistration(registered, "C:\\Other\\y.dll", &where), 3);
  EXPECT_EQ(where, "c:\\b\\y.dll");
  // A different drive with the same folder and name also gives 3, so the drive takes part in the
  // match.
  EXPECT_EQ(CheckComRegistration(registered, "D:\\a\\x.dll", &where), 3);
  // IsFontFile goes by the extension, not by "ttf" appearing elsewhere in the name.
  EXPECT_TRUE(IsFontFile("Tahoma.ttf"));
  EXPECT_FALSE(IsFontFile("ttf.dll"));
}

}  // namespace
}  // namespace sysinfo
