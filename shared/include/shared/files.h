// File, path and registry routines shared by the programs and add-ins.
#pragma once
#include <optional>
#include <string>

#include "win/registry.h"

namespace basBranding {

// True when a directory search for the path yields a name. Without a mask only normal files count;
// a folder counts only when the mask includes the directory attribute (16).
bool FileExists(const std::string& path, std::optional<long> attributeMask = std::nullopt);
// The text before its first NUL, cut to maxLength when given.
std::string TrimAtNull(const std::string& text, std::optional<long> maxLength = std::nullopt);
// The folder part of a file path, led by the last "." (see the rules in files.cpp).
std::string GetParentFolder(const std::string& path);
// The last part of a path, without its extension when asked.
std::string GetFileName(const std::string& path, bool removeExtension = false);
// Creates the target's folders, then copies the source over the target. Raises vb::Error on failure.
void CopyFileMakingDirs(const std::string& source, const std::string& target);
// A registry string read into a 2048-character buffer; the default when the read fails.
std::string RegQueryString(win::HKEY key, const std::string& valueName, const std::string& defaultValue = {});
std::string RegGetString(win::HKEY root, const std::string& subKey, const std::string& valueName,
                         const std::string& defaultValue = {});
// HKCU ...\Explorer\Shell Folders "AppData".
std::string GetAppDataPath();
// True when folder is within (or is) the folder `within`: whole path components compared ignoring
// case. An empty `within` contains nothing.
bool IsWithinFolder(const std::string& folder, const std::string& within);

}  // namespace basBranding

namespace SpecialFolderCode {

// The path of a shell special folder by CSIDL; empty when it cannot be had.
std::string GetSpecialFolder(long csidl);

}  // namespace SpecialFolderCode

namespace ErrorLogging {

// Creates every folder of a path; failures are passed over silently.
void MakeDirs(const std::string& path);

}  // namespace ErrorLogging
