// The latest-version report: the page for registry fixtures and the sample installation, for the
// default and the sister brand; the file in the temporary folder and the shell's "open" of it; the
// registry routines behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/basKZMKitra.h"
#include "shared/branding.h"
#include "support/app_fixture.h"
#include "testing/temp_prefix.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shellexec.h"

namespace {

// Every expected page starts with this fixed text, up to the Yarbel family's header row with its
// empty version cell.
const std::string kHead =
    "<html><title>Latest Version Report</title><body><p align=center><b>Latest Version Report</b></p><table><tr>"
    "<th>Installed Product Name</th><th>Latest Version</th></tr><tr/><tr><td><b>Yarbel</b></td><td/></tr>";
// The Velmora header row is written even when Yarbel contributes no rows, as the missing-families
// test shows.
const std::string kSecondFamily = "<tr/><tr><td><b>Ombrel</b></td><td/></tr>";
// Only the default brand's page carries this note; the sister-brand page goes straight from the
// table to kTail.
const std::string kNote = "<p><b>Note: Products not updated since 2003 will not be listed.<b></p>";
const std::string kTail = "</body></html>";
// This row means a family key exists but none of its products match the brand; a family key that
// is missing entirely yields no row at all.
const std::string kNoProducts = "<tr><td>There are no products installed in this category.</td></tr>";

// Title and version are inserted without escaping, so expected rows carry registry text verbatim,
// markup included.
std::string Row(const std::string& title, const std::string& version) {
  return "<tr><td>" + title + "</td><td>" + version + "</td></tr>";
}

// Yarbel: years by code point with sub-keys that are no years, products of both brands, titles that
// sort ignoring case, a product without years, markup in the registry texts. Velmora: only a product
// of the sister brand.
const char* kRecords = R"R(REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit]
"Title"="Audit Programs"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\2005\CurrentVersion]
@="2005.01.0001"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\2010\CurrentVersion]
@="2010.02.0007"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\2006\CurrentVersion]
@="2006.01.0003"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\InstallDefaults]
"AppPath2"="C:\\x\\"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\CurrentVersion]
@="not a year"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Audit\1999\CurrentVersion]
@="1999"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Zeta]
"Title"="beta"
"KZM_Company_Acronym"="KZM"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Zeta\2007\CurrentVersion]
@="2007.1"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Alpha]
"Title"="Alpha"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Alpha\2004\CurrentVersion]
@="2004.3"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\NoYears]
"Title"="No Years"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\NoYears\InstallDefaults]
"AppPath2"="C:\\y\\"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Markup]
"Title"="Tax & <b>Review</b>"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Markup\2008\CurrentVersion]
@="2008 \"<beta>\""
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Sister]
"Title"="Sister Workpapers"
"KZM_Company_Acronym"="ZMR"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\Sister\2007\CurrentVersion]
@="2007.5"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\LowerSister]
"Title"="lower"
"KZM_Company_Acronym"="zmr"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Yarbel\LowerSister\2007\CurrentVersion]
@="2007.6"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Velmora\Planning]
"Title"="Planning Aids"
"KZM_Company_Acronym"="ZMR"
[HKEY_LOCAL_MACHINE\SOFTWARE\KZM\Velmora\Planning\2009\CurrentVersion]
@=dword:00000024
)R";

// Every test starts on the default brand, and the env var points shell-open requests at a log file
// inside the temporary prefix, so each test reads its own requests back from that log.
class VersionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    basBranding::SetCompanyID("KZM");
    log = prefix.dir() + "/shell-open.log";
    setenv("KITRA_SHELL_OPEN_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KITRA_SHELL_OPEN_LOG");
    // Company ID is reset here as well because some tests switch to ZMR mid-test.
    basBranding::SetCompanyID("KZM");
  }
  void Import(const std::string& text) {
    std::string error;
    // ASSERT inside a void helper only returns from the helper, so a failed import is reported but
    // the calling test keeps running.
    ASSERT_TRUE(win::RegImportText(text, &error)) << error;
  }
  // Plain concatenation, so this relies on GetTempPath returning a path ending in a separator.
  static std::string ReportPath() { return win::GetTempPath() + "VersionReport.htm"; }
  static std::string Page() {
    std::string data;
    return win::ReadFileBytes(ReportPath(), &data) ? data : "<none>";
  }
  testing_support::TempPrefix prefix;
  std::string log;
};

