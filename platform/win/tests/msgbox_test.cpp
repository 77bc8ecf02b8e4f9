#include "win/msgbox.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "testing/temp_prefix.h"

namespace {

class MsgBoxTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix{false};
  std::string answersFile() const { return prefix.dir() + "/msgbox/answers"; }
};

// An environment variable set for the life of the object, restored afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class PresenterGuard {
 public:
  explicit PresenterGuard(win::MsgBoxPresenter p) { win::SetMsgBoxPresenter(std::move(p)); }
  ~PresenterGuard() { win::SetMsgBoxPresenter(nullptr); }
};

TEST(MsgBoxButtons, ResultsOfEachButtonSet) {
  using win::ButtonResults;
  EXPECT_EQ(ButtonResults(win::vbOKOnly), (std::vector<int>{win::vbOK}));
  EXPECT_EQ(ButtonResults(win::vbOKCancel), (std::vector<int>{win::vbOK, win::vbCancel}));
  EXPECT_EQ(ButtonResults(win::vbAbortRetryIgnore), (std::vector<int>{win::vbAbort, win::vbRetry, win::vbIgnore}));
  EXPECT_EQ(ButtonResults(win::vbYesNoCancel), (std::vector<int>{win::vbYes, win::vbNo, win::vbCancel}));
  EXPECT_EQ(ButtonResults(win::vbYesNo), (std::vector<int>{win::vbYes, win::vbNo}));
  EXPECT_EQ(ButtonResults(win::vbRetryCancel), (std::vector<int>{win::vbRetry, win::vbCancel}));
  // Icons and other flags do not change the buttons.
  EXPECT_EQ(ButtonResults(win::vbYesNo | win::vbQuestion | win::vbDefaultButton2 | win::vbMsgBoxHelpButton),
            (std::vector<int>{win::vbYes, win::vbNo}));
}

TEST(MsgBoxButtons, DefaultButtonOfEveryButtonSetAndFlag) {
  struct Case {
    int buttons;
    int expected[4];  // vbDefaultButton1, 2, 3 and 4 (768)
  };
  const Case cases[] = {
      {win::vbOKOnly, {win::vbOK, win::vbOK, win::vbOK, win::vbOK}},
      {win::vbOKCancel, {win::vbOK, win::vbCancel, win::vbOK, win::vbOK}},
      {win::vbAbortRetryIgnore, {win::vbAbort, win::vbRetry, win::vbIgnore, win::vbAbort}},
      {win::vbYesNoCancel, {win::vbYes, win::vbNo, win::vbCancel, win::vbYes}},
      {win::vbYesNo, {win::vbYes, win::vbNo, win::vbYes, win::vbYes}},
      {win::vbRetryCancel, {win::vbRetry, win::vbCancel, win::vbRetry, win::vbRetry}},
  };
  const int flags[] = {win::vbDefaultButton1, win::vbDefaultButton2, win::vbDefaultButton3, 768};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("buttons " + std::to_string(c.buttons) + " default flag " + std::to_string(flags[i]));
      EXPECT_EQ(win::DefaultButtonResult(c.buttons | flags[i]), c.expected[i]);
      EXPECT_EQ(win::DefaultButtonResult(c.buttons | flags[i] | win::vbExclamation | win::vbSystemModal),
                c.expected[i]);
    }
  }
}

TEST(MsgBoxButtons, ResultNamesRoundTrip) {
  const std::map<int, std::string> names = {{1, "OK"},    {2, "Cancel"}, {3, "Abort"}, {4, "Retry"},
                                            {5, "Ignore"}, {6, "Yes"},   {7, "No"}};
  for (const auto& [result, name] : names) {
    EXPECT_EQ(win::ResultName(result), name);
    EXPECT_EQ(win::ResultFromName(name), result);
  }
  EXPECT_EQ(win::ResultFromName("yes"), win::vbYes);
  EXPECT_EQ(win::ResultFromName("CANCEL"), win::vbCancel);
  EXPECT_EQ(win::ResultFromName("7"), win::vbNo);
  EXPECT_EQ(win::ResultFromName("Maybe"), 0);
  EXPECT_EQ(win::ResultFromName(""), 0);
  EXPECT_EQ(win::ResultFromName("0"), 0);
  EXPECT_EQ(win::ResultName(0), "");
}

TEST_F(MsgBoxTest, WithoutScriptTheDefaultButtonAnswers) {
  EXPECT_EQ(win::MsgBox("Continue?", win::vbYesNo | win::vbDefaultButton2), win::vbNo);
  EXPECT_EQ(win::MsgBox("Done", win::vbInformation), win::vbOK);
  EXPECT_EQ(win::MsgBox("Retry?", win::vbAbortRetryIgnore | win::vbDefaultButton3), win::vbIgnore);
}

