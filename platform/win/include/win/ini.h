// Private-profile (INI) files with the Win32 rules.
//
// A file is a sequence of "[section]" headers and "key=value" lines. Section and key names compare
// without regard to ASCII case; names and values are trimmed of blanks and tabs; a value enclosed in
// matching single or double quotes is returned without them; a line whose first non-blank character
// is ";" is a comment. The first section of a name and the first key of a name in it count. A file
// name without "\" or "/" lives in the Windows folder. Files are UTF-8 text (a leading byte-order mark
// is skipped, and a write keeps it); lines end in CR LF or LF. Nothing is cached: each call reads
// the file, a read scanning it without copying its lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win {

// GetPrivateProfileString. section == nullptr lists the section names, key == nullptr the keys of
// the section, each NUL-terminated with one more NUL at the end. A missing key gives defaultValue
// (nullptr = "") without its trailing blanks. Returns the characters copied without the final NUL;
// when the buffer is too small the text is cut and the result is size - 1 (size - 2 for lists).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName);

// GetPrivateProfileInt: the value's leading decimal number (blanks and a sign allowed before the
// digits), 0 when it begins with no number; the default when the key is missing or empty. A negative
// number comes back as its unsigned form, as on Windows.
UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                          std::string_view fileName);

// WritePrivateProfileString. key == nullptr deletes the section, value == nullptr deletes the key;
// otherwise the key is set (the section and the file are created when missing). All three nullptr
// only flushes (nothing is cached). FALSE with the last error when the file cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, std::string_view fileName);

// GetPrivateProfileSection: "key=value" lines of the section (values as stored), each NUL-terminated,
// one more NUL at the end; result and truncation as the lists of GetPrivateProfileString.
DWORD GetPrivateProfileSection(std::string_view section, char* buffer, DWORD size, std::string_view fileName);

// GetPrivateProfileSectionNames: the section names, as the section list of GetPrivateProfileString.
DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, std::string_view fileName);

// Convenience forms without buffer limits.
std::string GetProfileValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::string_view fileName);
std::vector<std::string> GetProfileKeys(std::string_view section, std::string_view fileName);
std::vector<std::string> GetProfileSectionNames(std::string_view fileName);

// The Windows path a private-profile file name stands for.
std::string ProfileFilePath(std::string_view fileName);

}  // namespace win
