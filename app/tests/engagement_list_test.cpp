// The engagement list over the sample installation: the rows and their entries for both views, each
// product's own catalogue taking the place of the shared one, the element each row hands back, the
// hand-off file that the tree object's request writes (or does not), the view button, and the end of
// the process or of the main window afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KZMTreeSelector.h"
#include "app/frmEngagementList.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using Lines = std::vector<std::string>;
using ui::automation::FormDriver;

// Tests the engagement list window over the sample installation. The fixture holds a
// KZMTreeSelector whose ShowEngagementListHVX opens the list modally and then writes or removes
// the hand-off file. Scripts registered with WhenShown drive that window when it appears, so they
// must be registered before the call. Rows reads each list line joined to the entry key at the
// same index, formatted path;year or path;year;package. Payload builds the expected hand-back
// text: an XML declaration, then a selection element whose path attribute holds the product's year
// folder, wrapped around the chosen engagement element.
const std::string kSharedCatalogue = "C:\\Program Files\\Common Files\\KZM\\AddIns\\TreeData\\KZM_Engagement.xml";
// The product's own 2007 folder. Rows from its catalogue hand back this folder as their path, and
// deleting its KZM_Engagement.xml makes the shared catalogue supply 2007 again.
const std::string kOwn2007 = "C:\\Program Files\\KZM\\VelmoraEngage\\2007\\";

// Expected elements from the own catalogue. Two share a title and differ only in package, and the
// third has no package, so only the entries tell the rows apart.
const char* const kLetters2007 =
    "<engagement path=\"VelmoraEngage\" year=\"2007\" package=\"Letters\">Engagement letters 2007 (own catalogue)"
    "<letter file=\"EL100.dot\"/></engagement>";
const char* const kReviews2007 =
    "<engagement path=\"VelmoraEngage\" year=\"2007\" package=\"Reviews\">Engagement letters 2007 (own catalogue)"
    "<letter file=\"EL100.dot\"/></engagement>";
const char* const kNewClient2007 =
    "<engagement path=\"VelmoraEngage\" year=\"2007\">Review letter 2007 \xE2\x80\x94 \xE2\x80\x9Cnew client\xE2\x80\x9D"
    "<letter file=\"EL200.dot\" note=\"client's first year\"/></engagement>";

// The folder is inserted as given, without escaping. For example, Payload(kOwn2007, kLetters2007)
// is the declaration, then <selection path="...\2007\">, the element, and </selection>.
std::string Payload(const std::string& folder, const std::string& element) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><selection path=\"" + folder + "\">" + element + "</selection>";
}

class EngagementListTest : public app_test::SampleAppFixture {
 protected:
  void SetUp() override {
    SampleAppFixture::SetUp();
    win::ClearMsgBoxTranscript();
  }
  // Reads Entries() at each row's index, so a row and its key are checked together; Entries() must
  // be at least as long as the list.
  static Lines Rows(frmEngagementList& f) {
    Lines out;
    ui::Control& list = f["List1"];
    for (long i = 0; i < list.ListCount(); ++i) out.push_back(list.List(i) + " | " + f.Entries()[static_cast<size_t>(i)]);
    return out;
  }
  // Returns the raw bytes, or "<no file>" when the file cannot be read. The cancel cases rely on
  // that value to show the old file was removed.
  static std::string HandOffFile() {
    std::string data;
    if (!win::ReadFileBytes(basKZMKitra::GetHandOffFilePath(), &data)) return "<no file>";
    return data;
  }
  KZMTreeSelector tree;
};

