// Roads and forms of the desktop suite that still meet a fault of the suite. Each is skipped with the
// fault it shows, unless KITRA_DESKTOP_ALL is set: then it runs, and fails until the fault is mended.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace desktop {

inline const char* KnownFault(const std::string& test) {
  static const struct {
    const char* test;
    const char* fault;
  } kFaults[] = {
      {"Roads/SeveralTemplates", "Create Folder's message box is not seen by the suite after the folder is made"},
      {"Roads/DisclosureSearch", "the search form's Keyword box does not take the typed text"},
  };
  for (const auto& f : kFaults)
    if (test == f.test) return f.fault;
  return nullptr;
}

}  // namespace desktop

#define KITRA_SKIP_KNOWN_DESKTOP_FAULT(test)                                                    \
  do {                                                                                          \
    const char* fault = ::desktop::KnownFault(test);                                            \
    if (fault && !std::getenv("KITRA_DESKTOP_ALL")) GTEST_SKIP() << "known fault: " << fault; \
  } while (0)
