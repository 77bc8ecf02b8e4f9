// The main window over the sample installation: the tree and list bar built at load, the view
// commands that rebuild it, the refresh of the product list, the tools of the brand, the node click
// and the latest-version report command.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/registry.h"

namespace {

using Lines = std::vector<std::string>;

class MainTree : public app_test::SampleAppFixture {
 protected:
  static Lines Roots(const ui::TreeControl& tree) {
    Lines out;
    for (long i = 1; i <= tree.NodeCount(); ++i)
      if (!tree.Node(i).Parent()) out.push_back(tree.Node(i).Text());
    return out;
  }
  static bool Has(const ui::TreeControl& tree, const std::string& text) {
    for (long i = 1; i <= tree.NodeCount(); ++i)
      if (tree.Node(i).Text() == text) return true;
    return false;
  }
  static Lines Groups(const ui::ListBar& bar) {
    Lines out;
    for (long i = 1; i <= bar.GroupCount(); ++i) out.push_back(bar.Group(i).Key() + "|" + bar.Group(i).Caption());
    return out;
  }
  void Click(TemplateTree& w, const char* id) { w.tbMain_ToolClick(w.tbMain.Tools(id)); }
  std::string Stored(const std::string& key) {
    return vb::GetSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key, "<none>");
  }
};

// In the sample's starting view only the 2007 release appears. Tool State 1 marks the pressed view
// tool, and g_bToolsUpdating is false again once the load ends.
TEST_F(MainTree, TheLoadBuildsTheTreeListBarAndToolStates) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  EXPECT_EQ((Lines{"Yarbel", "Disclosure Libraries", "Practice Aids"}), Roots(w.TreeView1));
  EXPECT_TRUE(Has(w.TreeView1, "KZM's Audit Workpapers 2007"));
  EXPECT_FALSE(Has(w.TreeView1, "KZM's Audit Workpapers 2006"));
  ASSERT_EQ(4, w.lbMain.GroupCount());
  EXPECT_EQ("Yarbel|Workpapers", Groups(w.lbMain).front());
  EXPECT_EQ("KZMnet", w.lbMain.Group(4).Key());
  EXPECT_EQ(1, w.tbMain.Tools("ID_MyCurrent_Kitra").State());
  EXPECT_EQ(0, w.tbMain.Tools("ID_MyCurrentAndPrior_Kitra").State());
  EXPECT_EQ(1, w.tbMain.Tools("ID_ShowKZMMenuForNonKZM").State());
  EXPECT_TRUE(w.tbMain.Tools("ID_SearchDisclosureLibrary").Enabled());
  EXPECT_TRUE(w.tbMain.Tools("ID_AllKitraOfferings").Visible());
  EXPECT_FALSE(basKZMKitra::g_bToolsUpdating);
  EXPECT_EQ(0, ended);
}

// The view tool stores ShowCurrentOnly and swaps the two tool states, and the tree rebuilds with
// both releases.
TEST_F(MainTree, TheViewToolsSwitchAndSaveTheViewAndRebuildOnlyOnAChange) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  Click(w, "ID_MyCurrentAndPrior_Kitra");
  EXPECT_EQ("False", Stored("ShowCurrentOnly"));
  EXPECT_TRUE(Has(w.TreeView1, "KZM's Audit Workpapers 2006"));
  EXPECT_TRUE(Has(w.TreeView1, "KZM's Audit Workpapers 2007"));
  EXPECT_EQ(0, w.tbMain.Tools("ID_MyCurrent_Kitra").State());
  EXPECT_EQ(1, w.tbMain.Tools("ID_MyCurrentAndPrior_Kitra").State());

  // The same view again: no rebuild (a marker node survives).
  w.TreeView1.AddNode("", "marker", "marker");
  Click(w, "ID_MyCurrentAndPrior_Kitra");
  EXPECT_TRUE(Has(w.TreeView1, "marker"));

  // Switching back is a change, so the tree is rebuilt, which drops the marker and the 2006 node.
  Click(w, "ID_MyCurrent_Kitra");
  EXPECT_EQ("True", Stored("ShowCurrentOnly"));
  EXPECT_FALSE(Has(w.TreeView1, "marker"));
  EXPECT_FALSE(Has(w.TreeView1, "KZM's Audit Workpapers 2006"));
  EXPECT_EQ(1, w.tbMain.Tools("ID_MyCurrent_Kitra").State());

  // A click while the window updates itself is ignored.
  basKZMKitra::g_bToolsUpdating = true;
  Click(w, "ID_MyCurrentAndPrior_Kitra");
  basKZMKitra::g_bToolsUpdating = false;
  // The stored view is unchanged, so the click made while g_bToolsUpdating was true did nothing.
  EXPECT_EQ("True", Stored("ShowCurrentOnly"));
}

