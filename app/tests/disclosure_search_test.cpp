// The disclosure-library search in process, over the sample's libraries, with Word and Excel
// served by the test process: the library list, the search window's messages, Word's file search
// and its question, the document built from the found files or from the combined template, and
// every hidden Word quit on its way out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/KZMTreeSelector.h"
#include "app/VQNSearchSupport.h"
#include "app/clsKZMProductStatus.h"
#include "com/server.h"
#include "support/app_fixture.h"
#include "support/fake_office.h"
#include "support/sample_install.h"
#include "ui/automation.h"
#include "vb/datetime.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using app_test::Office;
using ui::automation::FormDriver;
using Lines = std::vector<std::string>;

const std::string kLibrary2007 = "C:\\Program Files\\KZM\\VantrelLibrary\\2007\\";
const std::string kTellan = "C:\\Program Files\\KZM\\VantrelTellan\\2007R\\";
const std::string kSuffixTitle = "KZM's Kitra:  KZM's Vantrel Library";

class DisclosureSearch : public app_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app_test::ResetTreeState();
    app_test::InstallSample(prefix, {"10-machine.reg", "20-user.reg", "30-disclosure.reg"});
    SaveSetting("DisplaySplash", "False");
    Office() = app_test::OfficeLog{};
    for (bool word : {true, false}) Register(word);
    win::ClearMsgBoxTranscript();
    win::ClearMsgBoxScript();
  }
  void TearDown() override {
    for (long cookie : cookies_) com::RevokeClassObject(cookie);
    AppFixture::TearDown();
    app_test::ResetTreeState();
    VQNSearchSupport::Search() = VQNSearchSupport::SearchState{};
  }
  void Register(bool word) {
    com::ClassInfo c = app_test::FakeOfficeClass(word);
    ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(c, "C:\\nowhere\\OFFICE.EXE"));
    cookies_.push_back(com::RegisterClassObject(c));
  }
  // The search through the class the tool and the tree object use; the window is driven by script:
  // row (-1: left as it is), keyword, Search.
  void RunSearch(long row, const std::string& keyword) {
    ui::automation::WhenShown("SearchDisLib", [this, row, keyword](FormDriver& f) {
      rows = Rows(f);
      if (row >= 0) f.Choose("LibraryList", row);
      f.SetText("Keyword", keyword);
      f.Press("SearchButton");
      stillShown = f.IsLoaded() && f.IsVisible();
      if (stillShown) f.Press("CancelSearchButton");
    });
    std::make_shared<clsVQNSearch>()->VQN_RunSearch();
  }
  static Lines Rows(FormDriver& f) {
    Lines out;
    long n = f.Get("LibraryList", "ListCount").ToLong();
    for (long i = 0; i < n; ++i) {
      f.Set("LibraryList", "ListIndex", static_cast<int>(i));
      out.push_back(f.Text("LibraryList"));
    }
    if (n > 0) f.Set("LibraryList", "ListIndex", 0);
    return out;
  }
  static Lines Boxes() {
    Lines out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript())
      out.push_back(r.title + "|" + std::to_string(r.buttons) + "|" + r.text);
    return out;
  }
  static Lines CallsStartingWith(const std::string& start) {
    Lines out;
    for (const std::string& c : Office().calls)
      if (c.rfind(start, 0) == 0) out.push_back(c);
    return out;
  }
  // Every Word started has quit, except one the user was given (made visible).
  static void ExpectNoHiddenWord(int handedOver) {
    EXPECT_EQ(Office().wordsStarted, Office().wordsQuit + handedOver);
  }
  void WriteList(const std::string& products, const std::string& group = "Velmora") {
    std::ofstream(prefix.host("C:\\Program Files\\Common Files\\KZM\\AddIns\\TreeData\\VQNXML.xml"))
        << "<VQNInformation group=\"" << group << "\">" << products << "</VQNInformation>";
  }
  static std::string Product(const std::string& key, const std::string& name) {
    return "<Product><name>" + name + "</name><ID>" + key + "</ID><title>t</title><rdfExt>rdf</rdfExt>"
           "<template>DLASSEMBLE.dot</template></Product>";
  }
  // The library table of the sample's list file, as the search window's opening loads it.
  static void LoadTable() {
    std::vector<std::string> texts(4);
    std::int16_t count = 4;
    bool any = false;
    VQNSearchSupport::LoadLibraryList(texts, count, any, true);
  }
  void Install(win::HKEY hive, const std::string& key, const std::string& year, const std::string& folder) {
    win::RegWriteString(hive, "Software\\KZM\\Velmora\\" + key + "\\" + year + "\\InstallDefaults", "AppPath2", folder);
  }

  Lines rows;
  bool stillShown = false;

 private:
  std::vector<long> cookies_;
};

