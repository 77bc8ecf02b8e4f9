#include "help_chm.h"

#include <algorithm>
#include <filesystem>

#include <chm_lib.h>

#include <cctype>
#include <cstring>

namespace ui::help {

namespace {

std::uint32_t U32(const std::string& s, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

std::string CString(const std::string& s, size_t at) {
  if (at >= s.size()) return {};
  size_t end = s.find('\0', at);
  return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string WithoutLeadingSlash(std::string s) {
  while (!s.empty() && s.front() == '/') s.erase(0, 1);
  return s;
}

}  // namespace

std::unique_ptr<ChmArchive> ChmArchive::Open(const std::string& hostPath) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(hostPath, ec);
  if (ec) return nullptr;
  chmFile* file = chm_open(hostPath.c_str());
  if (!file) return nullptr;
  std::unique_ptr<ChmArchive> archive(new ChmArchive(file, size));
  archive->ReadSystem();
  return archive;
}

ChmArchive::~ChmArchive() { chm_close(file_); }

bool ChmArchive::Read(std::string_view path, std::string* out) const {
  std::string name(path);
  if (name.empty() || name.front() != '/') name.insert(0, "/");
  chmUnitInfo unit;
  if (chm_resolve_object(file_, name.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return false;
  // The length comes from the file's directory: an object stored as it is lies within the file, and
  // a compressed one expands by a bounded factor; it is read in pieces, so that only what the file
  // really yields is held.
  constexpr std::uint64_t kExpansion = 64, kPiece = 1u << 20;
  std::uint64_t limit = unit.space == CHM_UNCOMPRESSED ? fileSize_ : fileSize_ * kExpansion;
  if (unit.length > limit || unit.length > (1u << 30)) return false;
  out->clear();
  while (out->size() < unit.length) {
    std::uint64_t piece = std::min<std::uint64_t>(kPiece, unit.length - out->size());
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(piece));
    LONGINT64 got = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(out->data() + at),
                                        static_cast<LONGUINT64>(at), static_cast<LONGINT64>(piece));
    if (got != static_cast<LONGINT64>(piece)) return false;
  }
  return true;
}

// #SYSTEM: a version, then records of a 16-bit code, a 16-bit length and that many bytes.
void ChmArchive::ReadSystem() {
  std::string system;
  if (!Read("/#SYSTEM", &system)) return;
  size_t at = 4;
  while (at + 4 <= system.size()) {
    unsigned code = static_cast<unsigned char>(system[at]) | static_cast<unsigned char>(system[at + 1]) << 8;
    size_t length = static_cast<unsigned char>(system[at + 2]) | static_cast<unsigned char>(system[at + 3]) << 8;
    at += 4;
    if (at + length > system.size()) break;
    std::string value = CString(system.substr(at, length), 0);
    switch (code) {
      case 0: contentsFile_ = WithoutLeadingSlash(value); break;
      case 1: indexFile_ = WithoutLeadingSlash(value); break;
      case 2: defaultTopic_ = WithoutLeadingSlash(value); break;
      case 3: title_ = value; break;
      default: break;
    }
    at += length;
  }
}

// #IVB: a byte count, then pairs of a context number and an offset into #STRINGS, where the
// topic's name is stored.
std::string ChmArchive::TopicOfContext(std::uint32_t context) const {
  std::string ivb, strings;
  if (!Read("/#IVB", &ivb) || ivb.size() < 4 || !Read("/#STRINGS", &strings)) return {};
  size_t end = std::min<size_t>(ivb.size(), 4 + static_cast<size_t>(U32(ivb, 0)));
  for (size_t at = 4; at + 8 <= end; at += 8) {
    if (U32(ivb, at) != context) continue;
    // Some compilers store the topic with the folder it was compiled from ("/build/src/a.htm"):
    // the stored object is the longest tail of the name that the file holds.
    std::string name = CString(strings, U32(ivb, at + 4));
    for (char& c : name)
      if (c == '\\') c = '/';
    for (name = WithoutLeadingSlash(name); !name.empty();) {
      chmUnitInfo unit;
      if (chm_resolve_object(file_, ("/" + name).c_str(), &unit) == CHM_RESOLVE_SUCCESS) return name;
      size_t slash = name.find('/');
      if (slash == std::string::npos) break;
      name.erase(0, slash + 1);
    }
    return {};
  }
  return {};
}

// Sitemaps ---------------------------------------------------------------------------------------

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string DecodeEntities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::string name = Lower(s.substr(i + 1, semi - i - 1));
    std::string replacement;
    if (name == "amp") replacement = "&";
    else if (name == "lt") replacement = "<";
    else if (name == "gt") replacement = ">";
    else if (name == "quot") replacement = "\"";
    else if (name == "apos") replacement = "'";
    else if (name.size() > 1 && name[0] == '#') {
      unsigned long code = 0;
      bool hex = name[1] == 'x';
      for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
        char c = name[k];
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                  : -1;
        if (digit < 0 || code > 0x10FFFF) { code = 0; break; }
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      if (code > 0 && code <= 0x10FFFF) {  // as UTF-8
        if (code < 0x80) replacement += static_cast<char>(code);
        else if (code < 0x800) {
          replacement += static_cast<char>(0xC0 | (code >> 6));
          replacement += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          replacement += static_cast<char>(0xE0 | (code >> 12));
          replacement += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          replacement += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          replacement += static_cast<char>(0xF0 | (code >> 18));
          replacement += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          replacement += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          replacement += static_cast<char>(0x80 | (code & 0x3F));
        }
      }
    }
    if (replacement.empty()) {
      out += s[i];
      continue;
    }
    out += replacement;
    i = semi;
  }
  return out;
}

// The value of one attribute of a tag's text (after its name), empty when absent.
std::string Attribute(std::string_view tag, std::string_view wanted) {
  size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    size_t nameStart = i;
    while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string name = Lower(tag.substr(nameStart, i - nameStart));
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        char quote = tag[i++];
        size_t end = tag.find(quote, i);
        if (end == std::string_view::npos) end = tag.size();
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        size_t start = i;
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        value = tag.substr(start, i - start);
      }
    }
    if (name == wanted) return DecodeEntities(value);
    if (name.empty()) ++i;
  }
  return {};
}

}  // namespace

std::vector<SitemapEntry> ParseSitemap(std::string_view html) {
  std::vector<SitemapEntry> out;
  int depth = -1;
  bool inEntry = false;
  SitemapEntry entry;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
    if (html.substr(at, 4) == "<!--") {
      size_t end = html.find("-->", at);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
    std::string name = Lower(tag.substr(0, nameEnd));
    std::string_view rest = tag.substr(nameEnd);
    if (name == "ul") {
      ++depth;
    } else if (name == "/ul") {
      if (depth >= 0) --depth;
    } else if (name == "object") {
      inEntry = Lower(Attribute(rest, "type")) == "text/sitemap";
      entry = SitemapEntry{};
      entry.depth = depth < 0 ? 0 : depth;
    } else if (name == "param" && inEntry) {
      std::string param = Lower(Attribute(rest, "name"));
      // an index keyword may list several topics: the first name and the first topic are kept
      if (param == "name" && entry.name.empty()) entry.name = Attribute(rest, "value");
      else if (param == "local" && entry.local.empty()) entry.local = Attribute(rest, "value");
    } else if (name == "/object" && inEntry) {
      inEntry = false;
      if (!entry.name.empty()) out.push_back(entry);
    }
  }
  return out;
}

}  // namespace ui::help
