// The desktop launcher with real processes: the broker, the tree object programs and their main
// windows, the fatal box, the switch forms, restoring, stale records and the broker's end.
#include <gtest/gtest.h>

#include <csignal>

#include "broker_e2e.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace {

using broker_e2e::BrokerMachine;
using broker_e2e::kArborix;
using broker_e2e::kKitra;
using broker_e2e::PidsOf;

class Launcher : public BrokerMachine {};

TEST_F(Launcher, OneProcessPerBrandAndASecondLaunchReachesTheSameProcess) {
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND kzm = MainWindow("KZM");
  ASSERT_NE(0u, kzm);
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ui::HWND zmr = MainWindow("ZMR");
  ASSERT_NE(0u, zmr);
  EXPECT_EQ("ZM&R's Kitra", ui::GetWindowText(zmr));
  const int kzmPid = ProcessOf(kzm), zmrPid = ProcessOf(zmr);
  EXPECT_NE(kzmPid, zmrPid);
  EXPECT_EQ(1u, PidsOf(Host(kKitra)).size());  // one broker for every client

  // ZMR is on top now; a second launch for KZM ("-C:" form of the switch) raises its window
  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::EnumWindows().front().hwnd == zmr; }));
  ASSERT_EQ(0, m.Run(kArborix, {"-C:KZM"}));
  EXPECT_TRUE(e2e::WaitUntil([&] { return ui::EnumWindows().front().hwnd == kzm; }));
  EXPECT_EQ(1u, WindowsCaptioned("KZM's Kitra").size());
  EXPECT_EQ(kzmPid, ProcessOf(MainWindow("KZM")));
  if (StandIn()) {
    auto calls = TreeCalls("ShowTreeForCompany");
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("KZM", calls[0].argument);
    EXPECT_EQ("ZMR", calls[1].argument);
    EXPECT_EQ("KZM", calls[2].argument);
    EXPECT_EQ(calls[0].pid, calls[2].pid);
  }
  EXPECT_TRUE(m.Transcript().empty());
}

TEST_F(Launcher, SwitchForms) {
  const struct {
    std::vector<std::string> args;
    const char* company;
  } cases[] = {
      {{"/c:ZMR"}, "ZMR"},
      {{"-C:ZMR"}, "ZMR"},
      {{"/C:ZMR"}, "ZMR"},
      {{"unrelated", "/c:ZMR"}, "ZMR"},
      {{}, "KZM"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, m.Run(kArborix, c.args));
    EXPECT_NE(0u, MainWindow(c.company)) << c.company;
  }
  EXPECT_EQ(1u, WindowsCaptioned("ZM&R's Kitra").size());
  EXPECT_EQ(1u, WindowsCaptioned("KZM's Kitra").size());
}

TEST_F(Launcher, EmptySwitchAsksForACaptionNoWindowBearsAndGetsASecondDefaultWindow) {
  ASSERT_EQ(0, m.Run(kArborix));
  ASSERT_NE(0u, MainWindow("KZM"));
  ASSERT_EQ(0, m.Run(kArborix, {"/c:"}));
  EXPECT_TRUE(e2e::WaitUntil([&] { return WindowsCaptioned("KZM's Kitra").size() == 2; }));
  auto windows = WindowsCaptioned("KZM's Kitra");
  ASSERT_EQ(2u, windows.size());
  EXPECT_NE(windows[0].processId, windows[1].processId);
}

TEST_F(Launcher, ACompanySwitchThatWouldLeaveItsFolderOpensTheDefaultBrand) {
  ASSERT_EQ(0, m.Run(kArborix, {"/c:..\\..\\Windows"}));
  EXPECT_NE(0u, MainWindow("KZM"));
  EXPECT_TRUE(WindowsCaptioned("..\\..\\Windows's Kitra").empty());
}

TEST_F(Launcher, AMinimisedMainWindowIsRestoredAndAMaximisedOneStaysMaximised) {
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ui::HWND h = MainWindow("ZMR");
  ASSERT_NE(0u, h);
  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MINIMIZE));
  ASSERT_TRUE(e2e::WaitUntil([&] { return ui::IsIconic(h); }));
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !ui::IsIconic(h); }));
  ui::WindowPlacement p;
  ASSERT_TRUE(ui::GetWindowPlacement(h, &p));
  EXPECT_EQ(ui::SW_SHOWNORMAL, p.showCmd);

  ASSERT_TRUE(ui::ShowWindow(h, ui::SW_MAXIMIZE));
  ASSERT_TRUE(e2e::WaitUntil([&] {
    ui::WindowPlacement q;
    return ui::GetWindowPlacement(h, &q) && q.showCmd == ui::SW_SHOWMAXIMIZED;
  }));
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  ASSERT_TRUE(ui::GetWindowPlacement(h, &p));
  EXPECT_EQ(ui::SW_SHOWMAXIMIZED, p.showCmd);
}

