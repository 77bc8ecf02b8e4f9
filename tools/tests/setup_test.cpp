// kitra-setup makes the prefix this account's alone and refuses one that others can write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// kitra-setup on a prefix, with no build to install from; its stderr.
std::string RunSetup(const fs::path& prefix, const fs::path& errFile) {
  const std::string command = "'" + testing_support::BuildPath("tools/kitra-setup") + "' --prefix '" + prefix.string() +
                              "' --build /nonexistent 2>'" + errFile.string() + "'";
  std::system(command.c_str());
  std::ifstream in(errFile);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(KitraSetup, MakesThePrefixTheAccountsAloneAndRefusesOneOthersCanWrite) {
  std::string tmpl = (fs::temp_directory_path() / "kitra-setup-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path top = tmpl;
  const struct {
    const char* what;
    mode_t before;  // 0: no prefix yet
    bool refused;
  } cases[] = {
      {"new prefix", 0, false},
      {"prefix an earlier set-up left readable by others", 0755, false},
      {"group-writable prefix", 0775, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path prefix = top / ("p" + std::to_string(++n));
    if (c.before) {
      fs::create_directory(prefix);
      ASSERT_EQ(chmod(prefix.c_str(), c.before), 0);
      std::ofstream(prefix / "registry.db").close();
      ASSERT_EQ(chmod((prefix / "registry.db").c_str(), 0644), 0);
    }
    const std::string err = RunSetup(prefix, top / ("err" + std::to_string(n)));
    if (c.refused) {
      EXPECT_NE(err.find("kitra-setup: the machine prefix " + prefix.string() + " is not used"), std::string::npos) << err;
      EXPECT_EQ(ModeOf(prefix), c.before);
      EXPECT_FALSE(fs::exists(prefix / "drive_c"));
    } else {
      EXPECT_EQ(err.find("is not used"), std::string::npos) << err;
      EXPECT_EQ(ModeOf(prefix), 0700u);
      EXPECT_EQ(ModeOf(prefix / "registry.db"), 0600u);
      EXPECT_TRUE(fs::is_directory(prefix / "drive_c"));
    }
  }
  std::error_code ec;
  fs::remove_all(top, ec);
}
