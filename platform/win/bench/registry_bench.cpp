// Registry calls against the plain library underneath: a prepared SQLite point query on the same
// store file. The ratio of each registry measure to the point query is printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "testing/bench_ratio.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace {

constexpr const char* kKey = "Software\\KZM\\Yarbel\\Bench\\2007\\InstallDefaults";
constexpr const char* kParent = "Software\\KZM\\Yarbel\\Bench";
constexpr int kSubKeys = 400;

struct Store {
  testing_support::TempPrefix prefix;
  Store() {
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, kKey, "AppPath2", "C:\\Program Files\\KZM\\Bench\\2007\\");
    for (int i = 0; i < kSubKeys; ++i)
      win::RegWriteString(win::HKEY_LOCAL_MACHINE, std::string(kParent) + "\\Year" + std::to_string(i), "", "x");
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

// Thread CPU time (steadier than the clock on a loaded machine) per call.
template <typename F>
void Timed(benchmark::State& state, const char* name, double callsPerIteration, F f) {
  testing_support::TimedLoop(state, name, callsPerIteration, f);
  state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * callsPerIteration));
}

// The floor: one prepared point query on the values table of the same file.
void BM_SqlitePointQuery(benchmark::State& state) {
  TheStore();
  sqlite3* db = nullptr;
  sqlite3_open_v2(win::RegistryStorePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key=?1 AND fold=?2", -1, &st, nullptr);
  sqlite3_stmt* id = nullptr;
  sqlite3_prepare_v2(db, "SELECT key FROM vals WHERE fold='APPPATH2'", -1, &id, nullptr);
  sqlite3_step(id);
  std::int64_t key = sqlite3_column_int64(id, 0);
  sqlite3_finalize(id);
  Timed(state, "point query", 1, [&] {
    sqlite3_bind_int64(st, 1, key);
    sqlite3_bind_text(st, 2, "APPPATH2", -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_bytes(st, 1));
    sqlite3_reset(st);
  });
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_SqlitePointQuery);

void BM_QueryOpenKey(benchmark::State& state) {
  TheStore();
  win::HKEY h = 0;
  win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_READ, &h);
  char buf[512];
  Timed(state, "read on an open key", 1, [&] {
    win::DWORD cb = sizeof buf;
    benchmark::DoNotOptimize(win::RegQueryValueEx(h, "AppPath2", nullptr, reinterpret_cast<win::BYTE*>(buf), &cb));
  });
  win::RegCloseKey(h);
}
BENCHMARK(BM_QueryOpenKey);

void BM_OpenQueryClose(benchmark::State& state) {
  TheStore();
  char buf[512];
  Timed(state, "open-read-close", 1, [&] {
    win::HKEY h = 0;
    win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_READ, &h);
    win::DWORD cb = sizeof buf;
    benchmark::DoNotOptimize(win::RegQueryValueEx(h, "AppPath2", nullptr, reinterpret_cast<win::BYTE*>(buf), &cb));
    win::RegCloseKey(h);
  });
}
BENCHMARK(BM_OpenQueryClose);

// Every sub-key by index, as the product status scan walks a key.
void BM_Enumerate400(benchmark::State& state) {
  TheStore();
  win::HKEY h = 0;
  win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kParent, 0, win::KEY_READ, &h);
  char name[256];
  Timed(state, "enumerate 400 sub-keys (per index)", kSubKeys, [&] {
    for (win::DWORD i = 0;; ++i) {
      win::DWORD cch = sizeof name;
      if (win::RegEnumKeyEx(h, i, name, &cch) != win::ERROR_SUCCESS) break;
    }
  });
  win::RegCloseKey(h);
}
BENCHMARK(BM_Enumerate400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunWithRatios(argc, argv, "point query", "prepared SQLite point query");
}
