// The product status from registry fixtures and catalogue orders, the choice of the catalogue order
// copy and the nested registry search.
#include "app/clsKZMProductStatus.h"
#include "app/KZMTreeSelector.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/branding.h"
#include "support/sample_install.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace {

// Windows path of the add-ins folder; prefix.host maps it to a real file in the temporary prefix.
constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";

// Catalogue order: one group holding a nested group before its own product, a group of three
// products, a product qualified for the second company inside an outer group's nested group, and a
// group whose only product is qualified for the first company.
const char* kOrder = R"(<?xml version="1.0"?>
<KZMTree Version="3">
  <ProductTreeGroup TreeTitle="Yarbel" TreeTitleShort="Workpapers" IconLarge="Y32.ico" IconSmall="Y16.ico">
    <Acronymn numProdClassID="11" Name="Audit">YarbelAudit</Acronymn>
    <ProductTreeGroup TreeTitle="Tax" TreeTitleShort="Tax" IconLarge="T32.ico" IconSmall="T16.ico">
      <Acronymn numProdClassID="12" Name="Tax">YarbelTax</Acronymn>
    </ProductTreeGroup>
  </ProductTreeGroup>
  <ProductTreeGroup TreeTitle="Disclosure Libraries" TreeTitleShort="Disc" IconLarge="D32.ico" IconSmall="D16.ico">
    <Acronymn numProdClassID="31" Name="Library">VantrelLibrary</Acronymn>
    <Acronymn numProdClassID="32" Name="Other">xVantrelOther</Acronymn>
    <Acronymn numProdClassID="33" Name="Case">vantrelCase</Acronymn>
  </ProductTreeGroup>
  <ProductTreeGroup TreeTitle="Outer" TreeTitleShort="Outer" IconLarge="O32.ico" IconSmall="O16.ico">
    <ProductTreeGroup TreeTitle="ZMR Planning" TreeTitleShort="Plan" IconLarge="P32.ico" IconSmall="P16.ico">
      <Acronymn companyID="ZMR" numProdClassID="51" Name="Planning">ZMRPlanning</Acronymn>
    </ProductTreeGroup>
  </ProductTreeGroup>
  <ProductTreeGroup TreeTitle="KZM Only" TreeTitleShort="K" IconLarge="K32.ico" IconSmall="K16.ico">
    <Acronymn companyID="KZM" numProdClassID="61" Name="Old">OldStyle</Acronymn>
  </ProductTreeGroup>
</KZMTree>
)";

// Registry records for both hives. They include years with and without AppPath2, a non-numeric
// year, titles and paths with padding, a key whose name differs only by a suffix and letter case,
// a title full of markup characters, and an older layout with InstallDefaults and CurrentVersion
// directly under the product.
const char* kRecords = R"R(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\YarbelAudit]
"Title"="  Audit Workpapers  "
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\YarbelAudit\2006\InstallDefaults]
"AppPath2"="C:\\KZM\\Audit\\2006\\ "
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\YarbelAudit\2010\InstallDefaults]
"Other"="x"
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\YarbelAudit\Beta\InstallDefaults]
"AppPath2"="C:\\KZM\\Audit\\Beta\\"
[HKEY_CURRENT_USER\Software\KZM\Yarbel\YarbelAudit]
"Title"="Audit (user)"
[HKEY_CURRENT_USER\Software\KZM\Yarbel\YarbelAudit\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Audit\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\yarbelaudit2]
"Title"="not the product"
[HKEY_CURRENT_USER\Software\KZM\Yarbel\YarbelTax\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Tax\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Velmora\VantrelLibrary]
"Title"="Library ]]> \"quoted\" & <b>"
[HKEY_LOCAL_MACHINE\Software\KZM\Velmora\VantrelLibrary\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Library\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Velmora\xVantrelOther\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Other\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Velmora\vantrelCase\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Case\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Velmora\ZMRPlanning\2007\InstallDefaults]
"AppPath2"="C:\\KZM\\Plan\\2007\\"
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\OldStyle\InstallDefaults]
"AppPath2"="C:\\KZM\\Old\\ "
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\OldStyle\CurrentVersion]
@="2002.1"
)R";

