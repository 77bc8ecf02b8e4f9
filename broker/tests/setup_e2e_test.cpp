// kitra-setup installs the broker, the launcher and the connection point, registers the two servers
// with "/Regserver" and writes the launcher's desktop entry; the entry's command opens the tree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "broker_e2e.h"
#include "win/registry.h"
#include "win/version.h"

namespace {


std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The arguments of a desktop entry's Exec value (string escapes, then the quoting rules).
std::vector<std::string> ExecArguments(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) unescaped += value[++i] == '\\' ? '\\' : value[i];
    else unescaped += value[i];
  }
  std::vector<std::string> args;
  std::string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) cur += unescaped[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      if (any || !cur.empty()) args.push_back(cur);
      cur.clear();
      any = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      cur += '%';
      ++i;
    } else {
      cur += c;
    }
  }
  if (any || !cur.empty()) args.push_back(cur);
  return args;
}

// A bare machine: everything but the tree object program comes from kitra-setup.
class Setup : public ::testing::Test {
 protected:
  ~Setup() override {
    // what the test left running of the machine ends here, on purpose
    m.EndPrograms();
  }
  e2e::Machine m;
};

TEST_F(Setup, InstallsRegistersAndWritesTheLauncherEntry) {
  int code = m.Run(testing_support::BuildPath("tools/kitra-setup"),
                   {"--prefix", m.dir(), "--build", testing_support::BuildPath("")}, 120000);
  EXPECT_EQ(0, code);
  for (const std::string& p : {broker_e2e::kKitra, broker_e2e::kArborix, broker_e2e::kTSelector}) {
    win::FileVersionInfo v;
    EXPECT_TRUE(win::GetFileVersionInfo(p, &v)) << p;
  }
  win::FileVersionInfo v;
  ASSERT_TRUE(win::GetFileVersionInfo(broker_e2e::kArborix, &v));
  EXPECT_EQ("Arborix.exe", v.strings["OriginalFilename"]);

  const struct {
    const char* progId;
    std::string program;
  } servers[] = {{"Kitra.ActXManager", broker_e2e::kKitra},
                 {"KZMTSelector.KZMTreeSelector", broker_e2e::kTSelector}};
  for (const auto& s : servers) {
    std::string clsid, local;
    ASSERT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, std::string(s.progId) + "\\CLSID", "", &clsid)) << s.progId;
    ASSERT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "", &local));
    EXPECT_NE(std::string::npos, local.find(s.program)) << local;
  }

  std::string entry = ReadHost(m.dir() + "/applications/kitra-arborix.desktop");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(0u, entry.find("[Desktop Entry]\n"));
  EXPECT_NE(std::string::npos, entry.find("\nType=Application\n"));
  std::size_t at = entry.find("\nExec=");
  ASSERT_NE(std::string::npos, at);
  std::string exec = entry.substr(at + 6, entry.find('\n', at + 6) - at - 6);
  std::vector<std::string> args = ExecArguments(exec);
  ASSERT_EQ(3u, args.size()) << exec;
  EXPECT_EQ("env", args[0]);
  EXPECT_EQ("KITRA_PREFIX=" + m.dir(), args[1]);
  EXPECT_EQ(m.prefix().host(broker_e2e::kArborix), args[2]);

  // the entry's command, as the desktop runs it, opens the default brand's tree
  m.Install(testing_support::BuildPath("broker/broker_tree_stand_in"), broker_e2e::kTree);
  ASSERT_EQ(0, m.Run(broker_e2e::kTree, {"/Regserver"}));
  ASSERT_EQ(0, m.Run("/usr/bin/env", {args[1], args[2]}));
  EXPECT_NE(0u, e2e::WaitForWindow(std::string(basKitraActiveXManager::MainWindowClassName), "KZM's Kitra"));
}

}  // namespace
