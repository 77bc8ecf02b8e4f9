// The VB error number a call raises (0 when it raises none), for tests.
#pragma once
#include <functional>

#include "vb/error.h"

namespace testing_support {

inline long ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testing_support
