// The main window: load, placement in twips, layout, keys, timer command codes, unload and the end
// of the process; the busy pointer that disables and loads it.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "app/KZMTreeSelector.h"
#include "shared/basKitraActiveXManager.h"
#include "support/app_fixture.h"
#include "ui/formwindow.h"
#include "ui/windows.h"
#include "win/files.h"

namespace {

using app_test::AppFixture;

class MainWindow : public AppFixture {
 protected:
  std::string Stored(const std::string& key) {
    return vb::GetSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key, "<none>");
  }
};

// Loading alone, with no Show, leaves the window hidden and enabled, the busy pointer at depth 0
// and the broker held with the window's caption. The checks also pin the status bar and toolbar as
// loaded.
TEST_F(MainWindow, LoadsHiddenWithTheBrandedCaptionClassAndBroker) {
  // GetMainWindow returns a reference and MainWindow() a pointer to the same instance; later tests
  // show the pointer becomes nullptr after Unload.
  TemplateTree& w = basKZMKitra::GetMainWindow();
  EXPECT_EQ(&w, basKZMKitra::MainWindow());
  EXPECT_EQ("KZM's Kitra", w.Caption());
  EXPECT_EQ(basKitraActiveXManager::MainWindowClassName, w.ClassName());
  EXPECT_EQ("KitraTemplateTree", ui::GetClassName(w.hWnd()));
  EXPECT_FALSE(w.Visible());
  EXPECT_TRUE(w.Enabled());
  EXPECT_EQ(0, MousePointer().Depth());
  EXPECT_FALSE(basKZMKitra::g_bToolsUpdating);
  EXPECT_TRUE(basKitraActiveXManager::HoldsBroker());
  EXPECT_EQ("KZM's Kitra", basKitraActiveXManager::CallerCaption());
  // Status bar panels are numbered from 1, so with six panels Panel(6) is the last one and
  // Panel(0) is never used.
  EXPECT_EQ(6, w.sbKZMKitra.PanelCount());
  EXPECT_EQ(ui::sbrDate, w.sbKZMKitra.Panel(2).Style());
  EXPECT_EQ(ui::sbrIns, w.sbKZMKitra.Panel(6).Style());
  EXPECT_EQ(ui::sbrCenter, w.sbKZMKitra.Panel(3).Alignment());
  EXPECT_TRUE(w.tbMain.Tools("ID_PRODVERSION").Visible());
  EXPECT_EQ("&New Document", w.tbMain.Bands("Standard").ItemCaption(1));
  EXPECT_EQ("&New...", w.tbMain.Tools("ID_mnuFile").ItemCaption(1));
}

// A second company ID changes the caption and prefixes every placement key with that ID. The
// stored state goes under the prefixed key only, and the bare "MainState" stays absent.
TEST_F(MainWindow, TheSisterBrandHasItsCaptionPrefixedKeysAndRebrandedTools) {
  basBranding::SetCompanyID("ZMR");
  // Stored state "0" with a full placement opens a normal window, so the placement must be read
  // from the prefixed keys and not from the bare ones.
  SaveSetting("ZMRMainState", "0");
  SaveSetting("ZMRMainLeft", "1500");
  SaveSetting("ZMRMainTop", "1500");
  SaveSetting("ZMRMainWidth", "9000");
  SaveSetting("ZMRMainHeight", "7500");
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  EXPECT_EQ("ZM&R's Kitra", w.Caption());
  EXPECT_EQ(ui::vbNormal, ui::GetWindowState(w));
  // The ampersand inside the brand is doubled in menu item captions so it shows as a literal
  // character there. In the caption it stays single and marks an access key.
  EXPECT_EQ("View &All ZM&&R's Kitra...", w.tbMain.Bands("Standard").ItemCaption(9));
  EXPECT_EQ("&About ZM&&R's Kitra...", w.tbMain.Tools("ID_mnuHelp").ItemCaption(8));
  w.Unload();
  EXPECT_EQ("0", Stored("ZMRMainState"));
  EXPECT_EQ("<none>", Stored("MainState"));
}

