/*
 * Makes GUIDs with CoCreateGuid, writes them as uppercase hex groups, and shortens them by keeping
 * the right half of each dash-separated group. NewShortGUID reaches these through the shared
 * g_objGUID object.
 */
#include "CGUID.h"

#include <cstdio>

#include "modSharedCode.h"
#include "win/guid.h"

CGUID::CGUID() : DispatchBase("CGUID") {}

std::string CGUID::FormatGUID(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                              const std::array<std::uint8_t, 8>& data4) {
  // Prints the value in uppercase hex without leading zeros, then ZeroPad adds zeros up to width;
  // e.g. 0x0A at width 2 prints "A" (n = 1) and gets one "0", giving "0A". Longer values are never
  // cut.
  auto hex = [](unsigned long value, int width) {
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%lX", value);
    return ZeroPad(width, n) + buffer;
  };
  std::string s = hex(data1, 8) + "-" + hex(data2, 4) + "-" + hex(data3, 4) + "-";
  // The eight Data4 bytes run together as 16 digits, so the last group has no inner dash.
  for (std::uint8_t b : data4) s += hex(b, 2);
  return s;
}

std::string CGUID::ShortOf(const std::string& full) {
  if (full.empty()) return {};
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = full.find('-', start);
    std::string part = full.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A dash goes before every part except the first; start is 0 only on the first pass.
    if (!out.empty() || start) out += "-";
    // Keeps the last size/2 characters, rounded down; "0A1B" gives "1B", and a 5-character part
    // keeps 2.
    out += part.substr(part.size() - part.size() / 2);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string CGUID::GetGUIDString() {
  win::GUID g;
  // Any nonzero result counts as failure, and ShortOf turns the resulting "" back into "".
  if (win::CoCreateGuid(&g) != 0) return {};
  return FormatGUID(g.Data1, g.Data2, g.Data3, g.Data4);
}

std::string CGUID::GetShortGUID() { return ShortOf(GetGUIDString()); }

std::string NewShortGUID() {
  auto* guid = dynamic_cast<CGUID*>(modSharedCode::g_objGUID.get());
  return guid ? guid->GetShortGUID() : std::string();
}
