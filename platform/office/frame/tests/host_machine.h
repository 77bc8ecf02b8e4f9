// A machine prefix with the Office hosts installed by kitra-setup, on a private bus; the host
// processes are found by their program file and killed at the end.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "win/recordfile.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shell.h"

namespace office_test {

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

constexpr const char* kTestAddInDll = "C:\\Program Files\\Kitra Test\\OfficeTestAddIn.dll";
constexpr const char* kTestAddInDllB = "C:\\Program Files\\Kitra Test\\OfficeTestAddInB.dll";  // a second copy

struct TestAddIn {
  const char* progId;
  const char* clsid;
};
constexpr TestAddIn kOfficeAddIn = {"KitraTest.OfficeAddIn", "{6F1E0100-0000-4000-8000-0000000AD001}"};
constexpr TestAddIn kOfficeAddIn2 = {"KitraTest.OfficeAddIn2", "{6F1E0100-0000-4000-8000-0000000AD002}"};
constexpr TestAddIn kSilentAddIn = {"KitraTest.SilentAddIn", "{6F1E0100-0000-4000-8000-0000000AD003}"};
constexpr TestAddIn kFailingAddIn = {"KitraTest.FailingAddIn", "{6F1E0100-0000-4000-8000-0000000AD004}"};

class HostMachine : public ::testing::Test {
 protected:
  // The hosts start bare: of the suite's own COM add-ins that kitra-setup registered, only those
  // named in keepAddIns stay registered.
  explicit HostMachine(const std::vector<std::string>& keepAddIns = {}) {
    EXPECT_TRUE(m.prefix().runSetup(false));
    // prints go to the machine's PDF printer, whatever printers the test's system has
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                        "Kitra PDF,winspool,Ne00:");
    for (office::Host kind : {office::Host::Word, office::Host::Excel}) {
      const std::string key = office::ComAddInsKey(kind);
      std::vector<std::string> names;
      win::HKEY h = 0;
      if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, key, 0, win::KEY_READ, &h) == win::ERROR_SUCCESS) {
        char name[256];
        for (win::DWORD i = 0;; ++i) {
          win::DWORD n = sizeof name;
          if (win::RegEnumKeyEx(h, i, name, &n) != win::ERROR_SUCCESS) break;
          names.emplace_back(name, n);
        }
        win::RegCloseKey(h);
      }
      for (const std::string& name : names)
        if (std::find(keepAddIns.begin(), keepAddIns.end(), name) == keepAddIns.end())
          win::RegDeleteTree(win::HKEY_CURRENT_USER, key + "\\" + name);
    }
  }
  ~HostMachine() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  // The user's documents folder (the PDF printer's) as a host path.
  std::string PdfFolder() {
    std::string documents;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    win::CreateDirectory(documents);
    return m.prefix().host(documents);
  }
  std::vector<int> Pids(office::Host kind) { return PidsOf(m.prefix().host(office::HostProgramPath(kind))); }
  // Waits until the host's processes are exactly `count`.
  bool WaitForHostCount(office::Host kind, std::size_t count) {
    return e2e::WaitUntil([&] { return Pids(kind).size() == count; }, 20000);
  }

  // Installs the test add-in library and registers one of its classes (or a class whose library
  // path is given) as a COM add-in of a host.
  void InstallTestAddIns() {
    m.Install(testing_support::BuildPath("platform/office/frame/liboffice_test_addin.so"), kTestAddInDll);
    m.Install(testing_support::BuildPath("platform/office/frame/liboffice_test_addin_b.so"), kTestAddInDllB);
  }
  void RegisterAddIn(office::Host kind, const TestAddIn& a, int loadBehavior, const std::string& dll = kTestAddInDll,
                     const std::string& friendlyName = {}) {
    ASSERT_EQ(0, com::RegisterInprocServerClass(com::ClassOf(a.clsid, a.progId, {}), dll));
    std::string key = office::ComAddInsKey(kind) + "\\" + a.progId;
    win::RegWriteDword(win::HKEY_CURRENT_USER, key, "LoadBehavior", loadBehavior);
    win::RegWriteString(win::HKEY_CURRENT_USER, key, "FriendlyName", friendlyName.empty() ? a.progId : friendlyName);
    win::RegWriteString(win::HKEY_CURRENT_USER, key, "Description", std::string(a.progId) + " description");
  }
  // The test add-ins' calls: "ProgID|call|detail".
  std::vector<std::string> AddInCalls() {
    std::vector<std::string> out;
    for (const auto& f : win::records::ReadLines(m.dir() + "/addin-calls.log"))
      out.push_back(f.at(0) + "|" + f.at(1) + (f.size() > 2 && !f[2].empty() ? "|" + f[2] : ""));
    return out;
  }

  e2e::Machine m;
};

}  // namespace office_test