// One placement scenario: the key/value pairs stored before loading, the expected window state,
// and the expected normal-state placement in twips, which is checked only when the state is
// normal.
struct PlacementCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> stored;
  int state;
  int left, top, width, height;  // twips, checked for the normal state
};

// Worked results from the table: nothing stored, or a height or width of 199, opens maximised; a
// left of 40005 opens normal at left 0 and keeps the rest; a height of 99990 opens maximised; a
// state of 70000 or "wide" opens normal; a stored minimised state reopens normal at the stored
// place; a non-numeric left becomes 0.
TEST_F(MainWindow, StoredPlacementGivesTheStartState) {
  const PlacementCase cases[] = {
      {"nothing stored", {}, ui::vbMaximized, 0, 0, 0, 0},
      {"maximised", {{"MainState", "2"}, {"MainLeft", "1500"}, {"MainTop", "1500"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}},
       ui::vbMaximized, 0, 0, 0, 0},
      {"normal", {{"MainState", "0"}, {"MainLeft", "1500"}, {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}},
       ui::vbNormal, 1500, 750, 9000, 7500},
      {"minimised at close", {{"MainState", "1"}, {"MainLeft", "3000"}, {"MainTop", "1500"}, {"MainWidth", "6000"}, {"MainHeight", "4500"}},
       ui::vbNormal, 3000, 1500, 6000, 4500},
      {"height 199", {{"MainLeft", "1500"}, {"MainTop", "1500"}, {"MainWidth", "9000"}, {"MainHeight", "199"}},
       ui::vbMaximized, 0, 0, 0, 0},
      {"width 199", {{"MainLeft", "1500"}, {"MainTop", "1500"}, {"MainWidth", "199"}, {"MainHeight", "7500"}},
       ui::vbMaximized, 0, 0, 0, 0},
      {"left beyond 16 bits", {{"MainLeft", "40005"}, {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}},
       ui::vbNormal, 0, 750, 9000, 7500},
      {"height beyond 16 bits", {{"MainLeft", "1500"}, {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "99990"}},
       ui::vbMaximized, 0, 0, 0, 0},
      {"state beyond 16 bits", {{"MainState", "70000"}, {"MainLeft", "1500"}, {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}},
       ui::vbNormal, 1500, 750, 9000, 7500},
      {"not numeric", {{"MainState", "wide"}, {"MainLeft", "x"}, {"MainTop", "750"}, {"MainWidth", "9000"}, {"MainHeight", "7500"}},
       ui::vbNormal, 0, 750, 9000, 7500},
  };
  for (const PlacementCase& c : cases) {
    try {
      // Each case starts with an empty settings section. The catch lets the delete raise when
      // there is nothing to delete.
      vb::DeleteSetting(basKZMKitra::kAppName);
    } catch (const vb::Error&) {
    }
    for (const auto& [key, value] : c.stored) SaveSetting(key, value);
    TemplateTree& w = basKZMKitra::GetMainWindow();
    w.Show();
    EXPECT_EQ(c.state, ui::GetWindowState(w)) << c.what;
    if (c.state == ui::vbNormal) {
      EXPECT_EQ(c.left, ui::FormLeft(w)) << c.what;
      EXPECT_EQ(c.top, ui::FormTop(w)) << c.what;
      EXPECT_EQ(c.width, ui::FormWidth(w)) << c.what;
      EXPECT_EQ(c.height, ui::FormHeight(w)) << c.what;
    }
    // ended counts process ends, and each unload of the main window must add exactly one.
    int before = ended;
    w.Unload();
    EXPECT_EQ(before + 1, ended) << c.what << ": the unload ends the process";
    // Unload writes back the state the window had when it closed: "2" for a maximised start, "0"
    // for every case that opened normal.
    EXPECT_EQ(std::to_string(c.state), Stored("MainState")) << c.what;
    // After unload the main window pointer is cleared, so the next GetMainWindow in the loop loads
    // a fresh window that reads the settings again.
    EXPECT_EQ(nullptr, basKZMKitra::MainWindow());
  }
}

