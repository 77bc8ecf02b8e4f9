// The item lists and the item factory in process: the manager builds into a popup of the host's
// menu bar over the command-bar model; the guards, states, the Help submenu, the toolbar
// companions, the handler's references and the templates' Saved flags are read back from the bars.
#include <gtest/gtest.h>

#include "menu/Declarations.h"
#include "menu/clsMenuEventsHandler.h"
#include "menu/clsMenuManager.h"
#include "menu_world.h"

namespace {

using menu_test::MenuWorld;

struct Entry {
  std::string tag;
  bool enabled = true, visible = true, group = false;
  long state = 0;
  std::string shortcut;
  bool operator==(const Entry&) const = default;
};
// Builds an expected entry whose defaults are an enabled, visible button with no group start, no
// pressed state and no shortcut, so a test spells out only what differs; for example
// E("Common_Tickmarks", true, true, true) differs only in starting a group.
Entry E(std::string tag, bool enabled = true, bool visible = true, bool group = false, long state = 0,
        std::string shortcut = {}) {
  return Entry{std::move(tag), enabled, visible, group, state, std::move(shortcut)};
}
// Lets gtest print a mismatching entry, writing only the flags that differ from the defaults, so
// an ordinary button prints as its tag alone.
std::ostream& operator<<(std::ostream& o, const Entry& e) {
  return o << e.tag << (e.enabled ? "" : " disabled") << (e.visible ? "" : " hidden") << (e.group ? " group" : "")
           << (e.state ? " down" : "") << (e.shortcut.empty() ? "" : " " + e.shortcut);
}

// Sets up a manager over the Word world, or the Excel one when word is false, with a new popup on
// the host's menu bar serving as the product bar that every test builds into.
class Items : public MenuWorld {
 protected:
  explicit Items(bool word = true) : MenuWorld(word) {
    // Command-bar changes mark Word's Normal template changed, as the host does.
    office::CommandBarsHooks hooks;
    hooks.customized = [this] { saved["Normal.dot"] = false; };
    bars.SetHooks(hooks);
    // The global add-in object answers only ProgID, whose value is the Word or Excel id chosen by
    // the fixture's flag.
    auto inst = std::make_shared<com::DispatchBase>("AddIn");
    inst->AddProperty("ProgID", [word](com::Args&) {
      return com::Variant(word ? Declarations::kWordProgId : Declarations::kExcelProgId);
    });
    // The destructor resets this global, so a later test starts without this fixture's add-in
    // object.
    g_AddInInst = com::Object(inst);
    manager = std::make_shared<clsMenuManager>();
    manager->SetobjAppInstance(App());
    manager->SetsCommandBarName(word ? "Menu Bar" : "Worksheet Menu Bar");
    manager->m_Company = "KZM";
    // The new control is added to the same bar named on the line above; its own CommandBar, taken
    // two lines down, is where the manager puts the items.
    popup = bars.Object().Call("Item", word ? "Menu Bar" : "Worksheet Menu Bar").ToObject().Get("Controls").ToObject()
                .Call("Add", 10, com::Variant::Missing(), com::Variant::Missing(), com::Variant::Missing(), true)
                .ToObject();
    manager->m_ProductBar = popup.Get("CommandBar").ToObject();
    // Normal.dot is set to saved only after the popup is added, so any change a test sees comes
    // from the build and not from the setup.
    saved["Normal.dot"] = true;
  }
  ~Items() override { g_AddInInst = com::Object(); }

