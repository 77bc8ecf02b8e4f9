// Line files shared by the processes of a prefix: one record per line, fields separated by a tab,
// each field escaped ("\\" for a backslash, "\n", "\r", "\t", "\0"), so any text survives. Every
// access holds flock() on the file. The files are this account's alone (0600, their folders 0700)
// and bounded: a line that would take a file past kRotateBytes first moves its lines to <file>.1
// (replacing the older ones there), so a log keeps at most twice that; reading gives both, oldest
// first.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win::records {

constexpr std::size_t kRotateBytes = std::size_t{1} << 20;

// Creates each missing folder of dir.
void EnsureDir(const std::string& dir);

// An open, flock()ed file (its folder created when missing); unlocked and closed on destruction.
class LockedFile {
 public:
  LockedFile(const std::string& path, int flags);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The older lines of <file>.1, then the file's.
  std::string readAll() const;
  // Appends, moving the file's lines to <file>.1 first when data would take it past kRotateBytes.
  bool writeAll(std::string_view data) const;
  // The whole content (<file>.1 removed).
  bool replaceAll(std::string_view data) const;

 private:
  bool rotate() const;
  std::string path_;
  int fd_ = -1;
};

std::string Escape(std::string_view text);
std::string Unescape(std::string_view text);
// One line's tab-separated fields, unescaped.
std::vector<std::string> SplitFields(std::string_view line);
// The lines of data (a final "\r" dropped from each).
std::vector<std::string_view> SplitLines(std::string_view data);
// The fields escaped and joined by tabs, with the final newline.
std::string JoinFields(const std::vector<std::string>& fields);
// Appends one line under the lock; false when the file cannot be written.
bool AppendLine(const std::string& path, const std::vector<std::string>& fields);
// Every line's fields (empty lines skipped); none when the file does not exist.
std::vector<std::vector<std::string>> ReadLines(const std::string& path);
// Appends text to a log (a host path) under the lock, rotating it as above; false when it cannot
// be written.
bool AppendToLog(const std::string& path, std::string_view text);
// The log's text, <file>.1's first; empty when there is none.
std::string ReadLog(const std::string& path);
// Removes the log and <file>.1.
void RemoveLog(const std::string& path);

}  // namespace win::records
