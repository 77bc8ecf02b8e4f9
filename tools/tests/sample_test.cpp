// The sample installation: its registry files import cleanly, and after kitra-setup --sample every
// catalogue parses, the catalogue order names existing pictures, every installed product year's
// template folder exists and holds the templates its catalogue lists.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace fs = std::filesystem;

namespace {

// Windows folder that the catalogue paths below start from; it ends in a backslash so names append
// directly.
constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";

// Takes only the .reg files directly in the source tree's sample/registry folder, in the directory
// iterator's unspecified order.
std::vector<fs::path> RegistryFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(KITRA_SOURCE_DIR) / "sample" / "registry"))
    if (e.path().extension() == ".reg") files.push_back(e.path());
  return files;
}

// All files import in turn into one fresh prefix. A failing file is reported with the importer's
// error, and the remaining files are still tried.
TEST(SampleRegistryFiles, EachImportsWithoutError) {
  testing_support::TempPrefix prefix;
  std::vector<fs::path> files = RegistryFiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    std::string error;
    EXPECT_TRUE(win::RegImportFile(f.string(), &error)) << f << ": " << error;
  }
}

// One product year as found in the registry. hive holds the label "HKCU" or "HKLM", which is
// mapped back to a key where it is used, and appPath stays empty without an AppPath2.
struct Year {
  std::string hive, family, product, year, appPath;
};

class SampleInstallTest : public ::testing::Test {
 protected:
  // Each test of the fixture starts from its own prefix with setup already run; a failed setup
  // ends the test before its body.
  void SetUp() override {
    // The sample itself is checked below.
    ASSERT_TRUE(prefix.runSetup(true));
  }

  // Uses EXPECT rather than ASSERT, so a parse failure is recorded with its reason, but the
  // document is still returned and the test goes on.
  static xml::Document Load(const std::string& windowsPath) {
    xml::Document doc(xml::SelectionLanguage::XPath);
    EXPECT_TRUE(doc.load(windowsPath)) << windowsPath << ": " << doc.parseError().reason;
    return doc;
  }

  // Every product year of both families in both hives, with its "AppPath2" when it has one.
  static std::vector<Year> Years() {
    std::vector<Year> out;
    for (auto [hive, name] : {std::pair{win::HKEY_CURRENT_USER, "HKCU"}, std::pair{win::HKEY_LOCAL_MACHINE, "HKLM"}})
      for (const char* family : {"Yarbel", "Velmora"}) {
        std::string familyKey = std::string("Software\\KZM\\") + family;
        // Enumerates the sub-key names at both levels, so every product and year present is found
        // without a fixed list.
        for (const std::string& product : win::RegSubKeyNames(hive, familyKey))
          for (const std::string& year : win::RegSubKeyNames(hive, familyKey + "\\" + product)) {
            Year y{name, family, product, year, ""};
            // A missing value leaves appPath empty, which the test below takes as registered but
            // not installed.
            win::RegReadString(hive, familyKey + "\\" + product + "\\" + year + "\\InstallDefaults", "AppPath2",
                               &y.appPath);
            out.push_back(y);
          }
      }
    return out;
  }

  testing_support::TempPrefix prefix;
};

