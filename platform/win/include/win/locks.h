// Byte-range locks and share modes of Win32 file handles.
//
// Locks and share modes belong to the handle, as on Windows, and vanish when it is closed or its
// process ends: they are open-file-description locks of the host. An exclusive lock denies every
// other handle (of any process, this one included) reading and writing the range; a shared lock
// denies everybody writing it. ReadFile and WriteFile over a range that another handle has locked
// fail with ERROR_LOCK_VIOLATION (33). CreateFile fails with ERROR_SHARING_VIOLATION (32) when the
// access it asks for is denied by the share mode of a handle already open on the file, or when its
// own share mode denies the access of such a handle. DeleteFile and MoveFile of a file that a handle
// holds without FILE_SHARE_DELETE, and CopyFile onto and SetFileAttributes of a file that a handle
// holds without FILE_SHARE_WRITE, fail with ERROR_SHARING_VIOLATION. The share state is kept as
// locks on a reserved range far beyond any real data (from 2^62), so it is seen by every process.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "win/files.h"
#include "win/types.h"

namespace win {

constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x1;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x2;
constexpr DWORD DELETE = 0x00010000u;

// Exclusive lock that fails at once (ERROR_LOCK_VIOLATION) when any part of the range is locked,
// also by this handle. Ranges past the end of the file may be locked.
BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
// Removes a lock taken with exactly this offset and length (ERROR_NOT_LOCKED otherwise).
BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
// LockFileEx with the offset and length as numbers (no overlapped structure): shared unless
// LOCKFILE_EXCLUSIVE_LOCK, waiting unless LOCKFILE_FAIL_IMMEDIATELY. A request that overlaps a
// lock of this handle that it could never get fails with ERROR_LOCK_VIOLATION instead of waiting.
BOOL LockFileEx(HANDLE h, DWORD flags, QWORD offset, QWORD bytes);
BOOL UnlockFileEx(HANDLE h, QWORD offset, QWORD bytes);

// Hooks of the file layer (platform code only) -------------------------------------------------
namespace filelocks {

// After the host file of a new handle is open and before it is truncated or used: registers the
// descriptor and takes its share state. Returns 0, or ERROR_SHARING_VIOLATION (the caller then
// closes the descriptor and fails the open with it).
DWORD OnOpen(int fd, DWORD access, DWORD shareMode);
// A write's claim on its range, held from its lock test until the data is written: a lock taken
// meanwhile by another handle is reported taken only once the write has landed, as when the test
// and the write were one step. Released by its destructor (no table lookup, so no wait).
struct WriteClaim {
  int fd = -1;
  std::int64_t start = 0, length = 0;
  void Release();
  ~WriteClaim() { Release(); }
};
// Before a read or write of length bytes at the descriptor's current position: 0, or
// ERROR_LOCK_VIOLATION when another handle's lock forbids it. A write passes a claim to hold
// until it is done.
DWORD CheckTransfer(int fd, QWORD length, bool write, WriteClaim* claim = nullptr);
// Before the descriptor is closed: forgets its locks and share state.
void OnClose(int fd);

// A path operation's view of the handles open on a file: Take (with the host path) holds the file's
// open guard, so that no handle opens on it until Release or the destructor, and returns
// ERROR_SHARING_VIOLATION when a handle open on it denies the access (DELETE for a delete or a
// rename, GENERIC_WRITE for a write of its data or attributes), else 0. followLink false guards the
// link itself (nothing: a link holds no handles) when the path is a symbolic link. ownFd, a
// descriptor of the caller's own handle on the file, makes that handle's holds not count.
class PathGuard {
 public:
  PathGuard() = default;
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;
  ~PathGuard() { Release(); }
  DWORD Take(const char* hostPath, DWORD access, bool followLink, int ownFd = -1);
  void Release();
  // With the guard taken on a file: whether a handle has it open for writing, whether a handle open
  // on it does not share deleting (so that the file cannot be renamed over without moving its holds
  // off the path), and whether another handle has locked a byte of its first length bytes.
  bool HeldForWriting() const;
  bool HeldWithoutDeleteShare() const;
  bool RangeLocked(QWORD length) const;

 private:
  int probe() const { return probe_ >= 0 ? probe_ : fd_; }
  int fd_ = -1;
  int probe_ = -1;  // the descriptor other handles' holds are tested through
  bool mutex_ = false;
};

// Saves that rename a temporary file over their file (whole-file saves, the hosts' documents) name it
// ".~kz<pid>-<n>-<random>.tmp" in the file's folder. Sweep removes those of ended processes that
// no handle holds from a host folder.
inline constexpr std::string_view kSaveTempPrefix = ".~kz";
void SweepDeadSaveTemps(const std::string& dir);

}  // namespace filelocks
}  // namespace win