TEST_F(DisclosureSearch, TheListShowsEachInstalledLibraryWithItsYearOrVersionKey) {
  RunSearch(-1, "");
  // the second library of the list file is not installed; the third only under its version key
  EXPECT_EQ((Lines{"2007 KZM's Vantrel Disclosure Library", "2007R KZM's Vantrel Tellan Library"}), rows);
  const auto& table = VQNSearchSupport::Libraries();
  ASSERT_EQ(3u, table.size());
  EXPECT_EQ(kLibrary2007, table[0].templateFolder);
  EXPECT_FALSE(table[1].installed);
  EXPECT_EQ(kTellan, table[2].templateFolder);
  EXPECT_EQ("KZM's Vantrel Tellan Library", table[2].name) << "texts are trimmed";
  EXPECT_EQ((Lines{"KZM's Kitra|64|Please enter a word or phrase to search for."}), Boxes());
  EXPECT_TRUE(stillShown) << "an empty keyword keeps the window open";
  EXPECT_EQ(0, Office().wordsStarted);
}

TEST_F(DisclosureSearch, WhereALibraryIsFoundByYearAndHive) {
  const int thisYear = vb::Year(vb::Now());
  const struct {
    const char* what;
    win::HKEY hive;
    std::string year;
    std::string version;  // "" not installed
  } cases[] = {
      {"last year, machine", win::HKEY_LOCAL_MACHINE, std::to_string(thisYear - 1), std::to_string(thisYear - 1)},
      {"2004, machine", win::HKEY_LOCAL_MACHINE, "2004", "2004"},
      {"2004, user only", win::HKEY_CURRENT_USER, "2004", ""},
      {"2003, user", win::HKEY_CURRENT_USER, "2003", "2003"},
      {"2003, machine only", win::HKEY_LOCAL_MACHINE, "2003", ""},
      {"2001", win::HKEY_LOCAL_MACHINE, "2001", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (win::HKEY h : {win::HKEY_LOCAL_MACHINE, win::HKEY_CURRENT_USER})
      win::RegDeleteTree(h, "Software\\KZM\\Velmora\\VantrelLibrary");
    Install(c.hive, "VantrelLibrary", c.year, "C:\\Lib\\");
    // 2002 is read at the product's own InstallDefaults, so no 2002 record stands here
    std::vector<std::string> texts(4);
    std::int16_t count = 4;
    bool any = true;
    VQNSearchSupport::LoadLibraryList(texts, count, any, true);
    const auto& table = VQNSearchSupport::Libraries();
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ(!c.version.empty(), table[0].installed);
    EXPECT_EQ(c.version, table[0].installed ? table[0].version : "");
    EXPECT_EQ(4, count) << "the count is left as it is";
  }
}

TEST_F(DisclosureSearch, OnlyTheThirdLibraryInstalledForLastYearIsTheOneSelectedRow) {
  const std::string lastYear = std::to_string(vb::Year(vb::Now()) - 1);
  WriteList(Product("VantrelLibraryX", "One") + Product("VantrelHaldric", "Two") + Product("VantrelOther", "Three"));
  Install(win::HKEY_LOCAL_MACHINE, "VantrelOther", lastYear, "C:\\Three\\");
  RunSearch(-1, "");
  EXPECT_EQ((Lines{lastYear + " Three"}), rows);
}

TEST_F(DisclosureSearch, AVersionKeyCountsForTheFirstThreeLibrariesOnly) {
  std::string list;
  for (const char* key : {"K1", "K2", "K3", "K4"}) list += Product(key, key);
  WriteList(list);
  auto& seen = clsKZMProductStatusImpl::g_VQNProducts();
  for (const char* key : {"K1", "K2", "K3", "K4"}) {
    Install(win::HKEY_LOCAL_MACHINE, key, "2007Q", "C:\\" + std::string(key) + "\\");
    seen.emplace_back("2007Q", key);
  }
  seen.emplace_back("2006", "K1");  // a year is found by the year loop, not remembered
  std::vector<std::string> texts(4);
  std::int16_t count = 4;
  bool any = false;
  VQNSearchSupport::LoadLibraryList(texts, count, any, true);
  const auto& table = VQNSearchSupport::Libraries();
  ASSERT_EQ(4u, table.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ("2007Q", table[i].version) << i;
  EXPECT_FALSE(table[3].installed);
  EXPECT_TRUE(any);
}

TEST_F(DisclosureSearch, ALibraryListOfFiveOpensTheWindowWithTheFirstFour) {
  std::string list;
  for (int i = 1; i <= 5; ++i) {
    std::string key = "Lib" + std::to_string(i);
    list += Product(key, "Library " + std::to_string(i));
    Install(win::HKEY_LOCAL_MACHINE, key, "2007", "C:\\" + key + "\\");
  }
  WriteList(list);
  RunSearch(-1, "");
  EXPECT_EQ((Lines{"2007 Library 1", "2007 Library 2", "2007 Library 3", "2007 Library 4"}), rows);
  EXPECT_EQ(4u, VQNSearchSupport::Libraries().size());
}

TEST_F(DisclosureSearch, ExcelOlderThan9OpensTheWindowWithAnEmptyListAfterTheMessage) {
  Office().excelVersion = "8.0";
  RunSearch(-1, "cash");
  EXPECT_TRUE(rows.empty());
  Lines boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(kSuffixTitle + "|16|This feature requires Excel 9.0 or later. You are using Excel 8.0.    ", boxes[0]);
}

TEST_F(DisclosureSearch, ExcelThatCannotBeStartedIsReportedAndTheWindowDoesNotOpen) {
  ASSERT_EQ(0, win::RegDeleteTree(win::HKEY_CLASSES_ROOT, "Excel.Application"));
  EXPECT_NO_THROW(RunSearch(-1, "cash"));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(1u, ui::automation::PendingScripts()) << "the window never showed";
  ui::automation::ClearScripts();
  Lines boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("KZM's Kitra:  clsVQNSearch.VQN_RunSearch|64|")) << boxes[0];
  EXPECT_EQ(0, MousePointer().Depth()) << "the busy section was closed";
}

TEST_F(DisclosureSearch, FoundFilesAreAskedAboutThenInsertedIntoANewDocumentOnTheAssemblyTemplate) {
  RunSearch(0, "cash");
  EXPECT_EQ((Lines{kSuffixTitle + "|4|The search found 2 example disclosures containing the text 'cash'.\r\n\r\n"
                                  "Do you want to view them?\r\n"}),
            Boxes());
  EXPECT_EQ((Lines{"FileSearch.NewSearch", "FileSearch.LookIn=" + kLibrary2007, "FileSearch.SearchSubFolders=False",
                   "FileSearch.TextOrProperty=cash", "FileSearch.MatchTextExactly=False", "FileSearch.FileName=*.rdf",
                   "FileSearch.Execute(1,1,True)"}),
            CallsStartingWith("FileSearch."));
  EXPECT_EQ((Lines{"Documents.Add(" + kLibrary2007 + "VQN.DLASSEMBLE.dot,False,0)"}), CallsStartingWith("Documents."));
  EXPECT_EQ((Lines{"Selection.InsertFile(" + kLibrary2007 + "Cash.rdf)",
                   "Selection.InsertFile(" + kLibrary2007 + "Current Assets.rdf)", "Selection.HomeKey(6)"}),
            CallsStartingWith("Selection."));
  EXPECT_EQ((Lines{"Word.ChangeFileOpenDirectory(" + kLibrary2007 + ")", "Word.ChangeFileOpenDirectory(C:\\Start\\)"}),
            CallsStartingWith("Word.ChangeFileOpenDirectory"));
  EXPECT_TRUE(Office().Has("Word.Visible=True"));
  EXPECT_FALSE(Office().Has("Excel.ActivateMicrosoftApp(1)")) << "Excel 11 needs no help to bring Word up";
  EXPECT_EQ(2, Office().wordsStarted) << "the search's Word and the document's";
  ExpectNoHiddenWord(1);
  EXPECT_EQ(nullptr, SearchWindow());
  EXPECT_EQ(nullptr, SearchMessageWindow());
  EXPECT_EQ(0, MousePointer().Depth());
}

TEST_F(DisclosureSearch, ExcelOlderThan10BringsWordToTheFrontOfTheDocument) {
  Office().excelVersion = "9.0";
  RunSearch(0, "cash");
  EXPECT_TRUE(Office().Has("Excel.ActivateMicrosoftApp(1)"));
}

TEST_F(DisclosureSearch, OneFoundFileIsAskedAboutInTheSingularAndNoQuitsWord) {
  win::ScriptMsgBoxAnswer(win::vbNo, "Do you want to view");
  RunSearch(0, "concern going");  // all the words, in any order
  EXPECT_EQ((Lines{kSuffixTitle + "|4|The search found one example disclosure containing the text 'concern going'."
                                  "\r\n\r\nDo you want to view it?\r\n"}),
            Boxes());
  EXPECT_TRUE(CallsStartingWith("Documents.").empty());
  EXPECT_TRUE(Office().Has("Word.Quit(False)"));
  ExpectNoHiddenWord(0);
}

TEST_F(DisclosureSearch, TheSearchesThatFindNothingSaySoAndQuitWord) {
  const struct {
    const char* what;
    std::string keyword;
  } cases[] = {
      {"a word no example holds", "zebra"},
      {"a keyword of 1,000 characters", std::string(1000, 'k')},
      {"quotes", "\"cash\" 'cash'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::ClearMsgBoxTranscript();
    Office() = app_test::OfficeLog{};
    RunSearch(0, c.keyword);
    EXPECT_EQ((Lines{"KZM's Kitra|64|No examples containing the text '" + c.keyword + "' were found."}), Boxes());
    ExpectNoHiddenWord(0);
    EXPECT_EQ(nullptr, SearchMessageWindow());
  }
}

TEST_F(DisclosureSearch, AMissingLibraryFolderFindsNothing) {
  fs::remove_all(prefix.host(kLibrary2007));
  RunSearch(0, "cash");
  EXPECT_EQ((Lines{"KZM's Kitra|64|No examples containing the text 'cash' were found."}), Boxes());
  ExpectNoHiddenWord(0);
}

TEST_F(DisclosureSearch, WithNoLibraryInstalledNothingIsSearched) {
  for (const char* key : {"VantrelLibrary", "VantrelTellan"})
    win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, std::string("Software\\KZM\\Velmora\\") + key);
  RunSearch(-1, "cash");
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ((Lines{"KZM's Kitra|64|No examples containing the text 'cash' were found."}), Boxes());
  EXPECT_TRUE(CallsStartingWith("FileSearch.").empty()) << "no search of an empty folder (the current one)";
  ExpectNoHiddenWord(0);
}

TEST_F(DisclosureSearch, TwoHundredFiftyFoundAreAnnouncedAndUsedAsTheFirstHundred) {
  for (int i = 250; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "X%03d.rdf", i);
    std::ofstream(prefix.host(kLibrary2007 + name)) << "derivative";
  }
  RunSearch(0, "derivative");
  Lines boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("The search found 100 example disclosures"));
  Lines inserted = CallsStartingWith("Selection.InsertFile(");
  ASSERT_EQ(100u, inserted.size());
  EXPECT_EQ("Selection.InsertFile(" + kLibrary2007 + "X001.rdf)", inserted.front());
  EXPECT_EQ("Selection.InsertFile(" + kLibrary2007 + "X100.rdf)", inserted.back());
}

