// A suite process that ends without being asked to (killed by a fatal signal, aborting) leaves a line
// in the error log of the user work folder, with real processes on an installed sample machine: the
// main application and a Word with the add-ins loaded.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/shell.h"

namespace {

const std::string kArborix = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Arborix.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const std::string kWord = "C:\\Program Files\\Microsoft Office\\OFFICE11\\WINWORD.EXE";
const std::string kFolder = "C:\\Engagements\\ABC Company\\2007";
const char* const kAP100 = "{5A1E000A-0000-4000-8000-00000000000A}";  // document templates
const char* const kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";

using ui::automation::FormDriver;

// A shown form of any process by caption, once it can be driven.
std::optional<FormDriver> Form(const std::string& caption, int timeoutMs = 180000) {
  std::optional<FormDriver> driver;
  e2e::WaitUntil(
      [&] {
        ui::HWND h = ui::FindWindow(std::nullopt, caption);
        if (!h || !ui::IsWindowVisible(h)) return false;
        try {
          driver = FormDriver::ForWindow(h);
          return true;
        } catch (const vb::Error&) {
          return false;
        }
      },
      timeoutMs);
  return driver;
}

// The name of the one document of the running Word, once it shows it; empty until then.
std::string ShownDocument() {
  try {
    com::Object word = com::GetObject("", "Word.Application");
    com::Object docs = word.Get("Documents").ToObject();
    if (!word.Get("Visible").ToBool() || docs.Get("Count").ToLong() != 1) return {};
    return docs.Call("Item", 1L).ToObject().Get("Name").ToString();
  } catch (const vb::Error&) {
    return {};
  }
}

std::vector<std::string> LogLines(e2e::Machine& m) {
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  std::ifstream log(m.prefix().host(documents + "\\Brismoor\\Kitra\\Kitra.err"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

bool Logged(e2e::Machine& m, const std::string& text) {
  for (const std::string& line : LogLines(m))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(UnaskedEnds, TheMainApplicationAndWordKilledBySignalsEachLeaveTheirLine) {
  e2e::Machine m;
  ASSERT_TRUE(m.prefix().runSetup(true));
  vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
  const std::string host = m.prefix().host(kMain);

  // the main window, then its program aborting (a failed heap check of the C library does so)
  ASSERT_EQ(0, m.Run(kArborix, {"/c:KZM"}));
  ASSERT_TRUE(e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra"));
  std::vector<int> main = e2e::PidsOf(host);
  ASSERT_EQ(1u, main.size());
  m.ExpectAbnormalEnd("KZMKitra.exe", 128 + SIGABRT);
  ::kill(main[0], SIGABRT);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(main[0]); }));
  EXPECT_TRUE(Logged(m, " KZMKitra.exe ended unexpectedly: an abort (signal 6)")) << ::testing::PrintToString(LogLines(m));
  EXPECT_EQ(0u, LogLines(m).at(0).rfind("KZM ", 0)) << "the company first";

  // a Word with the add-ins loaded (it starts for automation) dies of a fault
  {
    com::Object word = com::CreateObject("Word.Application");
    word.Get("Documents").ToObject().Call("Add");
    std::vector<int> words = e2e::PidsOf(m.prefix().host(kWord));
    ASSERT_EQ(1u, words.size());
    m.ExpectAbnormalEnd("WINWORD.EXE", 128 + SIGILL);
    ::kill(words[0], SIGILL);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(words[0]); }));
  }
  EXPECT_TRUE(Logged(m, " WINWORD.EXE ended unexpectedly: an illegal instruction (signal 4)"))
      << ::testing::PrintToString(LogLines(m));
  EXPECT_EQ(2u, LogLines(m).size()) << "one line each";
  m.EndPrograms();
}

