// Forms of another process driven through the automation interface over the session bus.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/windows.h"
#include "vb/error.h"

namespace {

std::string App() { return testing_support::BuildPath("platform/ui/ui_forms_test_app"); }

TEST(FormsRemote, DriverReadsSetsPressesAndClosesAnotherProcessesForm) {
  ui::Application();
  e2e::Machine machine;
  e2e::Process p = e2e::Process::Start(App(), {"Remote Echo"});
  ui::HWND h = e2e::WaitForWindow(std::nullopt, "Remote Echo");
  ASSERT_NE(h, 0u);
  // The process publishes its automation object once its form has loaded.
  std::optional<ui::automation::FormDriver> driver;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    try {
      driver = ui::automation::FormDriver::ForWindow(h);
      return true;
    } catch (const vb::Error&) {
      return false;
    }
  }));
  EXPECT_EQ(driver->Name(), "frmRemote");
  EXPECT_EQ(driver->Caption(), "Remote Echo");
  EXPECT_TRUE(driver->IsVisible());
  EXPECT_EQ(driver->ControlNames(), (std::vector<std::string>{"txtIn", "lblEcho", "cmdEcho", "cmdOff", "cmdModal"}));
  EXPECT_EQ(driver->Caption("cmdEcho"), "&Echo");
  driver->SetText("txtIn", std::string("a\0b KZM", 7));
  driver->Press("cmdEcho");
  EXPECT_TRUE(e2e::WaitUntil([&] { return driver->Caption("lblEcho") == std::string("a\0b KZM", 7); }));

  // A disabled button cannot be pressed; the error comes back at once.
  try {
    driver->Press("cmdOff");
    ADD_FAILURE() << "pressed a disabled button";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 5);
  }

  // A press that opens a modal window returns at once; the modal window is driven in turn.
  driver->Press("cmdModal");
  ui::HWND inner = e2e::WaitForWindow(std::nullopt, "Inner of Remote Echo");
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(ui::GetWindowOwner(inner), h);
  ui::automation::FormDriver::ForWindow(inner).Press("cmdOk");
  EXPECT_TRUE(e2e::WaitUntil([&] { return driver->Caption("lblEcho") == "modal closed"; }));

  driver->Close();
  EXPECT_TRUE(p.WaitForExit(10000));
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_FALSE(ui::IsWindow(h));
}

}  // namespace
