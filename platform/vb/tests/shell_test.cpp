/*
 * Tests vb::Shell, which starts a program named by a command line and returns its process id. The
 * fixture installs a shell script as ArgsOut.exe in an add-ins folder on the machine's search path
 * in the registry. The script records its pid, the KITRA_STARTUP_SHOW value and each argument on
 * its own line. Each successful Shell call is followed by Written, which waits for that record and
 * removes it so the next call is read fresh. Failing command lines are checked by the VB error
 * number they raise.
 */
#include "vb/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"
#include "win/registry.h"
#include "testing/error_of.h"
#include "testing/poll.h"

using testing_support::ErrorOf;

using testing_support::TempPrefix;

namespace {

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";


class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    // a program that writes its process id, its start-up show state and its arguments, one a line
    std::string out = prefix.dir() + "/args";
    // Writing to a .tmp file and then renaming it makes the record appear whole, so Written never
    // reads a half-written file.
    std::string script = "#!/bin/sh\n{ echo \"$$\"; echo \"$KITRA_STARTUP_SHOW\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                         out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n";
    program = prefix.host(kAddIns + "\\ArgsOut.exe");
    prefix.writeHostFile(program, script);
    ::chmod(program.c_str(), 0755);
    // A file that exists but is not a program.
    prefix.writeHostFile(prefix.host("C:\\data\\notes.txt"), "not a program");
    // Putting the add-ins folder on this Path lets a bare 'ArgsOut.exe' be found.
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                        "Path", "%SystemRoot%\\system32;%SystemRoot%;" + kAddIns, win::REG_EXPAND_SZ);
  }
  // What the program wrote, once it has written it: pid, show state, arguments.
  std::vector<std::string> Written() {
    std::string path = prefix.dir() + "/args";
    EXPECT_TRUE(testing_support::PollUntil([&] { return std::filesystem::exists(path); })) << "nothing written";
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Removing the record makes the next poll wait for the next program's output rather than see
    // this one again.
    std::filesystem::remove(path);
    return lines;
  }
  TempPrefix prefix;
  std::string program;
};

}  // namespace

TEST_F(ShellTest, StartsTheProgramWithItsArgumentsAndReturnsItsId) {
  struct Case {
    std::string line;
    int style;
    std::vector<std::string> args;
    const char* show;
  };
  // Each style must reach the program as the given show value. Quotes group blanks and
  // backslash-quote gives a literal quote. In the last case, shell metacharacters arrive as plain
  // arguments split only at blanks, and afterwards no 'injected' file exists, so no shell
  // interprets the line.
  const Case cases[] = {
      {"ArgsOut.exe", vb::vbMinimizedFocus, {}, "2"},                            // on the search path
      {"argsout a \"b c\" d\\\"e", vb::vbNormalFocus, {"a", "b c", "d\"e"}, "1"},  // ".exe" added, any case
      {"\"" + kAddIns + "\\ArgsOut.exe\" /c:KZM", vb::vbHide, {"/c:KZM"}, "0"},
      {kAddIns + "\\ArgsOut.exe x y", vb::vbMaximizedFocus, {"x", "y"}, "3"},  // unquoted, with blanks
      {"ArgsOut.exe $(touch injected) ; `id` | x", vb::vbMinimizedNoFocus,
       {"$(touch", "injected)", ";", "`id`", "|", "x"}, "7"},
  };
  for (const Case& c : cases) {
    double id = vb::Shell(c.line, c.style);
    std::vector<std::string> w = Written();
    ASSERT_GE(w.size(), 2u) << c.line;
    EXPECT_EQ(std::to_string(static_cast<long>(id)), w[0]) << c.line;
    EXPECT_EQ(c.show, w[1]) << c.line;
    EXPECT_EQ(c.args, std::vector<std::string>(w.begin() + 2, w.end())) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

TEST_F(ShellTest, FailuresRaiseTheirErrors) {
  struct Case {
    std::string line;
    int style;
    long error;
  };
  // Styles 5 and -1 are refused with 5, like an empty or blank line or a file that is not a
  // program; names that resolve to no file raise 53.
  const Case cases[] = {
      {"Missing.exe", vb::vbNormalFocus, 53},
      {"C:\\nofolder\\x.exe", vb::vbNormalFocus, 53},
      {"\"" + kAddIns + "\\ArgsOut.exe", vb::vbNormalFocus, 0},          // an open quote runs to the end
      {"\"" + kAddIns + "\\ArgsOut.exe a b", vb::vbNormalFocus, 53},  // ... so this names no program
      {"\"C:\\Program Files", vb::vbNormalFocus, 53},
      {"\"", vb::vbNormalFocus, 53},
      {"", vb::vbNormalFocus, 5},
      {"   ", vb::vbNormalFocus, 5},
      {"C:\\data\\notes.txt", vb::vbNormalFocus, 5},
      {"ArgsOut.exe", 5, 5},
      {"ArgsOut.exe", -1, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error, ErrorOf([&] { vb::Shell(c.line, c.style); })) << c.line;
    // A case that succeeds starts the program, so its record is consumed before the next case.
    if (c.error == 0) Written();
  }
  // without the folder on the machine's search path the bare name is not found
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                      "Path", "%SystemRoot%\\system32", win::REG_EXPAND_SZ);
  // The earlier calls found the bare name, so this shows the search path is read again on each
  // call.
  EXPECT_EQ(53, ErrorOf([] { vb::Shell("ArgsOut.exe"); }));
}
