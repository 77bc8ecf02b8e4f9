// The windows around document creation, in process: the folder dialog's checks and its remembered
// folder, the progress window's one run, the please-wait window's dots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/frmProgressForm.h"
#include "app/frmSaveFolderDialog.h"
#include "app/frmSingleInstance.h"
#include "support/app_fixture.h"
#include "support/sample_install.h"
#include "ui/automation.h"
#include "win/msgbox.h"
#include "vb/strings.h"
#include "win/shell.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

// Tests the windows around document creation. The first test works through a table of paths for
// the static folder-containment check. It expects a match on whole path components regardless of
// case, with a trailing separator or forward slashes. A longer sibling name does not match, and
// neither an empty folder nor an empty container holds anything. The DocumentWindows fixture
// drives the folder dialog, progress window and please-wait window through FormDriver. It reads
// results from the remembered-folder setting, status panel 1 and the recorded message boxes.
// Before each test it installs a sample, resets tree state and clears the box transcript.
TEST(FolderContainment, WholeComponentsIgnoringCaseAndNothingInAnEmptyPath) {
  // A fixed sample path; the cases derive from it, so a sibling name one letter longer can be
  // built.
  const std::string cache = "C:\\users\\me\\Temporary Internet Files";
  struct Case {
    std::string folder, within;
    bool expected;
  } cases[] = {
      {cache + "\\Clients", cache, true},
      {cache, cache, true},
      {"c:\\USERS\\me\\temporary internet files\\x", cache, true},
      {cache + "\\", cache, true},
      {"C:/users/me/Temporary Internet Files/x", cache + "\\", true},
      {cache + "X\\Clients", cache, false},  // a longer name is another folder
      {"C:\\users\\me", cache, false},
      {"C:\\Clients", "", false},  // an empty special folder holds nothing
      {"", cache, false},
  };
  // Each row prints its folder and container on failure, so a failing row names itself.
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, frmSaveFolderDialog::IsWithinFolder(c.folder, c.within)) << c.folder << " in " << c.within;
}

// Fixture for the window tests. Every test starts from a fresh sample under prefix, reset tree
// state and an empty message-box transcript.
class DocumentWindows : public app_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The sample goes under the fixture's prefix, which later maps Windows paths to host folders
    // through prefix.host.
    app_test::InstallSample(prefix);
    app_test::ResetTreeState();
    win::ClearMsgBoxTranscript();
  }
  // Unloads every window a test left open except TemplateTree, then runs the base teardown. Tree
  // state is reset once more after that teardown.
  void TearDown() override {
    for (ui::Form* f : ui::Form::LoadedForms())
      if (f->Name() != "TemplateTree") f->Unload();
    AppFixture::TearDown();
    app_test::ResetTreeState();
  }
  // Reads the DocumentFolder value in Settings for the app name, giving an empty string when none
  // is stored.
  static std::string Remembered() {
    return basBranding::GetSettingString(basKZMKitra::kAppName, "Settings", "DocumentFolder", "");
  }
  // Keeps only each recorded box's text, in order, so tests compare whole sequences. Clearing the
  // transcript before an action limits the result to that action.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.text);
    return out;
  }
};

// With nothing remembered, the first Show fills the box with the CSIDL_PERSONAL folder. Cancel
// still stores the typed text, and the stored folder is kept per company ID.
TEST_F(DocumentWindows, TheFolderDialogStartsAtMyDocumentsAndRemembersTypedTextAfterCancel) {
  const std::string documents = SpecialFolderCode::GetSpecialFolder(win::CSIDL_PERSONAL);
  frmSaveFolderDialog dialog;
  dialog.Show();
  FormDriver f(dialog);
  EXPECT_EQ(documents, f.Text("txtDocumentFolder")) << "first use";
  // The spaces are kept so the check can show the text is stored exactly, not trimmed.
  f.SetText("txtDocumentFolder", "  C:\\Typed\\Folder  ");
  f.Press("cmdCancel");
  EXPECT_FALSE(dialog.bOK);
  EXPECT_EQ("  C:\\Typed\\Folder  ", Remembered()) << "kept as typed, also after Cancel";

  // The sister company has a folder of its own.
  basBranding::SetCompanyID("ZMR");
  // Under the other company ID the dialog shows the documents folder again, so the text stored
  // above belongs only to the first company.
  dialog.Show();
  EXPECT_EQ(documents, f.Text("txtDocumentFolder"));
  dialog.Hide();
  basBranding::SetCompanyID("KZM");
  // Showing again under the first company ID refills the box with its stored text.
  dialog.Show();
  EXPECT_EQ("  C:\\Typed\\Folder  ", f.Text("txtDocumentFolder"));
}

