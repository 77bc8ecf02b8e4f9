// How long the Word and Excel hosts live on the user's roads, with real processes on an installed
// sample machine: a document left with the user keeps its host after File > Exit of the main window
// until the user closes its window; then the host ends. Nothing else leaves a host behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "vb/settings.h"

namespace {

using ui::automation::FormDriver;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";
const std::string kWord = kOffice + "WINWORD.EXE";
const std::string kExcel = kOffice + "EXCEL.EXE";
const char* const kAP110 = "{5A1E000B-0000-4000-8000-00000000000B}";  // a workbook template
const char* const kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";  // a document template

class HostLifetime : public ::testing::Test {
 protected:
  HostLifetime() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
    ui::automation::ScriptDialogs(true);
  }
  ~HostLifetime() override {
    ui::automation::ScriptDialogs(false);
    for (const std::string& p : {kArborix, kKitra, kMain, kWord, kExcel})
      for (int pid : Pids(p)) kill(pid, SIGKILL);
  }
  std::vector<int> Pids(const std::string& program) { return e2e::PidsOf(m.prefix().host(program)); }
  std::optional<FormDriver> OpenMainWindow() {
    if (m.Run(kArborix, {"/c:KZM"}) != 0) return std::nullopt;
    ui::HWND h = e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra");
    if (!h) return std::nullopt;
    std::optional<FormDriver> driver;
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
  // The name of the one document of the running host, shown with its host; empty until then.
  std::string ShownDocument(const std::string& progId) {
    try {
      com::Object host = com::GetObject("", progId);
      com::Object docs = host.Get(progId == "Word.Application" ? "Documents" : "Workbooks").ToObject();
      if (!host.Get("Visible").ToBool() || docs.Get("Count").ToLong() != 1) return {};
      return docs.Call("Item", 1L).ToObject().Get("Name").ToString();
    } catch (const vb::Error&) {
      return {};
    }
  }
  // File > Exit, chosen again while the main window is still busy with the road before (a busy
  // window ignores its commands); true when the main program has ended.
  bool FileExit(FormDriver& main) {
    return e2e::WaitUntil([&] {
      if (Pids(kMain).empty()) return true;
      try {
        main.UserAction("tbMain", "Click", {std::string("ID_Exit")});
      } catch (const vb::Error&) {
      }
      return e2e::WaitUntil([&] { return Pids(kMain).empty(); }, 1000);
    });
  }
  // The user closes a document's window with its close box.
  void UserCloses(const std::string& progId, const std::string& document) {
    com::Object host = com::GetObject("", progId);
    host.Get("KitraUserActions").ToObject().Call("Close", document);
  }

  e2e::Machine m;
};

TEST_F(HostLifetime, ADocumentLeftWithTheUserKeepsItsHostUntilTheUserClosesIt) {
  struct Click {
    std::string control, action, argument;  // on the main window
  };
  struct Road {
    const char* name;
    std::vector<Click> clicks;
    std::string progId, program;
  } roads[] = {
      {"a document template double-clicked",
       {{"TreeView1", "Click", kAP200}, {"TreeView1", "DoubleClick", kAP200}},
       "Word.Application", kWord},
      {"a workbook template double-clicked",
       {{"TreeView1", "Click", kAP110}, {"TreeView1", "DoubleClick", kAP110}},
       "Excel.Application", kExcel},
      {"the Word tool", {{"tbMain", "Click", "ID_Word"}}, "Word.Application", kWord},
      {"the Excel tool", {{"tbMain", "Click", "ID_Excel"}}, "Excel.Application", kExcel},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::optional<FormDriver> main = OpenMainWindow();
    ASSERT_TRUE(main);
    for (const Click& click : road.clicks) main->UserAction(click.control, click.action, {click.argument});
    std::string document;
    ASSERT_TRUE(e2e::WaitUntil([&] { return !(document = ShownDocument(road.progId)).empty(); }));
    ASSERT_TRUE(FileExit(*main)) << "File > Exit ends the main window";
    EXPECT_EQ(1u, Pids(road.program).size()) << "the host stays with the user's document";
    EXPECT_EQ(document, ShownDocument(road.progId));
    UserCloses(road.progId, document);
    EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }))
        << "a host whose last window the user closed ends";
    EXPECT_TRUE(m.Transcript().empty()) << m.Transcript().front().text;
  }
}

TEST_F(HostLifetime, FileExitLeavesNoHostBehind) {
  std::optional<FormDriver> main = OpenMainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(FileExit(*main));
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
}

}  // namespace
