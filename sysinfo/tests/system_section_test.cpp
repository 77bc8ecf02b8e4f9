#include <gtest/gtest.h>

#include <filesystem>

#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace sysinfo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kCpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

class SystemSectionTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
  CSysInfo info;

  void SetUp() override {
    info.m_strProductPath = "C:\\Product";
    info.PrepareFolders();
  }
  void WindowsXp() {
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CurrentVersion", "5.1");
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CurrentBuildNumber", "2600");
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CSDVersion", "Service Pack 2");
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(SystemSectionTest, WindowsXpWithItsServicePack) {
  WindowsXp();
  std::string s = info.BuildSystemInformation(false);
  EXPECT_EQ(info.m_strOSName, "XP");
  EXPECT_TRUE(Has(s, "OS Name\t\t\t\tMicrosoft Windows XP\r\n")) << s;
  EXPECT_TRUE(Has(s, "OS Version\t\t\t5.1.2600 Service Pack 2 Build 2600\r\n")) << s;
  EXPECT_TRUE(Has(s, "OS Manufacturer\t\t\tMicrosoft Corporation\r\n"));
  EXPECT_TRUE(Has(s, "[Item]\t\t[Value]\r\n"));
  std::string full = info.BuildSystemInformation(true);
  EXPECT_EQ(full.rfind(" [System Information]\r\n Item---------------------------- Value---------------------------\r\n", 0), 0u)
      << full.substr(0, 200);
  EXPECT_TRUE(Has(full, " OS Name                          Microsoft Windows XP\r\n"));
}

TEST_F(SystemSectionTest, WithoutVersionInformationTheWindowsLinesAreLeftOut) {
  std::string s = info.BuildSystemInformation(false);
  EXPECT_EQ(info.m_strOSName, "Unknown");
  EXPECT_FALSE(Has(s, "OS Name"));
  EXPECT_FALSE(Has(s, "Processor"));
  EXPECT_FALSE(Has(s, "[Item]"));
  EXPECT_EQ(s.rfind("Product Directory\t\t\tC:\\Product\\\r\n", 0), 0u) << s.substr(0, 100);
}

TEST(WindowsVersion, TheTableOfNames) {
  struct Case {
    unsigned platform, major, minor, build;
    const char* name;
    const char* version;
    const char* buildText;
  } cases[] = {
      {2, 4, 0, 1381, "NT 4.0", "4.0.1381", "Build 1381"},
      {2, 5, 0, 2195, "2000", "5.0.2195", "Build 2195"},
      {2, 5, 1, 2600, "XP", "5.1.2600", "Build 2600"},
      {2, 5, 2, 3790, "XP", "5.2.3790", "Build 3790"},
      {2, 6, 0, 6000, "Vista", "6.0.6000", "Build 6000"},
      {2, 7, 0, 1, "Unknown", "7.0.1", "Build 1"},
      {1, 4, 0, 0x040003B6, "95", "4.0", "Build 950"},
      {1, 4, 0, 0x04000457, "95 OSR 2", "4.0", "Build 1111"},
      {1, 4, 10, 0x040A07CE, "98", "4.10", "Build 1998"},
      {1, 4, 10, 0x040A08AE, "98 SE", "4.10", "Build 2222"},
      {1, 4, 90, 0x045A0BB8, "ME", "4.90", "Build 3000"},
  };
  for (const Case& c : cases) {
    WindowsVersionText t = DescribeWindowsVersion(c.platform, c.major, c.minor, c.build, "Unknown");
    EXPECT_EQ(t.osName, c.name) << c.version;
    EXPECT_EQ(t.versionText, c.version);
    EXPECT_EQ(t.buildText, c.buildText);
  }
}

TEST(SystemNames, ProcessorsOfficeReleasesAndBrowsers) {
  EXPECT_EQ(ProcessorTypeName(586), "Pentium Type");
  EXPECT_EQ(ProcessorTypeName(386), "386");
  EXPECT_EQ(ProcessorTypeName(2200), "Itanium");
  EXPECT_EQ(ProcessorTypeName(8664), "Unknown");
  struct Case {
    const char* curVer;
    const char* release;
  } releases[] = {
      {"Word.Application.7", "Office 95"},  {"Word.Application.8", "Office 97"},
      {"Word.Application.9", "Office 2000"}, {"Word.Application.10", "Office XP"},
      {"Word.Application.11", "Office 2003"}, {"Word.Application.12", "Word.Application.12"},
      {" ", " "},
  };
  for (const Case& c : releases) EXPECT_EQ(OfficeReleaseName(c.curVer), c.release) << c.curVer;
  EXPECT_EQ(BrowserName("C:\\Program Files\\Internet Explorer\\iexplore.exe"), "Internet Explorer");
  EXPECT_EQ(BrowserName("C:\\Program Files\\Netscape\\Netscp6.exe"), "Netscape");
  EXPECT_EQ(BrowserName("C:\\Program Files\\Other\\browse.exe"), "browse.exe");
}

TEST_F(SystemSectionTest, ProcessorLineWithAndWithoutSpeed) {
  WindowsXp();
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kCpu, "Identifier", "x86 Family 6 Model 15 Stepping 6");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kCpu, "VendorIdentifier", "GenuineIntel");
  win::SystemInfo si;
  win::GetSystemInfo(&si);
  std::string count = info.DescribeProcessors(false);
  EXPECT_EQ(count, Fmt("%u %s %s", si.numberOfProcessors, ProcessorTypeName(si.processorType).c_str(),
                       si.numberOfProcessors > 1 ? "processors" : "processor"));
  std::string s = info.BuildSystemInformation(false);
  EXPECT_TRUE(Has(s, "Processor\t\t\t\tx86 Family 6 Model 15 Stepping 6 GenuineIntel (" + count + ")\r\n")) << s;
  win::RegWriteDword(win::HKEY_LOCAL_MACHINE, kCpu, "~MHz", 2400);
  s = info.BuildSystemInformation(false);
  EXPECT_TRUE(Has(s, "x86 Family 6 Model 15 Stepping 6 GenuineIntel ~2400 Mhz (" + count + ")\r\n")) << s;
}

