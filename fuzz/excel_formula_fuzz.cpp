// Formulas: text in each notation either does not parse or parses, writes back in every notation,
// parses again to the same text, and evaluates.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "office/excel/formula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  namespace xl = office::excel;
  static xl::Book* book = [] {
    auto* b = new xl::Book;
    b->addSheet("Sheet1");
    b->addSheet("My Sheet");
    b->sheets[0]->at(1, 1).value = xl::Value::Num(2);
    b->sheets[0]->at(2, 1).value = xl::Value::Str("x");
    return b;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  xl::Sheet* sheet = book->sheets[0].get();
  for (xl::Notation n : {xl::Notation::A1, xl::Notation::R1C1, xl::Notation::ODF}) {
    auto f = xl::ParseFormula(text, n, *book, sheet, 3, 3);
    if (!f) continue;
    for (xl::Notation m : {xl::Notation::A1, xl::Notation::R1C1, xl::Notation::ODF}) {
      std::string out = xl::RenderFormula(*f, m, *book, sheet, 3, 3);
      auto g = xl::ParseFormula(out, m, *book, sheet, 3, 3);
      if (!g && m != xl::Notation::ODF && out.size() + 1 > xl::kMaxFormulaLength) continue;  // longer than Excel's
      if (!g) fuzzing::Fail("a written formula does not parse");
      if (xl::RenderFormula(*g, m, *book, sheet, 3, 3) != out) fuzzing::Fail("a written formula reads back different");
    }
    xl::Evaluate(*f, *sheet, 3, 3);
  }
  return 0;
}
