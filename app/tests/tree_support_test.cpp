// The tree and the list bar built from the product status and the library catalogues: the sample
// installation, the current-only view, pruning, node keys and lookup, hostile product keys,
// duplicate products, failures that end the process, images and the file search.
#include "app/TreeSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "xml/dom.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";
constexpr const char* kEngage2007 = "C:\\Program Files\\KZM\\VelmoraEngage\\2007\\KZM Library.xml";

using app_test::InstallSample;
using app_test::ResetTreeState;

// One line per node, depth first from the roots: indentation by depth, text and tag.
void OutlineOf(const ui::TreeNode& node, int depth, Lines& out) {
  out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node.Text() + " [" + node.Tag() + "]");
  for (const ui::TreeNode* child : node.ChildNodes()) OutlineOf(*child, depth + 1, out);
}
Lines Outline(const ui::TreeControl& tree) {
  Lines out;
  for (long i = 1; i <= tree.NodeCount(); ++i)
    if (!tree.Node(i).Parent()) OutlineOf(tree.Node(i), 0, out);
  return out;
}

const ui::TreeNode* FindByText(const ui::TreeControl& tree, const std::string& text, int nth = 0) {
  for (long i = 1; i <= tree.NodeCount(); ++i)
    if (tree.Node(i).Text() == text && nth-- == 0) return &tree.Node(i);
  return nullptr;
}

// "title | text" of every message box shown so far.
Lines Boxes() {
  Lines out;
  for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + " | " + r.text);
  return out;
}

class TreeSupportTest : public ::testing::Test {
 protected:
  TreeSupportTest() {
    ui::Application();
    app_test::InstallCommonLibrary(prefix);
    basBranding::SetCompanyID("KZM");
    ResetTreeState();
    basKZMKitra::SetProcessEndHook([this] { ++ended; });
  }
  ~TreeSupportTest() override {
    basKZMKitra::SetProcessEndHook({});
    ResetTreeState();
    basBranding::SetCompanyID("KZM");
  }

  void Write(const std::string& windowsPath, const std::string& data) {
    prefix.writeHostFile(prefix.host(windowsPath), data);
  }
  void Registry(const std::string& text) {
    std::string error;
    ASSERT_TRUE(win::RegImportText("REGEDIT4\n\n" + text, &error)) << error;
  }
  // A catalogue order, the shared catalogue and installation records of a small installation.
  void SmallInstallation(const std::string& order, const std::string& library, const std::string& records) {
    Write(std::string(kAddIns) + "TreeData\\TreeOrder.xml", "<KZMTree Version=\"1\">" + order + "</KZMTree>");
    Write(std::string(kAddIns) + "TreeData\\KZM Library.xml", "<Library>" + library + "</Library>");
    Registry(records);
  }
  void Load(bool allOfferings = false, bool refresh = false) {
    TreeSupport::LoadTree(tree, allOfferings ? nullptr : &listBar, allOfferings, refresh);
  }
  // Status groups loaded directly, with a shared catalogue of our own.
  void LoadStatus(const std::string& groups, const std::string& library) {
    TreeSupport::g_objLibraryDOM.emplace(xml::SelectionLanguage::XPath);
    ASSERT_TRUE(TreeSupport::g_objLibraryDOM->loadXML("<Library>" + library + "</Library>"));
    xml::Document status(xml::SelectionLanguage::XPath);
    ASSERT_TRUE(status.loadXML("<KZMMSOfficeProductsStatus>" + groups + "</KZMMSOfficeProductsStatus>"))
        << status.parseError().reason;
    TreeSupport::LoadProductGroups(status.selectNodes("KZMMSOfficeProductsStatus/ProductGroup"), tree, nullptr, false,
                                   xml::Node(), "");
  }

  testing_support::TempPrefix prefix;
  ui::TreeControl tree{"TreeView1"};
  ui::ListBar listBar{"lbMain"};
  int ended = 0;
};

std::string Group(const std::string& title, const std::string& body) {
  return "<ProductGroup><Title><![CDATA[" + title + "]]></Title><TitleShort>s</TitleShort><IconLarge>l</IconLarge>"
         "<IconSmall>s</IconSmall>" + body + "</ProductGroup>";
}
std::string Entry(const std::string& key, const std::string& year, const std::string& installed = "True") {
  return "<ProductRegistryNode Version=\"" + year + "\" Installed=\"" + installed +
         "\" VQNType=\"False\" LatestFlag=\"True\" numProdClassID=\"\"><ProductKey><![CDATA[" + key +
         "]]></ProductKey><ProductName>n</ProductName><TemplatePath>C:\\none\\</TemplatePath></ProductRegistryNode>";
}
// A catalogue product year; without a body it holds one template.
std::string Product(const std::string& acronym, const std::string& year, const std::string& guid, const std::string& name,
                    const std::string& body = {}) {
  return "<Product Acronym=\"" + acronym + "\" Year=\"" + year + "\" Guid=\"" + guid + "\"><Name>" + name + "</Name>" +
         (body.empty() ? "<Document Guid=\"" + guid + "doc\"><Name>Doc</Name><File>a.dot</File><Desc>d</Desc></Document>"
                       : body) +
         "</Product>";
}

