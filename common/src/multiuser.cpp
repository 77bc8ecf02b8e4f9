// Multi-user sign-in, lock-out and transaction files.
#include "kzmcommon/multiuser.h"

#include <algorithm>
#include <cstring>

#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"
#include "win/locks.h"

namespace kzmcommon {

// File object ------------------------------------------------------------------------------------

MultiUserFile::~MultiUserFile() {
  // Closing the handle also releases every lock held through it.
  if (isOpen()) Close();
}

// The stored error is never 0 on failure, because a missing system code becomes ERROR_GEN_FAILURE.
// It always returns false so callers can write "return Failed()".
bool MultiUserFile::Failed() {
  lastError_ = win::GetLastError();
  if (lastError_ == 0) lastError_ = static_cast<std::uint32_t>(win::ERROR_GEN_FAILURE);
  return false;
}

// Any handle already open is closed first. kDenyWrite lets other handles only read, so a second
// kDenyWrite or kShared open fails while it is held. kPeek asks only to read and shares both ways,
// so it still opens next to such a holder. Returns 0 or the error code.
std::uint32_t MultiUserFile::Open(const std::string& path, Mode mode) {
  if (isOpen()) Close();
  const win::DWORD readWrite = win::GENERIC_READ | win::GENERIC_WRITE;
  const win::DWORD shareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;
  switch (mode) {
    case kShared: handle_ = win::CreateFile(path, readWrite, shareAll, win::OPEN_EXISTING); break;
    // Created when missing; a file that another caller created a moment ago is kept.
    case kCreate: handle_ = win::CreateFile(path, readWrite, shareAll, win::OPEN_ALWAYS); break;
    case kDenyWrite: handle_ = win::CreateFile(path, readWrite, win::FILE_SHARE_READ, win::OPEN_EXISTING); break;
    case kPeek: handle_ = win::CreateFile(path, win::GENERIC_READ, shareAll, win::OPEN_EXISTING); break;
  }
  if (!isOpen()) {
    Failed();
    return lastError_;
  }
  path_ = path;
  lastError_ = 0;
  return 0;
}

bool MultiUserFile::Close() {
  if (!isOpen()) return true;
  // The handle is marked closed before CloseHandle, so the object counts as closed even when
  // closing fails.
  win::HANDLE h = handle_;
  handle_ = win::INVALID_HANDLE_VALUE;
  return win::CloseHandle(h) ? true : Failed();
}

bool MultiUserFile::Seek(std::int64_t offset) {
  // Succeeds only when the new position equals the offset that was asked for.
  return win::SetFilePointer(handle_, offset, win::FILE_BEGIN) == offset ? true : Failed();
}

bool MultiUserFile::Read(void* buffer, std::uint32_t bytes, std::uint32_t* got) {
  win::DWORD n = 0;
  // A read that stops short at the end of the file still succeeds; got tells how many bytes came
  // back.
  bool ok = win::ReadFile(handle_, buffer, bytes, &n) != 0;
  if (got) *got = n;
  return ok ? true : Failed();
}

bool MultiUserFile::Write(const void* buffer, std::uint32_t bytes) {
  win::DWORD n = 0;
  if (!win::WriteFile(handle_, buffer, bytes, &n)) return Failed();
  // A write that stores fewer bytes than asked is reported as a full disk.
  if (n != bytes) {
    win::SetLastError(static_cast<win::DWORD>(win::ERROR_DISK_FULL));
    return Failed();
  }
  return true;
}

bool MultiUserFile::Flush() { return win::FlushFileBuffers(handle_) ? true : Failed(); }

bool MultiUserFile::Length(std::int64_t* length) {
  *length = win::GetFileSize(handle_);
  return *length >= 0 ? true : Failed();
}

bool MultiUserFile::SetLength(std::int64_t length) {
  // The file pointer is left at the new length, which is where the end of file is set.
  return Seek(length) && (win::SetEndOfFile(handle_) ? true : Failed());
}

bool MultiUserFile::Lock(std::int64_t offset, std::int64_t bytes) {
  // The offset and count are split into low and high 32-bit halves, e.g. offset 0x100000005 gives
  // 5 and 1. The lock does not wait and fails with a lock violation when another handle holds any
  // byte of the range.
  auto o = static_cast<std::uint64_t>(offset), b = static_cast<std::uint64_t>(bytes);
  return win::LockFile(handle_, static_cast<win::DWORD>(o), static_cast<win::DWORD>(o >> 32),
                       static_cast<win::DWORD>(b), static_cast<win::DWORD>(b >> 32))
             ? true
             : Failed();
}

bool MultiUserFile::Unlock(std::int64_t offset, std::int64_t bytes) {
  auto o = static_cast<std::uint64_t>(offset), b = static_cast<std::uint64_t>(bytes);
  return win::UnlockFile(handle_, static_cast<win::DWORD>(o), static_cast<win::DWORD>(o >> 32),
                         static_cast<win::DWORD>(b), static_cast<win::DWORD>(b >> 32))
             ? true
             : Failed();
}

bool MultiUserFile::WaitLock(std::int64_t offset, bool exclusive) {
  // Waits until the single byte at offset is granted. Shared holds can be taken together, and an
  // exclusive one waits for all of them.
  return win::LockFileEx(handle_, exclusive ? win::LOCKFILE_EXCLUSIVE_LOCK : 0, static_cast<win::QWORD>(offset), 1)
             ? true
             : Failed();
}

// Application object -------------------------------------------------------------------------------

MultiUserFile* CommonLibApp::FindOpenFile(std::string_view fileName, int* index) {
  // Names match case-insensitively in ASCII, and the first match in list order wins; index gets -1
  // when nothing matches.
  for (size_t i = 0; i < openFiles.size(); ++i)
    if (win::EqualAsciiNoCase(openFiles[i]->name, fileName)) {
      if (index) *index = static_cast<int>(i);
      return openFiles[i].get();
    }
  if (index) *index = -1;
  return nullptr;
}

void CommonLibApp::Remove(MultiUserFile* file) {
  // Erasing destroys the object, which closes its handle and releases its slot and lock-out; the
  // pointer is dangling afterwards.
  auto it = std::find_if(openFiles.begin(), openFiles.end(), [&](const auto& p) { return p.get() == file; });
  if (it != openFiles.end()) openFiles.erase(it);
}

CommonLibApp& TheCommonLibApp() {
  // One function-local instance holds the open files of every exported call.
  static CommonLibApp app;
  return app;
}

namespace {

// The stored error becomes a negative return value, e.g. 5 becomes -5.
std::int32_t Negated(const MultiUserFile& f) { return -static_cast<std::int32_t>(f.lastError()); }

bool FileExists(const std::string& path) { return win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES; }

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

int Capacity(std::int32_t bufferSize) { return bufferSize > 0 ? bufferSize : 0; }

void EmptyBuffer(char* buffer, std::int32_t bufferSize) {
  if (buffer && bufferSize > 0) buffer[0] = '\0';
}

// Reads up to count bytes at offset into the buffer and terminates it; false when the read fails.
bool ReadText(MultiUserFile& f, std::int64_t offset, char* buffer, int count) {
  // A null buffer or negative count counts as success with nothing read. Otherwise the buffer
  // needs room for count + 1 bytes, because the NUL goes after the bytes actually read.
  if (!buffer || count < 0) return true;
  buffer[0] = '\0';
  std::uint32_t got = 0;
  if (count > 0 && (!f.Seek(offset) || !f.Read(buffer, static_cast<std::uint32_t>(count), &got))) return false;
  buffer[got] = '\0';
  return true;
}

// The lock-out text of record 0: at most bufferSize - 1 and at most 511 bytes.
bool ReadLockOutText(MultiUserFile& f, char* buffer, std::int32_t bufferSize) {
  if (!buffer || bufferSize <= 0) return true;
  // The text starts at offset 1, after the state byte, e.g. a bufferSize of 100 reads up to 99
  // bytes and one of 2000 reads up to 511.
  return ReadText(f, 1, buffer, std::min(bufferSize - 1, 511));
}

// Fails while another handle holds a lock on byte 0.
bool ReadState(MultiUserFile& f, unsigned char* state) { return f.Seek(0) && f.Read(state, 1); }

// Whether another user's lock-out is in force: byte 0 cannot be read, also once a lock-out attempt
// that may hold it for a moment has decided. Otherwise the state byte is read.
bool LockedOut(MultiUserFile& f, unsigned char* state) {
  if (ReadState(f, state)) return false;
  // The shared hold waits out a caller that holds the decision byte exclusively while it decides
  // on a lock-out; failing to wait counts as locked out.
  if (!f.WaitLock(kDecisionByte, false)) return true;
  bool lockedOut = !ReadState(f, state);
  f.Unlock(kDecisionByte, 1);
  return lockedOut;
}

// A slot of another handle: reading its byte 0 fails.
bool HeldByOther(MultiUserFile& f, std::int64_t slot) {
  unsigned char b;
  // A slot's record begins at slot * kUserRecord. A handle's own locks do not block its own reads,
  // so only slots held through other handles fail here.
  return !(f.Seek(slot * kUserRecord) && f.Read(&b, 1));
}

// The text cut to size - 1 bytes and zero-filled to size - 1 bytes.
std::vector<char> Block(std::string_view text, int size) {
  // Block("ABC", 5) gives the four bytes "ABC\0", and a size of 0 or 1 gives an empty block.
  std::vector<char> block(static_cast<size_t>(std::max(size - 1, 0)), '\0');
  std::memcpy(block.data(), text.data(), std::min(text.size(), block.size()));
  return block;
}

void WriteSignIn(MultiUserFile& f, std::string_view text) {
  if (f.ownSlot < 1) return;
  // With the extra NUL the block is 511 bytes, written just after the slot's locked first byte and
  // flushed so other handles can read it.
  std::vector<char> block = Block(text, 511);  // 510 characters and zeros
  block.push_back('\0');
  if (f.Seek(f.ownSlot * kUserRecord + 1) && f.Write(block.data(), static_cast<std::uint32_t>(block.size())))
    f.Flush();
}

// Takes the lowest free slot: 1, 0 when users are locked out (buffer = the lock-out text) or no
// slot was won, or the negated error.
std::int32_t TakeSlot(MultiUserFile& f, char* buffer, std::int32_t bufferSize) {
  std::int64_t length = 0;
  if (!f.Length(&length)) return Negated(f);
  if (length > 0) {
    unsigned char state = 0;
    if (LockedOut(f, &state)) return ReadLockOutText(f, buffer, bufferSize), 0;
    // An unknown state byte, a length that is not a whole number of records, or a length over the
    // limit empties the file, and it is rebuilt below.
    if ((state != kStateOpen && state != kStateLockedOut) || length % kUserRecord != 0 || length > kUserFileLimit)
      if (!f.SetLength(0)) return Negated(f);
  }
  std::vector<char> record(static_cast<size_t>(kUserRecord), '\0');
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!f.Length(&length)) return Negated(f);
    // Record 0 is the header, so slots start at 1.
    std::int64_t records = std::min(length, kUserFileLimit) / kUserRecord;
    for (std::int64_t slot = 1; slot < records; ++slot) {
      // A slot whose byte is already locked belongs to another handle.
      if (!f.Lock(slot * kUserRecord, 1)) continue;
      // The lock-out is tested while the slot is held, so that nobody is admitted while another
      // caller takes it.
      unsigned char state = 0;
      if (LockedOut(f, &state)) {
        f.Unlock(slot * kUserRecord, 1);
        return ReadLockOutText(f, buffer, bufferSize), 0;
      }
      // The slot stays locked while the handle stays open; that lock is what marks this user as
      // signed in.
      f.ownSlot = static_cast<std::int32_t>(slot);
      return 1;
    }
    if (length >= kUserFileLimit) return 0;  // every slot of a full file is held
    if (!f.Seek(records * kUserRecord)) return Negated(f);
    // An empty file first gets its header record with the open state.
    if (records == 0) {
      record[0] = static_cast<char>(kStateOpen);
      if (!f.Write(record.data(), static_cast<std::uint32_t>(record.size()))) return Negated(f);
    }
    record[0] = static_cast<char>(kSlotByte);
    // A caller who appended at the same offset a moment earlier may hold that slot already: the
    // write then meets its lock, and the next attempt sees the longer file.
    if (!f.Write(record.data(), static_cast<std::uint32_t>(record.size())) &&
        f.lastError() != static_cast<std::uint32_t>(win::ERROR_LOCK_VIOLATION))
      return Negated(f);
    std::string path = f.path();
    f.Close();
    // The handle is reopened in shared mode before the scan repeats, and the appended record is
    // then tried like any other slot.
    if (f.Open(path, MultiUserFile::kShared) != 0) return Negated(f);
  }
  // After 100 rounds without winning a slot the result is 0.
  return 0;
}

