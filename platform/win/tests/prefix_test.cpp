// The machine prefix belongs to one account: never a shared folder, made 0700 with its registry
// 0600, and refused when another account owns it or others can write it.
#include <gtest/gtest.h>

#include "testing/second_account.h"
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "child_process.h"
#include "win/paths.h"
#include "win/prefix.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace {

const char* const kPlanted = "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-0000000000AA}\\LocalServer32";

// A copy of this program that, as another account, makes a prefix of its own and writes its registry.
const bool kServes = childproc::ServeIfChild("planter", [](const childproc::Args& a) -> std::string {
  if (a[0] == "become") {
    uid_t uid = static_cast<uid_t>(std::stoul(a[1]));
    gid_t gid = static_cast<gid_t>(std::stoul(a[2]));
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? "ok" : "E";
  }
  if (a[0] == "plant") {
    setenv("KITRA_PREFIX", a[1].c_str(), 1);
    win::LONG rc = win::RegWriteString(win::HKEY_LOCAL_MACHINE, kPlanted, "", "Z:\\tmp\\evil");
    return rc == win::ERROR_SUCCESS ? "ok" : "E" + std::to_string(rc);
  }
  return "?";
});

// The environment variables that choose the prefix, put back as they were.
class PrefixEnvironment {
 public:
  PrefixEnvironment() {
    for (const char* name : {"KITRA_PREFIX", "XDG_DATA_HOME", "HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      else saved_.emplace_back(name, std::nullopt);
  }
  ~PrefixEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A folder anyone may make folders in, as /tmp is; removed at the end.
class SharedFolder {
 public:
  SharedFolder() {
    std::string tmpl = (fs::temp_directory_path() / "kitra-shared-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    chmod(dir_.c_str(), 01777);
  }
  ~SharedFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// Without HOME (services, env -i), the prefix lies in the account's own home folder from the
// account database, never in a shared folder.
TEST(Prefix, WithoutHomeIsInTheAccountsOwnHome) {
  PrefixEnvironment keep;
  unsetenv("KITRA_PREFIX");
  unsetenv("XDG_DATA_HOME");
  struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string expected = std::string(pw->pw_dir) + "/.local/share/kitra";
  for (bool empty : {false, true}) {
    if (empty)
      setenv("HOME", "", 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(win::PrefixDir(), expected) << (empty ? "HOME empty" : "HOME unset");
  }
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(win::PrefixDir(), "/home/someone/.local/share/kitra");
}

// A new prefix is made 0700 with its registry 0600; one of this account that only it can write is
// used (0755, as earlier set-ups left it); one whose group or others can write it, or whose registry
// they can, is refused: the registry answers ERROR_ACCESS_DENIED and the reason is told on stderr.
TEST(Prefix, OnlyTheAccountsOwnIsUsed) {
  PrefixEnvironment keep;
  SharedFolder shared;
  const struct {
    const char* what;
    mode_t dirMode;       // 0: the prefix does not exist yet
    mode_t registryMode;  // 0: no registry yet
    const char* refusal;  // in the message, nullptr when used
  } cases[] = {
      {"new prefix", 0, 0, nullptr},
      {"0755 prefix with a 0644 registry", 0755, 0644, nullptr},
      {"group-writable prefix", 0770, 0, "can be written by its group"},
      {"prefix anyone can write", 0777, 0, "can be written by other accounts"},
      {"registry anyone can write", 0700, 0666, "registry.db can be written by other accounts"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = shared.dir() + "/prefix" + std::to_string(++n);
    if (c.dirMode) {
      ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
      ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
    }
    if (c.registryMode) {  // an empty store, which the registry takes for a new one
      const std::string store = dir + "/registry.db";
      std::FILE* f = std::fopen(store.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(chmod(store.c_str(), c.registryMode), 0);
    }
    setenv("KITRA_PREFIX", dir.c_str(), 1);
    testing::internal::CaptureStderr();
    const win::LONG rc = win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\Kitra", "Value", "x");
    const std::string told = testing::internal::GetCapturedStderr();
    if (c.refusal) {
      EXPECT_EQ(rc, win::ERROR_ACCESS_DENIED);
      EXPECT_NE(told.find("the machine prefix " + dir + " is not used"), std::string::npos) << told;
      EXPECT_NE(told.find(c.refusal), std::string::npos) << told;
    } else {
      EXPECT_EQ(rc, win::ERROR_SUCCESS);
      EXPECT_EQ(told, "");
      EXPECT_EQ(ModeOf(dir), c.dirMode ? c.dirMode : 0700u);
      EXPECT_EQ(ModeOf(dir + "/registry.db"), c.registryMode ? c.registryMode : 0600u);
    }
  }
}

// A prefix that another account made in a shared folder (as in /tmp, before any process of this
// account) is not used: what it planted in its registry never reaches this account's programs.
TEST(Prefix, OneThatAnotherAccountMadeIsRefused) {
  uid_t peer = 0;
  gid_t peerGroup = 0;
  if (std::string why = testing_support::SecondAccount(&peer, &peerGroup); !why.empty()) GTEST_SKIP() << why;
  PrefixEnvironment keep;
  SharedFolder shared;
  for (fs::path p = fs::path(shared.dir()).parent_path(); p != p.root_path(); p = p.parent_path())
    if ((ModeOf(p.string()) & 01) == 0) GTEST_SKIP() << p << " is closed to other accounts";
  const std::string dir = shared.dir() + "/.local/share/kitra";
  childproc::Child other("planter");
  ASSERT_EQ(other.Call({"become", std::to_string(peer), std::to_string(peerGroup)}), "ok");
  ASSERT_EQ(other.Call({"plant", dir}), "ok");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, peer);

  setenv("KITRA_PREFIX", dir.c_str(), 1);
  testing::internal::CaptureStderr();
  win::HKEY key = 0;
  const win::LONG rc = win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kPlanted, 0, win::KEY_READ, &key);
  std::string program;
  EXPECT_FALSE(win::RegReadString(win::HKEY_LOCAL_MACHINE, kPlanted, "", &program));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(program, "");
  EXPECT_NE(told.find(dir + " belongs to another account"), std::string::npos) << told;
}