// The sample installation ------------------------------------------------------------------------

const Lines kSampleCurrent = {
    "Yarbel [1]",
    "  Tax Workpapers [1]",
    "    KZM's Tax Workpapers [1]",
    "      Individual [2]",
    "        Tax Organizer Letter [3]",
    "        Tax Projection [3]",
    "  KZM's Audit Workpapers 2007 [1]",
    "    Planning [2]",
    "      Audit Planning Memo [3]",
    "      Materiality Worksheet [3]",
    "    Fieldwork [2]",
    "      Cash Audit Program [3]",
    "      Receivables Lead Sheet [3]",
    "  KZM's Compilation and Review Workpapers 2007 [1]",
    "    Compilation [2]",
    "      Compilation Checklist [3]",
    "    Review [2]",
    "      Analytical Procedures [3]",
    "Disclosure Libraries [1]",
    "  KZM's Vantrel Disclosure Library 2007 [1]",
    "    Disclosures [2]",
    "      Disclosure Assembly [3]",
    "Practice Aids [1]",
    "  KZM's Engagement Letters [1]",
    "    Engagement Letters [2]",
    "      Audit Engagement Letter [3]",
    "      Review Engagement Letter [3]",
    "    Client Acceptance [2]",
    "      Client Acceptance Form [3]",
};

TEST_F(TreeSupportTest, SampleInstallationCurrentOnly) {
  InstallSample(prefix);
  Load();
  EXPECT_EQ(0, ended);
  EXPECT_EQ(Lines{}, Boxes());
  EXPECT_EQ(kSampleCurrent, Outline(tree));
  EXPECT_TRUE(TreeSupport::g_bListBarLoaded);

  // Keys: group titles, catalogue Guids, and the own catalogue's path after a grave accent.
  EXPECT_TRUE(tree.FindNode("Yarbel"));
  EXPECT_EQ("Yarbel", FindByText(tree, "Tax Workpapers")->Parent()->Key());
  EXPECT_EQ("{5A1E0008-0000-4000-8000-000000000008}", FindByText(tree, "KZM's Audit Workpapers 2007")->Key());
  EXPECT_EQ("{5A1E000D-0000-4000-8000-00000000000D}", FindByText(tree, "Cash Audit Program")->Key());
  const ui::TreeNode* engage = FindByText(tree, "KZM's Engagement Letters");
  EXPECT_EQ(std::string("{5A1E0024-0000-4000-8000-000000000024}`") + kEngage2007, engage->Key());
  EXPECT_EQ(std::string("{5A1E0029-0000-4000-8000-000000000029}`") + kEngage2007,
            FindByText(tree, "Client Acceptance Form")->Key());
  for (long i = 1; i <= tree.NodeCount(); ++i)
    if (tree.Node(i).Tag() == TreeSupport::NodeKindProduct && !tree.Node(i).Parent()) {
      EXPECT_TRUE(tree.Node(i).Expanded());
    }

  // Images by key, the selected image the same.
  const ui::TreeNode* memo = FindByText(tree, "Audit Planning Memo");
  EXPECT_EQ("Word16.ico", tree.Images().Item(memo->Image()).key);
  EXPECT_EQ(memo->Image(), memo->SelectedImage());
  EXPECT_EQ("Excel16.ico", tree.Images().Item(FindByText(tree, "Materiality Worksheet")->Image()).key);
  EXPECT_EQ("Open Chapter16.ico", tree.Images().Item(FindByText(tree, "Planning")->Image()).key);
  EXPECT_EQ("LicensedProduct16.ico", tree.Images().Item(engage->Image()).key);
  EXPECT_EQ("Yarbel16.ico", tree.Images().Item(tree.FindNode("Yarbel")->Image()).key);

  // The list bar: one group per top-level status group, then the web group.
  Lines groups;
  for (long i = 1; i <= listBar.GroupCount(); ++i) {
    const ui::ListBarGroup& g = listBar.Group(i);
    groups.push_back(g.Key() + "|" + g.Caption() + "|" + listBar.Images().Item(g.ImageIndex()).key);
  }
  EXPECT_EQ((Lines{"Yarbel|Workpapers|Yarbel32.ico", "Disclosure Libraries|Disclosures|Library32.ico",
                   "Practice Aids|Practice Aids|PracticeAids32.ico", "KZMnet|KZM kzm.example|KZM.ico"}),
            groups);
  EXPECT_EQ(12, listBar.Images().Count());
  EXPECT_EQ(12, tree.Images().Count());
  EXPECT_TRUE(TreeSupport::HasVQNProducts());
}

