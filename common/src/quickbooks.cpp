// QuickBooks customer-list conversion.
#include "kzmcommon/quickbooks.h"

#include <string>
#include <string_view>

#include "kzmcommon/address.h"
#include "kzmcommon/textstream.h"
#include "kzmcommon/textutil.h"
#include "win/ascii_case.h"

namespace kzmcommon {
namespace {

// Each call to TextReader::GetLine in Run is given this size, so a longer input line reaches the
// converter in more than one piece.
constexpr std::size_t kLineSize = 1024;  // at most 1,023 characters a read

// Left-aligned, filled with blanks to width and cut at width ("%-w.ws").
void Fixed(std::string& out, std::string_view value, std::size_t width) {
  // Cutting to the width first means the blank fill on the next line never goes negative. For
  // example, "ABC" at width 5 gives "ABC  ", and "ABCDEFG" at width 5 gives "ABCDE".
  std::string_view v = value.substr(0, width);
  out.append(v);
  out.append(width - v.size(), ' ');
}

// Each double quote is replaced by a blank in place, so the line keeps its length and its tab
// positions before the fields are cut out.
void QuotesToBlanks(std::string& line) {
  for (char& c : line)
    if (c == '"') c = ' ';
}

// Shifts the lines after i up one place and clears the last of the four, so i must be 0 to 3. For
// example, i=1 on {A,B,C,D} gives {A,C,D,""}.
void RemoveLine(AddressBlock& b, int i) {
  for (int k = i; k < 3; ++k) b.lines[k] = b.lines[k + 1];
  b.lines[3].clear();
}

using Converter = void (*)(std::string& line, TextWriter& out);

// Only lines beginning "CUST" plus a tab, in any case, make output; every other line is dropped.
// The record takes tab fields 2, 4, 1, 5, 6, 14 and 15, in that order, at widths adding to 272
// characters, and ends with a newline.
void ConvertIif(std::string& line, TextWriter& out) {
  if (!win::StartsWithAsciiNoCase(line, "CUST\t")) return;
  QuotesToBlanks(line);
  std::string rec;
  Fixed(rec, TabField(line, 2), 12);
  Fixed(rec, TabField(line, 4), 64);
  Fixed(rec, TabField(line, 1), 64);
  Fixed(rec, TabField(line, 5), 64);
  Fixed(rec, TabField(line, 6), 36);
  Fixed(rec, TabField(line, 14), 16);
  Fixed(rec, TabField(line, 15), 16);
  rec.push_back('\n');
  out.Write(rec);
}

// Counts the strings that are not empty; every pointer passed must be non-null.
int CountFilled(std::initializer_list<const std::string*> values) {
  int n = 0;
  for (const std::string* v : values)
    if (!v->empty()) ++n;
  return n;
}

// The line that starts with "Salutation" and a tab is skipped; every other line gives exactly one
// record.
void Convert2001(std::string& line, TextWriter& out) {
  if (win::StartsWithAsciiNoCase(line, "Salutation\t")) return;
  QuotesToBlanks(line);
  std::string f[23];
  // Fields missing from a short line come back empty from TabField, so all 23 slots are always
  // set.
  for (int i = 0; i < 23; ++i) f[i] = TabField(line, i);
  std::string& customer = f[4];
  AddressBlock one{{f[11], f[12], f[13], f[14]}, f[5], f[6], f[7]};
  AddressBlock two{{f[15], f[16], f[17], f[18]}, f[19], f[20], f[21]};
  // Block one is cleaned first, so a name found there fills an empty customer before block two
  // can.
  CleanAddressBlock(customer, f[1], f[2], f[3], one);
  CleanAddressBlock(customer, f[1], f[2], f[3], two);
  int countTwo = CountFilled({&two.lines[0], &two.lines[1], &two.city, &two.state, &two.zip});
  int countOne = CountFilled({&one.lines[0], &one.lines[1], &one.city, &one.state, &one.zip});
  // The second address wins only with strictly more filled parts and a first line that looks like
  // an address, so a tie keeps block one. For example, counts of 4 against 3 choose two.
  const AddressBlock& chosen = (countTwo > countOne && IsAddressLine(two.lines[0])) ? two : one;
  std::string rec;
  // The record is 64+12+32+32+64+64+34+2+16 = 320 characters plus a newline. Fields 1 and 3 are
  // the first and last names given to CleanAddressBlock.
  Fixed(rec, customer, 64);
  Fixed(rec, f[0], 12);
  Fixed(rec, f[1], 32);
  Fixed(rec, f[3], 32);
  Fixed(rec, chosen.lines[0], 64);
  Fixed(rec, chosen.lines[1], 64);
  Fixed(rec, chosen.city, 34);
  Fixed(rec, chosen.state, 2);
  Fixed(rec, chosen.zip, 16);
  rec.push_back('\n');
  out.Write(rec);
}

// Returns 1 only when both paths are given, both files open, every line is read without failure,
// and the output closes without error. Otherwise it returns 0.
int Run(const char* inputFile, const char* outputFile, Converter convert) {
  if (!inputFile || !outputFile) return 0;
  TextReader in;
  if (!in.Open(inputFile)) return 0;
  TextWriter out;
  if (!out.Create(outputFile)) return 0;
  std::string line;
  while (in.GetLine(&line, kLineSize)) convert(line, out);
  // Taken after the loop so that a normal end of input can be told apart from a read error.
  bool readOk = !in.failed();
  // A failed read or write is no conversion.
  return out.Close() && readOk ? 1 : 0;
}

}  // namespace

// Field n is zero-based. Fewer than n tabs gives an empty string. The field ends at the next tab,
// else at a newline, else at the end of the line, and is trimmed at both ends with IsWhite. For
// example, "a\t b \tc" with n=1 gives "b".
std::string TabField(const std::string& line, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) return {};
    start = tab + 1;
  }
  std::size_t end = line.find('\t', start);
  if (end == std::string::npos) end = line.find('\n', start);
  if (end == std::string::npos) end = line.size();
  std::string_view v = std::string_view(line).substr(start, end - start);
  while (!v.empty() && IsWhite(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsWhite(v.back())) v.remove_suffix(1);
  return std::string(v);
}

