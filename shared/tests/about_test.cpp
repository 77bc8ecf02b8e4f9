// The About window driven through the automation interface (shown modeless, offscreen).
#include "shared/about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <fstream>
#include <iterator>
#include <regex>

#include "shared_fixture.h"
#include "ui/htmlhelp.h"
#include "ui/windows.h"
#include "vb/datetime.h"
#include "vb/settings.h"
#include "win/shellexec.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace {

using namespace shared_test;
using ui::automation::FormDriver;

class About : public SharedTest {
 protected:
  std::string AddIns() { return std::string(kAddIns) + "\\"; }
  void InstallSysInfo() { InstallBuilt("shared/libshared_fake_sysinfo.so", AddIns() + "KZMSys32.dll"); }
  std::vector<std::string> SysInfoCalls() {
    std::vector<std::string> out;
    std::ifstream in(prefix.dir() + "/fake_sysinfo.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void WriteCaptions() {
    Write(AddIns() + "Images\\xmlCaptions.xml",
          "<Captions><AboutDialog><Warning>Warning: KZM protects this program.</Warning></AboutDialog>"
          "<Web><QuickTour>tour\\index.htm</QuickTour></Web></Captions>");
  }
  // Shows the window and gives its driver.
  FormDriver Open(frmAbout& about) {
    about.Show();
    return FormDriver::ForWindow(about.hWnd());
  }
};

const std::regex kHeading(
    R"(^(.*) properties as of (Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), [A-Z][a-z]{2} \d{1,2} \d{4} \d{2}:\d{2}:\d{2} [AP]M$)");

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t e; (e = text.find("\r\n", pos)) != std::string::npos; pos = e + 2) out.push_back(text.substr(pos, e - pos));
  if (pos < text.size()) out.push_back(text.substr(pos) + "<no line end>");
  return out;
}

TEST(SupportText, HeadingAndTheErrorLogInItsThreeForms) {
  double when = vb::DateSerial(2005, 12, 13) + vb::TimeSerial(15, 4, 5);
  EXPECT_EQ(frmAbout::SupportText("KZM's Kitra", when, false, "", 0, "C:\\x\\Kitra.err"),
            "KZM's Kitra properties as of Tuesday, Dec 13 2005 03:04:05 PM\r\n\r\nLOG REFERENCES -----\r\n"
            "There are no entries in the error log.\r\n\r\n");
  std::string head = "T properties as of Tuesday, Dec 13 2005 03:04:05 PM\r\n\r\nLOG REFERENCES -----\r\n";
  EXPECT_EQ(frmAbout::SupportText("T", when, true, "", 0, "L"), head);  // an empty log copies nothing
  EXPECT_EQ(frmAbout::SupportText("T", when, true, "one\r\ntwo\r\n", 10, "L"), head + "one\r\ntwo\r\n");
  EXPECT_EQ(frmAbout::SupportText("T", when, true, "a\rb\r\n\r\nlast", 12, "L"), head + "a\r\nb\r\n\r\nlast\r\n");
  EXPECT_EQ(frmAbout::SupportText("T", when, true, "", 16384, "C:\\Docs\\Brismoor\\Kitra\\Kitra.err"),
            head + "The entry log is too long to display. Use Notepad to review the file "
                   "\"C:\\Docs\\Brismoor\\Kitra\\Kitra.err\".\r\n\r\n");
  double morning = vb::DateSerial(2007, 1, 5) + vb::TimeSerial(0, 7, 9);
  EXPECT_EQ(Lines(frmAbout::SupportText("T", morning, false, "", 0, ""))[0],
            "T properties as of Friday, Jan 5 2007 12:07:09 AM");
}

TEST_F(About, MenuAddInVariantListsProductsAndTheWarning) {
  WriteCaptions();
  vb::SaveSetting("KZMKitra", "Settings", "Version", "Version 2007.1.0.36");
  frmAbout about(frmAbout::Variant::MenuAddIn);
  std::vector<frmAbout::ProductRecord> records = {
      {"  Audit Workpapers ", "2007.1", "(c) KZM"}, {"", "", ""}, {"Tax", " ", ""}, {"never", "copied", "x"}};
  std::int16_t count = 3;
  about.SetProductList(count, records);
  FormDriver d = Open(about);
  EXPECT_EQ(d.Caption(), "About KZM's Kitra");
  EXPECT_EQ(d.Text("txtLicenses"), "Audit Workpapers 2007.1 (c) KZM\r\nTax\r\n\r\nWarning: KZM protects this program.");
  EXPECT_EQ(d.Caption("lblVersion"), "Version 2007.1.0.36");
  EXPECT_EQ(d.Caption("fraCredits"), " Licenses");
  EXPECT_EQ(d.Caption("cmdQuickTour"), "&Quick-Tour");
  EXPECT_EQ(d.Caption("cmdOk"), "OK");
  d.Press("cmdOk");
  EXPECT_FALSE(about.IsLoaded());
}