// Each case clears the transcript, reshows the dialog and types anew, so its boxes and status text
// come from that case alone.
TEST_F(DocumentWindows, OkAcceptsAnExistingFolderAndRefusesTheTemporaryOnesInAnyCase) {
  const std::string cache = SpecialFolderCode::GetSpecialFolder(win::CSIDL_INTERNET_CACHE);
  // The temporary-folder cases are built on the Internet cache path, so the test stops if that
  // path is empty.
  ASSERT_FALSE(cache.empty());
  const std::string documents = SpecialFolderCode::GetSpecialFolder(win::CSIDL_PERSONAL);
  frmSaveFolderDialog dialog;
  dialog.Show();
  FormDriver f(dialog);
  struct Case {
    std::string typed;
    bool create;  // with Create Folder first
    bool accepted;
    // Status panel 1 after a refused OK; accepted cases check the returned path instead.
    std::string status;  // after OK
    std::vector<std::string> boxes;
  } cases[] = {
      {"", false, false, " Please select a document folder.", {}},
      {documents + "\\Missing", false, false,
       " The document folder does not exist. To create a folder, edit the Document Folder text then click Create "
       "Folder.",
       {}},
      {cache + "\\Clients", true, false, "Please re-select the document folder.",
       {"Your document folder cannot reside in a temporary folder."}},
      {vb::UCase(cache) + "\\Clients", false, false, "Please re-select the document folder.",
       {"Your document folder cannot reside in a temporary folder."}},
      {"  " + documents + "\\Clients\\New  ", true, true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    win::ClearMsgBoxTranscript();
    dialog.Show();
    f.SetText("txtDocumentFolder", c.typed);
    // The first cache case is created before OK and still refused, so the refusal rests on where
    // the folder is, not on whether it exists.
    if (c.create) {
      f.Press("cmdCreate");
      EXPECT_EQ(" The document folder has been created.", dialog.sbProgress.Panel(1).Text());
    }
    f.Press("cmdOK");
    EXPECT_EQ(c.accepted, dialog.bOK);
    EXPECT_EQ(c.boxes, Boxes());
    // An accepted folder comes back trimmed: "  <documents>\Clients\New  " is returned without its
    // outer spaces.
    if (c.accepted)
      EXPECT_EQ(vb::Trim(c.typed), dialog.getFilePath());
    else
      EXPECT_EQ(c.status, dialog.sbProgress.Panel(1).Text());
  }
}

// A drive that is not there, or a text that is no Windows path (a second drive letter, characters
// Windows refuses in names): the box, and nothing made in drive_c or below the host working folder.
TEST_F(DocumentWindows, CreateFolderReportsAFolderThatCannotBeMade) {
  const std::string documents = SpecialFolderCode::GetSpecialFolder(win::CSIDL_PERSONAL);
  frmSaveFolderDialog dialog;
  dialog.Show();
  FormDriver f(dialog);
  // Covers a missing drive, a trailing or inner drive letter and characters that names cannot
  // hold. Each text gets a fresh transcript.
  for (const std::string& typed : {std::string("Q:\\No\\Such\\Drive"), documents + "\\Acme CorpC:",
                                   "XC:" + documents.substr(2), documents + "\\D:\\Acme Corp",
                                   documents + "\\Acme|Corp", documents + "\\Acme?\\Corp"}) {
    SCOPED_TRACE(typed);
    win::ClearMsgBoxTranscript();
    f.SetText("txtDocumentFolder", typed);
    f.Press("cmdCreate");
    // One box, ending in the text exactly as typed after two CRLF pairs.
    EXPECT_EQ((std::vector<std::string>{"The document folder below could not be created:\r\n\r\n" + typed}), Boxes());
    EXPECT_EQ(" The document folder could not be created. Please select or type another folder.",
              dialog.sbProgress.Panel(1).Text());
    EXPECT_FALSE(dialog.bOK);
  }
  // A text starting "XC:" must not turn into a relative folder in the current directory.
  EXPECT_FALSE(fs::exists(fs::current_path() / "XC:"));
  // No entry in the documents folder's host directory may contain "Acme", so no case left even
  // part of a folder behind.
  for (const auto& e : fs::directory_iterator(prefix.host(documents)))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("Acme")) << e.path();
}

