// The all-offerings window over the sample installation: the offerings tree, the page of each
// offering (a product's own page before the add-ins folder's, the web page by class ID), the two
// check boxes, a link followed inside a page, the unreachable web message, the template report,
// the resize rules and the main window's command that opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frmAllProducts.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "ui/formwindow.h"
#include "ui/webbrowser.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shellexec.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kTreeData = "C:\\Program Files\\Common Files\\KZM\\AddIns\\TreeData\\";
const std::string kEngage2007 = "C:\\Program Files\\KZM\\VelmoraEngage\\2007\\";

std::string Web(const std::string& classID) {
  return "http://products.kzm.example/sitecomposer/Index.cfm?numProdClassID=" + classID +
         "&txtFuse=dspShellProductDetail&numSiteID=2&numTaxonomyTypeID=29&numTaxonomyID=232";
}

class AllOfferings : public app_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app_test::ResetTreeState();
    app_test::InstallSample(prefix);
    SaveSetting("DisplaySplash", "False");
    win::ClearMsgBoxTranscript();
    ui::ClearNavigations();
  }
  void TearDown() override {
    AppFixture::TearDown();
    app_test::ResetTreeState();
  }
  // The window shown and activated, its first navigations done.
  void Open(frmAllProducts& f) {
    f.Show();
    ASSERT_TRUE(PumpUntil([&] { return f.Loaded(); }));
    Settle();
  }
  // Until no navigation is pending (the busy pointer's sections closed).
  void Settle() {
    ASSERT_TRUE(PumpUntil([&] { return !window()["webKZMKitra"].Get("Busy").ToBool() && MousePointer().Depth() == 0; }));
  }
  frmAllProducts& window() { return *current; }
  static ui::TreeNode& NodeKeyed(frmAllProducts& f, const std::string& key) {
    ui::TreeNode* n = f.ssTreeKZMKitra.FindNode(key);
    EXPECT_NE(nullptr, n) << key;
    return *n;
  }
  static Lines Navigated() {
    Lines out;
    for (const ui::Navigation& n : ui::ReadNavigations()) out.push_back(n.url + " " + n.outcome);
    return out;
  }
  static Lines Boxes() {
    Lines out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    return out;
  }
  static Lines Opened() {
    Lines out;
    for (const win::ShellOpenRequest& r : win::ReadShellOpenRequests()) out.push_back(r.file);
    return out;
  }
  frmAllProducts* current = nullptr;
};

TEST_F(AllOfferings, KeysAndAddresses) {
  const struct {
    const char* key;
    const char* page;
    const char* classID;
  } keys[] = {
      {"YarbelAudit`1101", "YarbelAudit", "1101"},
      {"Practice Aids", "Practice Aids", ""},
      {"MIF`7", "MFQ", "7"},
      {"mif`7", "mif", "7"},  // exact comparison
      {"A`b`c", "A", "b`c"},
  };
  for (const auto& k : keys) {
    std::string page, classID;
    AllProducts::SplitOfferingKey(k.key, page, classID);
    EXPECT_EQ(k.page, page) << k.key;
    EXPECT_EQ(k.classID, classID) << k.key;
  }
  EXPECT_EQ(Web("2210"), AllProducts::WebAddress(AllProducts::ProductInfoHost(), "2210"));
  // A host setting that would carry a path or a user into the address is not used.
  SaveSetting("ProductInfoHost", "evil.example/x?");
  EXPECT_EQ("products.kzm.example", AllProducts::ProductInfoHost());
  SaveSetting("ProductInfoHost", "info.kzm.test");
  EXPECT_EQ("info.kzm.test", AllProducts::ProductInfoHost());

  const struct {
    Lines folders;
    const char* page;
    std::string address;
  } pages[] = {
      // the folder without its backslash is tested with one
      {{"C:\\Program Files\\KZM\\VelmoraEngage\\2006\\", "C:\\Program Files\\KZM\\VelmoraEngage\\2007"},
       "VelmoraEngage", "file://" + kEngage2007 + "HTML\\VelmoraEngage.htm"},
      {{"C:\\Program Files\\KZM\\YarbelAudit\\2007\\"}, "YarbelAudit", "file://" + kTreeData + "HTML\\YarbelAudit.htm"},
      {{}, "NoSuchPage", "file://" + kTreeData + "HTML\\NoSuchPage.htm"},
  };
  for (const auto& p : pages) EXPECT_EQ(p.address, AllProducts::LocalAddress(p.folders, p.page)) << p.page;
}