// Audit's year keys 2005, 2010, 2006 and 1999 give 2010.02.0007, and its non-year sub-keys are
// ignored. Rows sort case-insensitively (Alpha, Audit, beta…). Sister and LowerSister drop out,
// Velmora has only a ZMR product, and the page ends in CRLF.
TEST_F(VersionReport, TheDefaultBrandsPageByteForByte) {
  Import(kRecords);
  basKZMKitra::ShowLatestVersionReport();
  const std::string yarbel = Row("Alpha", "2004.3") + Row("Audit Programs", "2010.02.0007") + Row("beta", "2007.1") +
                             Row("No Years", "") + Row("Tax & <b>Review</b>", "2008 \"<beta>\"");  // unescaped
  EXPECT_EQ(kHead + yarbel + kSecondFamily + kNoProducts + "</table>" + kNote + kTail + "\r\n", Page());

  // One open request is expected, for the report file in the temp folder, shown maximized; the
  // owner is 0 because this fixture creates no main window.
  auto opened = win::ReadShellOpenRequests(log);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("open", opened[0].verb);
  EXPECT_EQ(ReportPath(), opened[0].file);
  EXPECT_EQ(win::GetTempPath(), opened[0].directory);
  EXPECT_EQ(ui::SW_SHOWMAXIMIZED, opened[0].showCmd);
  EXPECT_EQ(0u, opened[0].owner) << "no main window";
}

// LowerSister's acronym "zmr" does not match "ZMR", so the brand comparison is case-sensitive.
// Planning's dword 24 hex prints as decimal 36.
TEST_F(VersionReport, TheSisterBrandListsOnlyItsOwnProductsAndHasNoNote) {
  Import(kRecords);
  basBranding::SetCompanyID("ZMR");
  basKZMKitra::ShowLatestVersionReport();
  EXPECT_EQ(kHead + Row("Sister Workpapers", "2007.5") + kSecondFamily + Row("Planning Aids", "36") + "</table>" +
                kTail + "\r\n",
            Page())
      << "the company is compared exactly; a number value shows as its digits";
}

TEST_F(VersionReport, MissingFamiliesGiveNoRowsAndARunReplacesTheFile) {
  // The file is pre-filled with 5000 bytes, so a report shorter than that would leave trailing x's
  // if it were written over the old file instead of replacing it.
  win::WriteFileBytes(ReportPath(), std::string(5000, 'x'));
  basKZMKitra::ShowLatestVersionReport();
  EXPECT_EQ(kHead + kSecondFamily + "</table>" + kNote + kTail + "\r\n", Page());
  Import("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Velmora]\n");
  // BuildVersionRows takes its family name by non-const reference, hence the named locals.
  std::string velmora = "Velmora", yarbel = "Yarbel";
  EXPECT_EQ(kNoProducts, basKZMKitra::BuildVersionRows(velmora)) << "a family key without products";
  EXPECT_EQ("", basKZMKitra::BuildVersionRows(yarbel));
}

// The sample registry file comes from the source tree, and brand filtering is checked both ways on
// it. After switching to ZMR, Yarbel still has a key but no ZMR products, so it yields
// kNoProducts.
TEST_F(VersionReport, TheSampleInstallation) {
  std::string error;
  ASSERT_TRUE(win::RegImportFile(
      (std::filesystem::path(KITRA_SOURCE_DIR) / "sample" / "registry" / "10-machine.reg").string(), &error))
      << error;
  std::string yarbel = "Yarbel", velmora = "Velmora";
  const std::string kzmYarbel = basKZMKitra::BuildVersionRows(yarbel);
  EXPECT_NE(std::string::npos, kzmYarbel.find("<tr><td>KZM's Audit Workpapers</td><td>")) << kzmYarbel;
  EXPECT_EQ(std::string::npos, basKZMKitra::BuildVersionRows(velmora).find("ZMR Planning Aids"));
  basBranding::SetCompanyID("ZMR");
  EXPECT_NE(std::string::npos, basKZMKitra::BuildVersionRows(velmora).find("<tr><td>ZMR Planning Aids</td><td>"));
  EXPECT_EQ(kNoProducts, basKZMKitra::BuildVersionRows(yarbel));
}