TEST_F(SampleInstallTest, CataloguesParse) {
  xml::Document order = Load(std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  xml::Node root = order.documentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.nodeName(), "KZMTree");
  ASSERT_TRUE(root.getAttribute("Version"));
  // std::stol throws on a non-numeric Version, and gtest reports that as a failure.
  EXPECT_GT(std::stol(*root.getAttribute("Version")), 0);
  xml::NodeList groups = order.selectNodes("//ProductTreeGroup");
  // Needs at least two groups, so the uniqueness check below compares more than one title.
  ASSERT_GT(groups.length(), 1);
  std::set<std::string> titles;
  for (long i = 0; i < groups.length(); ++i) {
    xml::Node g = groups.item(i);
    for (const char* a : {"TreeTitle", "TreeTitleShort", "IconLarge", "IconSmall"})
      ASSERT_TRUE(g.getAttribute(a)) << a;
    EXPECT_TRUE(titles.insert(*g.getAttribute("TreeTitle")).second) << "group titles are node keys";
    for (const char* a : {"IconLarge", "IconSmall"})
      EXPECT_TRUE(fs::exists(prefix.host(std::string(kAddIns) + "Images\\" + *g.getAttribute(a))))
          << *g.getAttribute(a);
  }
  // Both brands see at least one group.
  EXPECT_GT(order.selectNodes("//Acronymn[not(@companyID)]").length(), 0);
  EXPECT_GT(order.selectNodes("//Acronymn[@companyID='ZMR']").length(), 0);

  xml::Document library = Load(std::string(kAddIns) + "TreeData\\KZM Library.xml");
  EXPECT_GT(library.selectNodes("/Library/Product").length(), 0);
  xml::Document engagements = Load(std::string(kAddIns) + "TreeData\\KZM_Engagement.xml");
  EXPECT_GT(engagements.selectNodes("/root/engagement[@path and @year]").length(), 0);
  xml::Document vqn = Load(std::string(kAddIns) + "TreeData\\VQNXML.xml");
  EXPECT_EQ(vqn.selectNodes("/VQNInformation[@group]").length(), 1);
  long libraries = vqn.selectNodes("/VQNInformation/Product[name and ID and title and rdfExt and template]").length();
  EXPECT_GT(libraries, 0);
  // Expects between one and four libraries, each entry having all five child elements.
  EXPECT_LE(libraries, 4);

  for (const char* captions : {"Images\\xmlCaptions.xml", "ZMR\\xmlCaptions.xml"}) {
    xml::Document doc = Load(std::string(kAddIns) + captions);
    EXPECT_FALSE(doc.selectSingleNode("Captions/TemplateTreeCaptions/DialogTitle").text().empty());
    // Pairs numbered from 1 without gaps, each with its replacement.
    int pairs = 0;
    while (doc.selectSingleNode("Captions/Rebrand/Find" + std::to_string(pairs + 1))) {
      EXPECT_TRUE(doc.selectSingleNode("Captions/Rebrand/Replace" + std::to_string(pairs + 1))) << pairs + 1;
      ++pairs;
    }
    EXPECT_GT(pairs, 0) << captions;
    // The loop stopped at the first missing FindN, so a Find two numbers on reveals a gap: with
    // Find1, Find2 and Find4, the count stops at 2 and Find4 fails here.
    EXPECT_FALSE(doc.selectSingleNode("Captions/Rebrand/Find" + std::to_string(pairs + 2)));
  }
  EXPECT_TRUE(fs::is_regular_file(prefix.host(std::string(kAddIns) + "ZMR\\Installed.txt")));

  xml::Document field = Load(std::string(kAddIns) + "KzmFieldData.xml");
  // The field data file is installed with these values empty.
  EXPECT_EQ(field.selectSingleNode("root/ClientName").text(), "");
  EXPECT_EQ(field.selectSingleNode("root/BalanceSheetDate").text(), "");
}

