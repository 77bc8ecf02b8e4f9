#include "kzmcommon/datetext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kzmcommon {

std::int64_t DayNumber(std::int64_t m, std::int64_t d, std::int64_t y) {
  if (y < 1584) return 0;
  std::int64_t a = (14 - m) / 12;
  std::int64_t yy = y + 4800 - a;
  std::int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void DateOfDayNumber(std::int64_t jdn, std::int64_t* month, std::int64_t* day, std::int64_t* year) {
  if (jdn < DayNumber(1, 1, 1584)) {
    *month = *day = *year = 0;
    return;
  }
  std::int64_t a = jdn + 32044;
  std::int64_t b = (4 * a + 3) / 146097;
  std::int64_t c = a - 146097 * b / 4;
  std::int64_t d = (4 * c + 3) / 1461;
  std::int64_t e = c - 1461 * d / 4;
  std::int64_t m = (5 * e + 2) / 153;
  *day = e - (153 * m + 2) / 5 + 1;
  *month = m + 3 - 12 * (m / 10);
  *year = 100 * b + d - 4800 + m / 10;
}

bool IsValidDate(std::int64_t month, std::int64_t day, std::int64_t year) {
  std::int64_t jdn = DayNumber(month, day, year);
  if (jdn == 0) return false;
  std::int64_t m, d, y;
  DateOfDayNumber(jdn, &m, &d, &y);
  return m == month && d == day && y == year;
}

}  // namespace kzmcommon

using kzmcommon::IsValidDate;

namespace {

// Largest value a date part is read as; larger numbers are no dates anyway and must not overflow.
constexpr std::int64_t kPartLimit = 1000000;
// Years above this are refused, which keeps a repaired text within "MM/DD/YYYY".
constexpr std::int64_t kLastYear = 9999;

// The number from a part's leading digits (0 when it has none); `digits` gets how many were typed.
std::int64_t LeadingNumber(const char* s, int* digits) {
  std::int64_t v = 0;
  *digits = 0;
  for (; *s >= '0' && *s <= '9'; ++s, ++*digits) {
    v = v * 10 + (*s - '0');
    if (v > kPartLimit) v = kPartLimit;
  }
  return v;
}

}  // namespace

extern "C" int KZMAPI CorrectDate(char* date) {
  if (!date || !(date[0] >= '0' && date[0] <= '9')) return 0;
  char copy[31];
  std::size_t n = 0;
  while (n < 30 && date[n]) {
    copy[n] = date[n];
    ++n;
  }
  copy[n] = '\0';

  // Split at "/", skipping empty parts between slashes.
  std::int64_t parts[3];
  int widths[3];
  int count = 0;
  const char* p = copy;
  while (count < 3) {
    while (*p == '/') ++p;
    if (!*p) break;
    parts[count] = LeadingNumber(p, &widths[count]);
    ++count;
    while (*p && *p != '/') ++p;
  }
  if (count < 3) return 0;
  std::int64_t month = parts[0], day = parts[1], typedYear = parts[2];
  bool twoDigitYear = typedYear < 100;
  std::int64_t year = typedYear;
  if (twoDigitYear) year += typedYear <= 60 ? 2000 : 1900;
  if (year > kLastYear) return 0;

  if (IsValidDate(month, day, year)) return 1;
  if (day <= 0) return 0;
  // Only a real month can become valid by lowering the day; no month has more than 31 days.
  if (month < 1 || month > 12 || year < 1584) return 0;
  if (day > 31) day = 31;
  while (day > 0 && !IsValidDate(month, day, year)) --day;
  if (day == 0) return 0;

  // The caller's buffer is only known to hold the text it passed: the two-digit form is written when it
  // fits, else the repair keeps the widths the parts were typed in (a lowered day never gains a digit).
  char out[96];
  if (twoDigitYear)
    std::snprintf(out, sizeof out, "%02d/%02d/%02d", static_cast<int>(month), static_cast<int>(day),
                  static_cast<int>(typedYear));
  else
    std::snprintf(out, sizeof out, "%02d/%02d/%4d", static_cast<int>(month), static_cast<int>(day),
                  static_cast<int>(year));
  const std::size_t room = std::strlen(date);
  if (std::strlen(out) > room)
    std::snprintf(out, sizeof out, "%0*d/%0*d/%0*d", widths[0], static_cast<int>(month), widths[1],
                  static_cast<int>(day), widths[2], static_cast<int>(typedYear));
  if (std::strlen(out) > room) return 0;  // cannot happen: each part is printed in its typed width
  std::memcpy(date, out, std::strlen(out) + 1);
  return 1;
}

namespace {

constexpr std::size_t kPrintLimit = 1023;  // the output buffer of the formatted print is 1024 bytes

}  // namespace

