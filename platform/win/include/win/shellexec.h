// The shell's "open" of a web address or a document (ShellExecute with the verb "open").
//
// An http, https or mailto address is handed over as it is; a file: address is taken as the Windows
// path it names; any other scheme has no opener (SE_ERR_NOASSOC). A path (absolute ones as they are,
// relative ones taken from the directory given, else the current folder) must exist under the path
// rules and is handed over as its host path. A file or directory with control characters is refused. The host's opener (xdg-open) is started
// with an argument vector {"xdg-open", target}, never through a shell; the call waits for it a few
// seconds only: an opener that ends with an error in that time (nothing on the machine opens the
// target) gives SE_ERR_NOASSOC, as Windows gives it for a type without an association; one still
// running then counts as started.
//
// Test hook: with KITRA_SHELL_OPEN_LOG=<host file> set, nothing is started and each request is
// appended to that file instead, one escaped line each, the older half dropped when it would pass
// 1 MiB (ReadShellOpenRequests reads it back); test prefixes set it. Under KITRA_MSGBOX=script
// (tests) nothing is started either.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// ShellExecute's results at or below 32 are errors.
constexpr std::intptr_t SE_ERR_FNF = 2;            // file not found; also an empty or malformed target
constexpr std::intptr_t SE_ERR_PNF = 3;            // path not found
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // no opener for the verb or the target

// ShellExecute(owner, verb, file, parameters, directory, showCmd). verb: "open" (any case) or
// empty, which means "open"; other verbs give SE_ERR_NOASSOC. Parameters are not passed to a
// document or a web address (as on Windows) and are ignored. owner is a window handle (0 for none),
// kept only in the record. Returns a value above 32 when the opener was started (or recorded).
std::intptr_t ShellExecute(std::uint32_t owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int showCmd);

// The Windows path of a file: address ("file:///C:/a%20b" -> "C:/a b", "file://server/share/x" ->
// "\\\\server\\share/x", which the path rules refuse); "" when its escapes are malformed.
std::string FileUrlPath(std::string_view url);

// Whether a text starts with a URL scheme ("http:", "file:"; a drive letter "C:" is no scheme).
bool HasUrlScheme(std::string_view text);

// What the test hook records for one request.
struct ShellOpenRequest {
  std::string verb;       // "open"
  std::string file;       // as the caller gave it
  std::string target;     // what the opener is given: the web address, or the document's host path
  std::string directory;  // as the caller gave it
  int showCmd = 0;
  std::uint32_t owner = 0;
  std::string process;    // program title and pid, "Tethrix[1234]"
};
// The records of a log file (default: the file KITRA_SHELL_OPEN_LOG names); empty when none.
std::vector<ShellOpenRequest> ReadShellOpenRequests(std::string_view hostLogPath = {});

}  // namespace win
