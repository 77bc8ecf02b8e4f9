// The main window on a real screen with a window manager, started from the desktop shortcut: shown
// inside the screen, and its menu bar and toolbar drawn at the same place with the same pixels
// whatever the user selects in the tree or the list bar. Its picture is the README's.
#include <gtest/gtest.h>

#include "desktop/desk.h"
#include "vb/settings.h"

namespace {

using desktop::Box;
using desktop::Desk;

TEST(MainWindow, IsShownInsideTheScreenAndItsPictureIsTaken) {
  Desk desk;
  desktop::FormDriver main = desk.OpenMainWindow();
  std::optional<desktop::XWindow> w = desk.screen().WaitForTitle(desktop::kMainCaption);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->frame.Inside(desk.screen().Area())) << desktop::ToString(w->frame);
  EXPECT_GT(w->frame.h, w->client.h) << "the window manager's title bar is drawn";
  for (const char* control : {"tbMain", "TreeView1", "lbMain", "sbKZMKitra"})
    EXPECT_TRUE(desk.Where(main, control).Inside(w->client)) << control;
  QImage shot = desk.WaitForStill(desk.screen().Area());
  desk.Save(shot, "main-window");
  EXPECT_GT(desktop::DarkPixels(shot, desk.Where(main, "TreeView1")), 200) << "the tree shows its products";
  desk.Menu(main, "tbMain", "ID_mnuFile", "ID_Exit");
  EXPECT_TRUE(desk.WaitForFormGone(desktop::kMainCaption));
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kMain).empty(); }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures());
}

TEST(MainWindow, ItsSplashIsAPlainPictureWithoutTitleBar) {
  Desk desk;
  vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "True");
  const int launcher = desktop::Spawn(desk.Host(desktop::kArborix), {"/c:KZM"});
  // the splash comes first, with the main window's caption
  std::optional<desktop::XWindow> splash = desk.screen().WaitForTitle(desktop::kMainCaption);
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->frame.Inside(desk.screen().Area()));
  EXPECT_EQ(splash->client, splash->frame) << "no title bar, minimise or maximise buttons";
  desk.Save(desk.screen().Shot(), "splash");
  std::optional<desktop::Ended> end = desktop::WaitForEnd(launcher);
  ASSERT_TRUE(end);
  EXPECT_EQ(0, end->status);
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const desktop::XWindow& w) { return w.id == splash->id; }))
      << "the splash goes";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures());
}

// What the user clicks between two looks at the bars.
struct Selection {
  const char* name;
  const char* control;
  const char* item;
};

const Selection kSelections[] = {
    {"a product", "TreeView1", "{5A1E0014-0000-4000-8000-000000000014}"},
    {"a folder", "TreeView1", "{5A1E0015-0000-4000-8000-000000000015}"},
    {"a Word template", "TreeView1", "{5A1E0016-0000-4000-8000-000000000016}"},
    {"an Excel template", "TreeView1", "{5A1E0017-0000-4000-8000-000000000017}"},
};

TEST(MainWindow, TheMenuBarAndToolbarStayAcrossSelections) {
  Desk desk;
  desktop::FormDriver main = desk.OpenMainWindow();
  desk.ExpandNode(main, "TreeView1", kSelections[0].item, kSelections[1].item);
  desk.ExpandNode(main, "TreeView1", kSelections[1].item, kSelections[2].item);
  const Box bars = desk.Where(main, "tbMain");
  const Box window = desk.Where(main, "");
  const Box file = desk.Where(main, "tbMain", "ID_mnuFile"), help = desk.Where(main, "tbMain", "ID_mnuHelp");
  // the menu bar's strip; the toolbar's buttons may be enabled or not with the selection
  const Box menuBar{bars.x, file.y, bars.w, file.h};
  const QImage before = desk.WaitForStill(menuBar);
  const Box newDocument = desk.Where(main, "tbMain", "ID_New"), kitraHelp = desk.Where(main, "tbMain", "ID_KitraHelp");
  for (const Selection& s : kSelections) {
    SCOPED_TRACE(s.name);
    const Box at = desk.Where(main, s.control, s.item);
    const QImage unselected = desk.screen().Shot(at);
    desk.screen().Click(at.Center());
    ASSERT_TRUE(e2e::WaitUntil([&] { return !desktop::SamePixels(desk.screen().Shot(at), unselected); }))
        << "the click is shown as a selection";
    desk.WaitForStill(window);
    EXPECT_EQ(bars, desk.Where(main, "tbMain"));
    EXPECT_EQ(file, desk.Where(main, "tbMain", "ID_mnuFile"));
    EXPECT_EQ(help, desk.Where(main, "tbMain", "ID_mnuHelp"));
    EXPECT_EQ(newDocument, desk.Where(main, "tbMain", "ID_New"));
    EXPECT_EQ(kitraHelp, desk.Where(main, "tbMain", "ID_KitraHelp"));
    const QImage now = desk.screen().Shot(menuBar);
    if (!desktop::SamePixels(now, before)) {
      desk.Save(desk.screen().Shot(window), desktop::ShotName(std::string("bars-after-") + s.name));
      ADD_FAILURE() << "the menu bar is drawn otherwise after selecting " << s.name;
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures());
}

}  // namespace