TEST_F(AllOfferings, TheWindowListsEveryOfferingAndShowsEachPage) {
  frmAllProducts f;
  current = &f;
  Open(f);
  EXPECT_EQ("KZM's Kitra Offerings", f.Caption());
  EXPECT_EQ(14550, ui::FormWidth(f));
  EXPECT_EQ(8850, ui::FormHeight(f));
  EXPECT_FALSE(f["chkUseBrowser"].Enabled());
  // Offerings with a page, installed or not; the sister brand's group is not the default brand's.
  for (const char* key : {"YarbelAudit`1101", "YarbelCompile`1102", "YarbelTax`1201", "VantrelLibrary`3101",
                          "VelmoraEngage`2210"})
    NodeKeyed(f, key);
  EXPECT_EQ(nullptr, f.ssTreeKZMKitra.FindNode("ZMRPlanning`5101"));
  EXPECT_EQ(8u, f.TemplateFolders().size()) << "every year of both families in the machine's records";

  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "VelmoraEngage`2210"));
  Settle();
  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "YarbelAudit`1101"));
  Settle();
  EXPECT_EQ((Lines{"file://" + kEngage2007 + "HTML\\VelmoraEngage.htm complete",
                   "file://" + kTreeData + "HTML\\YarbelAudit.htm complete"}),
            Navigated());
  EXPECT_EQ(0, MousePointer().Depth()) << "each navigation closed its busy section";
  EXPECT_TRUE(Boxes().empty());
  f.Unload();
}

TEST_F(AllOfferings, TheConnectBoxSwitchesToTheWebPageAndTheBrowserBoxOpensIt) {
  frmAllProducts f;
  current = &f;
  Open(f);
  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "VelmoraEngage`2210"));
  Settle();
  ui::ClearNavigations();
  f["chkConnectToWeb"].Press();
  Settle();
  EXPECT_TRUE(f["chkUseBrowser"].Enabled());
  EXPECT_EQ((Lines{Web("2210") + " error"}), Navigated());
  EXPECT_EQ((Lines{"KZM's Kitra|Can't connect to '\r\n\r\n" + Web("2210") +
                   "\"\r\n\r\nEnsure you have a connection to the internet and try again later."}),
            Boxes());
  EXPECT_EQ(0, MousePointer().Depth()) << "a failed navigation leaves no busy section";

  // The browser box opens the address last navigated to in the user's browser.
  f["chkUseBrowser"].Press();
  EXPECT_EQ((Lines{Web("2210")}), Opened());

  // A group has no class ID: its local page, and the browser step is not taken.
  ui::ClearNavigations();
  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "Practice Aids"));
  Settle();
  EXPECT_EQ((Lines{"file://" + kTreeData + "HTML\\Practice Aids.htm complete"}), Navigated());
  EXPECT_EQ(1u, Opened().size());

  // Clearing the connect box goes back to the local page and disables the browser box.
  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "VelmoraEngage`2210"));
  Settle();
  ui::ClearNavigations();
  f["chkConnectToWeb"].Press();
  Settle();
  EXPECT_FALSE(f["chkUseBrowser"].Enabled());
  EXPECT_EQ("View latest information on the web (not connected)", f["chkConnectToWeb"].Caption());
  EXPECT_EQ((Lines{"file://" + kEngage2007 + "HTML\\VelmoraEngage.htm complete"}), Navigated());
  f.Unload();
}

TEST_F(AllOfferings, ALinkFollowedInsideALocalPageTicksTheConnectBoxOnce) {
  ASSERT_TRUE(win::WriteFileBytes(kEngage2007 + "HTML\\Letters.htm", "<html><body>Letters</body></html>"));
  // A page of an offering without a class ID, so that going over to the web stays local.
  ASSERT_TRUE(win::WriteFileBytes(kTreeData + "HTML\\Practice Aids.htm",
                                  "<html><body><a href=\"" + std::string("file:///C:/Program%20Files/KZM/VelmoraEngage/2007/HTML/Letters.htm") +
                                      "\">Letters</a></body></html>"));
  frmAllProducts f;
  current = &f;
  Open(f);
  f.ssTreeKZMKitra.UserClick(NodeKeyed(f, "Practice Aids"));
  Settle();
  ui::ClearNavigations();
  EXPECT_EQ("file:///C:/Program%20Files/Common%20Files/KZM/AddIns/TreeData/HTML/Practice%20Aids.htm",
            f["webKZMKitra"].Get("LocationURL").ToString());
  ui::WebBrowserOf(f["webKZMKitra"]).FollowLink("file:///C:/Program%20Files/KZM/VelmoraEngage/2007/HTML/Letters.htm");
  Settle();
  EXPECT_EQ(1, f["chkConnectToWeb"].Get("Value").ToLong());
  EXPECT_TRUE(f["chkUseBrowser"].Enabled());
  EXPECT_EQ("View latest information on the web (connected)", f["chkConnectToWeb"].Caption());
  // The offering is shown again (locally: it has no class ID); the link once more changes nothing more.
  ui::WebBrowserOf(f["webKZMKitra"]).FollowLink("file:///C:/Program%20Files/KZM/VelmoraEngage/2007/HTML/Letters.htm");
  Settle();
  ASSERT_TRUE(PumpUntil([] { return Navigated().size() >= 3; }));
  Pump(50);
  EXPECT_EQ(3u, Navigated().size()) << "no navigation follows another without end";
  EXPECT_EQ(0, MousePointer().Depth());
  EXPECT_TRUE(Boxes().empty());
  f.Unload();
}

