// Reference links: "<link>\n====\n<research host>". The viewer's request and the web address are built
// from the parts; no part of a link may change the host or the shape of the address.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "linkopener/reference_link.h"

namespace {
const std::string kEncoded = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string link, host;
  fuzzing::Split(data, size, &link, &host);
  using namespace linkopener;
  IsReferenceLink(link);
  LinkParts parts = SplitLinkParts(link);
  for (const std::string& p : parts)
    if (p.empty() || p.find_first_of("_ ") != std::string::npos) fuzzing::Fail("a part with a separator");
  LibraryIdentifier(parts);
  WebIdentifier(parts);
  AicpaLibraryBookCode(parts);
  IsEnabledOnWeb(parts);
  BuildLibraryRequest(parts);
  const std::string safeHost = "research.example";
  if (std::optional<std::string> address = BuildWebAddress(parts, safeHost)) {
    // The link's pieces come after the fixed start, percent-encoded: only the address's own ":", "=" and
    // "&" stand between them.
    const std::string start = "http://" + safeHost + "/app/find?";
    if (address->compare(0, start.size(), start) != 0) fuzzing::Fail("a link changed the host");
    if (address->find_first_not_of(kEncoded + ":=&", start.size()) != std::string::npos)
      fuzzing::Fail("a link reshaped the address");
  }
  BuildWebAddress(parts, host);
  std::string encoded = PercentEncode(link);
  if (encoded.find_first_not_of(kEncoded) != std::string::npos)
    fuzzing::Fail("a byte left unencoded");
  return 0;
}
