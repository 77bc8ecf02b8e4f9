// A workbook of 100,000 cells (10,000 rows of nine constants and one formula): opening it, and a
// recalculation of its 10,000 formulas, each against libxml2 parsing the same file alone. The ratios
// are printed at the end.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "office/excel/formula.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/bench_ratio.h"

namespace {

namespace xl = office::excel;

constexpr int kRowsOfData = 10000;

const std::string& TheFile() {
  static std::string xml = [] {
    xl::Book b;
    xl::Sheet* s = b.addSheet("Ledger");
    b.autoRecalc = false;
    const char* words[] = {"cash", "receivables", "inventory", "payables", "accruals"};
    for (int r = 1; r <= kRowsOfData; ++r) {
      for (int c = 1; c <= 9; ++c) {
        s->at(r, c).value = c % 3 == 0 ? xl::Value::Str(words[(r + c) % 5]) : xl::Value::Num(r * 0.5 + c);
      }
      // each row's formula uses its row and the one above: a chain down the sheet
      std::string f = r == 1 ? "A1*B1" : "A" + std::to_string(r) + "*B" + std::to_string(r) + "+J" + std::to_string(r - 1) + "/2";
      s->at(r, 10).formula = xl::ParseFormula(f, xl::Notation::A1, b, s, r, 10);
    }
    b.autoRecalc = true;
    b.recalc();
    return xl::SaveFlatSpreadsheet(b);
  }();
  return xml;
}

using testing_support::Timed;

void BM_Libxml2Parse(benchmark::State& state) {
  const std::string& xml = TheFile();
  Timed(state, "libxml2 parse", [] { return 0; }, [&](int) {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  });
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  const std::string& xml = TheFile();
  Timed(state, "open (100,000 cells)", [] { return std::make_unique<xl::Book>(); },
        [&](std::unique_ptr<xl::Book>& b) { xl::LoadFlatSpreadsheet(*b, xml); });
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Recalc(benchmark::State& state) {
  Timed(state, "recalculation (10,000 formulas)", [] {
    auto b = std::make_unique<xl::Book>();
    xl::LoadFlatSpreadsheet(*b, TheFile());
    return b;
  }, [](std::unique_ptr<xl::Book>& b) { b->recalc(); });
}
BENCHMARK(BM_Recalc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "libxml2 parse",
                                        "libxml2 parsing the " + std::to_string(TheFile().size()) + "-byte file");
}
