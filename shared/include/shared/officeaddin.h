// Registration of an add-in library's classes as COM add-ins of the Office hosts:
// HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID> with LoadBehavior 3 (connected, loaded
// at the host's start), FriendlyName and Description.
#pragma once
#include <span>

#include "com/server.h"

namespace OfficeAddIns {

struct Entry {
  const char* host;  // the host's Office key: "Word", "Excel"
  const char* progId;
  const char* friendlyName;
  const char* description;
};

// Writes each entry's key; SELFREG_E_CLASS as soon as a write fails.
com::HRESULT Register(std::span<const Entry> entries);
// Removes each entry's key.
void Unregister(std::span<const Entry> entries);

}  // namespace OfficeAddIns
