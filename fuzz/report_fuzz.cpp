// The report reader on a definition section and a report: "<section>\n====\n<report>".
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string section, report;
  fuzzing::Split(data, size, &section, &report);
  win::WriteFileBytes("C:\\fuzz\\def.ini", "[S]\r\n" + section);
  win::WriteFileBytes("C:\\fuzz\\report.txt", report);
  char buffer[600];
  int h = hOpen("C:\\fuzz\\report.txt", "C:\\fuzz\\def.ini", "S");
  if (h == -1) {
    while (bGetErr(-1, buffer, sizeof buffer)) {
    }
    CloseUp(-1);
    return 0;
  }
  const char* fields[] = {"CLIENTID", "CONTACT", "ADDRESS", "CITY", "STATE", "ZIP", "PHONE", "EMAIL", "YEAREND"};
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < 10000 && bReadNextRecord(h); ++n)
      for (const char* f : fields) {
        nGetFieldValueLength(h, f);
        bGetFieldValue(h, f, buffer, sizeof buffer);
      }
    bSeekToBegin(h);
  }
  CloseUp(h);
  return 0;
}