class ProductStatus : public ::testing::Test {
 protected:
  // Copies the common library into the add-ins folder, clears the company ID, and empties
  // g_VQNProducts, which otherwise keeps growing across scans.
  ProductStatus() {
    std::filesystem::path lib = prefix.host(std::string(kAddIns) + "KZMCommonLib.dll");
    std::filesystem::create_directories(lib.parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib,
                               std::filesystem::copy_options::overwrite_existing);
    basBranding::SetCompanyID("");
    clsKZMProductStatusImpl::g_VQNProducts().clear();
  }
  ~ProductStatus() override { basBranding::SetCompanyID(""); }

  void Write(const std::string& windowsPath, const std::string& data) {
    prefix.writeHostFile(prefix.host(windowsPath), data);
  }
  // Writes the order to TreeData\TreeOrder.xml under the add-ins folder, then imports the records;
  // an import error stops the test.
  void Install(const char* order = kOrder, const char* records = kRecords) {
    Write(std::string(kAddIns) + "TreeData\\TreeOrder.xml", order);
    std::string error;
    ASSERT_TRUE(win::RegImportText(records, &error)) << error;
  }
  // Runs one scan, keeps the raw text in text for exact-string checks, and parses it with XPath
  // selection.
  xml::Document Status(bool vraxOnly = false, bool allProducts = false) {
    text = clsKZMProductStatus().sGetProductStatusXML(vraxOnly, allProducts);
    xml::Document doc(xml::SelectionLanguage::XPath);
    EXPECT_TRUE(doc.loadXML(text)) << doc.parseError().reason << "\n" << text;
    return doc;
  }
  // "key year installed latest path" of every node below the group, in order.
  static std::vector<std::string> Nodes(const xml::Document& doc, const std::string& group) {
    std::vector<std::string> out;
    // $t binds the group title, so titles with quotes need no escaping.
    xml::NodeList nodes = doc.selectNodes("//ProductGroup[Title=$t]/ProductRegistryNode", {{"t", group}});
    for (long i = 0; i < nodes.length(); ++i) {
      xml::Node n = nodes.item(i);
      out.push_back(n.selectSingleNode("ProductKey").text() + " " + *n.getAttribute("Version") + " " +
                    *n.getAttribute("Installed") + " " + *n.getAttribute("LatestFlag") + " " +
                    n.selectSingleNode("TemplatePath").text());
    }
    return out;
  }
  // Every group title in document order, nested groups included.
  static std::vector<std::string> Groups(const xml::Document& doc) {
    std::vector<std::string> out;
    xml::NodeList g = doc.selectNodes("//ProductGroup/Title");
    for (long i = 0; i < g.length(); ++i) out.push_back(g.item(i).text());
    return out;
  }

  testing_support::TempPrefix prefix;
  std::string text;
};

// The user hive comes first, then the machine hive. The 2006 path loses its trailing space, "Beta"
// gives no node, and 2010 without AppPath2 is not installed and has an empty path. The latest flag
// goes to 2007 in the user hive and to 2010 in the machine hive. Each node's name is its own
// hive's title, trimmed.
TEST_F(ProductStatus, RegistryModeBothHivesYearsAndLatestFlag) {
  Install();
  xml::Document doc = Status();
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?><KZMMSOfficeProductsStatus><ProductGroup><Title>", 0),
            0u);
  // HKCU first; the non-numeric year gives no node; a year without AppPath2 is not installed; the
  // latest flag is per hive.
  EXPECT_EQ(Nodes(doc, "Yarbel"), (std::vector<std::string>{"YarbelAudit 2007 True True C:\\KZM\\Audit\\2007\\",
                                                             "YarbelAudit 2006 True False C:\\KZM\\Audit\\2006\\",
                                                             "YarbelAudit 2010 False True "}));
  EXPECT_EQ(doc.selectSingleNode("//ProductRegistryNode[@Version='2006' and ProductKey='YarbelAudit']/ProductName").text(), "Audit Workpapers");
  EXPECT_EQ(doc.selectSingleNode("//ProductRegistryNode[@Version='2007' and ProductKey='YarbelAudit']/ProductName").text(), "Audit (user)");
  // The nested group stands inside its parent, before the parent's products.
  xml::Node yarbel = doc.selectSingleNode("/KZMMSOfficeProductsStatus/ProductGroup[Title='Yarbel']");
  ASSERT_TRUE(yarbel);
  // Items 0 to 3 are Title, TitleShort, IconLarge and IconSmall, so the nested group is the fifth
  // child, ahead of the parent's product nodes.
  EXPECT_EQ(yarbel.childNodes().item(4).selectSingleNode("Title").text(), "Tax");
  EXPECT_EQ(Nodes(doc, "Tax"), (std::vector<std::string>{"YarbelTax 2007 True True C:\\KZM\\Tax\\2007\\"}));
}