  // The three flags are set before SelectItemList because the choice of list depends on them.
  // CreateMenuItems runs only on a positive return, so a zero return leaves the bar as
  // ClearMenuBar left it.
  std::int16_t Build(std::int16_t group, const std::string& key, bool holc = false, bool protectedSheet = false) {
    manager->m_nProductGroup = group;
    manager->m_bHolcEnabled = holc;
    manager->m_bProtectedSheet = protectedSheet;
    std::int16_t about = manager->SelectItemList(key);
    if (about > 0) {
      EXPECT_TRUE(manager->CreateMenuItems());
    }
    return about;
  }
  // Reads each control in bar order. State and ShortcutText are read only for controls of type 1;
  // other controls, such as the Help submenu, keep state 0 and an empty shortcut.
  static std::vector<Entry> Entries(const com::Object& bar) {
    std::vector<Entry> out;
    for (const com::Variant& v : com::ForEach(bar.Get("Controls").ToObject())) {
      com::Object c = v.ToObject();
      Entry e;
      e.tag = c.Get("Tag").ToString();
      e.enabled = c.Get("Enabled").ToBool();
      e.visible = c.Get("Visible").ToBool();
      e.group = c.Get("BeginGroup").ToBool();
      if (c.Get("Type").ToLong() == 1) {
        e.state = c.Get("State").ToLong();
        e.shortcut = c.Get("ShortcutText").ToString();
      }
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> Tags(const com::Object& bar) {
    std::vector<std::string> out;
    for (const Entry& e : Entries(bar)) out.push_back(e.tag);
    return out;
  }
  std::vector<std::string> Tags() { return Tags(manager->m_ProductBar); }
  // Item raises vb::Error for a bar that does not exist; the catch turns that into a Nothing
  // object, so tests can check for absence with IsNothing.
  com::Object Toolbar(const std::string& name) {
    try {
      return bars.Object().Call("Item", name).ToObject();
    } catch (const vb::Error&) {
      return com::Object();
    }
  }
  std::shared_ptr<clsMenuEventsHandler> Handler() { return clsMenuEventsHandler::From(manager->m_MenuEventsHandler); }

  std::shared_ptr<clsMenuManager> manager;
  com::Object popup;
  // Read only by the hook that the Saved-flags test installs, where it decides whether a bar
  // change also makes the document go away.
  bool failAfterChange = false;
};

// The same fixture built with word false, so it uses the Excel ProgID and "Worksheet Menu Bar".
class ExcelItems : public Items {
 protected:
  ExcelItems() : Items(false) {}
};

TEST_F(Items, AuditProgramMenuDropsTheBuilderEntriesAndAddsTheSignOffToolbar) {
  SetProperty("KZM_Product_Code", "VRAX");
  // Group 5 with key VRAXCX gives a list of twelve entries. Only the three sign-off steps carry
  // shortcuts, and the two common entries start groups.
  EXPECT_EQ(Build(5, "VRAXCX"), 1);
  std::vector<Entry> want = {E("YRBX_Create"),
                             E("ProfileData"),
                             E("ShowPC"),
                             E("PrintPC"),
                             E("SignOffCheck", true, true, false, 0, "Alt+M"),
                             E("SignOff", true, true, false, 0, "Alt+G"),
                             E("SignOffNA", true, true, false, 0, "Alt+N"),
                             E("ClearSO"),
                             E("Common_Tickmarks", true, true, true),
                             E("Common_Location", true, true, true),
                             E("yRB_Help"),
                             E("yRB_About")};
  EXPECT_EQ(Entries(manager->m_ProductBar), want);
  com::Object toolbar = Toolbar("Kitra Toolbar");
  // ASSERT stops the test here, so Tags is never called on a Nothing toolbar.
  ASSERT_FALSE(toolbar.IsNothing());
  EXPECT_EQ(Tags(toolbar).size(), 3u);
  // Each created button is the handler's reference of its item.
  EXPECT_TRUE(Handler()->Button("m_VRAX_SignOffBtn").Is(manager->m_ItemControls[VraxSignOff]));
  EXPECT_EQ(Handler()->Button("m_VRAX_SignOffBtn").Get("Caption").ToString(), "Step Si&gn-Off");
}

// Each case maps the builder flag, product group and sheet protection to SelectItemList's return
// and the tags built. Group 0, or the builder with group 4, returns 0 and builds nothing. The
// builder with group 2 returns 2 and ends in Common_About instead of yRB_About.
TEST_F(Items, ListChoiceByBuilderFlagGroupAndProtection) {
  struct Case {
    bool holc;
    std::int16_t group;
    bool protectedSheet;
    std::string key;
    std::int16_t about;
    std::vector<std::string> tags;
  } cases[] = {
      {false, 1, false, "HALDRIC", 1, {"YRBX_Create", "Common_Tickmarks", "Common_Location", "yRB_Help", "yRB_About"}},
      {false, 2, false, "VANTRELLIBRARY", 1,
       {"YRBX_Create", "VQNX_Search", "Common_Tickmarks", "Common_Location", "yRB_Help", "yRB_About"}},
      {false, 6, false, "BASE", 1, {"YRBX_Create", "Common_Tickmarks", "Common_Location", "yRB_Help", "yRB_About"}},
      {false, 0, false, "BASE", 0, {}},
      {true, 0, false, "BASE", 0, {}},
      {true, 4, false, "TOVN", 0, {}},
      {true, 6, true, "BASE", 1, {"HOLC_DocProperties", "Common_Location", "yRB_Help", "yRB_About"}},
      {true, 1, true, "HALDRIC", 1, {"HOLC_DocProperties", "Common_Location", "yRB_Help", "yRB_About"}},
      {true, 2, false, "VANTRELLIBRARY", 2,
       {"VQNX_Search", "Common_Tickmarks", "HOLC_DocProperties", "Common_Location", "yRB_Help", "Common_About"}},
      {true, 6, false, "BASE", 1,
       {"HOLC_Refresh", "HOLC_InsertEng", "HOLC_InsertWpRef", "HOLC_Connect", "HOLC_ConvertPVN", "HOLC_SaveAsTemplate",
        "Common_Tickmarks", "HOLC_DocProperties", "Common_Location", "HOLC_Help", "HOLC_About"}},
  };
  for (const Case& c : cases) {
    // Clearing before each case keeps the tags of the previous case out of this case's comparison.
    manager->ClearMenuBar();
    EXPECT_EQ(Build(c.group, c.key, c.holc, c.protectedSheet), c.about) << c.key;
    EXPECT_EQ(Tags(), c.tags) << c.holc << " " << c.group << " " << c.protectedSheet;
  }
}

// With no engagement info and no link, the builder list for group 1 returns 2. Insert WP Ref is
// disabled, Connect is hidden and starts a group, and Convert is hidden.
TEST_F(Items, BuilderListStatesAndTheHelpSubmenu) {
  manager->m_bHaveZolkEngInfo = false;
  manager->m_bHolcLinked = false;
  EXPECT_EQ(Build(1, "HALDRIC", true), 2);
  std::vector<Entry> entries = Entries(manager->m_ProductBar);
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[2], (E("HOLC_InsertWpRef", false)));
  EXPECT_EQ(entries[3], (E("HOLC_Connect", true, false, true)));
  EXPECT_EQ(entries[4], (E("HOLC_ConvertPVN", true, false)));
  EXPECT_EQ(entries[9].tag, "Common_Help");
  EXPECT_TRUE(entries[9].group);
  // Controls.Item counts from 1, so Item 10 is entries[9], the Help submenu, whose own bar holds
  // both help entries.
  com::Object help = manager->m_ProductBar.Get("Controls").ToObject().Call("Item", 10).ToObject();
  EXPECT_EQ(Tags(help.Get("CommandBar").ToObject()), (std::vector<std::string>{"yRB_Help", "HOLC_Help"}));
  // Refresh and Insert Engagement carry their faces.
  com::Object refresh = manager->m_ProductBar.Get("Controls").ToObject().Call("Item", 1).ToObject();
  // Item 1 is the first entry, Refresh.
  EXPECT_EQ(refresh.Get("FaceId").ToLong(), 1020);
}

// Lowercase, bare, unknown-suffix and very long keys each still return 1. Each shows one message
// that names the whole key, and each rebuilds the same tags as VRAXCL.
TEST_F(Items, AMenuTypeOutsideTheFourIsReportedAndKeepsThePreviousList) {
  SetProperty("KZM_Product_Code", "VRAX");
  Build(5, "VRAXCL");
  std::vector<std::string> before = Tags();
  for (const std::string& key :
       std::vector<std::string>{"vraxcl", "VRAX", "VRAXXX", std::string("VRAX") + std::string(1000, 'C')}) {
    win::ClearMsgBoxTranscript();
    manager->ClearMenuBar();
    EXPECT_EQ(Build(5, key), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Kitra Menu is not set up to handle menus of type " + key});
    // The failure message keeps only the first ten characters, so the 1004-character key stays
    // readable.
    EXPECT_EQ(Tags(), before) << key.substr(0, 10);
  }
}

TEST_F(Items, WithTheHvtBarNoSignOffOrCreationEntries) {
  SetProperty("KZM_Product_Code", "VRAX");
  // Once a bar named HVT exists, the VRAXAP list drops the sign-off and creation entries, and no
  // sign-off toolbar is made.
  bars.Object().Call("Add", "HVT", 1, false, true);
  Build(5, "VRAXAP");
  EXPECT_EQ(Tags(), (std::vector<std::string>{"ReviewChanges", "ShowPC", "PrintPC", "InsertComment", "Common_Tickmarks",
                                              "Common_Location", "yRB_Help", "yRB_About"}));
  EXPECT_TRUE(Toolbar("Kitra Toolbar").IsNothing());
}

// VRAX always creates ProfileData. HALDRIC creates it for version 2005 but not for 2004 or a
// missing version, yet it creates it for "2004.1" under company ZMR. ZMR always leaves the entry
// hidden.
TEST_F(Items, ShareDataNeedsALaterTemplateAndIsHiddenForTheSisterBrand) {
  struct Case {
    std::string code, version, company;
    bool created, visible;
  } cases[] = {
      {"VRAX", "2003", "KZM", true, true},  {"VRAX", "", "ZMR", true, false},  {"HALDRIC", "2005", "KZM", true, true},
      {"HALDRIC", "2004", "KZM", false, false}, {"HALDRIC", "", "KZM", false, false},
      {"HALDRIC", "2004.1", "ZMR", true, false},
  };
  for (const Case& c : cases) {
    // Fresh metadata and a dropped properties object keep the previous case's properties out, and
    // the version is set only when given, so a missing property is tested too.
    meta = std::make_shared<office::Metadata>();
    props = com::Object();
    SetProperty("KZM_Product_Code", c.code);
    if (!c.version.empty()) SetProperty("KZM_Template_Version", c.version);
    manager->m_Company = c.company;
    manager->ClearMenuBar();
    // VRAX builds with group 5 and key VRAXCR; the other codes use group 1 and the code itself as
    // the key.
    Build(c.code == "VRAX" ? 5 : 1, c.code == "VRAX" ? "VRAXCR" : c.code);
    std::vector<Entry> entries = Entries(manager->m_ProductBar);
    auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.tag == "ProfileData"; });
    EXPECT_EQ(it != entries.end(), c.created) << c.code << " " << c.version;
    if (it != entries.end()) {
      EXPECT_EQ(it->visible, c.visible) << c.code << " " << c.version;
    }
  }
}

// Custom is disabled only when Finalized is "True"; "true" leaves it enabled. The letter toolbar
// gets three buttons with version 2004 and none with 2003 or no version.
TEST_F(Items, LetterListAndItsToolbar) {
  struct Case {
    std::string version, finalized;
    bool customEnabled;
    std::size_t toolbarButtons;
  } cases[] = {{"2004", "True", false, 3}, {"2004", "true", true, 3}, {"2003", "", true, 0}, {"", "", true, 0}};
  for (const Case& c : cases) {
    meta = std::make_shared<office::Metadata>();
    props = com::Object();
    SetProperty("KZM_Product_Code", "TOVN");
    if (!c.version.empty()) SetProperty("KZM_Template_Version", c.version);
    if (!c.finalized.empty()) SetProperty("KZM_Template_Finalized", c.finalized);
    // Deleting any leftover toolbar makes the count below reflect only this build.
    if (com::Object t = Toolbar("TOVK_ToolBar"); !t.IsNothing()) t.Call("Delete");
    manager->ClearMenuBar();
    EXPECT_EQ(Build(4, "TOVN"), 1);
    std::vector<Entry> entries = Entries(manager->m_ProductBar);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0], (E("New", true, true, true)));
    EXPECT_EQ(entries[1], (E("Custom", c.customEnabled, true, true))) << c.finalized;
    com::Object toolbar = Toolbar("TOVK_ToolBar");
    EXPECT_EQ(toolbar.IsNothing() ? 0u : Tags(toolbar).size(), c.toolbarButtons) << c.version;
  }
}

