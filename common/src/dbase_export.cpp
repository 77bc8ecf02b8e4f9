// dBase III table export to a text file of quoted, comma-separated values.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kzmcommon/dbase.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"
#include "win/msgbox.h"

namespace kzmcommon {

namespace {

constexpr int kMaxFields = 255;
constexpr int kMaxColumns = 255;

struct Field {
  char type = 0;
  int length = 0;
  int offset = 0;  // within the record data, after the deletion byte
};

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
unsigned Le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// "%w.ws" of a piece of the text: at most w characters, blanks in front up to w.
std::string Fixed(const std::string& s, size_t from, size_t width) {
  std::string piece = from < s.size() ? s.substr(from, width) : std::string();
  if (piece.size() < width) piece.insert(0, width - piece.size(), ' ');
  return piece;
}

std::string QuotesToApostrophes(std::string s) {
  for (char& c : s)
    if (c == '"') c = '\'';
  return s;
}

std::string FieldValue(const unsigned char* bytes, int length, char type, bool previousJoined) {
  if (length <= 0) return {};
  std::string raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  if (raw.back() != ' ') {
    size_t lead = raw.find_first_not_of(' ');
    std::string value = QuotesToApostrophes(raw.substr(lead));
    if (previousJoined && value.size() == 1) value.insert(0, "0");
    if (type == 'D') return Fixed(value, 4, 2) + "-" + Fixed(value, 6, 2) + "-" + Fixed(value, 0, 4);
    return value;
  }
  size_t first = raw.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = raw.find_last_not_of(' ');
  return QuotesToApostrophes(raw.substr(first, last - first + 1));
}

// The column list: field numbers, negative for a field joined with the next entry's.
std::vector<int> ParseColumns(std::string_view list, int fieldCount) {
  std::vector<int> columns;
  if (list == "*") {
    for (int i = 1; i <= fieldCount; ++i) columns.push_back(i);
    return columns;
  }
  size_t pos = 0;
  while (columns.size() < static_cast<size_t>(kMaxColumns) && pos <= list.size()) {
    size_t comma = list.find(',', pos);
    std::string entry(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    long n = std::strtol(entry.c_str(), nullptr, 10);
    if (n == 0) break;
    columns.push_back(n < -100000 ? -100000 : n > 100000 ? 100000 : static_cast<int>(n));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return columns;
}

int Fail(int code, int line) {
  ShowImportError(code, line);
  return code;
}

}  // namespace

void ShowImportError(int code, int line) {
  char text[96];
  std::snprintf(text, sizeof text, "An import error %d at line %d has occurred.", code, line);
  win::MsgBox(text, win::vbInformation | win::vbOKOnly, "Corvane DLL");
}

std::string JoinFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return path;
}

std::string TextFilePath(std::string_view path) {
  size_t nameStart = path.find_last_of("\\/:");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  size_t dot = path.find('.', nameStart);
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(0, dot)) + ".TXT";
}

int ExportTable(std::string_view folder, std::string_view tableFile, std::string_view columnList) {
  const std::string tablePath = win::ToAsciiUpper(JoinFolder(folder, tableFile));
  const std::string textPath = TextFilePath(tablePath);
  if (textPath.empty()) return Fail(1, 1214);

  ImportFile table;
  if (!table.Open(tablePath, "rb")) return Fail(2, 1221);

  // Header and field descriptors.
  unsigned char header[32];
  if (table.Read(header, 32) != 32) return Fail(3, 1244);
  const std::uint32_t recordCount = Le32(header + 4);
  const unsigned headerLength = Le16(header + 8);
  const unsigned recordLength = Le16(header + 10);
  std::vector<Field> fields;
  long dataLength = 0;
  for (;;) {
    unsigned char d[32];
    long got = table.Read(d, 32);
    if (got >= 1 && d[0] == 0x0D) break;
    if (got != 32) return Fail(3, 1244);
    if (fields.size() < static_cast<size_t>(kMaxFields)) {
      Field f;
      f.type = static_cast<char>(d[11]);
      f.length = d[16];
      f.offset = static_cast<int>(dataLength);
      dataLength += f.length;
      fields.push_back(f);
    }
  }
  // The fields must lie within the record.
  if (recordLength < 1 || dataLength > static_cast<long>(recordLength) - 1) return Fail(3, 1244);
  if (recordCount > 0 && table.Seek(static_cast<long>(headerLength), 0) < 0) return Fail(3, 1244);

  ImportFile text;
  if (!text.Open(textPath, "wt")) return Fail(3, 1260);
  size_t folderEnd = textPath.find_last_of("\\/");
  std::string errorPath = (folderEnd == std::string::npos ? std::string() : textPath.substr(0, folderEnd + 1)) + "ERROR.TXT";
  ImportFile errors;
  if (!errors.Open(errorPath, "at")) return Fail(3, 1277);

  // Columns, checked against the header.
  std::vector<int> columns = ParseColumns(columnList, static_cast<int>(fields.size()));
  for (int c : columns)
    if (std::abs(c) > static_cast<int>(fields.size())) return Fail(3, 1296);

  {
    ImportFile counts;
    char line[32];
    int n = std::snprintf(line, sizeof line, "%ld\r\n", static_cast<long>(recordCount));
    if (!counts.Open(win::ToAsciiUpper(JoinFolder(folder, "RECCOUNT.TXT")), "ab") || counts.Write(line, n) != n ||
        counts.Close() != 0)
      return Fail(6, 1473);
  }

  const long dataBytes = static_cast<long>(recordLength) - 1;
  std::vector<unsigned char> record(static_cast<size_t>(dataBytes) + 1);
  const std::string tableName(tableFile);
  for (std::uint32_t number = 0; number < recordCount; ++number) {
    int deletion = table.ReadChar();
    long got = table.ReadBlock(record.data(), dataBytes);
    if (got < dataBytes) {
      if (got == 0) break;
      return Fail(5, 1325);
    }
    if (deletion == '*') continue;

    bool allBlank = true, bad = false;
    for (long i = 0; i < dataBytes; ++i) {
      unsigned char b = record[static_cast<size_t>(i)];
      if (b < 0x20 || b > 0x7E) bad = true;
      if (b != ' ') allBlank = false;
    }
    if (bad || allBlank) {
      std::string field;
      if (!columns.empty()) {
        const Field& f = fields[static_cast<size_t>(std::abs(columns.front()) - 1)];
        field.assign(reinterpret_cast<const char*>(record.data()) + f.offset, static_cast<size_t>(f.length));
        field = field.substr(0, field.find('\0'));  // as "%-.*s" prints it
      }
      char head[64];
      std::snprintf(head, sizeof head, "Record #%8ld %-12.12s ", static_cast<long>(number), tableName.c_str());
      std::string line = std::string(head) + field;
      for (char& c : line) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == ',') c = ' ';
      }
      if (errors.WriteText(line + "\n") != 0) return Fail(6, 1473);
      continue;
    }

