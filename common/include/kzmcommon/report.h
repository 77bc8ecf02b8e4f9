// Report reader: turns a printed client-list report into records of named fields, the layout of
// the report being described by a section of an INI file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kzmcommon/api.h"
#include "win/files.h"

extern "C" {
// Opens a report with its definition; the report file's handle, -1 when the open failed (the
// faults are then read with bGetErr / bGetCriticalErr on -1, and the reader released with
// CloseUp(-1)).
std::int32_t KZMAPI hOpen(const char* reportFile, const char* iniFile, const char* section);
// 1 when a record is ready, 0 when there is none further (or no reader has the handle).
std::int32_t KZMAPI bReadNextRecord(std::int32_t handle);
// 1 when the field's value was copied (cut to bufferSize - 1 characters).
std::int32_t KZMAPI bGetFieldValue(std::int32_t handle, const char* fieldName, char* buffer, std::int32_t bufferSize);
// Length of the field's value, 0 when there is none.
std::uint16_t KZMAPI nGetFieldValueLength(std::int32_t handle, const char* fieldName);
// 1 when positioned at the first record again.
std::int32_t KZMAPI bSeekToBegin(std::int32_t handle);
// The next text of the shared error list; 0 when none is left (the list starts again after that).
std::int32_t KZMAPI bGetErr(std::int32_t handle, char* buffer, std::int32_t bufferSize);
// As bGetErr while the list holds a critical message.
std::int32_t KZMAPI bGetCriticalErr(std::int32_t handle, char* buffer, std::int32_t bufferSize);
// Releases the reader and empties the error list.
void KZMAPI CloseUp(std::int32_t handle);
}

namespace kzmcommon {

// Field keywords; the position in the table is the type, 0 for plain text.
enum FieldType : std::uint16_t {
  kFieldText = 0,
  kFieldClientId = 1,
  kFieldContactSalutation = 2,
  kFieldContactFirstName = 3,
  kFieldContactLastName = 4,
  kFieldContact = 5,
  kFieldAddress = 6,
  kFieldCity = 7,
  kFieldState = 8,
  kFieldZip = 9,
  kFieldCsz = 10,
  kFieldPhone = 11,
  kFieldYearEnd = 12,
  kFieldEmail = 13,
  kFieldComment = 14,
};
// The type of a field name: the name cut at its first digit, looked up in the keyword table.
std::uint16_t FieldTypeOf(std::string_view name);

struct FieldDefinition {
  std::string name;  // upper-cased
  std::uint16_t type = 0;
  std::string value;
  std::uint16_t row = 0;  // from 0
  std::uint16_t column = 0;
  std::uint16_t width = 0;
  bool compressed = false;
  bool ignore = false;
  bool autoAssign = false;
  bool hasValue = false;
};

struct RecordDefinition {
  std::vector<FieldDefinition> fields;
  std::uint16_t work = 0;
  FieldDefinition* Find(std::string_view upperName);
};

struct RecordLayout {
  std::uint16_t columnOffset = 0;
  RecordDefinition definition;
};

struct MatchText {
  std::string text;
  bool isHex = false;
  bool hasZeroByte = false;
  bool Matches(std::string_view line) const;
};

// The process-wide error list of the report readers.
class ReportErrors {
 public:
  // prefix + ":" + message (no ":" when the message begins with "'", the message alone when the
  // prefix is empty); clears the critical flag.
  void AddError(std::string_view prefix, std::string_view message);
  // Replaces the whole list by the message.
  void SetCriticalError(std::string_view message, bool critical);
  // The text at the read position (the position advances); false at the end, which sends the
  // position back to the start.
  bool Next(std::string* text);
  bool critical() const { return critical_; }
  const std::vector<std::string>& texts() const { return texts_; }
  void Clear();

 private:
  std::vector<std::string> texts_;
  size_t position_ = 0;
  bool critical_ = false;
};
ReportErrors& SharedReportErrors();

class ReportReader {
 public:
  ReportReader() = default;
  ~ReportReader();
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  // Reads the definition and opens the report; the handle, -1 on failure (messages queued).
  std::int32_t Open(const std::string& reportFile, const std::string& iniFile, const std::string& section);
  bool SeekToBegin();
  bool ReadNextRecord();
  // The layout of the record assembled last; nullptr before the first record and after the last.
  RecordLayout* CurrentLayout();
  bool atEnd() const { return endOfFile_; }
  std::int32_t handle() const { return handle_; }
  void Close();

  // Definition settings (for tests).
  const std::vector<RecordLayout>& layouts() const { return layouts_; }
  std::uint16_t recordRows() const { return recordRows_; }
  bool rowCompression() const { return rowCompression_; }
  bool compression() const { return compression_; }
  std::uint16_t rowsPerPage() const { return rowsPerPage_; }
  std::uint16_t headerRows() const { return headerRows_; }
  std::uint16_t footerRows() const { return footerRows_; }
  std::uint16_t beginningCount() const { return beginningCount_; }
  bool beginningInBytes() const { return beginningInBytes_; }
  const std::vector<MatchText>& pageBreaks() const { return pageBreaks_; }
  const std::vector<MatchText>& endTags() const { return endTags_; }
  const std::vector<MatchText>& ignoreTexts() const { return ignoreTexts_; }

 private:
  bool ReadDefinition(const std::string& reportFile, const std::string& iniFile, const std::string& section);
  bool ReadLine(std::string* line);
  void Assemble(RecordLayout& layout);

  win::HANDLE file_ = win::INVALID_HANDLE_VALUE;
  std::int64_t position_ = 0;
  std::int32_t handle_ = -1;

  std::vector<RecordLayout> layouts_;
  std::uint16_t recordRows_ = 0;
  bool rowCompression_ = false;
  bool compression_ = false;
  std::uint16_t rowsPerPage_ = 0;
  std::uint16_t headerRows_ = 0;
  std::uint16_t footerRows_ = 0;
  std::uint16_t beginningCount_ = 0;
  bool beginningInBytes_ = false;
  std::vector<MatchText> pageBreaks_;
  std::vector<MatchText> endTags_;
  std::vector<MatchText> ignoreTexts_;

  bool endOfFile_ = false;
  bool skipToBlank_ = false;
  std::uint16_t layoutIndex_ = 0;
  std::uint16_t footerLeft_ = 0;
  std::uint16_t headerLeft_ = 0;
  std::uint16_t rowsLeft_ = 0;
  std::uint16_t pageLine_ = 0;
  std::vector<std::string> rows_;
};

// Text rules of the reader.
// Tabs to blanks at 8-column stops; line feeds and bytes 32-127 pass, other bytes are dropped; at
// most 512 characters.
std::string ExpandTabs(std::string_view line);
// Month of a year-end text ("DEC", "12"), as decimal text; 12 for anything else.
std::string MonthNumber(std::string_view text);
bool IsPhone(std::string_view text);
// A count: the leading digits (at least one); false when there are none.
bool ParseCount(std::string_view text, std::uint16_t* value);
// A PAGEBREAK/ENDOFREPORTTAG/IGNOREROWSCONTAINING value: plain text or a list of 0X.. bytes.
// False when the value has the hexadecimal form but breaks its rules.
bool ParseMatchText(std::string_view value, MatchText* out);

}  // namespace kzmcommon