// Unload from the normal state writes the state and all four placement values. Unload while
// minimised writes only the state "1" and leaves the last normal left and width as they were. The
// next start then opens normal at left 1200.
TEST_F(MainWindow, TheUnloadWritesThePlacementAndOnlyTheStateWhenMinimised) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  // The window is made normal before placing it, because the placement values are checked for the
  // normal state.
  ui::SetWindowState(w, ui::vbNormal);
  ui::SetFormLeft(w, 1200);
  ui::SetFormTop(w, 600);
  ui::SetFormWidth(w, 10500);
  ui::SetFormHeight(w, 8100);
  w.Unload();
  EXPECT_EQ("0", Stored("MainState"));
  EXPECT_EQ("1200", Stored("MainLeft"));
  EXPECT_EQ("600", Stored("MainTop"));
  EXPECT_EQ("10500", Stored("MainWidth"));
  EXPECT_EQ("8100", Stored("MainHeight"));

  TemplateTree& again = basKZMKitra::GetMainWindow();
  again.Show();
  EXPECT_EQ(10500, ui::FormWidth(again)) << "the next start restores exactly that size";
  EXPECT_EQ(8100, ui::FormHeight(again));
  ui::SetWindowState(again, ui::vbMinimized);
  again.Unload();
  EXPECT_EQ("1", Stored("MainState"));
  EXPECT_EQ("1200", Stored("MainLeft")) << "a minimised window keeps its last normal place";
  EXPECT_EQ("10500", Stored("MainWidth"));

  TemplateTree& third = basKZMKitra::GetMainWindow();
  third.Show();
  EXPECT_EQ(ui::vbNormal, ui::GetWindowState(third));
  EXPECT_EQ(1200, ui::FormLeft(third));
}

// Layout is computed in twips and applied in pixels. With a width W of 12000 twips: the
// instructions frame goes to px(7280), the description frame to px(7285), and the first status
// panel's width to px(8800). The tree width equals the instructions frame's left, minus the tree's
// left, minus 40 twips.
TEST_F(MainWindow, ResizeFollowsTheRulesInTwips) {
  SaveSetting("MainLeft", "0");
  SaveSetting("MainTop", "0");
  SaveSetting("MainWidth", "12000");
  SaveSetting("MainHeight", "9000");
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  // Lets the pending resize run before the controls are measured.
  ui::DoEvents();
  int W = ui::FormWidth(w), H = ui::FormHeight(w);
  ASSERT_EQ(12000, W);
  // The controls report pixels, so every twip expectation is converted the same way the window
  // converts it.
  auto px = [](int twips) { return ui::TwipsToPixels(twips); };
  EXPECT_EQ(px(W - 4720), w["fraInstructions"].Get("Left").ToLong());
  EXPECT_EQ(px(W - 4715), w["fraDesc"].Get("Left").ToLong());
  (void)H;
  // The tree and the description frame end where the status bar begins: no band under them.
  ui::ClientRect area = ui::ClientArea(w);
  // The bottom of the client area, which the tree and the description frame must both reach.
  int bottom = area.top + area.height;
  EXPECT_EQ(bottom, w.TreeView1.Top() + w.TreeView1.Height());
  EXPECT_EQ(bottom, w["fraDesc"].Get("Top").ToLong() + w["fraDesc"].Get("Height").ToLong());
  // The description label is 360 twips shorter than its frame.
  EXPECT_EQ(w["fraDesc"].Get("Height").ToLong() - px(360), w["lblDesc"].Get("Height").ToLong());
  EXPECT_EQ(px(ui::PixelsToTwips(w["fraInstructions"].Get("Left").ToLong()) - ui::PixelsToTwips(w.TreeView1.Left()) - 40),
            w.TreeView1.Width());
  EXPECT_EQ(px(W - 3200), w.sbKZMKitra.Panel(1).Width());
  EXPECT_EQ(0, w["fraInstructions"].Get("Top").ToLong() - ui::ClientArea(w).top) << "tops stay as designed";

  int panel = w.sbKZMKitra.Panel(1).Width();
  int frameLeft = w["fraInstructions"].Get("Left").ToLong();
  // At 3000 twips, W - 4720 and W - 3200 are both negative (-1720 and -200). Neither is applied,
  // so the panel width and the frame's left keep their earlier values, and the window stays
  // loaded.
  ui::SetFormWidth(w, 3000);
  ui::SetFormHeight(w, 3000);
  ui::DoEvents();
  EXPECT_EQ(panel, w.sbKZMKitra.Panel(1).Width()) << "narrower than 3200 twips keeps the panel's width";
  EXPECT_EQ(frameLeft, w["fraInstructions"].Get("Left").ToLong()) << "a negative left is not applied";
  EXPECT_TRUE(w.IsLoaded());
}