TEST_F(Launcher, ASecondLauncherWhileOneRunsEndsAtOnce) {
  if (!StandIn()) GTEST_SKIP() << "needs the stand-in's hold file";
  WriteControlFile("hold", "");
  e2e::Process first = m.Start(kArborix);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TreeCalls("ShowTreeForCompany").size() == 1; }));
  ASSERT_TRUE(first.Running());
  EXPECT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  win::DeleteFile("C:\\e2e\\hold");
  ASSERT_TRUE(first.WaitForExit());
  EXPECT_EQ(0, first.ExitCode());
  EXPECT_NE(0u, MainWindow("KZM"));
  EXPECT_EQ(1u, TreeCalls("ShowTreeForCompany").size());
  EXPECT_TRUE(WindowsCaptioned("ZM&R's Kitra").empty());
}

TEST_F(Launcher, ARecordWhoseProcessHasGoneIsSkippedEvenWhenAnotherWindowBearsItsCaption) {
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND first = MainWindow("KZM");
  ASSERT_NE(0u, first);
  const int dead = ProcessOf(first);
  // the broker lives on: a second client holds it while the main application is killed
  e2e::Process holder = m.Start(kArborix, {"/c:ZMR"});
  ASSERT_NE(0u, MainWindow("ZMR"));
  ASSERT_TRUE(holder.WaitForExit());
  const std::vector<int> brokers = PidsOf(Host(kKitra));
  ASSERT_EQ(1u, brokers.size());
  e2e::Kill(dead);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !ui::IsWindow(first) && !e2e::ProcessAlive(dead); }));
  ui::Form other("frmOther", "KZM's Kitra");  // some other program's window with that caption
  other.Show();

  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND fresh = MainWindow("KZM");
  ASSERT_NE(0u, fresh);
  EXPECT_NE(dead, ProcessOf(fresh));
  EXPECT_TRUE(m.Transcript().empty());
  EXPECT_EQ(brokers, PidsOf(Host(kKitra)));
}

TEST_F(Launcher, TheBrokerEndsWhenItsLastClientIsGone) {
  ASSERT_EQ(0, m.Run(kArborix));
  ui::HWND h = MainWindow("KZM");
  ASSERT_NE(0u, h);
  const std::vector<int> brokers = PidsOf(Host(kKitra));
  ASSERT_EQ(1u, brokers.size());  // held by the main application
  ASSERT_TRUE(ui::PostCloseWindow(h));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(brokers[0]); }, 15000));
}

class LauncherWithoutTree : public BrokerMachine {
 protected:
  LauncherWithoutTree() : BrokerMachine(false) {}
};

TEST_F(LauncherWithoutTree, ABrokerThatCannotCreateTheClassEndsTheLauncherWithTheFatalBox) {
  ASSERT_EQ(0, m.Run(kArborix, {"/c:ZMR"}));
  auto boxes = m.Transcript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Kitra Arborix", boxes[0].title);
  EXPECT_EQ(basKitraActiveXManager::FatalCreateErrorText(429, vb::StandardErrorText(429)), boxes[0].text);
  EXPECT_EQ(win::vbExclamation | win::vbOKOnly, boxes[0].buttons);
  EXPECT_EQ(0u, e2e::WaitForWindow(std::nullopt, "ZM&R's Kitra", 200));
}

TEST_F(LauncherWithoutTree, NoBrokerRegisteredEither) {
  ASSERT_EQ(0, m.Run(kKitra, {"/Unregserver"}));
  ASSERT_EQ(0, m.Run(kArborix));
  auto boxes = m.Transcript();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Kitra Arborix", boxes[0].title);
  EXPECT_EQ(basKitraActiveXManager::FatalCreateErrorText(429, vb::StandardErrorText(429)), boxes[0].text);
  EXPECT_TRUE(PidsOf(Host(kKitra)).empty());
}

}  // namespace
