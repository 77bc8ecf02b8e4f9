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

std::map<std::string, double> g_ns;

double CpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

template <typename Setup, typename F>
void Timed(benchmark::State& state, const char* name, Setup setup, F f) {
  double total = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = setup();
    state.ResumeTiming();
    double t = CpuNs();
    f(s);
    total += CpuNs() - t;
    ++n;
  }
  if (n) g_ns[name] = total / static_cast<double>(n);
}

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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto floor = g_ns.find("libxml2 parse");
  if (floor != g_ns.end() && floor->second > 0) {
    std::printf("yardstick: libxml2 parsing the %zu-byte file: %.1f ms\n", TheFile().size(), floor->second / 1e6);
    for (const auto& [name, ns] : g_ns)
      if (name != floor->first) std::printf("%s: %.1f ms, ratio %.2f\n", name.c_str(), ns / 1e6, ns / floor->second);
  }
  return 0;
}