TEST_F(AllOfferings, TheSearchButtonOpensTheTemplateReport) {
  frmAllProducts f;
  current = &f;
  Open(f);
  f["cmdSearch"].Press();
  std::vector<win::ShellOpenRequest> opened = win::ReadShellOpenRequests();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(kTreeData + "KZM LIBRARY TEMPLATE REPORT.HTM", opened[0].file);
  EXPECT_EQ(kTreeData, opened[0].directory);
  EXPECT_EQ(ui::SW_SHOWMAXIMIZED, opened[0].showCmd);
  EXPECT_EQ(f.hWnd(), opened[0].owner);
  EXPECT_TRUE(Boxes().empty());
  // Without the report: a message, not a silent nothing.
  ASSERT_TRUE(win::DeleteFile(kTreeData + "KZM LIBRARY TEMPLATE REPORT.HTM"));
  f["cmdSearch"].Press();
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_NE(std::string::npos, Boxes()[0].find("KZM LIBRARY TEMPLATE REPORT.HTM")) << Boxes()[0];
  f.Unload();
}

TEST_F(AllOfferings, ResizingMovesTheControlsFromTheLastActivationAboveTheMinimumOnly) {
  frmAllProducts f;
  current = &f;
  Open(f);
  auto tw = [&](const char* c, const char* p) { return ui::PixelsToTwips(static_cast<int>(f[c].Get(p).ToLong())); };
  const int webH = tw("webKZMKitra", "Height"), webW = tw("webKZMKitra", "Width");
  const int okTop = tw("cmdOK", "Top"), okLeft = tw("cmdOK", "Left"), helpGap = tw("cmdHelp", "Left") - okLeft;
  const int connectTop = tw("chkConnectToWeb", "Top"), useGap = tw("chkUseBrowser", "Top") - connectTop;
  const int searchLeft = tw("cmdSearch", "Left");

  ui::SetFormWidth(f, 14550 + 1500);
  ui::SetFormHeight(f, 8850 + 900);
  ui::DoEvents();
  EXPECT_EQ(webH + 900, tw("webKZMKitra", "Height"));
  EXPECT_EQ(webH + 900, ui::PixelsToTwips(f.ssTreeKZMKitra.Height()));
  EXPECT_EQ(webW + 1500, tw("webKZMKitra", "Width"));
  for (const char* b : {"cmdSearch", "cmdOK", "cmdHelp"}) EXPECT_EQ(okTop + 900, tw(b, "Top")) << b;
  EXPECT_EQ(okLeft + 1500, tw("cmdOK", "Left"));
  EXPECT_EQ(okLeft + 1500 + helpGap, tw("cmdHelp", "Left"));
  EXPECT_EQ(searchLeft, tw("cmdSearch", "Left"));
  EXPECT_EQ(connectTop + 900, tw("chkConnectToWeb", "Top"));
  EXPECT_EQ(connectTop + 900 + useGap, tw("chkUseBrowser", "Top"));

  // Below 9,235 x 5,000 twips nothing moves.
  ui::SetFormWidth(f, 9000);
  ui::DoEvents();
  EXPECT_EQ(webW + 1500, tw("webKZMKitra", "Width"));
  EXPECT_EQ(okLeft + 1500, tw("cmdOK", "Left"));
  f.Unload();
}

TEST_F(AllOfferings, TheMainWindowsCommandShowsTheWindowModally) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  bool shown = false;
  ui::automation::WhenShown("frmAllProducts", [&](ui::automation::FormDriver& f) {
    shown = true;
    EXPECT_EQ("KZM's Kitra Offerings", f.Caption());
    f.Press("cmdOK");
  });
  w.tbMain.UserClick("ID_AllKitraOfferings");
  EXPECT_TRUE(shown);
  EXPECT_EQ(0, MousePointer().Depth()) << "the unload closes every busy section";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(AllOfferings, CtrlVIsSwallowedWhileTheTreeHasTheFocus) {
  frmAllProducts f;
  f.Load();
  const struct {
    bool focus;
    int key, shift, keyAfter;
  } cases[] = {{true, 86, ui::vbCtrlMask, 0}, {false, 86, ui::vbCtrlMask, 86}, {true, 86, 0, 86}};
  for (const auto& c : cases) {
    f.ssTreeKZMKitra.UserFocus(c.focus);
    int key = c.key, shift = c.shift;
    f.Form_KeyDown(key, shift);
    EXPECT_EQ(c.keyAfter, key);
  }
  f.Unload();
}

}  // namespace
