#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/version.h"

namespace fs = std::filesystem;
using testing_support::BuildPath;
using testing_support::TempPrefix;

namespace {

const std::string kCommonLib = BuildPath("common/libKZMCommonLib.so");

std::string RunCommand(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::set<std::string> DefNames() {
  std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/common/KZMCommonLib.def");
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name, ord;
    if (s >> name >> ord && ord.size() > 1 && ord[0] == '@') names.insert(name);
  }
  return names;
}

}  // namespace

TEST(ExportedLibrary, ExportsExactlyTheDefNames) {
  std::set<std::string> exported;
  std::istringstream out(RunCommand("nm -D --defined-only " + kCommonLib));
  std::string addr, type, name;
  while (out >> addr >> type >> name) {
    if (type == "T" || type == "W" || type == "D" || type == "B" || type == "R") exported.insert(name);
  }
  EXPECT_EQ(exported, DefNames());
  EXPECT_EQ(DefNames().size(), 57u);
}

TEST(Loader, BindsByNameAndOrdinalFromTheAddInsFolder) {
  TempPrefix prefix;
  std::string addins = "C:\\Program Files\\Common Files\\KZM\\AddIns";
  EXPECT_EQ(win::LoadLibrary("KZMCommonLib"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::DWORD(win::ERROR_MOD_NOT_FOUND));
  fs::create_directories(prefix.host(addins));
  fs::copy_file(kCommonLib, prefix.host(addins + "\\KZMCommonLib.dll"));

  win::HMODULE m = win::LoadLibrary("kzmcommonlib");
  ASSERT_NE(m, nullptr);
  void* byName = win::GetProcAddress(m, "bGetMyDocPath");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(win::GetProcAddressOrdinal(m, 54), byName);
  EXPECT_EQ(win::GetProcAddress(m, "#54"), byName);
  EXPECT_EQ(win::GetProcAddressOrdinal(m, 2), nullptr);
  EXPECT_EQ(win::GetProcAddress(m, "CPath"), nullptr);
  win::FreeLibrary(m);

  win::DeclaredLibrary lib("KZMCommonLib");
  auto* fn = win::BindDeclared<int(std::uint32_t, char*)>(lib, "bGetMyDocPath");
  ASSERT_NE(fn, nullptr);
  char buf[1024];
  EXPECT_EQ(fn(0, buf), 1);
  EXPECT_EQ(std::string(buf), "C:\\users\\" + win::UserName() + "\\Documents");

  win::DeclaredLibrary missing("Quendrix");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Bind("GetXml"), nullptr);
}

TEST(Versions, ReadFromTheFileItself) {
  win::FileVersionInfo v;
  ASSERT_TRUE(win::GetFileVersionInfo(kCommonLib, &v));
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.strings["OriginalFilename"], "KZMCommonLib.dll");
  EXPECT_FALSE(win::GetFileVersionInfo("/etc/hostname", &v));
}
