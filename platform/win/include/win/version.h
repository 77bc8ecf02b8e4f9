// Version blocks of deliverables, read from the ".kitra_version" section of their own file.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace win {

struct FileVersionInfo {
  unsigned major = 0, minor = 0, revision = 0, build = 0;
  std::map<std::string, std::string> strings;  // FileVersion, ProductName, CompanyName, ...
};

// Reads the version block of a file (Windows or host path). False when the file has none.
bool GetFileVersionInfo(std::string_view path, FileVersionInfo* info);
// Reads a named ELF section of a host file into data; false when the file or section is missing.
bool ReadFileSection(std::string_view hostPath, std::string_view section, std::string* data);

}  // namespace win
