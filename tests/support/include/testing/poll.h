// Polls a condition until it holds or a deadline passes, for tests without an event loop.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// True once cond() holds; false when it still does not after timeoutMs.
inline bool PollUntil(const std::function<bool()>& cond, int timeoutMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing_support