TEST_F(About, NoProductsLetTheWarningStartTheText) {
  WriteCaptions();
  frmAbout about(frmAbout::Variant::MenuAddIn);
  std::vector<frmAbout::ProductRecord> records = {{"A", "1", "n"}};
  std::int16_t count = 0;
  about.SetProductList(count, records);
  FormDriver d = Open(about);
  EXPECT_EQ(d.Text("txtLicenses"), "Warning: KZM protects this program.");
  EXPECT_EQ(d.Caption("lblVersion"), "");
  count = 5;  // more than given: only those given are kept
  about.SetProductList(count, records);
}

TEST_F(About, SisterBrandCaptionPictureAndSupportFile) {
  WriteCaptions();
  ASSERT_TRUE(WritePicture(prefix.host(AddIns() + "ZMR\\About.bmp"), "BMP"));
  ASSERT_TRUE(WritePicture(prefix.host(AddIns() + "ZMR\\Kitra.ico"), "ICO"));
  basBranding::SetCompanyID("ZMR");
  frmAbout about(frmAbout::Variant::MenuAddIn);
  std::int32_t stored = about["picCorvane"].GetPicture().handle();
  EXPECT_NE(stored, 0);  // the picture stored with the window
  FormDriver d = Open(about);
  EXPECT_EQ(d.Caption(), "About ZM&R's Kitra");
  EXPECT_EQ(d.Text("txtLicenses"), "Warning: KZM protects this program.");  // a text box has no caption
  std::int32_t shown = d.Get("picCorvane", "Picture").ToLong();
  EXPECT_NE(shown, stored);
  EXPECT_EQ(ui::PictureFromHandle(shown).path(), AddIns() + "ZMR\\About.bmp");
  EXPECT_EQ(about.Icon().path(), AddIns() + "ZMR\\Kitra.ico");
  d.Press("cmdSupport");
  EXPECT_EQ(about.SupportFile(), WorkFolder() + "ZMRSysOut.txt");
  auto lines = Lines(Read(WorkFolder() + "ZMRSysOut.txt"));
  ASSERT_EQ(lines.size(), 5u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kHeading)) << lines[0];
  EXPECT_EQ(m[1], "About ZM&R's Kitra");
  EXPECT_EQ(lines[2], "LOG REFERENCES -----");
  EXPECT_EQ(lines[3], "There are no entries in the error log.");
  EXPECT_TRUE(Boxes().empty());  // no library: its call is skipped silently
}

TEST_F(About, SupportCopiesTheLogAndHandsTheFileToTheLibrary) {
  InstallSysInfo();
  ErrorLogging::LogError("TreeSupport.LoadTree Error 91 - x");
  frmAbout about(frmAbout::Variant::MenuAddIn);
  FormDriver d = Open(about);
  d.Press("cmdSupport");
  std::string file = WorkFolder() + "KZMSysOut.txt";
  auto lines = Lines(Read(file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("TreeSupport.LoadTree Error 91 - x"), std::string::npos);
  ASSERT_NE(about.LibraryHandle(), nullptr);
  auto calls = SysInfoCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], AddIns() + "|" + std::to_string(about.hWnd()) + "|" + file + "|KZM");
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);

  // A second click reuses the library and writes the file anew.
  win::HMODULE library = about.LibraryHandle();
  std::string big(20000, 'x');
  Write(WorkFolder() + "Kitra.err", big);
  d.Press("cmdSupport");
  EXPECT_EQ(about.LibraryHandle(), library);
  EXPECT_EQ(SysInfoCalls().size(), 2u);
  lines = Lines(Read(file));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "The entry log is too long to display. Use Notepad to review the file \"" + WorkFolder() +
                          "Kitra.err\".");
  EXPECT_TRUE(Boxes().empty());
  about.Unload();
  EXPECT_EQ(about.LibraryHandle(), nullptr);
}

