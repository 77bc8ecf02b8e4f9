// A private machine prefix for a fuzz target: created at the first input, scripted message boxes,
// removed again when the process ends normally. It is made under $TMPDIR, so that a run that ends on
// a crash leaves nothing behind the caller's own temporary folder.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/shell.h"

namespace fuzzing {

inline std::string& PrefixDir() {
  static std::string dir;
  return dir;
}

inline void RemovePrefix() {
  if (PrefixDir().empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(PrefixDir(), ec);
  PrefixDir().clear();
}

// Returns true the first time (the caller's own set-up follows).
inline bool InitPrefix() {
  static bool done = false;
  if (done) return false;
  done = true;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kitra-fuzz-XXXXXX";
  std::vector<char> dir(pattern.begin(), pattern.end());
  dir.push_back('\0');
  if (!mkdtemp(dir.data())) abort();
  PrefixDir() = dir.data();
  atexit(RemovePrefix);
  setenv("KITRA_PREFIX", dir.data(), 1);
  setenv("KITRA_MSGBOX", "script", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  win::InitMachine();
  win::CreateDirectory("C:\\fuzz");
  return true;
}

// The sample installation's drive C and registry records, in the prefix.
inline void InstallSample() {
  namespace fs = std::filesystem;
  fs::copy(fs::path(KITRA_SOURCE_DIR) / "sample" / "drive_c", win::HostPath("C:\\"),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const char* f : {"10-machine.reg", "20-user.reg"})
    if (!win::RegImportFile((fs::path(KITRA_SOURCE_DIR) / "sample" / "registry" / f).string())) abort();
}

// The built common library in the add-ins folder (the branded folder lookups bind it by name).
inline void InstallCommonLibrary() {
  namespace fs = std::filesystem;
  fs::path lib = win::HostPath("C:\\Program Files\\Common Files\\KZM\\AddIns\\KZMCommonLib.dll");
  fs::create_directories(lib.parent_path());
  fs::copy_file(fs::path(KITRA_BUILD_DIR) / "common" / "libKZMCommonLib.so", lib,
                fs::copy_options::overwrite_existing);
}

// The input cut at each occurrence of the separator, into at most `parts` pieces (the last keeps the
// rest); missing pieces are empty.
inline std::vector<std::string> SplitInput(const std::uint8_t* data, size_t size, size_t parts,
                                           const std::string& separator = "\n====\n") {
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    size_t at = rest.find(separator);
    if (at == std::string::npos) break;
    out.push_back(rest.substr(0, at));
    rest.erase(0, at + separator.size());
  }
  out.push_back(rest);
  out.resize(parts);
  return out;
}

// Splits the input at the first occurrence of the separator.
inline void Split(const std::uint8_t* data, size_t size, std::string* first, std::string* second,
                  const std::string& separator = "\n====\n") {
  std::vector<std::string> p = SplitInput(data, size, 2, separator);
  *first = p[0];
  *second = p[1];
}

// A failed property of the code under test: report it and crash, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

}  // namespace fuzzing
