// The user lock file reader on damaged files: sign in, count, list and lock out.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/multiuser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  const char* file = "C:\\fuzz\\USERS.LCK";
  win::WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size > 60000 ? 60000 : size));
  char buffer[512];
  iCountUsers(file);
  iLockUser(file, buffer, sizeof buffer);
  SignInUser(file, "fuzz");
  iCountUsers(file);
  SignInUserReadInit(file);
  for (int i = 0; i < 200; ++i) {
    SignInUserReadNext(file, buffer, sizeof buffer);
    if (!buffer[0]) break;
  }
  iLockOutUsers(file, "fuzz", buffer, sizeof buffer);
  iPermitUsers(file);
  UnlockUser(file);
  return 0;
}
