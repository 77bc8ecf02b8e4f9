// Practice-management import files: the product's dBase tables exported to quoted text, the
// client import file and the staff lists.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kzmcommon/api.h"

extern "C" {
// 1 when every one of the twelve table files exists in the folder.
std::int32_t KZMAPI bIsCorvane6DOS(const char* folder);
// Exports the twelve tables and derives CLIMPORT.TXT, STAFFGRP.TXT and STAFFLVL.TXT; 0, or the code
// of the first failure after its message box.
std::int32_t KZMAPI nCorvaneImport(const char* folder);
// Deletes the text files of an earlier run.
void KZMAPI CorvaneImportCleanup(const char* folder);
}

namespace kzmcommon {

struct CorvaneTable {
  const char* file;
  const char* columns;
};
// The tables in export order with their column lists.
const std::vector<CorvaneTable>& CorvaneTables();

// The quoted values of a text-file line ("a","b","c"), without their quotes.
std::vector<std::string> QuotedValues(std::string_view line);

int BuildClientImport(std::string_view folder);
int BuildStaffLists(std::string_view folder);

}  // namespace kzmcommon
