// Report reader: the definition section of the INI file and its validation.
#include <algorithm>

#include "kzmcommon/report.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"
#include "win/ini.h"

namespace kzmcommon {

namespace {

// GetPrivateProfileString cuts a longer value to fit this buffer.
constexpr win::DWORD kValueBuffer = 512;  // values are at most 511 characters

// Only leading blanks and tabs are removed; the end of the text is left as it is.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// present and value can differ. A key whose text is only a comment is present but has an empty
// value, and the numbered key families use this to skip it without stopping.
struct KeyValue {
  bool present = false;  // the profile gave a text
  std::string value;     // upper-cased, comment removed, trimmed
};

// The default is an empty string, so a missing key gives n=0. Upper-casing happens before comment
// removal, so every later name test compares upper case.
KeyValue ReadKey(const std::string& iniFile, const std::string& section, const std::string& key) {
  char buffer[kValueBuffer];
  win::DWORD n = win::GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer, kValueBuffer, iniFile);
  KeyValue kv;
  kv.present = n > 0;
  kv.value = TrimComment(win::ToAsciiUpper(std::string_view(buffer, n)));
  return kv;
}

// One field definition value; the message is empty when it parses.
std::string ParseField(std::string_view value, FieldDefinition* field) {
  // Accepted forms are "name,AUTOASSIGN", "IGNORE,row" and "name,row,column,width", and a leading
  // '*' on the name marks it compressed. Each message starts with a quote so that AddError joins
  // it to the section prefix without a colon.
  size_t comma = value.find(',');
  if (comma == std::string_view::npos) return "' must contain at least two fields (normally four), comma separated.";
  std::string nameText = TrimComment(value.substr(0, comma));
  if (!nameText.empty() && nameText.front() == '*') {
    field->compressed = true;
    nameText.erase(0, 1);
    nameText = TrimComment(nameText);
  }
  field->name = nameText;
  std::string_view rest = SkipBlanks(value.substr(comma + 1));
  // Only the first ten characters are compared, so any text that starts with AUTOASSIGN is
  // accepted.
  if (rest.substr(0, 10) == "AUTOASSIGN") {
    field->autoAssign = true;
    return {};
  }
  std::uint16_t row = 0;
  if (field->name == "IGNORE") {
    field->ignore = true;
    if (!ParseCount(rest, &row)) return "' row value is not numeric.";
    // Rows are written 1-based and stored 0-based; a written row of 0 becomes 65535.
    field->row = static_cast<std::uint16_t>(row - 1);
    return {};
  }
  comma = rest.find(',');
  if (comma == std::string_view::npos) return "' column value not present.";
  if (!ParseCount(SkipBlanks(rest.substr(0, comma)), &row)) return "' row value is not numeric.";
  rest = SkipBlanks(rest.substr(comma + 1));
  comma = rest.find(',');
  if (comma == std::string_view::npos) return "' width value not present.";
  std::uint16_t column = 0, width = 0;
  if (!ParseCount(SkipBlanks(rest.substr(0, comma)), &column)) return "' column value is not numeric.";
  rest = SkipBlanks(rest.substr(comma + 1));
  if (!ParseCount(rest, &width)) return "' width value is not numeric.";
  // For example, "NAME, 1, 5, 20" is stored as row 0, column 4 and width 20.
  field->row = static_cast<std::uint16_t>(row - 1);
  field->column = static_cast<std::uint16_t>(column - 1);
  field->width = width;
  return {};
}

// The range is inclusive: first=4 with width=20 covers columns 4 to 23. A width of 0 contains
// nothing.
bool Within(int value, int first, int width) { return width > 0 && value >= first && value <= first + width - 1; }

// Messages of the field rules; the fields are not changed.
void ValidateFields(const std::vector<FieldDefinition>& all, std::vector<std::string>* messages) {
  // IGNORE and AutoAssign fields take no part in the duplicate, overlap or address rules.
  std::vector<const FieldDefinition*> fields;
  for (const FieldDefinition& f : all)
    if (!f.ignore && !f.autoAssign) fields.push_back(&f);
  // Every ordered pair is checked, so a repeated name is reported once from each side. Because
  // each direction tests whether b's first or last column falls inside a, a field that wholly
  // encloses another is caught from the reverse pair.
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDefinition& a = *fields[i];
    for (size_t j = 0; j < fields.size(); ++j) {
      if (i == j) continue;
      const FieldDefinition& b = *fields[j];
      if (a.name == b.name) messages->push_back(a.name + "' appears more than once.");
      if (a.row == b.row && (Within(b.column, a.column, a.width) || Within(b.column + b.width - 1, a.column, a.width)))
        messages->push_back(a.name + "' and '" + b.name + "' columns overlap.");
    }
  }
  auto has = [&](std::string_view name) {
    return std::any_of(fields.begin(), fields.end(), [&](const FieldDefinition* f) { return f->name == name; });
  };
  // Either CSZ alone, or all three of CITY, STATE and ZIP, must be present.
  bool csz = has("CSZ"), city = has("CITY"), state = has("STATE"), zip = has("ZIP");
  if (csz && (city || state || zip))
    messages->push_back("' both CSZ and City, State or Zip specified.");
  else if (!csz && !(city && state && zip))
    messages->push_back("' must specify CSZ or City, State *AND* Zip (i.e. if one is present all must be present).");
  if (has("CONTACT") && (has("CONTACTSALUTATION") || has("CONTACTFIRSTNAME") || has("CONTACTLASTNAME")))
    messages->push_back(
        "' both Contact and ContactSalutaion, ContactFirstName or ContactLastName specified.");
}

