#include "sysinfo/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "win/files.h"

namespace sysinfo {

std::string Fmt(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(std::size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, args);
    out.resize(std::size_t(n));
  }
  va_end(args);
  return out;
}

std::string TrimWhite(std::string_view s) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  std::size_t b = 0, e = s.size();
  while (b < e && white(s[b])) ++b;
  while (e > b && white(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    pos = hit + find.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string WithBackslash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string GroupDigits(std::string_view digitsIn, int width) {
  std::string digits = TrimBlanks(digitsIn);
  std::string sign;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    sign = digits.substr(0, 1);
    digits.erase(0, 1);
  }
  std::string reversed;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) reversed += ',';
    reversed += *it;
    ++count;
  }
  std::string out = sign + std::string(reversed.rbegin(), reversed.rend());
  out = TrimBlanks(out);
  if (width >= 1 && width <= 13 && int(out.size()) < width) out.insert(0, std::size_t(width) - out.size(), ' ');
  return out;
}

std::string FormatThousands(std::string_view digits) { return GroupDigits(digits, 0); }

std::string FitToWidth(std::string_view text, int width) {
  if (int(text.size()) <= width) return std::string(text);
  if (width <= 0) return {};
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t blank = text.find(' ', pos);
    std::string w = TrimWhite(text.substr(pos, blank == std::string_view::npos ? std::string_view::npos : blank - pos));
    if (!w.empty()) words.push_back(w);
    if (blank == std::string_view::npos) break;
    pos = blank + 1;
  }
  if (words.size() <= 1) {
    std::string word = words.empty() ? std::string(text) : words[0];
    int h = (width - 5) / 2;
    if (h <= 0) return word.substr(0, std::size_t(width));
    return word.substr(0, std::size_t(h)) + " ... " + word.substr(word.size() - std::size_t(h));
  }
  long length = -1;
  for (const std::string& w : words) length += long(w.size()) + 1;
  const long limit = width - 4;
  std::size_t lo = words.size() / 2, hi = lo;
  length -= long(words[lo].size()) + 1;
  bool before = true;
  while (length > limit && (lo > 0 || hi + 1 < words.size())) {
    if ((before && lo > 0) || hi + 1 >= words.size()) {
      --lo;
      length -= long(words[lo].size()) + 1;
    } else {
      ++hi;
      length -= long(words[hi].size()) + 1;
    }
    before = !before;
  }
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i == lo) out += "... ";
    if (i >= lo && i <= hi) continue;
    out += words[i] + " ";
  }
  return TrimBlanks(out);
}

std::string IntToText(long long n) { return std::to_string(n); }

std::string NthToken(std::string_view text, int n, std::string_view delimiters) {
  if (text.empty() || n < 1) return {};
  int index = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos = text.find_first_not_of(delimiters, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = text.find_first_of(delimiters, pos);
    if (end == std::string_view::npos) end = text.size();
    if (++index == n) return std::string(text.substr(pos, end - pos));
    pos = end;
  }
  return {};
}

std::string FormatElapsed(long long seconds) {
  if (seconds <= 0) return "0";
  long long hours = seconds / 3600;
  long long minutes = (seconds % 3600) / 60;
  std::string out = Fmt("%02lld:%02lld", hours, minutes);
  if (seconds < 60) out += Fmt(":%02lld", seconds);
  return out;
}

bool FileIsPresent(std::string_view path) {
  if (path.empty()) return false;
  return win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES;
}

std::string FormatReportLine(std::string_view line, bool full) {
  if (!full || line.empty() || line[0] == '\t') return std::string(line);
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::string(line);
  std::string label(line.substr(0, tab));
  std::size_t value = line.find_first_not_of('\t', tab);
  std::string rest = value == std::string_view::npos ? std::string() : std::string(line.substr(value));
  return Fmt(" %-32.32s %s", label.c_str(), rest.c_str());
}

