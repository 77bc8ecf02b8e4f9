// A machine for the broker's end-to-end tests: a fresh prefix on the private bus with the common
// library, the broker, the launcher, the connection point and a tree object program installed and
// registered. The tree object program is the stand-in, or the built main application named by
// KITRA_E2E_TREE_PROGRAM (a host path); tests that need the stand-in's control files skip then.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e/harness.h"
#include "shared/basKitraActiveXManager.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/paths.h"

namespace broker_e2e {

inline constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
inline const std::string kKitra = std::string(kAddIns) + "\\Kitra.exe";
inline const std::string kArborix = std::string(kAddIns) + "\\Arborix.exe";
inline const std::string kTSelector = std::string(kAddIns) + "\\KZMTSelector.exe";
inline const std::string kTree = "C:\\Program Files\\KZM\\KZMKitra\\KZMKitra.exe";

struct TreeCall {
  int pid = 0;
  std::string member;
  std::string argument;
};

// Processes of a program file (host path), any parent.
inline std::vector<int> PidsOf(const std::string& hostPath) {
  std::vector<int> pids;
  std::error_code ec;
  std::string want = std::filesystem::canonical(hostPath, ec).string();
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (dirent* de = readdir(d)) {
    int pid = std::atoi(de->d_name);
    if (pid <= 0) continue;
    std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (!ec && exe == want && e2e::ProcessAlive(pid)) pids.push_back(pid);
  }
  closedir(d);
  return pids;
}

class BrokerMachine : public ::testing::Test {
 protected:
  explicit BrokerMachine(bool registerTree = true) {
    if (const char* t = std::getenv("KITRA_E2E_TREE_PROGRAM")) treeProgram_ = t;
    standIn_ = treeProgram_.empty();
    if (standIn_) treeProgram_ = testing_support::BuildPath("broker/broker_tree_stand_in");
    m.Install(testing_support::BuildPath("common/libKZMCommonLib.so"), std::string(kAddIns) + "\\KZMCommonLib.dll");
    m.Install(testing_support::BuildPath("broker/Kitra"), kKitra);
    m.Install(testing_support::BuildPath("broker/Arborix"), kArborix);
    m.Install(testing_support::BuildPath("broker/KZMTSelector"), kTSelector);
    m.Install(treeProgram_, kTree);
    if (!standIn_) {
      // the real main application brands its windows from the installed pictures
      std::error_code ec;
      std::filesystem::copy(std::filesystem::path(KITRA_SOURCE_DIR) / "sample/drive_c/Program Files/Common Files/KZM/AddIns",
                            m.prefix().host(kAddIns),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    }
    EXPECT_EQ(0, m.Run(kKitra, {"/Regserver"}));
    EXPECT_EQ(0, m.Run(kTSelector, {"/Regserver"}));
    if (registerTree) {
      EXPECT_EQ(0, m.Run(kTree, {"/Regserver"}));
    }
  }

  ~BrokerMachine() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }

  std::string Host(const std::string& windowsPath) { return m.prefix().host(windowsPath); }
  bool StandIn() const { return standIn_; }

  static ui::HWND MainWindow(const std::string& companyID, int timeoutMs = 10000) {
    return e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName),
                              basKitraActiveXManager::BuildAppCaption(companyID), timeoutMs);
  }
  static int ProcessOf(ui::HWND hwnd) {
    ui::WindowInfo info;
    return ui::GetWindowInfo(hwnd, &info) ? info.processId : 0;
  }
  static std::vector<ui::WindowInfo> WindowsCaptioned(const std::string& caption) {
    std::vector<ui::WindowInfo> found;
    for (const ui::WindowInfo& w : ui::EnumWindows())
      if (w.caption == caption) found.push_back(w);
    return found;
  }

  // The stand-in's calls, in order.
  std::vector<TreeCall> TreeLog() const {
    std::vector<TreeCall> calls;
    std::string text;
    if (!win::ReadFileBytes("C:\\e2e\\tree.log", &text)) return calls;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 2;
      std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      if (t1 == std::string::npos || t2 == std::string::npos) continue;
      calls.push_back(TreeCall{std::atoi(line.substr(0, t1).c_str()), line.substr(t1 + 1, t2 - t1 - 1),
                               line.substr(t2 + 1)});
    }
    return calls;
  }
  std::vector<TreeCall> TreeCalls(const std::string& member) const {
    std::vector<TreeCall> r;
    for (const TreeCall& c : TreeLog())
      if (c.member == member) r.push_back(c);
    return r;
  }
  void WriteControlFile(const std::string& name, const std::string& data) {
    win::CreateDirectory("C:\\e2e");
    ASSERT_TRUE(win::WriteFileBytes("C:\\e2e\\" + name, data));
  }

  e2e::Machine m;

 private:
  std::string treeProgram_;
  bool standIn_ = true;
};

}  // namespace broker_e2e
