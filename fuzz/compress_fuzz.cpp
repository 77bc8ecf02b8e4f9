// The compressed copy: an input expanded as a container (damaged or not), and the input compressed and
// expanded again, which must give it back byte for byte.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string input(reinterpret_cast<const char*>(data), size);
  win::WriteFileBytes("C:\\fuzz\\in.bin", input);
  win::DeleteFile("C:\\fuzz\\out.bin");
  std::int32_t expanded = nKZMCopy("C:\\fuzz\\in.bin", "C:\\fuzz\\out.bin", 1);
  if (expanded != kzmcommon::kCopyDone && expanded != kzmcommon::kCopyDamagedSource &&
      expanded != kzmcommon::kCopyReadFailed)
    fuzzing::Fail("expanding gave an unexpected result");

  win::DeleteFile("C:\\fuzz\\packed.cmp");
  win::DeleteFile("C:\\fuzz\\back.bin");
  if (nKZMCopy("C:\\fuzz\\in.bin", "C:\\fuzz\\packed.cmp", 0) != kzmcommon::kCopyDone) fuzzing::Fail("compress");
  // A container is not compressed twice: it is copied as it is.
  if (input.size() >= kzmcommon::kHeaderSize && input.compare(0, 6, "KZMCMP") == 0) {
    std::string copy;
    if (!win::ReadFileBytes("C:\\fuzz\\packed.cmp", &copy) || copy != input) fuzzing::Fail("container copy");
    return 0;
  }
  if (nKZMCopy("C:\\fuzz\\packed.cmp", "C:\\fuzz\\back.bin", 1) != kzmcommon::kCopyDone) fuzzing::Fail("expand");
  std::string back;
  if (!win::ReadFileBytes("C:\\fuzz\\back.bin", &back) || back != input) fuzzing::Fail("round trip");
  return 0;
}
