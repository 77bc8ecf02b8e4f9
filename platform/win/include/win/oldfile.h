// Old-style file handles (_lopen, _lcreat, _lread, _lwrite, _llseek, _lclose) and global memory
// (GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree), over the Win32 file handles of files.h.
#pragma once
#include <cstddef>
#include <string_view>

#include "win/types.h"

namespace win {

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

// _lopen modes: access in the low bits, share mode in bits 4-6.
constexpr int OF_READ = 0x00;
constexpr int OF_WRITE = 0x01;
constexpr int OF_READWRITE = 0x02;
constexpr int OF_SHARE_COMPAT = 0x00;
constexpr int OF_SHARE_EXCLUSIVE = 0x10;
constexpr int OF_SHARE_DENY_WRITE = 0x20;
constexpr int OF_SHARE_DENY_READ = 0x30;
constexpr int OF_SHARE_DENY_NONE = 0x40;

// Opens an existing file; HFILE_ERROR (last error set) when it cannot be opened.
HFILE _lopen(std::string_view path, int mode);
// Creates or truncates a file for reading and writing (attributes: 0 normal, 1 read-only, 2 hidden,
// 4 system are accepted and ignored).
HFILE _lcreat(std::string_view path, int attributes);
// Bytes read or written; HFILE_ERROR as UINT on failure.
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
// origin 0 start, 1 current, 2 end; the new position, HFILE_ERROR on failure.
LONG _llseek(HFILE file, LONG offset, int origin);
// 0, or HFILE_ERROR.
HFILE _lclose(HFILE file);

// Global memory ------------------------------------------------------------------------------------
using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// nullptr (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's address (the lock count goes up), nullptr for an invalid handle.
void* GlobalLock(HGLOBAL mem);
// TRUE while the block is still locked after this call.
BOOL GlobalUnlock(HGLOBAL mem);
// nullptr on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL mem);
std::size_t GlobalSize(HGLOBAL mem);

}  // namespace win
