// The CSV client-list reader.
#include "kzmcommon/csv.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kzmcommon/address.h"
#include "kzmcommon/textstream.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"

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

// The first of the three characters at or after p, or end: sixteen characters at a time.
const char* FindAnyOf(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int m = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc)));
    if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  while (p < end && *p != a && *p != b && *p != c) ++p;
  return p;
}

// Copies the characters from p up to the first of a, b and c (or end) to w, sixteen at a time,
// and returns where it stopped. w may be written up to 16 characters past what is copied.
const char* CopyUntil(const char* p, const char* end, char*& w, char a, char b, char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), x);
    int m = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc)));
    if (m) {
      int k = __builtin_ctz(static_cast<unsigned>(m));
      w += k;
      return p + k;
    }
    p += 16;
    w += 16;
  }
#endif
  while (p < end && *p != a && *p != b && *p != c) *w++ = *p++;
  return p;
}

// The first place at or after from where a stands (followed by b when pair), or npos.
std::size_t FindEnd(std::string_view text, std::size_t from, char a, char b, bool pair) {
  const char* base = text.data();
  const char* end = base + text.size();
  const char* p = base + from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  while (end - p >= 17) {
    int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), va));
    if (pair && m)
      m &= _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), vb));
    if (m) return static_cast<std::size_t>(p - base) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (*p == a && (!pair || (p + 1 < end && p[1] == b))) return static_cast<std::size_t>(p - base);
  return std::string_view::npos;
}

// A record with every field enclosed in the quote character, normalised as far as its fields are
// asked for. Its fields, in order, go up to its last field; there are none after a field too long
// for the record area or when the record ends without its last field's end. Each is found once.
class Record {
 public:
  // The source must stay as it is until Finish or the next Reset. A source normalised already is
  // taken as it is.
  void Reset(std::string_view source, char separator, char quote, bool normalised = false) {
    in_ = source;
    separator_ = separator;
    quote_ = quote;
    // A line of plain and quoted fields (no quote inside a field, a quoted field followed by the
    // separator or the line end, LF only at its end) is read where it lies: its fields are those
    // of its normalised form. Any other goes through the normalised form.
    direct_ = !normalised && quote != 0 && separator != '\n' && !source.empty() && source.back() == '\n';
    at_ = 0;
    fields_.clear();
    done_ = false;
    if (!direct_) Normalise(normalised);
  }

  // The field at a 0-based position, or null when the record has none there.
  const FieldSpan* Field(std::size_t position) {
    while (fields_.size() <= position && !done_) {
      if (!direct_) {
        Next();
      } else if (!NextPlain()) {
        direct_ = false;  // not plain after all: the normalised form from the start
        fields_.clear();
        done_ = false;
        Normalise(false);
      }
    }
    return position < fields_.size() ? &fields_[position] : nullptr;
  }

  // Makes the record its own: the source is no longer needed.
  void Finish() {
    if (direct_) {
      own_.assign(in_);
      in_ = own_;
      return;
    }
    while (Produce()) {
    }
  }

  const char* data() const { return direct_ ? in_.data() : out_.data(); }

  // The normalised form.
  std::string_view Text() {
    if (direct_) {
      direct_ = false;
      fields_.clear();
      done_ = false;
      Normalise(false);
    }
    while (Produce()) {
    }
    return std::string_view(out_.data(), w_);
  }

 private:
  // The next field of a plain line; false when the line is not plain.
  bool NextPlain() {
    const char* in = in_.data();
    const std::size_t n = in_.size();  // in[n - 1] is the LF
    std::size_t p = at_, end;
    char after;
    if (in[p] == quote_) {
      const char* close = static_cast<const char*>(std::memchr(in + p + 1, quote_, n - p - 1));
      if (!close) return false;
      ++p;
      end = static_cast<std::size_t>(close - in);
      after = in[end + 1];
      at_ = end + 2;
    } else {
      end = static_cast<std::size_t>(FindAnyOf(in + p, in + n, quote_, separator_, '\n') - in);
      after = in[end];
      if (after == quote_) return false;
      at_ = end + 1;
    }
    if (after == '\n') {
      if (at_ != n) return false;
      done_ = true;
    } else if (after != separator_) {
      return false;
    }
    fields_.push_back(FieldSpan{p, end - p});
    return true;
  }