TEST_F(TreeSupportTest, SampleInstallationWithPriorReleases) {
  InstallSample(prefix);
  basKZMKitra::Settings().showCurrentOnly = false;
  Load();
  EXPECT_EQ(0, ended);
  Lines outline = Outline(tree);
  Lines products;
  for (const std::string& line : outline)
    if (line.rfind("  ", 0) == 0 && line[2] != ' ' && line.back() == ']' && line.find("[1]") != std::string::npos)
      products.push_back(line.substr(2));
  EXPECT_EQ((Lines{"Tax Workpapers [1]", "KZM's Audit Workpapers 2006 [1]", "KZM's Audit Workpapers 2007 [1]",
                   "KZM's Compilation and Review Workpapers 2007 [1]", "KZM's Vantrel Disclosure Library 2006 [1]",
                   "KZM's Vantrel Disclosure Library 2007 [1]", "KZM's Engagement Letters [1]",
                   "KZM's Engagement Letters [1]"}),
            products);
  // The 2006 engagement letters come from the shared catalogue (no suffix), 2007 from its own.
  EXPECT_EQ("{5A1E001E-0000-4000-8000-00000000001E}", FindByText(tree, "KZM's Engagement Letters", 0)->Key());
  EXPECT_EQ(std::string("{5A1E0024-0000-4000-8000-000000000024}`") + kEngage2007,
            FindByText(tree, "KZM's Engagement Letters", 1)->Key());
}

TEST_F(TreeSupportTest, SampleInstallationForTheSisterBrand) {
  InstallSample(prefix);
  basBranding::SetCompanyID("ZMR");
  Load();
  EXPECT_EQ((Lines{"ZMR Planning [1]", "  ZMR Planning Aids [1]", "    Planning Aids [2]", "      Planning Checklist [3]"}),
            Outline(tree));
  ASSERT_EQ(2, listBar.GroupCount());
  EXPECT_EQ("ZMRnet", listBar.Group(2).Key());
  EXPECT_EQ("NVQ zmr.example", listBar.Group(2).Caption());
  EXPECT_EQ(2, listBar.Group(2).Index());
  // The company's own picture takes the place of the add-ins folder's.
  long web = TreeSupport::TreeImageIndex(tree, "kzm.ICO");
  ASSERT_GT(web, 0);
  EXPECT_NE(std::string::npos, tree.Images().Item(web).picture.path().find("\\ZMR\\KZM.ico"));
  EXPECT_NE(std::string::npos,
            tree.Images().Item(TreeSupport::TreeImageIndex(tree, "Word16.ico")).picture.path().find("\\Images\\"));
}

// The main window's New tool and description label follow the clicked node.
class TreeSupportWindow : public app_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetTreeState();
  }
  void TearDown() override {
    ResetTreeState();
    AppFixture::TearDown();
  }
};

TEST_F(TreeSupportWindow, NodeDescriptionAndNewTool) {
  InstallSample(prefix);
  TemplateTree& w = basKZMKitra::GetMainWindow();
  TreeSupport::LoadTree(w.TreeView1, &w.lbMain, false, false);
  ASSERT_EQ(kSampleCurrent, Outline(w.TreeView1));
  ui::Tool& newTool = w.tbMain.Tools("ID_New");
  ui::Control& desc = w["lblDesc"];
  struct Case {
    const char* node;
    bool enabled;
    const char* caption;
  };
  const Case cases[] = {
      {"Cash Audit Program", true, "Audit program for cash && cash equivalents."},
      {"Yarbel", false, ""},
      {"Fieldwork", false, "Substantive procedures && tests of controls."},
      {"KZM's Audit Workpapers 2007", false, ""},
      {"Client Acceptance Form", true, "Acceptance and continuance evaluation."},  // own catalogue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    const ui::TreeNode* node = FindByText(w.TreeView1, c.node);
    ASSERT_TRUE(node);
    desc.SetCaption("old");
    TreeSupport::ShowNodeDescription(*node);
    EXPECT_EQ(c.enabled, newTool.Enabled());
    EXPECT_EQ(c.caption, desc.Caption());
    EXPECT_FALSE(basKZMKitra::g_bToolsUpdating);
  }
  EXPECT_EQ(0, ended);
}

