#include "win/locks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace win {

namespace {

// The share state lives at kShareBase and above; byte-range locks are kept below it.
constexpr std::int64_t kShareBase = std::int64_t{1} << 62;
constexpr std::int64_t kHasRead = kShareBase + 0;
constexpr std::int64_t kHasWrite = kShareBase + 1;
constexpr std::int64_t kDenyRead = kShareBase + 2;
constexpr std::int64_t kDenyWrite = kShareBase + 3;
constexpr std::int64_t kOpenMutex = kShareBase + 4;
constexpr std::int64_t kDenyDelete = kShareBase + 5;
// Writes under way claim a shadow of their range (read locks from kWriteShadow on), so that a new
// lock waits until a write that checked the range before the lock was taken has landed.
constexpr std::int64_t kWriteShadow = kShareBase + (std::int64_t{1} << 40);
constexpr std::int64_t kHostLimit = INT64_MAX;

constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kFileReadData = 0x1;
constexpr DWORD kFileWriteData = 0x2;
constexpr DWORD kFileAppendData = 0x4;

struct Range {
  QWORD offset = 0;
  QWORD length = 0;
  bool exclusive = false;
};

struct FdState {
  int lockFd = -1;      // the descriptor whose open file description carries this handle's locks
  int companion = -1;   // own descriptor when the handle's is not open for reading and writing
  std::uint64_t fileBit = 0;  // the file's place in the map of files ever locked
  uid_t owner = 0;            // the file's owner, whose map holds the bit
  bool regular = false;
  bool local = false;         // on a file system of this machine alone
  std::vector<Range> ranges;
};

// Files that some process has ever locked a byte range of: one bit per file (by device and inode,
// hashed) in shared memory, one map per account that owns files. A process sets the bit in the map
// of the file's owner before it takes its first lock. The map is trusted only where every process
// that can open the file also sees it: a file on a local file system that no account but its owner
// can open (root, which can open any file, marks the owner's map as well). Every other file is
// probed on every transfer: another account's process, or a process on another machine sharing the
// folder, marks no map of this machine's owner.
constexpr std::size_t kEverLockedBytes = 1 << 16;

std::atomic<unsigned char>* OpenEverLockedMap(uid_t owner) {
  std::string name = "/kitra-locked-files-" + std::to_string(owner);
  const bool root = geteuid() == 0;
  if (!root && owner != geteuid()) {
    // Another account's map: only to mark it, when its owner let this account write it.
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    void* p = mmap(nullptr, kEverLockedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    struct stat st {};
    bool whole = fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kEverLockedBytes);
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    if (!whole) {
      munmap(p, kEverLockedBytes);
      return nullptr;
    }
    return static_cast<std::atomic<unsigned char>*>(p);
  }
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  // Root makes the map its owner's; a map some other account made is not trusted.
  if (ok && root && st.st_uid != owner) ok = fchown(fd, owner, static_cast<gid_t>(-1)) == 0 && fstat(fd, &st) == 0;
  ok = ok && st.st_uid == owner && (st.st_mode & 022) == 0;
  if (ok && st.st_size < static_cast<off_t>(kEverLockedBytes)) ok = ftruncate(fd, static_cast<off_t>(kEverLockedBytes)) == 0;
  if (!ok) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, kEverLockedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<std::atomic<unsigned char>*>(p);
}

// The map of an owner's files (held g_mutex); null when it cannot be had.
std::atomic<unsigned char>* EverLockedMap(uid_t owner) {
  static std::map<uid_t, std::atomic<unsigned char>*> maps;
  auto it = maps.find(owner);
  if (it == maps.end()) it = maps.emplace(owner, OpenEverLockedMap(owner)).first;
  return it->second;
}

std::uint64_t FileBit(const struct stat& st) {
  std::uint64_t h = static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(st.st_ino);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h % (kEverLockedBytes * 8);
}

// File systems whose locks and files no other machine shares.
bool LocalFileSystem(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<std::uint64_t>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlay
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

// Only its owner (and root) can open the file: no access for group or others, which with access
// control lists also means no named user or group has any (their mask is the group bits).
bool OwnerOnly(const struct stat& st) { return (st.st_mode & 077) == 0; }

void MarkEverLocked(const FdState& st) {
  if (auto* map = EverLockedMap(st.owner))
    map[st.fileBit / 8].fetch_or(static_cast<unsigned char>(1u << (st.fileBit % 8)), std::memory_order_seq_cst);
}

// False only when no process can hold a lock on the file.
bool MayBeLocked(int fd, const FdState& st) {
  if (!st.regular || !st.local) return true;
  struct stat now {};
  if (fstat(fd, &now) != 0 || !OwnerOnly(now) || now.st_uid != st.owner) return true;
  auto* map = EverLockedMap(st.owner);
  if (!map) return true;
  return (map[st.fileBit / 8].load(std::memory_order_seq_cst) >> (st.fileBit % 8)) & 1u;
}

std::mutex g_mutex;
std::map<int, FdState> g_states;

// The host range of a Windows range: clipped below the share state.
bool HostRange(QWORD offset, QWORD length, std::int64_t* start, std::int64_t* len) {
  if (offset >= static_cast<QWORD>(kShareBase) || length == 0) return false;
  QWORD end = offset + length;
  if (end < offset || end > static_cast<QWORD>(kShareBase)) end = static_cast<QWORD>(kShareBase);
  *start = static_cast<std::int64_t>(offset);
  *len = static_cast<std::int64_t>(end - offset);
  return true;
}

// The shadow of a host range; ranges too far out share the last byte.
void ShadowRange(std::int64_t start, std::int64_t len, std::int64_t* shadowStart, std::int64_t* shadowLen) {
  constexpr std::int64_t room = kHostLimit - kWriteShadow;
  const std::int64_t s = std::min(start, room - 1);
  *shadowStart = kWriteShadow + s;
  *shadowLen = std::max<std::int64_t>(1, std::min(len, room - s));
}

bool Overlaps(const Range& r, QWORD offset, QWORD length) {
  QWORD rEnd = r.offset + r.length < r.offset ? ~QWORD{0} : r.offset + r.length;
  QWORD end = offset + length < offset ? ~QWORD{0} : offset + length;
  return r.offset < end && offset < rEnd;
}

int SetLock(int fd, short type, std::int64_t start, std::int64_t len, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  int r;
  do {
    r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// True when another open file description holds a lock that conflicts with a lock of this type.
bool Conflicts(int fd, short type, std::int64_t start, std::int64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Registers a descriptor (holding g_mutex): its lock descriptor is the descriptor itself when it is
// open for reading and writing, else a second descriptor of the same file.
FdState& StateFor(int fd) {
  auto it = g_states.find(fd);
  if (it != g_states.end()) return it->second;
  FdState st;
  int flags = fcntl(fd, F_GETFL);
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  st.regular = regular;
  if (regular) {
    st.fileBit = FileBit(info);
    st.owner = info.st_uid;
    st.local = LocalFileSystem(fd);
  }
  if (!regular || (flags >= 0 && (flags & O_ACCMODE) == O_RDWR)) {  // devices and pipes: their own
    st.lockFd = fd;
  } else {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int c = open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (c < 0) c = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (c < 0) c = open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    st.companion = c;
    st.lockFd = c >= 0 ? c : fd;
  }
  return g_states.emplace(fd, std::move(st)).first->second;
}

DWORD LockError(int err) {
  if (err == EAGAIN || err == EACCES || err == EDEADLK) return ERROR_LOCK_VIOLATION;
  if (err == EBADF) return ERROR_ACCESS_DENIED;
  return ErrorFromErrno(err);
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

BOOL DoLock(HANDLE h, DWORD flags, QWORD offset, QWORD bytes) {
  int fd = HostDescriptor(h);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  bool exclusive = (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
  bool wait = (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0;
  std::unique_lock<std::mutex> guard(g_mutex);
  FdState& st = StateFor(fd);
  for (const Range& r : st.ranges)
    if (Overlaps(r, offset, bytes) && (exclusive || r.exclusive)) return Fail(ERROR_LOCK_VIOLATION);
  std::int64_t start, len;
  if (HostRange(offset, bytes, &start, &len)) {
    MarkEverLocked(st);
    int lockFd = st.lockFd;
    int err;
    if (wait) {
      guard.unlock();  // others may need the table while this one waits
      err = SetLock(lockFd, exclusive ? F_WRLCK : F_RDLCK, start, len, true);
      guard.lock();
      auto it = g_states.find(fd);
      if (it == g_states.end()) return Fail(ERROR_INVALID_HANDLE);
      if (err == 0) it->second.ranges.push_back({offset, bytes, exclusive});
    } else {
      err = SetLock(lockFd, exclusive ? F_WRLCK : F_RDLCK, start, len, false);
      if (err == 0) st.ranges.push_back({offset, bytes, exclusive});
    }
    if (err != 0) return Fail(LockError(err));
    // Writes that passed their check before this lock existed land before it is reported taken.
    guard.unlock();
    std::int64_t shadowStart, shadowLen;
    ShadowRange(start, len, &shadowStart, &shadowLen);
    if (SetLock(lockFd, F_WRLCK, shadowStart, shadowLen, true) == 0) SetLock(lockFd, F_UNLCK, shadowStart, shadowLen, false);
  } else {
    st.ranges.push_back({offset, bytes, exclusive});
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DoUnlock(HANDLE h, QWORD offset, QWORD bytes) {
  int fd = HostDescriptor(h);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_states.find(fd);
  if (it == g_states.end()) return Fail(ERROR_NOT_LOCKED);
  FdState& st = it->second;
  size_t i = 0;
  while (i < st.ranges.size() && !(st.ranges[i].offset == offset && st.ranges[i].length == bytes)) ++i;
  if (i == st.ranges.size()) return Fail(ERROR_NOT_LOCKED);
  st.ranges.erase(st.ranges.begin() + static_cast<std::ptrdiff_t>(i));
  std::int64_t start, len;
  if (HostRange(offset, bytes, &start, &len)) {
    int err = SetLock(st.lockFd, F_UNLCK, start, len, false);
    if (err != 0) return Fail(LockError(err));
    // Locks of one description merge; give back what other locks of this handle still cover.
    for (const Range& r : st.ranges) {
      std::int64_t rs, rl;
      if (Overlaps(r, offset, bytes) && HostRange(r.offset, r.length, &rs, &rl))
        SetLock(st.lockFd, r.exclusive ? F_WRLCK : F_RDLCK, rs, rl, false);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

QWORD Join(DWORD low, DWORD high) { return (static_cast<QWORD>(high) << 32) | low; }

}  // namespace

BOOL LockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  return DoLock(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, Join(offsetLow, offsetHigh),
                Join(bytesLow, bytesHigh));
}

BOOL UnlockFile(HANDLE h, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  return DoUnlock(h, Join(offsetLow, offsetHigh), Join(bytesLow, bytesHigh));
}

BOOL LockFileEx(HANDLE h, DWORD flags, QWORD offset, QWORD bytes) { return DoLock(h, flags, offset, bytes); }

BOOL UnlockFileEx(HANDLE h, QWORD offset, QWORD bytes) { return DoUnlock(h, offset, bytes); }

namespace filelocks {

DWORD OnOpen(int fd, DWORD access, DWORD shareMode) {
  if (fd < 0) return 0;
  bool read = (access & (GENERIC_READ | kGenericAll | kFileReadData)) != 0;
  bool write = (access & (GENERIC_WRITE | kGenericAll | kFileWriteData | kFileAppendData)) != 0;
  bool denyRead = (shareMode & FILE_SHARE_READ) == 0;
  bool denyWrite = (shareMode & FILE_SHARE_WRITE) == 0;
  bool denyDelete = (shareMode & FILE_SHARE_DELETE) == 0;

  std::lock_guard<std::mutex> guard(g_mutex);
  auto old = g_states.find(fd);  // a reused descriptor number starts afresh
  if (old != g_states.end()) {
    if (old->second.companion >= 0) close(old->second.companion);
    g_states.erase(old);
  }
  FdState& st = StateFor(fd);
  int lfd = st.lockFd;
  // Opens of one file are serialised across processes while they test and take their marks.
  bool serialised = SetLock(lfd, F_WRLCK, kOpenMutex, 1, true) == 0;
  DWORD result = 0;
  if ((read && Conflicts(lfd, F_WRLCK, kDenyRead, 1)) || (write && Conflicts(lfd, F_WRLCK, kDenyWrite, 1)) ||
      (denyRead && Conflicts(lfd, F_WRLCK, kHasRead, 1)) || (denyWrite && Conflicts(lfd, F_WRLCK, kHasWrite, 1))) {
    result = ERROR_SHARING_VIOLATION;
  } else {
    if (read) SetLock(lfd, F_RDLCK, kHasRead, 1, false);
    if (write) SetLock(lfd, F_RDLCK, kHasWrite, 1, false);
    if (denyRead) SetLock(lfd, F_RDLCK, kDenyRead, 1, false);
    if (denyWrite) SetLock(lfd, F_RDLCK, kDenyWrite, 1, false);
    if (denyDelete) SetLock(lfd, F_RDLCK, kDenyDelete, 1, false);
  }
  if (serialised) SetLock(lfd, F_UNLCK, kOpenMutex, 1, false);
  if (result != 0) {
    if (st.companion >= 0) close(st.companion);
    g_states.erase(fd);
  }
  return result;
}

DWORD CheckTransfer(int fd, QWORD length, bool write, WriteClaim* claim) {
  if (fd < 0 || length == 0) return 0;
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_states.find(fd);
  // A file never locked needs neither test nor claim (the first lock of a file can race a write
  // that began before it).
  if (it != g_states.end() && !MayBeLocked(fd, it->second)) return 0;
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return 0;
  std::int64_t start, len;
  if (!HostRange(static_cast<QWORD>(pos), length, &start, &len)) return 0;
  int lfd = fd;
  if (it != g_states.end()) {
    lfd = it->second.lockFd;
    if (write)
      for (const Range& r : it->second.ranges)
        if (!r.exclusive && Overlaps(r, static_cast<QWORD>(pos), length)) return ERROR_LOCK_VIOLATION;
  }
  if (write && claim) {
    // The claim comes before the test: a lock taken after the test waits for the write.
    std::int64_t shadowStart, shadowLen;
    ShadowRange(start, len, &shadowStart, &shadowLen);
    if (SetLock(lfd, F_RDLCK, shadowStart, shadowLen, true) == 0) {
      claim->fd = lfd;
      claim->start = shadowStart;
      claim->length = shadowLen;
    }
  }
  if (!Conflicts(lfd, write ? F_WRLCK : F_RDLCK, start, len)) return 0;
  if (claim) claim->Release();
  return ERROR_LOCK_VIOLATION;
}

void WriteClaim::Release() {
  if (fd >= 0) SetLock(fd, F_UNLCK, start, length, false);
  fd = -1;
}

DWORD PathGuard::Take(const char* hostPath, DWORD access, bool followLink, int ownFd) {
  Release();
  fd_ = open(hostPath, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd_ < 0) fd_ = open(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd_ < 0) return 0;  // a link itself, or nothing to guard: the operation reports its own error
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Release();
    return 0;
  }
  if (ownFd >= 0) {
    // A description's own locks never conflict with a test through it: the caller's handle is
    // left out by testing through its lock descriptor, when it is open on this very file.
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_states.find(ownFd);
    struct stat own {};
    if (it != g_states.end() && fstat(it->second.lockFd, &own) == 0 && own.st_dev == st.st_dev &&
        own.st_ino == st.st_ino)
      probe_ = it->second.lockFd;
  }
  mutex_ = SetLock(fd_, F_WRLCK, kOpenMutex, 1, true) == 0;
  const bool denied = ((access & DELETE) && Conflicts(probe(), F_WRLCK, kDenyDelete, 1)) ||
                      ((access & GENERIC_WRITE) && Conflicts(probe(), F_WRLCK, kDenyWrite, 1));
  return denied ? ERROR_SHARING_VIOLATION : 0;
}

bool PathGuard::HeldForWriting() const { return fd_ >= 0 && Conflicts(probe(), F_WRLCK, kHasWrite, 1); }

bool PathGuard::HeldWithoutDeleteShare() const { return fd_ >= 0 && Conflicts(probe(), F_WRLCK, kDenyDelete, 1); }

bool PathGuard::RangeLocked(QWORD length) const {
  std::int64_t start, len;
  return fd_ >= 0 && HostRange(0, length, &start, &len) && Conflicts(probe(), F_WRLCK, start, len);
}

void PathGuard::Release() {
  probe_ = -1;
  if (fd_ < 0) return;
  if (mutex_) SetLock(fd_, F_UNLCK, kOpenMutex, 1, false);
  close(fd_);
  fd_ = -1;
  mutex_ = false;
}

void OnClose(int fd) {
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_states.find(fd);
  if (it == g_states.end()) return;
  if (it->second.companion >= 0) close(it->second.companion);
  g_states.erase(it);
}

}  // namespace filelocks
}  // namespace win
