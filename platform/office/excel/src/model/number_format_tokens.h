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

// The sections of a code, split at semicolons outside quotes, brackets and escapes.
std::vector<std::string> Sections(const std::string& code);
// A section's tokens; m is a minute after an hour or before a second.
std::vector<Token> Tokens(const std::string& section);

// A fraction's parts ("# ??/??", "?/8", "0 ?/16"): the whole number's placeholders before the
// numerator's, the numerator's, and the denominator's placeholders or its fixed value.
struct FractionParts {
  std::size_t numerator = 0, slash = 0, end = 0;  // tokens: the numerator's first, the slash, past the denominator
  bool whole = false;     // a whole number before the fraction
  int wholeZeros = 0;     // its 0 placeholders
  int numeratorDigits = 0;
  int denominatorDigits = 0;  // placeholders, or 0 for a fixed denominator
  int denominator = 0;        // the fixed denominator
  std::string after;          // the text after a fixed denominator
};
// The fraction of a section, false for a section of no fraction.
bool FractionOf(const std::vector<Token>& t, FractionParts* out);

}  // namespace office::excel::nf