void CleanAddressBlock(std::string& customerName, const std::string& first, const std::string& middle,
                       const std::string& last, AddressBlock& b) {
  // Parts are joined with single blanks, so an empty middle name gives two blanks. For example,
  // "John", "", "Smith" becomes "John  Smith", and the first line must equal that exactly.
  const std::string name = first + " " + middle + " " + last;
  // A first line that is the full name, or that does not look like an address, is taken as the
  // customer name when none is set yet, and is then removed.
  if (b.lines[0] == name) {
    if (customerName.empty()) customerName = name;
    RemoveLine(b, 0);
  } else if (!IsAddressLine(b.lines[0])) {
    if (customerName.empty()) customerName = b.lines[0];
    RemoveLine(b, 0);
  }
  if (!IsCszLine(b.city + ", " + b.state + "  " + b.zip, false)) {
    for (int i = 1; i < 4; ++i) {
      if (IsCszLine(b.lines[i], false)) {
        CszParts parts = SplitCsz(b.lines[i]);
        b.city = parts.city;
        b.state = parts.state;
        b.zip = parts.zip;
        RemoveLine(b, i);
        break;
      }
    }
  }
  for (int i = 1; i < 4; ++i) {
    if (IsCszLine(b.lines[i], false)) {
      RemoveLine(b, i);
      break;
    }
  }
  // Any non-empty line that does not pass IsAddressLine is dropped.
  for (int i = 0; i < 4; ++i)
    if (!b.lines[i].empty() && !IsAddressLine(b.lines[i])) RemoveLine(b, i);
}

}  // namespace kzmcommon

// Both exports use C linkage and return 1 on success and 0 on failure, as Run does.
extern "C" int KZMAPI bPreConvertQuickBooksIIF(const char* inputFile, const char* outputFile) {
  return kzmcommon::Run(inputFile, outputFile, kzmcommon::ConvertIif);
}

extern "C" int KZMAPI bPreConvertQuickBooksIIFfor2001(const char* inputFile, const char* outputFile) {
  return kzmcommon::Run(inputFile, outputFile, kzmcommon::Convert2001);
}
