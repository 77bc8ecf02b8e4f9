// GUIDs: CoCreateGuid and the text forms of the COM and RPC calls.
//
//   braced (registry) form  "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"  StringFromGUID2, IIDFromString,
//                                                                       CLSIDFromString
//   bare form               "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"    UuidFromString
//
// Text is written in upper case and read in either case. A text of another form gives the call's
// own failure (E_INVALIDARG, CO_E_CLASSSTRING, RPC_S_INVALID_STRING_UUID) and the null GUID.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr LONG RPC_S_OK = 0;
constexpr LONG RPC_S_INVALID_STRING_UUID = 1705;

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};
  bool operator==(const GUID&) const = default;
};

// Length of the braced form without its NUL.
constexpr int GUID_STRING_LENGTH = 38;

// A new random GUID (RFC 4122 version 4). E_POINTER for a null pointer.
HRESULT CoCreateGuid(GUID* guid);

// The braced form with its NUL into a buffer of cchMax characters; the characters written with the
// NUL (39), or 0 (buffer untouched) when it does not fit.
int StringFromGUID2(const GUID& guid, char* buffer, int cchMax);
// The braced form as a text.
std::string GuidToString(const GUID& guid);

// The braced or the bare form; false (guid untouched) for any other text.
bool ParseGuid(std::string_view text, GUID* guid);

// The braced form only; E_INVALIDARG for any other text.
HRESULT IIDFromString(std::string_view text, GUID* guid);
// The braced form, or a ProgID registered in HKEY_CLASSES_ROOT (its CLSID, or its CurVer's);
// CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(std::string_view text, GUID* guid);
// The bare form only; RPC_S_INVALID_STRING_UUID for any other text. An empty text is the null GUID.
LONG UuidFromString(std::string_view text, GUID* guid);

}  // namespace win
