// The machine prefix and the mapping of Windows paths to host paths.
//
// One folder is the Windows machine: KITRA_PREFIX, default $XDG_DATA_HOME/kitra (~/.local/share/kitra).
// Drive C: is <prefix>/drive_c, drive Z: is the host root. "\" and "/" both separate; each component
// is looked up case-insensitively when the exact name is missing; ".." never climbs above a drive root
// (refused), and a name with a character Windows refuses (< > : " | ? * control) is ERROR_INVALID_NAME.
// A relative path starts at the current folder: the host working folder as C:\... (in drive_c) or Z:\....
#pragma once
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

// Host folder of the prefix (no trailing slash). Read from the environment on every call.
std::string PrefixDir();
// Host folder of drive C: (<prefix>/drive_c).
std::string DriveCDir();
// The user name of this machine (the host user).
std::string UserName();

// Full Windows form of a path: drive letter upper-cased, "/" turned into "\", "." and ".." resolved,
// doubled separators collapsed, relative paths joined to the current folder. A trailing separator is
// kept. Empty when the path is refused (leaves its drive, unknown drive, empty text); error set.
std::string FullPathName(std::string_view path, DWORD* error = nullptr);

struct MappedPath {
  bool ok = false;
  std::string host;   // host path (existing components resolved case-insensitively)
  DWORD error = 0;    // Win32 error when not ok
  // The names that were not there, in any case, when the path was mapped: from the first of them
  // on, the names are as given. 0: the whole path was there; 1: all but its last name.
  size_t missing = 0;
};
// Maps a Windows path (or a relative one) to its host path.
MappedPath MapPath(std::string_view path);
// Host path or "" (last error set) - for callers that only need the text.
std::string HostPath(std::string_view path);

// The Windows form of a host path: C:\... for paths in drive_c, else Z:\....
std::string WindowsPathOf(std::string_view hostPath);

// The current folder (Windows form, no trailing backslash except at a root).
std::string GetCurrentDirectory();
BOOL SetCurrentDirectory(std::string_view path);

// True when the text names a drive root only ("C:", "C:\").
bool IsDriveRoot(std::string_view path);

}  // namespace win
