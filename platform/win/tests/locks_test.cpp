#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "child_process.h"
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include "testing/temp_prefix.h"
#include "testing/second_account.h"
#include "win/files.h"
#include "win/locks.h"

using testing_support::TempPrefix;
using namespace win;

namespace {

const char* const kFile = "C:\\shared.dat";
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A copy of this program that opens, locks and closes files on command.
const bool kServes = childproc::ServeIfChild("locks", [](const childproc::Args& a) -> std::string {
  if (a[0] == "open") {
    HANDLE h = CreateFile(a[1], static_cast<DWORD>(std::stoul(a[2])), static_cast<DWORD>(std::stoul(a[3])), OPEN_EXISTING);
    return h == INVALID_HANDLE_VALUE ? "E" + std::to_string(GetLastError()) : std::to_string(h);
  }
  if (a[0] == "lock") return LockFile(std::stoll(a[1]), std::stoul(a[2]), 0, std::stoul(a[3]), 0) ? "ok" : "E" + std::to_string(GetLastError());
  if (a[0] == "close") return CloseHandle(std::stoll(a[1])) ? "ok" : "E";
  if (a[0] == "write" || a[0] == "read") {
    char buf[64] = {};
    DWORD done = 0;
    HANDLE h = std::stoll(a[1]);
    SetFilePointer(h, std::stoll(a[2]), FILE_BEGIN);
    DWORD n = static_cast<DWORD>(std::stoul(a[3]));
    bool ok = a[0] == "write" ? WriteFile(h, buf, n, &done) : ReadFile(h, buf, n, &done);
    return std::to_string(ok ? 0 : GetLastError());
  }
  // Runs as another account from here on.
  if (a[0] == "become") {
    uid_t uid = static_cast<uid_t>(std::stoul(a[1]));
    gid_t gid = static_cast<gid_t>(std::stoul(a[2]));
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? "ok" : "E" + std::to_string(errno);
  }
  return "?";
});

// Reads n bytes at offset: the error code, 0 on success.
DWORD ReadAt(HANDLE h, std::int64_t offset, DWORD n) {
  char buf[64];
  DWORD got = 0;
  SetFilePointer(h, offset, FILE_BEGIN);
  return ReadFile(h, buf, n, &got) ? 0 : GetLastError();
}

DWORD WriteAt(HANDLE h, std::int64_t offset, DWORD n) {
  char buf[64] = {};
  DWORD put = 0;
  SetFilePointer(h, offset, FILE_BEGIN);
  return WriteFile(h, buf, n, &put) ? 0 : GetLastError();
}

HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return CreateFile(kFile, access, share, disposition);
}

}  // namespace

class LocksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteFileBytes(kFile, std::string(1024, 'x'))); }
  TempPrefix prefix;
};

