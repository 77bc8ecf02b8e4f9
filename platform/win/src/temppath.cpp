// GetTempPathA with the buffer rules of Win32.
#include <cstring>

#include "win/files.h"

namespace win {

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
  std::string path = GetTempPath();
  if (path.empty()) {
    if (GetLastError() == 0) SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  const DWORD needed = static_cast<DWORD>(path.size() + 1);
  if (!buffer || bufferLength < needed) return needed;
  std::memcpy(buffer, path.c_str(), needed);
  return needed - 1;
}

}  // namespace win
