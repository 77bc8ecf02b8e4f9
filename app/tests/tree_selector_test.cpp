// The tree object's members in this process: showing the main window with and without the splash,
// bringing it to the front, the dialog-only requests and the close-if-hidden step, and the faults
// around a hidden window, a pending close and requests during the splash.
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/KZMTreeSelector.h"
#include "support/app_fixture.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "win/files.h"
#include "testing/error_of.h"

using testing_support::ErrorOf;

namespace {

using app_test::AppFixture;

class TreeObject : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    SaveSetting("DisplaySplash", "False");
    SaveSetting("ZMRDisplaySplash", "False");
  }
  // Runs f once, after ms (at least 1: a timer of 0 is off), on the UI thread.
  void After(int ms, std::function<void()> f) {
    auto* t = new ui::Timer;
    timers_.emplace_back(t);
    t->SetHandler([t, f] {
      t->SetInterval(0);
      f();
    });
    t->SetInterval(ms);
  }
  KZMTreeSelector tree;

 private:
  std::vector<std::unique_ptr<ui::Timer>> timers_;
};

TEST_F(TreeObject, ShowTreeForCompanyShowsTheBrandsWindowAndResetsTheHandOff) {
  std::string handOff = app_test::HandOffPathWithFolder();
  ASSERT_TRUE(win::WriteFileBytes(handOff, "\"old\"\r\n"));
  bool on = true;
  basKZMKitra::ResetHandOff(on);
  win::WriteFileBytes(handOff, "\"old\"\r\n");
  tree.ShowTreeForCompany("ZMR");
  TemplateTree* main = basKZMKitra::MainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_TRUE(main->Visible());
  EXPECT_TRUE(main->Enabled());
  EXPECT_EQ("ZM&R's Kitra", main->Caption());
  EXPECT_FALSE(basKZMKitra::HandOffMode());
  EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(handOff)) << "the old hand-off file is deleted";
  EXPECT_EQ(0, main->tmEvent.Interval());
}

TEST_F(TreeObject, ALaterRequestBringsTheWindowToTheFrontWithCode252) {
  tree.ShowTreeDirectly();
  TemplateTree* main = basKZMKitra::MainWindow();
  tree.ShowTreeDirectly();
  EXPECT_EQ(TopMostOn, main->tmEvent.Interval());
  main->tmEvent.SetInterval(0);
  tree.ShowTreeHVX();
  EXPECT_EQ(TopMostOn, main->tmEvent.Interval());
  EXPECT_TRUE(basKZMKitra::HandOffMode());
  main->tmEvent.SetInterval(0);
  tree.makeTopWindow();
  EXPECT_EQ(TopMostOn, main->tmEvent.Interval());
  main->tmEvent.SetInterval(0);
  main->Hide();
  tree.makeTopWindow();
  EXPECT_EQ(0, main->tmEvent.Interval()) << "makeTopWindow leaves a hidden window alone";
}

TEST_F(TreeObject, TheSplashLoadsTheTreeFirstAndGoesAtAClickOnItsPicture) {
  SaveSetting("DisplaySplash", "True");
  bool checked = false;
  ui::automation::WhenShown("frmSplash", [&](ui::automation::FormDriver& splash) {
    TemplateTree* main = basKZMKitra::MainWindow();
    ASSERT_NE(nullptr, main) << "the splash's busy section loads the main window";
    EXPECT_FALSE(main->Enabled());
    EXPECT_FALSE(main->Visible());
    EXPECT_EQ("KZM's Kitra", splash.Caption());
    EXPECT_EQ("Version 1.0.0.1", splash.Caption("lblVersion"));
    ASSERT_NE(nullptr, SplashWindow());
    EXPECT_TRUE(SplashWindow()->widget()->windowFlags() & Qt::FramelessWindowHint) << "no title bar, no frame";
    checked = true;
    // the click comes once the splash is up, however long the loading took
    After(1, [] { ui::automation::FormDriver::Find("frmSplash").Press("picSplash"); });
  });
  tree.ShowTreeDirectly();
  EXPECT_TRUE(checked);
  EXPECT_EQ(nullptr, SplashWindow());
  TemplateTree* main = basKZMKitra::MainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_TRUE(main->Visible());
  EXPECT_TRUE(main->Enabled());
  EXPECT_EQ(0, MousePointer().Depth());
  EXPECT_FALSE(KZMTreeSelector::SplashWaiting());
}

TEST_F(TreeObject, TheSplashStaysUntilTheTimerSetTo2000Fires) {
  SaveSetting("DisplaySplash", "True");
  QElapsedTimer clock;
  clock.start();
  tree.ShowTreeDirectly();
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_EQ(nullptr, SplashWindow());
  EXPECT_TRUE(basKZMKitra::MainWindow()->Visible());
}

