// A private machine prefix for a fuzz target: created at start-up, scripted message boxes.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace fuzzing {

inline void InitPrefix() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/kitra-fuzz-XXXXXX";
  if (!mkdtemp(dir)) abort();
  setenv("KITRA_PREFIX", dir, 1);
  setenv("KITRA_MSGBOX", "script", 1);
  win::InitMachine();
  win::CreateDirectory("C:\\fuzz");
}

// Splits the input at the first occurrence of the separator.
inline void Split(const std::uint8_t* data, size_t size, std::string* first, std::string* second,
                  const std::string& separator = "\n====\n") {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t at = all.find(separator);
  *first = all.substr(0, at);
  *second = at == std::string::npos ? std::string() : all.substr(at + separator.size());
}

}  // namespace fuzzing
