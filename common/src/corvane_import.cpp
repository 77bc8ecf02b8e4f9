// Practice-management import: the twelve tables, the client import file and the staff lists.
#include <cstdio>

#include "kzmcommon/corvane.h"
#include "kzmcommon/dbase.h"
#include "win/files.h"

namespace kzmcommon {

namespace {

constexpr long kLineSize = 384;
constexpr size_t kKeyLength = 9;  // the keys' areas hold 9 characters and a NUL

// Files this import writes itself; CorvaneImportCleanup deletes them, so a new run does not see a
// previous run's output. This matters most for RECCOUNT.TXT, which AppendCount opens for append.
const char* const kDerivedFiles[] = {"CLIMPORT.TXT", "STAFFGRP.TXT", "STAFFLVL.TXT", "RECCOUNT.TXT", "ERROR.TXT"};

// The client fields that follow the mailing part of a CLIMPORT.TXT line.
const int kClientFields[] = {5, 6, 7, 16, 17, 8, 11, 18, 9, 12, 19, 10, 13, 20, 21, 22, 23, 24, 25, 26, 27};

// Reports the error and hands the code back, so a caller can report and return in one step.
int Fail(int code, int line) {
  ShowImportError(code, line);
  return code;
}

// One whole line (the layer gives long lines in pieces) without its line end; false when none.
bool ReadWholeLine(ImportFile& file, std::string* line) {
  line->clear();
  std::string piece;
  bool any = false;
  while (file.ReadLine(kLineSize, &piece)) {
    any = true;
    *line += piece;
    // A piece that ends in LF completes the line. Any other piece stopped at kLineSize, and the
    // next piece continues the same line.
    if (!piece.empty() && piece.back() == '\n') break;
  }
  // LF comes off before CR, so a CRLF ending loses both characters.
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // any is true even for a bare line end, so callers can tell an empty line from the end of the
  // file.
  return any;
}

// The text between the first and the second double quote.
std::string KeyOf(std::string_view line) {
  size_t first = line.find('"');
  // With no quote the key is empty; with only an opening quote it is the rest of the line.
  // Example: 12,"AB1","x" gives AB1.
  if (first == std::string_view::npos) return {};
  size_t second = line.find('"', first + 1);
  if (second == std::string_view::npos) return std::string(line.substr(first + 1));
  return std::string(line.substr(first + 1, second - first - 1));
}

std::string Quoted(const std::vector<std::string>& values, int n) {
  // n is 1-based. Zero, negative and too-large positions give "", so short lines still yield every
  // output field.
  return "\"" + (n >= 1 && static_cast<size_t>(n) <= values.size() ? values[static_cast<size_t>(n) - 1] : std::string()) +
         "\"";
}

bool AppendCount(std::string_view folder, long count) {
  ImportFile counts;
  char line[32];
  int n = std::snprintf(line, sizeof line, "%ld\r\n", count);
  // The "ab" mode adds one line per call. The result is false when opening, writing or closing
  // fails.
  return counts.Open(JoinFolder(folder, "RECCOUNT.TXT"), "ab") && counts.Write(line, n) == n && counts.Close() == 0;
}

}  // namespace

const std::vector<CorvaneTable>& CorvaneTables() {
  // Built once, on first use. bIsCorvane6DOS needs every file listed here, and nCorvaneImport
  // exports them in this order.
  static const std::vector<CorvaneTable> tables = {
      {"CLCAT.DBF", "2,1"},
      {"CLIENT.DBF", "*"},
      {"CSERVICE.DBF", "*"},
      {"CTYPE.DBF", "1,2"},
      {"DEFAULTS.DBF", "1,2"},
      {"MAIL.DBF", "*"},
      {"OPENSERV.DBF", "1,4,7,5,6,9,10,11,12,13,15,16,17,18,19,20,22"},
      {"SERVICE.DBF", "1,2,-7,8,5,6,9,4,23,24,10,11,25,12,13,26,14,15,27,16,17,28,19,20,21,22"},
      {"SIGNOFF.DBF", "1,3,4,5,6,7,8,9"},
      {"STAFF.DBF", "2,1"},
      {"STATUS.DBF", "1,2,4"},
      {"CORVSYS.DBF", "*"},
  };
  return tables;
}

std::vector<std::string> QuotedValues(std::string_view line) {
  std::vector<std::string> values;
  if (line.empty()) return values;
  // The outer quotes go first, then the text is split at each "," sequence. Example: "a","b",""
  // gives a, b and an empty value. Fields not enclosed in quotes are not split apart.
  if (line.front() == '"') line.remove_prefix(1);
  if (!line.empty() && line.back() == '"') line.remove_suffix(1);
  size_t pos = 0;
  for (;;) {
    size_t sep = line.find("\",\"", pos);
    if (sep == std::string_view::npos) {
      values.emplace_back(line.substr(pos));
      break;
    }
    values.emplace_back(line.substr(pos, sep - pos));
    pos = sep + 3;
  }
  return values;
}

int BuildClientImport(std::string_view folder) {
  ImportFile client, mail, out;
  if (!client.Open(JoinFolder(folder, "CLIENT.TXT"), "rt")) return Fail(5, 764);
  if (!out.Open(JoinFolder(folder, "CLIMPORT.TXT"), "wt")) return Fail(4, 772);
  if (!mail.Open(JoinFolder(folder, "MAIL.TXT"), "rt")) return Fail(5, 780);

  int result = 0;
  long count = 0;
  std::string clientLine, mailLine;
  while (ReadWholeLine(client, &clientLine)) {
    std::string key = KeyOf(clientLine);
    if (key.size() > kKeyLength) continue;  // longer than its area: never matched, never written

    std::string mailingPart;
    bool found = false;
    // MAIL.TXT is rewound for each client line, so the first mail line with the same key wins.
    mail.Seek(0, 0);
    while (ReadWholeLine(mail, &mailLine)) {
      // The mail line is cut after its last comma, which drops its final field and leaves a
      // trailing comma for the client fields. Example: "K1","A","9" becomes "K1","A",.
      size_t comma = mailLine.rfind(',');
      if (comma == std::string::npos) continue;
      std::string cut = mailLine.substr(0, comma + 1);
      std::string mailKey = KeyOf(cut);
      if (mailKey.size() > kKeyLength) continue;
      if (mailKey == key) {
        mailingPart = std::move(cut);
        found = true;
        break;
      }
    }
    if (mail.error()) return Fail(4, 856);
    if (!found) {
      // With no mail line, the loop finds the third "," sequence, so substr keeps "f1","f2","f3",
      // and 14 empty fields pad it. A line with fewer than four quoted fields is skipped.
      size_t sep = std::string::npos, from = 0;
      for (int n = 0; n < 3; ++n) {
        sep = clientLine.find("\",\"", from);
        if (sep == std::string::npos) break;
        from = sep + 3;
      }
      if (sep == std::string::npos) continue;
      mailingPart = clientLine.substr(0, sep + 2);
      for (int n = 0; n < 14; ++n) mailingPart += "\"\",";
    }

    std::vector<std::string> values = QuotedValues(clientLine);
    std::string line = mailingPart;
    for (size_t i = 0; i < std::size(kClientFields); ++i) {
      if (i > 0) line += ',';
      line += Quoted(values, kClientFields[i]);
    }
    line += '\n';
    // A failed write records the error but the loop continues, and that line is left out of the
    // count.
    if (out.WriteText(line) != 0) {
      result = Fail(4, 945);
      continue;
    }
    ++count;
  }
  // Each later failure overwrites result. The count is still appended and covers only the lines
  // written.
  if (client.error()) result = Fail(4, 830);
  if (!AppendCount(folder, count)) result = Fail(4, 945);
  if (out.Close() != 0) result = Fail(4, 945);
  return result;
}

int BuildStaffLists(std::string_view folder) {
  std::string first;
  {
    ImportFile sys;
    if (!sys.Open(JoinFolder(folder, "CORVSYS.TXT"), "rt")) return Fail(4, 1054);
    // Only the first line of CORVSYS.TXT is used; an empty file is an error.
    if (!ReadWholeLine(sys, &first)) return Fail(4, 1069);
  }
  std::vector<std::string> values = QuotedValues(first);

  // Each pair writes one line, field a then field b, both 1-based. For example {3, 2} writes
  // "field 3","field 2". Missing fields come out as "".
  struct List {
    const char* file;
    std::vector<std::pair<int, int>> pairs;
    int createLine, writeLine;
  } lists[] = {{"STAFFGRP.TXT", {{3, 2}, {5, 4}, {7, 6}}, 1082, 1106},
               {"STAFFLVL.TXT", {{9, 8}, {11, 10}, {13, 12}, {15, 14}}, 1117, 1132}};
  for (const List& list : lists) {
    ImportFile out;
    if (!out.Open(JoinFolder(folder, list.file), "wt")) return Fail(4, list.createLine);
    bool ok = true;
    // &= keeps writing the remaining pairs after a failure, and the list's error is raised once at
    // the end.
    for (const auto& [a, b] : list.pairs) ok &= out.WriteText(Quoted(values, a) + "," + Quoted(values, b) + "\n") == 0;
    if (out.Close() != 0) ok = false;
    // A failure on STAFFGRP.TXT returns before STAFFLVL.TXT is created.
    if (!ok) return Fail(4, list.writeLine);
  }
  return 0;
}

}  // namespace kzmcommon

