// The line files of a prefix (logs and transcripts): this account's alone and bounded.
#include "win/recordfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/msgbox.h"
#include "win/paths.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

long long SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

// A log is made 0600 in a 0700 folder; one that an earlier version left 0644 is closed when next
// written.
TEST(Records, FieldsKeepTabsLineEndsBackslashesAndNuls) {
  const std::string odd = std::string("C:\\x\\0\tb\r\n") + '\0' + "end\\";
  const std::string line = win::records::JoinFields({"plain", odd, ""});
  EXPECT_EQ(line, "plain\tC:\\\\x\\\\0\\tb\\r\\n\\0end\\\\\t\n");
  EXPECT_EQ(win::records::SplitFields(line.substr(0, line.size() - 1)), (std::vector<std::string>{"plain", odd, ""}));
  EXPECT_EQ(win::records::Unescape(win::records::Escape(odd)), odd);
}

TEST(Records, LogsAreTheAccountsAlone) {
  testing_support::TempPrefix prefix;
  const std::string dir = win::PrefixDir() + "/logs";
  const std::string log = dir + "/calls.log";
  ASSERT_TRUE(win::records::AppendLine(log, {"a", "b"}));
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(log), 0600u);
  ASSERT_EQ(chmod(log.c_str(), 0644), 0);
  ASSERT_TRUE(win::records::AppendLine(log, {"c"}));
  EXPECT_EQ(ModeOf(log), 0600u);
  win::MsgBox("Saved.", win::vbOKOnly, "Kitra");
  EXPECT_EQ(ModeOf(win::PrefixDir() + "/msgbox/transcript.log"), 0600u);
}

// Processes appending at once to a log far past its bound: it keeps at most two generations of
// kRotateBytes, every line kept is whole, the newest are kept, and of each process its lines in order
// without a gap.
TEST(Records, LogsStayBoundedAcrossProcesses) {
  testing_support::TempPrefix prefix;
  const std::string log = win::PrefixDir() + "/office/word/macro calls.log";
  constexpr int kWriters = 4, kLines = 3000;
  const std::string filler(200, 'x');
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i)
        if (!win::records::AppendLine(log, {std::to_string(w), std::to_string(i), filler})) _exit(1);
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_LE(SizeOf(log), static_cast<long long>(win::records::kRotateBytes));
  EXPECT_LE(SizeOf(log + ".1"), static_cast<long long>(win::records::kRotateBytes));
  std::map<int, std::vector<int>> seen;
  std::vector<std::string> last;
  for (const std::vector<std::string>& f : win::records::ReadLines(log)) {
    ASSERT_EQ(f.size(), 3u);
    ASSERT_EQ(f[2], filler);
    seen[std::stoi(f[0])].push_back(std::stoi(f[1]));
    last = f;
  }
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last[1], std::to_string(kLines - 1)) << "the newest line is kept";
  std::size_t kept = 0;
  for (const auto& [writer, lines] : seen) {
    SCOPED_TRACE(writer);
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i], lines[i - 1] + 1);
    kept += lines.size();
  }
  EXPECT_GT(kept, win::records::kRotateBytes / 250) << "more than one generation is kept";
}

// A transcript past its bound still reads whole, and clearing it clears the older generation too.
TEST(Records, AClearedTranscriptIsEmpty) {
  testing_support::TempPrefix prefix;
  const std::string text(1000, 't');
  for (std::size_t i = 0; i < win::records::kRotateBytes / 1000 + 10; ++i) win::MsgBox(text, win::vbOKOnly, "Kitra");
  EXPECT_GT(SizeOf(win::PrefixDir() + "/msgbox/transcript.log.1"), 0);
  EXPECT_GT(win::ReadMsgBoxTranscript().size(), win::records::kRotateBytes / 1100);
  win::ClearMsgBoxTranscript();
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}