TEST_F(LocksTest, ExclusiveLockDeniesOtherHandlesOnly) {
  HANDLE a = Open(kRW, kShareAll), b = Open(kRW, kShareAll);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(a, 512, 0, 1, 0));
  EXPECT_EQ(ReadAt(a, 512, 1), 0u);  // own reads pass
  EXPECT_EQ(ReadAt(b, 512, 1), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(ReadAt(b, 0, 600), DWORD(ERROR_LOCK_VIOLATION));  // any overlap
  EXPECT_EQ(ReadAt(b, 513, 10), 0u);
  EXPECT_EQ(WriteAt(b, 500, 20), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(WriteAt(a, 500, 20), 0u);

  EXPECT_FALSE(LockFile(b, 512, 0, 1, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(LockFile(a, 512, 0, 1, 0));  // not even the same handle locks twice
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(LockFile(b, 1024, 0, 1, 0));  // past the end of the file
  EXPECT_TRUE(LockFile(a, 513, 0, 1, 0));   // next to the first

  EXPECT_FALSE(UnlockFile(a, 512, 0, 2, 0));  // unlocks exactly what was locked
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  EXPECT_TRUE(UnlockFile(a, 512, 0, 1, 0));
  EXPECT_EQ(ReadAt(b, 512, 1), 0u);
  EXPECT_EQ(ReadAt(b, 513, 1), DWORD(ERROR_LOCK_VIOLATION));  // the neighbour is still held

  CloseHandle(a);  // closing releases everything
  EXPECT_EQ(ReadAt(b, 513, 1), 0u);
  CloseHandle(b);
}

TEST_F(LocksTest, SharedLocksDenyWritingToEverybody) {
  HANDLE a = Open(kRW, kShareAll), b = Open(kRW, kShareAll);
  ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 10));
  ASSERT_TRUE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 5, 10));
  EXPECT_FALSE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1));
  EXPECT_EQ(ReadAt(b, 0, 4), 0u);
  EXPECT_EQ(WriteAt(a, 0, 1), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(WriteAt(b, 0, 1), DWORD(ERROR_LOCK_VIOLATION));
  // Overlapping shared locks of one handle: taking one away leaves the other whole.
  ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 5, 10));
  ASSERT_TRUE(UnlockFileEx(a, 0, 10));
  ASSERT_TRUE(UnlockFileEx(b, 5, 10));
  EXPECT_EQ(WriteAt(b, 7, 1), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(WriteAt(b, 2, 1), 0u);
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(LocksTest, ShareModes) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  } cases[] = {
      {kRW, FILE_SHARE_READ, GENERIC_READ, kShareAll, true},
      {kRW, FILE_SHARE_READ, kRW, kShareAll, false},             // writing denied
      {GENERIC_READ, 0, GENERIC_READ, kShareAll, false},         // reading denied
      {GENERIC_READ, kShareAll, kRW, FILE_SHARE_READ, true},     // nobody writes yet
      {GENERIC_READ, kShareAll, GENERIC_READ, FILE_SHARE_WRITE, false},  // would deny a reader
      {GENERIC_WRITE, kShareAll, GENERIC_READ, FILE_SHARE_READ, false},  // would deny a writer
      {kRW, kShareAll, kRW, kShareAll, true},
  };
  for (const Case& c : cases) {
    HANDLE first = Open(c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open(c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << c.firstAccess << "/" << c.firstShare << " then "
                                                        << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    else
      CloseHandle(second);
    CloseHandle(first);
    HANDLE again = Open(c.secondAccess, c.secondShare);  // the first handle's state went with it
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }

  // A refused creation does not empty the file.
  HANDLE holder = Open(kRW, FILE_SHARE_READ);
  EXPECT_EQ(Open(GENERIC_WRITE, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(kFile), 1024);
  CloseHandle(holder);
}

TEST_F(LocksTest, LocksAndShareModesAcrossProcesses) {
  childproc::Child child("locks");
  std::string h = child.Call({"open", kFile, std::to_string(kRW), std::to_string(FILE_SHARE_READ)});
  ASSERT_NE(h[0], 'E') << h;
  EXPECT_EQ(Open(kRW, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  HANDLE reader = Open(GENERIC_READ, kShareAll);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAt(reader, 0, 1), 0u);  // read before any process locked the file ...
  ASSERT_EQ(child.Call({"lock", h, "0", "1"}), "ok");  // ... and after another one did
  EXPECT_EQ(ReadAt(reader, 0, 1), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(ReadAt(reader, 1, 1), 0u);
  // Our own share mode denies the child's writing.
  HANDLE denier = Open(GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(denier, INVALID_HANDLE_VALUE);  // the child writes
  EXPECT_EQ(child.Call({"open", kFile, std::to_string(GENERIC_READ), std::to_string(FILE_SHARE_READ)}), "E32");

  child.Kill();  // a process that ends leaves no locks and no share state behind
  EXPECT_EQ(ReadAt(reader, 0, 1), 0u);
  HANDLE writer = Open(kRW, FILE_SHARE_READ);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  CloseHandle(reader);
}

// A write that passed its lock test just before another handle took the lock lands before the lock
// is reported taken, never over what the lock holder writes next.
TEST_F(LocksTest, AWriteUnderWayNeverLandsAfterTheLockHoldersOwnWrite) {
  HANDLE holder = Open(kRW, kShareAll), other = Open(kRW, kShareAll);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) WriteAt(other, 0, 64);  // zeros, refused while the range is held
  });
  const std::string mine(64, 'L');
  int lost = 0;
  for (int round = 0; round < 2000 && lost == 0; ++round) {
    ASSERT_TRUE(LockFile(holder, 0, 0, 64, 0));
    DWORD n = 0;
    SetFilePointer(holder, 0, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(holder, mine.data(), 64, &n));
    std::this_thread::yield();
    char back[64];
    SetFilePointer(holder, 0, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(holder, back, 64, &n));
    if (std::string(back, 64) != mine) ++lost;
    ASSERT_TRUE(UnlockFile(holder, 0, 0, 64, 0));
  }
  stop = true;
  writer.join();
  EXPECT_EQ(lost, 0) << "a refused write overwrote the lock holder's data";
  CloseHandle(holder);
  CloseHandle(other);
}

// Locks hold between processes of two accounts on a file in a folder both can open, whichever of
// them locks, also on a file that only one account can open, which root locks.
TEST_F(LocksTest, LocksHoldBetweenProcessesOfTwoAccounts) {
  uid_t peer = 0;
  gid_t peerGroup = 0;
  std::string why = testing_support::SecondAccount(&peer, &peerGroup);
  if (!why.empty()) GTEST_SKIP() << why;
  namespace fs = std::filesystem;
  // The other account reaches the prefix's drive C: and a folder that both share.
  const fs::path top = fs::path(prefix.dir()).lexically_normal();
  for (fs::path p = fs::path(prefix.host("C:\\")).lexically_normal(); p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) continue;
    if (p.string().size() >= top.string().size()) {
      ASSERT_EQ(chmod(p.c_str(), st.st_mode | 0711), 0) << p;
    } else if ((st.st_mode & 01) == 0) {
      GTEST_SKIP() << p << " is closed to other accounts";
    }
  }
  ASSERT_TRUE(CreateDirectory("C:\\Shared"));
  ASSERT_EQ(chmod(prefix.host("C:\\Shared").c_str(), 0777), 0);
  const struct {
    const char* what;
    bool peerOwns;    // the file belongs to the other account (else to root)
    mode_t mode;
    bool rootLocks;   // root locks and the other account writes, or the other way round
  } cases[] = {
      {"shared file, root locks", false, 0666, true},
      {"shared file, the other account locks", false, 0666, false},
      {"the other account's own file, root locks", true, 0600, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file each time: no process has locked it yet.
    const std::string file = "C:\\Shared\\ledger" + std::to_string(++n) + ".dat";
    ASSERT_TRUE(WriteFileBytes(file, std::string(1024, 'x')));
    const std::string host = prefix.host(file);
    ASSERT_EQ(chmod(host.c_str(), c.mode), 0);
    if (c.peerOwns) {
      ASSERT_EQ(chown(host.c_str(), peer, peerGroup), 0);
    }
    childproc::Child other("locks");
    ASSERT_EQ(other.Call({"become", std::to_string(peer), std::to_string(peerGroup)}), "ok");
    std::string h = other.Call({"open", file, std::to_string(kRW), std::to_string(kShareAll)});
    ASSERT_NE(h[0], 'E') << h;
    HANDLE mine = CreateFile(file, kRW, kShareAll, OPEN_EXISTING);
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    if (c.rootLocks) {
      ASSERT_TRUE(LockFile(mine, 0, 0, 10, 0));
      EXPECT_EQ(other.Call({"write", h, "0", "10"}), "33");
      EXPECT_EQ(other.Call({"read", h, "5", "1"}), "33");
      EXPECT_EQ(other.Call({"write", h, "10", "5"}), "0");
    } else {
      ASSERT_EQ(other.Call({"lock", h, "0", "10"}), "ok");
      EXPECT_EQ(WriteAt(mine, 0, 10), DWORD(ERROR_LOCK_VIOLATION));
      EXPECT_EQ(ReadAt(mine, 5, 1), DWORD(ERROR_LOCK_VIOLATION));
      EXPECT_EQ(WriteAt(mine, 10, 5), 0u);
    }
    CloseHandle(mine);
    EXPECT_EQ(other.Call({"close", h}), "ok");
    std::string data;
    ASSERT_TRUE(ReadFileBytes(file, &data));
    EXPECT_EQ(data.substr(0, 10), std::string(10, 'x'));  // the locked bytes were not overwritten
  }
}