// Several documents made and listed in the progress window; the first opened from there in a Word
// that then dies (an abort): the progress window opens the second in a Word of its own and ends
// with Finished, and the main window lives on, its program served.
TEST(UnaskedEnds, AWordThatDiesUnderTheProgressWindowLeavesTheMainWindowWorking) {
  e2e::Machine m;
  ASSERT_TRUE(m.prefix().runSetup(true));
  vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
  std::filesystem::create_directories(m.prefix().host(kFolder));
  ASSERT_EQ(0, m.Run(kArborix, {"/c:KZM"}));
  ui::HWND h = e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra");
  ASSERT_TRUE(h);
  std::optional<FormDriver> main;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    try {
      main = FormDriver::ForWindow(h);
      return true;
    } catch (const vb::Error&) {
      return false;
    }
  }));
  const std::vector<int> mainPid = e2e::PidsOf(m.prefix().host(kMain));
  main->UserAction("TreeView1", "Click", {std::string(kAP100)});
  main->UserAction("TreeView1", "Click", {std::string(kAP200), true});
  main->UserAction("tbMain", "Click", {std::string("ID_New")});
  std::optional<FormDriver> folders = Form("Documents - Select a Folder to Store Documents");
  ASSERT_TRUE(folders);
  folders->SetText("txtDocumentFolder", kFolder);
  folders->Press("cmdOK");
  std::optional<FormDriver> profile = Form("Documents - Engagement Folder and Information (Share Data)");
  ASSERT_TRUE(profile);
  profile->SetText("txtClientName", "ABC Company");
  profile->Press("cmdOK");
  std::optional<FormDriver> progress = Form("Documents - Finished");
  ASSERT_TRUE(progress);
  ASSERT_TRUE(e2e::WaitUntil([&] { return progress->Get("cmdOpen", "Enabled").ToBool(); }, 180000));
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::PidsOf(m.prefix().host(kWord)).empty(); }))
      << "the hidden Word that made them is gone";

  // the first document in a Word, which dies
  progress->Set("TGenFileList", "Items(1).Selected", true);
  progress->Press("cmdOpen");
  std::string first;
  ASSERT_TRUE(e2e::WaitUntil([&] { return !(first = ShownDocument()).empty(); }, 180000));
  std::vector<int> words = e2e::PidsOf(m.prefix().host(kWord));
  ASSERT_EQ(1u, words.size());
  m.ExpectAbnormalEnd("WINWORD.EXE", 128 + SIGABRT);
  ::kill(words[0], SIGABRT);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessAlive(words[0]); }));

  // the second in a Word of its own, then Finished
  ASSERT_TRUE(e2e::WaitUntil([&] { return progress->Get("cmdOpen", "Enabled").ToBool(); }));
  progress->Set("TGenFileList", "Items(1).Selected", false);
  progress->Set("TGenFileList", "Items(2).Selected", true);
  progress->Press("cmdOpen");
  std::string second;
  ASSERT_TRUE(e2e::WaitUntil([&] { return !(second = ShownDocument()).empty(); }, 180000));
  EXPECT_NE(first, second);
  com::Object word = com::GetObject("", "Word.Application");
  word.Get("Selection").ToObject().Call("TypeText", std::string("Reviewed"));
  ASSERT_TRUE(e2e::WaitUntil([&] { return progress->Get("cmdFinished", "Enabled").ToBool(); }));
  progress->Press("cmdFinished");
  EXPECT_TRUE(e2e::WaitUntil([&] { return !ui::IsWindowVisible(progress->hwnd()); }));
  EXPECT_EQ(mainPid, e2e::PidsOf(m.prefix().host(kMain))) << "the main window's program lives on";
  EXPECT_TRUE(main->IsVisible());
  EXPECT_EQ("KZM's Kitra", main->Caption()) << "and is served";
  EXPECT_TRUE(Logged(m, " WINWORD.EXE ended unexpectedly: an abort (signal 6)")) << ::testing::PrintToString(LogLines(m));
  word.Call("Quit", 0L);
  word = com::Object();
  m.EndPrograms();
}

}  // namespace
