// Names and value forms of the model's ODF.
#include "odf_names.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "office/word_constants.h"
#include "vb/strings.h"

namespace office::word::odfnames {

// Letters and bytes from 0x80 up are kept anywhere, while digits, '-' and '.' are kept only after
// the first character. Every other byte becomes _xx_ in lower-case hex, and that includes '_'
// itself, which becomes "_5f_", so DecodeName can tell escapes from text. For example, "1 A" gives
// "_31__20_A".
std::string EncodeName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool ok = std::isalpha(c) || c >= 0x80 || (i > 0 && (std::isdigit(c) || c == '-' || c == '.'));
    if (ok) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_%02x_", c);
      out += buf;
    }
  }
  // An empty name has no characters to encode, so it is written as "_", which DecodeName turns
  // back into an empty string.
  return out.empty() ? "_" : out;
}

std::string DecodeName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // An escape is exactly four characters: '_', two hex digits and '_'. The check i + 3 < size
    // keeps name[i + 3] in range. Upper-case hex digits are accepted too, and an underscore
    // outside such a group is copied as it stands.
    if (name[i] == '_' && i + 3 < name.size() && name[i + 3] == '_' && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
      out += static_cast<char>(std::strtol(std::string(name.substr(i + 1, 2)).c_str(), nullptr, 16));
      // Together with the loop's ++i, this steps past all four characters of the escape.
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out == "_" ? std::string() : out;
}

// Type 2 gives "text" and 3 gives "table"; every other value gives "paragraph".
const char* FamilyOf(int type) {
  switch (type) {
    case 2: return "text";
    case 3: return "table";
    default: return "paragraph";
  }
}