TEST_F(DisclosureSearch, EightFilesShowTheirPercentagesRoundedHalfToEven) {
  auto& state = VQNSearchSupport::Search();
  LoadTable();
  state.folder = kLibrary2007;
  state.selectedIndex = 0;
  for (const char* n : {"Accounting Policies", "Cash", "Concentrations", "Current Assets", "Going Concern",
                        "Inventories", "Leases", "Subsequent Events"})
    state.foundFiles.push_back(kLibrary2007 + n + ".rdf");
  state.foundCount = 8;
  Lines seen;
  Office().onCall = [&](const std::string& call) {
    if (call.rfind("Selection.InsertFile", 0) != 0 && call != "Word.ChangeFileOpenDirectory(C:\\Start\\)") return;
    FormDriver progress = FormDriver::Find("BuildDisclosureProgressForm");
    seen.push_back(progress.Caption("ProgressValue"));
  };
  VQNSearchSupport::AssembleFoundExamples();
  // read before each insertion and when the folder is put back: the value of the insertion before
  EXPECT_EQ((Lines{"", "12% Completed", "25% Completed", "38% Completed", "50% Completed", "62% Completed",
                   "75% Completed", "88% Completed", "100% Completed"}),
            seen);
  EXPECT_EQ(8u, state.foundFiles.size());
  EXPECT_EQ(8, state.runningIndex);
  EXPECT_EQ("Selection.HomeKey(6)", CallsStartingWith("Selection.").back()) << "the cursor at the start";
  EXPECT_THROW(FormDriver::Find("BuildDisclosureProgressForm"), vb::Error) << "the progress window is closed";
}