TEST_F(TreeSupportTest, NodeDescriptionWithoutMainWindowStillRaisesForAMissingDesc) {
  LoadStatus(Group("G", Entry("P", "2007")),
             Product("P", "2007", "{P}", "P", "<Folder Guid=\"{F}\"><Name>F</Name></Folder>"));
  const ui::TreeNode* folder = tree.FindNode("{F}");
  ASSERT_TRUE(folder);
  EXPECT_THROW(TreeSupport::ShowNodeDescription(*folder), vb::Error);  // the caller's handler reports it
  TreeSupport::ShowNodeDescription(*tree.FindNode("G"));
  EXPECT_FALSE(basKZMKitra::g_bToolsUpdating);
}

// Refresh, kept documents -----------------------------------------------------------------------

TEST_F(TreeSupportTest, StatusIsKeptUntilResetAndARefreshRefillsListBarAndImages) {
  InstallSample(prefix, {"20-user.reg"});
  Load();
  EXPECT_EQ((Lines{"Yarbel [1]", "  Tax Workpapers [1]", "    KZM's Tax Workpapers [1]", "      Individual [2]",
                   "        Tax Organizer Letter [3]", "        Tax Projection [3]"}),
            Outline(tree));
  EXPECT_FALSE(TreeSupport::HasVQNProducts());
  EXPECT_EQ(4, listBar.GroupCount());

  InstallSample(prefix, {"10-machine.reg"});
  Load();  // a view change: the kept status
  EXPECT_EQ(6u, Outline(tree).size());
  EXPECT_FALSE(TreeSupport::HasVQNProducts());

  TreeSupport::ResetProductStatus();
  Load(false, true);
  EXPECT_EQ(kSampleCurrent, Outline(tree));
  EXPECT_TRUE(TreeSupport::HasVQNProducts());
  EXPECT_EQ(4, listBar.GroupCount());
  EXPECT_EQ(12, listBar.Images().Count());
  EXPECT_EQ(12, tree.Images().Count());
  EXPECT_EQ(0, ended);

  TreeSupport::ReleaseTreeDocuments();
  EXPECT_FALSE(TreeSupport::g_objStatusDOM);
  EXPECT_FALSE(TreeSupport::g_objLibraryDOM);
  EXPECT_FALSE(TreeSupport::HasVQNProducts());
}

TEST_F(TreeSupportTest, AllOfferingsTreeKeepsEveryQualifyingGroup) {
  InstallSample(prefix, {});
  TreeSupport::g_bListBarLoaded = true;
  ui::TreeControl offerings("TreeView1");
  TreeSupport::LoadTree(offerings, nullptr, true, false);
  EXPECT_EQ((Lines{"Yarbel [1]", "  Tax Workpapers [1]", "    KZM's Tax Workpapers [1]", "  KZM's Audit Workpapers [1]",
                   "  KZM's Compilation and Review Workpapers [1]", "Disclosure Libraries [1]",
                   "  KZM's Vantrel Disclosure Library [1]", "Practice Aids [1]", "  KZM's Engagement Letters [1]"}),
            Outline(offerings));
  EXPECT_EQ("YarbelAudit`1101", FindByText(offerings, "KZM's Audit Workpapers")->Key());
  EXPECT_EQ(12, offerings.Images().Count());
  EXPECT_FALSE(TreeSupport::g_objStatusDOM);  // the offerings status is not kept
  EXPECT_EQ(0, ended);
}

// Current-only view and pruning -----------------------------------------------------------------

