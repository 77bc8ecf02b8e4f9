#include "win/ini.h"

#include <algorithm>
#include <cstring>

#include "win/files.h"
#include "win/shell.h"

namespace win {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

enum class Kind { Other, Section, Key };

struct Line {
  std::string raw;
  Kind kind = Kind::Other;
  std::string name;
  std::string value;
  bool hasValue = false;
};

Line ParseLine(std::string raw) {
  Line line;
  std::string_view s = Trim(raw);
  if (s.empty() || s.front() == ';') {
  } else if (s.front() == '[' && s.rfind(']') != std::string_view::npos && s.rfind(']') > 0) {
    line.kind = Kind::Section;
    line.name = std::string(Trim(s.substr(1, s.rfind(']') - 1)));
  } else {
    line.kind = Kind::Key;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) {
      line.name = std::string(s);
    } else {
      line.name = std::string(Trim(s.substr(0, eq)));
      line.value = std::string(Trim(s.substr(eq + 1)));
      line.hasValue = true;
    }
    if (line.name.empty()) line.kind = Kind::Other;
  }
  line.raw = std::move(raw);
  return line;
}

struct Profile {
  std::vector<Line> lines;
  bool existed = false;

  // Index of the header of the first section of the name; -1 when missing. The nameless section
  // before the first header has the index -1 too, so callers use the range functions below. A name
  // asked for is trimmed as the names in the file are, so that what a write adds is found again.
  int FindSection(std::string_view section) const {
    section = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Kind::Section && SameName(lines[i].name, section)) return static_cast<int>(i);
    return -1;
  }
  // [begin, end) of the body of a section: the lines after its header up to the next header.
  bool SectionRange(std::string_view section, size_t* begin, size_t* end) const {
    int header = FindSection(section);
    size_t b;
    if (header >= 0) {
      b = static_cast<size_t>(header) + 1;
    } else if (Trim(section).empty()) {
      b = 0;  // keys before any header
    } else {
      return false;
    }
    size_t e = b;
    while (e < lines.size() && lines[e].kind != Kind::Section) ++e;
    if (header < 0 && e == 0) return false;
    *begin = b;
    *end = e;
    return true;
  }
  const Line* FindKey(std::string_view section, std::string_view key) const {
    size_t b, e;
    if (!SectionRange(section, &b, &e)) return nullptr;
    key = Trim(key);
    for (size_t i = b; i < e; ++i)
      if (lines[i].kind == Kind::Key && SameName(lines[i].name, key)) return &lines[i];
    return nullptr;
  }
};

Profile Load(const std::string& path) {
  Profile p;
  std::string data;
  if (!ReadFileBytes(path, &data)) return p;
  p.existed = true;
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
      static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF)
    data.erase(0, 3);
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    std::string raw = data.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    p.lines.push_back(ParseLine(std::move(raw)));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return p;
}

bool Save(const Profile& p, const std::string& path) {
  std::string data;
  for (const Line& l : p.lines) {
    data += l.raw;
    data += "\r\n";
  }
  return WriteFileBytes(path, data);
}

std::string StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

// Copies one text: at most size - 1 characters and a NUL; returns the characters copied.
DWORD CopyValue(std::string_view text, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies a list of NUL-terminated texts followed by one more NUL; when it does not fit, the last
// text is cut, two NULs end the buffer and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  size_t room = size - 1;  // the final NUL is kept apart
  for (const std::string& item : items) {
    size_t need = item.size() + 1;
    if (need > room) {
      if (room > 0) {
        std::memcpy(buffer + pos, item.data(), room - 1);
        pos += room - 1;
        buffer[pos++] = '\0';
      }
      buffer[pos] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + pos, item.data(), item.size());
    pos += item.size();
    buffer[pos++] = '\0';
    room -= need;
  }
  buffer[pos] = '\0';
  if (pos == 0 && size > 1) buffer[1] = '\0';
  return static_cast<DWORD>(pos);
}

std::vector<std::string> SectionNames(const Profile& p) {
  std::vector<std::string> names;
  for (const Line& l : p.lines)
    if (l.kind == Kind::Section && !l.name.empty()) names.push_back(l.name);
  return names;
}

std::vector<std::string> KeyNames(const Profile& p, std::string_view section) {
  std::vector<std::string> keys;
  size_t b, e;
  if (!p.SectionRange(section, &b, &e)) return keys;
  for (size_t i = b; i < e; ++i)
    if (p.lines[i].kind == Kind::Key) keys.push_back(p.lines[i].name);
  return keys;
}