TEST_F(TreeObject, ARequestDuringTheSplashLeavesNeitherSplashNorADisabledWindow) {
  SaveSetting("DisplaySplash", "True");
  struct Case {
    const char* what;
    std::function<void(KZMTreeSelector&)> request;
  } cases[] = {
      {"ShowTreeDirectly", [](KZMTreeSelector& t) { t.ShowTreeDirectly(); }},
      {"ShowTreeHVX", [](KZMTreeSelector& t) { t.ShowTreeHVX(); }},
      {"YRB_Help", [](KZMTreeSelector& t) { t.YRB_Help(); }},
      {"makeTopWindow", [](KZMTreeSelector& t) { t.makeTopWindow(); }},
  };
  for (const Case& c : cases) {
    bool served = false;
    // the second request comes while the splash is up, then the splash is clicked away
    ui::automation::WhenShown("frmSplash", [&](ui::automation::FormDriver&) {
      After(1, [&] {
        KZMTreeSelector second;
        c.request(second);
        served = true;
        After(1, [] {
          if (SplashWindow()) ui::automation::FormDriver::Find("frmSplash").Press("picSplash");
        });
      });
    });
    tree.ShowTreeDirectly();
    EXPECT_TRUE(served) << c.what;
    EXPECT_EQ(nullptr, SplashWindow()) << c.what;
    TemplateTree* main = basKZMKitra::MainWindow();
    ASSERT_NE(nullptr, main) << c.what;
    EXPECT_TRUE(main->Visible()) << c.what;
    EXPECT_TRUE(main->Enabled()) << c.what;
    EXPECT_EQ(0, MousePointer().Depth()) << c.what;
    Pump(600);  // whatever code the request left runs out
    EXPECT_NE(nullptr, basKZMKitra::MainWindow()) << c.what << ": no pending close";
    EXPECT_EQ(0, ended) << c.what;
    main->Unload();
    ended = 0;
  }
}

TEST_F(TreeObject, AWindowThatADialogLoadedHiddenIsShownAndItsPendingCloseCancelled) {
  // a dialog-only request whose busy section loaded the main window: close-if-hidden sets 1500
  MousePointer().SetPointer(11);
  MousePointer().SetPointer(0);
  tree.YRB_Help();
  TemplateTree* main = basKZMKitra::MainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_FALSE(main->Visible());
  EXPECT_EQ(CloseMainWindow, main->tmEvent.Interval());
  tree.ShowTreeDirectly();
  EXPECT_TRUE(main->Visible()) << "the tree asked for is shown";
  EXPECT_EQ(TopMostOn, main->tmEvent.Interval()) << "the close is replaced";
  Pump(1700);
  EXPECT_EQ(main, basKZMKitra::MainWindow());
  EXPECT_EQ(0, ended);
}

TEST_F(TreeObject, AHiddenWindowIsClosedAfterADialogOnlyRequest) {
  tree.ShowTreeDirectly();
  TemplateTree* main = basKZMKitra::MainWindow();
  tree.YRB_Help();
  EXPECT_EQ(0, main->tmEvent.Interval()) << "a visible window stays";
  main->Hide();
  tree.YRB_Help();
  EXPECT_EQ(CloseMainWindow, main->tmEvent.Interval());
  EXPECT_TRUE(PumpUntil([] { return basKZMKitra::MainWindow() == nullptr; }, 3000));
  EXPECT_EQ(1, ended);
}

TEST_F(TreeObject, DialogOnlyRequestsEndAProcessWithoutMainWindow) {
  tree.YRB_Help();
  EXPECT_EQ(1, ended);
  EXPECT_EQ(nullptr, basKZMKitra::MainWindow());

  bool aboutShown = false;
  ui::automation::WhenShown("frmAbout", [&](ui::automation::FormDriver& about) {
    aboutShown = true;
    EXPECT_EQ(nullptr, basKZMKitra::MainWindow()) << "the About window loads no main window";
    about.Press("cmdOk");
  });
  tree.show_aboutDialog();
  EXPECT_TRUE(aboutShown);
  EXPECT_EQ(2, ended);
  EXPECT_EQ(nullptr, basKZMKitra::MainWindow());
  EXPECT_FALSE(MousePointer().IgnoreMainWindow());
}

TEST_F(TreeObject, MembersAreReachedByNameAsClientsCallThem) {
  com::Object o(std::make_shared<KZMTreeSelector>());
  std::string company = "KZM";
  o.Call("showtreeforcompany", com::ByRef(company));
  ASSERT_NE(nullptr, basKZMKitra::MainWindow());
  EXPECT_TRUE(basKZMKitra::MainWindow()->Visible());
  bool listShown = false;
  ui::automation::WhenShown("frmEngagementList", [&](ui::automation::FormDriver& list) {
    listShown = true;
    list.Press("cmdCancel");
  });
  o.Call("ShowEngagementListHVX");
  EXPECT_TRUE(listShown);
  EXPECT_EQ(CloseMainWindow, basKZMKitra::MainWindow()->tmEvent.Interval()) << "the loaded main window closes";
  std::vector<std::string> progIds;
  for (const com::ClassInfo& c : KZMKitraClasses::All()) progIds.push_back(c.progId);
  EXPECT_EQ((std::vector<std::string>{"KZMKitra.KZMTreeSelector", "KZMKitra.clsAbout", "KZMKitra.clsHelpDisplay",
                                      "KZMKitra.clsVQNSearch", "KZMKitra.clsKZMProductStatus"}),
            progIds);
  EXPECT_EQ(com::Instancing::SingleUse, KZMKitraClasses::All()[0].instancing);
  EXPECT_EQ(com::Instancing::MultiUse, KZMKitraClasses::All()[4].instancing);
}

}  // namespace
