// The main window's tool "&Search Disclosure Library" on an installed sample machine, with the real
// Word and Excel host processes: Excel 8.0 refuses the search; a search builds its document in a
// Word that is shown, and no hidden Word is left.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/VQNSearchSupport.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "ui/automation.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";

using e2e::PidsOf;

class DisclosureTool : public app_test::AppFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefix.runSetup(true));
    AppFixture::SetUp();
    app_test::ResetTreeState();
    SaveSetting("DisplaySplash", "False");
    win::ClearMsgBoxTranscript();
  }
  void TearDown() override {
    AppFixture::TearDown();
    app_test::ResetTreeState();
    for (const char* p : {"WINWORD.EXE", "EXCEL.EXE"})
      for (int pid : Hosts(p)) testing_support::Kill(pid);
  }
  std::vector<int> Hosts(const std::string& program) { return PidsOf(prefix.host(kOffice + program)); }
  void ClickSearchTool(const std::string& keyword) {
    TemplateTree& w = basKZMKitra::GetMainWindow();
    ASSERT_TRUE(w.tbMain.Tools("ID_SearchDisclosureLibrary").Enabled());
    ui::automation::WhenShown("SearchDisLib", [keyword](FormDriver& f) {
      if (keyword.empty()) {
        f.Press("CancelSearchButton");
        return;
      }
      f.SetText("Keyword", keyword);
      f.Press("SearchButton");
    });
    w.tbMain.UserClick("ID_SearchDisclosureLibrary");
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript())
      out.push_back(r.title + "|" + std::to_string(r.buttons) + "|" + r.text);
    return out;
  }
};

TEST_F(DisclosureTool, Excel8RefusesTheSearchAndItsExcelEnds) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kitra\\Office\\Excel", "Version", "8.0");
  ClickSearchTool("");
  EXPECT_EQ((std::vector<std::string>{
                "KZM's Kitra:  KZM's Vantrel Library|16|This feature requires Excel 9.0 or later. You are using "
                "Excel 8.0.    "}),
            Boxes());
  EXPECT_TRUE(VQNSearchSupport::Libraries().empty());
  EXPECT_TRUE(e2e::WaitUntil([&] { return Hosts("EXCEL.EXE").empty(); }));
  EXPECT_TRUE(basKZMKitra::MainWindow()->Enabled()) << "the busy section was closed";
}

TEST_F(DisclosureTool, TheFoundExamplesAreInsertedIntoAShownWordAndNoHiddenWordIsLeft) {
  {
    com::Object word = com::CreateObject("Word.Application");
    bool searches = true;
    try {
      word.Get("FileSearch");
    } catch (const vb::Error&) {
      searches = false;
    }
    word.Call("Quit", false);
    if (!searches) GTEST_SKIP() << "the installed Word has no FileSearch yet";
  }
  ASSERT_TRUE(e2e::WaitUntil([&] { return Hosts("WINWORD.EXE").empty(); }));
  win::ScriptMsgBoxAnswer(win::vbYes, "Do you want to view");
  ClickSearchTool("obsolete");
  EXPECT_EQ((std::vector<std::string>{"KZM's Kitra:  KZM's Vantrel Library|4|The search found one example disclosure "
                                      "containing the text 'obsolete'.\r\n\r\nDo you want to view it?\r\n"}),
            Boxes());
  ASSERT_TRUE(e2e::WaitUntil([&] { return Hosts("WINWORD.EXE").size() == 1; }));
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_TRUE(word.Get("Visible").ToBool());
  std::string text = word.Get("ActiveDocument").ToObject().Get("Content").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, text.find("Inventories are stated at the lower of cost or market")) << text;
  word.Call("Quit", false);
}

}  // namespace
