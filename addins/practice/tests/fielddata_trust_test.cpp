// The search for an engagement's field-data file passes over a file that another account could have
// put or changed there: with two accounts, one planting files as the other looks them up.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "practice/basFieldData.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/paths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The second account of the locks tests and a group of the firm that it belongs to, made with
// useradd and groupadd when missing; "" and the reason when they cannot be had.
std::string Accounts(uid_t* peer, gid_t* peerGroup, gid_t* firm) {
  if (geteuid() != 0) return "the test does not run as root, so it cannot run a process as another account";
  if (!getpwnam("kitrapeer") && !Run({"useradd", "--system", "--no-create-home", "kitrapeer"}))
    return "useradd cannot be run";
  if (!getgrnam("kitrafirm") && !Run({"groupadd", "--system", "kitrafirm"})) return "groupadd cannot be run";
  struct passwd* pw = getpwnam("kitrapeer");
  struct group* gr = getgrnam("kitrafirm");
  if (!pw || !gr) return "the accounts were not made";
  *peer = pw->pw_uid;
  *peerGroup = pw->pw_gid;
  *firm = gr->gr_gid;
  bool member = false;
  for (char** m = gr->gr_mem; m && *m; ++m) member = member || std::string(*m) == "kitrapeer";
  if (!member && !Run({"usermod", "-a", "-G", "kitrafirm", "kitrapeer"})) return "usermod cannot be run";
  return "";
}

// Runs fn in a process of the account and groups given; what it returns.
std::string As(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<std::string()>& fn) {
  int out[2];
  if (pipe(out) != 0) return "<pipe>";
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    std::string answer = setgroups(groups.size(), groups.data()) == 0 && setgid(gid) == 0 && setuid(uid) == 0
                             ? fn()
                             : "<credentials>";
    if (write(out[1], answer.data(), answer.size()) < 0) _exit(1);
    _exit(0);
  }
  close(out[1]);
  std::string answer;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return answer;
}

// A folder of the test below the temporary folder (mode 0755) in *top; "" and the reason when the
// other account cannot reach it.
std::string MakeTop(const char* stem, fs::path* top) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) return "mkdtemp failed";
  *top = tmpl;
  if (chmod(top->c_str(), 0755) != 0) return "chmod failed";
  for (fs::path p = top->parent_path(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) == 0 && (st.st_mode & 01) == 0) return p.string() + " is closed to other accounts";
  }
  return "";
}

// An access ACL as the kernel keeps it: the owner's, group's and others' entries from mode, the
// named entries (tag 2 a user, 8 a group) and their mask. False with errno when it cannot be set.
struct AclEntry {
  std::uint16_t tag, perm;
  std::uint32_t id;
};
bool SetAcl(const fs::path& p, mode_t mode, std::vector<AclEntry> named, std::uint16_t mask) {
  std::vector<AclEntry> all{{0x01, static_cast<std::uint16_t>(mode >> 6 & 7), 0xFFFFFFFFu}};
  for (const AclEntry& e : named)
    if (e.tag == 0x02) all.push_back(e);
  all.push_back({0x04, static_cast<std::uint16_t>(mode >> 3 & 7), 0xFFFFFFFFu});
  for (const AclEntry& e : named)
    if (e.tag == 0x08) all.push_back(e);
  all.push_back({0x10, mask, 0xFFFFFFFFu});
  all.push_back({0x20, static_cast<std::uint16_t>(mode & 7), 0xFFFFFFFFu});
  std::string bytes("\x02\0\0\0", 4);
  for (const AclEntry& e : all) {
    const unsigned char b[8] = {static_cast<unsigned char>(e.tag), static_cast<unsigned char>(e.tag >> 8),
                                static_cast<unsigned char>(e.perm), static_cast<unsigned char>(e.perm >> 8),
                                static_cast<unsigned char>(e.id), static_cast<unsigned char>(e.id >> 8),
                                static_cast<unsigned char>(e.id >> 16), static_cast<unsigned char>(e.id >> 24)};
    bytes.append(reinterpret_cast<const char*>(b), 8);
  }
  return setxattr(p.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

}  // namespace

// The two accounts, the firm's group, and a folder of the test that the other account can reach.
class FieldDataSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = Accounts(&peer, &peerGroup, &firm); !why.empty()) GTEST_SKIP() << why;
    if (std::string why = MakeTop("kitra-engagements", &top); !why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    std::error_code ec;
    if (!top.empty()) fs::remove_all(top, ec);
  }
  uid_t peer = 0;
  gid_t peerGroup = 0, firm = 0;
  testing_support::TempPrefix prefix;
  fs::path top;
};

