// The help viewer stand-in: every call recorded, a window per help file, missing files open nothing.
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/htmlhelp.h"
#include "ui/windows.h"

namespace {

TEST(HtmlHelp, CallsAreRecordedAndOpenOneWindowPerFile) {
  ui::Application();
  testing_support::TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\Help\\YRBX_HELP.chm"), "ITSF");
  ui::HWND toc = ui::HtmlHelpA(7, "c:\\help\\yrbx_help.chm", ui::HH_DISPLAY_TOC, 0);
  ASSERT_NE(toc, 0u);
  EXPECT_TRUE(ui::IsWindowVisible(toc));
  EXPECT_EQ(ui::GetWindowText(toc), "YRBX_HELP.chm");
  ui::HWND context = ui::HtmlHelpA(7, "C:\\Help\\YRBX_HELP.chm", ui::HH_HELP_CONTEXT, 1);
  EXPECT_EQ(context, toc);  // the same file's window is reused
  EXPECT_EQ(ui::HtmlHelpA(0, "C:\\Help\\missing.chm", ui::HH_DISPLAY_INDEX, 0), 0u);
  EXPECT_EQ(ui::HtmlHelpA(0, "", ui::HH_DISPLAY_TOPIC, 0), 0u);
  EXPECT_EQ(ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0), 0u);
  EXPECT_TRUE(ui::OpenHelpWindows().empty());

  std::vector<ui::HelpCall> calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].command, ui::HH_DISPLAY_TOC);
  EXPECT_EQ(calls[0].file, "c:\\help\\yrbx_help.chm");
  EXPECT_EQ(calls[0].caller, 7u);
  EXPECT_EQ(calls[0].result, toc);
  EXPECT_EQ(calls[1].command, ui::HH_HELP_CONTEXT);
  EXPECT_EQ(calls[1].data, 1u);
  EXPECT_EQ(calls[2].result, 0u);
  EXPECT_EQ(calls[4].command, ui::HH_CLOSE_ALL);
  EXPECT_NE(calls[0].process.find('['), std::string::npos);
  ui::ClearHelpCalls();
  EXPECT_TRUE(ui::ReadHelpCalls().empty());
}

TEST(HtmlHelp, FileNamesWithTabsAndLineEndsSurviveTheRecord) {
  testing_support::TempPrefix prefix;
  ui::HtmlHelpA(0, "C:\\odd\tname\nx.chm", ui::HH_DISPLAY_TOC, 0);
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "C:\\odd\tname\nx.chm");
}

TEST(MsgBoxPresenter, NotInstalledWithoutADisplay) {
  // Tests run offscreen: the scripted answerer stays in charge.
  EXPECT_FALSE(ui::InstallMsgBoxPresenter());
}

}  // namespace
