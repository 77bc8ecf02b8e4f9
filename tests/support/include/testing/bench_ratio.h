// Thread CPU time per benchmark, and the ratios of each to a yardstick, printed after the run.
//
//   testing_support::Timed(state, "open", [] { return 0; }, [&](int) { Open(); });
//   ...
//   testing_support::RunWithRatios(argc, argv, "libxml2 parse", "libxml2 parsing the file");
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace testing_support {

// Mean thread CPU time of each named benchmark, in nanoseconds.
inline std::map<std::string, double>& BenchTimes() {
  static std::map<std::string, double> times;
  return times;
}

inline double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Times f(setup()) per iteration, setup left out, and records the mean under name.
template <typename Setup, typename F>
void Timed(benchmark::State& state, const char* name, Setup setup, F f) {
  double total = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = setup();
    state.ResumeTiming();
    double t = ThreadCpuNs();
    f(s);
    total += ThreadCpuNs() - t;
    ++n;
  }
  if (n) BenchTimes()[name] = total / static_cast<double>(n);
}

// Runs the benchmarks, then prints the yardstick and every other time with its ratio to it.
inline int RunWithRatios(int argc, char** argv, const std::string& yardstick, const std::string& description) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto floor = BenchTimes().find(yardstick);
  if (floor != BenchTimes().end() && floor->second > 0) {
    std::printf("yardstick: %s: %.1f ms\n", description.c_str(), floor->second / 1e6);
    for (const auto& [name, ns] : BenchTimes())
      if (name != floor->first) std::printf("%s: %.1f ms, ratio %.2f\n", name.c_str(), ns / 1e6, ns / floor->second);
  }
  return 0;
}

}  // namespace testing_support
