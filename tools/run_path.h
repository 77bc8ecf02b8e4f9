// The run path of an installed program or library (its DT_RUNPATH, or DT_RPATH), read and rewritten
// in place. The build gives every target room for it (CMAKE_BUILD_RPATH in the top CMakeLists), so
// kitra-setup can point each installed copy at the prefix's own platform libraries.
#pragma once
#include <string>

namespace kitra_setup {

// The run path; "" when the file has none or is no 64-bit ELF file.
std::string RunPathOf(const std::string& hostPath);
// Replaces the run path with a text no longer than the present one; false (and why) otherwise, or
// when another name of the file shares the present text's bytes.
bool SetRunPath(const std::string& hostPath, const std::string& runPath, std::string* error);

}  // namespace kitra_setup