TEST_F(ProductStatus, DisclosureFlagAndListAndEscapedValues) {
  Install();
  xml::Document doc = Status();
  // Escaped: the title with "]]>", quotes and markup survives as written.
  EXPECT_EQ(doc.selectSingleNode("//ProductRegistryNode[ProductKey='VantrelLibrary']/ProductName").text(),
            "Library ]]> \"quoted\" & <b>");
  // Only the key that differs in letter case gets a VQNType of False.
  for (auto [key, flag] : {std::pair{"VantrelLibrary", "True"}, std::pair{"xVantrelOther", "True"},
                           std::pair{"vantrelCase", "False"}})
    EXPECT_EQ(*doc.selectSingleNode("//ProductRegistryNode[ProductKey=$k]", {{"k", key}}).getAttribute("VQNType"),
              flag)
        << key;
  // Only one year/key pair from the disclosure group reaches g_VQNProducts, although two keys
  // carry a True flag.
  EXPECT_EQ(clsKZMProductStatusImpl::g_VQNProducts(),
            (std::vector<std::pair<std::string, std::string>>{{"2007", "VantrelLibrary"}}));
  Status();  // every scan appends again
  EXPECT_EQ(clsKZMProductStatusImpl::g_VQNProducts().size(), 2u);
}

// A node's text as written, with placeholder-like text in the values left as it is.
TEST_F(ProductStatus, ProductNodeTextKeepsPlaceholdersInValues) {
  Install(R"(<KZMTree><ProductTreeGroup TreeTitle="G" TreeTitleShort="G" IconLarge="l" IconSmall="s">
              <Acronymn numProdClassID="1" Name="P">P</Acronymn></ProductTreeGroup></KZMTree>)",
          R"R(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\P]
"Title"="?Node? ?YYYY? ?ProductName?"
[HKEY_LOCAL_MACHINE\Software\KZM\Yarbel\P\2007\InstallDefaults]
"AppPath2"="C:\\?latest?\\"
)R");
  Status();
  EXPECT_NE(text.find("<ProductGroup><Title><![CDATA[G]]></Title><TitleShort><![CDATA[G]]></TitleShort>"
                      "<IconLarge><![CDATA[l]]></IconLarge><IconSmall><![CDATA[s]]></IconSmall>"
                      "<ProductRegistryNode Version=\"2007\" Installed=\"True\" VQNType=\"False\" LatestFlag=\"True\" "
                      "numProdClassID=\"\"><ProductKey><![CDATA[P]]></ProductKey>"
                      "<ProductName><![CDATA[?Node? ?YYYY? ?ProductName?]]></ProductName>"
                      "<TemplatePath><![CDATA[C:\\?latest?\\]]></TemplatePath></ProductRegistryNode></ProductGroup>"),
            std::string::npos)
      << text;
}