TEST_F(TreeSupportTest, CurrentOnlyViewComparesEveryRegisteredYearOfTopLevelGroups) {
  SmallInstallation(
      "<ProductTreeGroup TreeTitle=\"Both\" TreeTitleShort=\"B\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn>Two</Acronymn>"
      "<ProductTreeGroup TreeTitle=\"Nested\" TreeTitleShort=\"N\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn>Deep</Acronymn></ProductTreeGroup></ProductTreeGroup>"
      "<ProductTreeGroup TreeTitle=\"Newer not installed\" TreeTitleShort=\"X\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn>Gap</Acronymn></ProductTreeGroup>",
      Product("Two", "2006", "{T6}", "Two") + Product("Two", "2007", "{T7}", "Two") +
          Product("Deep", "2006", "{D6}", "Deep") + Product("Deep", "2007", "{D7}", "Deep") +
          Product("Gap", "2006", "{G6}", "Gap"),
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Two\\2006\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\T\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Two\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\T\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Deep\\2006\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\D\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Deep\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\D\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Gap\\2006\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\G\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Gap\\2007\\InstallDefaults]\n\"Other\"=\"x\"\n");
  Load();
  // A product of a nested group shows in every year; the registered 2007 of Gap hides its 2006.
  EXPECT_EQ((Lines{"Both [1]", "  Nested [1]", "    Deep [1]", "      Doc [3]", "    Deep [1]", "      Doc [3]",
                   "  Two [1]", "    Doc [3]"}),
            Outline(tree));
  EXPECT_TRUE(tree.FindNode("{T7}"));

  basKZMKitra::Settings().showCurrentOnly = false;
  Load();
  EXPECT_TRUE(tree.FindNode("{T6}"));
  EXPECT_TRUE(tree.FindNode("{T7}"));
  EXPECT_TRUE(tree.FindNode("{G6}"));
  EXPECT_EQ(0, ended);
}

TEST_F(TreeSupportTest, GroupsAndProductsWithoutContentArePruned) {
  SmallInstallation(
      "<ProductTreeGroup TreeTitle=\"Outer\" TreeTitleShort=\"O\" IconLarge=\"l\" IconSmall=\"s\">"
      "<ProductTreeGroup TreeTitle=\"Inner\" TreeTitleShort=\"I\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn numProdClassID=\"1\" Name=\"None\">NotInstalled</Acronymn></ProductTreeGroup></ProductTreeGroup>"
      "<ProductTreeGroup TreeTitle=\"Hollow\" TreeTitleShort=\"H\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn numProdClassID=\"2\" Name=\"Empty\">Empty</Acronymn>"
      "<Acronymn numProdClassID=\"3\" Name=\"Missing\">Missing</Acronymn></ProductTreeGroup>"
      "<ProductTreeGroup TreeTitle=\"Kept\" TreeTitleShort=\"K\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn numProdClassID=\"4\" Name=\"Good\">Good</Acronymn></ProductTreeGroup>",
      Product("Empty", "2007", "{E}", "Empty", "<Other/>") + Product("Missing", "2006", "{M}", "Missing") +
          Product("Good", "2007", "{G}", "Good", "<Folder Guid=\"{F}\"><Name>Empty chapter</Name></Folder>"),
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\NotInstalled\\2007\\InstallDefaults]\n\"Other\"=\"x\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Empty\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\E\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Missing\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\M\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Good\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\G\\\\\"\n");
  Load();
  // A chapter without templates stays: only products and groups are pruned.
  EXPECT_EQ((Lines{"Kept [1]", "  Good [1]", "    Empty chapter [2]"}), Outline(tree));
  EXPECT_EQ(4, listBar.GroupCount());  // the list bar keeps every status group
  for (const char* page : {"NotInstalled", "Empty", "Missing", "Good"})
    Write(std::string(kAddIns) + "TreeData\\HTML\\" + page + ".htm", "<html/>");
  ui::TreeControl offerings("TreeView1");
  TreeSupport::LoadTree(offerings, nullptr, true, false);
  EXPECT_EQ((Lines{"Outer [1]", "  Inner [1]", "    None [1]", "Hollow [1]", "  Empty [1]", "  Missing [1]", "Kept [1]",
                   "  Good [1]"}),
            Outline(offerings));
  EXPECT_EQ(0, ended);
}

TEST_F(TreeSupportTest, ProductTextsShowTheYearInDatedGroupsAndForEvaluations) {
  basKZMKitra::Settings().showCurrentOnly = false;
  LoadStatus(Group("Tovalon", Entry("A", "2007") + Entry("B", "20070601") + Entry("C", "20071115")) +
                 Group("yarbel", Entry("D", "2005")) + Group("Other", Entry("E", "2007") + Entry("F", "2007")),
             Product("A", "2007", "{A}", " Tax ") + Product("B", "20070601", "{B}", "Guide") +
                 Product("C", "20071115", "{C}", "Guide") + Product("D", "2005", "{D5}", "Audit") +
                 Product("E", "2007", "{E}", "Plain") + Product("F", "2007", "{F}", "Plan EVALUATION"));
  Lines texts;
  for (const char* key : {"{A}", "{B}", "{C}", "{D5}", "{E}", "{F}"}) {
    const ui::TreeNode* node = tree.FindNode(key);
    texts.push_back(node ? node->Text() : std::string("<none>"));
  }
  EXPECT_EQ((Lines{"Tax 2007", "Guide (6/07)", "Guide (11/07)", "Audit 2005", "Plain", "Plan EVALUATION 2007"}), texts);
}