std::string Num(double v) {
  // without an exponent: ODF's lengths and numbers have none ("3e+02pt" is no length)
  char buf[400];
  // NaN and infinities are written as "0". Magnitudes of 1e15 and above use %.17g, which has
  // enough digits to read back the same value.
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
    std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v) ? v : 0.0);
    return buf;
  }
  // Tries 0 to 20 decimals and stops at the first text that strtod reads back equal to v. For
  // example, 12.5 fails at p=0 ("12") and matches at p=1. If no precision matches, buf keeps the
  // 20-decimal form.
  for (int p = 0; p <= 20; ++p) {
    std::snprintf(buf, sizeof buf, "%.*f", p, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string ColorText(std::int32_t color) {
  // Word keeps red in the low byte and blue in the high one, and any bits above 24 are dropped.
  // For example, 0x0000FF (red) gives "#ff0000".
  unsigned v = static_cast<unsigned>(color) & 0xFFFFFF;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return buf;
}

// Accepts only '#' followed by six hex digits. When it returns false, *color is left unchanged.
// For example, "#ff0000" reads as rgb 0xff0000, and swapping the bytes stores 0x0000FF.
bool ParseColor(std::string_view t, std::int32_t* color) {
  if (t.size() != 7 || t[0] != '#') return false;
  for (char ch : t.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  unsigned rgb = static_cast<unsigned>(std::strtoul(std::string(t.substr(1)).c_str(), nullptr, 16));
  *color = static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool ParseLength(std::string_view t, double* points) {
  std::string s(t);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod skips leading blanks, and the unit is whatever follows the number exactly, so "12 pt"
  // fails. A bare number counts as points.
  if (end == s.c_str() || !std::isfinite(v)) return false;
  std::string unit = end;
  // Examples: "1in" gives 72, "2.54cm" gives 72, and "px" uses 0.75 points per pixel (96 per
  // inch). *points is untouched when the text fails.
  if (unit == "pt" || unit.empty()) *points = v;
  else if (unit == "in") *points = v * 72;
  else if (unit == "cm") *points = v * 72 / 2.54;
  else if (unit == "mm") *points = v * 72 / 25.4;
  else if (unit == "px") *points = v * 0.75;
  else return false;
  return true;
}

namespace {
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Each group of three bytes becomes four characters, and a short last group is padded with '='.
// For example, "M" (0x4D) gives v = 0x4D0000, which becomes "TQ==".
std::string Base64(std::string_view d) {
  std::string out;
  out.reserve((d.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < d.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(d[i]) << 16;
    if (i + 1 < d.size()) v |= static_cast<unsigned char>(d[i + 1]) << 8;
    if (i + 2 < d.size()) v |= static_cast<unsigned char>(d[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < d.size() ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < d.size() ? kB64[v & 63] : '=';
  }
  return out;
}

std::string Unbase64(std::string_view t) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char ch : t) {
    // strchr would match the table's terminating NUL, so a NUL byte is ruled out first. Any
    // character outside the alphabet is skipped.
    const char* p = ch ? std::strchr(kB64, ch) : nullptr;
    if (!p) continue;  // blanks, line ends, padding
    // Only the low bits of v are still pending; older bits shifted out of the top do no harm.
    // Fewer than 8 bits left at the end are dropped, so "TQ" gives 12 bits, which yields one byte
    // 'M' and discards 4 bits.
    v = (v << 6) | static_cast<unsigned>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

namespace {

// Returns the SHA-256 digest of msg as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view msg) {
  static const std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
      0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
      0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
      0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
      0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
      0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
      0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m(msg);
  // The length is taken before padding, because it is the bit count of the message alone.
  std::uint64_t bitLen = static_cast<std::uint64_t>(m.size()) * 8;
  m += static_cast<char>(0x80);
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 7; i >= 0; --i) m += static_cast<char>((bitLen >> (i * 8)) & 0xFF);
  auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::uint32_t w[64];
    // Each block's first 16 words are read big-endian from its bytes.
    for (int i = 0; i < 16; ++i)
      w[i] = (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + i * 4])) << 24) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + i * 4 + 1])) << 16) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + i * 4 + 2])) << 8) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + i * 4 + 3]));
    // Widens the 16 words to the 64-word schedule that the rounds consume.
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      std::uint32_t ch = (e & f) ^ (~e & g);
      std::uint32_t t1 = hh + S1 + ch + k[i] + w[i];
      std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      std::uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
      std::uint32_t t2 = S0 + mj;
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Each block's result is added into the running state that the next block starts from.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  char buf[65];
  // Each call writes 8 digits and a NUL. The next call overwrites that NUL, and the last NUL lands
  // at buf[64].
  for (int i = 0; i < 8; ++i) std::snprintf(buf + i * 8, 9, "%08x", h[i]);
  return buf;
}

}  // namespace

// The salt is two random_device draws printed as hex. The key is "salt$" plus the hash of salt
// followed by password, so two keys for the same password differ. Compare keys with
// PasswordMatches, not as strings.
std::string PasswordKey(std::string_view password) {
  std::random_device rd;
  char salt[17];
  std::snprintf(salt, sizeof salt, "%08x%08x", rd(), rd());
  return std::string(salt) + "$" + Sha256Hex(std::string(salt) + std::string(password));
}

// The salt is everything before the first '$'. The hash must match the text after it exactly, in
// lower case, and a key without '$' never matches.
bool PasswordMatches(std::string_view key, std::string_view password) {
  std::size_t d = key.find('$');
  if (d == std::string_view::npos) return false;
  std::string salt(key.substr(0, d));
  return Sha256Hex(salt + std::string(password)) == key.substr(d + 1);
}

