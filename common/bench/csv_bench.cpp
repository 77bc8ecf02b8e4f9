// The CSV reader on a 100 MiB client list, against fgets over the same file (the yardstick). The
// ratio of the two best passes is printed at the end.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <random>
#include <string>

#include "kzmcommon/csv.h"
#include "testing/bench_ratio.h"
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

using testing_support::Keep;
using testing_support::Timed;

// The exports a caller uses: open, next record, field value, close.
struct Exports {
  decltype(&hCSVOpen) open;
  decltype(&bCSVReadNextRecord) next;
  decltype(&bCSVGetFieldValue) field;
  decltype(&CSVCloseUp) close;
};

// The whole list read as a caller reads it, two field values a record.
void ReadList(benchmark::State& state, const char* name, const Exports& f) {
  char buf[256];
  Timed(state, name, [] { return 0; }, [&](int) {
    f.open(kPath, kColumns, ",", "\"");
    std::size_t n = 0;
    while (f.next(1)) {
      f.field(1, "Name", buf, sizeof buf);
      f.field(1, "Phone 1", buf, sizeof buf);
      ++n;
    }
    f.close(1);
    benchmark::DoNotOptimize(n);
  }, Keep::Best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void BM_CsvReader(benchmark::State& state) {
  Shared();
  ReadList(state, "CSV reader", Exports{&hCSVOpen, &bCSVReadNextRecord, &bCSVGetFieldValue, &CSVCloseUp});
}

// The same through the exports of the built library, loaded as a caller loads it.
void BM_CsvReaderExports(benchmark::State& state) {
  Shared();
  static void* lib = dlopen(testing_support::BuildPath("common/libKZMCommonLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    state.SkipWithError("KZMCommonLib not loaded");
    return;
  }
  ReadList(state, "CSV reader through the library's exports",
           Exports{reinterpret_cast<decltype(&hCSVOpen)>(dlsym(lib, "hCSVOpen")),
                   reinterpret_cast<decltype(&bCSVReadNextRecord)>(dlsym(lib, "bCSVReadNextRecord")),
                   reinterpret_cast<decltype(&bCSVGetFieldValue)>(dlsym(lib, "bCSVGetFieldValue")),
                   reinterpret_cast<decltype(&CSVCloseUp)>(dlsym(lib, "CSVCloseUp"))});
}

// The floor: fgets over the same file, line by line.
void BM_Fgets(benchmark::State& state) {
  std::string host = Shared().prefix.host("C:\\bench\\clients.csv");
  char line[2048];
  Timed(state, "fgets", [] { return 0; }, [&](int) {
    FILE* f = std::fopen(host.c_str(), "rb");
    std::size_t n = 0;
    while (std::fgets(line, sizeof line, f)) ++n;
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }, Keep::Best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

}  // namespace

int main(int argc, char** argv) {
  // Rounds of one pass each, side by side, so that both see the same load.
  for (int round = 0; round < 5; ++round) {
    benchmark::RegisterBenchmark("BM_CsvReader", BM_CsvReader)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_CsvReaderExports", BM_CsvReaderExports)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Fgets", BM_Fgets)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  return testing_support::RunWithRatios(argc, argv, "fgets", "fgets over the same file, best pass");
}
