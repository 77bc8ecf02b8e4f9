/*
 * Reads a product's file table: text lines where "\par >name<" opens a group, a "\par \tab \tab
 * --" line starts its rows, "\par " closes the group and "\par }}" ends the table. A plain
 * version-history text, recognised by having no line that begins with "\par", is first rewritten
 * into that form in a temporary .rtf file, which ReadProductFileList deletes once it has parsed
 * it. Rows are fixed-column: the name starts at column 15, and the other fields sit at set offsets
 * from the first digit at or after column 71. Older tables, marked "\par \tab\tab --", pass
 * through NormaliseFileLine to reach that layout first. FormatFileTableLine writes rows in the
 * same layout.
 */
#include <cctype>
#include <cstdio>
#include <map>

#include "sysinfo/product_info.h"
#include "sysinfo/scan_definition.h"
#include "sysinfo/text.h"
#include "win/ascii_case.h"
#include "win/files.h"

namespace sysinfo {

namespace {

constexpr std::size_t kPrefixLength = 15;  // "\par \tab \tab "
constexpr std::size_t kDateColumn = 71;

// Reads at most maxDigits digits from *pos onward and advances *pos past them. Returns false when
// there is no digit at all; *out is then 0.
bool ParseNumber(std::string_view s, std::size_t* pos, int maxDigits, int* out) {
  int digits = 0, value = 0;
  while (*pos < s.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(s[*pos]))) {
    value = value * 10 + (s[*pos] - '0');
    ++*pos;
    ++digits;
  }
  *out = value;
  return digits > 0;
}

bool Expect(std::string_view s, std::size_t* pos, char c) {
  if (*pos < s.size() && s[*pos] == c) {
    ++*pos;
    return true;
  }
  return false;
}

// "M/D/YYYY" then "h:mm:ss" and "AM"/"PM", blanks between them optional.
bool ParseDateTime(std::string_view text, int* month, int* day, int* year, int* hour, int* minute, int* second,
                   std::string* ampm) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  std::size_t pos = 0;
  if (!ParseNumber(s, &pos, 2, month) || !Expect(s, &pos, '/') || !ParseNumber(s, &pos, 2, day) ||
      !Expect(s, &pos, '/') || !ParseNumber(s, &pos, 4, year) || !ParseNumber(s, &pos, 2, hour) ||
      !Expect(s, &pos, ':') || !ParseNumber(s, &pos, 2, minute) || !Expect(s, &pos, ':') ||
      !ParseNumber(s, &pos, 2, second))
    return false;
  std::string rest = win::ToAsciiUpper(s.substr(pos));
  if (rest != "AM" && rest != "PM") return false;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour < 1 || *hour > 12 || *minute > 59 || *second > 59)
    return false;
  *ampm = rest;
  return true;
}

// Strips every leading and trailing quote and then wraps the text in exactly one pair, so `""a
// b""` and `a b` both become `"a b"`.
std::string Quoted(std::string_view s) {
  std::string t = TrimWhite(s);
  while (!t.empty() && t.front() == '"') t.erase(0, 1);
  while (!t.empty() && t.back() == '"') t.pop_back();
  return "\"" + t + "\"";
}

bool HasParLine(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (StartsWith(l, "\\par")) return true;
  return false;
}

}  // namespace

// A quoted field runs to its closing quote (or to the end of the line), ignoring width, and is
// fitted to width. An unquoted field is the next width characters. It is returned untouched when
// it holds a colon, so a time keeps its blanks; otherwise blanks and quotes are trimmed from both
// ends (" 1,234 " gives "1,234").
std::string ExtractField(std::string_view line, std::size_t start, std::size_t width) {
  if (start >= line.size()) return {};
  if (line[start] == '"') {
    std::size_t close = line.find('"', start + 1);
    std::string_view inner = line.substr(start + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                     : close - start - 1);
    return FitToWidth(inner, int(width));
  }
  std::string field(line.substr(start, width));
  if (field.find(':') != std::string::npos) return field;
  std::size_t b = 0, e = field.size();
  while (b < e && (field[b] == ' ' || field[b] == '"')) ++b;
  while (e > b && (field[e - 1] == ' ' || field[e - 1] == '"')) --e;
  return field.substr(b, e - b);
}

