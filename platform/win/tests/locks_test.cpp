#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "child_process.h"
#include "testing/temp_prefix.h"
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