// Ctrl+V (86 with the Ctrl mask alone) is cleared to key 0 and shift 0, but only while the tree
// has the focus. With Shift added, without tree focus, for key 67, or with no Ctrl, both values
// pass through unchanged.
TEST_F(MainWindow, CtrlVIsSwallowedWhileTheTreeHasTheFocus) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  struct Case {
    int key, shift;
    bool treeFocus;
    int keyAfter, shiftAfter;
  } cases[] = {
      {86, ui::vbCtrlMask, true, 0, 0},
      {86, ui::vbCtrlMask | ui::vbShiftMask, true, 86, ui::vbCtrlMask | ui::vbShiftMask},
      {86, ui::vbCtrlMask, false, 86, ui::vbCtrlMask},
      {67, ui::vbCtrlMask, true, 67, ui::vbCtrlMask},
      {86, 0, true, 86, 0},
  };
  for (const Case& c : cases) {
    // Gives or takes the tree's focus as a user would; TreeHasFocus must agree before the key goes
    // to the form.
    w.TreeView1.UserFocus(c.treeFocus);
    EXPECT_EQ(c.treeFocus, w.TreeHasFocus());
    int key = c.key, shift = c.shift;
    // Form_KeyDown takes key and shift by reference, and swallowing the key means setting both to
    // zero.
    w.Form_KeyDown(key, shift);
    EXPECT_EQ(c.keyAfter, key);
    EXPECT_EQ(c.shiftAfter, shift);
  }
}

