// The command-bar objects called by member name, as the add-ins call them.
#include "bars_path.h"
#include "office/command_bars.h"

#include <gtest/gtest.h>

#include "com/events.h"
#include "testing/error_of.h"
#include "testing/temp_prefix.h"
#include "win/clipboard.h"
#include "win/files.h"
#include "win/oldfile.h"

using com::Named;
using com::Object;
using com::Variant;
using office::CommandBars;
using office::Host;
using testing_support::ErrorOf;

namespace {

class CommandBarsTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
};

struct Lookup {
  Host host;
  std::vector<std::string> path;
  int type;
  int id;  // 0: not checked
};

TEST_F(CommandBarsTest, BuiltInControlsTheAddInsFind) {
  const Lookup cases[] = {
      {Host::Word, {"Menu Bar", "Window"}, office::msoControlPopup, 0},
      {Host::Word, {"Menu Bar", "File", "Send To", "Mail Recipient"}, office::msoControlButton, 0},
      {Host::Word, {"File", "Send To", "Mail Recipient"}, office::msoControlButton, 0},
      {Host::Word, {"Send To", "mail recipient"}, office::msoControlButton, 0},
      {Host::Word, {"Table Text", "Cut"}, office::msoControlButton, 21},
      {Host::Word, {"Table Lists", "Copy"}, office::msoControlButton, 19},
      {Host::Word, {"Standard", "&Zoom:"}, office::msoControlComboBox, 1733},
      {Host::Word, {"Formatting", "Bold"}, office::msoControlButton, 113},
      {Host::Excel, {"Worksheet Menu Bar", "Window"}, office::msoControlPopup, 0},
      {Host::Excel, {"Worksheet Menu Bar", "File", "Send To", "Mail Recipient (as Attachment)..."},
       office::msoControlButton, 0},
      {Host::Excel, {"File", "Send To", "Mail Recipient"}, office::msoControlButton, 0},
      {Host::Excel, {"Standard", "&Zoom:"}, office::msoControlComboBox, 1733},
      {Host::Excel, {"Standard", "Sort &Ascending"}, office::msoControlButton, 210},
      {Host::Excel, {"Standard", "sort ascending"}, office::msoControlButton, 210},
      {Host::Excel, {"cell", "Cut"}, office::msoControlButton, 21},
      {Host::Excel, {"CELL", "Copy"}, office::msoControlButton, 19},
  };
  for (const Lookup& c : cases) {
    CommandBars bars(c.host);
    std::string where = c.path[0] + " > " + c.path.back();
    Object o = At(bars.Object(), c.path);
    EXPECT_EQ(o.Get("Type").ToLong(), c.type) << where;
    if (c.id) {
      EXPECT_EQ(o.Get("Id").ToLong(), c.id) << where;
    }
    EXPECT_TRUE(o.Get("BuiltIn").ToBool()) << where;
    EXPECT_TRUE(o.Get("Enabled").ToBool()) << where;
    EXPECT_EQ(o.Get("OnAction").ToString(), "") << where;
  }
}

