// Flat spreadsheet files: whatever loads must save, and the saved file must load to the same text
// (apart from the properties: each save is a new file created at its own time).
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "office/excel/odf_spreadsheet.h"
#include "vb/error.h"

namespace {
std::string WithoutMeta(std::string xml) {
  std::size_t from = xml.find("<office:meta>");
  std::size_t to = xml.find("</office:meta>");
  if (from != std::string::npos && to != std::string::npos && to > from) xml.erase(from, to - from);
  return xml;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string text(reinterpret_cast<const char*>(data), size);
  office::excel::Book book;
  try {
    office::excel::LoadFlatSpreadsheet(book, text);
  } catch (const vb::Error&) {
    return 0;  // refused with the host's error
  }
  std::string saved = office::excel::SaveFlatSpreadsheet(book);
  office::excel::Book again;
  try {
    office::excel::LoadFlatSpreadsheet(again, saved);
  } catch (const vb::Error&) {
    fuzzing::Fail("a saved workbook does not load");
  }
  if (WithoutMeta(office::excel::SaveFlatSpreadsheet(again)) != WithoutMeta(saved)) fuzzing::Fail("a saved workbook reads back different");
  return 0;
}
