/*
 * Reads a named section out of a 64-bit ELF file and turns its text into version information.
 * GetFileVersionInfo sends a path that is not absolute through HostPath, asks ReadFileSection for
 * ".kitra_version", and splits the section into key=value lines, with FileVersion also giving the
 * four numbers.
 */
#include "win/version.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/paths.h"

namespace win {

bool ReadFileSection(std::string_view hostPath, std::string_view section, std::string* data) {
  std::ifstream in{std::string(hostPath), std::ios::binary};
  if (!in) return false;
  Elf64_Ehdr eh;
  if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return false;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return false;
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return false;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  in.seekg(std::streamoff(eh.e_shoff));
  if (!in.read(reinterpret_cast<char*>(sh.data()), std::streamsize(sh.size() * sizeof(Elf64_Shdr)))) return false;
  const Elf64_Shdr& strs = sh[eh.e_shstrndx];
  // Both the name table and the section are capped at 1 << 24 bytes, so a bad header cannot ask
  // for a huge buffer.
  if (strs.sh_size > (1u << 24)) return false;
  std::string names(strs.sh_size, '\0');
  in.seekg(std::streamoff(strs.sh_offset));
  if (!in.read(names.data(), std::streamsize(names.size()))) return false;
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= names.size()) continue;
    // Each name ends with a NUL inside the table, so c_str plus the offset reads exactly one name;
    // the first section with that name decides the result.
    if (std::string_view(names.c_str() + s.sh_name) != section) continue;
    if (s.sh_type == SHT_NOBITS || s.sh_size > (1u << 24)) return false;
    std::string out(s.sh_size, '\0');
    in.seekg(std::streamoff(s.sh_offset));
    if (!in.read(out.data(), std::streamsize(out.size()))) return false;
    while (!out.empty() && out.back() == '\0') out.pop_back();
    *data = out;
    return true;
  }
  return false;
}

bool GetFileVersionInfo(std::string_view path, FileVersionInfo* info) {
  // info may be null, which checks only that the section can be read.
  std::string host = (!path.empty() && path[0] == '/') ? std::string(path) : HostPath(path);
  std::string block;
  if (host.empty() || !ReadFileSection(host, ".kitra_version", &block)) return false;
  FileVersionInfo v;
  std::istringstream lines(block);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    v.strings[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // sscanf leaves the fields it cannot parse untouched, so "1.2" sets only major and minor.
  if (auto it = v.strings.find("FileVersion"); it != v.strings.end())
    std::sscanf(it->second.c_str(), "%u.%u.%u.%u", &v.major, &v.minor, &v.revision, &v.build);
  if (info) *info = v;
  return true;
}

}  // namespace win
