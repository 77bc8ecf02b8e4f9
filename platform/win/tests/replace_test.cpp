// Whole-file saves (WriteFileBytes and the writers built on it): a save cut short leaves the old file
// or the new one, and the holds that other processes have on the file carry over.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "child_process.h"
#include "testing/temp_prefix.h"
#include "testing/second_account.h"
#include "testing/small_disk.h"
#include "win/files.h"
#include "win/ini.h"
#include "win/locks.h"

using testing_support::TempPrefix;
using namespace win;

namespace {

// A copy of this program that holds files open, locks and reads them on command.
const bool kServes = childproc::ServeIfChild("holder", [](const childproc::Args& a) -> std::string {
  if (a[0] == "open") {
    HANDLE h = CreateFile(a[1], static_cast<DWORD>(std::stoul(a[2])), static_cast<DWORD>(std::stoul(a[3])), OPEN_EXISTING);
    return h == INVALID_HANDLE_VALUE ? "E" + std::to_string(GetLastError()) : std::to_string(h);
  }
  if (a[0] == "lock") return LockFile(std::stoll(a[1]), std::stoul(a[2]), 0, std::stoul(a[3]), 0) ? "ok" : "E";
  if (a[0] == "read") {  // the first bytes through the handle
    HANDLE h = std::stoll(a[1]);
    SetFilePointer(h, 0, FILE_BEGIN);
    char buf[16] = {};
    DWORD got = 0;
    return ReadFile(h, buf, sizeof buf, &got) ? std::string(buf, got) : "E" + std::to_string(GetLastError());
  }
  if (a[0] == "close") return CloseHandle(std::stoll(a[1])) ? "ok" : "E";
  if (a[0] == "become") {
    uid_t uid = static_cast<uid_t>(std::stoul(a[1]));
    gid_t gid = static_cast<gid_t>(std::stoul(a[2]));
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? "ok" : "E";
  }
  if (a[0] == "save") return WriteFileBytes(a[1], a[2]) ? "ok" : "E" + std::to_string(GetLastError());
  return "?";
});

const char* const kFile = "C:\\data\\KzmFieldData.xml";

std::string Read(const std::string& path) {
  std::string data;
  return ReadFileBytes(path, &data) ? data : "<unreadable>";
}

// The temporary files of saves in a folder.
std::vector<std::string> Temporaries(const std::string& hostFolder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(hostFolder))
    if (e.path().filename().string().rfind(".~kz", 0) == 0) out.push_back(e.path().filename().string());
  return out;
}

