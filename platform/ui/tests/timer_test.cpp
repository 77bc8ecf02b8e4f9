#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "ui/app.h"
#include "ui/pointer.h"
#include "ui/timer.h"
#include "vb/error.h"

namespace {

void PumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    ui::DoEvents();
    QThread::msleep(2);
  }
}

TEST(Timer, IntervalCarriesOneShotCommands) {
  ui::Timer timer;
  std::vector<long> seen;
  timer.SetHandler([&] {
    long code = timer.Interval();
    timer.SetInterval(0);  // the handler consumes the command
    seen.push_back(code);
    if (code == 30) timer.SetInterval(20);  // and may set the next one
  });
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(0, timer.Interval());
  timer.SetInterval(30);
  PumpFor(200);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(30, seen[0]);
  EXPECT_EQ(20, seen[1]);
  EXPECT_EQ(0, timer.Interval());
}

TEST(Timer, DisabledTimerKeepsItsIntervalAndDoesNotFire) {
  ui::Timer timer;
  int fired = 0;
  timer.SetHandler([&] { ++fired; });
  timer.SetEnabled(false);
  timer.SetInterval(5);
  PumpFor(50);
  EXPECT_EQ(0, fired);
  EXPECT_EQ(5, timer.Interval());
  timer.SetEnabled(true);
  PumpFor(50);
  EXPECT_GT(fired, 0);
}

TEST(Timer, OutOfRangeIntervalRaises380) {
  ui::Timer timer;
  for (long bad : {-1L, 65536L}) {
    try {
      timer.SetInterval(bad);
      FAIL() << bad;
    } catch (const vb::Error& e) {
      EXPECT_EQ(380, e.number());
    }
  }
  timer.SetInterval(65535);
  EXPECT_EQ(65535, timer.Interval());
}

TEST(ScreenPointer, KeepsItsValueAndRefusesUnknownOnes) {
  ui::SetScreenMousePointer(ui::vbHourglass);
  EXPECT_EQ(ui::vbHourglass, ui::ScreenMousePointer());
  ui::SetScreenMousePointer(ui::vbDefault);
  EXPECT_EQ(ui::vbDefault, ui::ScreenMousePointer());
  try {
    ui::SetScreenMousePointer(42);
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(380, e.number());
  }
}

TEST(ModalLoop, RunsUntilItsConditionHoldsAndNests) {
  ui::Timer outer, inner;
  bool outerDone = false, innerDone = false;
  int depthSeen = 0;
  inner.SetHandler([&] {
    inner.SetInterval(0);
    depthSeen = ui::LoopDepth();
    innerDone = true;
    ui::WakeModalLoops();
  });
  outer.SetHandler([&] {
    outer.SetInterval(0);
    inner.SetInterval(10);
    ui::RunModalLoop([&] { return innerDone; });
    outerDone = true;
    ui::WakeModalLoops();
  });
  outer.SetInterval(10);
  ui::RunModalLoop([&] { return outerDone; });
  EXPECT_TRUE(innerDone);
  EXPECT_EQ(2, depthSeen);
  EXPECT_EQ(0, ui::LoopDepth());
}

}  // namespace
