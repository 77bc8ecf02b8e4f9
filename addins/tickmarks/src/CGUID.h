// CGUID: the short unique identifiers that name the pictures the add-in places.
#pragma once
#include <string>

#include "com/dispatch.h"
#include <array>
#include <cstdint>

class CGUID : public com::DispatchBase {
 public:
  CGUID();
  // A new GUID as "XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX"; "" when CoCreateGuid fails.
  std::string GetGUIDString();
  // The right half of each of its four groups joined by "-" (4, 2, 2 and 8 digits); "" for "".
  std::string GetShortGUID();
  // The full text of a given GUID.
  static std::string FormatGUID(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                                const std::array<std::uint8_t, 8>& data4);
  static std::string ShortOf(const std::string& full);

 private:
  static std::string ZeroPad(int width, int length) { return std::string(width > length ? width - length : 0, '0'); }
};

// The short identifier from the add-in's CGUID object (g_objGUID); "" when it is missing.
std::string NewShortGUID();