// The timer's interval is also the command code. TopMostOn makes the window topmost and re-arms
// the timer with TopMostOff; the next tick clears topmost and sets the interval to 0. Codes 1,
// 2000 and 17 only reset the interval when there is no splash. CloseMainWindow unloads the window
// and ends the process.
TEST_F(MainWindow, TheTimerCarriesTheCommandCodes) {
  // A stored state of "1" opens normal, as the placement cases show, so the test minimises the
  // window explicitly.
  SaveSetting("MainState", "1");
  SaveSetting("MainLeft", "750");
  SaveSetting("MainTop", "750");
  SaveSetting("MainWidth", "9000");
  SaveSetting("MainHeight", "7500");
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  ui::SetWindowState(w, ui::vbMinimized);
  ui::HWND h = w.hWnd();
  ui::WindowInfo before;
  // Snapshot of the normal-position rectangle, used to prove the topmost step neither moves nor
  // sizes the window.
  ASSERT_TRUE(ui::GetWindowInfo(h, &before));

  w.tmEvent.SetInterval(TopMostOn);
  // Called directly, so one tick runs exactly one step without waiting for the interval.
  w.tmEvent_Timer();
  ui::WindowInfo info;
  ASSERT_TRUE(ui::GetWindowInfo(h, &info));
  EXPECT_TRUE(info.topmost);
  EXPECT_EQ(TopMostOff, w.tmEvent.Interval());
  EXPECT_EQ(ui::SW_SHOWMINIMIZED, info.showState) << "a minimised window stays minimised";
  EXPECT_EQ(before.normalPosition.left, info.normalPosition.left) << "never moved";
  EXPECT_EQ(before.normalPosition.right, info.normalPosition.right) << "never sized";
  w.tmEvent_Timer();
  ASSERT_TRUE(ui::GetWindowInfo(h, &info));
  EXPECT_FALSE(info.topmost);
  EXPECT_EQ(0, w.tmEvent.Interval());

  // the codes are delays: a real timer runs both steps
  const std::uint64_t spells = info.topmostCount;
  w.tmEvent.SetInterval(TopMostOn);
  // Because the codes are also delays, a running timer performs the on step and then the off step
  // by itself within the pump limit.
  EXPECT_TRUE(PumpUntil([&] { return ui::GetWindowInfo(h, &info) && info.topmostCount > spells; }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return ui::GetWindowInfo(h, &info) && !info.topmost && w.tmEvent.Interval() == 0; }, 3000));

  for (long code : {1L, 2000L, 17L}) {
    w.tmEvent.SetInterval(code);
    w.tmEvent_Timer();
    EXPECT_EQ(0, w.tmEvent.Interval()) << code << " without a splash only resets the interval";
    EXPECT_TRUE(w.IsLoaded());
  }
  // None of the earlier codes ended the process.
  EXPECT_EQ(0, ended);
  w.tmEvent.SetInterval(CloseMainWindow);
  w.tmEvent_Timer();
  EXPECT_EQ(nullptr, basKZMKitra::MainWindow());
  EXPECT_EQ(1, ended);
  // Closing through the timer also destroys the window handle.
  EXPECT_FALSE(ui::IsWindow(h));
}

// A WM_CLOSE, which is what the close box sends, takes the same path as Unload: the pointer is
// cleared and the process ends once.
TEST_F(MainWindow, ClosingByTheUserEndsTheProcess) {
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.Show();
  ui::SendMessage(w.hWnd(), ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, basKZMKitra::MainWindow());
  EXPECT_EQ(1, ended);
}

// With the splash off, ShowTreeHVX enters hand-off mode. At unload the pending selection is
// written to the hand-off file in double quotes and followed by CR LF, so the file holds exactly
// "\"<Documents><Document/></Documents>\"\r\n".
TEST_F(MainWindow, TheHandOffModeWritesThePendingSelectionAtUnload) {
  KZMTreeSelector tree;
  basKZMKitra::Settings().displaySplash = false;
  tree.ShowTreeHVX();
  ASSERT_TRUE(basKZMKitra::HandOffMode());
  basKZMKitra::PendingSelection() = "<Documents><Document/></Documents>";
  basKZMKitra::MainWindow()->Unload();
  std::string data;
  ASSERT_TRUE(win::ReadFileBytes(basKZMKitra::GetHandOffFilePath(), &data));
  EXPECT_EQ("\"<Documents><Document/></Documents>\"\r\n", data);
}

// Renders the loaded window, after adding an expanded node with one child and a list group, to a
// PNG in the test's temporary folder. The image is as wide as the widget and more than 400 pixels
// tall.
TEST_F(MainWindow, AnImageOfTheMainWindow) {
  SaveSetting("MainLeft", "0");
  SaveSetting("MainTop", "0");
  SaveSetting("MainWidth", "11800");
  SaveSetting("MainHeight", "8855");
  TemplateTree& w = basKZMKitra::GetMainWindow();
  w.TreeView1.AddNode("", "Yarbel", "Yarbel").SetExpanded(true);
  w.TreeView1.AddNode("Yarbel", "P1", "Audit Programs 2007");
  w.lbMain.AddGroup(0, "Yarbel", "Yarbel");
  w.Show();
  ui::DoEvents();
  std::string png = prefix.dir() + "/TemplateTree.png";
  ASSERT_TRUE(ui::SaveFormImage(w, png));
  QImage image(QString::fromStdString(png));
  EXPECT_EQ(w.widget()->width(), image.width());
  EXPECT_GT(image.height(), 400);
}