// With the company ID cleared, the group qualified for the first company appears and the outer
// group does not. With the second company ID, only the outer group and its nested group appear,
// and the outer group qualifies through the nested group's product alone.
TEST_F(ProductStatus, CompanyQualification) {
  Install();
  EXPECT_EQ(Groups(Status()), (std::vector<std::string>{"Yarbel", "Tax", "Disclosure Libraries", "KZM Only"}));
  basBranding::SetCompanyID("ZMR");
  // Qualifies through a nested group's product only.
  xml::Document zmr = Status();
  EXPECT_EQ(Groups(zmr), (std::vector<std::string>{"Outer", "ZMR Planning"}));
  EXPECT_EQ(Nodes(zmr, "ZMR Planning"), (std::vector<std::string>{"ZMRPlanning 2007 True True C:\\KZM\\Plan\\2007\\"}));
}

// The older layout becomes year 2002 from the machine hive, and its path keeps the trailing space.
TEST_F(ProductStatus, OlderLayoutIsTheYear2002FromTheMachineHive) {
  Install();
  EXPECT_EQ(Nodes(Status(), "KZM Only"), (std::vector<std::string>{"OldStyle 2002 True True C:\\KZM\\Old\\ "}));
}

// vraxOnly reads no records for the workpaper group, while the disclosure group still has its
// three nodes.
TEST_F(ProductStatus, VraxOnlyReadsNoWorkpaperRecords) {
  Install();
  xml::Document doc = Status(true, false);
  EXPECT_TRUE(Nodes(doc, "Yarbel").empty());
  EXPECT_EQ(Nodes(doc, "Disclosure Libraries").size(), 3u);
}

// Catalogue mode lists a product only if it has a page under TreeData\HTML. Each such node gets
// year 2004, path N/A, the order's numProdClassID and the Name attribute as its product name.
TEST_F(ProductStatus, CatalogueModeListsProductsWithAPage) {
  Install();
  Write(std::string(kAddIns) + "TreeData\\HTML\\YarbelTax.htm", "<html/>");
  Write(std::string(kAddIns) + "TreeData\\HTML\\OldStyle.htm", "<html/>");
  xml::Document doc = Status(false, true);
  EXPECT_EQ(Nodes(doc, "Tax"), (std::vector<std::string>{"YarbelTax 2004 True True N/A"}));
  EXPECT_EQ(*doc.selectSingleNode("//ProductRegistryNode[ProductKey='YarbelTax']").getAttribute("numProdClassID"), "12");
  EXPECT_EQ(doc.selectSingleNode("//ProductRegistryNode[ProductKey='YarbelTax']/ProductName").text(), "Tax");
  EXPECT_TRUE(Nodes(doc, "Yarbel").empty());
  EXPECT_EQ(Nodes(doc, "KZM Only").size(), 1u);
}