TEST_F(DisclosureSearch, AMissingExampleOrTemplateIsReportedAndWordQuits) {
  const struct {
    const char* what;
    std::string removed;
    std::string message;
    bool windowClosed;
    long templateError = 5151;
  } cases[] = {
      {"an example file", "Current Assets.rdf",
       "Unable to show examples. One or more of the example disclosure files are missing.", true},
      {"the assembly template", "VQN.DLASSEMBLE.dot", "Unable to create the example disclosure file.    ", false},
      {"the assembly template, told as a missing file", "VQN.DLASSEMBLE.dot",
       "Unable to create the example disclosure file.    ", false, 5174},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app_test::InstallSample(prefix, {});
    win::ClearMsgBoxTranscript();
    Office() = app_test::OfficeLog{};
    Office().missingTemplateError = c.templateError;
    // gone after the search found it
    const std::string gone = prefix.host(kLibrary2007 + c.removed);
    Office().onCall = [gone](const std::string& call) {
      if (call.rfind("Documents.Add", 0) == 0) fs::remove(gone);
    };
    RunSearch(0, "cash");
    Lines boxes = Boxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(kSuffixTitle + "|64|" + c.message, boxes[1]);
    EXPECT_EQ(c.windowClosed, Office().Has("Window.Close(False)"));
    EXPECT_FALSE(Office().Has("Word.Visible=True"));
    ExpectNoHiddenWord(0);
    EXPECT_THROW(FormDriver::Find("BuildDisclosureProgressForm"), vb::Error);
  }
}