namespace {
// Each entry holds a WdUnderline value, its ODF line style, and the bold, double and words-only
// flags. Several values share a style and differ only in these flags.
constexpr UnderlineForm kUnderlines[] = {
    {wdUnderlineSingle, "solid", false, false, false},      {wdUnderlineWords, "solid", false, false, true},
    {wdUnderlineDouble, "solid", false, true, false},       {wdUnderlineDotted, "dotted", false, false, false},
    {wdUnderlineThick, "solid", true, false, false},        {wdUnderlineDash, "dash", false, false, false},
    {wdUnderlineDotDash, "dot-dash", false, false, false},  {wdUnderlineDotDotDash, "dot-dot-dash", false, false, false},
    {wdUnderlineWavy, "wave", false, false, false},         {wdUnderlineDottedHeavy, "dotted", true, false, false},
    {wdUnderlineDashHeavy, "dash", true, false, false},     {wdUnderlineDotDashHeavy, "dot-dash", true, false, false},
    {wdUnderlineDotDotDashHeavy, "dot-dot-dash", true, false, false},
    {wdUnderlineWavyHeavy, "wave", true, false, false},     {wdUnderlineDashLong, "long-dash", false, false, false},
    {wdUnderlineWavyDouble, "wave", false, true, false},    {wdUnderlineDashLongHeavy, "long-dash", true, false, false},
};
}  // namespace

const UnderlineForm* UnderlineOf(int value) {
  for (const UnderlineForm& u : kUnderlines)
    if (u.value == value) return &u;
  return nullptr;
}

// Among the entries with this style, the one matching most of the three flags wins, and on a tie
// the earlier entry wins. For example, "wave" with a bold width and a double type scores 2 for
// both WavyHeavy and WavyDouble, and WavyHeavy comes first. A style found in no entry gives
// Single.
int UnderlineFrom(std::string_view style, std::string_view width, std::string_view type, std::string_view mode) {
  if (style.empty() || style == "none" || type == "none") return wdUnderlineNone;
  const bool bold = width == "bold" || width == "thick" || width == "medium";
  const bool twice = type == "double";
  const bool words = mode == "skip-white-space";
  const UnderlineForm* best = nullptr;
  int bestScore = -1;
  for (const UnderlineForm& u : kUnderlines) {
    if (style != u.style) continue;
    int score = (u.bold == bold) + (u.twice == twice) + (u.words == words);
    if (score > bestScore) {
      best = &u;
      bestScore = score;
    }
  }
  return best ? best->value : wdUnderlineSingle;
}

// Justify, Distribute and any unknown value all give "justify". Distribute is told apart by
// AlignLastJustified.
const char* AlignText(int alignment) {
  switch (alignment) {
    case wdAlignParagraphLeft: return "start";
    case wdAlignParagraphCenter: return "center";
    case wdAlignParagraphRight: return "end";
    default: return "justify";
  }
}

bool AlignLastJustified(int alignment) { return alignment == wdAlignParagraphDistribute; }

// Accepts both ODF's start/end and left/right. An unknown value gives -1.
int AlignFrom(std::string_view align, std::string_view last) {
  if (align == "start" || align == "left") return wdAlignParagraphLeft;
  if (align == "center") return wdAlignParagraphCenter;
  if (align == "end" || align == "right") return wdAlignParagraphRight;
  if (align == "justify") return last == "justify" ? wdAlignParagraphDistribute : wdAlignParagraphJustify;
  return -1;
}

std::string FieldKeyword(const std::string& code) {
  std::string t = vb::Trim(code);
  // With no blank, sp is npos and substr keeps the whole trimmed code.
  std::size_t sp = t.find_first_of(" \t");
  return vb::UCase(t.substr(0, sp));
}

// A quoted argument runs to the next quote, or to the end when it is unclosed, and has no escapes.
// An unquoted argument runs to the next blank. For example, ` REF "My mark" \h` gives "My mark",
// and code with no blank gives an empty argument.
std::string FieldArgument(const std::string& code) {
  std::string t = vb::Trim(code);
  std::size_t sp = t.find_first_of(" \t");
  if (sp == std::string::npos) return {};
  std::string rest = vb::Trim(t.substr(sp));
  if (!rest.empty() && rest[0] == '"') {
    std::size_t q = rest.find('"', 1);
    return rest.substr(1, q == std::string::npos ? std::string::npos : q - 1);
  }
  return rest.substr(0, rest.find_first_of(" \t"));
}

}  // namespace office::word::odfnames
