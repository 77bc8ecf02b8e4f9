#include "win/library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "win/files.h"
#include "win/paths.h"
#include "win/shell.h"
#include "win/version.h"

namespace win {

namespace {

bool HostFileExists(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HMODULE OpenHost(const std::string& host) {
  void* h = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
  return h;
}

std::string FolderOf(const std::string& windowsPath) {
  size_t k = windowsPath.find_last_of('\\');
  return k == std::string::npos ? std::string() : windowsPath.substr(0, k);
}

}  // namespace

HMODULE LoadLibrary(std::string_view nameIn) {
  std::string name(nameIn);
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::string host = (name[0] == '/') ? name : HostPath(name);
    if (!HostFileExists(host)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return OpenHost(host);
  }
  std::string file = name;
  if (file.find('.') == std::string::npos) file += ".dll";
  std::vector<std::string> folders;
  std::string common;
  if (SHGetSpecialFolderPath(CSIDL_PROGRAM_FILES_COMMON, &common)) folders.push_back(common + "\\KZM\\AddIns");
  std::string program = FolderOf(GetModuleFileName());
  if (!program.empty()) folders.push_back(program);
  folders.push_back("C:\\windows\\system32");
  for (const std::string& f : folders) {
    std::string host = HostPath(f + "\\" + file);
    if (HostFileExists(host)) return OpenHost(host);
  }
  // The host's own library path.
  std::string base = name.substr(0, name.find('.'));
  for (const std::string& candidate : {"lib" + base + ".so", file}) {
    if (void* h = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return dlclose(module) == 0 ? TRUE : FALSE;
}

void* GetProcAddress(HMODULE module, std::string_view name) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name.empty() && name[0] == '#') return GetProcAddressOrdinal(module, unsigned(std::atoi(std::string(name.substr(1)).c_str())));
  void* p = dlsym(module, std::string(name).c_str());
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return p;
}

std::string ModuleHostPath(HMODULE module) {
  struct link_map* map = nullptr;
  if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

bool ReadOrdinalTable(std::string_view hostPath, std::string* table) {
  return ReadFileSection(hostPath, ".kitra_ordinals", table);
}

void* GetProcAddressOrdinal(HMODULE module, unsigned ordinal) {
  std::string table;
  if (!ReadOrdinalTable(ModuleHostPath(module), &table)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::istringstream in(table);
  unsigned ord;
  std::string fn;
  while (in >> ord >> fn) {
    if (ord == ordinal) return GetProcAddress(module, fn);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

DeclaredLibrary::~DeclaredLibrary() {
  if (module_) FreeLibrary(module_);
}

bool DeclaredLibrary::Loaded() {
  if (!tried_) {
    tried_ = true;
    module_ = LoadLibrary(name_);
  }
  return module_ != nullptr;
}

void* DeclaredLibrary::Bind(std::string_view function) {
  if (!Loaded()) return nullptr;
  return GetProcAddress(module_, function);
}

}  // namespace win