TEST_F(SystemSectionTest, FoldersMemoryDrivesAndProbes) {
  std::string s = info.BuildSystemInformation(false);
  EXPECT_TRUE(Has(s, "Windows Directory\t\t\tC:\\windows\\\r\n"));
  EXPECT_TRUE(Has(s, "System Directory\t\t\tC:\\windows\\system32\\\r\n"));
  EXPECT_TRUE(Has(s, "Program Files Directory\t\tC:\\Program Files\\\r\n"));
  EXPECT_TRUE(Has(s, "Common Files Directory\t\tC:\\Program Files\\Common Files\\\r\n"));
  EXPECT_TRUE(Has(s, "Common Documents Directory\tC:\\users\\Public\\Documents\r\n"));
  EXPECT_TRUE(Has(s, "Drive C:\\ Type\t\t\tFixed\r\n")) << s;
  EXPECT_TRUE(Has(s, "Drive Z:\\ Type\t\t\tFixed\r\n"));
  EXPECT_TRUE(Has(s, "Total Physical Memory\t\t"));
  EXPECT_TRUE(Has(s, "Total Physical Memory In Use\t\t"));
  EXPECT_TRUE(Has(s, "Display Resolution\t\t\t"));
  EXPECT_TRUE(Has(s, "Windows Uptime\t\t\t"));
  EXPECT_TRUE(Has(s, "Terminal Services Installed\t\tNO\r\n"));  // no Windows version recorded
  EXPECT_TRUE(Has(s, "Is WOW 64 Process\t\t\tNO\r\n"));
  EXPECT_TRUE(Has(s, win::IsUserAnAdmin() ? "Is User Administrator\t\tYES. This user is an administrator."
                                          : "Is User Administrator\t\tNO"));
  // The administrator line ends with the next section's two line breaks.
  EXPECT_TRUE(Has(s, "\r\n\r\n[Installed Applications]\r\n"));
  WindowsXp();
  EXPECT_TRUE(Has(info.BuildSystemInformation(false), "Terminal Services Installed\t\tYES\r\n"));
  std::string full = info.BuildSystemInformation(true);
  EXPECT_TRUE(Has(full, " Total Physical Memory            ")) << full;
  EXPECT_TRUE(Has(full, "\r\n\r\n [Installed Applications]\r\n"));
}