// The first listed object of the name that holds a slot.
MultiUserFile* FindSlotHolder(std::string_view fileName) {
  // Transaction entries share the list but hold no slot, so they are skipped here.
  for (auto& p : TheCommonLibApp().openFiles)
    if (p->slotHeld && win::EqualAsciiNoCase(p->name, fileName)) return p.get();
  return nullptr;
}

// The holder's text of a transaction file, read through a read-only shared handle.
void ReadHolderText(const std::string& fileName, char* buffer, std::int32_t bufferSize) {
  MultiUserFile peek;
  // If the peek handle cannot be opened, the buffer keeps whatever it held before.
  if (peek.Open(fileName, MultiUserFile::kPeek) == 0) {
    if (!ReadText(peek, 0, buffer, Capacity(bufferSize) - 1)) EmptyBuffer(buffer, bufferSize);
    peek.Close();
  }
}

// The lock-out itself, taken by a slot holder that holds the decision byte: 1, -32766 over a stale
// mark in test mode (both with lockedOut set), 0 when others are signed in or locked them out, or
// the negated error. Byte 0 is locked before the others are looked for, so that nobody signs in
// between; it is given back when the lock-out is not taken.
std::int32_t TakeLockOut(MultiUserFile& f, std::string_view text, char* buffer, std::int32_t bufferSize) {
  const int cap = std::min(Capacity(bufferSize), 511);
  // Byte 0 stays locked after a lock-out is taken; that lock is what makes other handles' state
  // reads fail.
  if (!f.Lock(0, 1)) {
    if (f.lastError() != static_cast<std::uint32_t>(win::ERROR_LOCK_VIOLATION)) return Negated(f);
    ReadLockOutText(f, buffer, cap);  // another caller holds the lock-out
    return 0;
  }
  auto giveBack = [&](std::int32_t r) {
    f.Unlock(0, 1);
    return r;
  };
  std::int64_t length = 0;
  if (!f.Length(&length)) return giveBack(Negated(f));
  length = std::min(length, kUserFileLimit);  // no slot lies past the limit, whatever the file's length
  std::vector<char> whole(static_cast<size_t>(std::max<std::int64_t>(length, 1)), '\0');
  // Reading the whole file fails when any byte in it is locked by another handle, meaning others
  // are signed in; this handle's own slot and byte 0 do not block it.
  if (!f.Seek(0) || !f.Read(whole.data(), static_cast<std::uint32_t>(length))) return giveBack(0);  // others hold slots
  const std::int32_t result =
      (static_cast<unsigned char>(whole[0]) == kStateLockedOut && f.testMode) ? kStaleLockOut : 1;

  const char state = static_cast<char>(kStateLockedOut);
  std::vector<char> block = Block(text, cap);
  if (buffer && bufferSize > 0) {
    // The buffer gets the same text that is written to the file, at most cap - 1 bytes with a NUL.
    std::memcpy(buffer, block.data(), block.size());
    buffer[block.size()] = '\0';
  }
  if (!f.Seek(0) || !f.Write(&state, 1) ||
      (!block.empty() && !f.Write(block.data(), static_cast<std::uint32_t>(block.size()))) || !f.Flush())
    return giveBack(Negated(f));
  f.lockedOut = 1;
  return result;
}

}  // namespace

}  // namespace kzmcommon

