#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/windows.h"

namespace {

class Windows : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

class Recorder : public ui::WindowActions {
 public:
  void BringToTop() override { log += "top;"; }
  void SetTopMost(bool on) override { log += on ? "topmost;" : "notopmost;"; }
  void Show(int cmd) override { log += "show" + std::to_string(cmd) + ";"; }
  void SetPlacement(const ui::WindowPlacement& p) override { log += "place" + std::to_string(p.showCmd) + ";"; }
  void Close() override { log += "close;"; }
  std::string log;
};

TEST_F(Windows, HiddenWindowsStayListedUntilDestroyedAndNamesMatchIgnoringCase) {
  Recorder r;
  ui::WindowState s;
  s.className = "ThunderRT6FormDC";
  s.caption = "KZM's Kitra";
  auto rec = std::make_unique<ui::WindowRecord>(&r, s);
  ui::HWND h = rec->hwnd();
  EXPECT_EQ(h, ui::FindWindow("ThunderRT6FormDC", "KZM's Kitra"));
  EXPECT_EQ(h, ui::FindWindow(std::nullopt, "KZM's Kitra"));
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, "KZM's Kitra "));
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, "KZM's Kitr"));
  EXPECT_FALSE(ui::IsWindowVisible(h));
  s.visible = true;
  s.caption = std::string("With\0NUL", 8);
  rec->Update(s);
  EXPECT_EQ(h, ui::FindWindow(std::nullopt, std::string_view("With\0NUL", 8)));
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, "KZM's Kitra"));
  EXPECT_TRUE(ui::IsWindowVisible(h));
  rec.reset();
  EXPECT_FALSE(ui::IsWindow(h));
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, std::string_view("With\0NUL", 8)));
}

// Class names and captions compare ignoring case for every letter, as window names do on Windows.
TEST_F(Windows, FindWindowIgnoresCaseOfEveryLetter) {
  struct Case {
    const char* className;
    const char* caption;
    bool found;
  } cases[] = {
      {"ThunderRT6FormDC", "KZM's Kitra", true}, {"thunderrt6formdc", "kzm's kitra", true},
      {"THUNDERRT6FORMDC", "KZM'S KITRA", true}, {"ThunderRT6FormDC", "été à Zürich", false},
      {nullptr, "Été À ZÜRICH", true},           {nullptr, "ete a zurich", false},
      {nullptr, "STRAßE", true},                {nullptr, "STRASSE", false},
  };
  Recorder r;
  ui::WindowRecord a(&r, ui::WindowState{"ThunderRT6FormDC", "KZM's Kitra", 0, true, true, ui::SW_SHOWNORMAL, {}, false});
  ui::WindowRecord b(&r, ui::WindowState{"Other", "été à Zürich", 0, true, true, ui::SW_SHOWNORMAL, {}, false});
  ui::WindowRecord c(&r, ui::WindowState{"Other", "straße", 0, true, true, ui::SW_SHOWNORMAL, {}, false});
  for (const Case& k : cases) {
    auto cls = k.className ? std::optional<std::string_view>(k.className) : std::nullopt;
    EXPECT_EQ(ui::FindWindow(cls, k.caption) != 0, k.found) << (k.className ? k.className : "-") << " / " << k.caption;
  }
}

TEST_F(Windows, ActionsOnOwnWindowsRunAtOnce) {
  Recorder r;
  ui::WindowRecord rec(&r, ui::WindowState{"C", "T", 0, true, true, ui::SW_SHOWNORMAL, {}, false});
  ASSERT_TRUE(ui::BringWindowToTop(rec.hwnd()));
  ASSERT_TRUE(ui::SetWindowTopMost(rec.hwnd(), true));
  ASSERT_TRUE(ui::ShowWindow(rec.hwnd(), ui::SW_RESTORE));
  ui::WindowPlacement p;
  p.showCmd = ui::SW_SHOWMINIMIZED;
  ASSERT_TRUE(ui::SetWindowPlacement(rec.hwnd(), p));
  ASSERT_TRUE(ui::PostCloseWindow(rec.hwnd()));
  EXPECT_EQ("top;topmost;show9;place2;close;", r.log);
  EXPECT_FALSE(ui::BringWindowToTop(0x7fff0000));
}

TEST_F(Windows, PublishedWidgetFollowsItsWidget) {
  auto* w = new QWidget;
  w->setWindowTitle("Main Caption");
  ui::HWND h = ui::PublishWidget(w, "MainClass");
  EXPECT_EQ(h, ui::WidgetHandle(w));
  EXPECT_EQ(h, ui::PublishWidget(w, "MainClass"));
  EXPECT_FALSE(ui::IsWindowVisible(h));
  w->show();
  EXPECT_TRUE(ui::IsWindowVisible(h));
  w->setWindowTitle("Renamed");
  EXPECT_EQ("Renamed", ui::GetWindowText(h));
  EXPECT_EQ("MainClass", ui::GetClassName(h));
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MINIMIZE));
  EXPECT_TRUE(ui::IsIconic(h));
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_RESTORE));
  EXPECT_FALSE(ui::IsIconic(h));
  ASSERT_TRUE(ui::SetWindowTopMost(h, true));
  ui::WindowInfo info;
  ASSERT_TRUE(ui::GetWindowInfo(h, &info));
  EXPECT_TRUE(info.topmost);
  EXPECT_TRUE(w->isVisible());
  ASSERT_TRUE(ui::SetWindowTopMost(h, false));
  ASSERT_TRUE(ui::GetWindowInfo(h, &info));
  EXPECT_FALSE(info.topmost);
  delete w;
  EXPECT_FALSE(ui::IsWindow(h));
}

TEST_F(Windows, TopmostWindowsComeFirstThenTheZOrder) {
  ui::WindowRecord a(nullptr, ui::WindowState{"C", "A", 0, true, true, 1, {}, false});
  ui::WindowRecord b(nullptr, ui::WindowState{"C", "B", 0, true, true, 1, {}, false});
  ui::WindowRecord c(nullptr, ui::WindowState{"C", "C", 0, true, true, 1, {}, true});
  std::vector<ui::WindowInfo> all = ui::EnumWindows();
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ("C", all[0].caption);
  EXPECT_EQ("B", all[1].caption);
  a.Raise();
  EXPECT_EQ("A", ui::EnumWindows()[1].caption);
  EXPECT_EQ(c.hwnd(), ui::FindWindow("C", std::nullopt));  // the nearest the top wins
}

TEST_F(Windows, RecordsOfEndedProcessesAreIgnored) {
  // a record left behind by a process that no longer runs
  std::string dir = prefix.dir() + "/run/windows";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/0000fff0.win") << "hwnd=65520\npid=999999\nstart=1\nbus=\nclass=43\ncaption=58\nowner=0\n"
                                          "visible=1\nenabled=1\nshow=1\nrect=0 0 0 0\ntopmost=0\nz=1\nend=1\n";
  EXPECT_EQ(0u, ui::FindWindow(std::nullopt, "X"));
  EXPECT_FALSE(ui::IsWindow(65520));
}

}  // namespace
