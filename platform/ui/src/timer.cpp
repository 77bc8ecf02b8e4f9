#include "ui/timer.h"

#include <QTimer>

#include "com/dispatch.h"
#include "ui/app.h"

namespace ui {

struct Timer::Impl {
  QTimer timer;
  long interval = 0;
  bool enabled = true;
  std::function<void()> handler;
  void apply() {
    timer.stop();
    if (enabled && interval > 0) timer.start(static_cast<int>(interval));
  }
};

Timer::Timer() : d_(std::make_unique<Impl>()) {
  Application();
  QObject::connect(&d_->timer, &QTimer::timeout, [impl = d_.get()] {
    if (impl->handler) {
      auto h = impl->handler;  // the handler may replace itself
      h();
    }
  });
}

Timer::~Timer() = default;

long Timer::Interval() const { return d_->interval; }

void Timer::SetInterval(long milliseconds) {
  if (milliseconds < 0 || milliseconds > 65535) com::RaiseError(com::err::InvalidPropertyValue);
  d_->interval = milliseconds;
  d_->apply();
}

bool Timer::Enabled() const { return d_->enabled; }

void Timer::SetEnabled(bool enabled) {
  d_->enabled = enabled;
  d_->apply();
}

void Timer::SetHandler(std::function<void()> handler) { d_->handler = std::move(handler); }

}  // namespace ui