    bool written = true;
    for (size_t k = 0; k < columns.size(); ++k) {
      const bool joined = columns[k] < 0;
      const bool previousJoined = k > 0 && columns[k - 1] < 0;
      const Field& f = fields[static_cast<size_t>(std::abs(columns[k]) - 1)];
      if (!previousJoined) written &= text.WriteText("\"") == 0;
      written &= text.WriteText(FieldValue(record.data() + f.offset, f.length, f.type, previousJoined)) == 0;
      if (!joined) {
        written &= text.WriteText("\"") == 0;
        if (k + 1 < columns.size()) written &= text.WriteText(",") == 0;
      } else if (k + 1 == columns.size()) {
        written &= text.WriteText("\"") == 0;
      }
    }
    if (!written || text.Write("\r\n", 2) != 2) return Fail(6, 1473);
  }

  if (text.Close() != 0) return Fail(6, 1473);
  if (errors.Close() != 0) return Fail(6, 1473);
  return 0;
}

}  // namespace kzmcommon

extern "C" {

std::int32_t KZMAPI nVerIrudez(const char* folder, const char* tableFile, const char* columnList) {
  return kzmcommon::ExportTable(folder ? folder : "", tableFile ? tableFile : "", columnList ? columnList : "");
}

std::int32_t KZMAPI nCorvaneFirm(const char* folder) {
  return kzmcommon::ExportTable(folder ? folder : "", "FIRM.DBF", "2,3,4");
}

}  // extern "C"
