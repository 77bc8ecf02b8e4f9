// kitra-open with stand-in programs in a prefix: the launcher starts the main program and leaves;
// kitra-open waits for the main program's end and gives its status, saying so when it was abnormal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

struct Result {
  int status = -1;
  std::string err;
};

Result RunOpen(const std::string& prefix) {
  std::string errFile = prefix + "/open.err";
  std::string command = "'" + testing_support::BuildPath("tools/open/kitra-open") + "' --prefix '" + prefix +
                        "' 2>'" + errFile + "'";
  Result r;
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

TEST(KitraOpen, GivesTheMainProgramsEndAndSaysWhenItWasAbnormal) {
  struct Case {
    const char* name;
    const char* mainBody;      // the main program, started in the background by the launcher
    const char* launcherTail;  // how the launcher itself ends
    int status;
    const char* message;  // on stderr, "" for none
  } cases[] = {
      {"a normal end", "exit 0", "exit 0", 0, ""},
      {"a crash", "kill -SEGV $$", "exit 0", 128 + 11, "KZMKitra.exe was killed by signal 11"},
      {"an error status", "exit 3", "exit 0", 3, "KZMKitra.exe ended with status 3"},
      {"a crash of the launcher", nullptr, "kill -ABRT $$", 128 + 6, "Arborix.exe was killed by signal 6"},
      {"no main program", nullptr, "exit 0", 1, "KZMKitra.exe did not start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempPrefix prefix(false);
    fs::path kitra = fs::path(prefix.dir()) / "drive_c/Program Files/KZM/Kitra/KZMKitra.exe";
    fs::path launcher = fs::path(prefix.dir()) / "drive_c/Program Files/Common Files/KZM/AddIns/Arborix.exe";
    if (c.mainBody) WriteScript(kitra, c.mainBody);
    WriteScript(launcher, std::string(c.mainBody ? "'" + kitra.string() + "' &\n" : "") + c.launcherTail);
    Result r = RunOpen(prefix.dir());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.message) EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");
  }
}

TEST(KitraOpen, RefusesAPrefixWithoutTheSuite) {
  testing_support::TempPrefix prefix(false);
  Result r = RunOpen(prefix.dir());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no launcher"), std::string::npos) << r.err;
}

}  // namespace