TEST_F(DisclosureSearch, AFailingFileSearchIsReportedAndItsWordQuits) {
  Office().fileSearchMissing = true;
  RunSearch(0, "cash");
  Lines boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("KZM's Kitra:  VQNSearchSupport.FindVQNFiles|64|")) << boxes[0];
  ExpectNoHiddenWord(0);
  EXPECT_EQ(nullptr, SearchMessageWindow());
  EXPECT_EQ(0, MousePointer().Depth());
}

// The combined document --------------------------------------------------------------------------

TEST_F(DisclosureSearch, TheCombinedDocumentKeepsTheTablesWithTheKeywordAndTheLastOne) {
  const struct {
    const char* what;
    std::string keyword;
    Lines body, kept;
  } cases[] = {
      {"five tables, the second holds it", "Lease",
       {"P:intro", "T:one", "P:after one", "T:two leases", "P:after two", "T:three", "P:after three", "T:four",
        "P:after four", "T:five", "P:end"},
       {"P:intro", "T:two leases", "P:after two", "T:five", "P:end"}},
      {"the words together, in order, any case", "current assets",
       {"T:CURRENT ASSETS include cash", "P:s", "T:assets current under leases", "P:s", "T:last"},
       {"T:CURRENT ASSETS include cash", "P:s", "T:last"}},
      {"wildcards are plain text", "acc*",
       {"T:accounting", "P:s", "T:acc* literally", "P:s", "T:last"},
       {"T:acc* literally", "P:s", "T:last"}},
  };
  LoadTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Office() = app_test::OfficeLog{};
    Office().body = c.body;
    VQNSearchSupport::FilterCombinedExamples(kLibrary2007, c.keyword, 0);
    EXPECT_EQ(c.kept, Office().body);
    EXPECT_EQ((Lines{"Documents.Add(" + kLibrary2007 + "Allrdf.dot)"}), CallsStartingWith("Documents."));
    EXPECT_TRUE(Office().Has("View.Type=3"));
    EXPECT_TRUE(Office().Has("Window.WindowState=1"));
    ExpectNoHiddenWord(1);
  }
}

