#include "shared/officeaddin.h"

#include <string>

#include "win/registry.h"

namespace OfficeAddIns {

namespace {

std::string KeyOf(const Entry& e) {
  return std::string("Software\\Microsoft\\Office\\") + e.host + "\\Addins\\" + e.progId;
}

}  // namespace

com::HRESULT Register(std::span<const Entry> entries) {
  for (const Entry& e : entries) {
    const std::string key = KeyOf(e);
    if (win::RegWriteDword(win::HKEY_CURRENT_USER, key, "LoadBehavior", 3) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "FriendlyName", e.friendlyName) != 0 ||
        win::RegWriteString(win::HKEY_CURRENT_USER, key, "Description", e.description) != 0)
      return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

void Unregister(std::span<const Entry> entries) {
  for (const Entry& e : entries) win::RegDeleteTree(win::HKEY_CURRENT_USER, KeyOf(e));
}

}  // namespace OfficeAddIns