TEST_F(SystemSectionTest, OfficeApplicationsAndBrowserFromTheClassesRoot) {
  fs::create_directories(prefix.host("C:\\Office"));
  fs::copy_file(testing_support::BuildPath("sysinfo/sysinfo_fixture_typelib"), prefix.host("C:\\Office\\WORD.EXE"));
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "Word.Application\\CurVer", "", "Word.Application.11");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "Word.Application\\CLSID", "", "{W}");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "CLSID\\{W}\\LocalServer32", "", "C:\\Office\\WORD.EXE /Automation");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "CLSID\\{W}\\ProgID", "", "Word.Application.11");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "",
                      "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome");
  std::string s = info.BuildSystemInformation(false);
  EXPECT_TRUE(Has(s, "Office Release\t\t\tOffice 2003\r\n")) << s;
  EXPECT_TRUE(Has(s, "Office Word Version \t\t3.0.0.7\r\n")) << s;
  EXPECT_TRUE(Has(s, "Office   Version \t\t\r\n"));  // not registered: blank name and version
  EXPECT_TRUE(Has(s, "Default Internet Browser\t\tInternet Explorer \r\n"));
}

TEST_F(SystemSectionTest, TerminalServerSuiteBeforeWindows2000) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CurrentVersion", "4.0");
  EXPECT_FALSE(CSysInfo::IsTerminalServicesInstalled());
  std::string suites("Small Business\0Terminal Server\0\0", 32);
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0,
                                win::KEY_ALL_ACCESS, &key),
            0);
  win::RegSetValueEx(key, "ProductSuite", win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(suites.data()),
                     win::DWORD(suites.size()));
  win::RegCloseKey(key);
  EXPECT_TRUE(CSysInfo::ProductSuiteContains("Terminal Server"));
  EXPECT_FALSE(CSysInfo::ProductSuiteContains("terminal server"));
  EXPECT_TRUE(CSysInfo::IsTerminalServicesInstalled());
}

// Installed applications ------------------------------------------------------------------------

constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class InstalledAppsTest : public SystemSectionTest {
 protected:
  void App(const std::string& exe, const std::string& folder) {
    fs::create_directories(prefix.host(folder));
    fs::copy_file(testing_support::BuildPath("sysinfo/sysinfo_fixture_typelib"), prefix.host(folder + "\\" + exe),
                  fs::copy_options::overwrite_existing);
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\" + exe, "", folder + "\\" + exe);
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\" + exe, "Path", folder);
  }
};

TEST_F(InstalledAppsTest, PublisherApplicationsFromBothRootsMachineFirst) {
  App("Kitra.exe", "C:\\Program Files\\KZM\\Kitra");
  App("Ostrevo.exe", "C:\\Program Files\\KZM\\public");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Kitra\\InstallDefaults", "AppPath",
                      "C:\\Program Files\\KZM\\Kitra");
  win::RegWriteString(win::HKEY_CURRENT_USER, "SOFTWARE\\KZM\\Kitra\\InstallDefaults", "AppPath",
                      " C:\\Program Files\\KZM\\kitra ");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Ostrevo\\InstallDefaults", "AppPath",
                      "C:\\Program Files\\KZM\\public");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Lost\\InstallDefaults", "AppPath", "C:\\Nowhere");
  std::string s = info.BuildInstalledApplications(false);
  EXPECT_EQ(s,
            "\r\n\r\n[Installed Applications]\r\n"
            "Kitra (3.0.0.7) - C:\\Program Files\\KZM\\Kitra\r\n"
            "KZM Ostrevo (3.0.0.7) - C:\\Program Files\\KZM\\public\r\n"
            "Kitra (3.0.0.7) - C:\\Program Files\\KZM\\kitra\r\n");
  std::string full = info.BuildInstalledApplications(true);
  EXPECT_EQ(full.rfind("\r\n\r\n [Installed Applications]\r\n Kitra (3.0.0.7)", 0), 0u) << full;
}