// Adapts an older-layout row: a blank is inserted at column 9, then the 21 characters at column 71
// are rewritten when they parse as a date. For example, "1/2/2003 8:05:09 PM" becomes
// "01/02/200308:05:09 PM": 10 date characters followed by 11 time characters, which are the widths
// the reader expects at p and p + 10. A stamp that does not parse leaves the line as it is.
std::string NormaliseFileLine(std::string_view lineIn) {
  std::string line(lineIn);
  if (line.size() >= 9) line.insert(9, " ");
  if (line.size() <= kDateColumn) return line;
  std::string stamp = line.substr(kDateColumn, 21);
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::string ampm;
  if (!ParseDateTime(stamp, &month, &day, &year, &hour, &minute, &second, &ampm)) return line;
  // Date and time fill the 21 columns of the current layout: the time starts right after the date.
  std::string fixed = Fmt("%02d/%02d/%04d%02d:%02d:%02d %s", month, day, year, hour, minute, second, ampm.c_str());
  line.replace(kDateColumn, stamp.size(), fixed);
  return line;
}

std::string ConvertVersionHistory(std::string_view path) {
  auto lines = ReadTextLines(path);
  // An unreadable file, or one that is already a table, is handed back as it is for the reader to
  // open.
  if (!lines || HasParLine(*lines)) return std::string(path);

  std::vector<CMSIEntry> entries;
  std::size_t i = 0;
  while (i < lines->size() && !win::EqualAsciiNoCase(TrimWhite((*lines)[i]), "version")) ++i;
  if (i < lines->size()) ++i;
  // Each record is six lines: quoted name, group (braces removed), an unused line, date and time,
  // version, comment. A final record with fewer than six lines is dropped.
  for (; i + 6 <= lines->size(); i += 6) {
    CMSIEntry e;
    e.name = Quoted((*lines)[i]);
    std::string group = TrimWhite((*lines)[i + 1]);
    if (group.size() >= 2 && group.front() == '{' && group.back() == '}') group = TrimWhite(group.substr(1, group.size() - 2));
    e.group = group;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::string ampm;
    if (!ParseDateTime(TrimWhite((*lines)[i + 3]), &month, &day, &year, &hour, &minute, &second, &ampm)) {
      // A date that does not parse is replaced by this fixed value, so every row still carries a
      // date and a time.
      month = 1, day = 1, year = 1955, hour = 6, minute = 30, second = 0;
      ampm = "AM";
    }
    e.date = Fmt("%02d/%02d/%04d", month, day, year);
    // The "%-2.2s" keeps at most the two letters of AM or PM.
    e.time = Fmt("%02d:%02d:%02d %-2.2s", hour, minute, second, ampm.c_str());
    e.version = TrimWhite((*lines)[i + 4]);
    e.comment = Quoted((*lines)[i + 5]);
    entries.push_back(std::move(e));
  }

  std::string name(path);
  std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  // The temporary table keeps the source's base name without its extension, so "C:\x\hist.txt"
  // becomes "<temp folder>hist.rtf".
  std::string temp = win::GetTempPath() + name + ".rtf";

  std::string out;
  std::vector<std::string> groups;
  // Groups are listed in the order they first appear. Each entry is written once, under the first
  // group that matches its own group text case-insensitively; the written flag prevents repeats.
  for (const CMSIEntry& e : entries) AddUniqueText(groups, e.group);
  for (const std::string& g : groups) {
    out += "\\par >" + g + "<\n";
    out += "\\par \\tab \\tab --\n";
    for (CMSIEntry& e : entries) {
      if (e.written || !win::EqualAsciiNoCase(e.group, g)) continue;
      // The empty fourth field is blank where the reader looks for the size at p + 24, so
      // converted rows carry no size.
      out += Fmt("\\par \\tab \\tab %-150.150s%-10.10s%-14.14s%-14.14s%-20.20s%-15.15s%-41.41s%s\n", e.name.c_str(),
                 e.date.c_str(), e.time.c_str(), "", e.version.c_str(), e.emptied.c_str(), e.comment.c_str(), "");
      e.written = true;
    }
    out += "\\par \n";
  }
  out += "\\par }}\n";
  // When the table cannot be written, the original path is returned instead.
  if (!win::WriteFileBytes(temp, out)) return std::string(path);
  return temp;
}

