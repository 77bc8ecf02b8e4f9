// Report reader: lines, pages, record assembly, the shared error list and the exports.
#include <algorithm>
#include <memory>

#include "kzmcommon/address.h"
#include "kzmcommon/report.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"

namespace kzmcommon {

namespace {

// During the content pass this byte overwrites the first non-blank character of a taken piece in
// rows_, so a later field whose piece starts there skips it.
constexpr char kTakenMark = '\x01';

// Holds the parts gathered from a record's fields; at the end of Assemble they become the CITY,
// STATE, ZIP, CONTACT, EMAIL and COMMENT fields.
struct Remembered {
  std::string city, state, zip;
  std::string salutation, firstName, lastName;
  std::string email, comment;
};

// Uses a piece by the field's type; false when the piece gives the field nothing.
bool UsePiece(FieldDefinition& f, const std::string& piece, Remembered& r) {
  // Parts that are combined later go into r rather than f.value, yet hasValue is still set, so the
  // content pass does not search again for that field. Only CSZ can refuse a piece, when it does
  // not look like a city-state-zip line.
  switch (f.type) {
    case kFieldContactSalutation: r.salutation = piece; break;
    case kFieldContactFirstName: r.firstName = piece; break;
    case kFieldContactLastName: r.lastName = piece; break;
    case kFieldContact: f.value = CollapseBlanks(piece); break;
    case kFieldYearEnd: f.value = MonthNumber(piece); break;
    case kFieldState: r.state = StateCode(piece); break;
    case kFieldCsz: {
      if (!IsCszLine(piece, true)) return false;
      CszParts parts = SplitCsz(piece);
      r.city = parts.city;
      r.state = parts.state;
      r.zip = parts.zip;
      break;
    }
    case kFieldEmail: r.email = piece; break;
    case kFieldComment: r.comment = piece; break;
    default: f.value = piece; break;
  }
  f.hasValue = true;
  return true;
}

}  // namespace

// Returns the first field whose name matches exactly. Names are stored upper case, so callers
// upper-case first. The pointer is only good until fields grows.
FieldDefinition* RecordDefinition::Find(std::string_view upperName) {
  for (FieldDefinition& f : fields)
    if (f.name == upperName) return &f;
  return nullptr;
}

// Error list ---------------------------------------------------------------------------------------

void ReportErrors::AddError(std::string_view prefix, std::string_view message) {
  // With prefix "Section 'a.ini:S", the message "' cannot be found." gives "Section 'a.ini:S'
  // cannot be found.". A message without a leading quote is joined with ':', and an empty prefix
  // gives the message alone.
  std::string text;
  if (prefix.empty())
    text = std::string(message);
  else if (!message.empty() && message.front() == '\'')
    text = std::string(prefix) + std::string(message);
  else
    text = std::string(prefix) + ":" + std::string(message);
  texts_.push_back(std::move(text));
  // Adding any ordinary message makes the list non-critical again.
  critical_ = false;
}

void ReportErrors::SetCriticalError(std::string_view message, bool critical) {
  // Replaces the whole list with one message and restarts reading from the first entry.
  texts_.assign(1, std::string(message));
  critical_ = critical;
  position_ = 0;
}

bool ReportErrors::Next(std::string* text) {
  // Past the last text, this returns false and rewinds, so the next call starts the list over.
  if (position_ >= texts_.size()) {
    position_ = 0;
    return false;
  }
  *text = texts_[position_++];
  return true;
}

void ReportErrors::Clear() {
  texts_.clear();
  position_ = 0;
  critical_ = false;
}

ReportErrors& SharedReportErrors() {
  // One list is shared by every reader in the process.
  static ReportErrors errors;
  return errors;
}

// Reader -------------------------------------------------------------------------------------------

ReportReader::~ReportReader() { Close(); }

void ReportReader::Close() {
  if (file_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(file_);
  file_ = win::INVALID_HANDLE_VALUE;
  // A handle of -1 marks the reader as closed, or as never opened.
  handle_ = -1;
}

std::int32_t ReportReader::Open(const std::string& reportFile, const std::string& iniFile, const std::string& section) {
  // The definition is read, and its errors recorded, before the report is opened for reading.
  // Failure gives -1.
  if (!ReadDefinition(reportFile, iniFile, section)) return -1;
  file_ = win::CreateFile(reportFile, win::GENERIC_READ,
                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                          win::OPEN_EXISTING);
  if (file_ == win::INVALID_HANDLE_VALUE) {
    SharedReportErrors().SetCriticalError("Can't open " + reportFile, true);
    return -1;
  }
  if (!SeekToBegin()) {
    Close();
    return -1;
  }
  handle_ = static_cast<std::int32_t>(file_);
  return handle_;
}

bool ReportReader::ReadLine(std::string* line) {
  constexpr win::DWORD kBuffer = 512;
  constexpr win::DWORD kWindow = kBuffer - 1;
  char buf[kBuffer];
  // Each call seeks to position_, so reading never depends on where the file pointer was left.
  if (win::SetFilePointer(file_, position_, win::FILE_BEGIN) != position_) return false;
  win::DWORD got = 0;
  if (!win::ReadFile(file_, buf, kBuffer, &got) || got == 0) return false;
  // A line end is looked for only in the first 511 bytes; the 512th byte is used only to see
  // whether a CR is followed by an LF.
  win::DWORD window = std::min(got, kWindow);
  win::DWORD i = 0;
  while (i < window && buf[i] != '\r' && buf[i] != '\n') ++i;
  if (i < window) {
    // A line ends in CR LF, CR or LF.
    line->assign(buf, i);
    line->push_back('\n');
    win::DWORD consumed = i + 1;
    if (buf[i] == '\r' && i + 1 < got && buf[i + 1] == '\n') ++consumed;
    position_ += consumed;
    return true;
  }
  // No line end: a long line comes in pieces; the last line of the file may lack its end, and the
  // end-of-file mark after it is dropped.
  line->assign(buf, window);
  position_ += window;
  // A short read means the file end was reached. A trailing 0x1A is dropped, and nothing left
  // means there are no more lines.
  if (got < kBuffer) {
    if (!line->empty() && line->back() == '\x1a') line->pop_back();
    if (line->empty()) return false;
  }
  return true;
}

bool ReportReader::SeekToBegin() {
  // Resets all page and record state to the start of the report and then skips the
  // BeginningOfReport rows or bytes.
  if (file_ == win::INVALID_HANDLE_VALUE || win::SetFilePointer(file_, 0, win::FILE_BEGIN) != 0) {
    SharedReportErrors().SetCriticalError("Can't seek to the beginning of the file.", true);
    return false;
  }
  position_ = 0;
  endOfFile_ = false;
  skipToBlank_ = false;
  footerLeft_ = footerRows_;  // every page, the first too, ends with its footer
  pageLine_ = 0;
  layoutIndex_ = 0;
  headerLeft_ = headerRows_;
  rows_.clear();
  if (beginningCount_ != 0) {
    if (beginningInBytes_) {
      std::int64_t size = win::GetFileSize(file_);
      // For example, skipping 100 bytes of an 80-byte file sets the end state with position 80.
      if (size < beginningCount_) {
        endOfFile_ = true;
        position_ = std::max<std::int64_t>(size, 0);
      } else {
        position_ = beginningCount_;
      }
    } else {
      std::string line;
      // Rows are skipped with ReadLine, so each 511-byte piece of a long line counts as one row.
      for (int n = 0; n < beginningCount_; ++n)
        if (!ReadLine(&line)) {
          endOfFile_ = true;
          break;
        }
    }
  }
  return true;
}

RecordLayout* ReportReader::CurrentLayout() {
  // layoutIndex_ is one past the layout most recently assembled. A value of 0 means no record is
  // held yet.
  if (layoutIndex_ == 0 || layoutIndex_ > layouts_.size()) return nullptr;
  return &layouts_[layoutIndex_ - 1];
}

bool ReportReader::ReadNextRecord() {
  // Each call gives one record. A group of rows is read only when layoutIndex_ is 0, and each
  // layout then assembles from the same group in turn. For example, with two layouts, call 1 reads
  // rows and fills layout 1, call 2 fills layout 2, and call 3 reads the next group.
  if (file_ == win::INVALID_HANDLE_VALUE || layouts_.empty()) return false;
  if (rows_.empty() && endOfFile_) return false;
  if (layoutIndex_ >= layouts_.size()) {
    rows_.clear();
    layoutIndex_ = 0;
    if (endOfFile_) return false;
  }
  if (layoutIndex_ == 0) {
    auto newPage = [this] {
      pageLine_ = 0;
      headerLeft_ = headerRows_;
      footerLeft_ = footerRows_;
      skipToBlank_ = false;
    };
    auto matchesAny = [](const std::vector<MatchText>& list, const std::string& line) {
      return std::any_of(list.begin(), list.end(), [&](const MatchText& m) { return m.Matches(line); });
    };
    // Skipping to a blank line carries over between records only under compression.
    if (!compression_) skipToBlank_ = false;
    rowsLeft_ = recordRows_;
    for (;;) {
      // Once RecordRows rows are taken, the record ends, and the next read first skips lines up to
      // a blank line.
      if (recordRows_ != 0 && rowsLeft_ == 0) {
        skipToBlank_ = true;
        break;
      }
      std::string line;
      if (!ReadLine(&line)) {
        endOfFile_ = true;
        // Rows already gathered when the file ends still make a last record.
        if (!rows_.empty()) break;
        return false;
      }
      size_t lf = line.find('\n');
      if (lf != std::string::npos) line.resize(lf);
      if (rowsPerPage_ != 0) {
        if (pageLine_ < 65535) ++pageLine_;
        if (pageLine_ >= rowsPerPage_) {
          if (footerLeft_ != 0)
            --footerLeft_;
          else
            newPage();
          continue;
        }
      }
      // An end tag ends the whole report and drops any rows gathered so far, so no record is
      // returned.
      if (matchesAny(endTags_, line)) {
        endOfFile_ = true;
        rows_.clear();
        return false;
      }
      // Page-break texts are used only without RowsPerPage, and the break line itself is dropped.
      if (rowsPerPage_ == 0 && matchesAny(pageBreaks_, line)) {
        newPage();
        continue;
      }
      // Ignored lines are tested before the header is counted, so they use up no header rows.
      if (matchesAny(ignoreTexts_, line)) continue;
      if (headerLeft_ != 0) {
        --headerLeft_;
        continue;
      }
      bool blank = TrimComment(line).empty();
      if (skipToBlank_) {
        if (!blank) continue;
        skipToBlank_ = false;
      }
      // Under compression, a blank line ends a record that has rows, and leading blanks are
      // skipped. Otherwise only leading blanks are skipped, and later blank lines stay as rows so
      // that row numbers keep their places.
      if (blank) {
        if (compression_) {
          if (!rows_.empty()) break;
          continue;
        }
        if (rows_.empty()) continue;
      }
      if (recordRows_ != 0) --rowsLeft_;
      // Tabs are expanded so that field columns count character positions.
      rows_.push_back(ExpandTabs(line));
    }
  }
  Assemble(layouts_[layoutIndex_]);
  ++layoutIndex_;
  return true;
}

void ReportReader::Assemble(RecordLayout& layout) {
  std::vector<FieldDefinition>& fields = layout.definition.fields;
  const size_t offset = layout.columnOffset;
  // A record is compressed when compression is on and its row count differs from RecordRows. For
  // example, with RecordRows 5 and only 3 rows gathered, it is compressed.
  const bool compressedRecord = compression_ && rows_.size() != recordRows_;
  for (FieldDefinition& f : fields) {
    // Values are cleared first so nothing carries over from the last record. This includes fields
    // that store added.
    f.value.clear();
    f.hasValue = false;
  }
  Remembered remembered;

  // The field's piece of a row, and where its first character lies in the row.
  auto pieceOf = [&](size_t r, const FieldDefinition& f, size_t* at) {
    const std::string& row = rows_[r];
    size_t from = offset + f.column;
    if (from >= row.size()) return std::string();
    std::string raw = row.substr(from, f.width);
    size_t lead = 0;
    while (lead < raw.size() && IsWhite(raw[lead])) ++lead;
    if (at) *at = from + lead;
    return TrimComment(raw);
  };

  // Positional pass.
  size_t startRow = 0;
  // Fields are taken by their row numbers. In a compressed record, row compression stops after the
  // first row that holds a field. A '*' field stops at its own row before being used, and startRow
  // then points to where the content pass begins: the same row when no field was used on it, else
  // the row after.
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool usedOnRow = false, lastRow = false, stop = false;
    for (FieldDefinition& f : fields) {
      if (f.autoAssign || f.row != r) continue;
      if (compressedRecord) {
        if (rowCompression_) {
          lastRow = true;
        } else if (f.compressed) {
          stop = true;
          break;
        }
      }
      usedOnRow = true;
      if (f.ignore) continue;
      std::string piece = pieceOf(r, f, nullptr);
      // An empty piece leaves the field without a value, so a compressed record can fill it later.
      if (!piece.empty()) UsePiece(f, piece, remembered);
    }
    if (stop) {
      startRow = usedOnRow ? r + 1 : r;
      break;
    }
    startRow = r + 1;
    if (lastRow) break;
  }

  // Content pass: the rows of a compressed record are matched to the remaining fields by what
  // they hold.
  if (compressedRecord) {
    // When a field takes a piece on row r and the next field has the same row, that next field
    // searches from r instead of startRow. Every other search starts at startRow, and the marks
    // stop a piece from being used twice.
    long carry = -1;
    for (size_t k = 0; k < fields.size(); ++k) {
      FieldDefinition& f = fields[k];
      size_t from = carry >= 0 ? static_cast<size_t>(carry) : startRow;
      carry = -1;
      if (f.autoAssign || f.ignore || f.hasValue) continue;
      for (size_t r = from; r < rows_.size(); ++r) {
        size_t at = 0;
        std::string piece = pieceOf(r, f, &at);
        if (piece.empty() || piece.front() == kTakenMark) continue;
        bool take;
        switch (f.type) {
          case kFieldAddress: take = IsAddressLine(piece); break;
          case kFieldCsz: take = IsCszLine(piece, true); break;
          case kFieldPhone: take = IsPhone(piece); break;
          case kFieldState: take = true; break;
          // Types not listed take a piece only when the field is defined on the first row.
          default: take = f.row == 0; break;
        }
        if (!take) continue;
        UsePiece(f, piece, remembered);
        if (at < rows_[r].size()) rows_[r][at] = kTakenMark;
        if (k + 1 < fields.size() && fields[k + 1].row == f.row) carry = static_cast<long>(r);
        break;
      }
    }
  }

  // Remembered parts become fields.
  auto store = [&](const char* name, const std::string& value) {
    // Finds the field by name or appends a new one; the pointer is used at once, before fields can
    // grow again.
    FieldDefinition* f = layout.definition.Find(name);
    if (!f) {
      FieldDefinition created;
      created.name = name;
      created.type = FieldTypeOf(name);
      fields.push_back(std::move(created));
      f = &fields.back();
    }
    f->value = value;
    f->hasValue = true;
  };
  if (!remembered.city.empty()) store("CITY", remembered.city);
  if (!remembered.state.empty()) store("STATE", remembered.state);
  if (!remembered.zip.empty()) store("ZIP", remembered.zip);
  // For example, "Mr", "" and "Smith" give "Mr Smith", and this replaces any CONTACT value set by
  // position.
  if (!remembered.salutation.empty() || !remembered.firstName.empty() || !remembered.lastName.empty()) {
    std::string contact;
    if (!remembered.salutation.empty()) contact += remembered.salutation + " ";
    if (!remembered.firstName.empty()) contact += remembered.firstName + " ";
    contact += remembered.lastName;
    store("CONTACT", CollapseBlanks(contact));
  }
  // EMAIL and COMMENT are always stored, empty when not seen, so both names exist after the first
  // record.
  store("EMAIL", remembered.email);
  store("COMMENT", remembered.comment);
}

// Exports ------------------------------------------------------------------------------------------

namespace {

std::vector<std::unique_ptr<ReportReader>>& OpenReports() {
  // Every reader made by hOpen is kept here, including those whose open failed, which carry handle
  // -1.
  static std::vector<std::unique_ptr<ReportReader>> readers;
  return readers;
}

ReportReader* FindReader(std::int32_t handle) {
  // Returns the first reader with this handle; -1 can find a reader whose open failed.
  for (auto& r : OpenReports())
    if (r->handle() == handle) return r.get();
  return nullptr;
}

// A null pointer gives an empty string.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

}  // namespace kzmcommon

using namespace kzmcommon;

extern "C" {

std::int32_t KZMAPI hOpen(const char* reportFile, const char* iniFile, const char* section) {
  auto reader = std::make_unique<ReportReader>();
  std::int32_t handle = reader->Open(Text(reportFile), Text(iniFile), Text(section));
  // A reader is kept even when Open returned -1, so bGetErr(-1, ...) can still find it and read
  // the messages.
  OpenReports().push_back(std::move(reader));
  return handle;
}

std::int32_t KZMAPI bReadNextRecord(std::int32_t handle) {
  ReportReader* r = FindReader(handle);
  return r && r->ReadNextRecord() ? 1 : 0;
}

std::int32_t KZMAPI bSeekToBegin(std::int32_t handle) {
  ReportReader* r = FindReader(handle);
  // A handle of -1 is refused, so a failed open cannot be re-seeked.
  if (!r || handle == -1) return 0;
  return r->SeekToBegin() ? 1 : 0;
}

std::uint16_t KZMAPI nGetFieldValueLength(std::int32_t handle, const char* fieldName) {
  ReportReader* r = FindReader(handle);
  if (!r) return 0;
  RecordLayout* layout = r->CurrentLayout();
  if (!layout) {
    // The message is set only when no record is held and the reader is at its end; it is marked
    // non-critical.
    if (r->atEnd()) SharedReportErrors().SetCriticalError("At end of file.", false);
    return 0;
  }
  FieldDefinition* f = layout->definition.Find(win::ToAsciiUpper(Text(fieldName)));
  if (!f) {
    SharedReportErrors().SetCriticalError("Field '" + Text(fieldName) + "' not in buffer to get.", false);
    return 0;
  }
  // The length is capped at 65535 to fit the return type.
  return static_cast<std::uint16_t>(std::min<size_t>(f->value.size(), 65535));
}

std::int32_t KZMAPI bGetFieldValue(std::int32_t handle, const char* fieldName, char* buffer, std::int32_t bufferSize) {
  ReportReader* r = FindReader(handle);
  if (!r) return 0;
  RecordLayout* layout = r->CurrentLayout();
  if (!layout) {
    if (r->atEnd()) SharedReportErrors().SetCriticalError("No record in buffer to get field from.", false);
    return 0;
  }
  FieldDefinition* f = layout->definition.Find(win::ToAsciiUpper(Text(fieldName)));
  if (!f) {
    SharedReportErrors().SetCriticalError("Field '" + Text(fieldName) + "'not in buffer to get.", false);
    return 0;
  }
  // Copies the value into the caller's buffer; the function returns 1 whenever the field is found.
  CopyToBuffer(f->value, buffer, bufferSize);
  return 1;
}

std::int32_t KZMAPI bGetErr(std::int32_t handle, char* buffer, std::int32_t bufferSize) {
  // Messages are process-wide; the handle is only checked to belong to a known reader.
  if (!FindReader(handle)) return 0;
  std::string text;
  // At the end of the list, the buffer gets an empty string and 0 is returned; Next has rewound,
  // so the next call starts again.
  if (!SharedReportErrors().Next(&text)) {
    CopyToBuffer("", buffer, bufferSize);
    return 0;
  }
  CopyToBuffer(text, buffer, bufferSize);
  return 1;
}

std::int32_t KZMAPI bGetCriticalErr(std::int32_t handle, char* buffer, std::int32_t bufferSize) {
  // Reads only while the list holds a message set as critical; any later AddError turns that off.
  if (!FindReader(handle) || !SharedReportErrors().critical()) return 0;
  return bGetErr(handle, buffer, bufferSize);
}

void KZMAPI CloseUp(std::int32_t handle) {
  auto& readers = OpenReports();
  for (auto it = readers.begin(); it != readers.end(); ++it) {
    // Removes and destroys the first reader with this handle, and clears the shared messages. An
    // unknown handle changes nothing.
    if ((*it)->handle() == handle) {
      readers.erase(it);
      SharedReportErrors().Clear();
      return;
    }
  }
}

}  // extern "C"