// Named entries of an ACL that let another account write the folder or the file make it untrusted
// as the mode bits do; entries the mask leaves without writing, and groups the user belongs to, do
// not. The other account then rewrites the client's name in the file it was let write.
TEST_F(FieldDataSearch, PassesOverAFileThatAnACLLetsAnotherAccountWrite) {
  const std::uint16_t rw = 6, rwx = 7, r = 4;
  const struct {
    const char* what;
    std::vector<AclEntry> folderAcl, fileAcl;
    std::uint16_t mask;
    bool userInFirm;
    bool taken;
  } cases[] = {
      {"the folder lets the other account write", {{0x02, rwx, peer}}, {}, rwx, false, false},
      {"the file lets the other account write", {}, {{0x02, rw, peer}}, rw, false, false},
      {"the file lets a group of others write", {}, {{0x08, rw, firm}}, rw, false, false},
      {"the file lets the user's own group write", {}, {{0x08, rw, firm}}, rw, true, true},
      {"the mask leaves the other account reading", {{0x02, rwx, peer}}, {{0x02, rw, peer}}, r, false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = top / ("engagement" + std::to_string(++n));
    fs::create_directories(folder / "client");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const fs::path host = folder / "KzmFieldData.xml";
    const std::string file = win::WindowsPathOf(host.string());
    ASSERT_TRUE(win::WriteFileBytes(file, "<root><ClientName>Client</ClientName></root>"));
    ASSERT_EQ(chmod(host.c_str(), 0644), 0);
    if (!c.folderAcl.empty() && !SetAcl(folder, 0755, c.folderAcl, c.mask)) {
      if (errno == ENOTSUP || errno == EOPNOTSUPP) GTEST_SKIP() << top << " keeps no ACLs";
      FAIL() << "setxattr " << errno;
    }
    if (!c.fileAcl.empty() && !SetAcl(host, 0644, c.fileAcl, c.mask)) {
      if (errno == ENOTSUP || errno == EOPNOTSUPP) GTEST_SKIP() << top << " keeps no ACLs";
      FAIL() << "setxattr " << errno;
    }
    const std::string document = win::WindowsPathOf((folder / "client").string());
    std::vector<gid_t> groups{0};
    if (c.userInFirm) groups.push_back(firm);
    EXPECT_EQ(As(0, 0, groups, [&] { return basFieldData::FindFieldDataFile(document); }), c.taken ? file : "");
    if (!c.taken && !c.fileAcl.empty() && c.fileAcl[0].tag == 0x02) {
      // what the ACL lets it do
      const std::string wrote = As(peer, peerGroup, {peerGroup}, [&] {
        FILE* f = std::fopen(host.c_str(), "r+");
        const bool ok = f && std::fputs("<root><ClientName>Planted</ClientName></root>", f) >= 0;
        if (f) std::fclose(f);
        return ok ? "ok" : "refused";
      });
      EXPECT_EQ(wrote, "ok");
    }
  }
}

// Each folder holds a field-data file and, two folders below, a document's folder. The lookup runs
// as root, which stands for the user; the other account plants its files itself.
TEST_F(FieldDataSearch, PassesOverAFileThatAnotherAccountCouldHavePutThere) {
  enum Writer { kUser, kPeer, kUserForPeer };  // kUserForPeer: the user's file handed to the other account
  const struct {
    const char* what;
    mode_t folderMode;
    gid_t folderGroup;
    Writer writer;
    mode_t fileMode;
    bool userInFirm;  // the user's process belongs to the firm's group
    bool taken;
  } cases[] = {
      {"the user's own folder", 0755, 0, kUser, 0644, false, true},
      {"a folder every account writes, the other account's file", 01777, 0, kPeer, 0644, false, false},
      {"a folder every account writes, the user's file", 01777, 0, kUser, 0644, false, false},
      {"the firm's shared folder, a colleague's file", 02775, firm, kPeer, 0664, true, true},
      {"the firm's shared folder, the user outside the firm", 02775, firm, kPeer, 0664, false, false},
      {"the user's folder, a file of another account", 0755, 0, kUserForPeer, 0644, false, false},
      {"the user's folder, a file every account writes", 0755, 0, kUser, 0666, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = top / ("engagement" + std::to_string(++n));
    fs::create_directories(folder / "client" / "2024");
    ASSERT_EQ(chown(folder.c_str(), 0, c.folderGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string file = win::WindowsPathOf((folder / "KzmFieldData.xml").string());
    const std::string data = "<root><ClientName>Planted</ClientName></root>";
    if (c.writer == kPeer) {
      const std::string wrote = As(peer, peerGroup, {peerGroup, firm}, [&] {
        return win::WriteFileBytes(file, data) ? "ok" : "E" + std::to_string(win::GetLastError());
      });
      ASSERT_EQ(wrote, "ok");
    } else {
      ASSERT_TRUE(win::WriteFileBytes(file, data));
      if (c.writer == kUserForPeer) {
        ASSERT_EQ(chown((folder / "KzmFieldData.xml").c_str(), peer, peerGroup), 0);
      }
    }
    ASSERT_EQ(chmod((folder / "KzmFieldData.xml").c_str(), c.fileMode), 0);
    const std::string document = win::WindowsPathOf((folder / "client" / "2024").string());
    std::vector<gid_t> groups{0};
    if (c.userInFirm) groups.push_back(firm);
    const std::string found = As(0, 0, groups, [&] { return basFieldData::FindFieldDataFile(document); });
    EXPECT_EQ(found, c.taken ? file : "");
  }
}