TEST_F(TreeSupportTest, DocumentImagesFollowTheTemplateExtension) {
  InstallSample(prefix, {});
  TreeSupport::LoadTreeImages(tree);
  LoadStatus(Group("G", Entry("P", "2007")),
             Product("P", "2007", "{P}", "P",
                     "<Document Guid=\"{1}\"><Name>a</Name><File>a.DoT</File></Document>"
                     "<Document Guid=\"{2}\"><Name>b</Name><File>b.xlt</File></Document>"
                     "<Document Guid=\"{3}\"><Name>c</Name><File>c.doc</File></Document>"
                     "<Document Guid=\"{4}\"><Name>d</Name><File>t</File></Document>"));
  Lines images;
  for (const char* key : {"{1}", "{2}", "{3}", "{4}"}) images.push_back(tree.Images().Item(tree.FindNode(key)->Image()).key);
  EXPECT_EQ((Lines{"Word16.ico", "Excel16.ico", "Default Page16.ico", "Default Page16.ico"}), images);
  EXPECT_EQ(-1, TreeSupport::TreeImageIndex(tree, "Nothing16.ico"));
  EXPECT_EQ(TreeSupport::TreeImageIndex(tree, "word16.ICO"), TreeSupport::TreeImageIndex(tree, "Word16.ico"));
}

// Faults mended ----------------------------------------------------------------------------------

// Product keys and years from the status never change the catalogue queries: a hostile key matches
// nothing, or itself literally.
TEST_F(TreeSupportTest, HostileProductKeysOnlyMatchLiterally) {
  const std::string hostile = "O'Brien \"]x";
  const std::string library =
      Product("Plain", "2007", "{PLAIN}", "Plain") +
      "<Product Acronym=\"O'Brien &quot;]x\" Year=\"2007\" Guid=\"{HOSTILE}\"><Name>Hostile</Name>"
      "<Document Guid=\"{HD}\"><Name>Doc</Name><File>a.dot</File></Document></Product>";
  const std::string status = Group("G", Entry("Plain' or '1'='1", "2007") + Entry("Plain\"] | //Product[@Acronym=\"Plain", "2007") +
                                            Entry("Plain", "2007' or '1'='1") + Entry(hostile, "2007") +
                                            Entry(hostile, "2006']|//x['") + Entry("']", "]"));
  for (bool currentOnly : {true, false}) {
    SCOPED_TRACE(currentOnly);
    basKZMKitra::Settings().showCurrentOnly = currentOnly;
    tree.ClearNodes();
    LoadStatus(status, library);
    EXPECT_EQ((Lines{"G [1]", "  Hostile [1]", "    Doc [3]"}), Outline(tree));
  }
  // Node keys in the lookup likewise.
  LoadStatus(Group("H", Entry("Plain", "2007")), Product("Plain", "2007", "{X}", "Plain",
                                                         "<Folder Guid=\"{F}\"><Name>F</Name><Desc>d</Desc></Folder>"));
  ui::TreeControl other("T");
  other.AddNode("", "x' or '1'='1", "x").SetTag(TreeSupport::NodeKindFolder);
  other.AddNode("", "{F}", "f").SetTag(TreeSupport::NodeKindFolder);
  EXPECT_FALSE(TreeSupport::GetLibraryNode(*other.FindNode("x' or '1'='1")));
  EXPECT_TRUE(TreeSupport::GetLibraryNode(*other.FindNode("{F}")));
  EXPECT_EQ(0, ended);
}

TEST_F(TreeSupportTest, AProductInBothHivesOrTwoGroupsGetsOneNode) {
  SmallInstallation(
      "<ProductTreeGroup TreeTitle=\"First\" TreeTitleShort=\"1\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn numProdClassID=\"7\" Name=\"Twice\">Twice</Acronymn></ProductTreeGroup>"
      "<ProductTreeGroup TreeTitle=\"Second\" TreeTitleShort=\"2\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn numProdClassID=\"7\" Name=\"Twice\">Twice</Acronymn></ProductTreeGroup>",
      Product("Twice", "2007", "{TW}", "Twice",
              "<Folder Guid=\"{TF}\"><Name>Chapter</Name><Document Guid=\"{TD}\"><Name>Doc</Name><File>a.dot</File>"
              "</Document></Folder>"),
      "[HKEY_CURRENT_USER\\Software\\KZM\\Yarbel\\Twice\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\T\\\\\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\Twice\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\T\\\\\"\n");
  for (bool currentOnly : {true, false}) {
    SCOPED_TRACE(currentOnly);
    basKZMKitra::Settings().showCurrentOnly = currentOnly;
    Load();
    EXPECT_EQ((Lines{"First [1]", "  Twice [1]", "    Chapter [2]", "      Doc [3]"}), Outline(tree));
  }
  for (const char* page : {"Twice"}) Write(std::string(kAddIns) + "TreeData\\HTML\\" + page + ".htm", "<html/>");
  ui::TreeControl offerings("TreeView1");
  TreeSupport::LoadTree(offerings, nullptr, true, false);
  EXPECT_EQ((Lines{"First [1]", "  Twice [1]", "Second [1]"}), Outline(offerings));
  EXPECT_EQ(0, ended);
  EXPECT_EQ(Lines{}, Boxes());
}

