// INI files: every section and key of the input read through each call and buffer size, then a key
// written into the first section must read back and go again when deleted.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_prefix.h"
#include "win/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  const char* file = "C:\\fuzz\\fuzz.ini";
  win::WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size));
  char buffer[512], tiny[3];
  win::GetPrivateProfileSectionNames(buffer, sizeof buffer, file);
  win::GetPrivateProfileSectionNames(tiny, sizeof tiny, file);
  win::GetPrivateProfileString(nullptr, nullptr, "d", tiny, 1, file);
  std::vector<std::string> sections = win::GetProfileSectionNames(file);
  for (size_t s = 0; s < sections.size() && s < 50; ++s) {
    const std::string& section = sections[s];
    win::GetPrivateProfileSection(section, buffer, sizeof buffer, file);
    win::GetPrivateProfileSection(section, tiny, sizeof tiny, file);
    win::GetPrivateProfileString(section.c_str(), nullptr, nullptr, buffer, sizeof buffer, file);
    std::vector<std::string> keys = win::GetProfileKeys(section, file);
    for (size_t k = 0; k < keys.size() && k < 50; ++k) {
      win::GetPrivateProfileString(section.c_str(), keys[k].c_str(), "default ", buffer, sizeof buffer, file);
      win::GetPrivateProfileString(section.c_str(), keys[k].c_str(), "default ", tiny, sizeof tiny, file);
      win::GetPrivateProfileInt(section, keys[k], -7, file);
    }
  }
  // The name as the calls that take C strings see it.
  std::string section = sections.empty() ? std::string("New") : std::string(sections[0].c_str());
  if (!win::WritePrivateProfileString(section.c_str(), "FuzzKey", "written", file)) fuzzing::Fail("write");
  if (win::GetProfileValue(section, "FuzzKey", "", file) != "written") fuzzing::Fail("read back");
  if (!win::WritePrivateProfileString(section.c_str(), "FuzzKey", nullptr, file)) fuzzing::Fail("delete key");
  if (win::GetProfileValue(section, "FuzzKey", "gone", file) != "gone") fuzzing::Fail("key still there");
  if (!win::WritePrivateProfileString(section.c_str(), nullptr, nullptr, file)) fuzzing::Fail("delete section");
  return 0;
}