TEST_F(MsgBoxTest, AnswersAreConsumedInOrder) {
  win::ScriptMsgBoxAnswer(win::vbNo);
  win::ScriptMsgBoxAnswer(win::vbYes);
  win::ScriptMsgBoxAnswer(win::vbCancel);
  EXPECT_EQ(win::MsgBox("First?", win::vbYesNoCancel), win::vbNo);
  EXPECT_EQ(win::MsgBox("Second?", win::vbYesNoCancel), win::vbYes);
  EXPECT_EQ(win::MsgBox("Third?", win::vbYesNoCancel), win::vbCancel);
  // Script used up: the default button again.
  EXPECT_EQ(win::MsgBox("Fourth?", win::vbYesNoCancel), win::vbYes);
}

TEST_F(MsgBoxTest, AnswersAreChosenByTextPart) {
  win::ScriptMsgBoxAnswer(win::vbNo, "delete");
  win::ScriptMsgBoxAnswer(win::vbRetry, "network");
  win::ScriptMsgBoxAnswer(win::vbYes);
  // The first line does not fit ("delete" is not in the prompt; matching keeps case), the line
  // without a text part does.
  EXPECT_EQ(win::MsgBox("Save changes? Delete later.", win::vbYesNo), win::vbYes);
  EXPECT_EQ(win::MsgBox("The network is down", win::vbRetryCancel), win::vbRetry);
  EXPECT_EQ(win::MsgBox("Really delete it?", win::vbYesNo), win::vbNo);
  EXPECT_EQ(win::MsgBox("Really delete it?", win::vbYesNo | win::vbDefaultButton2), win::vbNo);
}

TEST_F(MsgBoxTest, AnswerTheBoxDoesNotOfferWaitsForABoxThatDoes) {
  win::ScriptMsgBoxAnswer(win::vbYes);
  EXPECT_EQ(win::MsgBox("An error occurred", win::vbInformation), win::vbOK);
  EXPECT_EQ(win::MsgBox("Overwrite?", win::vbYesNo | win::vbDefaultButton2), win::vbYes);
}

TEST_F(MsgBoxTest, ClearedScriptGivesDefaults) {
  win::ScriptMsgBoxAnswer(win::vbNo);
  win::ClearMsgBoxScript();
  EXPECT_EQ(win::MsgBox("Go on?", win::vbYesNo), win::vbYes);
}

TEST_F(MsgBoxTest, HandWrittenAnswersFileIsRead) {
  prefix.writeHostFile(answersFile(), "no\tline one\\nline two\r\n\nRETRY\n");
  EXPECT_EQ(win::MsgBox("x", win::vbRetryCancel | win::vbDefaultButton2), win::vbRetry);
  EXPECT_EQ(win::MsgBox("begin line one\nline two end", win::vbYesNo), win::vbNo);
}

TEST_F(MsgBoxTest, TranscriptKeepsAnyText) {
  const std::string odd = std::string("tab\there\nnew line \\ back\\n slash\r") + '\0' + "nul";
  win::ScriptMsgBoxAnswer(win::vbNo, "\\ back\\n");
  EXPECT_EQ(win::MsgBox(odd, win::vbYesNo | win::vbCritical, "Title\twith tab"), win::vbNo);
  win::MsgBox("plain", win::vbOKOnly, "T");
  auto records = win::ReadMsgBoxTranscript();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, odd);
  EXPECT_EQ(records[0].title, "Title\twith tab");
  EXPECT_EQ(records[0].buttons, win::vbYesNo | win::vbCritical);
  EXPECT_EQ(records[0].answer, win::vbNo);
  EXPECT_EQ(records[1].text, "plain");
  EXPECT_EQ(records[1].answer, win::vbOK);
  win::ClearMsgBoxTranscript();
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

TEST_F(MsgBoxTest, EmptyTitleIsTheProgramTitle) {
  EXPECT_EQ(win::AppTitle(), "win_msgbox_test");
  win::MsgBox("hello");
  win::SetAppTitle("Arborix");
  win::MsgBox("hello again");
  auto records = win::ReadMsgBoxTranscript();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].title, "win_msgbox_test");
  EXPECT_EQ(records[1].title, "Arborix");
  EXPECT_EQ(records[1].process, "Arborix[" + std::to_string(getpid()) + "]");
  win::SetAppTitle("win_msgbox_test");
}