// Elements without a required child or attribute still go to the error box and end the process;
// a template's failure only skips the rest of its chapter.
TEST_F(TreeSupportTest, RequiredElementsMissing) {
  const std::string order =
      "<ProductTreeGroup TreeTitle=\"G\" TreeTitleShort=\"G\" IconLarge=\"l\" IconSmall=\"s\">"
      "<Acronymn>P</Acronymn></ProductTreeGroup>";
  const std::string records =
      "[HKEY_LOCAL_MACHINE\\Software\\KZM\\Yarbel\\P\\2007\\InstallDefaults]\n\"AppPath2\"=\"C:\\\\P\\\\\"\n";
  struct Case {
    const char* what;
    std::string order, library;
    const char* source;
    int ended;
  };
  const std::string error91 = "Error 91 - Object variable or With block variable not set";
  const Case cases[] = {
      {"catalogue product without Name", order,
       "<Product Acronym=\"P\" Year=\"2007\" Guid=\"{P}\"><Folder Guid=\"{F}\"><Name>F</Name></Folder></Product>",
       "TreeSupport.LoadProductGroups", 1},
      {"catalogue product without Guid", order, "<Product Acronym=\"P\" Year=\"2007\"><Name>P</Name></Product>",
       "TreeSupport.LoadProductGroups", 1},
      {"catalogue order group without IconSmall",
       "<ProductTreeGroup TreeTitle=\"G\" TreeTitleShort=\"G\" IconLarge=\"l\"><Acronymn>P</Acronymn></ProductTreeGroup>",
       Product("P", "2007", "{P}", "P"), "TreeSupport.LoadTree", 1},
      {"template without File", order,
       "<Product Acronym=\"P\" Year=\"2007\" Guid=\"{P}\"><Name>P</Name><Folder Guid=\"{F1}\"><Name>F1</Name>"
       "<Document Guid=\"{D1}\"><Name>Bad</Name></Document><Document Guid=\"{D2}\"><Name>Skipped</Name><File>a.dot</File>"
       "</Document></Folder><Folder Guid=\"{F2}\"><Name>F2</Name></Folder></Product>",
       "TreeSupport.LoadTreeDocuments", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTreeState();
    win::ClearMsgBoxTranscript();
    ended = 0;
    tree.ClearNodes();
    tree.Images().Clear();
    listBar.ClearGroups();
    SmallInstallation(c.order, c.library, records);
    Load();
    EXPECT_EQ(Lines{std::string("KZM's Kitra:  ") + c.source + " | " + error91}, Boxes());
    EXPECT_EQ(c.ended, ended);
  }
  // After the template's failure the rest of its chapter is skipped and the load goes on.
  EXPECT_EQ((Lines{"G [1]", "  P [1]", "    F1 [2]", "    F2 [2]"}), Outline(tree));
}

TEST_F(TreeSupportTest, AStatusGroupWithoutTitleEndsTheProcess) {
  xml::Document status(xml::SelectionLanguage::XPath);
  ASSERT_TRUE(status.loadXML("<KZMMSOfficeProductsStatus><ProductGroup><TitleShort>s</TitleShort><IconLarge>l</IconLarge>"
                             "<IconSmall>s</IconSmall></ProductGroup></KZMMSOfficeProductsStatus>"));
  TreeSupport::LoadProductGroups(status.selectNodes("KZMMSOfficeProductsStatus/ProductGroup"), tree, &listBar, false,
                                 xml::Node(), "");
  EXPECT_EQ(1, ended);
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ("KZM's Kitra:  TreeSupport.LoadProductGroups | Error 91 - Object variable or With block variable not set",
            Boxes()[0]);
  EXPECT_EQ(0, tree.NodeCount());
}

TEST_F(TreeSupportTest, AnImageThatCannotBeLoadedEndsTheProcess) {
  Write(std::string(kAddIns) + "Images\\Broken16.ico", "not a picture");
  TreeSupport::LoadTreeImages(tree);
  EXPECT_EQ(1, ended);
  Lines boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("KZM's Kitra:  TreeSupport.LoadTreeImages | Error 481 - Invalid picture", boxes.back());
}

// Node lookup --------------------------------------------------------------------------------------

TEST_F(TreeSupportTest, NodeKeysResolveToTheirCatalogue) {
  InstallSample(prefix);
  Load();
  std::string id;
  bool own = true;
  xml::Document shared = TreeSupport::ResolveNodeKey("{5A1E0006-0000-4000-8000-000000000006}", id, own);
  EXPECT_EQ("{5A1E0006-0000-4000-8000-000000000006}", id);
  EXPECT_FALSE(own);
  EXPECT_TRUE(shared == *TreeSupport::g_objLibraryDOM);
  xml::Document engage =
      TreeSupport::ResolveNodeKey(std::string("{5A1E0026-0000-4000-8000-000000000026}`") + kEngage2007, id, own);
  EXPECT_EQ("{5A1E0026-0000-4000-8000-000000000026}", id);
  EXPECT_TRUE(own);
  EXPECT_EQ(1, engage.selectNodes("/Library/Product").length());

  struct Case {
    const char* text;
    const char* name;  // "" for Nothing
  };
  const Case cases[] = {
      {"Audit Engagement Letter", "Document"}, {"Engagement Letters", "Folder"}, {"KZM's Engagement Letters", ""},
      {"Practice Aids", ""},                   {"Cash Audit Program", "Document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    xml::Node entry;
    TreeSupport::GetLibraryNode(*FindByText(tree, c.text), entry);
    EXPECT_EQ(std::string(c.name), entry ? entry.nodeName() : std::string());
    if (entry) {
      EXPECT_EQ(c.text, entry.selectSingleNode("Name").text());
    }
  }
  // A document node whose key names a Guid that is a folder's finds nothing.
  ui::TreeControl other("T");
  other.AddNode("", "{5A1E0005-0000-4000-8000-000000000005}", "x").SetTag(TreeSupport::NodeKindDocument);
  EXPECT_FALSE(TreeSupport::GetLibraryNode(other.Node(1)));
}

// File search ------------------------------------------------------------------------------------

TEST_F(TreeSupportTest, FindFilesWithTextFilterAndRecursion) {
  Write("C:\\ff\\a.txt", "Hello World");
  Write("C:\\ff\\B.TXT", "nothing here");
  Write("C:\\ff\\z.doc", "hello");
  Write("C:\\ff\\sub\\c.txt", "say HELLO");
  Write("C:\\ff\\sub\\deeper\\d.txt", "hello");
  Write("C:\\ff\\sub2.txt\\e.txt", "hello");  // a folder matching the pattern is no file
  struct Case {
    const char* text;
    bool exclude, recurse;
    Lines files;
  };
  const Case cases[] = {
      {"", false, false, {"C:\\ff\\a.txt", "C:\\ff\\B.TXT"}},
      {"", false, true,
       {"C:\\ff\\a.txt", "C:\\ff\\B.TXT", "C:\\ff\\sub\\c.txt", "C:\\ff\\sub\\deeper\\d.txt", "C:\\ff\\sub2.txt\\e.txt"}},
      {"hello", false, true, {"C:\\ff\\a.txt", "C:\\ff\\sub\\c.txt", "C:\\ff\\sub\\deeper\\d.txt", "C:\\ff\\sub2.txt\\e.txt"}},
      {"hello", true, true, {"C:\\ff\\B.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.exclude ? " exclude" : "") + (c.recurse ? " recurse" : ""));
    Lines files = {"kept"};
    long count = 1;
    TreeSupport::FindFiles("c:\\ff\\", "*.txt", c.text, c.exclude, files, count, c.recurse);
    Lines expected = {"kept"};
    expected.insert(expected.end(), c.files.begin(), c.files.end());
    EXPECT_EQ(expected, files);
    EXPECT_EQ(static_cast<long>(expected.size()), count);
  }
  Lines none;
  long count = 0;
  TreeSupport::FindFiles("C:\\missing\\", "*.ico", "", false, none, count, true);
  EXPECT_EQ(0, count);
  EXPECT_TRUE(TreeSupport::FileContains("C:\\ff\\sub\\c.txt", "heLLo"));
  EXPECT_FALSE(TreeSupport::FileContains("C:\\ff\\B.TXT", "hello"));
  EXPECT_FALSE(TreeSupport::FileContains("C:\\ff\\none.txt", "hello"));
}

}  // namespace
