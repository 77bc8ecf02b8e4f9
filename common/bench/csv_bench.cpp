// The CSV reader on a 100 MiB client list, against a plain line-by-line read of the same file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "kzmcommon/csv.h"
#include "kzmcommon/textstream.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

constexpr std::size_t kSize = 100u * 1024 * 1024;
constexpr const char* kPath = "C:\\bench\\clients.csv";
constexpr const char* kColumns = "Client ID,Name,Address 1,City State Zip,Phone 1,E-mail,Year End";

struct List {
  testing_support::TempPrefix prefix;
  std::size_t lines = 0;
  List() {
    std::mt19937 rng(7);
    std::string s;
    s.reserve(kSize + 256);
    while (s.size() < kSize) {
      unsigned id = rng() % 1000000;
      s += std::to_string(id) + ",\"Client " + std::to_string(id) + ", Inc.\",\"" + std::to_string(rng() % 9999) +
           " MAIN ST\",\"SPRINGFIELD, IL 62701\",555-" + std::to_string(1000 + rng() % 9000) + ",c" +
           std::to_string(id) + "@example.com,12\r\n";
      ++lines;
    }
    win::CreateDirectory("C:\\bench");
    win::WriteFileBytes(kPath, s);
  }
};

List& Shared() {
  static List list;
  return list;
}

void BM_CsvReader(benchmark::State& state) {
  Shared();
  char buf[256];
  for (auto _ : state) {
    hCSVOpen(kPath, kColumns, ",", "\"");
    std::size_t n = 0;
    while (bCSVReadNextRecord(1)) {
      bCSVGetFieldValue(1, "Name", buf, sizeof buf);
      bCSVGetFieldValue(1, "Phone 1", buf, sizeof buf);
      ++n;
    }
    CSVCloseUp(1);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void BM_PlainLineRead(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    kzmcommon::TextReader reader;
    reader.Open(kPath);
    std::string line;
    std::size_t n = 0;
    while (reader.GetLine(&line, 2048)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

}  // namespace

BENCHMARK(BM_CsvReader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainLineRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