TEST_F(InstalledAppsTest, UninstallEntriesThatNameTheBrand) {
  auto entry = [](win::HKEY root, const std::string& key, const std::string& name, const std::string& version,
                  const std::string& location) {
    std::string k = std::string(kUninstall) + "\\" + key;
    win::RegWriteString(root, k, "DisplayName", name);
    if (!version.empty()) win::RegWriteString(root, k, "DisplayVersion", version);
    if (!location.empty()) win::RegWriteString(root, k, "InstallLocation", location);
  };
  entry(win::HKEY_LOCAL_MACHINE, "{1}", "KZM Kitra", "2007.1", "C:\\Program Files\\KZM\\Kitra\\");
  entry(win::HKEY_LOCAL_MACHINE, "{2}", "kzm lower case", "1.0", "C:\\x");
  entry(win::HKEY_LOCAL_MACHINE, "{3}", "KZM Without Location", "1.0", "");
  entry(win::HKEY_LOCAL_MACHINE, "{4}", "KZM Without Version", "", "C:\\x");
  entry(win::HKEY_CURRENT_USER, "{5}", "KZM For The User", "3.0", "C:\\u");
  EXPECT_EQ(info.BuildInstalledApplications(false),
            "\r\n\r\n[Installed Applications]\r\n"
            "KZM Kitra (2007.1) - C:\\Program Files\\KZM\\Kitra\\\r\n"
            "KZM Without Location (1.0) - {The MSI uninstall section does not contain this install location}\r\n"
            "KZM For The User (3.0) - C:\\u\r\n");
}

TEST_F(InstalledAppsTest, TheDataProductIsListedThroughATemporaryRecordThatIsRemovedAgain) {
  App("quor.exe", "C:\\Program Files\\Quorlex");
  const std::string before = win::RegExportText(win::HKEY_LOCAL_MACHINE, "SOFTWARE");
  std::string s = info.BuildInstalledApplications(false);
  EXPECT_NE(s.find("Quorlex (3.0.0.7) - C:\\Program Files\\Quorlex\r\n"), std::string::npos) << s;
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Selected Quorlex Data"));
  EXPECT_EQ(win::RegExportText(win::HKEY_LOCAL_MACHINE, "SOFTWARE"), before);
}

TEST_F(InstalledAppsTest, AnExistingDataProductKeyIsNeitherChangedNorDeleted) {
  App("quor.exe", "C:\\Program Files\\Quorlex");
  const char* key = "SOFTWARE\\KZM\\Selected Quorlex Data\\InstallDefaults";
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "Other", "kept");
  const std::string before = win::RegExportText(win::HKEY_LOCAL_MACHINE, "SOFTWARE");
  info.BuildInstalledApplications(false);
  EXPECT_EQ(win::RegExportText(win::HKEY_LOCAL_MACHINE, "SOFTWARE"), before);
}

TEST_F(InstalledAppsTest, RegisteredInProcessServersInLowerCase) {
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "KZM.One\\CLSID", "", "{A}");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", "", "C:\\Program Files\\KZM\\One.DLL");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "KZM.Local\\CLSID", "", "{B}");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "CLSID\\{B}\\LocalServer32", "", "C:\\x.exe");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "KZM.NoClass", "", "x");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "KZM.Quoted\\CLSID", "", "{C}");
  win::RegWriteString(win::HKEY_CLASSES_ROOT, "CLSID\\{C}\\LocalServer32", "", "\"C:\\Program Files\\Q.exe\" /Automation");
  std::vector<std::string> list;
  info.CollectComRegistrations(list);
  // HKEY_CLASSES_ROOT lists its keys in name order.
  EXPECT_EQ(list, (std::vector<std::string>{"c:\\x.exe", "c:\\program files\\kzm\\one.dll", "c:\\program files\\q.exe"}));
}

}  // namespace
}  // namespace sysinfo