  void Normalise(bool normalised) {
    std::string_view source = in_;
    const char quote = quote_;
    const char separator = separator_;
    i_ = w_ = 0;
    inserted_ = false;
    endChar_ = quote ? quote : separator;  // a field ends at quote and separator
    lastChar_ = quote ? quote : '\n';      // the last at quote and LF
    pair_ = quote != 0;
    skip_ = quote ? 1 : 0;
    start_ = searched_ = skip_;
    done_ = false;
    if (quote == 0 || normalised) {
      if (out_.size() < source.size()) out_.resize(source.size());
      if (!source.empty()) std::memcpy(out_.data(), source.data(), source.size());
      w_ = i_ = source.size();
      return;
    }
    // Each character gives at most three (a separator after an inserted quote: quote, separator,
    // quote); the copies may write 16 past the end.
    if (out_.size() < source.size() * 3 + 2 + 16) out_.resize(source.size() * 3 + 2 + 16);
    if (source.empty() || source[0] != quote) {
      out_[w_++] = quote;
      inserted_ = true;
    }
  }

  bool Finished() const { return i_ >= in_.size(); }

  // Normalises the source up to and including its next separator or line end; false when nothing
  // is left.
  bool Produce() {
    if (Finished()) return false;
    const char* in = in_.data();
    const std::size_t n = in_.size();
    char* w = out_.data() + w_;
    const char quote = quote_, separator = separator_;
    bool stop = false;
    while (i_ < n && !stop) {
      char c = in[i_];
      if (c == quote) {
        // A quoted run up to its closing quote, as it stands.
        *w++ = quote;
        const char* close = CopyUntil(in + i_ + 1, in + n, w, quote, quote, quote);
        if (close < in + n) *w++ = quote;
        i_ = close < in + n ? static_cast<std::size_t>(close - in) + 1 : n;
      } else if (c == separator) {
        if (inserted_) {
          *w++ = quote;
          inserted_ = false;
          continue;  // the separator is treated again
        }
        *w++ = separator;
        if (i_ + 1 >= n || in[i_ + 1] != quote) {
          *w++ = quote;
          inserted_ = true;
        }
        ++i_;
        stop = true;
      } else if (c == '\n') {
        if (inserted_) {
          *w++ = quote;
          inserted_ = false;
        }
        *w++ = '\n';
        ++i_;
        stop = true;
      } else {
        // A run of plain characters at once.
        i_ = static_cast<std::size_t>(CopyUntil(in + i_, in + n, w, quote, separator, '\n') - in);
      }
    }
    w_ = static_cast<std::size_t>(w - out_.data());
    return true;
  }

  // The next field: from what is normalised so far, normalising on while that cannot tell.
  void Next() {
    for (;;) {
      if (start_ > w_) {
        if (Produce()) continue;
        done_ = true;
        return;
      }
      std::string_view text(out_.data(), w_);
      std::size_t end = FindEnd(text, std::max(start_, searched_), endChar_, separator_, pair_);
      if (end == std::string_view::npos && !Finished()) {
        // A match needs the character after it: the last one is looked at again.
        searched_ = pair_ && w_ > 0 ? w_ - 1 : w_;
        Produce();
        continue;
      }
      bool last = false;
      if (end == std::string_view::npos) {
        end = FindEnd(text, start_, lastChar_, '\n', pair_);
        last = true;
        if (end == std::string_view::npos) {
          done_ = true;
          return;
        }
      }
      if (end - start_ >= kCsvRecordSize) {
        done_ = true;
        return;
      }
      fields_.push_back(FieldSpan{start_, end - start_});
      if (last) done_ = true;
      start_ = searched_ = end + (pair_ ? 2 : 1) + skip_;
      return;
    }
  }

  std::string_view in_;
  std::string own_;  // the source, when the record outlives it
  bool direct_ = false;
  std::size_t at_ = 0;  // where the next plain field starts
  std::string out_;  // grown, never shrunk: the normalised text is its first w_ characters
  std::size_t i_ = 0, w_ = 0;
  char separator_ = ',', quote_ = '"', endChar_ = ',', lastChar_ = '\n';
  bool inserted_ = false, pair_ = false, done_ = true;
  std::size_t skip_ = 0, start_ = 0, searched_ = 0;
  std::vector<FieldSpan> fields_;
};

