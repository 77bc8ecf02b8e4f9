// Compressed file copy: the "KZMCMP" container around a PKWARE DCL implode stream.
#pragma once
#include <cstdint>

#include "kzmcommon/api.h"
#include "win/files.h"

extern "C" {
// Copies source to target: mode 0 compresses, 1 expands, 2 copies plainly; the last-write time
// travels with the file. Results are the kzmcommon::kCopy* values below.
std::int32_t KZMAPI nKZMCopy(const char* source, const char* target, std::int32_t mode);
}

namespace kzmcommon {

constexpr std::int32_t kCopyDone = 0;
constexpr std::int32_t kCopySourceNotOpened = 1;
constexpr std::int32_t kCopyTargetNotCreated = 2;
constexpr std::int32_t kCopyWriteFailed = 3;
constexpr std::int32_t kCopyReadFailed = 4;
constexpr std::int32_t kCopyDamagedSource = 5;   // a container whose stream does not expand
constexpr std::int32_t kCopyNoMemory = 6;        // the engine's work buffer could not be had
constexpr std::int32_t kCopyUnknownMode = 7;     // nothing opened, the target untouched

constexpr std::uint32_t kHeaderSize = 20;
constexpr std::uint32_t kMaxBlock = 2048;

struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// FILETIME (UTC) to DOS date and time, read on the UTC clock; clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58.
DosDateTime DosFromFileTime(win::FileTime ft);
// Back again; false when the date or time fields are out of range.
bool FileTimeFromDos(DosDateTime dos, win::FileTime* ft);

}  // namespace kzmcommon
