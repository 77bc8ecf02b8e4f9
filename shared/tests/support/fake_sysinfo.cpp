// A stand-in system-information library for the About dialog's tests: GetAppInfoEx2 records its
// arguments in <prefix>/fake_sysinfo.log, one call per line, fields separated by "|".
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) void GetAppInfoEx2(const char* productFolder,
                                                                     std::uint32_t parentWindow,
                                                                     const char* includeFile, const char* companyID) {
  const char* prefix = std::getenv("KITRA_PREFIX");
  if (!prefix) return;
  std::ofstream log(std::string(prefix) + "/fake_sysinfo.log", std::ios::app);
  log << (productFolder ? productFolder : "") << "|" << parentWindow << "|" << (includeFile ? includeFile : "") << "|"
      << (companyID ? companyID : "") << "\n";
}