using namespace kzmcommon;

extern "C" {

std::int32_t KZMAPI bIsCorvane6DOS(const char* folder) {
  // A null folder is treated as an empty path.
  std::string f = folder ? folder : "";
  for (const CorvaneTable& t : CorvaneTables()) {
    win::DWORD a = win::GetFileAttributes(JoinFolder(f, t.file));
    // The first missing table, or one whose name is a directory, gives 0.
    if (a == win::INVALID_FILE_ATTRIBUTES || (a & win::FILE_ATTRIBUTE_DIRECTORY)) return 0;
  }
  return 1;
}

void KZMAPI CorvaneImportCleanup(const char* folder) {
  std::string f = folder ? folder : "";
  for (const CorvaneTable& t : CorvaneTables()) {
    // An empty path from TextFilePath means there is nothing to delete.
    std::string text = TextFilePath(JoinFolder(f, t.file));
    if (!text.empty()) win::DeleteFile(text);
  }
  for (const char* name : kDerivedFiles) win::DeleteFile(JoinFolder(f, name));
}

std::int32_t KZMAPI nCorvaneImport(const char* folder) {
  std::string f = folder ? folder : "";
  // Cleanup runs first so the appended RECCOUNT.TXT starts fresh. All exports finish before
  // CLIENT.TXT, MAIL.TXT and CORVSYS.TXT are read, and the first nonzero code stops the run.
  CorvaneImportCleanup(f.c_str());
  for (const CorvaneTable& t : CorvaneTables())
    if (int r = ExportTable(f, t.file, t.columns); r != 0) return r;
  if (int r = BuildClientImport(f); r != 0) return r;
  return BuildStaffLists(f);
}

}  // extern "C"
