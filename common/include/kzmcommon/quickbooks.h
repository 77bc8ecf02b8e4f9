// Conversion of QuickBooks customer lists into fixed-width client records.
#pragma once
#include <string>

#include "kzmcommon/api.h"

extern "C" {
// The CUST lines of an IIF file as 272-character records. 1 when converted; 0 when the input cannot
// be opened or read, or the output cannot be created or written.
int KZMAPI bPreConvertQuickBooksIIF(const char* inputFile, const char* outputFile);
// The tab-separated customer list of the 2001 generation as 320-character records; results as above.
int KZMAPI bPreConvertQuickBooksIIFfor2001(const char* inputFile, const char* outputFile);
}

namespace kzmcommon {

// Field n (0-based) of a tab-separated line, white space trimmed; empty when the line has fewer
// than n TABs.
std::string TabField(const std::string& line, int n);

struct AddressBlock {
  std::string lines[4];
  std::string city, state, zip;
};
// Cleans one address block of the 2001 list in place: the customer's own name line goes (into
// customerName when that is empty), a city-state-zip line fills empty city, state and zip, and
// lines that are no address lines are removed.
void CleanAddressBlock(std::string& customerName, const std::string& first, const std::string& middle,
                       const std::string& last, AddressBlock& block);

}  // namespace kzmcommon