// Deleting the library's registry key changes nothing until RefreshProductList runs.
TEST_F(MainTree, RefreshProductListReadsTheRegistryAgain) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  ASSERT_TRUE(Has(w.TreeView1, "KZM's Vantrel Disclosure Library 2007"));
  ASSERT_EQ(0, win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Velmora\\VantrelLibrary"));
  // A view change keeps the status read at load.
  Click(w, "ID_MyCurrentAndPrior_Kitra");
  EXPECT_TRUE(Has(w.TreeView1, "KZM's Vantrel Disclosure Library 2007"));
  w.tbMain_ToolClick(w.tbMain.Tools("ID_RefreshProductList"));
  // The library root drops out and its search tool is disabled.
  EXPECT_EQ((Lines{"Yarbel", "Practice Aids"}), Roots(w.TreeView1));
  EXPECT_FALSE(w.tbMain.Tools("ID_SearchDisclosureLibrary").Enabled());
  // The list bar is filled anew (once) from the new status, which still names every qualifying group.
  EXPECT_EQ((Lines{"Yarbel|Workpapers", "Disclosure Libraries|Disclosures", "Practice Aids|Practice Aids",
                   "KZMnet|KZM kzm.example"}),
            Groups(w.lbMain));
  EXPECT_EQ(0, ended);
}

// Under the other company ID the tree has a single root, both tools are hidden, the last group is
// that company's and the contact message does not name the first company.
TEST_F(MainTree, TheSisterBrandSeesItsOwnProductsWithoutSearchOrAllOfferings) {
  basBranding::SetCompanyID("ZMR");
  TemplateTree& w = basKZMKitra::GetMainWindow();
  EXPECT_EQ((Lines{"ZMR Planning"}), Roots(w.TreeView1));
  EXPECT_FALSE(w.tbMain.Tools("ID_SearchDisclosureLibrary").Visible());
  EXPECT_FALSE(w.tbMain.Tools("ID_AllKitraOfferings").Visible());
  EXPECT_EQ("ZMRnet", w.lbMain.Group(w.lbMain.GroupCount()).Key());
  EXPECT_EQ(std::string::npos, w["lblContactUsMessage"].Caption().find("KZM"));
}

TEST_F(MainTree, ANodeClickOnTheActiveWindowShowsTheDescription) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  ui::TreeNode* doc = nullptr;
  for (long i = 1; i <= w.TreeView1.NodeCount(); ++i)
    if (w.TreeView1.Node(i).Text() == "Cash Audit Program") doc = &w.TreeView1.Node(i);
  ASSERT_TRUE(doc);
  // Not yet activated: ignored.
  w.TreeView1.UserClick(*doc);
  EXPECT_EQ("", w["lblDesc"].Caption());
  w.Show();
  ASSERT_TRUE(PumpUntil([&] { return w.Activated(); }));
  w.TreeView1.UserClick(*doc);
  // The doubled ampersand is the caption's escaped form of a single "&".
  EXPECT_EQ("Audit program for cash && cash equivalents.", w["lblDesc"].Caption());
  EXPECT_TRUE(w.tbMain.Tools("ID_New").Enabled());
  // Node 1 is a root, not a document, so the description clears and ID_New is disabled.
  w.TreeView1.UserClick(w.TreeView1.Node(1));
  EXPECT_EQ("", w["lblDesc"].Caption());
  EXPECT_FALSE(w.tbMain.Tools("ID_New").Enabled());
}

TEST_F(MainTree, TheTreeSearchShowsTheDescriptionOfEachTemplateItFinds) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  ASSERT_TRUE(PumpUntil([&] { return w.Activated(); }));
  std::string shownAtMatch;
  // Scripts queue one per showing of frmTreeSearch. The first types the text and finds, and the
  // second records the description selected by the match, then closes.
  ui::automation::WhenShown("frmTreeSearch", [](ui::automation::FormDriver& f) {
    f.SetText("Text1", "cash audit program");
    f.Press("cmdFind");
  });
  ui::automation::WhenShown("frmTreeSearch", [&](ui::automation::FormDriver& f) {
    shownAtMatch = w["lblDesc"].Caption();
    f.Press("cmdClose");
  });
  w.SearchTree();
  EXPECT_EQ("Audit program for cash && cash equivalents.", shownAtMatch);
  EXPECT_TRUE(w.tbMain.Tools("ID_New").Enabled()) << "the found document can be made";
  // Drops any script still queued so it cannot act on a later window.
  ui::automation::ClearScripts();
}

TEST_F(MainTree, TheReportCommandWritesAndOpensThePage) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  std::string page = win::GetTempPath() + "VersionReport.htm";
  // Deleted through its host path first, so finding the page afterwards shows this command wrote
  // it.
  std::filesystem::remove(win::HostPath(page));
  Click(w, "ID_PRODVERSION");
  std::string text;
  ASSERT_TRUE(win::ReadFileBytes(page, &text));
  EXPECT_NE(std::string::npos, text.find("<td>KZM's Audit Workpapers</td>"));
}

}  // namespace
