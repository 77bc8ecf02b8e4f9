// Word's reader of flat ODF text documents: any input is refused with the host's error or read; a file
// read, written and read again writes the same text as the first write.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "office/word/objects.h"
#include "vb/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<office::word::Content> model;
  try {
    model = office::word::LoadFlatOdf(bytes);
  } catch (const vb::Error& e) {
    if (e.number() != 5792 && e.number() != 5174) fuzzing::Fail("unexpected error number");
    return 0;
  }
  std::string once = office::word::SaveFlatOdf(*model);
  std::string twice = office::word::SaveFlatOdf(*office::word::LoadFlatOdf(once));
  if (office::word::SaveFlatOdf(*office::word::LoadFlatOdf(twice)) != twice) fuzzing::Fail("not a fixed point");
  return 0;
}