bool ReadProductFileList(std::string_view path, CProductInfo& info) {
  // The conversion runs before info is cleared. A false result, meaning the table could not be
  // read, still leaves info empty.
  std::string table = ConvertVersionHistory(path);
  info.Clear();
  auto lines = ReadTextLines(table);
  if (!lines) return false;
  enum class State { Outside, Waiting, Inside } state = State::Outside;
  bool older = false;
  std::string group;
  for (const std::string& raw : *lines) {
    // The end marker must be the whole line, in any case; any text after it is never read.
    if (win::EqualAsciiNoCase(raw, "\\par }}")) break;
    switch (state) {
      case State::Outside:
        if (raw.find("\\par >") != std::string::npos) {
          // The group name is taken from the seventh character on, which assumes the marker begins
          // the line; surrounding blanks and "<" are trimmed.
          std::string g = raw.size() > 6 ? raw.substr(6) : std::string();
          std::size_t b = 0, e = g.size();
          while (b < e && (g[b] == ' ' || g[b] == '<')) ++b;
          while (e > b && (g[e - 1] == ' ' || g[e - 1] == '<')) --e;
          group = g.substr(b, e - b);
          state = State::Waiting;
        }
        break;
      case State::Waiting:
        if (raw.find("\\par \\tab \\tab --") != std::string::npos) {
          older = false;
          state = State::Inside;
        } else if (raw.find("\\par \\tab\\tab --") != std::string::npos) {
          older = true;
          state = State::Inside;
        }
        break;
      case State::Inside: {
        if (win::EqualAsciiNoCase(raw, "\\par ")) {
          state = State::Outside;
          break;
        }
        std::string line = older ? NormaliseFileLine(raw) : raw;
        std::string fileName = ExtractField(line, kPrefixLength, 128);
        if (win::EqualAsciiNoCase(fileName, "vssver.scc") || win::EqualAsciiNoCase(fileName, "thumbs.db")) break;
        // A row without a name ends the group just as a "\par " line does.
        if (fileName.empty()) {
          state = State::Outside;
          break;
        }
        // Field offsets count from the first digit at or after column 71, so a date that starts a
        // little late is still found. When no digit follows, p stays at 71.
        std::size_t p = kDateColumn;
        for (std::size_t k = kDateColumn; k < line.size(); ++k) {
          if (std::isdigit(static_cast<unsigned char>(line[k]))) {
            p = k;
            break;
          }
        }
        info.Add(group, "", fileName, ExtractField(line, kPrefixLength, 32), ExtractField(line, p, 10),
                 ExtractField(line, p + 10, 11), ExtractField(line, p + 24, 11), ExtractField(line, p + 36, 17),
                 ExtractField(line, p + 69, 38));
        break;
      }
    }
  }
  // Only the converted temporary copy is deleted: it has a different path and ends in ".rtf". A
  // table the caller supplied directly is never removed.
  if (table != path && win::EndsWithAsciiNoCase(table, ".rtf")) win::DeleteFile(table);
  // True even when no row was found.
  return true;
}

std::string FormatFileTableLine(std::string_view name, std::string_view date, std::string_view time,
                                std::string_view size, std::string_view version, std::string_view extra) {
  // The name is quoted: its field runs into the date and time columns, which hold colons.
  std::string n = "\"" + std::string(name) + "\"";
  std::string d(date), t(time), s(size), v(version), x(extra);
  // The 15-character prefix plus a 56-column name puts the date at column 71. The other fields
  // then fall at p + 10 (time), p + 24 (size, right-aligned), p + 36 (version) and p + 69 (extra),
  // matching the reader's offsets.
  std::string line = "\\par \\tab \\tab " + Fmt("%-56s", n.c_str());
  // A quoted name of 56 characters or more gets one blank so that it never touches the date.
  if (n.size() >= 56) line += ' ';
  line += Fmt("%-10.10s%-11.11s   %11.11s %-17.17s", d.c_str(), t.c_str(), s.c_str(), v.c_str());
  line += std::string(16, ' ');
  line += Fmt("%-38.38s", x.c_str());
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace sysinfo
