// Both QuickBooks conversions on one input file; every output line is a whole record.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/quickbooks.h"

namespace {

void CheckRecords(const char* path, size_t width) {
  std::string out;
  if (!win::ReadFileBytes(path, &out)) return;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find("\r\n", at);
    if (end == std::string::npos) fuzzing::Fail("a record without CR LF");
    if (end - at != width) fuzzing::Fail("a record of the wrong width");
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  win::WriteFileBytes("C:\\fuzz\\in.iif", std::string(reinterpret_cast<const char*>(data), size));
  win::DeleteFile("C:\\fuzz\\out.txt");
  if (bPreConvertQuickBooksIIF("C:\\fuzz\\in.iif", "C:\\fuzz\\out.txt")) CheckRecords("C:\\fuzz\\out.txt", 272);
  win::DeleteFile("C:\\fuzz\\out.txt");
  if (bPreConvertQuickBooksIIFfor2001("C:\\fuzz\\in.iif", "C:\\fuzz\\out.txt"))
    CheckRecords("C:\\fuzz\\out.txt", 320);
  return 0;
}
