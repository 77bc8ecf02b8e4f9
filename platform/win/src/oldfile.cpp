#include "win/oldfile.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <set>

#include "win/files.h"

namespace win {

namespace {

HFILE ToHFile(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  if (h < 0 || h > std::numeric_limits<int>::max()) {  // cannot be told as an old-style handle
    CloseHandle(h);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return HFILE_ERROR;
  }
  return static_cast<HFILE>(h);
}

DWORD ShareOf(int mode) {
  switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE: return 0;
    case OF_SHARE_DENY_WRITE: return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;  // compatibility and deny-none
  }
}

DWORD AccessOf(int mode) {
  switch (mode & 0x03) {
    case OF_WRITE: return GENERIC_WRITE;
    case OF_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

struct GlobalBlock {
  std::size_t size = 0;
  unsigned locks = 0;
  unsigned char* data = nullptr;
};

std::mutex g_globalMutex;
std::set<GlobalBlock*> g_blocks;

GlobalBlock* Block(HGLOBAL mem) {
  auto* b = static_cast<GlobalBlock*>(mem);
  return g_blocks.count(b) ? b : nullptr;
}

}  // namespace

HFILE _lopen(std::string_view path, int mode) {
  return ToHFile(CreateFile(path, AccessOf(mode), ShareOf(mode), OPEN_EXISTING));
}

HFILE _lcreat(std::string_view path, int /*attributes*/) {
  return ToHFile(CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS));
}

UINT _lread(HFILE file, void* buffer, UINT bytes) {
  DWORD read = 0;
  if (!ReadFile(static_cast<HANDLE>(file), buffer, bytes, &read)) return static_cast<UINT>(HFILE_ERROR);
  return read;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
  DWORD written = 0;
  if (!WriteFile(static_cast<HANDLE>(file), buffer, bytes, &written)) return static_cast<UINT>(HFILE_ERROR);
  return written;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
  std::int64_t pos = SetFilePointer(static_cast<HANDLE>(file), offset, method);
  if (pos < 0 || pos > std::numeric_limits<LONG>::max()) return HFILE_ERROR;
  return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) { return CloseHandle(static_cast<HANDLE>(file)) ? 0 : HFILE_ERROR; }

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  auto* b = new (std::nothrow) GlobalBlock;
  if (b) {
    b->size = bytes;
    b->data = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                                    : std::malloc(bytes ? bytes : 1));
  }
  if (!b || !b->data) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_globalMutex);
  g_blocks.insert(b);
  return b;
}

void* GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> guard(g_globalMutex);
  GlobalBlock* b = Block(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> guard(g_globalMutex);
  GlobalBlock* b = Block(mem);
  if (!b || b->locks == 0) {
    SetLastError(b ? ERROR_NOT_LOCKED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --b->locks;
  SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  std::lock_guard<std::mutex> guard(g_globalMutex);
  GlobalBlock* b = Block(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  g_blocks.erase(b);
  std::free(b->data);
  delete b;
  return nullptr;
}

std::size_t GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> guard(g_globalMutex);
  GlobalBlock* b = Block(mem);
  return b ? b->size : 0;
}

}  // namespace win
