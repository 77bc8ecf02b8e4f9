// The address-line tests and splits on one line of text; the splits' parts come from the text.
#include <cstdint>
#include <string>

#include "kzmcommon/address.h"
#include "fuzz_prefix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  kzmcommon::WordCount(text);
  if (kzmcommon::StateCode(text).size() != 2) fuzzing::Fail("a state code not of two characters");
  kzmcommon::IsAddressLine(text);
  bool csz = kzmcommon::IsCszLine(text, false);
  if (kzmcommon::IsCszLine(text, true) && !csz) fuzzing::Fail("an excluding test accepted more");
  kzmcommon::CszParts parts = kzmcommon::SplitCsz(text);
  if (parts.zip.size() > text.size() || parts.city.size() > text.size()) fuzzing::Fail("a part longer than the text");
  return 0;
}