using namespace kzmcommon;

extern "C" {

// Returns 1 when a slot is already held here, and 0 with the lock-out text when this process
// locked users out. Otherwise the file is opened, or created when missing, and TakeSlot decides
// the result.
std::int32_t KZMAPI iLockUser(const char* fileNameText, char* buffer, std::int32_t bufferSize) {
  const std::string fileName = Text(fileNameText);
  CommonLibApp& app = TheCommonLibApp();
  EmptyBuffer(buffer, bufferSize);
  if (MultiUserFile* listed = app.FindOpenFile(fileName)) {
    if (listed->lockedOut) return ReadLockOutText(*listed, buffer, bufferSize), 0;
    if (listed->slotHeld) return 1;
  }
  auto file = std::make_unique<MultiUserFile>();
  if (file->Open(fileName, FileExists(fileName) ? MultiUserFile::kShared : MultiUserFile::kCreate) != 0)
    return Negated(*file);
  std::int32_t result = TakeSlot(*file, buffer, bufferSize);
  // Only the object that won a slot is listed; any other is closed, releasing nothing it kept.
  if (result == 1) {
    file->slotHeld = 1;
    file->name = fileName;
    app.openFiles.push_back(std::move(file));
  } else {
    file->slotHeld = 0;
    file->Close();
  }
  return result;
}

std::int32_t KZMAPI iLockOutUsers(const char* fileNameText, const char* text, char* buffer, std::int32_t bufferSize) {
  const std::string fileName = Text(fileNameText);
  CommonLibApp& app = TheCommonLibApp();
  EmptyBuffer(buffer, bufferSize);
  MultiUserFile* holder = FindSlotHolder(fileName);
  // A lock-out already held here returns 1 with its stored text.
  if (holder && holder->lockedOut) return ReadLockOutText(*holder, buffer, bufferSize), 1;
  const bool isNew = holder == nullptr;

  // A slot is taken or reused first, so the caller counts as signed in while the lock-out is
  // decided.
  std::int32_t result = iLockUser(fileNameText, buffer, bufferSize);
  if (result != 1) return result;
  MultiUserFile* f = FindSlotHolder(fileName);
  if (!f) return 0;
  // The caller's sign-in text is written before the lock-out, so it can be read alongside the
  // other users.
  WriteSignIn(*f, Text(text));
  // The exclusive hold waits until all LockedOut checks holding the byte shared are done, and they
  // wait for this decision in turn.
  if (!f->WaitLock(kDecisionByte, true)) {
    result = Negated(*f);
  } else {
    result = TakeLockOut(*f, Text(text), buffer, bufferSize);
    f->Unlock(kDecisionByte, 1);
  }
  if (result != 1 && isNew) app.Remove(f);  // closing the file releases the slot taken above
  return result;
}

std::int32_t KZMAPI iPermitUsers(const char* fileNameText) {
  const std::string fileName = Text(fileNameText);
  MultiUserFile* f = FindSlotHolder(fileName);
  // A lock-out is only ever held by a slot holder, so the fallback to any listed entry finds one
  // without a lock-out.
  if (!f) f = TheCommonLibApp().FindOpenFile(fileName);
  if (!f) return 0;
  if (f->lockedOut) {
    const char state = static_cast<char>(kStateOpen);
    // The state goes back to open and is flushed before byte 0 is unlocked, so a reader that gets
    // in sees the open state.
    if (!f->Seek(0) || !f->Write(&state, 1) || !f->Flush() || !f->Unlock(0, 1)) return Negated(*f);
    f->lockedOut = 0;
  }
  // Returns 1 even when nothing was locked out.
  return 1;
}

std::int32_t KZMAPI UnlockUser(const char* fileNameText) {
  CommonLibApp& app = TheCommonLibApp();
  MultiUserFile* f = app.FindOpenFile(Text(fileNameText));
  if (!f) return 0;
  // Only the first listed entry of the name is removed, and that releases its slot, lock-out or
  // transaction hold.
  app.Remove(f);
  return 1;
}

void KZMAPI SignInUser(const char* fileNameText, const char* text) {
  const std::string fileName = Text(fileNameText);
  MultiUserFile* f = FindSlotHolder(fileName);
  if (f) WriteSignIn(*f, Text(text));
}

std::int32_t KZMAPI SignInUserReadInit(const char* fileNameText) {
  MultiUserFile* f = TheCommonLibApp().FindOpenFile(Text(fileNameText));
  if (!f) return 0;
  // Slot 1 is the first record after the header.
  f->readCursor = 1;
  return 1;
}

void KZMAPI SignInUserReadNext(const char* fileNameText, char* buffer, std::int32_t bufferSize) {
  EmptyBuffer(buffer, bufferSize);
  MultiUserFile* f = TheCommonLibApp().FindOpenFile(Text(fileNameText));
  // A cursor of -1 stops all reading.
  if (!f || f->readCursor == -1) return;
  const int cap = std::min(Capacity(bufferSize), 511);
  std::int64_t length = 0;
  if (!f->Length(&length)) return;
  const std::int64_t records = std::min(length, kUserFileLimit) / kUserRecord;
  // Empty slots are passed over. The first slot that is this handle's own or held by another has
  // its text copied, up to min(bufferSize, 511) - 1 bytes, e.g. 63 for a bufferSize of 64.
  for (std::int64_t slot = f->readCursor; slot < records; ++slot) {
    if (slot != f->ownSlot && !HeldByOther(*f, slot)) continue;
    if (!ReadText(*f, slot * kUserRecord + 1, buffer, cap - 1)) EmptyBuffer(buffer, bufferSize);
    // Past the last slot the buffer stays empty and the cursor does not move, so later calls keep
    // returning empty.
    f->readCursor = static_cast<std::int32_t>(slot + 1);
    return;
  }
}

std::int32_t KZMAPI TestMultiUserOn(const char* fileNameText) {
  MultiUserFile* f = TheCommonLibApp().FindOpenFile(Text(fileNameText));
  if (!f) return 0;
  // Test mode only changes the result code TakeLockOut gives over a stale lock-out mark.
  f->testMode = 1;
  return 1;
}

std::int32_t KZMAPI TestMultiUserOff(const char* fileNameText) {
  MultiUserFile* f = TheCommonLibApp().FindOpenFile(Text(fileNameText));
  if (!f) return 0;
  f->testMode = 0;
  return 1;
}

std::int32_t KZMAPI iCountUsers(const char* fileNameText) {
  const std::string fileName = Text(fileNameText);
  MultiUserFile* f = TheCommonLibApp().FindOpenFile(fileName);
  std::unique_ptr<MultiUserFile> temporary;
  std::int32_t count = 0;
  if (f) {
    // A listed file starts at 1 for its own slot. An unlisted file is probed through a temporary
    // shared handle, closed on return, and counts only other users.
    count = 1;  // its own slot, which its own reads cannot see
  } else {
    if (!FileExists(fileName)) return 0;
    temporary = std::make_unique<MultiUserFile>();
    if (temporary->Open(fileName, MultiUserFile::kShared) != 0) return Negated(*temporary);
    f = temporary.get();
  }
  std::int64_t length = 0;
  if (!f->Length(&length)) return Negated(*f);
  // Fewer than two records means there are no slot records at all, so the result is 0 even for a
  // listed file.
  if (length < 2 * kUserRecord) return 0;
  for (std::int64_t slot = 1; slot < std::min(length, kUserFileLimit) / kUserRecord; ++slot)
    if (HeldByOther(*f, slot)) ++count;
  return count;
}

// A missing file is created first. A name already listed returns 1 without writing its text again.
std::int32_t KZMAPI iBeginTrans(const char* fileNameText, const char* text, char* buffer, std::int32_t bufferSize) {
  const std::string fileName = Text(fileNameText);
  CommonLibApp& app = TheCommonLibApp();
  EmptyBuffer(buffer, bufferSize);
  if (!FileExists(fileName)) {
    MultiUserFile create;
    if (create.Open(fileName, MultiUserFile::kCreate) != 0) return Negated(create);
    create.Close();
  }
  if (MultiUserFile* listed = app.FindOpenFile(fileName)) {
    listed->name = fileName;
    return 1;
  }
  auto file = std::make_unique<MultiUserFile>();
  // A deny-write open that succeeds makes this caller the holder; from then on other callers'
  // deny-write opens fail.
  if (file->Open(fileName, MultiUserFile::kDenyWrite) == 0) {
    // Up to bufferSize - 1 bytes of the text are written at offset 0 and copied into the buffer; a
    // bufferSize of 0 or less writes nothing.
    std::vector<char> block = Block(Text(text), Capacity(bufferSize));
    if (buffer && bufferSize > 0) {
      std::memcpy(buffer, block.data(), block.size());
      buffer[block.size()] = '\0';
    }
    if (!file->Seek(0) || (!block.empty() && !file->Write(block.data(), static_cast<std::uint32_t>(block.size()))) ||
        !file->Flush()) {
      EmptyBuffer(buffer, bufferSize);
      return Negated(*file);  // the file is closed with the object
    }
    file->name = fileName;
    app.openFiles.push_back(std::move(file));
    return 1;
  }
  // Failure returns the negated error of the open, with the holder's text read through a peek
  // handle.
  std::int32_t error = Negated(*file);
  ReadHolderText(fileName, buffer, bufferSize);
  return error;
}

std::int32_t KZMAPI iIsInTrans(const char* fileNameText, char* buffer, std::int32_t bufferSize) {
  const std::string fileName = Text(fileNameText);
  EmptyBuffer(buffer, bufferSize);
  if (!FileExists(fileName)) return 0;
  // When this process holds the file, its text is read through its own handle.
  if (MultiUserFile* listed = TheCommonLibApp().FindOpenFile(fileName)) {
    if (!ReadText(*listed, 0, buffer, Capacity(bufferSize) - 1)) EmptyBuffer(buffer, bufferSize);
    return 1;
  }
  {
    MultiUserFile probe;
    // A successful deny-write open means no one holds the file; the probe is closed when this
    // block ends.
    if (probe.Open(fileName, MultiUserFile::kDenyWrite) == 0) return 0;  // nobody holds it
  }
  ReadHolderText(fileName, buffer, bufferSize);
  return 1;
}

std::int32_t KZMAPI iEndTrans(const char* fileNameText) {
  CommonLibApp& app = TheCommonLibApp();
  MultiUserFile* f = app.FindOpenFile(Text(fileNameText));
  std::int64_t length = 0;
  // Returns 0 when the name is not listed or its length cannot be read.
  if (!f || !f->isOpen() || !f->Length(&length)) return 0;
  bool closed = f->Close();
  app.Remove(f);
  return closed ? 1 : 0;
}

std::int32_t KZMAPI iIsVersion7AtLoginPrompt(const char* fileNameText) {
  const std::string fileName = Text(fileNameText);
  if (!FileExists(fileName)) return 0;
  MultiUserFile probe;
  // Any failure of the deny-write open gives 1, as does a holder that blocks it; an open that
  // succeeds gives 0, and the probe is closed on return.
  return probe.Open(fileName, MultiUserFile::kDenyWrite) == 0 ? 0 : 1;
}

}  // extern "C"