// An order that does not parse gives an empty root element. A group without IconSmall raises a
// vb::Error.
TEST_F(ProductStatus, UnreadableOrderGivesNoGroupsAndAGroupWithoutAttributesRaises) {
  Write(std::string(kAddIns) + "TreeData\\TreeOrder.xml", "<KZMTree Version=\"1\"><broken");
  bool f = false;
  EXPECT_EQ(clsKZMProductStatus().sGetProductStatusXML(f, f),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><KZMMSOfficeProductsStatus></KZMMSOfficeProductsStatus>");
  Install("<KZMTree Version=\"1\"><ProductTreeGroup TreeTitle=\"A\" TreeTitleShort=\"A\" IconLarge=\"x\">"
          "<Acronymn>P</Acronymn></ProductTreeGroup></KZMTree>",
          "REGEDIT4\n");
  EXPECT_THROW(clsKZMProductStatus().sGetProductStatusXML(f, f), vb::Error);
}

TEST_F(ProductStatus, GetYRBInfo) {
  Install();
  clsKZMProductStatus s;
  bool installed = true;
  std::string path = "x";
  std::int32_t hive = static_cast<std::int32_t>(win::HKEY_LOCAL_MACHINE);
  // Results come back through installed, path and hive. The machine-hive 2006 record is found, and
  // its path is trimmed.
  s.GetYRBInfo("YarbelAudit", "Yarbel", "2006", installed, path, hive);
  EXPECT_TRUE(installed);
  EXPECT_EQ(path, "C:\\KZM\\Audit\\2006\\");  // trimmed
  // A year that exists only in the user hive is not found here, and the call clears the path.
  s.GetYRBInfo("YarbelAudit", "Yarbel", "2007", installed, path, hive);  // only in HKCU
  EXPECT_FALSE(installed);
  EXPECT_EQ(path, "");
  hive = static_cast<std::int32_t>(win::HKEY_CURRENT_USER);
  // Asking in the user hive for the older layout still reads the machine hive, and the path is not
  // trimmed.
  s.GetYRBInfo("OldStyle", "Yarbel", "2002", installed, path, hive);  // machine hive, not trimmed
  EXPECT_TRUE(installed);
  EXPECT_EQ(path, "C:\\KZM\\Old\\ ");
}

// The search runs only in the machine hive and fills values from index 1, resizing the vector to
// count + 1. It finds the older layout first, then 2006 and Beta; 2010 has no AppPath2 and is
// skipped. This search returns 259. The short hive name "HKLM" and a missing key both return -1
// and leave count unchanged.
TEST_F(ProductStatus, NestedKeyValuesDepthFirstFromIndexOne) {
  Install();
  clsKZMProductStatus s;
  std::vector<std::string> values;
  std::int32_t count = 0;
  EXPECT_EQ(s.nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Yarbel", "InstallDefaults", "AppPath2", values,
                                  count),
            259);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1], "C:\\KZM\\Old\\ ");
  EXPECT_EQ(values[2], "C:\\KZM\\Audit\\2006\\ ");
  EXPECT_EQ(values[3], "C:\\KZM\\Audit\\Beta\\");
  EXPECT_EQ(s.nGetNestedKeyValues("HKLM\\SOFTWARE\\KZM\\Yarbel", "InstallDefaults", "AppPath2", values, count), -1);
  EXPECT_EQ(s.nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\None", "InstallDefaults", "AppPath2", values,
                                  count),
            -1);
  EXPECT_EQ(count, 3);
}

