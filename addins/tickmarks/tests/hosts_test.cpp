// The add-in in real Word and Excel processes: connection, the bar built from the configuration,
// the configuration file's cases (created, malformed, read-only, only in the temporary folder), the
// clipboard around the button faces, and what disconnection writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "modSharedCode.h"
#include "tickmark_machine.h"
#include "vb/strings.h"

namespace {

using office::Host;
using namespace tickmarks_test;

class Hosts : public TickmarkMachine {};

struct BarButton {
  std::string caption, tag;
  bool visible;
};

// Controls are read in bar order, so indexes in the result match positions on the bar.
std::vector<BarButton> Buttons(const com::Object& bar) {
  std::vector<BarButton> out;
  for (const com::Variant& v : com::ForEach(bar.Get("Controls").ToObject())) {
    com::Object c = v.ToObject();
    out.push_back({c.Get("Caption").ToString(), c.Get("Tag").ToString(), c.Get("Visible").ToBool()});
  }
  return out;
}

TEST_F(Hosts, BothHostsLoadTheAddInAndBuildTheBarFromTheDefaultConfiguration) {
  // a text and a registered format on the clipboard before the hosts start
  const win::UINT custom = win::RegisterClipboardFormat("Kitra Test Format");
  EmptyTheClipboard();
  // The 10 bytes are the nine letters plus the terminating NUL of CF_TEXT.
  PutOnClipboard(win::CF_TEXT, std::string("kept text\0", 10));
  PutOnClipboard(custom, "custom bytes");
  const auto clipboardBefore = ClipboardContent();

  com::Object word = App(Host::Word);
  com::Object excel = App(Host::Excel);
  ASSERT_EQ(1u, Pids(Host::Word).size());
  ASSERT_EQ(1u, Pids(Host::Excel).size());
  // Starting both hosts, and drawing their button faces, leaves the clipboard content exactly as
  // it was.
  EXPECT_EQ(clipboardBefore, ClipboardContent());

  // the default configuration, written once
  EXPECT_EQ(modSharedCode::DefaultConfiguration().size(), 4390u);
  std::string config = Read(ConfigPath());
  EXPECT_NE(std::string::npos, config.find("KZMTickmarks"));
  EXPECT_NE(std::string::npos, config.find("Prepared by Client"));

  const struct {
    Host kind;
    com::Object app;
    const char* progId;
  } hosts[] = {{Host::Word, word, kWordProgId}, {Host::Excel, excel, kExcelProgId}};
  // the bar was made without leaving Normal unsaved
  EXPECT_TRUE(word.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  for (const auto& h : hosts) {
    SCOPED_TRACE(h.progId);
    com::Object addIn = AddInObject(h.app, h.progId);
    ASSERT_FALSE(addIn.IsNothing());
    com::Object toolbar = addIn.Get(Connection::CTickmarkToolbar.name).ToObject();
    EXPECT_FALSE(toolbar.Get("Visible").ToBool());
    com::Object bar = Bar(h.app);
    // The expected values are Protection 1, Position 4, Left 100, Top 100 and Width 177.
    EXPECT_EQ(1, bar.Get("Protection").ToLong());
    EXPECT_EQ(4, bar.Get("Position").ToLong());
    EXPECT_EQ(100, bar.Get("Left").ToLong());
    EXPECT_EQ(100, bar.Get("Top").ToLong());
    EXPECT_EQ(177, bar.Get("Width").ToLong());
    EXPECT_FALSE(bar.Get("Visible").ToBool());
    std::vector<BarButton> buttons = Buttons(bar);
    // There are 32 controls: Button0 to Button28, then Insert Legend, Define Tickmarks and
    // Options.
    ASSERT_EQ(32u, buttons.size());
    for (int i = 0; i < 29; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ("Button" + std::to_string(i), buttons[i].tag);
      // Only buttons 0 to 5, 27 and 28 are defined, which makes 8 tickmarks. That is the count the
      // legend placement tests expect.
      bool defined = i < 6 || i >= 27;
      EXPECT_EQ(defined, buttons[i].visible);
      if (!defined) {
        EXPECT_EQ("Undefined", buttons[i].caption);
      }
    }
    EXPECT_EQ("Agreed to Trial Balance", buttons[0].caption);
    EXPECT_EQ("Prepared by Client", buttons[28].caption);
    EXPECT_EQ("Insert Legend", buttons[29].caption);
    EXPECT_EQ("Define Tickmarks", buttons[30].tag);
    EXPECT_EQ("Options", buttons[31].caption);
    // Controls.Item counts from 1, so item 30 is buttons[29], the legend button.
    com::Object legend = bar.Get("Controls").ToObject().Call("Item", 30).ToObject();
    EXPECT_TRUE(legend.Get("BeginGroup").ToBool());
    // Item 1 is buttons[0], and its OnAction names the host's ProgID.
    EXPECT_EQ("!<" + std::string(h.progId) + ">", bar.Get("Controls").ToObject().Call("Item", 1).ToObject().Get("OnAction").ToString());

    // Visible through the toolbar object shows the bar; NoChangeVisible sets and clears one bit
    toolbar.Let("Visible", true);
    EXPECT_TRUE(bar.Get("Visible").ToBool());
    // Setting the flag twice gives 9, not back to 1, so it sets bit 8 rather than toggling it.
    // Setting it to false clears that bit again.
    for (int twice = 0; twice < 2; ++twice) toolbar.Let("NoChangeVisible", true);
    EXPECT_EQ(9, bar.Get("Protection").ToLong());
    toolbar.Let("NoChangeVisible", false);
    EXPECT_EQ(1, bar.Get("Protection").ToLong());
  }

  // showing the bar and new documents (which apply its visibility) leave Normal saved
  EXPECT_TRUE(word.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  // A document added and then closed without saving leaves Normal saved.
  word.Get("Documents").ToObject().Call("Add").ToObject().Call("Close", 0);
  EXPECT_TRUE(word.Get("NormalTemplate").ToObject().Get("Saved").ToBool());

  // the bar deleted: Visible reads False
  com::Object wordToolbar = AddInObject(word, kWordProgId).Get(Connection::CTickmarkToolbar.name).ToObject();
  // Once the bar is deleted, Visible reads False instead of failing.
  Bar(word).Call("Delete");
  EXPECT_FALSE(wordToolbar.Get("Visible").ToBool());
}

TEST_F(Hosts, TheConfigurationFileIsCreatedRepairedMovedOrLeftAsItIs) {
  const std::string garbage = "<KZMTickmarks><not closed";
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> check;
    bool canSave;
  } cases[] = {
      {"malformed: kept as the backup, the default in its place",
       [&] { Write(ConfigPath(), garbage); },
       [&] {
         EXPECT_EQ(garbage, Read(BackupPath()));
         EXPECT_NE(std::string::npos, Read(ConfigPath()).find("Prepared by Client"));
         EXPECT_NE(std::string::npos, Read(ErrorLogPath()).find("was malformed, so KZMTickmarks copied the bad file"));
       },
       true},
      {"only in the temporary folder: moved",
       [&] {
         std::string own = modSharedCode::DefaultConfiguration();
         // Replacing the six characters "Footed" marks the file so the test can tell which copy
         // was loaded.
         own.replace(own.find("Footed"), 6, "Footed twice");
         Write(win::GetTempPath() + "KZMTickmarks.xml", own);
       },
       [&] {
         EXPECT_FALSE(Exists(win::GetTempPath() + "KZMTickmarks.xml"));
         EXPECT_NE(std::string::npos, Read(ConfigPath()).find("Footed twice"));
       },
       true},
      {"read-only: used, logged, the commands that write it disabled",
       [&] {
         std::string own = modSharedCode::DefaultConfiguration();
         own.replace(own.find("Footed"), 6, "Read only");
         Write(ConfigPath(), own);
         win::SetFileAttributes(ConfigPath(), win::FILE_ATTRIBUTE_READONLY);
       },
       [&] { EXPECT_NE(std::string::npos, Read(ErrorLogPath()).find("' is read-only. Remove the read-only attribute")); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The read-only attribute from an earlier case is cleared first, so the delete can succeed.
    if (Exists(ConfigPath())) {
      win::SetFileAttributes(ConfigPath(), 0);
      win::DeleteFile(ConfigPath());
    }
    // The error log is deleted so the checks see only what this start writes.
    win::DeleteFile(ErrorLogPath());
    c.prepare();
    const std::string before = Read(ConfigPath());
    com::Object excel = App(Host::Excel);
    com::Object bar = Bar(excel);
    c.check();
    com::Object controls = bar.Get("Controls").ToObject();
    // Define Tickmarks and Options are enabled only when the configuration can be written.
    EXPECT_EQ(c.canSave, controls.Call("Item", "Define Tickmarks").ToObject().Get("Enabled").ToBool());
    EXPECT_EQ(c.canSave, controls.Call("Item", "Options").ToObject().Get("Enabled").ToBool());
    // The host is made visible because an invisible host writes nothing when it quits.
    excel.Let("Visible", true);
    excel.Get("KitraUserActions").ToObject().Call("MoveBar", "Kitra Tickmarks", 300, 200);
    const std::string loaded = Read(ConfigPath());
    Quit(excel, Host::Excel);
    // A read-only file stays exactly as it was loaded. Otherwise the new Left from the move is
    // written.
    if (!c.canSave) {
      EXPECT_EQ(loaded, Read(ConfigPath()));
    } else {
      EXPECT_NE(std::string::npos, Read(ConfigPath()).find("Left=\"300\""));
    }
  }
}

TEST_F(Hosts, DisconnectionWritesOnlyTheToolbarSettingsAndOnlyFromAVisibleHost) {
  com::Object word = App(Host::Word);
  com::Object excel = App(Host::Excel);
  // the other host saved a caption after these two connected
  std::string edited = Read(ConfigPath());
  ASSERT_NE(std::string::npos, edited.find("Recomputed"));
  // "Recomputed" is 10 characters, and the whole word is replaced.
  edited.replace(edited.find("Recomputed"), 10, "Recomputed by the other host");
  Write(ConfigPath(), edited);

  // an invisible host writes nothing
  excel.Get("KitraUserActions").ToObject().Call("MoveBar", "Kitra Tickmarks", 50, 60);
  Quit(excel, Host::Excel);
  EXPECT_EQ(edited, Read(ConfigPath()));

  // a visible one writes its bar's place and visibility into the file as it is on disk
  word.Let("Visible", true);
  word.Get("KitraUserActions").ToObject().Call("MoveBar", "Kitra Tickmarks", 310, 220);
  Bar(word).Let("Visible", true);
  Quit(word, Host::Word);
  std::string after = Read(ConfigPath());
  // Word writes into the file as it is on disk, keeping the other host's caption and adding its
  // own bar settings.
  EXPECT_NE(std::string::npos, after.find("Recomputed by the other host"));
  EXPECT_NE(std::string::npos, after.find("Left=\"310\""));
  EXPECT_NE(std::string::npos, after.find("Top=\"220\""));
  EXPECT_NE(std::string::npos, after.find("HasRunOnce=\"True\""));
  EXPECT_NE(std::string::npos, after.find("Visible=\"True\""));

  // the next host starts with the bar where the user left it
  com::Object again = App(Host::Word);
  com::Object bar = Bar(again);
  EXPECT_EQ(310, bar.Get("Left").ToLong());
  EXPECT_EQ(220, bar.Get("Top").ToLong());
  EXPECT_TRUE(bar.Get("Visible").ToBool());
}

}  // namespace