TEST_F(Items, AnItemListedTwiceGivesTwoButtonsAndTheSecondCounts) {
  // A hand-built list: CommonLocation twice, then CommonPrintHeaderFooter and id 77, of which only
  // the two location entries become controls.
  manager->m_MenuItems = {manager->InsertMenuItem(CommonLocation, true, true, false),
                          manager->InsertMenuItem(CommonLocation, false, true, false),
                          manager->InsertMenuItem(CommonPrintHeaderFooter, true, true, false),
                          manager->InsertMenuItem(77, true, true, false)};
  EXPECT_TRUE(manager->CreateMenuItems());
  EXPECT_EQ(Tags(), (std::vector<std::string>{"Common_Location", "Common_Location"}));
  com::Object second = manager->m_ProductBar.Get("Controls").ToObject().Call("Item", 2).ToObject();
  // The second control for the same id overwrites both the manager's reference and the handler's.
  EXPECT_TRUE(manager->m_ItemControls[CommonLocation].Is(second));
  EXPECT_TRUE(Handler()->Button("m_Common_LocationMenuBtn").Is(second));
}

// In every case the build yields yRB_Help and never ProfileData. With a failure, CreateMenuItems
// returns false after one message and stops before yRB_About. Either way Normal.dot gets back its
// value from before the build and Letter.dot stays saved.
TEST_F(Items, TheTemplatesSavedFlagsComeBackAlsoAfterAFailure) {
  // The failure comes after the first button changed the bars: the document goes away, so the
  // next guard's question raises.
  office::CommandBarsHooks hooks;
  hooks.customized = [this] {
    saved["Normal.dot"] = false;
    if (failAfterChange) documentGone = true;
  };
  bars.SetHooks(hooks);
  struct Case {
    bool normalBefore;
    bool fail;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    // The failure is switched off while clearing, since clearing may change the bars and fire the
    // hook. documentGone is reset afterwards.
    failAfterChange = false;
    manager->ClearMenuBar();
    documentGone = false;
    failAfterChange = c.fail;
    // The starting Saved value is set after clearing, so a hook fired by ClearMenuBar cannot
    // change it.
    saved["Normal.dot"] = c.normalBefore;
    saved["Letter.dot"] = true;
    manager->m_MenuItems = {manager->InsertMenuItem(YrbHelp, true, true, false),
                            manager->InsertMenuItem(VraxProfileData, true, true, false),
                            manager->InsertMenuItem(YrbAbout, true, true, false)};
    win::ClearMsgBoxTranscript();
    EXPECT_EQ(manager->CreateMenuItems(), !c.fail);
    EXPECT_EQ(saved["Normal.dot"], c.normalBefore) << c.fail;
    EXPECT_TRUE(saved["Letter.dot"]);
    std::vector<std::string> built = {"yRB_Help"};
    if (!c.fail) built.push_back("yRB_About");
    EXPECT_EQ(Tags(), built);
    EXPECT_EQ(Boxes().size(), c.fail ? 1u : 0u);
  }
  // A list never loaded is an error too.
  manager->m_MenuItems.clear();
  EXPECT_FALSE(manager->CreateMenuItems());
}