// Busy pointer ---------------------------------------------------------------------------------

struct PointerCase {
  // A busy pointer scenario: the SetPointer codes in order, whether the main window is ignored,
  // and the expected depth, current pointer, and main window loaded and enabled flags.
  const char* what;
  std::vector<std::int16_t> calls;
  bool ignoreMainWindow;
  int depth;
  int pointer;
  bool mainLoaded;
  bool mainEnabled;
};

// Code 0 closes one section and never drives the depth below 0. Codes 11 and 13 open a section,
// and the first open code stays on screen while nested sections are open. Codes 1 and 5 bring the
// depth to 0 here. An open section loads the main window hidden and disables it, unless the window
// is ignored; closing the last section enables it again.
TEST_F(MainWindow, TheBusyPointerCountsSectionsAndLocksTheMainWindow) {
  const PointerCase cases[] = {
      {"close at depth 0", {0}, false, 0, 0, false, true},
      {"one section", {11}, false, 1, 11, true, false},
      {"nested arrow keeps the hourglass", {11, 13}, false, 2, 11, true, false},
      {"one closed of two", {11, 13, 0}, false, 1, 11, true, false},
      {"both closed", {11, 13, 0, 0}, false, 0, 0, true, true},
      {"arrow with hourglass first", {13}, false, 1, 13, true, false},
      {"other codes close", {11, 1}, false, 0, 0, true, true},
      {"too many closes", {11, 0, 0, 5}, false, 0, 0, true, true},
      {"ignoring the main window", {11}, true, 1, 11, false, true},
  };
  // Each case ends with Reset, the ignore flag cleared and the window unloaded, so the next case
  // starts at depth 0 with no main window.
  for (const PointerCase& c : cases) {
    MousePointer().SetIgnoreMainWindow(c.ignoreMainWindow);
    for (std::int16_t p : c.calls) MousePointer().SetPointer(p);
    EXPECT_EQ(c.depth, MousePointer().Depth()) << c.what;
    EXPECT_EQ(c.pointer, MousePointer().CurrentPointer()) << c.what;
    // The screen pointer always mirrors CurrentPointer.
    EXPECT_EQ(c.pointer, ui::ScreenMousePointer()) << c.what;
    TemplateTree* main = basKZMKitra::MainWindow();
    EXPECT_EQ(c.mainLoaded, main != nullptr) << c.what;
    if (main) {
      EXPECT_EQ(c.mainEnabled, main->Enabled()) << c.what;
      EXPECT_FALSE(main->Visible()) << c.what << ": loaded, not shown";
    }
    MousePointer().Reset();
    MousePointer().SetIgnoreMainWindow(false);
    if (main) main->Unload();
  }
}

// Reset closes all three sections at once and enables the main window again. Depth stops at 32767,
// the 16-bit maximum. One more SetPointer raises error 6, and the depth stays 32767.
TEST_F(MainWindow, ResetClosesEverySectionAndTheDepthIsBounded) {
  for (int i = 0; i < 3; ++i) MousePointer().SetPointer(11);
  MousePointer().Reset();
  EXPECT_EQ(0, MousePointer().Depth());
  EXPECT_TRUE(basKZMKitra::MainWindow()->Enabled());
  for (int i = 0; i < 32767; ++i) MousePointer().SetPointer(13);
  ASSERT_EQ(32767, MousePointer().Depth());
  try {
    MousePointer().SetPointer(11);
    ADD_FAILURE() << "no overflow";
  } catch (const vb::Error& e) {
    EXPECT_EQ(6, e.number());
  }
  EXPECT_EQ(32767, MousePointer().Depth());
  MousePointer().Reset();
  // Reset also returns the screen pointer to 0.
  EXPECT_EQ(0, ui::ScreenMousePointer());
}

}  // namespace
