// VB's Timer control: fires its handler every Interval milliseconds while enabled and Interval > 0.
//
// Writing Interval restarts the count-down (a handler that writes Interval 0 stops the timer, so a
// timer can carry one-shot commands in its interval). Handlers run on the UI thread when it pumps.
#pragma once
#include <functional>
#include <memory>

namespace ui {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // 0 to 65535 ms; other values raise error 380 (Invalid property value). Writing restarts the
  // count-down; 0 stops the timer without touching Enabled.
  long Interval() const;
  void SetInterval(long milliseconds);

  bool Enabled() const;  // true at creation, as VB's design default
  void SetEnabled(bool enabled);

  // The Timer event.
  void SetHandler(std::function<void()> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
