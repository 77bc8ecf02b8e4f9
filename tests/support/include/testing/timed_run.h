// Wall time of timed runs, for benchmarks whose work is done in other processes (this thread's CPU
// time would miss it).
//
//   double s = testing_support::WallSeconds([&] { ClickAll(); });
//   double best = testing_support::BestWallSeconds(3, [&] { MakeAll(); });
#pragma once
#include <algorithm>
#include <chrono>
#include <limits>

namespace testing_support {

// Wall time of one run of f, in seconds.
template <typename F>
double WallSeconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least wall time of runs runs of f, in seconds.
template <typename F>
double BestWallSeconds(int runs, F&& f) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < runs; ++i) best = std::min(best, WallSeconds(f));
  return best;
}

}  // namespace testing_support
