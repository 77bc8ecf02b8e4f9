#include "help_chm.h"

#include <algorithm>
#include <filesystem>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QUrl>
#include <chm_lib.h>

#include <cctype>
#include <cstring>

#include "win/ascii_case.h"
#include "win/utf8.h"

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
  std::string system, defaultWindow;
  if (Read("/#SYSTEM", &system)) {
    size_t at = 4;
    while (at + 4 <= system.size()) {
      unsigned code = static_cast<unsigned char>(system[at]) | static_cast<unsigned char>(system[at + 1]) << 8;
      size_t length = static_cast<unsigned char>(system[at + 2]) | static_cast<unsigned char>(system[at + 3]) << 8;
      at += 4;
      if (at + length > system.size()) break;
      std::string record = system.substr(at, length);
      std::string value = CString(record, 0);
      switch (code) {
        case 0: contentsFile_ = WithoutLeadingSlash(value); break;
        case 1: indexFile_ = WithoutLeadingSlash(value); break;
        case 2: defaultTopic_ = WithoutLeadingSlash(value); break;
        case 3: title_ = value; break;
        case 4:  // the compiler's structure, the locale ID first
          if (record.size() >= 4) language_ = U32(record, 0);
          break;
        case 5: defaultWindow = value; break;
        default: break;
      }
      at += length;
    }
  }
  // The usual compiler names the contents, the index and the first page only in the window definition
  // when the project's options leave them to it.
  if (contentsFile_.empty() || indexFile_.empty() || defaultTopic_.empty()) ReadWindows(defaultWindow);
  title_ = Text(title_);
}

// #WINDOWS: the number of window definitions and the size of each, then the definitions. Each is the
// help system's window-type structure with every text an offset into #STRINGS: the window's name at
// 0x08, the contents file at 0x60, the index file at 0x64 and the first page at 0x68.
void ChmArchive::ReadWindows(const std::string& defaultWindow) {
  std::string windows, strings;
  if (!Read("/#WINDOWS", &windows) || windows.size() < 8 || !Read("/#STRINGS", &strings)) return;
  const std::uint32_t count = U32(windows, 0), size = U32(windows, 4);
  constexpr std::uint32_t kToc = 0x60, kIndex = 0x64, kFile = 0x68, kLeast = kFile + 4;
  if (size < kLeast) return;
  size_t chosen = std::string::npos;
  for (std::uint64_t i = 0; i < count && 8 + (i + 1) * size <= windows.size(); ++i) {
    size_t entry = 8 + static_cast<size_t>(i) * size;
    if (chosen == std::string::npos) chosen = entry;  // the first, unless the default one is found
    std::string name = CString(strings, U32(windows, entry + 0x08));
    if (!defaultWindow.empty() && strcasecmp(name.c_str(), defaultWindow.c_str()) == 0) {
      chosen = entry;
      break;
    }
  }
  if (chosen == std::string::npos) return;
  auto text = [&](std::uint32_t field) { return WithoutLeadingSlash(CString(strings, U32(windows, chosen + field))); };
  if (contentsFile_.empty()) contentsFile_ = text(kToc);
  if (indexFile_.empty()) indexFile_ = text(kIndex);
  if (defaultTopic_.empty()) defaultTopic_ = text(kFile);
}

// The ANSI code page Windows gives a language (its primary language, Chinese by its region).
const char* ChmArchive::CodePage() const {
  const std::uint32_t primary = language_ & 0x3FF;
  switch (primary) {
    case 0x11: return "Shift_JIS";
    case 0x12: return "windows-949";
    case 0x04:  // Chinese: simplified in China and Singapore, traditional elsewhere
      return (language_ == 0x0804 || language_ == 0x1004) ? "GBK" : "Big5";
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x44: case 0x50: return "windows-1251";
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x1C: return "windows-1250";
    case 0x1A:  // Croatian, Serbian and Bosnian: Cyrillic in the Cyrillic regions
      return (language_ == 0x0C1A || language_ == 0x1C1A || language_ == 0x201A) ? "windows-1251" : "windows-1250";
    case 0x08: return "windows-1253";
    case 0x1F: case 0x2C: case 0x43: return "windows-1254";
    case 0x0D: return "windows-1255";
    case 0x01: case 0x20: case 0x29: return "windows-1256";
    case 0x25: case 0x26: case 0x27: return "windows-1257";
    case 0x2A: return "windows-1258";
    case 0x1E: return "windows-874";
    default: return "windows-1252";
  }
}

bool ChmArchive::Holds(const std::string& path) const {
  chmUnitInfo unit;
  return chm_resolve_object(file_, ("/" + WithoutLeadingSlash(path)).c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

std::string ChmArchive::StoredTopic(const std::string& topic) const {
  if (topic.empty() || Holds(topic)) return topic;
  std::string decoded = QUrl::fromPercentEncoding(QByteArray::fromStdString(topic)).toStdString();
  return decoded != topic && Holds(decoded) ? decoded : topic;
}

namespace {

bool IsUtf8(std::string_view s) {
  char32_t cp;
  for (size_t i = 0; i < s.size();) {
    size_t n = win::Utf8SequenceLength(s, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The charset a page's <meta> element names (charset="x", or content="text/html; charset=x"), in its
// head: empty when none.
std::string MetaCharset(std::string_view page) {
  const std::string head = win::ToAsciiLower(page.substr(0, 4096));
  for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    size_t end = head.find('>', at);
    if (end == std::string::npos) break;
    std::string_view tag = std::string_view(head).substr(at, end - at);
    size_t name = tag.find("charset");
    if (name == std::string_view::npos) continue;
    size_t i = name + 7;
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '=' || tag[i] == '"' ||
                              tag[i] == '\''))
      ++i;
    size_t start = i;
    while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || std::strchr("-_.:", tag[i]))) ++i;
    if (i > start) return std::string(tag.substr(start, i - start));
  }
  return {};
}

}  // namespace

std::string DecodeAs(std::string_view bytes, const char* encoding) {
  QStringDecoder decoder(encoding);
  if (!decoder.isValid()) decoder = QStringDecoder("windows-1252");
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return text.toStdString();
}

std::string ChmArchive::Text(std::string_view bytes) const {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return DecodeAs(bytes.substr(2), "UTF-16LE");
  if (bytes.substr(0, 2) == "\xFE\xFF") return DecodeAs(bytes.substr(2), "UTF-16BE");
  if (std::string charset = MetaCharset(bytes); !charset.empty() && QStringDecoder(charset.c_str()).isValid())
    return DecodeAs(bytes, charset.c_str());
  if (IsUtf8(bytes)) return std::string(bytes);
  return DecodeAs(bytes, CodePage());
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
    std::string name = win::ToAsciiLower(s.substr(i + 1, semi - i - 1));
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
      if (code > 0 && code <= 0x10FFFF) win::AppendUtf8(replacement, static_cast<char32_t>(code));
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
    std::string name = win::ToAsciiLower(tag.substr(nameStart, i - nameStart));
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
    std::string name = win::ToAsciiLower(tag.substr(0, nameEnd));
    std::string_view rest = tag.substr(nameEnd);
    if (name == "ul") {
      ++depth;
    } else if (name == "/ul") {
      if (depth >= 0) --depth;
    } else if (name == "object") {
      inEntry = win::ToAsciiLower(Attribute(rest, "type")) == "text/sitemap";
      entry = SitemapEntry{};
      entry.depth = depth < 0 ? 0 : depth;
    } else if (name == "param" && inEntry) {
      std::string param = win::ToAsciiLower(Attribute(rest, "name"));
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
