// A file's whole new content put in place at once, so that a crash, a kill or a full disk leaves the
// old file or the new one: the content goes to a temporary file of this process in the file's folder
// (".~kz<pid>-<n>-<random>.tmp": made exclusively, never through a link, readable by this account
// alone until it is in place; swept once its process has gone), is synced and then either renamed
// over the file (Replace) or linked under the first free name of a series, never over a file
// (Publish). WriteFileBytes, the hosts' documents and the print jobs' files are all saved this way.
//
//   win::FileReplacement r;
//   if (!r.Begin(path) || !r.Write(data) || !r.Replace()) ... GetLastError() tells why
#pragma once
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "win/files.h"

namespace win {

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // A content not put in place is removed.
  ~FileReplacement();

  // Starts the new content of the file at a Windows path (a symbolic link's target, when it is one):
  // false with the last error when no temporary file can be made beside it.
  bool Begin(std::string_view path);
  // The temporary file, open for reading and writing, for a writer of its own; -1 before Begin.
  int descriptor() const { return fd_; }
  // Appends; false with the last error (ERROR_DISK_FULL on a full disk or past the file-size limit).
  bool Write(std::string_view data);

  // Renames the content over the file, which keeps the old file's mode, group (and, for root, its
  // owner); a new file gets the mode a new file of this process gets. The holds of other handles on
  // the old file carry over as a write in place would meet them: a handle open for writing or not
  // sharing writes refuses with ERROR_SHARING_VIOLATION, another handle's lock on the bytes with
  // ERROR_LOCK_VIOLATION. `own` is the caller's own handle on the file, whose holds do not count.
  // A handle that does not share deleting also refuses (ERROR_SHARING_VIOLATION): renaming over
  // it would leave its hold behind on the old file. hold: the new file stays open (Release gives
  // its handle) from before it takes the name; else no handle holds it then.
  bool Replace(HANDLE own = INVALID_HANDLE_VALUE, bool hold = false);
  // Puts the content in place under the first name of nameFor(1), nameFor(2), ... (paths in the same
  // folder; "" ends the series) that no file has, never over a file, and gives that name in *chosen.
  bool Publish(const std::function<std::string(int)>& nameFor, std::string* chosen);
  // After Replace with hold: the new file's handle (open for reading and writing, shared for
  // reading), which the caller now closes.
  HANDLE Release();

  // Why the last Replace failed, where a write in place could still have done what it could not:
  // the folder takes no new file of this account, the file's group or owner cannot be kept, or a
  // handle not sharing deleting holds the file.
  bool refusedByPlace() const { return byPlace_; }

 private:
  bool Fail(DWORD error, bool byPlace = false);
  void Drop();

  std::string target_;  // host path of the file
  std::string temp_;    // host path of the temporary file
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  int fd_ = -1;
  bool done_ = false;
  bool byPlace_ = false;
};

}  // namespace win