// Two documents whose template files do not exist. Each gives one box, and the run counts both as
// failed without stopping after the first.
TEST_F(DocumentWindows, TheProgressRunHappensOnceEvenWhenItMadeNothing) {
  xml::Document selection(xml::SelectionLanguage::XPath);
  ASSERT_TRUE(selection.loadXML(
      "<Documents><Document><Title>A</Title><FileName>C:\\Gone\\A.dot</FileName><Type>YRB</Type><Year>2007</Year>"
      "</Document><Document><Title>B</Title><FileName>C:\\Gone\\B.xlt</FileName><Type>YRB</Type><Year>2007</Year>"
      "</Document></Documents>"));
  xml::NodeList documents = selection.selectNodes("Documents/Document");
  frmProgressForm progress;
  // SetRun receives the node list, its document, the count (2), the target folder with a trailing
  // separator and an empty string before Show starts the run.
  progress.SetRun(documents, selection, documents.length(), "C:\\Clients\\", "");
  progress.Show();
  EXPECT_EQ((std::vector<std::string>{"The selected template below does not exist:\r\n\r\nC:\\Gone\\A.dot",
                                      "The selected template below does not exist:\r\n\r\nC:\\Gone\\B.xlt"}),
            Boxes());
  EXPECT_EQ(" 0 of 2 documents were created; 2 could not be created.", progress.sbProgress.Panel(1).Text());
  EXPECT_EQ(2, progress.Failed());
  FormDriver f(progress);
  // Max is 3 for 2 documents, and Value reaches it, so the bar ends full even though nothing was
  // made.
  EXPECT_EQ(3, f.Get("ProgressBar1", "Max").ToLong());
  EXPECT_EQ(3, f.Get("ProgressBar1", "Value").ToLong()) << "advanced for every document";
  EXPECT_TRUE(f.Get("cmdFinished", "Enabled").ToBool());
  // Hiding and showing again activates the window a second time. No new boxes appear and Failed
  // stays 2, so the run belongs to the first activation only.
  progress.Hide();
  win::ClearMsgBoxTranscript();
  progress.Show();
  EXPECT_TRUE(Boxes().empty()) << "activated again: nothing is made again";
  EXPECT_EQ(2, progress.Failed());
  EXPECT_TRUE(f.Get("TGenFileList", "Enabled").ToBool());
}

// The timer interval is 250 ms, but the test calls the tick handler directly instead of waiting.
TEST_F(DocumentWindows, ThePleaseWaitDotsRunInACycleOfFourTicks) {
  frmSingleInstance wait;
  wait.Show();
  EXPECT_EQ(250, wait.tmPleaseWait.Interval());
  std::vector<std::string> shown;
  // Five ticks show one full cycle and its restart: one, two and three dots, then none, then one
  // dot again.
  for (int i = 0; i < 5; ++i) {
    wait.tmPleaseWait_Timer();
    shown.push_back(wait.sbPleaseWait.Panel(1).Text());
  }
  EXPECT_EQ((std::vector<std::string>{" Please wait .", " Please wait . .", " Please wait . . .", " Please wait",
                                      " Please wait ."}),
            shown);
  // Unload sets the timer interval to 0 and brings the mouse-pointer depth back to 0.
  wait.Unload();
  EXPECT_EQ(0, wait.tmPleaseWait.Interval());
  EXPECT_EQ(0, MousePointer().Depth()) << "the busy section is closed";
}

}  // namespace
