// A file's whole new content put in place at once, as the hosts save: the data goes to a temporary
// file of this process beside the target (".~kz<pid>-<n>-<random>.tmp"), is synced and renamed over
// the target (a symbolic link's target gets it), and the folder is synced. Before that, the
// temporary files that ended processes left in the folder are removed.
#pragma once
#include <functional>
#include <string_view>

#include "win/files.h"

namespace office {

struct Replaced {
  // The new file, open for reading and writing and shared for reading, from before the rename on;
  // INVALID_HANDLE_VALUE on failure (the old file is left as it was).
  win::HANDLE hold = win::INVALID_HANDLE_VALUE;
  int error = 0;  // errno of the failure
};

Replaced ReplaceFileHeld(std::string_view windowsPath, std::string_view data);
// The same with the data made while it is written: produce hands each piece to write, which gives
// false once a write failed; produce's false (or a failed write) leaves the old file.
using FileWriter = std::function<bool(std::string_view piece)>;
Replaced ReplaceFileHeld(std::string_view windowsPath, const std::function<bool(const FileWriter& write)>& produce);
// The same without keeping the new file open; false on failure.
bool ReplaceFile(std::string_view windowsPath, std::string_view data);

}  // namespace office