TEST_F(MsgBoxTest, PresenterAnswersUnlessScriptIsForced) {
  std::vector<win::MsgBoxRequest> seen;
  PresenterGuard presenter([&](const win::MsgBoxRequest& r) {
    seen.push_back(r);
    return win::vbRetry;
  });
  win::ScriptMsgBoxAnswer(win::vbCancel);
  {
    EnvGuard env("KITRA_MSGBOX", nullptr);
    EXPECT_EQ(win::MsgBox("Try again?", win::vbRetryCancel, "Box", "help.chm", 42), win::vbRetry);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].prompt, "Try again?");
    EXPECT_EQ(seen[0].title, "Box");
    EXPECT_EQ(seen[0].helpFile, "help.chm");
    EXPECT_EQ(seen[0].context, 42);
  }
  // KITRA_MSGBOX=script (set by TempPrefix): the script answers, the presenter is not asked.
  EXPECT_EQ(win::MsgBox("Try again?", win::vbRetryCancel), win::vbCancel);
  EXPECT_EQ(seen.size(), 1u);
  auto records = win::ReadMsgBoxTranscript();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].answer, win::vbRetry);
  EXPECT_EQ(records[1].answer, win::vbCancel);
}

// A box on the screen is in the transcript while it waits for its answer, boxes shown inside it
// too, and each gets its own answer.
TEST_F(MsgBoxTest, ABoxOnTheScreenIsInTheTranscriptBeforeItIsAnswered) {
  EnvGuard env("KITRA_MSGBOX", nullptr);
  std::vector<std::vector<win::MsgBoxRecord>> seen;
  PresenterGuard presenter([&](const win::MsgBoxRequest& r) {
    seen.push_back(win::ReadMsgBoxTranscript());
    if (r.prompt == "Outer?") win::MsgBox("Inner", win::vbOKOnly, "Box");
    return r.prompt == "Outer?" ? win::vbNo : win::vbOK;
  });
  EXPECT_EQ(win::MsgBox("Outer?", win::vbYesNo, "Box"), win::vbNo);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[0].size(), 1u) << "the outer box, as it appears";
  EXPECT_EQ(seen[0][0].text, "Outer?");
  EXPECT_EQ(seen[0][0].buttons, win::vbYesNo);
  EXPECT_EQ(seen[0][0].answer, 0) << "not answered yet";
  ASSERT_EQ(seen[1].size(), 2u) << "the inner box beside it";
  EXPECT_EQ(seen[1][1].text, "Inner");
  EXPECT_EQ(seen[1][0].answer, 0);
  auto records = win::ReadMsgBoxTranscript();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "Outer?");
  EXPECT_EQ(records[0].answer, win::vbNo);
  EXPECT_EQ(records[1].text, "Inner");
  EXPECT_EQ(records[1].answer, win::vbOK);
}

TEST_F(MsgBoxTest, PresenterAnswerOutsideTheButtonsIsMended) {
  EnvGuard env("KITRA_MSGBOX", nullptr);
  PresenterGuard presenter([](const win::MsgBoxRequest&) { return 0; });  // window closed
  EXPECT_EQ(win::MsgBox("q", win::vbYesNoCancel), win::vbCancel);
  EXPECT_EQ(win::MsgBox("q", win::vbOKOnly), win::vbOK);
  EXPECT_EQ(win::MsgBox("q", win::vbYesNo | win::vbDefaultButton2), win::vbNo);
}

TEST_F(MsgBoxTest, NoPresenterMeansScriptEvenWithoutTheVariable) {
  EnvGuard env("KITRA_MSGBOX", nullptr);
  win::ScriptMsgBoxAnswer(win::vbIgnore);
  EXPECT_EQ(win::MsgBox("Disk error", win::vbAbortRetryIgnore), win::vbIgnore);
}

TEST_F(MsgBoxTest, TwoProcessesShareScriptAndTranscript) {
  constexpr int kScripted = 30;
  constexpr int kBoxesPerChild = 25;
  for (int i = 0; i < kScripted; ++i) win::ScriptMsgBoxAnswer(win::vbYes);

  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      win::SetAppTitle(c == 0 ? "Alpha" : "Beta");
      for (int i = 0; i < kBoxesPerChild; ++i)
        win::MsgBox("box " + std::to_string(i) + "\nof child", win::vbYesNo | win::vbDefaultButton2);
      _exit(0);
    }
    children[c] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  auto records = win::ReadMsgBoxTranscript();
  ASSERT_EQ(records.size(), 2u * kBoxesPerChild);
  std::map<std::string, int> perProcess;
  int yes = 0, no = 0;
  for (const auto& r : records) {
    perProcess[r.process]++;
    EXPECT_EQ(r.text.substr(r.text.size() - 9), "\nof child");
    if (r.answer == win::vbYes) ++yes;
    if (r.answer == win::vbNo) ++no;
  }
  EXPECT_EQ(perProcess["Alpha[" + std::to_string(children[0]) + "]"], kBoxesPerChild);
  EXPECT_EQ(perProcess["Beta[" + std::to_string(children[1]) + "]"], kBoxesPerChild);
  // Every scripted answer was used exactly once.
  EXPECT_EQ(yes, kScripted);
  EXPECT_EQ(no, 2 * kBoxesPerChild - kScripted);
}

}  // namespace
