// nKZMCopy compressing and expanding a 64 MiB file, against the DCL implode and explode alone on the
// same bytes in memory. The ratio of the best CPU times of each pair is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "kzmcommon/compress.h"
#include "testing/bench_ratio.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

extern "C" {
unsigned int implode(unsigned int (*)(char*, unsigned int*, void*), void (*)(char*, unsigned int*, void*), char*,
                     void*, unsigned int*, unsigned int*);
unsigned int explode(unsigned int (*)(char*, unsigned int*, void*), void (*)(char*, unsigned int*, void*), char*,
                     void*);
}

namespace {

constexpr std::size_t kSize = 64u * 1024 * 1024;

// Client-list-like text: mostly repeating words with varying numbers.
std::string MakeData() {
  std::mt19937 rng(42);
  static const char* words[] = {"SMITH", "JONES", "MAIN ST", "SUITE", "SPRINGFIELD", "IL", "ACME CORP", "1099",
                                "ACCOUNTS", "PAYABLE", "DECEMBER", "AUDIT", "REVIEW", "TAX"};
  std::string s;
  s.reserve(kSize + 64);
  while (s.size() < kSize) {
    s += words[rng() % 14];
    s += ',';
    s += std::to_string(rng() % 100000);
    s += (rng() % 8) ? "," : "\r\n";
  }
  s.resize(kSize);
  return s;
}

struct Files {
  testing_support::TempPrefix prefix;
  std::string data = MakeData();
  Files() {
    win::CreateDirectory("C:\\bench");
    win::WriteFileBytes("C:\\bench\\plain.bin", data);
    nKZMCopy("C:\\bench\\plain.bin", "C:\\bench\\packed.kzm", 0);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

// The fastest pass of each measure, in CPU ns of this thread.
template <typename F>
void Timed(benchmark::State& state, const char* name, F f) {
  testing_support::Timed(state, name, [] { return 0; }, [&](int) { f(); }, testing_support::Keep::Best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

struct Mem {
  const std::string* in;
  std::size_t pos = 0;
  std::string out;
};
unsigned int MemRead(char* buf, unsigned int* size, void* p) {
  Mem* m = static_cast<Mem*>(p);
  std::size_t n = std::min<std::size_t>(*size, m->in->size() - m->pos);
  std::memcpy(buf, m->in->data() + m->pos, n);
  m->pos += n;
  return static_cast<unsigned int>(n);
}
void MemWrite(char* buf, unsigned int* size, void* p) { static_cast<Mem*>(p)->out.append(buf, *size); }

std::string RawImplode(const std::string& data) {
  static char work[40 * 1024];
  Mem m;
  m.in = &data;
  m.out.reserve(data.size() / 2);
  unsigned int type = 0, dict = 4096;
  implode(MemRead, MemWrite, work, &m, &type, &dict);
  return std::move(m.out);
}

void BM_CopyCompress(benchmark::State& state) {
  Shared();
  Timed(state, "compress", [] { benchmark::DoNotOptimize(nKZMCopy("C:\\bench\\plain.bin", "C:\\bench\\out.kzm", 0)); });
}

void BM_RawImplode(benchmark::State& state) {
  const std::string& data = Shared().data;
  Timed(state, "implode", [&] { benchmark::DoNotOptimize(RawImplode(data)); });
}

void BM_CopyExpand(benchmark::State& state) {
  Shared();
  Timed(state, "expand", [] { benchmark::DoNotOptimize(nKZMCopy("C:\\bench\\packed.kzm", "C:\\bench\\out.bin", 1)); });
}

void BM_RawExplode(benchmark::State& state) {
  static const std::string stream = RawImplode(Shared().data);
  static char work[16 * 1024];
  Timed(state, "explode", [&] {
    Mem m;
    m.in = &stream;
    m.out.reserve(kSize);
    explode(MemRead, MemWrite, work, &m);
    benchmark::DoNotOptimize(m.out.data());
  });
}

}  // namespace

BENCHMARK(BM_CopyCompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawImplode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyExpand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawExplode)->Unit(benchmark::kMillisecond)->Iterations(3);
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::map<std::string, double>& best = testing_support::BenchTimes();
  for (auto [ours, floor] : {std::pair{"compress", "implode"}, std::pair{"expand", "explode"}})
    if (best[ours] > 0 && best[floor] > 0)
      std::printf("nKZMCopy %s / DCL %s alone: %.2f (%.1f ms / %.1f ms)\n", ours, floor, best[ours] / best[floor],
                  best[ours] / 1e6, best[floor] / 1e6);
  return 0;
}
