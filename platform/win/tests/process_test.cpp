#include "win/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/poll.h"
#include "testing/temp_prefix.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/types.h"

using Argv = std::vector<std::string>;

TEST(CommandLineToArgv, SplitsAsWindowsProgramsDo) {
  struct Case {
    const char* line;
    Argv argv;
  };
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\x.exe\" /c:KZM", {"C:\\Program Files\\x.exe", "/c:KZM"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog a\\\\b", {"prog", "a\\\\b"}},
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
      {"prog \"a\\\\\\\\\" b", {"prog", "a\\\\", "b"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"\"", {"prog", ""}},
      {"prog C:\\dir\\", {"prog", "C:\\dir\\"}},
      // a quote left open runs to the end of the line
      {"prog \"open to the end", {"prog", "open to the end"}},
      {"\"C:\\Program Files\\never closed a b", {"C:\\Program Files\\never closed a b"}},
      {"prog a\\b\"c", {"prog", "a\\bc"}},
      {"C:\\a\\\"b.exe\" x", {"C:\\a\\\"b.exe\"", "x"}},  // the program name keeps its characters
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.argv, win::CommandLineToArgv(c.line)) << c.line;
}

TEST(ParseCommandLine, FindsTheProgramAsCreateProcessDoes) {
  testing_support::TempPrefix prefix;
  for (const char* file : {"C:\\Program Files\\Kitra Tool\\tool.exe", "C:\\bin\\plain.exe",
                           "C:\\Shadow\\a.exe", "C:\\Shadow\\a b\\c.exe",
                           "C:\\bin\\hostprog"})
    prefix.writeHostFile(prefix.host(file), "#!/bin/sh\n");
  struct Case {
    const char* line;
    const char* program;
    Argv arguments;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Kitra Tool\\tool.exe /Embedding \"a b\"", "C:\\Program Files\\Kitra Tool\\tool.exe",
       {"/Embedding", "a b"}},
      {"\"C:\\Program Files\\Kitra Tool\\tool.exe\" a\\\"b \"\"", "C:\\Program Files\\Kitra Tool\\tool.exe",
       {"a\"b", ""}},
      {"  C:\\bin\\plain /x", "C:\\bin\\plain.exe", {"/x"}},
      {"\"C:\\bin\\plain.exe\"/x", "C:\\bin\\plain.exe", {"/x"}},
      {"C:\\bin\\hostprog -x", "C:\\bin\\hostprog", {"-x"}},  // a host program without extension
      // the first blank after which the text names a program ends the name
      {"C:\\Shadow\\a b\\c.exe z", "C:\\Shadow\\a.exe", {"b\\c.exe", "z"}},
      {"\"C:\\Shadow\\a b\\c.exe\" z", "C:\\Shadow\\a b\\c.exe", {"z"}},
      {"C:\\missing.exe x", "", {}},
      // a quote left open runs to the end of the line
      {"\"C:\\Program Files\\Kitra Tool\\tool.exe", "C:\\Program Files\\Kitra Tool\\tool.exe", {}},
      {"\"C:\\Program Files\\Kitra Tool\\tool.exe a", "", {}},
      {"   ", "", {}},
  };
  for (const Case& c : cases) {
    Argv arguments{"stale"};
    EXPECT_EQ(c.program, win::ParseCommandLine(c.line, &arguments)) << c.line;
    EXPECT_EQ(c.arguments, arguments) << c.line;
  }
  Argv arguments;
  EXPECT_EQ("", win::ParseCommandLine("", &arguments));
  EXPECT_EQ(win::ERROR_INVALID_PARAMETER, win::GetLastError());
  EXPECT_EQ("", win::ParseCommandLine("C:\\missing.exe", &arguments));
  EXPECT_EQ(win::ERROR_FILE_NOT_FOUND, win::GetLastError());
}

// Whether a started program is gone (reaped by StartProgram's thread) within a minute.
bool Gone(int pid) {
  return testing_support::PollUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 60000);
}

TEST(StartProgram, RecordsInThePrefixEachProgramThatEndedAbnormally) {
  testing_support::TempPrefix prefix;
  const std::string script = prefix.host("C:\\bin\\ends");
  prefix.writeHostFile(script, "#!/bin/sh\n[ \"$1\" = abort ] && kill -ABRT $$\nexit \"$1\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  const struct {
    const char* argument;
    int status;  // 0: not recorded
  } cases[] = {{"0", 0}, {"3", 3}, {"abort", 128 + SIGABRT}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    const int pid = static_cast<int>(win::StartProgram(std::string("C:\\bin\\ends ") + c.argument, 1));
    ASSERT_NE(0, pid) << c.argument << ": error " << win::GetLastError();
    ASSERT_TRUE(Gone(pid)) << c.argument;
    if (c.status)
      expected.push_back("ends " + std::to_string(pid) + " " + std::to_string(c.status) + " " +
                         std::to_string(getpid()));
  }
  std::vector<std::string> recorded;
  for (const win::AbnormalEnd& e : win::ReadAbnormalEnds())
    recorded.push_back(e.name + " " + std::to_string(e.pid) + " " + std::to_string(e.status) + " " +
                       std::to_string(e.parent));
  EXPECT_EQ(expected, recorded);
}

// A program started by name is never taken from the current folder (where the user's documents lie):
// the one on the machine's search path runs though a program of that name lies in the current folder.
TEST(StartProgram, AProgramNamedWithoutAFolderIsNotTakenFromTheCurrentFolder) {
  testing_support::TempPrefix prefix;
  const std::string addIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
  ASSERT_EQ(win::ERROR_SUCCESS,
            win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                "Path", "%SystemRoot%\\system32;" + addIns, win::REG_EXPAND_SZ));
  const std::string ran = prefix.host("C:\\ran.txt");
  for (const auto& [folder, who] : {std::pair<std::string, std::string>{addIns, "installed"},
                                    {"C:\\users\\Documents", "planted"}}) {
    const std::string program = prefix.host(folder + "\\Tethrix.exe");
    prefix.writeHostFile(program, "#!/bin/sh\necho " + who + " > '" + ran + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  }
  ASSERT_TRUE(win::SetCurrentDirectory("C:\\users\\Documents"));
  EXPECT_EQ(addIns + "\\Tethrix.exe", win::SearchProgram("Tethrix.exe"));
  const int pid = static_cast<int>(win::StartProgram("Tethrix.exe KZMRef_a_b", 1));
  ASSERT_NE(0, pid) << win::GetLastError();
  ASSERT_TRUE(Gone(pid));
  std::ifstream f(ran);
  std::string who;
  std::getline(f, who);
  EXPECT_EQ("installed", who);
}