// Titles and catalogue order are checked for every registered year; folders and templates are
// checked only for years with an AppPath2.
TEST_F(SampleInstallTest, EveryInstalledYearHasItsTemplates) {
  std::vector<Year> years = Years();
  std::set<std::string> hives, families;
  int ownCatalogues = 0, installed = 0;
  xml::Document shared = Load(std::string(kAddIns) + "TreeData\\KZM Library.xml");
  xml::Document order = Load(std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  std::map<std::string, int> yearsOfProduct;
  for (const Year& y : years) {
    hives.insert(y.hive);
    families.insert(y.family);
    std::string familyKey = "Software\\KZM\\" + y.family + "\\" + y.product;
    std::string title;
    EXPECT_TRUE(win::RegReadString(y.hive == "HKCU" ? win::HKEY_CURRENT_USER : win::HKEY_LOCAL_MACHINE, familyKey,
                                   "Title", &title) &&
                !title.empty())
        << familyKey;
    // Every product key stands in the catalogue order.
    EXPECT_TRUE(order.selectSingleNode("//Acronymn[normalize-space(.)=$k]", {{"k", y.product}})) << y.product;
    if (y.appPath.empty()) continue;  // registered, not installed
    ++installed;
    ++yearsOfProduct[y.product];
    SCOPED_TRACE(y.hive + "\\" + familyKey + "\\" + y.year);
    // AppPath2 must end in a backslash because file names are appended to it directly, as in
    // appPath + "KZM Library.xml".
    ASSERT_EQ(y.appPath.back(), '\\');
    ASSERT_TRUE(fs::is_directory(prefix.host(y.appPath))) << y.appPath;

    std::string own = y.appPath + "KZM Library.xml";
    xml::Document ownDoc(xml::SelectionLanguage::XPath);
    bool hasOwn = fs::exists(prefix.host(own));
    if (hasOwn) {
      ++ownCatalogues;
      ownDoc = Load(own);
    }
    // A year's own catalogue in its folder takes the place of the shared one; the sample must have
    // exactly one such year.
    const xml::Document& catalogue = hasOwn ? ownDoc : shared;
    xml::NodeList products =
        catalogue.selectNodes("/Library/Product[@Acronym=$a and @Year=$y]", {{"a", y.product}, {"y", y.year}});
    // Exactly one product entry per acronym and year; none or two fail here.
    ASSERT_EQ(products.length(), 1);
    ASSERT_TRUE(products.item(0).getAttribute("Guid"));
    xml::NodeList files = products.item(0).selectNodes(".//Document/File");
    ASSERT_GT(files.length(), 0);
    // File names in the catalogue are relative to the year's folder.
    for (long i = 0; i < files.length(); ++i)
      EXPECT_TRUE(fs::is_regular_file(prefix.host(y.appPath + files.item(i).text()))) << files.item(i).text();
    // Template IDs are stored in lower case: the new-document list server lower-cases the request's.
    xml::NodeList ids = products.item(0).selectNodes(".//Document/@DocID");
    for (long i = 0; i < ids.length(); ++i) {
      std::string id = ids.item(i).text(), lower = id;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(id, lower);
    }
  }
  // The sample must cover both hives, both families, at least six installed years and one own
  // catalogue, and install some product for more than one year.
  EXPECT_EQ(hives, (std::set<std::string>{"HKCU", "HKLM"}));
  EXPECT_EQ(families, (std::set<std::string>{"Velmora", "Yarbel"}));
  EXPECT_GE(installed, 6);
  EXPECT_EQ(ownCatalogues, 1);
  bool severalYears = false;
  for (const auto& [product, n] : yearsOfProduct) severalYears = severalYears || n > 1;
  EXPECT_TRUE(severalYears);
}

// //@Guid gathers Guid attributes on any element of the shared catalogue, so two elements of any
// kind must not share one; more than ten must exist.
TEST_F(SampleInstallTest, CatalogueGuidsAreUnique) {
  xml::Document shared = Load(std::string(kAddIns) + "TreeData\\KZM Library.xml");
  xml::NodeList guids = shared.selectNodes("//@Guid");
  std::set<std::string> seen;
  for (long i = 0; i < guids.length(); ++i) EXPECT_TRUE(seen.insert(guids.item(i).text()).second) << guids.item(i).text();
  EXPECT_GT(seen.size(), 10u);
}

}  // namespace

// Each ProgID leads through its CLSID to InprocServer32, whose default value (the empty name) must
// be the installed library. Six distinct CLSIDs means no two ProgIDs share a class entry.
TEST_F(SampleInstallTest, SystemClassesAreInstalledAndEachRegisteredOnItsOwn) {
  const std::string library = "C:\\windows\\system32\\kitrasyscom.dll";
  EXPECT_TRUE(std::filesystem::exists(prefix.host(library)));
  std::set<std::string> clsids;
  for (const char* progId : {"MSXML2.DOMDocument.5.0", "MSXML2.DOMDocument.4.0", "MSXML2.DOMDocument.3.0",
                             "MSXML2.DOMDocument.2.6", "MSXML2.DOMDocument", "Scripting.FileSystemObject"}) {
    std::string clsid, server;
    ASSERT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID", "", &clsid)) << progId;
    EXPECT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", &server));
    EXPECT_EQ(server, library) << progId;
    clsids.insert(clsid);
  }
  EXPECT_EQ(clsids.size(), 6u);
}