TEST_F(CommandBarsTest, PopupBarsAreOneBarByNameAndThroughTheMenu) {
  for (Host host : {Host::Word, Host::Excel}) {
    CommandBars bars(host);
    Object all = bars.Object();
    std::string menu = host == Host::Word ? "Menu Bar" : "Worksheet Menu Bar";
    Object file = all.Call("Item", "File").ToObject();
    EXPECT_TRUE(At(all, {menu, "File"}).Get("CommandBar").ToObject().Is(file));
    EXPECT_TRUE(At(all, {menu, "File", "Send To"}).Get("CommandBar").ToObject().Is(all.Call("Item", "Send To").ToObject()));
    EXPECT_EQ(file.Get("Type").ToLong(), office::msoBarTypePopup);
    // disabling through one road shows through the other
    At(all, {"File", "Send To", "Mail Recipient"}).Let("Enabled", false);
    EXPECT_FALSE(At(all, {menu, "File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
    // Item by index, default member, Count and enumeration agree
    long count = all.Get("Count").ToLong();
    std::vector<Variant> items = com::ForEach(all);
    ASSERT_EQ(static_cast<long>(items.size()), count);
    for (long i = 1; i <= count; ++i) {
      Object b = com::InvokeId(all, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET, {i}).ToObject();
      EXPECT_TRUE(b.Is(items[static_cast<std::size_t>(i - 1)].ToObject()));
      EXPECT_EQ(b.Get("Index").ToLong(), i);
    }
    bars.EndSession();
  }
}

struct Failure {
  const char* what;
  std::function<void(const Object& bars)> call;
  long number;
};

TEST_F(CommandBarsTest, ErrorsOfBadCallsAndDeletedObjects) {
  const Failure cases[] = {
      {"missing bar", [](const Object& b) { b.Call("Item", "No Such Bar"); }, 5},
      {"bar index past the end", [](const Object& b) { b.Call("Item", 1000); }, 5},
      {"bar index 0", [](const Object& b) { b.Call("Item", 0); }, 5},
      {"missing control", [](const Object& b) { At(b, {"Standard", "No Such Control"}); }, 5},
      {"control index past the end", [](const Object& b) { b.Call("Item", "Standard").ToObject().Get("Controls").ToObject().Call("Item", 500); }, 5},
      {"Add of an existing name", [](const Object& b) { b.Call("Add", "Standard"); }, 5},
      {"Add at position 9", [](const Object& b) { b.Call("Add", "X", 9); }, 5},
      {"Controls.Add of type 99", [](const Object& b) { At(b, {"Standard"}).Get("Controls").ToObject().Call("Add", 99); }, 5},
      {"Controls.Add Before past the end",
       [](const Object& b) { At(b, {"Standard"}).Get("Controls").ToObject().Call("Add", 1, Named("Before", 500)); }, 5},
      {"Controls.Add of an unknown Id", [](const Object& b) { At(b, {"Standard"}).Get("Controls").ToObject().Call("Add", 1, 987654); }, office::kErrDeleted},
      {"a button member on a popup", [](const Object& b) { At(b, {"Worksheet Menu Bar", "File"}).Get("State"); }, 438},
      {"unknown named argument", [](const Object& b) { b.Call("Add", Named("Nome", "X")); }, 448},
      {"State 7", [](const Object& b) { At(b, {"Standard", "Sort Ascending"}).Let("State", 7); }, 5},
      {"Protection 500", [](const Object& b) { At(b, {"Standard"}).Let("Protection", 500); }, 5},
      {"Delete of a built-in bar", [](const Object& b) { At(b, {"Standard"}).Call("Delete"); }, office::kErrDeleted},
      {"Visible of a popup bar", [](const Object& b) { At(b, {"cell"}).Let("Visible", true); }, office::kErrDeleted},
      {"a deleted bar",
       [](const Object& b) {
         Object bar = b.Call("Add", "Gone", 1, false, true).ToObject();
         bar.Call("Delete");
         bar.Get("Name");
       },
       office::kErrDeleted},
      {"the controls of a deleted bar",
       [](const Object& b) {
         Object bar = b.Call("Add", "Gone", 1, false, true).ToObject();
         Object controls = bar.Get("Controls").ToObject();
         bar.Call("Delete");
         controls.Get("Count");
       },
       office::kErrDeleted},
      {"a control of a deleted bar",
       [](const Object& b) {
         Object bar = b.Call("Add", "Gone", 1, false, true).ToObject();
         Object button = bar.Get("Controls").ToObject().Call("Add", 1).ToObject();
         bar.Call("Delete");
         button.Let("Caption", "x");
       },
       office::kErrDeleted},
      {"a deleted control",
       [](const Object& b) {
         Object c = At(b, {"cell", "Cut"});
         c.Call("Delete", false);
         c.Get("Caption");
       },
       office::kErrDeleted},
      {"a control deleted for the session",
       [](const Object& b) {
         Object c = At(b, {"cell", "Copy"});
         c.Call("Delete", true);
         c.Get("Enabled");
       },
       office::kErrDeleted},
      {"a control inside a deleted popup",
       [](const Object& b) {
         Object popup = At(b, {"Worksheet Menu Bar"}).Get("Controls").ToObject().Call("Add", 10, Named("Temporary", true)).ToObject();
         Object item = popup.Get("Controls").ToObject().Call("Add", 1).ToObject();
         popup.Call("Delete");
         item.Get("Tag");
       },
       office::kErrDeleted},
  };
  for (const Failure& c : cases) {
    {
      CommandBars bars(Host::Excel);
      EXPECT_EQ(ErrorOf([&] { c.call(bars.Object()); }), c.number) << c.what;
    }
    win::DeleteFile(CommandBars::SettingsPath(Host::Excel));  // each case on the built-in bars
  }
}

TEST_F(CommandBarsTest, AddBeforeInsertsAndIndexFollows) {
  CommandBars bars(Host::Word);
  Object menu = bars.Object().Call("Item", "Menu Bar").ToObject();
  Object controls = menu.Get("Controls").ToObject();
  long count = controls.Get("Count").ToLong();
  long window = controls.Call("Item", "Window").ToObject().Get("Index").ToLong();
  Object popup = controls.Call("Add", Named("Type", 10), Named("Before", window), Named("Temporary", true)).ToObject();
  popup.Let("Caption", "&KZM");
  EXPECT_EQ(popup.Get("Index").ToLong(), window);
  EXPECT_EQ(controls.Call("Item", "Window").ToObject().Get("Index").ToLong(), window + 1);
  EXPECT_EQ(controls.Get("Count").ToLong(), count + 1);
  EXPECT_TRUE(controls.Call("Item", "kzm").ToObject().Is(popup));
  EXPECT_EQ(popup.Get("Parent").ToObject().Get("Name").ToString(), "Menu Bar");
  // Before = Count + 1 appends
  Object last = controls.Call("Add", 1, Named("Before", count + 2)).ToObject();
  EXPECT_EQ(last.Get("Index").ToLong(), count + 2);
  // a built-in control added by Id is a copy of it
  Object copy = popup.Get("Controls").ToObject().Call("Add", 1, 21).ToObject();
  EXPECT_EQ(copy.Get("Caption").ToString(), "Cu&t");
  EXPECT_TRUE(copy.Get("BuiltIn").ToBool());
}

TEST_F(CommandBarsTest, FindControlFirstMatchInOrder) {
  CommandBars bars(Host::Excel);
  Object all = bars.Object();
  Object menu = all.Call("Item", "Worksheet Menu Bar").ToObject();
  Object popup = menu.Get("Controls").ToObject().Call("Add", 10, Named("Temporary", true)).ToObject();
  popup.Let("Tag", "KZM");
  Object inner = popup.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  inner.Let("Tag", "SignOff");
  Object second = popup.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  second.Let("Tag", "SignOff");
  Object toolbar = all.Call("Add", "Kitra Toolbar", 1, Named("Temporary", true)).ToObject();
  Object onBar = toolbar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  onBar.Let("Tag", "SignOff");

  struct Case {
    const char* what;
    Variant found;
    Object expected;
  };
  const Case cases[] = {
      {"menu bar by tag, own controls only", menu.Call("FindControl", Named("Tag", "SignOff")), Object()},
      {"menu bar by tag, recursive", menu.Call("FindControl", Named("Tag", "SignOff"), Named("Recursive", true)), inner},
      {"menu bar by tag: the popup", menu.Call("FindControl", Named("Tag", "KZM")), popup},
      {"popup's bar by tag", popup.Get("CommandBar").ToObject().Call("FindControl", Named("Tag", "SignOff")), inner},
      {"every bar by tag: first in bar order", all.Call("FindControl", Named("Tag", "SignOff")), inner},
      {"every bar by Id 210", all.Call("FindControl", Named("Id", 210)), At(all, {"Standard", "Sort Ascending"})},
      {"every bar by Id 1733", all.Call("FindControl", Named("Id", 1733)), At(all, {"Standard", "&Zoom:"})},
      {"type and id", all.Call("FindControl", 1, 21), At(all, {"Worksheet Menu Bar", "Edit", "Cut"})},
      {"no match", all.Call("FindControl", Named("Tag", "none")), Object()},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.found.IsObject()) << c.what;
    if (c.expected.IsNothing()) {
      EXPECT_TRUE(c.found.IsNothing()) << c.what;
    } else {
      EXPECT_TRUE(c.found.ToObject().Is(c.expected)) << c.what;
    }
  }
  inner.Let("Visible", false);
  EXPECT_TRUE(all.Call("FindControl", Named("Tag", "SignOff"), Named("Visible", true)).ToObject().Is(second));
}

TEST_F(CommandBarsTest, DeletingAPopupsBarDeletesThePopup) {
  CommandBars bars(Host::Word);
  Object menu = bars.Object().Call("Item", "Menu Bar").ToObject();
  Object controls = menu.Get("Controls").ToObject();
  long count = controls.Get("Count").ToLong();
  Object popup = controls.Call("Add", 10, Named("Temporary", true)).ToObject();
  Object bar = popup.Get("CommandBar").ToObject();
  bar.Get("Controls").ToObject().Call("Add", 1);
  bar.Call("Delete");
  EXPECT_EQ(controls.Get("Count").ToLong(), count);
  EXPECT_EQ(ErrorOf([&] { popup.Get("Caption"); }), office::kErrDeleted);
  EXPECT_EQ(ErrorOf([&] { bar.Get("Controls"); }), office::kErrDeleted);
  // the built-in menus' bars are built-in bars
  EXPECT_EQ(ErrorOf([&] { bars.Object().Call("Item", "File").ToObject().Call("Delete"); }), office::kErrDeleted);
}

// Click sinks as an add-in holds them: WithEvents on a button object.
struct Sink {
  com::WithEvents events;
  std::vector<std::string> clicks;  // Tag of Ctrl for each click
  bool cancel = false;
  bool fail = false;
  explicit Sink(const Object& button) {
    events.On("Click", [this](com::Args& a) {
      clicks.push_back(a[0].ToObject().Get("Tag").ToString());
      if (cancel) a[1] = true;
      if (fail) com::RaiseError(1004);
    });
    events = button;
  }
};

TEST_F(CommandBarsTest, ClickGoesToEveryButtonWithTheTagThenTheAction) {
  std::vector<std::string> macros, builtIns, sinkErrors;
  std::string current;
  office::CommandBarsHooks hooks;
  hooks.runMacro = [&](const std::string& m, const Object&) { macros.push_back(m); };
  hooks.runBuiltIn = [&](const std::string& a, int, const Object&) { builtIns.push_back(a); };
  hooks.currentAddIn = [&] { return current; };
  hooks.sinkError = [&](const vb::Error& e) { sinkErrors.push_back(std::to_string(e.number())); };
  CommandBars bars(Host::Excel, hooks);
  Object all = bars.Object();
  Object bar = all.Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  bar.Let("Visible", true);
  Object controls = bar.Get("Controls").ToObject();
  auto button = [&](const char* tag, const char* onAction) {
    Object b = controls.Call("Add", 1, Named("Temporary", true)).ToObject();
    b.Let("Tag", tag);
    b.Let("Caption", tag);
    b.Let("OnAction", onAction);
    return b;
  };
  Object a1 = button("A", "!<Menu.Connect>");
  Object a2 = button("A", "!<Menu.Connect>");
  Object b1 = button("B", "DoB");
  current = "Menu.Connect";
  Sink s1(a1);
  current = "Tickmarks.Connect";
  Sink s2(a2);  // another add-in's sink on a button of the same Tag
  current = "";
  Sink s3(a2);  // a sink of no known add-in
  Sink s4(b1);

  EXPECT_TRUE(bars.Click({"Kitra Toolbar", "A"}));
  EXPECT_EQ(s1.clicks, std::vector<std::string>{"A"});
  EXPECT_TRUE(s2.clicks.empty());
  EXPECT_EQ(s3.clicks, std::vector<std::string>{"A"});
  EXPECT_TRUE(s4.clicks.empty());
  EXPECT_TRUE(macros.empty());

  // a macro action: every sink of the Tag, then the macro
  a1.Let("OnAction", "");
  a2.Let("OnAction", "");
  EXPECT_TRUE(bars.Click(a2));
  EXPECT_EQ(s1.clicks.size(), 2u);
  EXPECT_EQ(s2.clicks.size(), 1u);
  EXPECT_TRUE(bars.Click({"Kitra Toolbar", "B"}));
  EXPECT_EQ(s4.clicks.size(), 1u);
  EXPECT_EQ(macros, std::vector<std::string>{"DoB"});

  // a failing sink is reported and the others still get the click
  s1.fail = true;
  bars.Click(a1);
  EXPECT_EQ(s2.clicks.size(), 2u);
  EXPECT_EQ(sinkErrors, std::vector<std::string>{"1004"});
  s1.fail = false;

  // disabled or hidden: nothing
  b1.Let("Enabled", false);
  EXPECT_FALSE(bars.Click(b1));
  b1.Let("Enabled", true);
  bar.Let("Enabled", false);
  EXPECT_FALSE(bars.Click(b1));
  bar.Let("Enabled", true);
  b1.Let("Visible", false);
  EXPECT_FALSE(bars.Click({"Kitra Toolbar", "B"}));
  EXPECT_EQ(s4.clicks.size(), 1u);

  // built-in action unless a sink cancels it
  Object send = At(all, {"File", "Send To", "Mail Recipient (as Attachment)..."});
  Sink mail(send);
  bars.Click({"Worksheet Menu Bar", "File", "Send To", "Mail Recipient (as Attachment)..."});
  EXPECT_EQ(builtIns.size(), 1u);
  mail.cancel = true;
  bars.Click(send);
  EXPECT_EQ(builtIns.size(), 1u);
  mail.cancel = false;
  send.Let("OnAction", "FileSendMail");
  bars.Click(send);
  EXPECT_EQ(macros.back(), "FileSendMail");
  EXPECT_EQ(builtIns.size(), 1u);
  send.Let("OnAction", "");
  send.Call("Execute");
  EXPECT_EQ(builtIns.size(), 2u);
  EXPECT_EQ(mail.clicks.size(), 4u);
  bars.EndSession();
}

TEST_F(CommandBarsTest, OpeningAPopupRunsItsMacro) {
  std::vector<std::string> macros;
  office::CommandBarsHooks hooks;
  hooks.runMacro = [&](const std::string& m, const Object& ctrl) { macros.push_back(m + ":" + ctrl.Get("Tag").ToString()); };
  CommandBars bars(Host::Word, hooks);
  Object controls = bars.Object().Call("Item", "Menu Bar").ToObject().Get("Controls").ToObject();
  Object popup = controls.Call("Add", 10, Named("Temporary", true)).ToObject();
  popup.Let("Caption", "&KZM");
  popup.Let("Tag", "KZMMenu");
  EXPECT_TRUE(bars.OpenPopup({"Menu Bar", "KZM"}));
  EXPECT_TRUE(macros.empty());
  popup.Let("OnAction", "KZM_MainMenuOnClick");
  EXPECT_TRUE(bars.OpenPopup(popup));
  EXPECT_TRUE(bars.Click({"Menu Bar", "&KZM"}));  // a click on a popup opens it
  EXPECT_EQ(macros, (std::vector<std::string>{"KZM_MainMenuOnClick:KZMMenu", "KZM_MainMenuOnClick:KZMMenu"}));
  popup.Let("Enabled", false);
  EXPECT_FALSE(bars.OpenPopup(popup));
  EXPECT_EQ(ErrorOf([&] { bars.OpenPopup({"Menu Bar", "Nothing here"}); }), 5);
}

TEST_F(CommandBarsTest, CellEditModeDisablesSortAndZoom) {
  CommandBars bars(Host::Excel);
  Object all = bars.Object();
  auto enabled = [&] {
    return std::vector<bool>{At(all, {"Standard", "&Zoom:"}).Get("Enabled").ToBool(),
                             At(all, {"Standard", "Sort &Ascending"}).Get("Enabled").ToBool(),
                             all.Call("FindControl", Named("Id", 210)).ToObject().Get("Enabled").ToBool(),
                             all.Call("FindControl", Named("Id", 1733)).ToObject().Get("Enabled").ToBool(),
                             At(all, {"Standard", "Sort Descending"}).Get("Enabled").ToBool()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true}));
  bars.EnterCellEditMode();
  EXPECT_TRUE(bars.InCellEditMode());
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_FALSE(bars.Click({"Standard", "Sort Ascending"}));
  bars.LeaveCellEditMode();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(CommandBarsTest, EveryChangeIsCustomization) {
  int customized = 0;
  office::CommandBarsHooks hooks;
  hooks.customized = [&] { ++customized; };
  CommandBars bars(Host::Word, hooks);
  Object all = bars.Object();
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  Object bar, button;
  const Step steps[] = {
      {"bar added", [&] { bar = all.Call("Add", "Kitra Toolbar", 1, false, true).ToObject(); }},
      {"bar shown", [&] { bar.Let("Visible", true); }},
      {"control added", [&] { button = bar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject(); }},
      {"caption", [&] { button.Let("Caption", "Go"); }},
      {"state", [&] { button.Let("State", office::msoButtonDown); }},
      {"built-in disabled", [&] { At(all, {"File", "Send To", "Mail Recipient"}).Let("Enabled", false); }},
      {"control deleted", [&] { button.Call("Delete"); }},
      {"bar deleted", [&] { bar.Call("Delete"); }},
      {"user hides Standard", [&] { bars.UserSetVisible("Standard", false); }},
  };
  for (const Step& s : steps) {
    int before = customized;
    s.change();
    EXPECT_EQ(customized, before + 1) << s.what;
  }
  int before = customized;
  all.Get("Count");
  At(all, {"Standard", "Save"}).Get("Caption");
  EXPECT_EQ(customized, before);
}

TEST_F(CommandBarsTest, UserActionsHonourProtection) {
  CommandBars bars(Host::Word);
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  bar.Let("Visible", true);
  bar.Let("Protection", office::msoBarNoCustomize | office::msoBarNoChangeVisible);
  EXPECT_EQ(bar.Get("Protection").ToLong(), 9);
  EXPECT_FALSE(bars.UserSetVisible("Kitra Tickmarks", false));
  EXPECT_TRUE(bar.Get("Visible").ToBool());
  EXPECT_TRUE(bars.UserMoveBar("Kitra Tickmarks", 300, 200));
  EXPECT_EQ(bar.Get("Position").ToLong(), office::msoBarFloating);
  EXPECT_EQ(bar.Get("Left").ToLong(), 300);
  EXPECT_EQ(bar.Get("Top").ToLong(), 200);
  EXPECT_TRUE(bars.UserDockBar("Kitra Tickmarks", office::msoBarLeft));
  EXPECT_EQ(bar.Get("Position").ToLong(), office::msoBarLeft);
  bar.Let("Protection", office::msoBarNoMove | office::msoBarNoVerticalDock);
  EXPECT_FALSE(bars.UserMoveBar("Kitra Tickmarks", 1, 1));
  EXPECT_FALSE(bars.UserDockBar("Kitra Tickmarks", office::msoBarRight));
  EXPECT_TRUE(bars.UserDockBar("Kitra Tickmarks", office::msoBarBottom));
  EXPECT_FALSE(bars.UserDeleteBar("Standard"));
  EXPECT_TRUE(bars.UserDeleteBar("Kitra Tickmarks"));
  EXPECT_EQ(ErrorOf([&] { bar.Get("Visible"); }), office::kErrDeleted);
  EXPECT_EQ(ErrorOf([&] { bars.Object().Call("Item", "Kitra Tickmarks"); }), 5);
}

TEST_F(CommandBarsTest, PasteFaceTakesTheClipboardsFace) {
  CommandBars bars(Host::Excel);
  Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  Object button = bar.Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true)).ToObject();
  PutFace("", "");
  EXPECT_EQ(ErrorOf([&] { button.Call("PasteFace"); }), office::kErrDeleted);
  PutFace(std::string("BM\0face", 7), "mask");
  button.Let("FaceId", 59);
  button.Call("PasteFace");
  EXPECT_EQ(button.Get("FaceId").ToLong(), 0);
  button.Let("Style", office::msoButtonIcon);
  EXPECT_EQ(button.Get("Style").ToLong(), 1);
}

