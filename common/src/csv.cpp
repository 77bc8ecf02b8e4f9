// The CSV client-list reader.
#include "kzmcommon/csv.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kzmcommon/address.h"
#include "kzmcommon/textstream.h"
#include "kzmcommon/textutil.h"

namespace kzmcommon {
namespace {

constexpr const char* kNoMatch = "No Match";
constexpr std::string_view kKnownNames[] = {
    "Client ID", "Name", "Sort Name", "Salutation", "First Name", "Last Name", "Phone 1", "Phone 2",
    "Address 1", "Address 2", "City", "State", "Zip Code", "Related Client ID 1", "Related Client ID 2",
    "Federal ID", "State ID", "Client Entity Type Code", "Year End", "Staff Initials 1",
    "Staff Initials 2", "Staff Initials 3", "Staff Initials 4", "Client Business Code 1",
    "Client Business Code 2", "Client Business Code 3", "Client Business Code 4",
    "Client Business Code 5", "Client Business Code 6", "Comment", "E-mail", "City State Zip",
};
constexpr int kKnownCount = static_cast<int>(std::size(kKnownNames));
constexpr int kColumnSlots = 99;
constexpr std::size_t kErrorSize = 256;
constexpr std::size_t kCszSize = 128;
constexpr std::size_t kPlainTestSize = 4096;

// Where one field of a normalised record lies.
struct FieldSpan {
  std::size_t start;
  std::size_t length;
};

struct CsvReader {
  TextReader file;
  std::string errorText;
  std::string line;
  std::string record;
  std::vector<FieldSpan> fields;  // of record, found once per record
  std::array<int, kColumnSlots> columnOf;
  char separator = ',';
  char quote = '"';
  bool firstRow = false;
  bool ignoreFirstRow = false;
  bool twelveLineRecords = false;
  CsvReader() { columnOf.fill(-1); }
};

CsvReader& Reader() {
  static CsvReader reader;
  return reader;
}

int KnownIndex(std::string_view name) {
  for (int i = 0; i < kKnownCount; ++i)
    if (EqualsNoCase(name, kKnownNames[i])) return i;
  return -1;
}

void SetError(CsvReader& r, std::string_view text) { r.errorText = std::string(text.substr(0, kErrorSize - 1)); }

// One line of at most size - 1 characters with its LF. A last line without a line end is read as
// if it had one, so that its last field keeps its end.
bool ReadLine(TextReader& file, std::string* line, std::size_t size) {
  if (!file.GetLine(line, size)) return false;
  if (line->back() != '\n' && file.AtEnd()) line->push_back('\n');
  return true;
}

void AppendIfRoom(std::string& record, std::string_view piece, std::size_t size) {
  if (record.size() + piece.size() + 2 < size) record.append(piece);
}

std::string FourFields(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  return "\"" + a + "\",\"" + b + "\",\"" + c + "\",\"" + d + "\",";
}

// The 12-line record of the TimeSlips 1.0 export; its second line is a quoted address block.
bool ReadTwelveLineRecord(TextReader& file, std::string* record, std::size_t size) {
  record->clear();
  const std::string emptyBlock = FourFields("", "", "", "");
  for (int n = 0; n < 12; ++n) {
    if (n != 1) {
      std::string line;
      if (!ReadLine(file, &line, size)) return n != 0;
      if (n < 11) {
        std::size_t lf = line.find('\n');
        if (lf != std::string::npos) line[lf] = ',';
      }
      AppendIfRoom(*record, line, size);
      continue;
    }
    int c = file.GetChar();
    if (c < 0) return true;
    if (c != '"') {
      // No block: the character (an empty line's LF) is consumed; the rest of the line is line 2.
      AppendIfRoom(*record, emptyBlock, size);
      continue;
    }
    std::string block = "\"";
    bool dropped = false;
    const std::size_t limit = size - 4;
    for (;;) {
      c = file.GetChar();
      if (c < 0) {
        dropped = true;
        break;
      }
      char store;
      if (c == '"') {
        int next = file.GetChar();
        if (next == '\n') break;
        if (next < 0) {
          dropped = true;
          break;
        }
        if (block.size() + 1 > limit) {
          dropped = true;
          break;
        }
        block.push_back('\'');
        store = static_cast<char>(next == '\n' ? '\t' : next);
      } else {
        store = static_cast<char>(c == '\n' ? '\t' : c);
      }
      if (block.size() + 1 > limit) {
        dropped = true;
        break;
      }
      block.push_back(store);
    }
    if (dropped) {
      AppendIfRoom(*record, emptyBlock + ",,,,,,,,", size);
      if (record->size() + 1 < size) record->push_back('\n');
      return true;
    }
    // Block lines end at each TAB; the text after the last TAB and lines after the fourth are unused.
    std::string first, second, third, csz;
    std::size_t start = 1;
    for (int lineNo = 1; lineNo <= 4; ++lineNo) {
      std::size_t tab = block.find('\t', start);
      if (tab == std::string::npos) break;
      std::string line = block.substr(start, tab - start);
      start = tab + 1;
      if (IsCszLine(line, true)) {
        csz = line;
        break;
      }
      if (lineNo == 1)
        first = line;
      else if (IsAddressLine(line)) {
        if (second.empty())
          second = line;
        else if (third.empty())
          third = line;
      }
    }
    std::string piece = FourFields(first, second, third, csz);
    std::string* parts[] = {&csz, &third, &second, &first};
    for (std::string* part : parts) {
      if (piece.size() < size) break;
      part->clear();
      piece = FourFields(first, second, third, csz);
    }
    AppendIfRoom(*record, piece, size);
  }
  if (record->size() + 1 < size) record->push_back('\n');
  return true;
}

bool ReadCsvRecord(CsvReader& r, std::string* record) {
  if (!r.file.IsOpen()) return false;
  if (r.twelveLineRecords) return ReadTwelveLineRecord(r.file, record, kCsvRecordSize);
  return ReadLine(r.file, record, kCsvRecordSize);
}

}  // namespace

namespace {

void NormaliseQuotesInto(const std::string& record, char separator, char quote, std::string& out) {
  out.clear();
  if (quote == 0) {
    out = record;
    return;
  }
  // Each character gives at most three (a separator after an inserted quote: quote, separator, quote).
  out.resize(record.size() * 3 + 2);
  char* w = out.data();
  const char* in = record.data();
  const std::size_t n = record.size();
  bool special[256] = {};
  special[static_cast<unsigned char>(quote)] = special[static_cast<unsigned char>(separator)] = special['\n'] = true;
  bool inserted = false;
  if (n == 0 || in[0] != quote) {
    *w++ = quote;
    inserted = true;
  }
  std::size_t i = 0;
  while (i < n) {
    char c = in[i];
    if (c == quote) {
      const void* close = std::memchr(in + i + 1, quote, n - i - 1);
      std::size_t end = close ? static_cast<std::size_t>(static_cast<const char*>(close) - in) + 1 : n;
      std::memcpy(w, in + i, end - i);
      w += end - i;
      i = end;
    } else if (c == separator) {
      if (inserted) {
        *w++ = quote;
        inserted = false;
        continue;  // the separator is treated again
      }
      *w++ = separator;
      if (i + 1 >= n || in[i + 1] != quote) {
        *w++ = quote;
        inserted = true;
      }
      ++i;
    } else if (c == '\n') {
      if (inserted) {
        *w++ = quote;
        inserted = false;
      }
      *w++ = '\n';
      ++i;
    } else {
      // A run of plain characters at once.
      std::size_t j = i + 1;
      while (j < n && !special[static_cast<unsigned char>(in[j])]) ++j;
      std::memcpy(w, in + i, j - i);
      w += j - i;
      i = j;
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

// The fields of a normalised record, in order, up to its last field; none after a field too long
// for the record area or a record that ends without its last field's end.
void FindFields(const std::string& record, char separator, char quote, std::vector<FieldSpan>& out) {
  out.clear();
  const char fieldEnd[2] = {quote ? quote : separator, separator};
  const char lastFieldEnd[2] = {quote ? quote : '\n', '\n'};
  const std::string_view endOfField(fieldEnd, quote ? 2 : 1), endOfLast(lastFieldEnd, quote ? 2 : 1);
  const std::string_view text(record);
  const std::size_t skip = quote ? 1 : 0;
  std::size_t start = skip;
  for (;;) {
    if (start > text.size()) return;
    bool last = false;
    std::size_t end = text.find(endOfField, start);
    if (end == std::string_view::npos) {
      end = text.find(endOfLast, start);
      last = true;
      if (end == std::string_view::npos) return;
    }
    if (end - start >= kCsvRecordSize) return;
    out.push_back(FieldSpan{start, end - start});
    if (last) return;
    start = end + endOfField.size() + skip;
  }
}

}  // namespace

std::string NormaliseQuotes(const std::string& record, char separator, char quote) {
  std::string out;
  NormaliseQuotesInto(record, separator, quote, out);
  return out;
}

std::string CsvFieldText(const std::string& record, int position, char separator, char quote) {
  if (position < 0) return {};
  std::vector<FieldSpan> fields;
  FindFields(record, separator, quote, fields);
  if (static_cast<std::size_t>(position) >= fields.size()) return {};
  return record.substr(fields[position].start, fields[position].length);
}

}  // namespace kzmcommon

using namespace kzmcommon;

extern "C" std::int32_t KZMAPI hCSVOpen(const char* fileName, const char* columnNames, const char* separator,
                                        const char* quote) {
  CsvReader& r = Reader();
  // A second open replaces the first file: that one is closed, not left open.
  r.file.Close();
  if (!fileName || !r.file.Open(fileName)) {
    SetError(r, "Can't open file.");
    return -1;
  }
  char sep = separator ? separator[0] : '\0';
  if (sep == '\0') {
    r.file.Close();
    SetError(r, "No separator given.");
    return -1;
  }
  // Plain-text test of the first 4,096 characters.
  std::size_t count = 0;
  bool plain = true;
  for (; count < kPlainTestSize; ++count) {
    int c = r.file.GetChar();
    if (c < 0) break;
    if (!(c == '\r' || c == '\n' || c == '\t' || c == static_cast<unsigned char>(sep) || (c >= 0x20 && c <= 0x7E)))
      plain = false;
  }
  if (count == 0 || !plain || r.file.failed() || !r.file.Rewind()) {
    r.file.Close();
    SetError(r, "Source file is not ASCII.");
    return -1;
  }
  r.firstRow = true;
  r.errorText.clear();
  r.columnOf.fill(-1);
  // The column list, split at commas (the caller's text is only read).
  std::string_view names = columnNames ? columnNames : "";
  int position = 0;
  std::size_t at = 0;
  while (position < kColumnSlots) {
    std::size_t comma = names.find(',', at);
    std::string_view name = names.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (!EqualsNoCase(name, kNoMatch)) {
      int known = KnownIndex(name);
      if (known >= 0) r.columnOf[known] = position;
    }
    ++position;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  r.separator = sep;
  r.quote = quote ? quote[0] : '\0';
  // A quote character that is the separator or the line end cannot enclose fields: none is used.
  if (r.quote == sep || r.quote == '\n') r.quote = '\0';
  return 1;
}

extern "C" int KZMAPI bCSVReadNextRecord(std::int32_t) {
  CsvReader& r = Reader();
  if (!ReadCsvRecord(r, &r.line)) return 0;
  if (r.firstRow && r.ignoreFirstRow && !ReadCsvRecord(r, &r.line)) return 0;
  r.firstRow = false;
  NormaliseQuotesInto(r.line, r.separator, r.quote, r.record);
  FindFields(r.record, r.separator, r.quote, r.fields);
  return 1;
}

namespace {

// The value of a known name: 1 copied, 0 empty or unknown; "No Match" gives 1 and an empty text.
int FieldValue(CsvReader& r, const char* fieldName, char* buffer, long long bufferSize) {
  CopyToBuffer("", buffer, bufferSize);
  if (!fieldName) return 0;
  if (EqualsNoCase(fieldName, kNoMatch)) return 1;
  int known = KnownIndex(fieldName);
  if (known < 0) return 0;
  int position = r.columnOf[known];
  if (position < 0 || static_cast<std::size_t>(position) >= r.fields.size()) return 0;
  std::string_view value = std::string_view(r.record).substr(r.fields[position].start, r.fields[position].length);
  CopyToBuffer(value, buffer, bufferSize);
  return value.empty() ? 0 : 1;
}

}  // namespace

extern "C" int KZMAPI bCSVGetFieldValue(std::int32_t, const char* fieldName, char* buffer, std::int32_t bufferSize) {
  return FieldValue(Reader(), fieldName, buffer, bufferSize);
}

extern "C" int KZMAPI bCSVGetCSZ(std::int32_t, char* city, char* state, char* zip, std::int32_t bufferSize) {
  CopyToBuffer("", city, bufferSize);
  CopyToBuffer("", state, bufferSize);
  CopyToBuffer("", zip, bufferSize);
  char value[kCszSize];
  if (!FieldValue(Reader(), "City State Zip", value, sizeof value)) return 0;
  CszParts parts = SplitCsz(value);
  CopyToBuffer(parts.city, city, bufferSize);
  CopyToBuffer(parts.state, state, bufferSize);
  CopyToBuffer(parts.zip, zip, bufferSize);
  return 1;
}

extern "C" int KZMAPI bCSVGetErr(std::int32_t, char* buffer, std::int32_t bufferSize) {
  CsvReader& r = Reader();
  CopyToBuffer(r.errorText, buffer, bufferSize);
  return r.errorText.empty() ? 0 : 1;
}

extern "C" int KZMAPI bCSVSeekToBegin(std::int32_t) {
  CsvReader& r = Reader();
  r.firstRow = true;
  return r.file.Rewind() ? 1 : 0;
}

extern "C" void KZMAPI CSVCloseUp(std::int32_t) {
  CsvReader& r = Reader();
  r.firstRow = false;
  r.errorText.clear();
  r.file.Close();
}

extern "C" void KZMAPI CSVIgnoreFirstRow(unsigned char flag) { Reader().ignoreFirstRow = flag != 0; }

extern "C" void KZMAPI CSVTimeSlips10(unsigned char flag) { Reader().twelveLineRecords = flag != 0; }
