// The command-bar tests' way to a control through the COM objects.
#pragma once
#include <string>
#include <vector>

#include "com/dispatch.h"

// Follows a path: the bar's name, then control captions (popups' Controls in between).
inline com::Object At(const com::Object& bars, const std::vector<std::string>& path) {
  com::Object o = bars.Call("Item", path[0]).ToObject();
  for (std::size_t i = 1; i < path.size(); ++i) o = o.Get("Controls").ToObject().Call("Item", path[i]).ToObject();
  return o;
}
