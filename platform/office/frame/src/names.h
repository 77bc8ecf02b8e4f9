// Name helpers of the frame: comparison ignoring ASCII case and the parts of a Windows path.
#pragma once
#include <string>

#include "win/ascii_case.h"

namespace office::names {

using win::EqualAsciiNoCase;

inline std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
inline std::string FileOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
inline std::string WithoutExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace office::names