struct CsvReader {
  TextReader file;
  std::string errorText;
  std::string line;  // a record that is not seen in the read buffer (12-line records, long lines)
  Record record;  // the last record read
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

// Known names by a hash of their upper-case form: a table of twice as many slots as names, probed
// linearly.
constexpr std::size_t kKnownSlots = 64;

constexpr std::uint32_t Folded(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
}

// From the length and three characters: enough to tell the known names apart in most slots.
constexpr std::uint32_t NameHash(std::string_view name) {
  if (name.empty()) return 0;
  std::size_t n = name.size();
  return static_cast<std::uint32_t>(n) * 2654435761u ^ Folded(name[0]) * 40503u ^ Folded(name[n - 1]) * 97u ^
         Folded(name[n / 2]) * 7u;
}

struct KnownTable {
  std::array<signed char, kKnownSlots> slot{};
  constexpr KnownTable() {
    for (auto& s : slot) s = -1;
    for (int i = 0; i < kKnownCount; ++i) {
      std::size_t at = NameHash(kKnownNames[i]) % kKnownSlots;
      while (slot[at] >= 0) at = (at + 1) % kKnownSlots;
      slot[at] = static_cast<signed char>(i);
    }
  }
};
constexpr KnownTable kKnownTable;

int KnownIndex(std::string_view name) {
  for (std::size_t at = NameHash(name) % kKnownSlots;; at = (at + 1) % kKnownSlots) {
    int i = kKnownTable.slot[at];
    if (i < 0) return -1;
    if (win::EqualAsciiNoCase(name, kKnownNames[i])) return i;
  }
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

// The next record, seen in the read buffer where it lies whole there, else in r.line.
bool ReadCsvRecord(CsvReader& r, std::string_view* record) {
  if (!r.file.IsOpen()) return false;
  bool got;
  if (r.twelveLineRecords) {
    got = ReadTwelveLineRecord(r.file, &r.line, kCsvRecordSize);
  } else {
    if (!r.file.GetLineView(record, &r.line, kCsvRecordSize)) return false;
    if (record->back() == '\n' || !r.file.AtEnd()) return true;
    // A last line without its line end: read as if it had one.
    if (record->data() != r.line.data()) r.line.assign(*record);
    r.line.push_back('\n');
    got = true;
  }
  *record = r.line;
  return got;
}

}  // namespace

namespace {





}  // namespace

std::string NormaliseQuotes(const std::string& record, char separator, char quote) {
  Record r;
  r.Reset(record, separator, quote);
  return std::string(r.Text());
}

std::string CsvFieldText(const std::string& record, int position, char separator, char quote) {
  if (position < 0) return {};
  Record r;
  r.Reset(record, separator, quote, true);
  const FieldSpan* field = r.Field(static_cast<std::size_t>(position));
  return field ? record.substr(field->start, field->length) : std::string();
}

}  // namespace kzmcommon

using namespace kzmcommon;

extern "C" std::int32_t KZMAPI hCSVOpen(const char* fileName, const char* columnNames, const char* separator,
                                        const char* quote) {
  CsvReader& r = Reader();
  r.record.Finish();  // the last record stays readable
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
    if (!win::EqualAsciiNoCase(name, kNoMatch)) {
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
  std::string_view line;
  if (!ReadCsvRecord(r, &line)) return 0;
  if (r.firstRow && r.ignoreFirstRow && !ReadCsvRecord(r, &line)) return 0;
  r.firstRow = false;
  r.record.Reset(line, r.separator, r.quote);
  return 1;
}

namespace {

// The value of a known name: 1 copied, 0 empty or unknown; "No Match" gives 1 and an empty text.
int FieldValue(CsvReader& r, const char* fieldName, char* buffer, long long bufferSize) {
  CopyToBuffer("", buffer, bufferSize);
  if (!fieldName) return 0;
  std::string_view name(fieldName);
  if (win::EqualAsciiNoCase(name, kNoMatch)) return 1;
  int known = KnownIndex(name);
  if (known < 0) return 0;
  int position = r.columnOf[known];
  const FieldSpan* field = position < 0 ? nullptr : r.record.Field(static_cast<std::size_t>(position));
  if (!field) return 0;
  std::string_view value(r.record.data() + field->start, field->length);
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
  r.record.Finish();
  r.firstRow = true;
  return r.file.Rewind() ? 1 : 0;
}

extern "C" void KZMAPI CSVCloseUp(std::int32_t) {
  CsvReader& r = Reader();
  r.record.Finish();
  r.firstRow = false;
  r.errorText.clear();
  r.file.Close();
}

extern "C" void KZMAPI CSVIgnoreFirstRow(unsigned char flag) { Reader().ignoreFirstRow = flag != 0; }

extern "C" void KZMAPI CSVTimeSlips10(unsigned char flag) { Reader().twelveLineRecords = flag != 0; }
