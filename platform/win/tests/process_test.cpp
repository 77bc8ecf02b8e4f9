#include "win/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