TEST_F(DisclosureSearch, AProtectedCombinedDocumentEndsWithEveryTable) {
  LoadTable();
  Office().protectedDocument = true;
  Office().body = {"T:one", "P:s", "T:two", "P:s", "T:three"};
  VQNSearchSupport::FilterCombinedExamples(kLibrary2007, "absent", 0);
  EXPECT_EQ((Lines{"T:one", "P:s", "T:two", "P:s", "T:three"}), Office().body);
  EXPECT_TRUE(Office().Has("Word.Visible=True")) << "the document is handed over as it is";
}

TEST_F(DisclosureSearch, WithoutACombinedTemplateNothingHappens) {
  LoadTable();
  fs::remove(prefix.host(kLibrary2007 + "Allrdf.dot"));
  VQNSearchSupport::FilterCombinedExamples(kLibrary2007, "cash", 0);
  VQNSearchSupport::FilterCombinedExamples("", "cash", 0);
  EXPECT_EQ(0, Office().wordsStarted);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisclosureSearch, Word12FiltersTheCombinedDocumentAtOnceWithoutAQuestion) {
  Office().wordVersion = "12.0";
  Office().body = {"P:intro", "T:cash", "P:s", "T:inventories", "P:s", "T:last"};
  RunSearch(0, "CASH");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(CallsStartingWith("FileSearch.").empty());
  EXPECT_EQ((Lines{"P:intro", "T:cash", "P:s", "T:last"}), Office().body);
  EXPECT_EQ(2, Office().wordsStarted);
  ExpectNoHiddenWord(1);  // the search's own Word quit
  EXPECT_EQ(nullptr, SearchWindow());
  EXPECT_EQ(0, MousePointer().Depth());
}

}  // namespace
