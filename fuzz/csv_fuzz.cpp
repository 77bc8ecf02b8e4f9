// The CSV client-list reader: "<column names>\n====\n<separator><quote><flags>\n====\n<list file>".
// An empty separator is ",", a quote byte of "-" is none; flag 1 skips the first row, flag 2 reads
// the 12-line record form.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/csv.h"

namespace {

const char* const kFields[] = {
    "Client ID", "Name", "Sort Name", "Salutation", "First Name", "Last Name", "Phone 1", "Phone 2",
    "Address 1", "Address 2", "City", "State", "Zip Code", "Related Client ID 1", "Related Client ID 2",
    "Federal ID", "State ID", "Client Entity Type Code", "Year End", "Staff Initials 1", "Comment", "E-mail",
    "City State Zip", "No Match", "Unknown"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::vector<std::string> p = fuzzing::SplitInput(data, size, 3);
  const std::string& options = p[1];
  std::string separator(1, options.size() > 0 && options[0] ? options[0] : ',');
  std::string quote = options.size() > 1 && options[1] != '-' ? std::string(1, options[1]) : std::string();
  unsigned char flags = options.size() > 2 ? static_cast<unsigned char>(options[2]) : 0;
  CSVIgnoreFirstRow(flags & 1);
  CSVTimeSlips10((flags & 2) ? 1 : 0);
  win::WriteFileBytes("C:\\fuzz\\list.csv", p[2]);
  char buffer[300], small[3], city[64], state[64], zip[64];
  if (hCSVOpen("C:\\fuzz\\list.csv", p[0].c_str(), separator.c_str(), quote.c_str()) == 1) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int n = 0; n < 5000 && bCSVReadNextRecord(1); ++n) {
        for (const char* f : kFields) bCSVGetFieldValue(1, f, buffer, sizeof buffer);
        bCSVGetFieldValue(1, "Name", small, sizeof small);
        bCSVGetCSZ(1, small, small, small, 1);
        bCSVGetCSZ(1, city, state, zip, sizeof city);
      }
      bCSVSeekToBegin(1);
    }
  }
  bCSVGetErr(1, buffer, sizeof buffer);
  CSVCloseUp(1);
  CSVIgnoreFirstRow(0);
  CSVTimeSlips10(0);
  return 0;
}
