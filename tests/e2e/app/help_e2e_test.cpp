// Help on the user's roads with real processes on an installed sample machine: the main window's
// Help menu and the About box's Help button open the brand's compiled help file in the help window
// of KZMKitra.exe, at its contents; a brand other than the default gets its own copy of the file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/paths.h"
#include "win/shell.h"

namespace {

using ui::automation::FormDriver;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";

class HelpRoads : public ::testing::Test {
 protected:
  HelpRoads() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    for (const char* brand : {"", "ZMR"}) vb::SaveSetting("KZMKitra", "Settings", std::string(brand) + "DisplaySplash", "False");
  }
  ~HelpRoads() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  static std::optional<FormDriver> Driver(ui::HWND h) {
    std::optional<FormDriver> driver;
    if (!h) return driver;
    e2e::WaitUntil([&] {
      try {
        driver = FormDriver::ForWindow(h);
        return true;
      } catch (const vb::Error&) {
        return false;
      }
    });
    return driver;
  }
  static int ProcessOf(ui::HWND h) {
    ui::WindowInfo info;
    return ui::GetWindowInfo(h, &info) ? info.processId : 0;
  }
  e2e::Machine m;
};

TEST_F(HelpRoads, TheHelpMenuAndTheAboutBoxOpenTheBrandsHelpFile) {
  struct Road {
    std::string company, title;
    bool aboutBox;
  } roads[] = {
      {"KZM", "KZM's Kitra Help", false},
      {"KZM", "KZM's Kitra Help", true},
      {"ZMR", "ZM&R's Kitra Help", false},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.company + (road.aboutBox ? " About box" : " Help menu"));
    ASSERT_EQ(0, m.Run(kArborix, {"/c:" + road.company}));
    ui::HWND mainWindow = e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName),
                                             basKitraActiveXManager::BuildAppCaption(road.company));
    std::optional<FormDriver> main = Driver(mainWindow);
    ASSERT_TRUE(main);
    std::optional<FormDriver> about;
    if (road.aboutBox) {
      main->UserAction("tbMain", "Click", {std::string("ID_About")});
      about = Driver(e2e::WaitForWindow(std::nullopt, "About " + basKitraActiveXManager::BuildAppCaption(road.company)));
      ASSERT_TRUE(about);
      about->Press("cmdHelp");
    } else {
      main->UserAction("tbMain", "Click", {std::string("ID_KitraHelp")});
    }
    ui::HWND help = e2e::WaitForWindow(std::string("HH Parent"), road.title);
    ASSERT_NE(0u, help);
    EXPECT_EQ(ProcessOf(mainWindow), ProcessOf(help)) << "the help window of the caller's process";
    if (road.company != "KZM") {
      std::string appData;
      ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, &appData));
      std::string copy = win::HostPath(appData + "\\KZM\\ZMRYRBX_HELP.chm");
      EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
    }
    if (about) about->Close();
    main->UserAction("tbMain", "Click", {std::string("ID_Exit")});
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::PidsOf(m.prefix().host(kMain)).empty(); }));
    EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
  }
}

}  // namespace
