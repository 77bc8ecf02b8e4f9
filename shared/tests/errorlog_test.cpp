#include "shared/errorlog.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "shared/branding.h"

#include "shared_fixture.h"

namespace {

using namespace shared_test;
using ErrorLogging::ErrorInfo;
using ErrorLogging::ShowError;

class ErrorBox : public SharedTest {
 protected:
  std::string Log() { return Read(WorkFolder() + "Kitra.err"); }
  std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    std::string data = Log();
    size_t pos = 0;
    for (size_t e; (e = data.find("\r\n", pos)) != std::string::npos; pos = e + 2) out.push_back(data.substr(pos, e - pos));
    EXPECT_EQ(pos, data.size()) << "every line ends with CR LF";
    return out;
  }
  void InForce(long number, const std::string& description) {
    vb::Err().Number = number;
    vb::Err().Description = description;
  }
};
class ErrorBoxWithoutLibrary : public SharedTestWithoutLibrary {};

// "<company> <M/D/YYYY> <h:mm:ss AM/PM> <rest>"
const std::regex kLine(R"(^(\S+) (\d{1,2}/\d{1,2}/\d{4}) (\d{1,2}:\d{2}:\d{2} [AP]M) (.*)$)");

TEST_F(ErrorBox, NoArgumentsAndNoError) {
  ShowError();
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
  EXPECT_EQ(m[1], "KZM");
  EXPECT_EQ(m[4], "");  // the line ends after the time and one blank
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There is no error number and description available.");
  EXPECT_EQ(boxes[0].title, "KZM's Kitra");
  EXPECT_EQ(boxes[0].buttons, 64);
}

struct BoxCase {
  const char* name;
  std::optional<std::string> source;
  std::optional<std::string> message;
  long number;
  const char* description;
  const char* company;
  const char* logRest;
  const char* boxText;
  const char* boxTitle;
};

TEST_F(ErrorBox, LogLinesAndBoxesOfEachCase) {
  const BoxCase cases[] = {
      {"source and error", "TreeSupport.LoadTree", std::nullopt, 91, "Object variable or With block variable not set",
       "KZM", "TreeSupport.LoadTree Error 91 - Object variable or With block variable not set",
       "Error 91 - Object variable or With block variable not set", "KZM's Kitra:  TreeSupport.LoadTree"},
      {"source and message", "frmOptions.cmdOK_Click", std::string("Could not save KZM options."), 5,
       "Invalid procedure call or argument", "KZM",
       "frmOptions.cmdOK_Click Error 5 - Invalid procedure call or argument", "Could not save KZM options.",
       "KZM's Kitra"},
      {"empty message", "a.b", std::string(""), 13, "Type mismatch", "KZM", "a.b Error 13 - Type mismatch",
       "Error 13 - Type mismatch", "KZM's Kitra"},
      {"message without source", std::nullopt, std::string("Plain"), 0, "", "KZM", "", "Plain", "KZM's Kitra"},
      {"source without error", "x.y", std::nullopt, 0, "", "KZM", "x.y ", "There is no error number and description available.",
       "KZM's Kitra:  x.y"},
      {"sister brand", "KZMTree.Load", std::string("KZM's Kitra failed; see KZM_Log"), 7, "Out of memory", "ZMR",
       "KZMTree.Load Error 7 - Out of memory", "ZM&R's Kitra failed; see KZM_Log", "ZM&R's Kitra"},
      {"sister brand title", "KZMTree.Load", std::nullopt, 7, "KZM out of memory", "ZMR",
       "KZMTree.Load Error 7 - KZM out of memory", "Error 7 - ZM&R out of memory", "ZM&R's Kitra:  KZMTree.Load"},
      {"empty description", "s.t", std::nullopt, 1234, "", "KZM", "s.t Error 1234 - ",
       "Error 1234 - There is no error description available.", "KZM's Kitra:  s.t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::ClearMsgBoxTranscript();
    Remove(WorkFolder() + "Kitra.err");
    basBranding::SetCompanyID(c.company);
    InForce(c.number, c.description);
    ShowError(c.source, c.message);
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
    EXPECT_EQ(m[1], c.company);  // the log is never rebranded
    EXPECT_EQ(m[4], c.logRest);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.boxText);
    EXPECT_EQ(boxes[0].title, c.boxTitle);
  }
}

