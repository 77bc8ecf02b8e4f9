/*
 * Reads a 64-bit little-endian ELF file whole into memory, finds its run path string through the
 * program headers and the dynamic section, and can overwrite that string in place. Parse fills an
 * Image with the bytes, the run path's file offset and length, and the offsets of other dynamic
 * names. RunPathOf and SetRunPath each call Parse afresh on the path. SetRunPath rewrites only the
 * run path's own bytes, so the file keeps its size and layout.
 */
#include "run_path.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kitra_setup {
namespace {

// Holds the file's bytes and the offsets Parse derives; every offset indexes bytes, which mirror
// the file's layout.
struct Image {
  std::vector<char> bytes;
  std::size_t stringOffset = 0;  // file offset of the run path text
  std::size_t stringLength = 0;
  std::size_t dynstr = 0;        // file offset of the dynamic string table
  std::vector<std::size_t> otherNames;  // offsets of other names in that table
};

template <typename T>
bool At(const std::vector<char>& b, std::size_t offset, T* out) {
  // Checks offset + sizeof(T) without overflow: with 62 bytes, offset 60 and a 4-byte T, 62 - 60 =
  // 2 < 4 fails; an offset past the end fails before the subtraction.
  if (offset > b.size() || b.size() - offset < sizeof(T)) return false;
  std::memcpy(out, b.data() + offset, sizeof(T));
  return true;
}

bool Parse(const std::string& path, Image* image, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  image->bytes.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  in.seekg(0);
  // A failed read empties the buffer, and a missing or empty file gives none; the header check
  // then reports no ELF file.
  if (size > 0 && !in.read(image->bytes.data(), size)) image->bytes.clear();
  const std::vector<char>& b = image->bytes;
  Elf64_Ehdr eh;
  if (!At(b, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB) {
    *error = "no 64-bit ELF file";
    return false;
  }
  std::vector<Elf64_Phdr> segments;
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!At(b, eh.e_phoff + i * sizeof ph, &ph)) return *error = "bad program header", false;
    segments.push_back(ph);
  }
  // Maps a virtual address to a file offset through the loadable segment holding it: p_vaddr
  // 0x1000, p_offset 0x800 and addr 0x1200 give 0xA00. Addresses beyond p_filesz are not found.
  auto fileOffset = [&](Elf64_Addr addr, std::size_t* out) {
    for (const Elf64_Phdr& ph : segments)
      if (ph.p_type == PT_LOAD && addr >= ph.p_vaddr && addr - ph.p_vaddr < ph.p_filesz) {
        *out = ph.p_offset + (addr - ph.p_vaddr);
        return true;
      }
    return false;
  };
  const Elf64_Phdr* dynamic = nullptr;
  for (const Elf64_Phdr& ph : segments)
    if (ph.p_type == PT_DYNAMIC) dynamic = &ph;
  if (!dynamic) return *error = "no dynamic section", false;
  Elf64_Addr strtab = 0;
  Elf64_Xword strsz = 0;
  // SIZE_MAX means none seen yet. DT_RUNPATH always overwrites, but DT_RPATH only fills an empty
  // slot, so DT_RUNPATH wins whichever comes first.
  std::size_t runPath = SIZE_MAX;
  std::vector<std::size_t> names;
  for (std::size_t off = dynamic->p_offset; off + sizeof(Elf64_Dyn) <= dynamic->p_offset + dynamic->p_filesz;
       off += sizeof(Elf64_Dyn)) {
    Elf64_Dyn d;
    if (!At(b, off, &d) || d.d_tag == DT_NULL) break;
    if (d.d_tag == DT_STRTAB) strtab = d.d_un.d_ptr;
    else if (d.d_tag == DT_STRSZ) strsz = d.d_un.d_val;
    else if (d.d_tag == DT_RUNPATH || (d.d_tag == DT_RPATH && runPath == SIZE_MAX)) runPath = d.d_un.d_val;
    else if (d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME) names.push_back(d.d_un.d_val);
  }
  if (!fileOffset(strtab, &image->dynstr) || runPath == SIZE_MAX || runPath >= strsz)
    return *error = "no run path", false;
  image->stringOffset = image->dynstr + runPath;
  const char* text = b.data() + image->stringOffset;
  // The terminating NUL must lie within both the string table and the file; strnlen reaching the
  // limit means it does not.
  std::size_t limit = std::min<std::size_t>(strsz - runPath, b.size() - image->stringOffset);
  image->stringLength = strnlen(text, limit);
  if (image->stringLength == limit) return *error = "run path not terminated", false;
  // names of symbols, from the dynamic symbol table's section
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!At(b, eh.e_shoff + i * sizeof sh, &sh)) break;
    // Only dynamic symbol tables with the standard entry size are read. Their name offsets join
    // the DT_NEEDED and DT_SONAME ones so SetRunPath can see names stored inside the run path's
    // text.
    if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize != sizeof(Elf64_Sym)) continue;
    for (std::size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      if (At(b, sh.sh_offset + k * sizeof sym, &sym)) names.push_back(sym.st_name);
    }
  }
  for (std::size_t n : names) image->otherNames.push_back(image->dynstr + n);
  return true;
}

}  // namespace

std::string RunPathOf(const std::string& hostPath) {
  Image image;
  std::string error;
  if (!Parse(hostPath, &image, &error)) return {};
  return std::string(image.bytes.data() + image.stringOffset, image.stringLength);
}

bool SetRunPath(const std::string& hostPath, const std::string& runPath, std::string* error) {
  Image image;
  if (!Parse(hostPath, &image, error)) return false;
  if (runPath.size() > image.stringLength || runPath.find('\0') != std::string::npos) {
    *error = "no room for the run path";
    return false;
  }
  // A string table may let a name reuse the tail of a longer string. For a run path at 100 of
  // length 14, a name starting at 101 to 114 would change with the rewrite, so the call refuses.
  for (std::size_t n : image.otherNames)
    if (n > image.stringOffset && n <= image.stringOffset + image.stringLength) {
      *error = "the run path shares its text with another name";
      return false;
    }
  // The old text is zeroed first, so a shorter path leaves NUL padding: old 14 bytes, new 6, gives
  // 6 bytes then 8 NULs. Only those 14 bytes are written back.
  std::memset(image.bytes.data() + image.stringOffset, 0, image.stringLength);
  std::memcpy(image.bytes.data() + image.stringOffset, runPath.data(), runPath.size());
  std::fstream out(hostPath, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(image.stringOffset));
  out.write(image.bytes.data() + image.stringOffset, static_cast<std::streamsize>(image.stringLength));
  if (!out) {
    *error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace kitra_setup
