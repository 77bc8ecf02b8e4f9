// The disclosure-library search with real processes on an installed sample machine: the Office
// connection point's searchVQN reaches the main application, whose search window is answered by a
// dialog script; Excel's and Word's host processes are started by it; afterwards no hidden host is
// left running and the message-box transcript shows what the user saw.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "e2e/harness.h"
#include "ui/automation.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::DialogScript;

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
const std::string kTSelector = kAddIns + "\\KZMTSelector.exe";
const std::string kKitra = kAddIns + "\\Kitra.exe";
const std::string kMain = "C:\\Program Files\\KZM\\Kitra\\KZMKitra.exe";
const std::string kOffice = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";
const std::string kWord = kOffice + "WINWORD.EXE";
const std::string kExcel = kOffice + "EXCEL.EXE";
const std::string kLibrary2007 = "C:\\Program Files\\KZM\\VantrelLibrary\\2007\\";
const std::string kSuffixTitle = "KZM's Kitra:  KZM's Vantrel Library";

using e2e::PidsOf;

class DisclosureSearchProcesses : public ::testing::Test {
 protected:
  DisclosureSearchProcesses() {
    EXPECT_TRUE(m.prefix().runSetup(true));
    ui::automation::ScriptDialogs(true);
  }
  ~DisclosureSearchProcesses() override {
    ui::automation::ScriptDialogs(false);
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  std::vector<int> Pids(const std::string& program) { return PidsOf(m.prefix().host(program)); }
  static void SetVersion(const char* host, const char* version) {
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\Kitra\\Office\\") + host, "Version", version);
  }
  // searchVQN of the Office connection point, as Office's menu calls it; the connection point ends
  // its process inside the call.
  void SearchThroughTheConnectionPoint() {
    com::Object selector = com::CreateObject("KZMTSelector.KZMTreeSelector");
    try {
      selector.Call("searchVQN");
    } catch (const vb::Error&) {
    }
  }
  bool MainApplicationEnded() {
    return e2e::WaitUntil([&] { return Pids(kMain).empty() && Pids(kTSelector).empty(); }, 20000);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : m.Transcript())
      out.push_back(r.process.substr(0, r.process.find('[')) + "|" + r.title + "|" + std::to_string(r.buttons) + "|" +
                    r.text);
    return out;
  }
  // True when the installed Word can search for files (skips the test otherwise).
  static bool WordSearchesFiles() {
    com::Object word = com::CreateObject("Word.Application");
    try {
      word.Get("FileSearch");
    } catch (const vb::Error&) {
      word.Call("Quit", false);
      return false;
    }
    word.Call("Quit", false);
    return true;
  }

  e2e::Machine m;
};

TEST_F(DisclosureSearchProcesses, Excel8RefusesTheSearchAndNoHostIsLeftRunning) {
  SetVersion("Excel", "8.0");
  ui::automation::ScriptDialog("SearchDisLib", DialogScript().Press("CancelSearchButton"));
  SearchThroughTheConnectionPoint();
  EXPECT_TRUE(MainApplicationEnded()) << "the hidden main window is closed after the dialog";
  EXPECT_EQ((std::vector<std::string>{"KZMKitra|" + kSuffixTitle +
                                      "|16|This feature requires Excel 9.0 or later. You are using Excel 8.0.    "}),
            Boxes());
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ("Search KZM's Disclosure Library", dialogs[0].caption);
  EXPECT_EQ("answered", dialogs[0].outcome);
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kExcel).empty() && Pids(kWord).empty(); }));
}

TEST_F(DisclosureSearchProcesses, AnEmptyKeywordKeepsTheWindowAndCancelStartsNoWord) {
  ui::automation::ScriptDialog("SearchDisLib", DialogScript().Press("SearchButton").Press("CancelSearchButton"));
  SearchThroughTheConnectionPoint();
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_EQ((std::vector<std::string>{"KZMKitra|KZM's Kitra|64|Please enter a word or phrase to search for."}),
            Boxes());
  EXPECT_TRUE(Pids(kWord).empty());
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kExcel).empty(); })) << "the version reader's Excel ended";
}

TEST_F(DisclosureSearchProcesses, FoundExamplesOpenInAVisibleWordAndNoHiddenWordIsLeft) {
  if (!WordSearchesFiles()) GTEST_SKIP() << "the installed Word has no FileSearch yet";
  ASSERT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty(); }));
  win::ScriptMsgBoxAnswer(win::vbYes, "Do you want to view");
  ui::automation::ScriptDialog("SearchDisLib",
                               DialogScript().Choose("LibraryList", 0).SetText("Keyword", "cash").Press("SearchButton"));
  SearchThroughTheConnectionPoint();
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_EQ((std::vector<std::string>{"KZMKitra|" + kSuffixTitle +
                                      "|4|The search found 2 example disclosures containing the text 'cash'.\r\n\r\n"
                                      "Do you want to view them?\r\n"}),
            Boxes());
  // one Word is left: the visible one with the new document; the search's own has quit
  ASSERT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).size() == 1; }));
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_TRUE(word.Get("Visible").ToBool());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  EXPECT_EQ("", doc.Get("Path").ToString()) << "new and unsaved";
  std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  std::size_t cash = text.find("Cash and Cash Equivalents"), assets = text.find("CURRENT ASSETS include cash");
  EXPECT_NE(std::string::npos, cash) << text;
  EXPECT_NE(std::string::npos, assets) << text;
  EXPECT_LT(cash, assets) << "inserted in file-name order";
  EXPECT_EQ(std::string::npos, text.find("Inventories are stated")) << "no other example";
  EXPECT_EQ(0, word.Get("Selection").ToObject().Get("Start").ToLong()) << "the cursor at the start";
  word.Call("Quit", false);
  word.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
}

