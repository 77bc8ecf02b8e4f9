#include "shared/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shared_fixture.h"
#include "ui/htmlhelp.h"
#include "ui/windows.h"

namespace {

using namespace shared_test;

// The sample's compiled help file of a brand folder ("Images", "ZMR").
std::string SampleHelp(const std::string& folder) {
  std::ifstream in(testing_support::BuildPath("sample/help/" + folder + "/YRBX_HELP.chm"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Help : public SharedTest {
 protected:
  std::string ImagesHelp() { return std::string(kAddIns) + "\\Images\\YRBX_HELP.chm"; }
  // Every box shown is the viewer's word on a file it cannot open.
  void ExpectOnlyUnreadableFileBoxes(size_t count) {
    auto boxes = Boxes();
    EXPECT_EQ(boxes.size(), count);
    for (const auto& box : boxes) EXPECT_EQ(box.text.rfind("Cannot open the file: mk:@MSITStore:", 0), 0u) << box.text;
  }
};

TEST_F(Help, ContentsOfTheDefaultBrandOpenTheInstalledFile) {
  Write(ImagesHelp(), SampleHelp("Images"));
  basHTMLHelp::EnsureHelp(42);
  basHTMLHelp::EnsureHelp(99);  // the first owner stays
  ASSERT_NE(basHTMLHelp::CurrentHelp(), nullptr);
  EXPECT_EQ(basHTMLHelp::CurrentHelp()->OwnerWindow(), 42u);
  basHTMLHelp::ShowHelpContents();
  basHTMLHelp::ShowHelpContext(1);
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, ui::HH_DISPLAY_TOC);
  EXPECT_EQ(calls[0].file, ImagesHelp());
  EXPECT_EQ(calls[0].caller, 42u);
  EXPECT_NE(calls[0].result, 0u);
  EXPECT_EQ(calls[1].command, ui::HH_HELP_CONTEXT);
  EXPECT_EQ(calls[1].data, 1u);
  ui::HWND window = basHTMLHelp::CurrentHelp()->HelpWindow();
  EXPECT_TRUE(ui::IsWindowVisible(window));
  // BringToFront leaves the window not topmost.
  ui::WindowInfo info;
  ASSERT_TRUE(ui::GetWindowInfo(window, &info));
  EXPECT_FALSE(info.topmost);
  // Releasing the help object closes the viewer's windows.
  basHTMLHelp::ReleaseHelp();
  calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].command, ui::HH_CLOSE_ALL);
  EXPECT_TRUE(ui::OpenHelpWindows().empty());
}

TEST_F(Help, SisterBrandGetsItsOwnCopyOnce) {
  Write(std::string(kAddIns) + "\\ZMR\\YRBX_HELP.chm", SampleHelp("ZMR"));
  basBranding::SetCompanyID("ZMR");
  std::string copy = basBranding::GetAppDataPath() + "\\KZM\\ZMRYRBX_HELP.chm";
  ASSERT_FALSE(basBranding::GetAppDataPath().empty());
  EXPECT_FALSE(Exists(copy));
  clsHTMLHelp help;
  help.ShowContents();
  EXPECT_EQ(Read(copy), SampleHelp("ZMR"));
  Remove(copy);
  help.ShowContents();  // the same source is not copied again
  EXPECT_FALSE(Exists(copy));
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, copy);
  EXPECT_NE(calls[0].result, 0u);
  EXPECT_EQ(calls[1].file, copy);
  EXPECT_EQ(calls[1].result, 0u);  // the viewer cannot open the missing copy and says so; the wrapper raises nothing
  ExpectOnlyUnreadableFileBoxes(1);
}

TEST_F(Help, MissingHelpFileOpensNothingAndRaisesNothing) {
  clsHTMLHelp help;
  EXPECT_NO_THROW(help.ShowTopic());
  EXPECT_NO_THROW(help.ShowIndex());
  std::int32_t context = 15;
  EXPECT_NO_THROW(help.ShowContext(context));
  for (const auto& call : ui::ReadHelpCalls()) EXPECT_EQ(call.result, 0u);
  EXPECT_EQ(help.HelpWindow(), 0u);
  basBranding::SetCompanyID("ZMR");
  EXPECT_NO_THROW(help.ShowContents());  // the copy of a missing file fails quietly
  ExpectOnlyUnreadableFileBoxes(4);
}

TEST_F(Help, CompanyIDThatIsNoNameNeverBecomesPartOfThePath) {
  Write(ImagesHelp(), "ITSF");
  basBranding::SetCompanyID("..\\..\\..\\evil");
  clsHTMLHelp help;
  EXPECT_EQ(help.HelpFile(), ImagesHelp());
  EXPECT_FALSE(Exists("C:\\users\\evilYRBX_HELP.chm"));
}

}  // namespace
