// Tests and splits for the lines of a United States postal address block, used by the import
// engines (report reader, CSV reader, QuickBooks conversion).
#pragma once
#include <string>
#include <string_view>

namespace kzmcommon {

// Number of words after CollapseBlanks: blanks + 1, 0 for an empty text.
int WordCount(std::string_view text);

// Two-letter postal code of a state name or code; an unknown text gives its first two characters,
// upper-cased and padded with blanks to two ("CAL" -> "CA", "x" -> "X ").
std::string StateCode(std::string_view text);

// True when the text has the form of a "city, state zip" line (at least 3 words, at least 6
// characters, a letter first, a 5-digit or 5+4-digit zip at the end). With excludeAddressLines,
// a street or post-office-box line (IsAddressLine) is never one.
bool IsCszLine(std::string_view text, bool excludeAddressLines);

struct CszParts {
  std::string city;
  std::string state;  // StateCode of the state part; empty when the text holds no state part
  std::string zip;
};
// Splits a "city, state zip" line. An empty text gives three empty parts.
CszParts SplitCsz(std::string_view text);

// True when the text is a street, unit/route or post-office-box line.
bool IsAddressLine(std::string_view text);

}  // namespace kzmcommon
