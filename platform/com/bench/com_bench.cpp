// A late-bound call with three arguments to an object in another process, against a bare D-Bus
// method call round trip to the same process.
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include "com/bus.h"
#include "com/com.h"
#include "e2e/harness.h"
#include "ui/app.h"

namespace {

struct World {
  e2e::Machine machine;
  com::Object object;
  std::string busName;
  World() {
    ui::Application();
    machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"});
    object = com::CreateObject("KitraTest.Multi");
    busName = com::bus::ScopedName("C6F1E000100004000800000000000C0A1");
  }
};

World& W() {
  static World w;
  return w;
}

void LateBoundCallThreeArgs(benchmark::State& state) {
  com::Object o = W().object;
  for (auto _ : state) benchmark::DoNotOptimize(o.Call("Add", 1, 2, 3));
}
BENCHMARK(LateBoundCallThreeArgs);

void BareDBusRoundTrip(benchmark::State& state) {
  QDBusConnection c = com::bus::Connection();
  QDBusMessage ping = QDBusMessage::createMethodCall(QString::fromStdString(W().busName), QStringLiteral("/"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  for (auto _ : state) {
    QDBusMessage reply = c.call(ping);
    if (reply.type() != QDBusMessage::ReplyMessage) state.SkipWithError("ping failed");
  }
}
BENCHMARK(BareDBusRoundTrip);

}  // namespace

BENCHMARK_MAIN();
