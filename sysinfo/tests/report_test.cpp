/*
 * Tests CSysInfo's support report from end to end. PrepareFolders fills the folder paths,
 * BuildReportHeader fills in a template file, and BuildReport assembles the sections. The short
 * form then goes to the window, while the full form is written to a text file and may be opened.
 * The file goes to the first working folder among the product, My Documents and Common Documents
 * folders, or to My Documents on Vista; if none works, a message box lists the paths it tried.
 * Shell opens and message boxes are read back from the win layer's transcripts, and the fixture
 * counts scan windows to check that each one is released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "win/shellexec.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace sysinfo {
namespace {

namespace fs = std::filesystem;

// Records the text passed to ShowReportText instead of displaying it, so tests can compare it with
// m_strReport.
class RecordingWindow : public SysInfoWindow {
 public:
  void ShowReportText(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class SupportReportTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  CSysInfo info;
  RecordingWindow window;
  // scanWindows counts the windows made; scanWindowsAlive falls when a handle's deleter runs, so 0
  // after a build means every window was released.
  int scanWindows = 0;
  int scanWindowsAlive = 0;

  void SetUp() override {
    info.m_strProductPath = "C:\\Product";
    info.m_strBrandCode = "KZM";
    info.window = &window;
    // The factory returns a null shared_ptr whose custom deleter still runs when the last copy
    // goes away, which lets the count track release.
    info.scanWindowFactory = [this] {
      ++scanWindows;
      ++scanWindowsAlive;
      return std::shared_ptr<void>(nullptr, [this](void*) { --scanWindowsAlive; });
    };
    // The product folder must exist for the report file to be written there.
    fs::create_directories(prefix.host("C:\\Product"));
    info.PrepareFolders();
  }
  void Write(const std::string& windowsPath, const std::string& text) { prefix.writeHostFile(prefix.host(windowsPath), text); }
  std::string Read(const std::string& windowsPath) {
    std::ifstream in(prefix.host(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& windowsPath) { return fs::exists(prefix.host(windowsPath)); }
  // Stores the OS version 6.0, which BuildReport turns into the name Vista.
  void Vista() {
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "6.0");
  }
  // Built from the current user name; unlike most folder fields, it has no trailing backslash.
  std::string myDocs() const { return "C:\\users\\" + win::UserName() + "\\Documents"; }
};

TEST_F(SupportReportTest, PrepareFoldersGivesTrailingBackslashesAndTheModuleVersion) {
  // PrepareFolders adds a trailing backslash to the product path and supplies the Windows, system
  // and program folders; the two document folders get none.
  EXPECT_EQ(info.m_strProductPath, "C:\\Product\\");
  EXPECT_EQ(info.m_strWindowsPath, "C:\\windows\\");
  EXPECT_EQ(info.m_strSystemPath, "C:\\windows\\system32\\");
  EXPECT_EQ(info.m_strProgramFilesPath, "C:\\Program Files\\");
  EXPECT_EQ(info.m_strCommonFilesPath, "C:\\Program Files\\Common Files\\");
  EXPECT_EQ(info.m_strMyDocumentsPath, myDocs());
  EXPECT_EQ(info.m_strCommonDocumentsPath, "C:\\users\\Public\\Documents");
  EXPECT_EQ(info.m_strOSName, "Unknown");
  // The test program carries no version block.
  EXPECT_EQ(info.m_strModuleVersion, "<no version info found>");
  CSysInfo other;
  // With a null argument, an empty product path stays empty instead of gaining a backslash.
  other.PrepareFolders(nullptr);
  EXPECT_EQ(other.m_strProductPath, "");  // an empty product folder stays empty
}

TEST_F(SupportReportTest, HeaderFillsVersionUserAndCompany) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\InstallDefaults", "RegisteredUser", "Pat Doe");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\InstallDefaults", "RegisteredCompany", "Doe & Co");
  info.m_strModuleVersion = "2007.1.0.22";
  Write("C:\\Product\\KZMSysSupport.txt", "KZM Support Information\r\nUser: %s\r\nCompany: %s\r\n\r\n");
  // A version line is inserted after the template's first line, and the two %s take the registered
  // user and company from the brand's InstallDefaults key.
  EXPECT_EQ(info.BuildReportHeader(),
            "KZM Support Information\r\nKZMSys32 Version 2007.1.0.22\r\nUser: Pat Doe\r\nCompany: Doe & Co\r\n\r\n");
}

TEST_F(SupportReportTest, HeaderDefaultsAndMissingFile) {
  // With no template file, the header is a bare line break.
  EXPECT_EQ(info.BuildReportHeader(), "\r\n");
  Write("C:\\Product\\KZMSysSupport.txt", "Title\r\nUser: %s Company: %s\r\n");
  info.m_strModuleVersion = "1.0";
  // Missing registry values read as one blank.
  EXPECT_EQ(info.BuildReportHeader(), "Title\r\nKZMSys32 Version 1.0\r\nUser:   Company:  \r\n");
}

TEST_F(SupportReportTest, HeaderWithoutLineFeedHasNoVersionLine) {
  Write("C:\\Product\\KZMSysSupport.txt", "Just one line %s.");
  info.m_strModuleVersion = "9.9";
  // A template with no line break gets no separate version line; the version fills its %s instead.
  EXPECT_EQ(info.BuildReportHeader(), "Just one line 9.9\r\n");
}

TEST_F(SupportReportTest, HeaderPercentSignsAndRepeatedFirstLinesCannotOverrun) {
  info.m_strModuleVersion = "1.0";
  // The template mixes stray %d and %n with more %s than there are values, and repeats its first
  // line.
  Write("C:\\Product\\KZMSysSupport.txt",
        "Support\r\n100% of %d users %n %s\r\nSupport\r\nSupport\r\n%s %s %s %s\r\n");
  std::string header = info.BuildReportHeader();
  EXPECT_NE(header.find("100% of %d users %n "), std::string::npos) << header;
  EXPECT_EQ(header.rfind("Support\r\nKZMSys32 Version 1.0\r\n", 0), 0u) << header;
}

TEST_F(SupportReportTest, ShortReportGoesToTheWindowOnly) {
  // Short form, shown: the window receives exactly the report text, no file is written, and the
  // one scan window is released.
  info.BuildReport(false, true);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0], info.m_strReport);
  EXPECT_NE(info.m_strReport.find("[Installed Applications]"), std::string::npos);
  EXPECT_EQ(info.m_strReport.find("[System Information]"), std::string::npos);  // the full form's heading
  EXPECT_FALSE(Exists("C:\\Product\\KZMSysInfo.txt"));
  EXPECT_EQ(scanWindows, 1);
  EXPECT_EQ(scanWindowsAlive, 0);
}

TEST_F(SupportReportTest, FullReportIsWrittenToTheProductFolderAndOpened) {
  Write("C:\\boot.ini", "[boot loader]\r\ntimeout=30\r\n");
  Write("C:\\Work\\KZMSysOut.txt", "error log text");
  info.m_strIncludeFile = "C:\\Work\\KZMSysOut.txt";
  // Full form, shown: nothing goes to the window; boot.ini appears under a lowercase path heading
  // after the system section, and the include file follows it.
  info.BuildReport(true, true);
  EXPECT_TRUE(window.shown.empty());
  std::string report = Read("C:\\Product\\KZMSysInfo.txt");
  EXPECT_EQ(report, info.m_strReport);
  EXPECT_EQ(info.LastReportPath(), "C:\\Product\\KZMSysInfo.txt");
  std::size_t system = report.find(" [System Information]");
  std::size_t boot = report.find("\r\n [c:\\boot.ini]\r\n[boot loader]");
  std::size_t include = report.find("\r\n [C:\\Work\\KZMSysOut.txt]\r\nerror log text\r\n");
  ASSERT_NE(system, std::string::npos);
  ASSERT_NE(boot, std::string::npos);
  ASSERT_NE(include, std::string::npos);
  EXPECT_LT(system, boot);
  EXPECT_LT(boot, include);
  // There is one shell open, giving the file name and its folder without a trailing backslash,
  // with show command 3.
  auto opened = win::ReadShellOpenRequests();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, "KZMSysInfo.txt");
  EXPECT_EQ(opened[0].directory, "C:\\Product");
  EXPECT_EQ(opened[0].showCmd, 3);
  info.BuildReport(true, false);  // without show it is written, not opened
  EXPECT_EQ(win::ReadShellOpenRequests().size(), 1u);
}

TEST_F(SupportReportTest, DefaultIncludeFileIsInTheProductFolder) {
  // With m_strIncludeFile unset, KZMSysOut.txt in the product folder is included.
  Write("C:\\Product\\KZMSysOut.txt", "support info");
  info.BuildReport(true, false);
  EXPECT_NE(info.m_strReport.find("\r\n [C:\\Product\\KZMSysOut.txt]\r\nsupport info\r\n"), std::string::npos);
}

TEST_F(SupportReportTest, SisterBrandNamesItsFilesWithZmrButKeepsTheDefaultIncludeName) {
  // Brand ZMR renames the report and the template, but the default include file keeps its KZM
  // name.
  info.m_strBrandCode = "ZMR";
  info.m_strModuleVersion = "1.0";
  Write("C:\\Product\\ZMRSysSupport.txt", "ZMR Support\r\n%s %s\r\n");
  Write("C:\\Product\\KZMSysSupport.txt", "KZM Support\r\n%s %s\r\n");
  Write("C:\\Product\\KZMSysOut.txt", "the include");
  info.BuildReport(true, false);
  EXPECT_EQ(info.ReportFileName(), "ZMRSysInfo.txt");
  EXPECT_TRUE(Exists("C:\\Product\\ZMRSysInfo.txt"));
  EXPECT_FALSE(Exists("C:\\Product\\KZMSysInfo.txt"));
  EXPECT_EQ(info.m_strReport.rfind("ZMR Support\r\n", 0), 0u);
  EXPECT_NE(info.m_strReport.find("the include"), std::string::npos);
}

TEST_F(SupportReportTest, OnVistaTheReportGoesToMyDocuments) {
  Vista();
  info.BuildReport(true, false);
  EXPECT_EQ(info.m_strOSName, "Vista");
  EXPECT_FALSE(Exists("C:\\Product\\KZMSysInfo.txt"));
  // On Vista the product folder is passed over even though it exists.
  EXPECT_TRUE(Exists(myDocs() + "\\KZMSysInfo.txt"));
}

TEST_F(SupportReportTest, FallsBackToCommonDocumentsAndReportsWhenNothingTakesTheFile) {
  // With the product folder and My Documents missing, the file lands in Common Documents and no
  // message box is shown.
  info.m_strProductPath = "C:\\Missing\\";
  info.m_strMyDocumentsPath = "C:\\NoDocs";
  info.BuildReport(true, false);
  EXPECT_TRUE(Exists("C:\\users\\Public\\Documents\\KZMSysInfo.txt"));
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());

  info.m_strCommonDocumentsPath = "C:\\NoCommon";
  // When every candidate fails, LastReportPath is empty, one box names each path with a trailing
  // backslash added, and nothing is opened even though showing was asked for.
  info.BuildReport(true, true);
  EXPECT_EQ(info.LastReportPath(), "");
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "KZMSys32");
  EXPECT_EQ(boxes[0].buttons, win::vbOKOnly | win::vbExclamation);
  EXPECT_EQ(boxes[0].text,
            "The text file KZMSysInfo.txt cannot be created using one of the paths below.\n\n"
            "Product Path:\t\tC:\\Missing\\\nMy Documents Path:\tC:\\NoDocs\\\nCommon Documents Path:\tC:\\NoCommon\\");
  EXPECT_TRUE(win::ReadShellOpenRequests().empty());

  win::ClearMsgBoxTranscript();
  // An empty product path is dropped from both the candidates and the message text.
  info.m_strProductPath.clear();
  info.BuildReport(true, false);
  boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.find("Product Path"), std::string::npos);
}

TEST_F(SupportReportTest, AnUnknownDocumentsFolderIsNoCandidate) {
  info.m_strProductPath.clear();
  info.m_strMyDocumentsPath.clear();
  info.m_strCommonDocumentsPath.clear();
  info.BuildReport(true, false);
  EXPECT_FALSE(Exists("C:\\KZMSysInfo.txt"));
  EXPECT_EQ(win::ReadMsgBoxTranscript().size(), 1u);
}

TEST_F(SupportReportTest, DuplicatesForceAllFilesAndTheOptionIsKept) {
  Write("C:\\Product\\KZMSysIn.txt", "[Product Paths]\nA\nB\n");
  Write("C:\\Product\\A\\same.txt", "abc");
  Write("C:\\Product\\B\\same.txt", "abc");
  Write("C:\\Product\\A\\equal.txt", "abc");
  // The expected-file list names same.txt and equal.txt, both of size 3, in the file-table line
  // format.
  Write("C:\\Product\\KZMSysCAB.txt", "\\par >G<\n\\par \\tab \\tab --\n" +
                                          FormatFileTableLine("same.txt", "01/01/2001", "01:01:01 AM", "3", "", "") + "\n" +
                                          FormatFileTableLine("equal.txt", "01/01/2001", "01:01:01 AM", "3", "", "") +
                                          "\n\\par \n\\par }}\n");
  // same.txt occurs in both search folders; that duplicate makes every file listed, equal.txt
  // included, while m_nOption still reads 1 afterwards.
  info.m_nOption = 1;
  info.BuildReport(true, false);
  EXPECT_EQ(info.m_nOption, 1);
  EXPECT_NE(info.m_strReport.find(" equal.txt "), std::string::npos);  // an equal file: all files are listed
  EXPECT_NE(info.m_strReport.find("*same.txt"), std::string::npos);
  // The duplicate is marked with * and not with the DUP_OR_COM_ERR marker.
  EXPECT_EQ(info.m_strReport.find("DUP_OR_COM_ERR"), std::string::npos);
}

TEST_F(SupportReportTest, SectionOrderOfTheFullReport) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Values", "V", "1");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Values", "Dir", "C:\\Product\\Listed");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Values", "File", "C:\\Product\\viewed.txt");
  Write("C:\\Product\\Listed\\l.txt", "l");
  Write("C:\\Product\\viewed.txt", "viewed");
  Write("C:\\Product\\Marked\\m.txt", "m");
  Write("C:\\Product\\KZMSysIn.txt",
        "[Product Paths]\nMarked{list}\n[Registry Entries]\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Values\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Values\\Dir{list}\nHKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Values\\File{view}\n");
  Write("C:\\Product\\KZMSysCAB.txt", "\\par >G<\n\\par \\tab \\tab --\n" +
                                          FormatFileTableLine("m.txt", "01/01/2001", "01:01:01 AM", "1", "", "") +
                                          "\n\\par \n\\par }}\n");
  info.BuildReport(true, false);
  const std::string& r = info.m_strReport;
  // Each heading is searched for from the previous hit, so the loop checks relative order, not
  // adjacency.
  std::vector<std::string> order = {" [System Information]",
                                    "[Installed Applications]",
                                    " [Registry Entry Values]",
                                    " [KZMSysIn.txt Derived Search Folders]",
                                    " [Registry Entry Directory List] HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Values\\Dir",
                                    " [Registry Entry File Contents] HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Values\\File",
                                    " [C:\\Product\\Marked] "};
  std::size_t last = 0;
  for (const std::string& part : order) {
    std::size_t at = r.find(part, last);
    EXPECT_NE(at, std::string::npos) << part << "\n" << r;
    // A missing part leaves last unchanged, so the later parts are still checked.
    if (at != std::string::npos) last = at;
  }
  // The short report carries the values but no product files.
  info.BuildReport(false, true);
  EXPECT_NE(window.shown.back().find("[Registry Entry Values]"), std::string::npos);
  EXPECT_EQ(window.shown.back().find("Derived Search Folders"), std::string::npos);
}

}  // namespace
}  // namespace sysinfo