extern "C" int KZMAPI WSPrintF(char* buffer, const char* format, std::int32_t first, std::int32_t second) {
  if (!buffer) return 0;
  std::string out;
  const std::int32_t args[2] = {first, second};
  int used = 0;
  const char* f = format ? format : "";
  auto append = [&out](const char* s, std::size_t len) {
    std::size_t room = kPrintLimit - out.size();
    out.append(s, len < room ? len : room);
  };
  while (*f && out.size() < kPrintLimit) {
    if (*f != '%') {
      append(f, 1);
      ++f;
      continue;
    }
    const char* start = f++;
    if (*f == '%') {
      append("%", 1);
      ++f;
      continue;
    }
    std::string flags;
    while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') flags.push_back(*f++);
    int width = -1, precision = -1;
    if (*f >= '0' && *f <= '9') {
      width = 0;
      while (*f >= '0' && *f <= '9') {
        width = width * 10 + (*f++ - '0');
        if (width > static_cast<int>(kPrintLimit)) width = static_cast<int>(kPrintLimit);
      }
    }
    if (*f == '.') {
      ++f;
      precision = 0;
      while (*f >= '0' && *f <= '9') {
        precision = precision * 10 + (*f++ - '0');
        if (precision > static_cast<int>(kPrintLimit)) precision = static_cast<int>(kPrintLimit);
      }
    }
    char size = 0;
    if (*f == 'h' || *f == 'l') size = *f++;
    char conv = *f;
    bool integer = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X' || conv == 'o' ||
                   conv == 'c';
    if (!integer) {
      // Not an integer conversion: the text stands as written and takes no argument.
      if (conv) ++f;
      append(start, static_cast<std::size_t>(f - start));
      continue;
    }
    ++f;
    std::int32_t raw = used < 2 ? args[used] : 0;
    ++used;
    std::string fmt(1, '%');
    fmt.append(flags);
    if (width >= 0) fmt.append(std::to_string(width));
    if (precision >= 0) {
      fmt.push_back('.');
      fmt.append(std::to_string(precision));
    }
    char piece[2 * kPrintLimit + 64];
    int len;
    if (conv == 'c') {
      len = std::snprintf(piece, sizeof piece, (fmt + "c").c_str(), static_cast<unsigned char>(raw));
    } else if (conv == 'd' || conv == 'i') {
      long long v = size == 'h' ? static_cast<short>(raw) : raw;
      len = std::snprintf(piece, sizeof piece, (fmt + "lld").c_str(), v);
    } else {
      unsigned long long v =
          size == 'h' ? static_cast<unsigned short>(raw) : static_cast<std::uint32_t>(raw);
      len = std::snprintf(piece, sizeof piece, (fmt + "ll" + conv).c_str(), v);
    }
    if (len > 0) append(piece, static_cast<std::size_t>(len) < sizeof piece ? len : sizeof piece - 1);
  }
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return static_cast<int>(out.size());
}

extern "C" void KZMAPI ConvertLFtoCRLF(char* output, const char* input) {
  if (!output) return;
  char* o = output;
  if (input) {
    for (const char* i = input; *i; ++i) {
      if (*i == '\n') *o++ = '\r';
      *o++ = *i;
    }
  }
  *o = '\0';
}

namespace {

std::uint32_t PairHash(const char* s) {
  std::uint32_t v = 0;
  if (!s) return 0;
  for (std::size_t i = 0;; i += 2) {
    unsigned char a = static_cast<unsigned char>(s[i]);
    if (!a) break;
    unsigned char b = static_cast<unsigned char>(s[i + 1]);
    v ^= static_cast<std::uint32_t>(a) * 256u + b;
    if (!b) break;
  }
  return v & 0xFFFFu;
}

}  // namespace

extern "C" std::int32_t KZMAPI lCreateHash(const char* first, const char* second) {
  return static_cast<std::int32_t>((PairHash(first) << 16) | PairHash(second));
}

extern "C" void KZMAPI MaskLong(std::int32_t value, std::int32_t width, char* buffer) {
  if (!buffer) return;
  if (width > 32) width = 32;
  if (width <= 0) {
    buffer[0] = '\0';
    return;
  }
  std::memset(buffer, ' ', static_cast<std::size_t>(width));
  buffer[width] = '\0';

  bool negative = value < 0;
  std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                     : static_cast<std::uint64_t>(value);
  char text[32];
  int n = 0;  // built from the right
  int digits = 0;
  do {
    if (digits && digits % 3 == 0) text[n++] = ',';
    text[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude);
  if (negative) text[n++] = '-';
  if (n > width) {
    // The field is too narrow for the number: mark it rather than show a cut number.
    std::memset(buffer, '*', static_cast<std::size_t>(width));
    return;
  }
  for (int i = 0; i < n; ++i) buffer[width - 1 - i] = text[i];
}

namespace {

// The scrambler: each byte rotated left by one bit. CR is first turned into a blank, because
// rotated it would become the end-of-file mark (26) of text files.
constexpr unsigned kRotation = 1;
constexpr unsigned char kSubstituted = '\r';
constexpr unsigned char kSubstitute = ' ';
constexpr char kMarker = '*';

unsigned char RotateLeft(unsigned char c) {
  return static_cast<unsigned char>((c << kRotation) | (c >> (8 - kRotation)));
}
unsigned char RotateRight(unsigned char c) {
  return static_cast<unsigned char>((c >> kRotation) | (c << (8 - kRotation)));
}

}  // namespace

extern "C" void KZMAPI Encrypt(char* text) {
  if (!text) return;
  std::size_t i = 0;
  for (; text[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == kSubstituted) c = kSubstitute;
    text[i] = static_cast<char>(RotateLeft(c));
  }
  text[i] = kMarker;
  text[i + 1] = '\0';
}

extern "C" void KZMAPI Decrypt(char* text) {
  if (!text) return;
  std::size_t len = std::strlen(text);
  if (len == 0 || text[len - 1] != kMarker) return;
  for (std::size_t i = 0; i + 1 < len; ++i)
    text[i] = static_cast<char>(RotateRight(static_cast<unsigned char>(text[i])));
  text[len - 1] = '\0';
}

extern "C" int KZMAPI bIsEncrypted(const char* text) {
  if (!text || !*text) return 0;
  return text[std::strlen(text) - 1] == kMarker ? 1 : 0;
}