std::string TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string ProfileFilePath(std::string_view fileName) {
  if (fileName.find('\\') != std::string_view::npos || fileName.find('/') != std::string_view::npos)
    return std::string(fileName);
  std::string windows;
  if (!SHGetSpecialFolderPath(CSIDL_WINDOWS, &windows) || windows.empty()) windows = "C:\\windows";
  if (windows.back() != '\\') windows += '\\';
  return windows + std::string(fileName);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName) {
  Profile p = Load(ProfileFilePath(fileName));
  if (!section) return CopyList(SectionNames(p), buffer, size);
  if (!key) return CopyList(KeyNames(p, section), buffer, size);
  const Line* line = p.FindKey(section, key);
  if (line && line->hasValue) return CopyValue(StripQuotes(line->value), buffer, size);
  return CopyValue(TrimTrailingBlanks(defaultValue ? defaultValue : ""), buffer, size);
}

std::string GetProfileValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::string_view fileName) {
  Profile p = Load(ProfileFilePath(fileName));
  const Line* line = p.FindKey(section, key);
  if (line && line->hasValue) return StripQuotes(line->value);
  return TrimTrailingBlanks(defaultValue);
}

std::vector<std::string> GetProfileKeys(std::string_view section, std::string_view fileName) {
  return KeyNames(Load(ProfileFilePath(fileName)), section);
}

std::vector<std::string> GetProfileSectionNames(std::string_view fileName) {
  return SectionNames(Load(ProfileFilePath(fileName)));
}

UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                          std::string_view fileName) {
  std::string v = GetProfileValue(section, key, "", fileName);
  if (v.empty()) return static_cast<UINT>(defaultValue);
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  std::uint32_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + static_cast<std::uint32_t>(v[i] - '0');
  return negative ? static_cast<UINT>(0u - n) : static_cast<UINT>(n);
}

DWORD GetPrivateProfileSection(std::string_view section, char* buffer, DWORD size, std::string_view fileName) {
  Profile p = Load(ProfileFilePath(fileName));
  std::vector<std::string> items;
  size_t b, e;
  if (p.SectionRange(section, &b, &e)) {
    for (size_t i = b; i < e; ++i) {
      const Line& l = p.lines[i];
      if (l.kind != Kind::Key) continue;
      items.push_back(l.hasValue ? l.name + "=" + l.value : l.name);
    }
  }
  return CopyList(items, buffer, size);
}

DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, std::string_view fileName) {
  return CopyList(SectionNames(Load(ProfileFilePath(fileName))), buffer, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, std::string_view fileName) {
  if (!section) {
    if (!key && !value) return TRUE;  // flush: nothing is cached
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = ProfileFilePath(fileName);
  Profile p = Load(path);
  int header = p.FindSection(section);
  size_t b = 0, e = 0;
  bool haveSection = p.SectionRange(section, &b, &e);

  if (!key) {  // delete the section
    if (!haveSection) return TRUE;
    size_t from = header >= 0 ? static_cast<size_t>(header) : b;
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(from), p.lines.begin() + static_cast<std::ptrdiff_t>(e));
    return Save(p, path) ? TRUE : FALSE;
  }

  size_t keyIndex = e;
  if (haveSection)
    for (size_t i = b; i < e; ++i)
      if (p.lines[i].kind == Kind::Key && SameName(p.lines[i].name, Trim(key))) {
        keyIndex = i;
        break;
      }
  bool haveKey = haveSection && keyIndex < e;

  if (!value) {  // delete the key
    if (!haveKey) return TRUE;
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(keyIndex));
    return Save(p, path) ? TRUE : FALSE;
  }

  if (haveKey) {
    std::string name = p.lines[keyIndex].name;
    p.lines[keyIndex] = ParseLine(name + "=" + value);
  } else if (haveSection) {
    size_t at = e;  // after the last non-blank line of the section
    while (at > b && p.lines[at - 1].kind == Kind::Other && Trim(p.lines[at - 1].raw).empty()) --at;
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(std::string(key) + "=" + value));
  } else {
    if (!p.lines.empty() && !Trim(p.lines.back().raw).empty()) p.lines.push_back(ParseLine(""));
    p.lines.push_back(ParseLine("[" + std::string(section) + "]"));
    p.lines.push_back(ParseLine(std::string(key) + "=" + value));
  }
  return Save(p, path) ? TRUE : FALSE;
}

}  // namespace win
