// Loading shared objects by Windows file name and binding exported functions by name or ordinal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

using HMODULE = void*;

// Loads a library. A bare name ("KZMCommonLib" or "KZMCommonLib.dll") is searched in the add-ins
// folder (<Common Files>\KZM\AddIns), the program's folder, C:\windows\system32, then the host's
// library path; a name with a folder is loaded from there. Returns null (last error 126) when not found.
HMODULE LoadLibrary(std::string_view name);
BOOL FreeLibrary(HMODULE module);
// Binding by name, or by ordinal through the library's ordinal table ("#54" or GetProcAddressOrdinal).
void* GetProcAddress(HMODULE module, std::string_view name);
void* GetProcAddressOrdinal(HMODULE module, unsigned ordinal);
// The host path of a loaded module's file.
std::string ModuleHostPath(HMODULE module);

// The ordinal table of a library file ("ordinal name" per export), read from its file.
bool ReadOrdinalTable(std::string_view hostPath, std::string* table);

// A function of a library declared by name and bound on its first call, as a VB Declare is.
// Loaded() tells whether the library could be loaded at all.
class DeclaredLibrary {
 public:
  explicit DeclaredLibrary(std::string name) : name_(std::move(name)) {}
  ~DeclaredLibrary();
  DeclaredLibrary(const DeclaredLibrary&) = delete;
  DeclaredLibrary& operator=(const DeclaredLibrary&) = delete;
  bool Loaded();
  void* Bind(std::string_view function);  // null when the library or the function is missing
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HMODULE module_ = nullptr;
  bool tried_ = false;
};

template <typename Fn>
Fn* BindDeclared(DeclaredLibrary& library, std::string_view function) {
  return reinterpret_cast<Fn*>(library.Bind(function));
}

}  // namespace win