namespace {

constexpr SupportContacts kDefaultContacts{"1-800-555-0142", "1-800-555-0143", "kzmhelp@",
                                           "www.kzm-support.example"};
constexpr SupportContacts kSisterContacts{"1-800-555-0176", "1-800-555-0177", "zmrhelp@",
                                          "www.zmr-support.example"};

struct Protected {
  const char* token;
  const char* form;
};
constexpr Protected kProtected[] = {
    {"[~~0~]", "KZMKZM"},
    {"[~~1~]", ".KZM"},
    {"[~~2~]", "KZM_"},
    {"[~~3~]", "clsKZM"},
    {"[~~4~]", "\\KZM"},
    {"[~~5~]", "KZM\\"},
    {"[~~6~]", "\\kzm"},
    {"[~~7~]", "kzm\\"},
    {"[~~8~]", "KZM's Kitra16.ico"},
    {"[~~9~]", "KZM.ico"},
    {"[~~a~]", "KZM Library Template Report.htm"},
    {"[~~b~]", "KZM Library.xml"},
};

std::vector<char> GluedCharacters() {
  std::vector<char> out;
  for (int c = '0'; c <= 'z'; ++c)
    if (std::isalnum(c)) out.push_back(char(c));
  return out;
}

}  // namespace

const SupportContacts& DefaultBrandContacts() { return kDefaultContacts; }
const SupportContacts& SisterBrandContacts() { return kSisterContacts; }

std::string BrandText(std::string_view textIn, int mode, std::string_view brandCode) {
  std::string text(textIn);
  if (brandCode != "KZM") {
    std::string display(brandCode);
    if (brandCode == "ZMR") {
      text = ReplaceAll(text, kDefaultContacts.telephone, kSisterContacts.telephone);
      text = ReplaceAll(text, kDefaultContacts.fax, kSisterContacts.fax);
      text = ReplaceAll(text, kDefaultContacts.emailStart, kSisterContacts.emailStart);
      text = ReplaceAll(text, kDefaultContacts.web, kSisterContacts.web);
      if (mode == 0) display = "ZMR";
      else if (mode == 1) display = "ZM&R";
      else if (mode == 2) display = "ZM&&R";
    }
    const bool whole = textIn == "KZMSysInfo.txt" || textIn == "KZMSysSupport.txt";
    static const std::vector<char> glued = GluedCharacters();
    if (!whole) {
      for (const Protected& p : kProtected) text = ReplaceAll(text, p.form, p.token);
      for (char c : glued) {
        text = ReplaceAll(text, std::string("KZM") + c, std::string("[~") + c + "U~]");
        text = ReplaceAll(text, std::string("kzm") + c, std::string("[~") + c + "l~]");
      }
    }
    text = ReplaceAll(text, "KZM", display);
    if (!whole) {
      for (const Protected& p : kProtected) text = ReplaceAll(text, p.token, p.form);
      for (char c : glued) {
        text = ReplaceAll(text, std::string("[~") + c + "U~]", std::string("KZM") + c);
        text = ReplaceAll(text, std::string("[~") + c + "l~]", std::string("kzm") + c);
      }
    }
  }
  for (const char* option : {" option 6", " Option 6", " option 8", " Option 8"}) text = ReplaceAll(text, option, "");
  return text;
}

bool ReadFileBounded(std::string_view path, std::size_t maxBytes, std::string* data, bool* truncated) {
  if (truncated) *truncated = false;
  if (path.empty()) return false;
  win::DWORD attributes = win::GetFileAttributes(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return false;
  win::HANDLE h = win::CreateFile(path, win::GENERIC_READ,
                                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                  win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  std::string out;
  char buffer[65536];
  bool more = false;
  while (true) {
    win::DWORD want = win::DWORD(std::min<std::size_t>(sizeof buffer, maxBytes + 1 - out.size()));
    win::DWORD got = 0;
    if (!win::ReadFile(h, buffer, want, &got) || got == 0) break;
    out.append(buffer, got);
    if (out.size() > maxBytes) {
      out.resize(maxBytes);
      more = true;
      break;
    }
  }
  win::CloseHandle(h);
  if (data) *data = std::move(out);
  if (truncated) *truncated = more;
  return true;
}

std::string ReadFileBlock(std::string_view path, std::string_view note, std::size_t maxBytes) {
  std::string contents;
  bool truncated = false;
  if (!ReadFileBounded(path, maxBytes, &contents, &truncated) || contents.empty()) return {};
  std::string out = "\r\n [" + std::string(path) + "]";
  out += note.empty() ? std::string("\r\n") : " " + std::string(note) + "\r\n";
  out += contents;
  if (truncated) out += Fmt("\r\n [The rest of this file is left out: it is longer than %zu bytes.]", maxBytes);
  out += "\r\n";
  return out;
}

std::string FillTemplate(std::string_view templ, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    if (c == '%' && i + 1 < templ.size()) {
      if (templ[i + 1] == 's') {
        if (next < args.size()) out += args[next];
        ++next;
        ++i;
        continue;
      }
      if (templ[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace sysinfo