TEST_F(DisclosureSearchProcesses, Word12FiltersTheCombinedDocumentAndQuitsTheSearchsWord) {
  SetVersion("Word", "12.0");
  ui::automation::ScriptDialog("SearchDisLib",
                               DialogScript().Choose("LibraryList", 0).SetText("Keyword", "CASH").Press("SearchButton"));
  SearchThroughTheConnectionPoint();
  EXPECT_TRUE(MainApplicationEnded());
  EXPECT_TRUE(Boxes().empty()) << "no question: the combined document at once";
  ASSERT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).size() == 1; })) << "the search's own Word has quit";
  com::Object word = com::GetObject("", "Word.Application");
  EXPECT_TRUE(word.Get("Visible").ToBool());
  EXPECT_EQ(1, word.Get("ActiveWindow").ToObject().Get("WindowState").ToLong()) << "maximised";
  EXPECT_EQ(3, word.Get("ActiveWindow").ToObject().Get("View").ToObject().Get("Type").ToLong()) << "print layout";
  com::Object doc = word.Get("ActiveDocument").ToObject();
  com::Object tables = doc.Get("Tables").ToObject();
  // the tables with the keyword and the last one, which is never examined
  ASSERT_EQ(3, tables.Get("Count").ToLong());
  const char* kept[] = {"Cash and Cash Equivalents", "CURRENT ASSETS include cash", "Subsequent Events"};
  for (long i = 1; i <= 3; ++i)
    EXPECT_NE(std::string::npos,
              tables.Call("Item", i).ToObject().Get("Range").ToObject().Get("Text").ToString().find(kept[i - 1]))
        << i;
  std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  EXPECT_EQ(0u, text.find("Each example disclosure of the library")) << "the text before the first table stays";
  EXPECT_EQ(std::string::npos, text.find("End of example 1.")) << "a deleted table's separating text goes with it";
  EXPECT_NE(std::string::npos, text.find("End of example 2.")) << text;
  word.Call("Quit", false);
  word.Reset();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
}

TEST_F(DisclosureSearchProcesses, BadInputGivesThePartsMessagesAndLeavesNoWordRunning) {
  if (!WordSearchesFiles()) GTEST_SKIP() << "the installed Word has no FileSearch yet";
  const std::string folder = m.prefix().host(kLibrary2007);
  const struct {
    const char* what;
    std::string keyword;
    std::function<void()> prepare;
    std::string box;  // the first box's text
  } cases[] = {
      {"a keyword of 1,000 characters", std::string(1000, 'x'), [] {},
       "No examples containing the text '" + std::string(1000, 'x') + "' were found."},
      {"quotes", "\"cash\" 'o'", [] {}, "No examples containing the text '\"cash\" 'o'' were found."},
      {"a star alone finds every example", "*", [] {},
       "The search found 8 example disclosures containing the text '*'.\r\n\r\nDo you want to view them?\r\n"},
      // one character standing for a whole word: no example has a word of one letter
      {"a question mark alone", "?", [] {}, "No examples containing the text '?' were found."},
      {"files that are not documents", "cash",
       [&] {
         std::ofstream(folder + "notes.rdf") << "cash in plain text";
         std::ofstream(folder + "binary.rdf", std::ios::binary) << std::string("\0\x01" "cash" "\xff", 7);
       },
       "The search found 2 example disclosures containing the text 'cash'.\r\n\r\nDo you want to view them?\r\n"},
      {"a library folder that is missing", "cash", [&] { fs::remove_all(folder); },
       "No examples containing the text 'cash' were found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    win::ClearMsgBoxTranscript();
    win::ScriptMsgBoxAnswer(win::vbNo, "Do you want to view");
    ui::automation::ScriptDialog("SearchDisLib", DialogScript().SetText("Keyword", c.keyword).Press("SearchButton"));
    SearchThroughTheConnectionPoint();
    EXPECT_TRUE(MainApplicationEnded());
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.box, boxes[0].substr(boxes[0].rfind('|') + 1));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Pids(kWord).empty() && Pids(kExcel).empty(); }));
    win::ClearMsgBoxScript();
  }
}

}  // namespace
