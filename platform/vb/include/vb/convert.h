// VB's numeric conversions with its rules (US locale: "." decimal point, "," thousands, "$").
//
// Text becomes a number as VB coerces it: blanks (and tabs, line ends) around it, a leading sign, a
// trailing sign or parentheses for negative, "$", thousands separators in the integer part, a decimal
// point, an exponent with "E" or "D", or a whole "&H" / "&O" number (16-bit when it fits, else
// 32-bit: "&HFFFF" is -1). Anything else is Type mismatch (13); a value out of range is Overflow (6).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// The coercion of text to a number: 0 on success, 13 when the text is no number, 6 when it overflows.
int ParseNumber(std::string_view text, double* value);

// CInt and CLng round half to even ("banker's rounding": 2.5 -> 2, 3.5 -> 4) and raise 6 outside
// their range (-32768..32767, -2147483648..2147483647), 13 for text that is no number.
std::int16_t CInt(double value);
std::int16_t CInt(std::string_view text);
std::int32_t CLng(double value);
std::int32_t CLng(std::string_view text);
double CDbl(std::string_view text);
// CByte rounds as CInt and raises 6 outside 0..255; CSng raises 6 beyond the range of a Single.
std::uint8_t CByte(double value);
float CSng(double value);
// The rounding of the integer conversions: half to even.
double RoundHalfEven(double value);
inline double CDbl(double value) { return value; }
// Non-zero numbers are True; text is "True"/"False" (any case) or a number, else 13.
bool CBool(double value);
bool CBool(std::string_view text);

// CStr: numbers with up to 15 significant digits ("0.5", "1E+15", "1E-05"), True/False as "True"
// and "False".
std::string CStr(double value);
// A Single: up to 7 significant digits.
std::string CStr(float value);
std::string CStr(int value);
std::string CStr(long value);
std::string CStr(long long value);
std::string CStr(bool value);
inline std::string CStr(std::string_view text) { return std::string(text); }
inline std::string CStr(const char* text) { return std::string(text); }

// Val: reads the longest number at the start of the text and ignores the rest; blanks, tabs and
// line feeds anywhere are skipped; recognises "&H" and "&O" (or "&") prefixes but not "$" or ",".
// "" and text without a number give 0; a value too large raises 6.
double Val(std::string_view text);

// True when the whole text is a number by the coercion rules above ("" and blanks are not).
bool IsNumeric(std::string_view text);
inline bool IsNumeric(double) { return true; }

}  // namespace vb
