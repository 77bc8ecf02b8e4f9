// Multi-user sign-in, lock-out and transaction files. Occupancy is carried by byte-range locks and
// share modes of file handles only, so it vanishes with the handle or its process.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kzmcommon/api.h"
#include "win/files.h"

extern "C" {
std::int32_t KZMAPI iBeginTrans(const char* fileName, const char* text, char* buffer, std::int32_t bufferSize);
std::int32_t KZMAPI iCountUsers(const char* fileName);
std::int32_t KZMAPI iEndTrans(const char* fileName);
std::int32_t KZMAPI iLockOutUsers(const char* fileName, const char* text, char* buffer, std::int32_t bufferSize);
std::int32_t KZMAPI iLockUser(const char* fileName, char* buffer, std::int32_t bufferSize);
std::int32_t KZMAPI iIsInTrans(const char* fileName, char* buffer, std::int32_t bufferSize);
std::int32_t KZMAPI iIsVersion7AtLoginPrompt(const char* fileName);
std::int32_t KZMAPI iPermitUsers(const char* fileName);
void KZMAPI SignInUser(const char* fileName, const char* text);
std::int32_t KZMAPI SignInUserReadInit(const char* fileName);
void KZMAPI SignInUserReadNext(const char* fileName, char* buffer, std::int32_t bufferSize);
std::int32_t KZMAPI TestMultiUserOff(const char* fileName);
std::int32_t KZMAPI TestMultiUserOn(const char* fileName);
std::int32_t KZMAPI UnlockUser(const char* fileName);
}

namespace kzmcommon {

constexpr std::int64_t kUserRecord = 512;
constexpr std::int64_t kUserFileLimit = 51200;  // 100 records
constexpr unsigned char kStateOpen = 0x12;
constexpr unsigned char kStateLockedOut = 0x17;
constexpr unsigned char kSlotByte = 0x03;
constexpr std::int32_t kStaleLockOut = -32766;
// Held by a lock-out attempt from before it takes byte 0 until it has decided, far beyond any
// record: a sign-in that finds byte 0 locked waits for it before taking that for a lock-out.
constexpr std::int64_t kDecisionByte = 0x7fffffff;

// A file object: an open handle and its path, and the user/transaction state.
class MultiUserFile {
 public:
  // The four ways the files are opened: A shared read/write, B as A but created first,
  // C read/write denying writing to others, D read-only shared.
  enum Mode { kShared, kCreate, kDenyWrite, kPeek };

  MultiUserFile() = default;
  ~MultiUserFile();
  MultiUserFile(const MultiUserFile&) = delete;
  MultiUserFile& operator=(const MultiUserFile&) = delete;

  // 0, or the Win32 error of the open.
  std::uint32_t Open(const std::string& path, Mode mode);
  bool isOpen() const { return handle_ != win::INVALID_HANDLE_VALUE; }
  // false with the Win32 error in lastError().
  bool Close();
  bool Seek(std::int64_t offset);
  bool Read(void* buffer, std::uint32_t bytes, std::uint32_t* got = nullptr);
  bool Write(const void* buffer, std::uint32_t bytes);
  bool Flush();
  bool Length(std::int64_t* length);
  bool SetLength(std::int64_t length);
  bool Lock(std::int64_t offset, std::int64_t bytes);
  bool Unlock(std::int64_t offset, std::int64_t bytes);
  // A lock of one byte that waits until it can be had (shared or exclusive).
  bool WaitLock(std::int64_t offset, bool exclusive);
  std::uint32_t lastError() const { return lastError_; }
  const std::string& path() const { return path_; }

  std::int32_t slotHeld = 0;
  std::int32_t lockedOut = 0;
  std::int32_t testMode = 0;
  std::int32_t ownSlot = -1;
  std::int32_t readCursor = -1;
  std::string name;

 private:
  bool Failed();
  win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
  std::string path_;
  std::uint32_t lastError_ = 0;
};

// The library's application object: the open multi-user files of this process.
class CommonLibApp {
 public:
  std::vector<std::unique_ptr<MultiUserFile>> openFiles;
  // The first object whose name equals the file name without regard to case; index -1 when none.
  MultiUserFile* FindOpenFile(std::string_view fileName, int* index = nullptr);
  void Remove(MultiUserFile* file);
};
CommonLibApp& TheCommonLibApp();

}  // namespace kzmcommon
