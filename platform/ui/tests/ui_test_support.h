// Helpers shared by the forms and controls tests.
#pragma once
#include <functional>

#include "vb/error.h"

namespace ui_test {

// The VB error number that the call raises; 0 when it raises none.
inline long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

}  // namespace ui_test
