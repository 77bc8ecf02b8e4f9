// clsMousePointer: the counted busy pointer. The first busy section of a process sets the screen's
// pointer and disables the main window (loading it when it is not loaded); closing the last one
// restores the default pointer and enables the main window again.
#pragma once
#include <cstdint>

class clsMousePointer {
 public:
  clsMousePointer() = default;
  // Class end: the depth becomes 0 and the screen's pointer the default.
  ~clsMousePointer();
  clsMousePointer(const clsMousePointer&) = delete;
  clsMousePointer& operator=(const clsMousePointer&) = delete;

  // Closes busy sections until the depth is 0.
  void Reset();
  // While true, opening and closing sections leaves the main window alone.
  void SetIgnoreMainWindow(bool ignore) { ignoreMainWindow_ = ignore; }
  bool IgnoreMainWindow() const { return ignoreMainWindow_; }
  // 11 (hourglass) or 13 (arrow and hourglass) opens a section, any other code closes one. Opening a
  // section at depth 32,767 raises the overflow error (6).
  void SetPointer(std::int16_t pointer);
  std::int16_t CurrentPointer() const { return current_; }
  std::int16_t Depth() const { return depth_; }

 private:
  void EnableMainWindow(bool enabled);
  std::int16_t current_ = 0;
  std::int16_t depth_ = 0;
  bool ignoreMainWindow_ = false;
};

// The one object of the process, created on first use.
clsMousePointer& MousePointer();
