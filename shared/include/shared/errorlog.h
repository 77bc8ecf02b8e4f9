// ErrorLogging: the error box, the error log "Kitra.err" and the user work folder
// (<documents>\Brismoor\Kitra\).
#pragma once
#include <optional>
#include <string>

#include "shared/files.h"

namespace ErrorLogging {

inline constexpr const char* kWorkFolderTail = "\\Brismoor\\Kitra\\";
inline constexpr const char* kErrorLogName = "Kitra.err";

// Any object with a number and a description.
struct ErrorInfo {
  long number = 0;
  std::string description;
};

// Logs the error and shows it in an information box. Without an error object the error in force is
// used (vb::Err(), or the last-error pair in the main application's copy). noBox: the flag's mere
// presence suppresses the box. A call made while a box of this routine is open shows nothing but
// still logs its line.
void ShowError(const std::optional<std::string>& source = std::nullopt,
               const std::optional<std::string>& message = std::nullopt, bool noBox = false,
               const std::optional<ErrorInfo>& error = std::nullopt);

// Appends "<company> <date> <time> <message>" to the error log; never raises; keeps vb::Err().
void LogError(const std::string& message);

// From now on an end of this process that nobody asked for (a crash, an abort, an uncaught
// exception) appends a line to the error log: the company ID, the date and time, the program's
// name and what ended it ("KZM 12/16/2026 10:30:05 PM KZMKitra.exe ended unexpectedly: an abort
// (signal 6)"). The company ID is the current one: SetCompanyID keeps the line up to date.
void LogUnaskedEnds();

// <documents>\Brismoor\Kitra\Kitra.err (the folders are not created).
std::string GetErrorLogPath();

// The document folder from the common library, with the tail appended (one backslash between) and
// the folders created when asked. False when the folder cannot be had (the library is missing or
// fails); the path is then "".
bool bGetMyDocPathVB(std::string& path, const std::optional<std::string>& tail = std::nullopt,
                     bool createFolders = false);

// Base and tail joined with exactly one backslash; the base is cut at its first NUL.
std::string AppendPath(const std::string& base, const std::optional<std::string>& tail = std::nullopt);

// The main application's copy: the last-error pair instead of the error in force, the default
// pointer while the routine runs, and the no-box flag also skipping the log.
void UseMainApplicationRules(bool on);
void SetLastErrorPair(long number, const std::string& description);
ErrorInfo LastErrorPair();

}  // namespace ErrorLogging
