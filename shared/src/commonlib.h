// The common library's folder functions, bound by name from "KZMCommonLib" on first use.
#pragma once
#include <cstdint>

namespace shared_detail {

using GetMyDocPathFn = int (*)(std::uint32_t reserved, char* buffer);
using GetCommonFilesPathFn = int (*)(std::uint32_t reserved, char* buffer, std::uint32_t folderType);

// Null when the library or the function cannot be had (the next call tries again).
GetMyDocPathFn BindGetMyDocPath();
GetCommonFilesPathFn BindGetProgramFilesCommonFilesPath();

}  // namespace shared_detail
