#include "commonlib.h"

#include <string>

#include "win/library.h"
#include "win/paths.h"

namespace shared_detail {

namespace {

// One binding per machine prefix: a process that changes KITRA_PREFIX (tests) binds anew. A failed
// load is not kept, as a declared function that cannot be found is looked for again on its next call.
struct Binding {
  std::string prefix;
  win::HMODULE module = nullptr;
};

void* Bind(const char* function) {
  thread_local Binding binding;
  std::string prefix = win::PrefixDir();
  if (binding.module && binding.prefix != prefix) {
    win::FreeLibrary(binding.module);
    binding.module = nullptr;
  }
  if (!binding.module) {
    binding.module = win::LoadLibrary("KZMCommonLib");
    binding.prefix = prefix;
    if (!binding.module) return nullptr;
  }
  return win::GetProcAddress(binding.module, function);
}

}  // namespace

GetMyDocPathFn BindGetMyDocPath() { return reinterpret_cast<GetMyDocPathFn>(Bind("bGetMyDocPath")); }

GetCommonFilesPathFn BindGetProgramFilesCommonFilesPath() {
  return reinterpret_cast<GetCommonFilesPathFn>(Bind("bGetProgramFilesCommonFilesPath"));
}

}  // namespace shared_detail