TEST_F(Items, ReleaseKeepsTheSharedReferences) {
  SetProperty("KZM_Product_Code", "VRAX");
  Build(5, "VRAXAP");
  // Releasing with true drops the creation and location references from the manager and the
  // handler, while ProfileData and ReviewChanges keep theirs.
  manager->ReleaseItemControls(true);
  EXPECT_TRUE(manager->m_ItemControls[YrbxCreateNewWb].IsNothing());
  EXPECT_FALSE(manager->m_ItemControls[VraxProfileData].IsNothing());
  EXPECT_FALSE(manager->m_ItemControls[CommonLocation].IsNothing());
  EXPECT_TRUE(Handler()->Button("m_YRBX_CreateNewWbMenuBtn").IsNothing());
  EXPECT_TRUE(Handler()->Button("m_Common_LocationMenuBtn").IsNothing());
  EXPECT_FALSE(Handler()->Button("m_VRAX_ProfileDataBtn").IsNothing());
  EXPECT_FALSE(Handler()->Button("m_VRAX_ReviewChangesBtn").IsNothing());
}

TEST_F(Items, SecondaryList) {
  // The secondary list is loaded without SelectItemList, and every tag it builds carries the Sec_
  // prefix.
  manager->LoadSecondaryItems();
  EXPECT_TRUE(manager->CreateMenuItems());
  EXPECT_EQ(Tags(), (std::vector<std::string>{"Sec_YRBX_Create", "Sec_Common_Tickmarks", "Sec_Common_Location",
                                              "Sec_yRB_Help", "Sec_yRB_About"}));
}

TEST_F(ExcelItems, TheMenuTypeComesFromThePracticeAidAndPrintPcIsWordOnly) {
  SetProperty("KZM_Product_Code", "VRAX");
  // In Excel the menu type comes from the practice aid's "CX" rather than the key's suffix, so
  // sign-off entries appear for key VRAXCL, while PrintPC is left out.
  aid->menuType = "CX";
  Build(5, "VRAXCL");
  std::vector<std::string> tags = Tags();
  EXPECT_NE(std::find(tags.begin(), tags.end(), "SignOffCheck"), tags.end());
  EXPECT_EQ(std::find(tags.begin(), tags.end(), "PrintPC"), tags.end());
  // Without the add-in's object the type is "VRAX" alone.
  aidConnected = false;
  manager->ClearMenuBar();
  Build(5, "VRAXCL");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Kitra Menu is not set up to handle menus of type VRAX"});
}

}  // namespace
