// The VB error number a call raises (0 when it raises none), for the COM tests.
#pragma once
#include <functional>

#include "vb/error.h"

inline long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}
