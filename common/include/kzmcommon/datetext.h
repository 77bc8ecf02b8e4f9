// Date repair, formatting, line-end conversion, hash, thousands formatting and the text scrambler.
#pragma once
#include <cstdint>

#include "kzmcommon/api.h"

extern "C" {
// Repairs a month/day/year text in place (the day is lowered until the date exists). 1 when the
// text holds a valid date, 0 otherwise. A repaired text is "MM/DD/YYYY" (or "MM/DD/YY") when that fits
// in the text's own length, else the parts in the widths they were typed in: it never grows.
int KZMAPI CorrectDate(char* date);
// Formats the two integers into buffer (at most 1023 characters and a NUL) with the format's integer
// conversions (d, i, u, x, X, o, c with flags, width, precision and the h and l sizes); any other
// conversion is copied as text and takes no argument. Gives the number of characters written.
int KZMAPI WSPrintF(char* buffer, const char* format, std::int32_t first, std::int32_t second);
// Copies input to output with a CR before every LF; output holds up to 2 * length + 1 bytes.
void KZMAPI ConvertLFtoCRLF(char* output, const char* input);
// First text's pair hash in the high 16 bits, the second's in the low 16 bits.
std::int32_t KZMAPI lCreateHash(const char* first, const char* second);
// The value right-aligned with thousands separators in a field of width (at most 32) characters;
// buffer holds width + 1 bytes. A value wider than the field fills it with "*".
void KZMAPI MaskLong(std::int32_t value, std::int32_t width, char* buffer);
// Scrambles the text in place and appends the marker "*" (the buffer needs 2 more bytes).
void KZMAPI Encrypt(char* text);
// Undoes Encrypt when the text ends with the marker; other texts stay unchanged.
void KZMAPI Decrypt(char* text);
// 1 when the text is not empty and ends with "*".
int KZMAPI bIsEncrypted(const char* text);
}

namespace kzmcommon {
// Day number (Julian Day Number) of a Gregorian date; 0 for years before 1584.
std::int64_t DayNumber(std::int64_t month, std::int64_t day, std::int64_t year);
// Month, day and year of a day number; zeros below the day number of 1 January 1584.
void DateOfDayNumber(std::int64_t dayNumber, std::int64_t* month, std::int64_t* day, std::int64_t* year);
bool IsValidDate(std::int64_t month, std::int64_t day, std::int64_t year);
}  // namespace kzmcommon