TEST_F(ErrorBox, ErrorObjectAndNoBoxFlag) {
  InForce(5, "in force");
  ShowError(std::string("m.p"), std::nullopt, false, ErrorInfo{6, "Overflow"});
  ShowError(std::string("m.q"), std::nullopt, true);  // logged, not shown
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("m.p Error 6 - Overflow"), std::string::npos);
  EXPECT_NE(lines[1].find("m.q Error 5 - in force"), std::string::npos);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Error 6 - Overflow");
}

TEST_F(ErrorBox, MainApplicationRules) {
  ErrorLogging::UseMainApplicationRules(true);
  InForce(5, "in force, not used");
  ErrorLogging::SetLastErrorPair(91, "pair");
  unsetenv("KITRA_MSGBOX");
  int pointerWhileShown = -1;
  win::SetMsgBoxPresenter([&](const win::MsgBoxRequest&) {
    pointerWhileShown = ui::ScreenMousePointer();
    return win::vbOK;
  });
  ui::SetScreenMousePointer(ui::vbHourglass);
  ShowError(std::string("TreeSupport.LoadTree"));
  EXPECT_EQ(pointerWhileShown, ui::vbDefault);
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbHourglass);
  ShowError(std::string("TreeSupport.Quiet"), std::nullopt, true);  // neither logged nor shown
  setenv("KITRA_MSGBOX", "script", 1);
  ui::SetScreenMousePointer(ui::vbDefault);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("TreeSupport.LoadTree Error 91 - pair"), std::string::npos);
  ErrorLogging::UseMainApplicationRules(false);
}

// A ShowError made while the box of another is open (its message loop serves a timer, a call)
// shows nothing and writes nothing.
TEST_F(ErrorBox, NestedCallShowsAndLogsNothing) {
  unsetenv("KITRA_MSGBOX");
  int shown = 0;
  win::SetMsgBoxPresenter([&](const win::MsgBoxRequest&) {
    ++shown;
    ShowError(std::string("Timer.Fired"), std::nullopt, false, ErrorInfo{6, "Overflow"});
    return win::vbOK;
  });
  ShowError(std::string("Outer.Call"), std::nullopt, false, ErrorInfo{5, "Outer"});
  EXPECT_EQ(shown, 1);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Outer.Call Error 5 - Outer"), std::string::npos);
  // Afterwards the box works again.
  win::SetMsgBoxPresenter([&](const win::MsgBoxRequest&) {
    ++shown;
    return win::vbOK;
  });
  ShowError(std::string("Later"));
  EXPECT_EQ(shown, 2);
  setenv("KITRA_MSGBOX", "script", 1);
}

TEST_F(ErrorBox, LogIsCreatedOnDemandAndAppended) {
  std::string folder = WorkFolder();
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(ErrorLogging::GetErrorLogPath(), folder + "Kitra.err");
  EXPECT_FALSE(Exists(folder));  // asking for the path creates nothing
  InForce(70, "Permission denied");
  ErrorLogging::LogError("first");
  EXPECT_EQ(vb::Err().Number, 70);  // the caller's error survives
  EXPECT_EQ(vb::Err().Description, "Permission denied");
  ErrorLogging::LogError("second");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" first"), std::string::npos);
  EXPECT_NE(lines[1].find(" second"), std::string::npos);
}