TEST_F(VersionReport, RegistryRoutines) {
  Import(R"R(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\KZM\Probe]
@="default"
"Text"="abc"
"Number"=dword:0000002a
"Bytes"=hex:01,02
"Expand"=hex(2):25,00
"Bare"=hex(1):61,62
"Empty"=hex(1):
[HKEY_LOCAL_MACHINE\Software\KZM\Probe\b]
[HKEY_LOCAL_MACHINE\Software\KZM\Probe\A]
)R");
  // An empty value name reads the key's default value. A dword comes back as decimal (2a hex gives
  // 42), and binary data, a missing value or a missing key all give "".
  EXPECT_EQ("default", basKZMKitra::ReadMachineValue("Probe", ""));
  EXPECT_EQ("abc", basKZMKitra::ReadMachineValue("Probe", "Text"));
  EXPECT_EQ("42", basKZMKitra::ReadMachineValue("Probe", "Number"));
  EXPECT_EQ("", basKZMKitra::ReadMachineValue("Probe", "Bytes"));
  EXPECT_EQ("", basKZMKitra::ReadMachineValue("Probe", "Missing"));
  EXPECT_EQ("", basKZMKitra::ReadMachineValue("NoSuchKey", "Text"));

  // The key is opened directly so the lower-level routines can be called with a raw handle.
  win::HKEY key = 0;
  ASSERT_EQ(0, win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Probe", 0, win::KEY_READ, &key));
  // Status 0 means the value was read; -1 means an unsupported type, binary or expandable string
  // here; 2 means no such value.
  struct Case {
    const char* name;
    std::int32_t status;
    com::Variant value;
  } cases[] = {
      {"Text", 0, com::Variant("abc")},  {"Number", 0, com::Variant(42)},
      {"Bare", 0, com::Variant("ab")},   // a string stored without its NUL keeps its last character
      {"Empty", 0, com::Variant("")},    // an empty string without any NUL
      {"Bytes", -1, com::Variant()},     {"Expand", -1, com::Variant()},
      {"Missing", 2, com::Variant()},
  };
  for (const Case& c : cases) {
    com::Variant value;
    EXPECT_EQ(c.status, basKZMKitra::QueryRegValue(key, c.name, value)) << c.name;
    EXPECT_EQ(c.value.Type(), value.Type()) << c.name;
    // An empty expected variant means only the type is checked, since there is no value to
    // compare.
    if (!c.value.IsEmpty()) {
      EXPECT_EQ(c.value.ToString(), value.ToString()) << c.name;
    }
  }

  // Sentinel starting values show that the call overwrites both outputs.
  std::string name = "unchanged";
  std::int32_t length = -1;
  // Index 0 yields "A" and index 1 yields "b", even though b was imported first; length is the
  // name's character count.
  EXPECT_EQ(0, basKZMKitra::EnumSubKeyName(key, 0, name, length));
  EXPECT_EQ("A", name);
  EXPECT_EQ(1, length);
  EXPECT_EQ(0, basKZMKitra::EnumSubKeyName(key, 1, name, length));
  EXPECT_EQ("b", name);
  // 259 is returned once the index passes the last sub-key.
  EXPECT_EQ(259, basKZMKitra::EnumSubKeyName(key, 2, name, length));
  win::RegCloseKey(key);
  // Enumerating through the closed handle must fail with some nonzero status.
  EXPECT_NE(0, basKZMKitra::EnumSubKeyName(key, 0, name, length)) << "a closed key";
}

// Under AppFixture a main window exists, so the shell-open request should name it as the owner
// instead of 0.
class VersionReportWithMainWindow : public app_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // prefix here is AppFixture's member; the log is set up exactly as in VersionReport.
    log = prefix.dir() + "/shell-open.log";
    setenv("KITRA_SHELL_OPEN_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KITRA_SHELL_OPEN_LOG");
    AppFixture::TearDown();
  }
  std::string log;
};

TEST_F(VersionReportWithMainWindow, TheMainWindowOwnsTheOpenedReport) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  basKZMKitra::ShowLatestVersionReport();
  auto opened = win::ReadShellOpenRequests(log);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(w.hWnd(), opened[0].owner);
}

}  // namespace
