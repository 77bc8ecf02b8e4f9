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

// Which time of a benchmark's iterations counts: their mean, or the least of these and of earlier
// runs under the name (what the code costs with the least of what other load on the machine adds).
enum class Keep { Mean, Best };

// Times f(setup()) per iteration, setup left out, and records the mean (or least) time under name.
template <typename Setup, typename F>
void Timed(benchmark::State& state, const char* name, Setup setup, F f, Keep keep = Keep::Mean) {
  double total = 0, best = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = setup();
    state.ResumeTiming();
    double t = ThreadCpuNs();
    f(s);
    t = ThreadCpuNs() - t;
    total += t;
    if (n == 0 || t < best) best = t;
    ++n;
  }
  if (!n) return;
  double& slot = BenchTimes()[name];
  if (keep == Keep::Mean) slot = total / static_cast<double>(n);
  else if (slot == 0 || best < slot) slot = best;
}

// Times the whole loop of f (for calls too short to time one by one) and records the mean time of
// one of the calls that an iteration makes.
template <typename F>
void TimedLoop(benchmark::State& state, const char* name, double callsPerIteration, F f) {
  std::int64_t n = 0;
  const double start = ThreadCpuNs();
  for (auto _ : state) {
    f();
    ++n;
  }
  const double total = ThreadCpuNs() - start;
  if (n) BenchTimes()[name] = total / (static_cast<double>(n) * callsPerIteration);
}

// A time for the report: microseconds below a millisecond, else milliseconds.
inline std::string FormatNs(double ns) {
  char text[32];
  if (ns < 1e6) std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
  return text;
}

// Runs the benchmarks, then prints the yardstick and every other time with its ratio to it.
inline int RunWithRatios(int argc, char** argv, const std::string& yardstick, const std::string& description) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto floor = BenchTimes().find(yardstick);
  if (floor != BenchTimes().end() && floor->second > 0) {
    std::printf("yardstick: %s: %s\n", description.c_str(), FormatNs(floor->second).c_str());
    for (const auto& [name, ns] : BenchTimes())
      if (name != floor->first)
        std::printf("%s: %s, ratio %.2f\n", name.c_str(), FormatNs(ns).c_str(), ns / floor->second);
  }
  return 0;
}

}  // namespace testing_support