// A process that logs its unasked ends and then aborts: one line in the log, with the company in
// force at its end (set after the logging began), the program's name and what ended it.
TEST_F(ErrorBox, AnUnaskedEndLeavesItsLineWithTheCompanyInForce) {
  EXPECT_FALSE(Exists(WorkFolder()));
  const pid_t pid = fork();
  if (pid == 0) {
    ErrorLogging::LogUnaskedEnds();
    basBranding::SetCompanyID("ZMR");
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
  EXPECT_EQ(m[1], "ZMR");
  EXPECT_EQ(m[4], "shared_errorlog_test ended unexpectedly: an abort (signal 6)");
}

// The log is bounded as the suite's other logs: past 1 MB its lines move to Kitra.err.1.
TEST_F(ErrorBox, TheLogRotatesAtOneMegabyte) {
  const std::string entry(10000, 'e');
  for (int i = 0; i < 150; ++i) ErrorLogging::LogError(std::to_string(i) + " " + entry);
  const std::string log = Log(), older = Read(WorkFolder() + "Kitra.err.1");
  EXPECT_LE(log.size(), 1u << 20);
  EXPECT_GT(older.size(), 1000000u);
  EXPECT_NE(log.find(" 149 e"), std::string::npos);
  EXPECT_NE(older.find(" 0 e"), std::string::npos);
}

TEST_F(ErrorBox, UnwritableLogIsIgnored) {
  // A folder where the log file should be: nothing can be written, nothing is raised.
  std::filesystem::create_directories(prefix.host(WorkFolder() + "Kitra.err"));
  EXPECT_NO_THROW(ErrorLogging::LogError("lost"));
  EXPECT_NO_THROW(ShowError(std::string("a.b")));
  EXPECT_EQ(Boxes().size(), 1u);  // the box still shows
}

TEST_F(ErrorBox, DocumentFolder) {
  std::string docs;
  EXPECT_TRUE(ErrorLogging::bGetMyDocPathVB(docs));
  EXPECT_EQ(docs.find('\0'), std::string::npos);
  EXPECT_NE(docs.back(), '\\');
  std::string work;
  EXPECT_TRUE(ErrorLogging::bGetMyDocPathVB(work, std::string("\\Brismoor\\Kitra\\")));
  EXPECT_EQ(work, docs + "\\Brismoor\\Kitra\\");
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(ErrorLogging::bGetMyDocPathVB(work, std::string("Brismoor\\Kitra\\"), true));
  EXPECT_EQ(work, docs + "\\Brismoor\\Kitra\\");
  EXPECT_TRUE(Exists(work));
}

TEST_F(ErrorBoxWithoutLibrary, DocumentFolderFailureIsReportedAndNothingIsLogged) {
  std::string path = "old";
  EXPECT_FALSE(ErrorLogging::bGetMyDocPathVB(path, std::string("\\Brismoor\\Kitra\\"), true));
  EXPECT_EQ(path, "");
  EXPECT_EQ(ErrorLogging::GetErrorLogPath(), "");
  ErrorLogging::LogError("nowhere");
  ShowError(std::string("a.b"));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(prefix.host("C:\\Brismoor")));
}

TEST(AppendPath, JoinsWithExactlyOneBackslash) {
  struct {
    const char* base;
    std::optional<std::string> tail;
    const char* expected;
  } cases[] = {
      {"C:\\Docs\\", std::string("Brismoor"), "C:\\Docs\\Brismoor"},
      {"C:\\Docs", std::nullopt, "C:\\Docs"},
      {"C:\\Docs", std::string("\\Brismoor\\Kitra\\"), "C:\\Docs\\Brismoor\\Kitra\\"},
      {"C:\\Docs\\", std::string("\\x"), "C:\\Docs\\x"},
      {"C:\\Docs\\\\", std::string("x"), "C:\\Docs\\\\x"},
      {"", std::string("x"), "\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorLogging::AppendPath(c.base, c.tail), c.expected) << c.base;
  EXPECT_EQ(ErrorLogging::AppendPath(std::string("C:\\Docs\0      ", 14), std::string("\\k")), "C:\\Docs\\k");
}

}  // namespace
