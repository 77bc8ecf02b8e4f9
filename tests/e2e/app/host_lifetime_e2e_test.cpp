// How long the Word and Excel hosts live on the user's roads, with real processes on an installed
// sample machine: a document left with the user keeps its host after File > Exit of the main window
// until the user closes its window; then the host ends. Nothing else leaves a host behind. The
// dialogs of the several-documents road are answered by dialog scripts.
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
#include "win/msgbox.h"

namespace {

using ui::automation::DialogScript;
using ui::automation::FormDriver;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kArborix = kAddIns + "\\Arborix.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";
const std::string kWord = kOffice + "WINWORD.EXE";
const std::string kExcel = kOffice + "EXCEL.EXE";
const std::string kFolder = "C:\\Engagements\\ABC Company\\2007";
const char* const kAP100 = "{5A1E000A-0000-4000-8000-00000000000A}";  // a document template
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
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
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
  // The dialogs the scripts answered, for a failure's message.
  static std::string Dialogs() {
    std::string out;
    for (const ui::automation::DialogRecord& r : ui::automation::ReadDialogTranscript()) {
      out += "\n" + r.name + ": " + r.outcome;
      for (const std::string& d : r.done) out += "; " + d;
    }
    return out;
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
    bool ctrl = false;
  };
  struct Road {
    const char* name;
    std::vector<Click> clicks;
    std::vector<std::string> progIds;  // the hosts left with a document each
    bool severalDocuments = false;     // the folder dialog, the profile form and the progress window's Open
  } roads[] = {
      {"a document template double-clicked",
       {{"TreeView1", "Click", kAP200}, {"TreeView1", "DoubleClick", kAP200}},
       {"Word.Application"}},
      {"a workbook template double-clicked",
       {{"TreeView1", "Click", kAP110}, {"TreeView1", "DoubleClick", kAP110}},
       {"Excel.Application"}},
      {"the Word tool", {{"tbMain", "Click", "ID_Word"}}, {"Word.Application"}},
      {"the Excel tool", {{"tbMain", "Click", "ID_Excel"}}, {"Excel.Application"}},
      {"several templates saved and opened from the progress window",
       {{"TreeView1", "Click", kAP100}, {"TreeView1", "Click", kAP110, true}, {"tbMain", "Click", "ID_New"}},
       {"Word.Application", "Excel.Application"},
       true},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    if (road.severalDocuments) {
      std::filesystem::create_directories(m.prefix().host(kFolder));
      ui::automation::ScriptDialog("frmSaveFolderDialog",
                                   DialogScript().SetText("txtDocumentFolder", kFolder).Press("cmdOK"));
      ui::automation::ScriptDialog("frmClientProfile",
                                   DialogScript().SetText("txtClientName", "ABC Company").Press("cmdOK"));
      ui::automation::ScriptDialog("frmProgressForm", DialogScript()
                                                          .Set("TGenFileList", "Items(1).Selected", true)
                                                          .Set("TGenFileList", "Items(2).Selected", true)
                                                          .Press("cmdOpen")
                                                          .Press("cmdFinished"));
    }
    std::optional<FormDriver> main = OpenMainWindow();
    ASSERT_TRUE(main);
    for (const Click& click : road.clicks) {
      std::vector<com::Variant> args{click.argument};
      if (click.ctrl) args.emplace_back(true);
      main->UserAction(click.control, click.action, args);
    }
    std::vector<std::string> documents(road.progIds.size());
    for (size_t i = 0; i < road.progIds.size(); ++i)
      // a host's start and the add-ins' work on a loaded machine can take minutes
      ASSERT_TRUE(e2e::WaitUntil([&] { return !(documents[i] = ShownDocument(road.progIds[i])).empty(); }, 180000))
          << road.progIds[i] << Dialogs();
    ASSERT_TRUE(FileExit(*main)) << "File > Exit ends the main window";
    EXPECT_EQ(Pids(kWord).size() + Pids(kExcel).size(), road.progIds.size())
        << "each host stays with the user's document";
    for (size_t i = 0; i < road.progIds.size(); ++i) {
      EXPECT_EQ(documents[i], ShownDocument(road.progIds[i]));
      UserCloses(road.progIds[i], documents[i]);
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }))
        << "a host whose last window the user closed ends";
    // the documents opened again are unchanged: closing them asks nothing
    for (const win::MsgBoxRecord& box : m.Transcript()) ADD_FAILURE() << box.text;
    win::ClearMsgBoxTranscript();
  }
}

TEST_F(HostLifetime, FileExitLeavesNoHostBehind) {
  std::optional<FormDriver> main = OpenMainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(FileExit(*main));
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
}

}  // namespace