// Runs a save in a child process with the file-size limit given; its wait status.
int SaveUnderSizeLimit(const std::function<bool()>& save, rlim_t limit, bool ignoreSignal) {
  pid_t pid = fork();
  if (pid == 0) {
    if (ignoreSignal) signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(save() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// Every writer of whole files, stopped by the file-size limit half-way through its new content (the
// process killed by SIGXFSZ, or the write refused when the signal is ignored): the old file stays,
// whole; the next save puts the new one in place and leaves nothing else in the folder.
TEST(Saves, AFileSizeLimitDuringASaveLeavesTheOldFile) {
  TempPrefix prefix;
  ASSERT_TRUE(CreateDirectory("C:\\data"));
  const std::string bigValue(150 * 1024, 'n');
  const struct {
    const char* what;
    const char* file;
    std::string old;
    std::function<bool()> save;
    std::string saved;  // the content after a save without the limit
  } cases[] = {
      {"WriteFileBytes", kFile, "<root><ClientName>Old</ClientName>" + std::string(8000, ' ') + "</root>",
       [&] { return WriteFileBytes(kFile, "<root>" + bigValue + "</root>"); }, "<root>" + bigValue + "</root>"},
      {"WritePrivateProfileString", "C:\\data\\report.ini", "[S]\r\nK=" + std::string(8000, 'o') + "\r\n",
       [&] { return WritePrivateProfileString("S", "K", bigValue.c_str(), "C:\\data\\report.ini") != FALSE; },
       "[S]\r\nK=" + bigValue + "\r\n"},
  };
  for (const auto& c : cases) {
    for (bool ignore : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (ignore ? ", SIGXFSZ ignored" : ", killed by SIGXFSZ"));
      ASSERT_TRUE(WriteFileBytes(c.file, c.old));
      const int status = SaveUnderSizeLimit(c.save, 64 * 1024, ignore);
      if (ignore)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the save reports its failure: " << status;
      else
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
      std::string now = Read(c.file);
      EXPECT_TRUE(now == c.old) << "a file of " << now.size() << " bytes";
      ASSERT_TRUE(c.save());
      now = Read(c.file);
      EXPECT_TRUE(now == c.saved) << "a file of " << now.size() << " bytes";
      EXPECT_EQ(Temporaries(prefix.host("C:\\data")), std::vector<std::string>{}) << "left by the cut save";
    }
  }
}

// A process killed at any moment of its saves leaves one of the two contents it saves in turn.
TEST(Saves, AKillDuringSavesLeavesTheOldOrTheNewFile) {
  TempPrefix prefix;
  ASSERT_TRUE(CreateDirectory("C:\\data"));
  const std::string a(600 * 1024, 'a'), b(900 * 1024, 'b');
  ASSERT_TRUE(WriteFileBytes(kFile, a));
  for (int round = 0; round < 20; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      for (int i = 0;; ++i) {
        WriteFileBytes(kFile, i % 2 ? a : b);
        if (i == 0 && write(ready[1], "x", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);  // saving, once done
    close(ready[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::string now = Read(kFile);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": a file of " << now.size() << " bytes";
  }
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// What another process's handle on the file allows, as it would for a write in place: no save while
// it writes, denies writing or has locked the bytes; while it does not share deleting, the file is
// written in place and its hold stays on the path; a handle that shares deleting keeps the old file.
TEST(Saves, HoldsOfOtherProcessesCarryOver) {
  TempPrefix prefix;
  ASSERT_TRUE(CreateDirectory("C:\\data"));
  const struct {
    const char* what;
    DWORD access, share;
    bool lock;
    DWORD error;           // of the save, 0 when it saves
    const char* holderReads;  // through its handle afterwards
    bool deleteRefused;    // the hold keeps the path from being deleted afterwards
  } cases[] = {
      {"reader denying writes", GENERIC_READ, FILE_SHARE_READ, false, ERROR_SHARING_VIOLATION, "old content", true},
      {"writer sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll, false, ERROR_SHARING_VIOLATION,
       "old content", false},
      {"reader that locked the first bytes", GENERIC_READ, kShareAll, true, ERROR_LOCK_VIOLATION, "old content",
       false},
      {"reader sharing writes", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false, 0, "new content", true},
      {"reader sharing writes and deleting", GENERIC_READ, kShareAll, false, 0, "old content", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(kFile, "old content"));
    childproc::Child holder("holder");
    const std::string h = holder.Call({"open", kFile, std::to_string(c.access), std::to_string(c.share)});
    ASSERT_NE(h[0], 'E') << h;
    if (c.lock) {
      ASSERT_EQ(holder.Call({"lock", h, "0", "4"}), "ok");
    }
    const bool saved = WriteFileBytes(kFile, "new content");
    EXPECT_EQ(saved ? 0u : GetLastError(), c.error);
    std::ifstream now(prefix.host(kFile), std::ios::binary);  // past the locks: what the file holds
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), c.error ? "old content" : "new content");
    EXPECT_EQ(holder.Call({"read", h}), c.holderReads);
    EXPECT_EQ(DeleteFile(kFile) == FALSE, c.deleteRefused);
    EXPECT_EQ(holder.Call({"close", h}), "ok");
    DeleteFile(kFile);
  }
}

// A save keeps the file's mode and group (root also its owner), and a symbolic link stays one with
// its target saved.
TEST(Saves, KeepTheFilesModeOwnerAndLinks) {
  TempPrefix prefix;
  ASSERT_TRUE(CreateDirectory("C:\\data"));
  ASSERT_TRUE(WriteFileBytes(kFile, "old"));
  const std::string host = prefix.host(kFile);
  ASSERT_EQ(chmod(host.c_str(), 0640), 0);
  uid_t owner = geteuid();
  gid_t group = getegid();
  if (geteuid() == 0) {
    if (struct passwd* pw = getpwnam("nobody")) {
      owner = pw->pw_uid;
      group = pw->pw_gid;
      ASSERT_EQ(chown(host.c_str(), owner, group), 0);
      ASSERT_EQ(chmod(host.c_str(), 0640), 0);
    }
  }
  ASSERT_TRUE(WriteFileBytes(kFile, "new"));
  struct stat st {};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(Read(kFile), "new");

  const std::string link = prefix.host("C:\\data\\link.xml");
  ASSERT_EQ(symlink(host.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteFileBytes("C:\\data\\link.xml", "through the link"));
  struct stat ls {};
  ASSERT_EQ(lstat(link.c_str(), &ls), 0);
  EXPECT_TRUE(S_ISLNK(ls.st_mode));
  EXPECT_EQ(Read(kFile), "through the link");
}

// Another account saves a file exactly when it could write it in place: its own file in a folder it
// cannot make files in is written in place; a file it may not write is left alone though it could
// make files beside it.
TEST(Saves, AnotherAccountSavesWhatItCouldWriteInPlace) {
  uid_t peer = 0;
  gid_t peerGroup = 0;
  if (std::string why = testing_support::SecondAccount(&peer, &peerGroup); !why.empty()) GTEST_SKIP() << why;
  TempPrefix prefix;
  namespace fs = std::filesystem;
  const fs::path top = fs::path(prefix.dir()).lexically_normal();
  for (fs::path p = fs::path(prefix.host("C:\\")).lexically_normal(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) continue;
    if (p.string().size() >= top.string().size())
      ASSERT_EQ(chmod(p.c_str(), st.st_mode | 0711), 0) << p;
    else if ((st.st_mode & 01) == 0)
      GTEST_SKIP() << p << " is closed to other accounts";
  }
  const struct {
    const char* what;
    mode_t folderMode;
    bool peerOwns;
    const char* answer;
    const char* after;
  } cases[] = {
      {"its own file in a folder closed to it", 0755, true, "ok", "the peer's"},
      {"a file it may not write in a folder open to it", 0777, false, "E5", "old"},
  };
  childproc::Child other("holder");
  ASSERT_EQ(other.Call({"become", std::to_string(peer), std::to_string(peerGroup)}), "ok");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "C:\\data" + std::to_string(++n), file = folder + "\\KzmFieldData.xml";
    ASSERT_TRUE(CreateDirectory(folder));
    ASSERT_EQ(chmod(prefix.host(folder).c_str(), c.folderMode), 0);
    ASSERT_TRUE(WriteFileBytes(file, "old"));
    ASSERT_EQ(chmod(prefix.host(file).c_str(), 0644), 0);
    // the other account's file, or root's in the other account's group (which a new file gets too)
    ASSERT_EQ(chown(prefix.host(file).c_str(), c.peerOwns ? peer : 0, peerGroup), 0);
    EXPECT_EQ(other.Call({"save", file, "the peer's"}), c.answer);
    EXPECT_EQ(Read(file), c.after);
  }
}

// On a full disk a save refuses with the disk-full error and leaves the old file whole, whether it
// could rename a new file over it or, while a handle that does not share deleting holds it, would
// write it in place.
TEST(Saves, AFullDiskRefusesTheSaveAndLeavesTheFileWholeWhateverHoldsIt) {
  TempPrefix prefix;
  ASSERT_TRUE(CreateDirectory("C:\\data"));
  const std::string folder = prefix.host("C:\\data");
  testing_support::SmallDisk disk(folder, 256 * 1024);
  if (!disk.why().empty()) GTEST_SKIP() << disk.why();
  const std::string old = "<root><ClientName>Old</ClientName>" + std::string(2000, ' ') + "</root>";
  const struct {
    const char* what;
    DWORD access, share;  // of the other process's handle; 0: none
  } cases[] = {
      {"no other handle", 0, 0},
      {"a reader that does not share deleting", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"a reader sharing deleting", GENERIC_READ, kShareAll},
  };
  childproc::Child holder("holder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(kFile, old));
    std::string h;
    if (c.access) {
      h = holder.Call({"open", kFile, std::to_string(c.access), std::to_string(c.share)});
      ASSERT_NE(h[0], 'E') << h;
    }
    disk.Fill();
    EXPECT_FALSE(WriteFileBytes(kFile, "<root>" + std::string(64 * 1024, 'n') + "</root>"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    const std::string now = Read(kFile);
    EXPECT_TRUE(now == old) << "a file of " << now.size() << " bytes";
    if (c.access) {
      EXPECT_EQ(holder.Call({"read", h}), old.substr(0, 16));
      EXPECT_EQ(holder.Call({"close", h}), "ok");
    }
    disk.Empty();
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
  }
}
