/*
 * Parses, formats and randomly creates GUIDs. ParseBare turns the 36-character dashed hex form
 * into a GUID, reading the first three fields as big-endian numbers and copying the last eight
 * bytes as they stand. ParseBraced wraps it for the braced form, and each public parser picks
 * which forms it accepts. CLSIDFromString falls back to looking a name up under HKEY_CLASSES_ROOT,
 * either directly or through its CurVer entry. The public parsers other than ParseGuid zero the
 * output GUID on failure.
 */
#include "win/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win/registry.h"

namespace win {

namespace {

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" exactly (36 characters).
bool ParseBare(std::string_view s, GUID* out) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  std::uint8_t bytes[16] = {};
  int nibbles = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    int d = HexDigitValue(s[i]);
    if (d < 0) return false;
    // Each hex digit is shifted into the current byte, two nibbles per byte, so "1f" leaves 0x1F
    // in bytes[0].
    bytes[nibbles / 2] = static_cast<std::uint8_t>(bytes[nibbles / 2] << 4 | d);
    ++nibbles;
  }
  GUID g;
  g.Data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4.data(), bytes + 8, 8);
  *out = g;
  return true;
}

bool ParseBraced(std::string_view s, GUID* out) {
  return s.size() == GUID_STRING_LENGTH && s.front() == '{' && s.back() == '}' &&
         ParseBare(s.substr(1, 36), out);
}

}  // namespace

bool ParseGuid(std::string_view text, GUID* guid) {
  GUID g;
  // Parsing into a local GUID leaves *guid untouched when both forms fail.
  if (!ParseBraced(text, &g) && !ParseBare(text, &g)) return false;
  *guid = g;
  return true;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  std::uint8_t b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Other errors become a Win32-facility HRESULT, with the mapped code's low 16 bits under
      // 0x8007; code 5, for example, gives 0x80070005.
      return static_cast<HRESULT>(0x80070000u | (ErrorFromErrno(errno) & 0xFFFFu));
    }
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  guid->Data1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  guid->Data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
  guid->Data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
  std::memcpy(guid->Data4.data(), b + 8, 8);
  return S_OK;
}

std::string GuidToString(const GUID& g) {
  char text[GUID_STRING_LENGTH + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

int StringFromGUID2(const GUID& guid, char* buffer, int cchMax) {
  // Returns zero when the buffer is missing or cannot hold the braced text and its NUL; otherwise
  // the count includes the NUL.
  if (!buffer || cchMax < GUID_STRING_LENGTH + 1) return 0;
  std::string text = GuidToString(guid);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return GUID_STRING_LENGTH + 1;
}

HRESULT IIDFromString(std::string_view text, GUID* guid) {
  if (!guid) return E_INVALIDARG;
  if (ParseBraced(text, guid)) return S_OK;
  *guid = GUID{};
  return E_INVALIDARG;
}

HRESULT CLSIDFromString(std::string_view text, GUID* guid) {
  if (!guid) return E_INVALIDARG;
  if (ParseBraced(text, guid)) return S_OK;
  *guid = GUID{};
  // Any other text is taken as a registry key name, which must be non-empty and a single key
  // level, with no backslash.
  if (text.empty() || text.front() == '{' || text.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
  std::string key(text);
  std::string clsid;
  if (!RegReadString(HKEY_CLASSES_ROOT, key + "\\CLSID", "", &clsid)) {
    std::string curVer;
    // When there is no CLSID value, the key's CurVer default names another key, and that key's
    // CLSID value is read instead.
    if (!RegReadString(HKEY_CLASSES_ROOT, key + "\\CurVer", "", &curVer) || curVer.empty() ||
        curVer.find('\\') != std::string::npos ||
        !RegReadString(HKEY_CLASSES_ROOT, curVer + "\\CLSID", "", &clsid))
      return CO_E_CLASSSTRING;
  }
  // The stored value must itself be in braced form.
  if (ParseBraced(clsid, guid)) return S_OK;
  *guid = GUID{};
  return CO_E_CLASSSTRING;
}

LONG UuidFromString(std::string_view text, GUID* guid) {
  if (!guid) return RPC_S_INVALID_STRING_UUID;
  // An empty text yields a zeroed GUID and success.
  if (text.empty()) {
    *guid = GUID{};
    return RPC_S_OK;
  }
  if (ParseBare(text, guid)) return RPC_S_OK;
  *guid = GUID{};
  return RPC_S_INVALID_STRING_UUID;
}

}  // namespace win
