// A prefix installed by kitra-setup runs on its own: every installed program and library finds the
// platform libraries in the prefix (run paths relative to themselves), none in the build tree, also
// after the prefix has moved. The launcher is run to the main window of a moved prefix and the
// objects mapped by the processes it started are checked.
#include <gtest/gtest.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../tools/run_path.h"
#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/windows.h"
#include "vb/settings.h"

namespace {

namespace fs = std::filesystem;

extern "C" char** environ;

const std::string kArborix = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Arborix.exe";

int RunSetup(const std::string& prefix) {
  std::string setup = testing_support::BuildPath("tools/kitra-setup");
  std::vector<std::string> args = {setup, "--prefix", prefix, "--sample"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, setup.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsElf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The files a process has mapped.
std::vector<std::string> MappedFiles(int pid) {
  std::vector<std::string> out;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::size_t slash = line.find('/');
    if (slash != std::string::npos) out.push_back(line.substr(slash));
  }
  return out;
}

std::vector<int> ProcessesUnder(const std::string& folder) {
  std::vector<int> pids;
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (dirent* de = readdir(d)) {
    int pid = std::atoi(de->d_name);
    if (pid <= 0) continue;
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (!ec && exe.rfind(folder, 0) == 0 && e2e::ProcessAlive(pid)) pids.push_back(pid);
  }
  closedir(d);
  return pids;
}

}  // namespace

TEST(SelfContainedPrefix, AMovedPrefixRunsTheLauncherToTheMainWindowWithoutTheBuildTree) {
  e2e::Machine m;
  const std::string installed = m.dir() + "-installed";
  ASSERT_EQ(0, RunSetup(installed));

  // no installed program or library looks into the build tree
  std::vector<std::string> runPaths;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(installed + "/drive_c", ec)) {
    if (!e.is_regular_file() || !IsElf(e.path())) continue;
    std::string runPath = kitra_setup::RunPathOf(e.path().string());
    EXPECT_EQ(0u, runPath.find("$ORIGIN")) << e.path() << ": " << runPath;
    EXPECT_EQ(std::string::npos, runPath.find(':')) << e.path() << ": " << runPath;
    runPaths.push_back(runPath);
  }
  EXPECT_GE(runPaths.size(), 13u);  // the deliverables and the platform libraries
  EXPECT_TRUE(fs::exists(installed + "/drive_c/windows/system32/libkitra_win.so"));

  // move the prefix over the test's own
  fs::remove_all(m.dir());
  fs::rename(installed, m.dir(), ec);
  ASSERT_FALSE(ec) << ec.message();
  vb::SaveSetting("KZMKitra", "Settings", "DisplaySplash", "False");
  unsetenv("LD_LIBRARY_PATH");

  ASSERT_EQ(0, m.Run(kArborix, {"/c:KZM"}));
  ui::HWND main = e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName),
                                     basKitraActiveXManager::BuildAppCaption("KZM"), 20000);
  ASSERT_NE(0u, main);

  const std::string build = fs::canonical(KITRA_BUILD_DIR).string() + "/";
  const std::string prefixRoot = fs::canonical(m.dir()).string() + "/";
  std::vector<int> pids = ProcessesUnder(prefixRoot);
  EXPECT_GE(pids.size(), 2u);  // the broker and the main application at least
  for (int pid : pids) {
    bool platformFromPrefix = false;
    for (const std::string& f : MappedFiles(pid)) {
      EXPECT_NE(0u, f.rfind(build, 0)) << "process " << pid << " maps " << f;
      if (f == prefixRoot + "drive_c/windows/system32/libkitra_ui.so") platformFromPrefix = true;
    }
    EXPECT_TRUE(platformFromPrefix) << "process " << pid;
  }
  m.EndPrograms();
}
