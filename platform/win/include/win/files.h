// File operations on Windows paths, with Win32 results and last errors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_VOLUME = 0x08;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// FILETIME as one number: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = std::uint64_t;
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);
std::int64_t UnixFromFileTime(FileTime ft);
FileTime FileTimeNow();

DWORD GetFileAttributes(std::string_view path);
BOOL SetFileAttributes(std::string_view path, DWORD attributes);

struct FindData {
  std::string name;      // the name as stored
  DWORD attributes = 0;  // FILE_ATTRIBUTE_*
  std::uint64_t size = 0;
  FileTime lastWrite = 0;
};
// A directory search as FindFirstFile/FindNextFile give it: the last component may hold "*" and "?"
// (matched case-insensitively, "*.*" matching every name); "." and ".." are listed for a pattern that
// matches them in a folder that is not a drive root. Empty with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder is missing.
std::vector<FindData> FindFiles(std::string_view pattern);
// The filter of VB's Dir and of callers that pass an attribute mask: normal, read-only and archive
// entries always; hidden, system and directory entries only when the mask includes them.
bool AttributesMatchMask(DWORD attributes, DWORD mask);

BOOL CreateDirectory(std::string_view path);
BOOL RemoveDirectory(std::string_view path);
BOOL DeleteFile(std::string_view path);
BOOL CopyFile(std::string_view source, std::string_view target, BOOL failIfExists);
BOOL MoveFile(std::string_view source, std::string_view target);
// Size in bytes, -1 when the file cannot be read (last error set).
std::int64_t GetFileSize(std::string_view path);
BOOL GetFileTime(std::string_view path, FileTime* lastWrite);
BOOL SetFileTime(std::string_view path, FileTime lastWrite);

// Whole-file helpers (binary).
bool ReadFileBytes(std::string_view path, std::string* data);
bool WriteFileBytes(std::string_view path, std::string_view data);
bool AppendFileBytes(std::string_view path, std::string_view data);

// The temporary folder with a trailing backslash, as GetTempPath gives it; created on demand.
std::string GetTempPath();
// GetTempPathA: copies that folder with its NUL into a buffer of bufferLength bytes and returns its
// length without the NUL; when it does not fit (or the buffer is null), returns the size needed with
// the NUL and leaves the buffer alone; 0 on failure (last error set).
DWORD GetTempPathA(DWORD bufferLength, char* buffer);
// GetTempFileName: unique == 0 makes a new unique name "<prefix up to 3 chars><hex>.tmp" and creates
// the file empty; returns the number used, 0 on failure (last error set).
UINT GetTempFileName(std::string_view folder, std::string_view prefix, UINT unique, std::string* out);

// Free space of the disk that holds the path.
BOOL GetDiskFreeSpaceEx(std::string_view path, std::uint64_t* freeToCaller, std::uint64_t* total,
                        std::uint64_t* totalFree);
BOOL GetDiskFreeSpace(std::string_view root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters);

// The running program's full path (Windows form).
std::string GetModuleFileName();

// Win32 file handles --------------------------------------------------------------------------
using HANDLE = std::intptr_t;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

HANDLE CreateFile(std::string_view path, DWORD access, DWORD shareMode, DWORD disposition,
                  DWORD attributes = FILE_ATTRIBUTE_NORMAL);
BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read);
BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written);
// Moves the file pointer; returns the new position, -1 on failure.
std::int64_t SetFilePointer(HANDLE h, std::int64_t distance, DWORD method);
std::int64_t GetFileSize(HANDLE h);
BOOL SetEndOfFile(HANDLE h);
BOOL FlushFileBuffers(HANDLE h);
BOOL GetFileTime(HANDLE h, FileTime* lastWrite);
BOOL SetFileTime(HANDLE h, FileTime lastWrite);
BOOL CloseHandle(HANDLE h);
// The host descriptor behind a handle (for platform code only), -1 when none.
int HostDescriptor(HANDLE h);

}  // namespace win