// True lists the four current rows. False adds the two 2006 rows after the library row. Either way
// the button caption names the view not being shown.
TEST_F(EngagementListTest, RowsFollowTheStatusOrderAndEachProductsOwnCatalogueReplacesTheShared) {
  const struct {
    const char* view;
    Lines rows;
  } cases[] = {
      {"True",
       {"Disclosure library 2007 | VantrelLibrary;2007;Disclosures",
        "Engagement letters 2007 (own catalogue) | VelmoraEngage;2007;Letters",
        "Engagement letters 2007 (own catalogue) | VelmoraEngage;2007;Reviews",
        "Review letter 2007 \xE2\x80\x94 \xE2\x80\x9Cnew client\xE2\x80\x9D | VelmoraEngage;2007"}},
      {"False",
       {"Disclosure library 2007 | VantrelLibrary;2007;Disclosures",
        "Engagement letters 2006 | VelmoraEngage;2006", "Client acceptance 2006 | VelmoraEngage;2006;Acceptance",
        "Engagement letters 2007 (own catalogue) | VelmoraEngage;2007;Letters",
        "Engagement letters 2007 (own catalogue) | VelmoraEngage;2007;Reviews",
        "Review letter 2007 \xE2\x80\x94 \xE2\x80\x9Cnew client\xE2\x80\x9D | VelmoraEngage;2007"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    // Saved and reloaded through LoadSettings before Load, since the list is built from the loaded
    // value.
    SaveSetting("ShowCurrentOnly", c.view);
    basKZMKitra::LoadSettings();
    frmEngagementList f;
    f.Load();
    EXPECT_EQ(c.rows, Rows(f)) << "the workpaper family and the shared 2007 letters are never listed";
    EXPECT_EQ(0, f["List1"].ListIndex()) << "the first row is selected";
    EXPECT_EQ(std::string(c.view) == "True" ? "View My Current and Prior Releases" : "View My Current Releases Only",
              f["btnView"].Caption());
    f.Unload();
  }
}

// Rows 0 and 1 return by OK and rows 2 and 3 by double-click. Either way the window unloads and
// GetData returns that row's payload.
TEST_F(EngagementListTest, EachRowHandsBackItsOwnElementByOKOrDoubleClick) {
  const struct {
    long row;
    bool doubleClick;
    std::string payload;
  } cases[] = {
      {0, false,
       Payload("C:\\Program Files\\KZM\\VantrelLibrary\\2007\\",
               "<engagement path=\"VantrelLibrary\" year=\"2007\" package=\"Disclosures\">Disclosure library 2007"
               "<templates><file>Allrdf.dot</file></templates></engagement>")},
      {1, false, Payload(kOwn2007, kLetters2007)},
      {2, true, Payload(kOwn2007, kReviews2007)},
      {3, true, Payload(kOwn2007, kNewClient2007)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    frmEngagementList f;
    f.Load();
    f["List1"].SetListIndex(c.row);
    if (c.doubleClick)
      f.List1_DblClick();
    else
      f["cmdOK"].Press();
    EXPECT_FALSE(f.IsLoaded());
    // Seeded with a placeholder so a GetData that left the string untouched fails the comparison.
    std::string xml = "junk";
    f.GetData(xml);
    EXPECT_EQ(c.payload, xml);
  }
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

TEST_F(EngagementListTest, TheRequestWritesTheChosenEngagementAsOneQuotedFieldAndEndsTheProcess) {
  // Registered before the call, because the window is modal and the script must run while it is
  // shown. Row 3 has no package, has non-ASCII text and has a note with an apostrophe.
  ui::automation::WhenShown("frmEngagementList", [](FormDriver& f) {
    f.Choose("List1", 3);
    f.Press("cmdOK");
  });
  tree.ShowEngagementListHVX();
  // The em dash is "-", the double quotes "|"; the curly quotes stay.
  EXPECT_EQ("\"<?xml version=|1.0| encoding=|utf-8| ?><selection path=|C:\\Program Files\\KZM\\VelmoraEngage\\2007\\|>"
            "<engagement path=|VelmoraEngage| year=|2007|>Review letter 2007 - \xE2\x80\x9Cnew client\xE2\x80\x9D"
            "<letter file=|EL200.dot| note=|client's first year|/></engagement></selection>\"\r\n",
            HandOffFile());
  // With hand-off mode off and no main window loaded, the process ends after the call. PumpUntil
  // waits for ended to reach 1.
  EXPECT_FALSE(basKZMKitra::HandOffMode());
  EXPECT_EQ(nullptr, basKZMKitra::MainWindow());
  EXPECT_TRUE(PumpUntil([&] { return ended == 1; })) << "no main window: the process ends after the call";
}

// Each case writes an old hand-off file first. When the window closes without a choice, the file
// must be gone.
TEST_F(EngagementListTest, CancelTheCloseBoxAndAnEmptyListWriteNoFileAndDeleteTheOldOne) {
  const struct {
    const char* name;
    bool installed;
    std::function<void(FormDriver&)> script;
  } cases[] = {
      {"cancel", true, [](FormDriver& f) { f.Press("cmdCancel"); }},
      {"close box", true, [](FormDriver& f) { f.Close(); }},
      {"OK on an empty list", false,
       [](FormDriver& f) {
         EXPECT_EQ(0, f.Get("List1", "ListCount").ToLong());
         EXPECT_EQ(-1, f.Get("List1", "ListIndex").ToLong());
         f.Press("cmdOK");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.installed) {
      // Removing the product's registry key leaves the list empty, with ListIndex -1, so OK has no
      // row to hand back. RegDeleteTree returns 0 on success.
      ASSERT_EQ(0, win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\Velmora"));
    }
    ASSERT_TRUE(win::WriteFileBytes(app_test::HandOffPathWithFolder(), "\"<old/>\"\r\n"));
    ui::automation::WhenShown("frmEngagementList", c.script);
    tree.ShowEngagementListHVX();
    // No pending script shows that the window really appeared and its script ran.
    EXPECT_EQ(0u, ui::automation::PendingScripts());
    EXPECT_EQ("<no file>", HandOffFile());
  }
}

// FindEngagement compares the package with the unescaped attribute value, so "A&B" matches
// package="A&amp;B". The folder containing & and quotes goes into the path attribute unchanged.
TEST_F(EngagementListTest, TheFolderGoesIntoThePathAttributeUnescaped) {
  xml::Document catalogue(xml::SelectionLanguage::XPath);
  ASSERT_TRUE(catalogue.loadXML("<root><engagement path=\"K\" year=\"2007\" package=\"A&amp;B\">Audit</engagement></root>"));
  xml::Node found = EngagementList::FindEngagement(catalogue, "K", "2007", std::string("A&B"));
  ASSERT_TRUE(found);
  std::string text = EngagementList::SelectionPayload("C:\\R&D \"Jobs\"\\2007\\", found);
  EXPECT_EQ(Payload("C:\\R&D \"Jobs\"\\2007\\",
                    "<engagement path=\"K\" year=\"2007\" package=\"A&amp;B\">Audit</engagement>"),
            text);
  EXPECT_FALSE(EngagementList::FindEngagement(catalogue, "K", "2007", std::string("A")));
  // nullopt asks for an engagement without a package, so an element that has one does not match.
  EXPECT_FALSE(EngagementList::FindEngagement(catalogue, "K", "2007", std::nullopt)) << "it has a package";
  EXPECT_TRUE(EngagementList::Engagements(catalogue, "k", "2007").empty()) << "keys compare exactly";
}

// Listing stops at an engagement with no content: the row before it stays, and the one after is
// never reached.
TEST_F(EngagementListTest, AnEngagementWithoutContentEndsTheListThere) {
  // The 2007 letters come from the shared catalogue once the product's own copy is gone.
  ASSERT_TRUE(win::DeleteFile(kOwn2007 + "KZM_Engagement.xml"));
  ASSERT_TRUE(win::WriteFileBytes(kSharedCatalogue,
                                  "<root><engagement path=\"VelmoraEngage\" year=\"2007\">First</engagement>"
                                  "<engagement path=\"VelmoraEngage\" year=\"2007\"/>"
                                  "<engagement path=\"VelmoraEngage\" year=\"2007\">Never</engagement></root>"));
  frmEngagementList f;
  f.Load();
  EXPECT_EQ((Lines{"First | VelmoraEngage;2007"}), Rows(f));
  f.Unload();
  // A malformed shared catalogue lists nothing, and the window still opens.
  ASSERT_TRUE(win::WriteFileBytes(kSharedCatalogue, "<root><engagement"));
  frmEngagementList g;
  g.Load();
  EXPECT_TRUE(Rows(g).empty());
  EXPECT_EQ(-1, g["List1"].ListIndex());
  g.Unload();
}

// The test starts in current-only view with 4 rows. Each press flips the caption and row count (4
// to 6 and back) and clears the selection. After the third press the prior view stays, so row 1 is
// the 2006 letters and ShowCurrentOnly is stored as False.
TEST_F(EngagementListTest, TheViewButtonSwitchesTheSettingAndTheRowsAndTheLoadedMainWindowCloses) {
  ui::automation::WhenShown("frmEngagementList", [](FormDriver& f) {
    EXPECT_EQ(4, f.Get("List1", "ListCount").ToLong());
    f.Press("btnView");
    EXPECT_EQ("View My Current Releases", f.Caption("btnView"));
    EXPECT_EQ(6, f.Get("List1", "ListCount").ToLong());
    EXPECT_EQ(-1, f.Get("List1", "ListIndex").ToLong()) << "no row is selected again";
    f.Press("btnView");
    EXPECT_EQ("View My Current and Prior Releases", f.Caption("btnView"));
    EXPECT_EQ(4, f.Get("List1", "ListCount").ToLong());
    f.Press("btnView");
    f.Choose("List1", 1);
    f.Press("cmdOK");
  });
  tree.ShowEngagementListHVX();
  EXPECT_EQ("False", vb::GetSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, "ShowCurrentOnly", ""));
  EXPECT_EQ("\"<?xml version=|1.0| encoding=|utf-8| ?><selection path=|C:\\Program Files\\KZM\\VelmoraEngage\\2006\\|>"
            "<engagement path=|VelmoraEngage| year=|2006|>Engagement letters 2006<templates><file>EL100.dot</file>"
            "</templates></engagement></selection>\"\r\n",
            HandOffFile());
  // The view refresh loaded the main window without showing it; it closes 1.5 s later.
  TemplateTree* main = basKZMKitra::MainWindow();
  // The view refresh left the main window loaded but hidden. Its tmEvent interval is
  // CloseMainWindow, and pumping runs until it unloads, after which the process ends once.
  ASSERT_NE(nullptr, main);
  EXPECT_FALSE(main->Visible());
  EXPECT_EQ(CloseMainWindow, main->tmEvent.Interval());
  EXPECT_TRUE(PumpUntil([&] { return basKZMKitra::MainWindow() == nullptr; }));
  EXPECT_EQ(1, ended);
}

}  // namespace