// True when the report's bytes 128 to 383 are plain text.
bool IsTextFile(const std::string& reportFile) {
  // With all three share modes set, the report can be opened while other programs hold it open.
  win::HANDLE h = win::CreateFile(reportFile, win::GENERIC_READ,
                                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                  win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  unsigned char bytes[256];
  win::DWORD got = 0;
  // Reads up to 256 bytes starting at offset 128; a failed seek or read counts as not text.
  bool ok = win::SetFilePointer(h, 128, win::FILE_BEGIN) == 128 && win::ReadFile(h, bytes, sizeof bytes, &got);
  win::CloseHandle(h);
  if (!ok) return false;
  for (win::DWORD i = 0; i < got; ++i) {
    unsigned char b = bytes[i];
    bool space = b == ' ' || (b >= 9 && b <= 13);
    // Allowed bytes are tab through carriage return, printable ASCII 32 to 126, and 26, the
    // end-of-file mark that ReadLine also drops.
    if (!space && !(b >= 32 && b <= 126) && b != 26) return false;
  }
  return true;
}

}  // namespace

bool ReportReader::ReadDefinition(const std::string& reportFile, const std::string& iniFile,
                                  const std::string& section) {
  // Ordinary faults go into the process-wide list through fault, which also clears valid. Later
  // keys are still parsed so every message is gathered, but values are stored only while valid is
  // still true.
  ReportErrors& errors = SharedReportErrors();
  // Messages that begin with a quote close this quoted "file:section" text.
  const std::string prefix = "Section '" + iniFile + ":" + section;
  bool valid = true;
  auto fault = [&](const std::string& message) {
    errors.AddError(prefix, message);
    valid = false;
  };

  // 1. Field keys.
  std::vector<FieldDefinition> fields;
  // A missing or empty Field1 is critical: the list is replaced with this one message, and reading
  // stops.
  if (ReadKey(iniFile, section, "Field1").value.empty()) {
    errors.SetCriticalError(prefix + "' cannot be found.", true);
    return false;
  }
  // Field keys are numbered from 1 and end at the first empty one, so a gap in the numbering ends
  // the list.
  for (int n = 1;; ++n) {
    std::string key = "Field" + std::to_string(n);
    KeyValue kv = ReadKey(iniFile, section, key);
    if (kv.value.empty()) break;
    FieldDefinition field;
    std::string message = ParseField(kv.value, &field);
    if (!message.empty()) {
      fault(key + "=" + kv.value + message);
      continue;
    }
    // After any fault, later fields are still parsed for their messages but are not kept.
    if (!valid) continue;
    field.type = FieldTypeOf(field.name);
    fields.push_back(std::move(field));
  }

  // 2. Field rules; the fields are then ordered by row and column.
  std::vector<std::string> messages;
  ValidateFields(fields, &messages);
  for (const std::string& m : messages) fault(m);
  // Fields are sorted only when no rule was broken. The sort is stable, so fields on the same row
  // and column keep their key order.
  if (messages.empty())
    std::stable_sort(fields.begin(), fields.end(), [](const FieldDefinition& a, const FieldDefinition& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });

  // 3. Column keys: one layout per record across the line.
  for (int n = 1;; ++n) {
    std::string key = "Column" + std::to_string(n);
    KeyValue kv = ReadKey(iniFile, section, key);
    if (kv.value.empty()) {
      if (n == 1 && valid) layouts_.push_back(RecordLayout{0, RecordDefinition{fields, 0}});
      break;
    }
    std::uint16_t offset = 0;
    if (!ParseCount(kv.value, &offset)) {
      fault(key + "' value is not numeric.");
      continue;
    }
    if (valid) layouts_.push_back(RecordLayout{offset, RecordDefinition{fields, 0}});
  }

  // 4. RecordRows.
  {
    // RecordRows is required, and a leading '*' turns on row compression. For example, "*5" sets
    // row compression on with five rows.
    KeyValue kv = ReadKey(iniFile, section, "RecordRows");
    if (kv.value.empty()) {
      fault("RecordRows' cannot be found.");
    } else {
      std::string_view v = kv.value;
      bool star = !v.empty() && v.front() == '*';
      if (star) v.remove_prefix(1);
      std::uint16_t count = 0;
      if (!ParseCount(SkipBlanks(v), &count)) {
        fault("' " + kv.value + " value is not numeric.");
      } else if (valid) {
        rowCompression_ = star;
        recordRows_ = count;
      }
    }
  }

  // 5. Page settings and the start of the report.
  bool haveBeginningRows = false;
  // BeginningOfReportRows (index 3) is read before BeginningOfReportBytes (index 4), so giving
  // both reports a fault on the bytes. A rows value that is not numeric still counts as given.
  const char* const kCounts[] = {"HEADERROWS", "FOOTERROWS", "ROWSPERPAGE", "BEGINNINGOFREPORTROWS",
                                 "BEGINNINGOFREPORTBYTES"};
  for (int i = 0; i < 5; ++i) {
    KeyValue kv = ReadKey(iniFile, section, kCounts[i]);
    if (kv.value.empty()) continue;
    std::uint16_t count = 0;
    if (!ParseCount(kv.value, &count)) {
      fault(kv.value + "' value is not numeric.");
      if (i == 3) haveBeginningRows = true;
      continue;
    }
    if (i == 4 && haveBeginningRows) {
      fault(kv.value + "' already defined as rows.");
      continue;
    }
    if (i == 3) haveBeginningRows = true;
    // Keys that are missing, or that come after a fault, leave their members unchanged.
    if (!valid) continue;
    switch (i) {
      case 0: headerRows_ = count; break;
      case 1: footerRows_ = count; break;
      case 2: rowsPerPage_ = count; break;
      case 3:
        beginningCount_ = count;
        beginningInBytes_ = false;
        break;
      default:
        beginningCount_ = count;
        beginningInBytes_ = true;
        break;
    }
  }

  // 6. Header and footer against the page.
  if (rowsPerPage_ != 0) {
    // For example, RowsPerPage 60 with HeaderRows 5 and FooterRows 3 passes, since 8 is not more
    // than 60.
    if (headerRows_ > rowsPerPage_) fault("HeaderRows' is greater than 'RowsPerPage'.");
    if (footerRows_ + headerRows_ > rowsPerPage_) fault("FooterRows' + 'HeaderRows' is greater than 'RowsPerPage'.");
  }

  // 7. Page breaks, end tags and ignored lines.
  struct Family {
    const char* stem;
    std::vector<MatchText>* list;
  } families[] = {{"PAGEBREAK", &pageBreaks_}, {"ENDOFREPORTTAG", &endTags_}, {"IGNOREROWSCONTAINING", &ignoreTexts_}};
  for (const Family& family : families) {
    for (int n = 1;; ++n) {
      KeyValue kv = ReadKey(iniFile, section, family.stem + std::to_string(n));
      // A key that is wholly absent ends the family; a key holding only a comment is skipped, and
      // numbering goes on.
      if (!kv.present) break;
      if (kv.value.empty()) continue;
      MatchText match;
      if (!ParseMatchText(kv.value, &match)) {
        fault(kv.value + "' contains invalid hex characters.");
        continue;
      }
      family.list->push_back(std::move(match));
    }
  }

  // 8. Hexadecimal texts that would be ignored before they are seen.
  for (const MatchText& ignore : ignoreTexts_) {
    // One fault is added for each character that a hex ignore text shares with a hex page break or
    // end tag, so repeated characters give repeated messages.
    if (!ignore.isHex) continue;
    for (const MatchText& pageBreak : pageBreaks_)
      if (pageBreak.isHex)
        for (char c : pageBreak.text)
          if (ignore.text.find(c) != std::string::npos) fault("PageBreak' contains a hex character to be ignored.");
    for (const MatchText& endTag : endTags_)
      if (endTag.isHex)
        for (char c : endTag.text)
          if (ignore.text.find(c) != std::string::npos) fault("EndOfReport' contains a hex character to be ignored.");
  }

  // 9. Fields below the record.
  if (recordRows_ != 0 && !layouts_.empty()) {
    int largest = 0;
    // Rows are compared as stored, zero-based, and only the first layout is checked, since every
    // layout holds a copy of the same fields.
    for (const FieldDefinition& f : layouts_.front().definition.fields)
      if (!f.autoAssign) largest = std::max<int>(largest, f.row);
    if (largest > recordRows_) fault("RecordRows' is less than the largest field row value.");
  }

  // 10. Page and field rules on the first layout.
  if (footerRows_ != 0 && rowsPerPage_ == 0) fault("FooterRows' must have a RowsPerPage value defined.");
  if (headerRows_ != 0 && rowsPerPage_ == 0 && pageBreaks_.empty())
    fault("HeaderRows' must have a RowsPerPage or a PageBreakn value defined.");
  if (rowsPerPage_ != 0 && !pageBreaks_.empty()) fault("RowsPerPage' cannot be present where PageBreakn value defined.");
  if (!layouts_.empty()) {
    const std::vector<FieldDefinition>& first = layouts_.front().definition.fields;
    bool haveIgnore = false;
    // Each non-ignored field sharing a row with an IGNORE field adds one message, which shows that
    // row twice, as stored.
    for (const FieldDefinition& ignore : first) {
      if (!ignore.ignore) continue;
      haveIgnore = true;
      for (const FieldDefinition& other : first)
        if (!other.ignore && other.row == ignore.row) {
          std::string row = std::to_string(ignore.row);
          fault("' An attempt is made to ignore an assigned row/field.  See fields with rows " + row + " and " + row +
                ".");
        }
    }
    // Row 1 is stored as 0; an AutoAssign field also meets this rule.
    if (std::none_of(first.begin(), first.end(), [](const FieldDefinition& f) { return f.autoAssign || f.row == 0; }))
      fault("' Row 1 must be present in at least one field definition.");
    // Compression is on when RecordRows had '*' or any field name had '*'. It is set here even
    // when earlier faults occurred.
    compression_ = rowCompression_ ||
                   std::any_of(first.begin(), first.end(), [](const FieldDefinition& f) { return f.compressed; });
    if (haveIgnore) {
      if (recordRows_ == 0)
        fault("' Ignored rows must have a RecordRows value defined.");
      else if (compression_)
        fault("' Ignored rows cannot have field or row compression activated.");
    }
    int autoAssigned = 0;
    for (const FieldDefinition& f : first) {
      if (!f.autoAssign) continue;
      // The count message repeats for each AutoAssign field after the first.
      if (++autoAssigned > 1) fault("' Cannot have more than one AutoAssign field; it must be the ClientID.");
      if (f.type != kFieldClientId) fault("' AutoAssign must be used with ClientID only.");
    }
    if (rowsPerPage_ != 0 && recordRows_ > rowsPerPage_) fault("RecordRows' is greater than 'RowsPerPage'.");
  }

  // 11. The report must be plain text.
  if (!IsTextFile(reportFile)) {
    // Checked last, so this critical message replaces any messages gathered above, and the reader
    // is then not opened.
    errors.SetCriticalError(reportFile + " is not an ASCII text file.", true);
    return false;
  }
  return valid;
}

}  // namespace kzmcommon
