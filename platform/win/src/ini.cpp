#include "win/ini.h"

#include <algorithm>
#include <cstring>

#include "win/ascii_case.h"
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

enum class Kind { Other, Section, Key };

// One line's meaning, as views into the line.
struct LineView {
  Kind kind = Kind::Other;
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

LineView ParseLineView(std::string_view raw) {
  LineView line;
  std::string_view s = Trim(raw);
  if (s.empty() || s.front() == ';') {
  } else if (s.front() == '[' && s.rfind(']') != std::string_view::npos && s.rfind(']') > 0) {
    line.kind = Kind::Section;
    line.name = Trim(s.substr(1, s.rfind(']') - 1));
  } else {
    line.kind = Kind::Key;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) {
      line.name = s;
    } else {
      line.name = Trim(s.substr(0, eq));
      line.value = Trim(s.substr(eq + 1));
      line.hasValue = true;
    }
    if (line.name.empty()) line.kind = Kind::Other;
  }
  return line;
}

struct Line {
  std::string raw;
  Kind kind = Kind::Other;
  std::string name;
  std::string value;
  bool hasValue = false;
};

Line ParseLine(std::string raw) {
  LineView view = ParseLineView(raw);
  Line line;
  line.kind = view.kind;
  line.name = std::string(view.name);
  line.value = std::string(view.value);
  line.hasValue = view.hasValue;
  line.raw = std::move(raw);
  return line;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a file without its byte-order mark; false when it cannot be read.
bool ReadProfileText(const std::string& path, std::string* data, bool* bom = nullptr) {
  if (!ReadFileBytes(path, data)) return false;
  const bool marked = std::string_view(*data).substr(0, 3) == kByteOrderMark;
  if (marked) data->erase(0, 3);
  if (bom) *bom = marked;
  return true;
}

// Calls f with each line of a text (without its line end) until f returns false.
template <typename F>
void ForEachLine(std::string_view data, F f) {
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    std::string_view raw = data.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (!f(raw) || nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

bool IsHeaderOf(std::string_view raw, std::string_view section) {
  std::string_view s = Trim(raw);
  if (s.empty() || s.front() != '[') return false;
  LineView l = ParseLineView(s);
  return l.kind == Kind::Section && EqualAsciiNoCase(l.name, section);
}

// Calls f with each key line of the first section of a name until f returns false. A blank name
// that no header has stands for the keys before the first header.
template <typename F>
void ForEachKey(std::string_view data, std::string_view section, F f) {
  section = Trim(section);
  bool inside = false;
  if (section.empty()) {
    bool header = false;
    ForEachLine(data, [&](std::string_view raw) { return !(header = IsHeaderOf(raw, section)); });
    inside = !header;
  }
  ForEachLine(data, [&](std::string_view raw) {
    std::string_view s = Trim(raw);
    if (s.empty() || (!inside && s.front() != '[')) return true;
    LineView l = ParseLineView(s);
    if (l.kind == Kind::Section) {
      if (inside) return false;  // the end of the section
      inside = EqualAsciiNoCase(l.name, section);
      return true;
    }
    return !inside || l.kind != Kind::Key || f(l);
  });
}

// The stored value of the first key of a name in a section, if it has one.
bool FindValue(std::string_view data, std::string_view section, std::string_view key, std::string_view* value) {
  key = Trim(key);
  bool found = false;
  ForEachKey(data, section, [&](const LineView& l) {
    if (!EqualAsciiNoCase(l.name, key)) return true;
    found = l.hasValue;
    *value = l.value;
    return false;
  });
  return found;
}

struct Profile {
  std::vector<Line> lines;
  bool existed = false;
  bool bom = false;  // the file began with a byte-order mark: a write keeps it

  // Index of the header of the first section of the name; -1 when missing. The nameless section
  // before the first header has the index -1 too, so callers use the range functions below. A name
  // asked for is trimmed as the names in the file are, so that what a write adds is found again.
  int FindSection(std::string_view section) const {
    section = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Kind::Section && EqualAsciiNoCase(lines[i].name, section)) return static_cast<int>(i);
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
};

Profile Load(const std::string& path) {
  Profile p;
  std::string data;
  if (!ReadProfileText(path, &data, &p.bom)) return p;
  p.existed = true;
  ForEachLine(data, [&](std::string_view raw) {
    p.lines.push_back(ParseLine(std::string(raw)));
    return true;
  });
  return p;
}

bool Save(const Profile& p, const std::string& path) {
  std::string data;
  if (p.bom) data += kByteOrderMark;
  for (const Line& l : p.lines) {
    data += l.raw;
    data += "\r\n";
  }
  return WriteFileBytes(path, data);
}

std::string_view StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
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

std::vector<std::string> SectionNames(std::string_view data) {
  std::vector<std::string> names;
  ForEachLine(data, [&](std::string_view raw) {
    std::string_view s = Trim(raw);
    if (s.empty() || s.front() != '[') return true;
    LineView l = ParseLineView(s);
    if (l.kind == Kind::Section && !l.name.empty()) names.emplace_back(l.name);
    return true;
  });
  return names;
}

std::vector<std::string> KeyNames(std::string_view data, std::string_view section) {
  std::vector<std::string> keys;
  ForEachKey(data, section, [&](const LineView& l) {
    keys.emplace_back(l.name);
    return true;
  });
  return keys;
}

// The text of a profile file; empty when it cannot be read.
std::string ProfileText(std::string_view fileName) {
  std::string data;
  if (!ReadProfileText(ProfileFilePath(fileName), &data)) data.clear();
  return data;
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
  const std::string data = ProfileText(fileName);
  if (!section) return CopyList(SectionNames(data), buffer, size);
  if (!key) return CopyList(KeyNames(data, section), buffer, size);
  std::string_view value;
  if (FindValue(data, section, key, &value)) return CopyValue(StripQuotes(value), buffer, size);
  return CopyValue(TrimTrailingBlanks(defaultValue ? defaultValue : ""), buffer, size);
}

std::string GetProfileValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::string_view fileName) {
  std::string_view value;
  const std::string data = ProfileText(fileName);
  if (FindValue(data, section, key, &value)) return std::string(StripQuotes(value));
  return TrimTrailingBlanks(defaultValue);
}

std::vector<std::string> GetProfileKeys(std::string_view section, std::string_view fileName) {
  return KeyNames(ProfileText(fileName), section);
}

std::vector<std::string> GetProfileSectionNames(std::string_view fileName) {
  return SectionNames(ProfileText(fileName));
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
  std::vector<std::string> items;
  const std::string data = ProfileText(fileName);
  ForEachKey(data, section, [&](const LineView& l) {
    items.push_back(l.hasValue ? std::string(l.name) + "=" + std::string(l.value) : std::string(l.name));
    return true;
  });
  return CopyList(items, buffer, size);
}

DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, std::string_view fileName) {
  return CopyList(SectionNames(ProfileText(fileName)), buffer, size);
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
      if (p.lines[i].kind == Kind::Key && EqualAsciiNoCase(p.lines[i].name, Trim(key))) {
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
