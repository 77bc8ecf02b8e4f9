// REGEDIT4 import: a refused file changes nothing (one transaction); an imported one exports as text
// that imports again into the same registry.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "win/registry.h"

namespace {

std::string Snapshot() {
  return win::RegExportText(win::HKEY_LOCAL_MACHINE, "") + win::RegExportText(win::HKEY_CURRENT_USER, "");
}

void ClearRoots() {
  for (win::HKEY root : {win::HKEY_LOCAL_MACHINE, win::HKEY_CURRENT_USER})
    for (const std::string& name : win::RegSubKeyNames(root, "")) win::RegDeleteTree(root, name);
}

void Restore(const std::string& machine, const std::string& user) {
  ClearRoots();
  if (!win::RegImportText(machine) || !win::RegImportText(user)) fuzzing::Fail("restoring the registry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static std::string machine, user;
  if (fuzzing::InitPrefix()) {
    machine = win::RegExportText(win::HKEY_LOCAL_MACHINE, "");
    user = win::RegExportText(win::HKEY_CURRENT_USER, "");
  }
  const std::string before = machine + user;
  std::string error;
  if (!win::RegImportText(std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
    if (error.empty()) fuzzing::Fail("a refused import without a message");
    if (Snapshot() != before) fuzzing::Fail("a refused import changed the registry");
    return 0;
  }
  std::string exportedMachine = win::RegExportText(win::HKEY_LOCAL_MACHINE, "");
  std::string exportedUser = win::RegExportText(win::HKEY_CURRENT_USER, "");
  ClearRoots();
  if (!win::RegImportText(exportedMachine, &error) || !win::RegImportText(exportedUser, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    fuzzing::Fail("an export that does not import");
  }
  if (Snapshot() != exportedMachine + exportedUser) fuzzing::Fail("an export that imports differently");
  Restore(machine, user);
  return 0;
}
