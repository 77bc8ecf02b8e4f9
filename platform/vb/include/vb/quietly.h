// VB's On Error Resume Next for one step.
#pragma once
#include <utility>

#include "vb/error.h"

namespace vb {

// Runs the step and drops a VB error it raises (Err is left as it was); any other exception goes
// on up. False when it raised.
template <typename F>
bool Quietly(F&& step) {
  try {
    std::forward<F>(step)();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace vb
