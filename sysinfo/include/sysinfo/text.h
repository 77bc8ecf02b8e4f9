// Text helpers of the support report: number grouping, column fitting, tokens, elapsed time,
// report lines, brand substitution and file blocks.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

// printf into a string (the report's patterns are fixed texts of this library).
std::string Fmt(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The digits grouped by thousands ("1234567" -> "1,234,567"), trimmed of blanks, and for a width
// from 1 to 13 right-aligned in that many characters when shorter.
std::string GroupDigits(std::string_view digits, int width);
std::string FormatThousands(std::string_view digits);
// A text shortened to a column width: one word keeps its two ends around " ... ", several words
// lose words from the middle in favour of "... ".
std::string FitToWidth(std::string_view text, int width);
std::string IntToText(long long n);
// The n-th token (from 1) as strtok makes them; "" when there are fewer.
std::string NthToken(std::string_view text, int n, std::string_view delimiters);
// "hh:mm", or "00:00:ss" below a minute; "0" for zero or less.
std::string FormatElapsed(long long seconds);
// Whether a file or folder of that name exists.
bool FileIsPresent(std::string_view path);

// A report line "label<TAB...>value": in the full report " " + the label in exactly 32 columns +
// " " + the value; in the short one unchanged. A line without TAB, or beginning with one, is kept.
std::string FormatReportLine(std::string_view line, bool full);

// Brand substitution. brandCode "KZM" keeps the brand word; "ZMR" swaps the support contacts and
// shows its display name by mode (0 "ZMR", 1 "ZM&R" for captions, 2 "ZM&&R" for static texts); any
// other code is its own display name. Protected forms ("KZM_", ".KZM", "\KZM", the word glued to a
// letter or digit, ...) keep their brand word. " option 6", " Option 6", " option 8" and
// " Option 8" are removed for every brand.
std::string BrandText(std::string_view text, int mode, std::string_view brandCode);

// The support contacts of both brands (telephone, fax, e-mail beginning, web address).
struct SupportContacts {
  const char* telephone;
  const char* fax;
  const char* emailStart;
  const char* web;
};
const SupportContacts& DefaultBrandContacts();
const SupportContacts& SisterBrandContacts();

// A file block: CR LF, " [", the file's name, "]", CR LF (or " " + note + CR LF), the contents, CR LF.
// Empty for a missing, unreadable or empty file, and for a folder. At most maxBytes of the file are
// read; a longer file is cut there and the block says so.
constexpr std::size_t kMaxFileBlockBytes = 1u << 20;
std::string ReadFileBlock(std::string_view path, std::string_view note, std::size_t maxBytes = kMaxFileBlockBytes);
// Reads at most maxBytes of a regular file; false when it cannot be read. *truncated tells whether
// the file holds more.
bool ReadFileBounded(std::string_view path, std::size_t maxBytes, std::string* data, bool* truncated = nullptr);

// Fills a printf-like template safely: each "%s" takes the next argument (an empty text when there
// is none left), "%%" is one "%", and every other "%" stands as it is.
std::string FillTemplate(std::string_view templ, const std::vector<std::string>& args);

// Text operations shared by the sections.
std::string TrimWhite(std::string_view s);   // blanks, tabs, CR, LF at both ends
std::string TrimBlanks(std::string_view s);  // blanks at both ends
bool StartsWith(std::string_view text, std::string_view start);
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with);
std::string WithBackslash(std::string_view folder);  // a trailing "\" added when missing (and not empty)

}  // namespace sysinfo
