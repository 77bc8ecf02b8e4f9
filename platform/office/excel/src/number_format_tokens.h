// The parts of a number format code, for the formatter and the ODF data styles.
#pragma once
#include <string>
#include <vector>

namespace office::excel::nf {

enum class Tok {
  Literal,   // text as it is
  Digit,     // 0 # ? (text holds which)
  Point,     // the decimal point
  Comma,     // a thousands separator or a scale
  Percent,
  Exponent,  // E+ E- (text holds the sign shown)
  Text,      // @
  General,
  Year, Month, Day, Hour, Minute, Second, AmPm,
  Elapsed,   // [h] [m] [s] (text holds the unit)
};

struct Token {
  Tok kind;
  std::string text;  // literal text, the digit character, AM/PM form, elapsed unit
  int count = 1;     // letters of a date part (mm = 2)
};

char Lower(char c);
// The sections of a code, split at semicolons outside quotes, brackets and escapes.
std::vector<std::string> Sections(const std::string& code);
// A section's tokens; m is a minute after an hour or before a second.
std::vector<Token> Tokens(const std::string& section);

}  // namespace office::excel::nf
