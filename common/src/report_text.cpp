// Text rules of the report reader: tab expansion, month numbers, telephone numbers, counts and
// match texts.
#include <algorithm>

#include "kzmcommon/report.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"

namespace kzmcommon {

namespace {

const char* const kFieldKeywords[] = {"CLIENTID", "CONTACTSALUTATION", "CONTACTFIRSTNAME", "CONTACTLASTNAME",
                                      "CONTACT",  "ADDRESS",           "CITY",             "STATE",
                                      "ZIP",      "CSZ",               "PHONE",            "YEAREND",
                                      "EMAIL",    "COMMENT"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint16_t FieldTypeOf(std::string_view name) {
  size_t cut = 0;
  while (cut < name.size() && !IsDigit(name[cut])) ++cut;
  std::string_view stem = name.substr(0, cut);
  for (size_t i = 0; i < std::size(kFieldKeywords); ++i)
    if (stem == kFieldKeywords[i]) return static_cast<std::uint16_t>(i + 1);
  return kFieldText;
}

std::string ExpandTabs(std::string_view line) {
  std::string out;
  int column = 1;
  for (char ch : line) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '\t') {
      out.append(static_cast<size_t>(9 - column), ' ');
      column = 1;
    } else {
      if (b == '\n' || (b >= 32 && b <= 127)) out.push_back(ch);
      column = column == 8 ? 1 : column + 1;
    }
    if (out.size() >= 512) {
      out.resize(512);
      break;
    }
  }
  return out;
}

std::string MonthNumber(std::string_view text) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string t = win::ToAsciiUpper(TrimComment(text));
  if (t.size() >= 3)
    for (int m = 0; m < 12; ++m)
      if (t.compare(0, 3, kMonths[m]) == 0) return std::to_string(m + 1);
  if (!t.empty() && std::all_of(t.begin(), t.end(), IsDigit)) {
    size_t i = 0;
    while (i + 1 < t.size() && t[i] == '0') ++i;
    std::string_view digits = std::string_view(t).substr(i);
    if (digits.size() <= 2) {
      int n = std::stoi(std::string(digits));
      if (n >= 1 && n <= 12) return std::to_string(n);
    }
  }
  return "12";
}

bool IsPhone(std::string_view text) {
  std::string t = win::ToAsciiUpper(text);
  int digits = 0;
  bool open = false, close = false, extension = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '/' || c == '\\') c = '-';
    if (IsDigit(c)) {
      if (++digits == 11) return true;
    } else if (c == ' ' || c == '\t' || c == '-') {
    } else if (c == '(') {
      if (open) return false;
      open = true;
    } else if (c == ')') {
      if (!open || close) return false;
      close = true;
    } else if (c == 'E' && t.compare(i, 3, "EXT") == 0) {
      if (extension) return false;
      extension = true;
      i += 2;
    } else if (c == 'X') {
      if (extension) return false;
      extension = true;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseCount(std::string_view text, std::uint16_t* value) {
  size_t i = 0;
  unsigned long n = 0;
  while (i < text.size() && IsDigit(text[i])) {
    n = std::min<unsigned long>(n * 10 + static_cast<unsigned long>(text[i] - '0'), 65535);
    ++i;
  }
  if (i == 0) return false;
  *value = static_cast<std::uint16_t>(n);
  return true;
}

bool ParseMatchText(std::string_view value, MatchText* out) {
  *out = MatchText{};
  if (value.substr(0, 2) != "0X") {
    out->text = std::string(value);
    return true;
  }
  out->isHex = true;
  size_t pos = 0;
  for (;;) {
    if (value.substr(pos, 2) != "0X") return false;
    pos += 2;
    if (pos >= value.size() || HexValue(value[pos]) < 0) return false;
    int byte = HexValue(value[pos++]);
    if (pos < value.size() && HexValue(value[pos]) >= 0) byte = byte * 16 + HexValue(value[pos++]);
    if (byte == 0)
      out->hasZeroByte = true;
    else
      out->text.push_back(static_cast<char>(byte));
    if (pos >= value.size()) return true;
    char c = value[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == ';') return true;
    if (c != ',') return false;
    ++pos;
  }
}

bool MatchText::Matches(std::string_view line) const {
  if (!isHex) return !text.empty() && win::ToAsciiUpper(line).find(text) != std::string::npos;
  if (hasZeroByte && !line.empty()) return true;
  return line.find_first_of(text) != std::string_view::npos;
}

}  // namespace kzmcommon
