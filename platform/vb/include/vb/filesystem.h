// VB's file-system functions on Windows paths: Dir with attribute masks and the file statements.
// Failures raise vb::Error with VB's numbers (53 File not found, 76 Path not found, 75 Path/File
// access error, 70 Permission denied, 58 File already exists, 52 Bad file name or number, ...).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "vb/datetime.h"
#include "win/types.h"

namespace vb {

constexpr int vbNormal = 0;
constexpr int vbReadOnly = 1;
constexpr int vbHidden = 2;
constexpr int vbSystem = 4;
constexpr int vbVolume = 8;
constexpr int vbDirectory = 16;
constexpr int vbArchive = 32;

// Dir(pathname[, attributes]): the first name (name only) matching the pattern ("*" and "?" in the
// last component; a path ending in a separator lists the folder). Normal, read-only and archive
// files always match; hidden, system and directory entries only when the mask includes them; with
// vbDirectory a folder other than a drive root also lists "." and "..", as a directory search does.
// vbVolume alone asks for the volume label (the drives here have none: ""). "" when nothing
// matches, the folder does not exist or the path is refused (it would leave its drive); a malformed
// path (a network path, a bad name) raises 52.
std::string Dir(std::string_view pathname, int attributes = vbNormal);
// Dir(): the next name of the last search of this thread; "" at the end, after which a further
// Dir() without a pattern raises 5.
std::string Dir();

std::int64_t FileLen(std::string_view path);
DateTime FileDateTime(std::string_view path);
int GetAttr(std::string_view path);
void SetAttr(std::string_view path, int attributes);
// Kill: deletes the files matching the pattern (wildcards allowed, no folders); 53 when none.
void Kill(std::string_view pattern);
void MkDir(std::string_view path);
void RmDir(std::string_view path);
void FileCopy(std::string_view source, std::string_view destination);
// Name oldpath As newpath.
void Name(std::string_view oldPath, std::string_view newPath);
std::string CurDir();
void ChDir(std::string_view path);

// The VB error number for a failed Win32 file operation.
long ErrorFromWin32(win::DWORD code);

}  // namespace vb