// Each product path gets "\" added and "TreeOrder.xml" appended, and the copy with the highest
// numeric Version wins. The add-ins copy wins on a tie. "v9" counts as -1, a copy without Version
// is passed over, and with no copies at all the add-ins path is still returned.
TEST_F(ProductStatus, TreeOrderCopyChosenByVersion) {
  std::string records = "REGEDIT4\n";
  const char* folders[] = {"A", "B", "C", "D"};
  for (const char* f : folders)
    records += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Velmora\\P") + f +
               "\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\KZM\\\\" + f + "\"\n";
  std::string error;
  ASSERT_TRUE(win::RegImportText(records, &error)) << error;
  auto copy = [&](const std::string& folder, const std::string& root) {
    Write(folder + "TreeOrder.xml", "<?xml version=\"1.0\"?>" + root);
  };
  clsKZMProductStatus s;
  // Without any copy: still the add-ins folder's path.
  EXPECT_EQ(s.sGetTreeOrderXML(), std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  copy(std::string(kAddIns) + "TreeData\\", "<KZMTree Version=\"3\"/>");
  copy("C:\\KZM\\A\\", "<KZMTree Version=\"3\"/>");     // equal: the add-ins folder wins
  copy("C:\\KZM\\B\\", "<KZMTree Version=\"v9\"/>");    // not numeric: -1
  copy("C:\\KZM\\C\\", "<KZMTree/>");                   // no Version: passed over
  EXPECT_EQ(s.sGetTreeOrderXML(), std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  copy("C:\\KZM\\D\\", "<KZMTree Version=\"4\"/>");
  EXPECT_EQ(s.sGetTreeOrderXML(), "C:\\KZM\\D\\TreeOrder.xml");  // one backslash added
}

// On the sample installation, two audit years are installed and one is not. The second company ID
// sees only its planning group.
TEST_F(ProductStatus, SampleInstallation) {
  app_test::InstallSample(prefix);
  EXPECT_EQ(clsKZMProductStatus().sGetTreeOrderXML(), std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  xml::Document kzm = Status();
  EXPECT_EQ(Groups(kzm),
            (std::vector<std::string>{"Yarbel", "Tax Workpapers", "Disclosure Libraries", "Practice Aids"}));
  EXPECT_EQ(Nodes(kzm, "Tax Workpapers"),
            (std::vector<std::string>{"YarbelTax 2007 True True C:\\Program Files\\KZM\\YarbelTax\\2007\\"}));
  EXPECT_EQ(kzm.selectNodes("//ProductRegistryNode[ProductKey='YarbelAudit' and @Installed='True']").length(), 2);
  EXPECT_EQ(kzm.selectNodes("//ProductRegistryNode[ProductKey='YarbelAudit' and @Installed='False']").length(), 1);
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ(Groups(Status()), (std::vector<std::string>{"ZMR Planning"}));
}

// When the tree order server library is present, its order replaces every file copy: the groups
// come from it, and sGetTreeOrderXML names another TreeOrder.xml whose Version is 99.
TEST_F(ProductStatus, TreeOrderServerTakesThePlaceOfEveryCopy) {
  Install();
  std::filesystem::copy_file(testing_support::BuildPath("tools/libQuendrixStandin.so"),
                             prefix.host(std::string(kAddIns) + "Quendrix.dll"));
  xml::Document doc = Status();
  EXPECT_EQ(Groups(doc), (std::vector<std::string>{"Server Group"}));
  EXPECT_EQ(Nodes(doc, "Server Group").size(), 3u);
  std::string path = clsKZMProductStatus().sGetTreeOrderXML();
  EXPECT_NE(path, std::string(kAddIns) + "TreeData\\TreeOrder.xml");
  EXPECT_EQ(path.substr(path.size() - 14), "\\TreeOrder.xml");
  xml::Document saved(xml::SelectionLanguage::XPath);
  ASSERT_TRUE(saved.load(path));
  EXPECT_EQ(*saved.selectSingleNode("/KZMTree").getAttribute("Version"), "99");
}

// The public class: by-reference results reach a late-bound caller.
TEST_F(ProductStatus, LateBoundMembersHandBackTheirResults) {
  Install();
  com::Object o = KZMKitraClasses::NewProductStatusObject();
  bool vraxOnly = true, allProducts = false;
  std::string xmlText = o.Call("sGetProductStatusXML", com::ByRef(vraxOnly), com::ByRef(allProducts)).ToString();
  EXPECT_NE(std::string::npos, xmlText.find("VantrelLibrary"));
  EXPECT_EQ(std::string::npos, xmlText.find("YarbelAudit"));

  bool installed = false;
  std::string appPath;
  std::int32_t hive = static_cast<std::int32_t>(win::HKEY_CURRENT_USER);
  o.Call("GetYRBInfo", "YarbelAudit", "Yarbel", "2007", com::ByRef(installed), com::ByRef(appPath), com::ByRef(hive));
  EXPECT_TRUE(installed);
  EXPECT_EQ("C:\\KZM\\Audit\\2007\\", appPath);

  com::Variant values;
  com::Variant count = com::Variant::Long(0);
  EXPECT_EQ(259, o.Call("nGetNestedKeyValues", "HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Velmora", "InstallDefaults",
                        "AppPath2", com::Arg::Ref(values), com::Arg::Ref(count))
                     .ToLong());
  // The search finds four disclosure records; the array's upper bound equals count, and index 0 is
  // unused.
  EXPECT_EQ(4, count.ToLong());
  ASSERT_TRUE(values.IsArray());
  EXPECT_EQ(4, values.ArrayRef().UBound());
  EXPECT_EQ("C:\\KZM\\Library\\2007\\", values.ArrayRef().At({2}).ToString());
  EXPECT_NE(std::string::npos, o.Call("sGetTreeOrderXML").ToString().find("TreeOrder.xml"));
}

}  // namespace
