// A stand-in for the publisher's tree-order server: a fixed catalogue order, written with its
// terminating NUL into the caller's buffer.
#include <cstdint>
#include <cstring>

namespace {
const char kOrder[] =
    "<?xml version=\"1.0\"?><KZMTree Version=\"99\">"
    "<ProductTreeGroup TreeTitle=\"Server Group\" TreeTitleShort=\"Server\" IconLarge=\"S32.ico\" IconSmall=\"S16.ico\">"
    "<Acronymn numProdClassID=\"11\" Name=\"Audit\">YarbelAudit</Acronymn>"
    "</ProductTreeGroup></KZMTree>";
}

extern "C" {

__attribute__((visibility("default"))) std::int32_t GetXmlLength() {
  return static_cast<std::int32_t>(std::strlen(kOrder));
}

__attribute__((visibility("default"))) void GetXml(char* buffer) {
  std::memcpy(buffer, kOrder, sizeof kOrder);  // the text and its NUL
}
}