TEST_F(About, SupportWithoutAnyCompanyFolderSafeName) {
  basBranding::SetCompanyID("..\\..\\x");
  InstallSysInfo();
  frmAbout about(frmAbout::Variant::MenuAddIn);
  FormDriver d = Open(about);
  d.Press("cmdSupport");
  EXPECT_EQ(about.SupportFile(), "");
  EXPECT_FALSE(Exists("C:\\users\\xSysOut.txt"));
  auto boxes = Boxes();
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const win::MsgBoxRecord& b) {
    return b.title == "..\\..\\x's Kitra:  frmAbout.cmdSupport_Click";
  }));
  // The next steps still ran: the library was called.
  EXPECT_EQ(SysInfoCalls().size(), 1u);
}

TEST_F(About, MainApplicationVariantUsesItsProgram) {
  WriteCaptions();
  xmlCaptionLoaderManager::xmlCaptionLoader();  // the main window has loaded them
  int tours = 0, restored = 0;
  frmAbout::MainApplicationHooks hooks;
  hooks.versionText = [] { return std::string("Version 2007.1.0.36"); };
  hooks.quickTour = [&] { ++tours; };
  hooks.mainWindowCaption = [] { return std::string("KZM's Kitra"); };
  hooks.restorePointer = [&] { ++restored; };
  std::string msinfo = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe";
  Write(msinfo, "program");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\MSInfo.Document\\shell\\open\\command", "",
                      "\"" + msinfo + "\" \"%1\"");
  frmAbout about(frmAbout::Variant::MainApplication, hooks);
  FormDriver d = Open(about);
  EXPECT_EQ(d.Caption("lblVersion"), "Version 2007.1.0.36");
  EXPECT_EQ(d.Text("txtLicenses"), "Warning: KZM protects this program.");
  d.Press("cmdQuickTour");
  EXPECT_EQ(tours, 1);
  d.Press("cmdSupport");
  auto lines = Lines(Read(WorkFolder() + "KZMSysOut.txt"));
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kHeading));
  EXPECT_EQ(m[1], "KZM's Kitra");
  auto opened = win::ReadShellOpenRequests();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, msinfo);
  EXPECT_TRUE(Boxes().empty());
  d.Press("cmdOk");
  EXPECT_EQ(restored, 1);
}

TEST_F(About, TheLicenceTextWrapsInItsBox) {
  Write(AddIns() + "Images\\xmlCaptions.xml",
        "<Captions><AboutDialog><Warning>Warning: this computer program is protected by copyright law and "
        "international treaties. Unauthorized reproduction or distribution of this program, or any portion of it, "
        "may result in severe civil and criminal penalties.</Warning></AboutDialog></Captions>");
  xmlCaptionLoaderManager::xmlCaptionLoader();
  frmAbout about(frmAbout::Variant::MainApplication);
  Open(about);
  QApplication::processEvents();
  auto* box = qobject_cast<QPlainTextEdit*>(about["txtLicenses"].widget());
  ASSERT_NE(box, nullptr) << "a box of several lines";
  EXPECT_GT(box->document()->lineCount(), 2) << "the warning wraps at the box's width";
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(About, MainApplicationVariantWithoutCaptionsHasNoWarning) {
  WriteCaptions();
  frmAbout about(frmAbout::Variant::MainApplication);
  FormDriver d = Open(about);
  EXPECT_EQ(d.Text("txtLicenses"), "");
  EXPECT_EQ(d.Caption("lblVersion"), "Version number goes here");
}

TEST_F(About, QuickTourAndHelpOfTheMenuAddInVariant) {
  WriteCaptions();
  Write("C:\\tour\\index.htm", "<html/>");
  {
    std::ifstream in(testing_support::BuildPath("sample/help/Images/YRBX_HELP.chm"), std::ios::binary);
    Write(AddIns() + "Images\\YRBX_HELP.chm", std::string(std::istreambuf_iterator<char>(in), {}));
  }
  frmAbout about(frmAbout::Variant::MenuAddIn);
  FormDriver d = Open(about);
  d.Press("cmdQuickTour");
  auto opened = win::ReadShellOpenRequests();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, "tour\\index.htm");
  EXPECT_EQ(opened[0].directory, "C:\\");
  EXPECT_EQ(opened[0].showCmd, 1);
  d.Press("cmdHelp");
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, ui::HH_DISPLAY_TOC);
  EXPECT_TRUE(Boxes().empty());
  // A quick tour that cannot be opened is reported.
  Remove("C:\\tour\\index.htm");
  d.Press("cmdQuickTour");
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "KZM's Kitra:  frmAbout.cmdQuickTour_Click");
}

}  // namespace