TEST_F(CommandBarsTest, ALongBarNameWorks) {
  CommandBars bars(Host::Word);
  std::string name(1000, 'n');
  name[500] = '\t';
  Object bar = bars.Object().Call("Add", name).ToObject();
  EXPECT_EQ(bar.Get("Name").ToString(), name);
  EXPECT_TRUE(bars.Object().Call("Item", name).ToObject().Is(bar));
  EXPECT_EQ(bar.Get("Position").ToLong(), office::msoBarFloating);
  EXPECT_FALSE(bar.Get("Visible").ToBool());
}

}  // namespace

namespace {

// For Each over the collections walks by index: deleting each item in the loop passes over its
// follower, as with the host's own collections.
TEST_F(CommandBarsTest, ForEachWithDeletionsPassesOverNeighbours) {
  CommandBars bars(Host::Word);
  Object bar = bars.Object().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  Object controls = bar.Get("Controls").ToObject();
  for (const char* caption : {"1", "2", "3", "4", "5", "6"})
    controls.Call("Add", 1, Named("Temporary", true)).ToObject().Let("Caption", caption);
  std::vector<std::string> deleted;
  for (const Variant& v : com::ForEach(controls)) {
    deleted.push_back(v.ToObject().Get("Caption").ToString());
    v.ToObject().Call("Delete", false);
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_EQ(controls.Get("Count").ToLong(), 3);
  // from the last to the first takes all
  for (long i = controls.Get("Count").ToLong(); i >= 1; --i) controls.Call("Item", i).ToObject().Call("Delete", false);
  EXPECT_EQ(controls.Get("Count").ToLong(), 0);

  for (const char* name : {"Mine1", "Mine2", "Mine3", "Mine4"}) bars.Object().Call("Add", name, 1, false, true);
  long count = bars.Object().Get("Count").ToLong();
  std::vector<std::string> gone;
  for (const Variant& v : com::ForEach(bars.Object())) {
    Object b = v.ToObject();
    if (b.Get("Name").ToString().rfind("Mine", 0) == 0) {
      gone.push_back(b.Get("Name").ToString());
      b.Call("Delete");
    }
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"Mine1", "Mine3"}));
  EXPECT_EQ(bars.Object().Get("Count").ToLong(), count - 2);
}

}  // namespace
