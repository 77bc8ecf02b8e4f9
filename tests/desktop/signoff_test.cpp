// A person's first sign-off in an audit program, on a fresh prefix where no initials are stored yet:
// AP200 made from the main window's tree, the step's sign-off asked for from the right-click menu or
// with Alt+G, the Configure Sign Off dialog answered with typed initials, the entry drawn; then Word
// is clicked on and left with File > Exit, Yes or No at its save prompt. Word, the main window and
// every other process of the prefix live on (or end well), with no sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "audit_program.h"
#include "com/com.h"
#include "desktop/desk.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace {

using desktop::Box;
using desktop::Desk;
using desktop::FormDriver;
using desktop::XWindow;
using Path = std::vector<std::string>;
using desktop::CellText;
using desktop::ClickIntoStep;
using desktop::ControlBox;
using desktop::NewAuditProgram;
using desktop::RunningWord;

std::string Today() { return vb::FormatDateTime(vb::Date(), vb::vbShortDate); }

// The lines of the suite's error log that tell of a process that ended unasked.
std::vector<std::string> UnaskedEnds(Desk& desk) {
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  std::ifstream log(desk.Host(documents + "\\Brismoor\\Kitra\\Kitra.err"));
  std::vector<std::string> out;
  for (std::string line; std::getline(log, line);)
    if (line.find("ended unexpectedly") != std::string::npos) out.push_back(line);
  return out;
}

struct Road {
  const char* name;
  bool rightClick;  // else Alt+G with the caret in the step
  bool saveAtExit;  // Yes at the save prompt, else No
};

class FirstSignOff : public ::testing::TestWithParam<Road> {};

TEST_P(FirstSignOff, AsksForTheInitialsSignsAndWordLivesOnToItsExit) {
  const Road& road = GetParam();
  Desk desk;
  ASSERT_EQ("", vb::GetSetting("KZMKitra", "Settings", "SignOffInitials", "")) << "no initials stored yet";
  FormDriver main = desk.OpenMainWindow();
  std::optional<XWindow> window = NewAuditProgram(desk, main);
  ASSERT_TRUE(window) << "Word shows the new audit program";
  com::Object word = RunningWord();
  ASSERT_FALSE(word.IsNothing());
  com::Object doc = word.Get("ActiveDocument").ToObject();
  desk.WaitForStill(window->client);
  const std::vector<int> words = desk.Pids(desktop::kWord);
  ASSERT_EQ(1u, words.size());

  // step 1's "Performed by" cell: the sign-off asked for there
  if (road.rightClick) {
    ClickIntoStep(desk, word, doc, 2, 3);
    ClickIntoStep(desk, word, doc, 2, 3, 3);
    const Box item = ControlBox(word, {"Table Text", "Step Sign-Off"});
    ASSERT_FALSE(item.Empty()) << "the shortcut menu offers the sign-off";
    desk.Save(desk.screen().Shot(), desktop::ShotName("first-sign-off-" + std::string(road.name) + "-menu"));
    desk.screen().Click(item.Center());
  } else {
    ClickIntoStep(desk, word, doc, 2, 2);
    desk.screen().Keys("alt+g");
  }
  // no initials held: the dialog asks for them, its box empty
  std::optional<FormDriver> options = desk.WaitForForm("Configure Sign Off");
  ASSERT_TRUE(options) << "the sign-off options";
  EXPECT_EQ("", options->Text("Text1"));
  ASSERT_TRUE(desk.WaitForKeyboard(*options)) << "the dialog takes the keys";
  desk.screen().Type("JD");
  ASSERT_TRUE(e2e::WaitUntil([&] { return options->Text("Text1") == "JD"; })) << options->Text("Text1");
  desk.Save(desk.WaitForStill(desk.Where(*options, "")),
            desktop::ShotName("first-sign-off-" + std::string(road.name) + "-initials"));
  desk.Click(*options, "Command1");
  EXPECT_TRUE(desk.WaitForFormGone("Configure Sign Off"));
  const std::string signed_ = "JD " + Today();
  EXPECT_TRUE(e2e::WaitUntil([&] { return CellText(doc, 2, 3) == signed_; })) << CellText(doc, 2, 3);
  EXPECT_EQ("JD", vb::GetSetting("KZMKitra", "Settings", "SignOffInitials", "")) << "the initials are stored";

  // two more clicks into the document: Word takes them
  ClickIntoStep(desk, word, doc, 3, 2);
  ClickIntoStep(desk, word, doc, 2, 2);
  desk.Save(desk.WaitForStill(window->client), desktop::ShotName("first-sign-off-" + std::string(road.name) + "-signed"));
  EXPECT_EQ(words, desk.Pids(desktop::kWord)) << "Word lives on";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";

  // File > Exit: Word asks whether to save; Yes goes on to the Save As dialog
  desk.HostMenu("Word.Application", {"Menu Bar", "File", "Exit"});
  std::optional<XWindow> prompt = desk.screen().WaitForTitle("Microsoft Word");
  ASSERT_TRUE(prompt) << "the save prompt";
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == prompt->id; })) << "the prompt has the keys";
  desk.Save(desk.WaitForStill(prompt->frame), desktop::ShotName("first-sign-off-" + std::string(road.name) + "-prompt"));
  desk.screen().Keys(road.saveAtExit ? "alt+y" : "alt+n");
  // Yes: Word's Save As of a practice-aid document proposes the template's name; OK saves there.
  // The add-in saves it in place of Word's own save, which it cancels; the document saved so, the
  // Exit goes on and Word ends.
  if (road.saveAtExit) {
    std::optional<XWindow> saveAs = desk.screen().WaitForTitle("Save As");
    ASSERT_TRUE(saveAs) << "Save As after Yes";
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == saveAs->id; })) << "Save As has the keys";
    desk.Save(desk.WaitForStill(saveAs->frame), desktop::ShotName("first-sign-off-" + std::string(road.name) + "-save-as"));
    desk.screen().Keys("Return");
    std::string documents;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    const std::string file = desk.Host(documents + "\\AP200.DOC");
    EXPECT_TRUE(e2e::WaitUntil([&] { return std::filesystem::exists(file); })) << "saved under the template's name";
    EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == saveAs->id; }));
  }
  doc = com::Object();
  word = com::Object();
  if (!e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).empty(); })) {
    desk.Save(desk.screen().Shot(), desktop::ShotName("first-sign-off-" + std::string(road.name) + "-not-ended"));
    ADD_FAILURE() << "Exit ends Word";
  }
  EXPECT_TRUE(desktop::Shown(main)) << "the main window stays";
  for (const win::MsgBoxRecord& b : desk.Boxes()) {
    const int answer = b.title == "Save As" ? win::vbOK : road.saveAtExit ? win::vbYes : win::vbNo;
    EXPECT_EQ(answer, b.answer) << b.title << ": " << b.text;
  }
  EXPECT_EQ(std::vector<std::string>{}, UnaskedEnds(desk));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

const Road kRoads[] = {
    {"RightClickThenYes", true, true},
    {"AltGThenNo", false, false},
};

INSTANTIATE_TEST_SUITE_P(Roads, FirstSignOff, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(i.param.name); });

}  // namespace
