// Whether the UI thread waits for input: a modal loop does, DoEvents does not, whatever the nesting.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "com/apartment.h"

namespace {

// Serves posted events with DoEvents until `f` has run.
void InDoEvents(const std::function<void()>& f) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    f();
    ran = true;
  });
  while (!ran) com::DoEvents();
}

TEST(Apartment, WaitsForInputInModalLoopsAndNotInsideDoEvents) {
  com::Application();
  EXPECT_TRUE(com::WaitingForInput()) << "outside any pump";
  struct Case {
    const char* name;
    bool modal;           // the event is served by a modal loop ...
    bool doEventsAround;  // ... that runs from inside DoEvents
    bool doEventsInside;  // the event is served by DoEvents (inside the modal loop when there is one)
    bool waits;
  } cases[] = {
      {"DoEvents", false, false, true, false},
      {"modal loop", true, false, false, true},
      {"modal loop inside DoEvents", true, true, false, true},
      {"DoEvents inside a modal loop", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = !c.waits, done = false;
    auto check = [&] {
      seen = com::WaitingForInput();
      done = true;
      com::WakeModalLoops();
    };
    auto serve = [&] { c.doEventsInside ? InDoEvents(check) : check(); };
    auto run = [&] {
      if (!c.modal) return serve();
      QTimer::singleShot(0, serve);
      com::RunModalLoop([&] { return done; });
    };
    c.doEventsAround ? InDoEvents(run) : run();
    EXPECT_EQ(c.waits, seen);
  }
  EXPECT_TRUE(com::WaitingForInput()) << "after the pumps";
}

}  // namespace
