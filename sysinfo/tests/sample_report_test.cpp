// The support report of a machine set up by kitra-setup: every section present, the suite's files
// listed with their versions and compared with the shipped-file list, for both brands.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "win/library.h"

namespace {

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";

class SampleReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ui::automation::ClearScripts();
    ASSERT_TRUE(prefix.runSetup(false));
    module = win::LoadLibrary(std::string(kAddIns) + "KZMSys32.dll");
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    ui::automation::ClearScripts();
    if (module) win::FreeLibrary(module);
  }
  std::string Read(const std::string& windowsPath) {
    std::ifstream in(prefix.host(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void ExpectSections(const std::string& report) {
    for (const char* part : {" [System Information]", " OS Name                          Microsoft Windows XP\r\n",
                             " OS Version                       5.1.2600 Service Pack 3 Build 2600\r\n",
                             " Office Release                   Office 2003\r\n", " [Installed Applications]",
                             " [KZMSysIn.txt Derived Search Folders]", " [Registry Entry Directory List] ",
                             "\r\n [c:\\boot.ini]\r\n[boot loader]"})
      EXPECT_NE(report.find(part), std::string::npos) << part;
  }
  testing_support::TempPrefix prefix;
  win::HMODULE module = nullptr;
};

TEST_F(SampleReportTest, TheSuitesFilesAreListedWithTheirVersions) {
  using WriteFn = void (*)(const char*);
  reinterpret_cast<WriteFn>(win::GetProcAddress(module, "WriteAppInfoToFile"))(kAddIns);
  std::string report = Read(std::string(kAddIns) + "KZMSysInfo.txt");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.rfind("KZM Technical Support Information\r\nKZMSys32 Version 1.0.0.1\r\n", 0), 0u)
      << report.substr(0, 200);
  ExpectSections(report);
  EXPECT_NE(report.find("\r\n [C:\\Program Files\\Common Files\\KZM\\AddIns] C:\\Program Files\\Common Files\\KZM\\AddIns\\\r\n"),
            std::string::npos);
  for (const char* file : {"KZMCommonLib.dll", "KZMSys32.dll"}) {
    std::size_t row = report.find(std::string("\r\n ") + file + " ");
    ASSERT_NE(row, std::string::npos) << file;
    std::string line = report.substr(row + 2, report.find("\r\n", row + 2) - row - 2);
    EXPECT_NE(line.find("1.0.0.1       =1.0.0.1        OK"), std::string::npos) << line;
  }
  EXPECT_EQ(report.find("MISSING"), std::string::npos);
  EXPECT_EQ(report.find("COM ERR"), std::string::npos) << report.substr(report.find("COM ERR") - 1500, 3000);
}

TEST_F(SampleReportTest, TheSisterBrandsReportHasItsOwnName) {
  using DialogFn = void (*)(const char*, std::uint32_t, const char*, const char*);
  ui::Form owner("frmAbout", "About");
  owner.Load();
  ui::automation::WhenShown("CSysInfo", [](ui::automation::FormDriver& f) {
    f.Press("cmdReport");
    f.Press("cmdClose");
  });
  reinterpret_cast<DialogFn>(win::GetProcAddress(module, "GetAppInfoEx2"))(kAddIns, owner.hWnd(), nullptr, "ZMR");
  owner.Unload();
  std::string report = Read(std::string(kAddIns) + "ZMRSysInfo.txt");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.rfind("ZMR Technical Support Information\r\nKZMSys32 Version 1.0.0.1\r\n", 0), 0u);
  ExpectSections(report);
}

}  // namespace
