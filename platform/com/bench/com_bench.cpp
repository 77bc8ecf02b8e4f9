// Cross-process costs: a late-bound call with three arguments against a bare D-Bus round trip, and
// an event raised to 1, 10 and 30 sinks in another process against as many plain calls with the
// same arguments. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <map>

#include "com/bus.h"
#include "com/com.h"
#include "com/events.h"
#include "e2e/harness.h"
#include "ui/app.h"

namespace {

// The raiser: BeforeSave(Doc, ByRef Trail, ByRef Cancel), as the test sinks handle it.
class Source : public com::DispatchBase {
 public:
  Source() : DispatchBase("Source") { DeclareEvents({"BeforeSave"}); }
};

struct World {
  e2e::Machine machine;
  com::Object object;
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::string busName;
  World() {
    ui::Application();
    machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"});
    object = com::CreateObject("KitraTest.Multi");
    busName = com::bus::ScopedName("C6F1E000100004000800000000000C0A1");
  }
  // n sinks in the server process, advised on the source of this process
  void Sinks(int n) {
    object.Call("ClearSinks");
    for (int i = 0; i < n; ++i) object.Call("AdviseSink", com::Object(source), "s" + std::to_string(i), "log");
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

void RaiseToSinks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  W().Sinks(n);
  for (auto _ : state) {
    std::string trail;
    bool cancel = false;
    com::RaiseResult r = W().source->Events().Raise("BeforeSave", "doc1", com::ByRef(trail), com::ByRef(cancel));
    if (r.called != n) state.SkipWithError("not every sink was called");
  }
  W().Sinks(0);
}
BENCHMARK(RaiseToSinks)->Arg(1)->Arg(10)->Arg(30)->Repetitions(3);

void PlainCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  com::Object o = W().object;
  for (auto _ : state) {
    std::string trail;
    bool cancel = false;
    for (int i = 0; i < n; ++i) o.Call("Echo", "doc1", com::ByRef(trail), com::ByRef(cancel));
  }
}
BENCHMARK(PlainCalls)->Arg(1)->Arg(10)->Arg(30)->Repetitions(3);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // the median of repeated runs where there is one
  auto find = [&](const std::string& name) {
    for (auto it = reporter.times.begin(); it != reporter.times.end(); ++it)
      if (it->first.rfind(name + "/repeats:", 0) == 0 && it->first.ends_with("_median")) return it;
    return reporter.times.find(name);
  };
  auto ratio = [&](const std::string& a, const std::string& b, const char* text) {
    auto x = find(a), y = find(b);
    if (x != reporter.times.end() && y != reporter.times.end() && y->second > 0)
      std::printf("%s: %.2f\n", text, x->second / y->second);
  };
  ratio("LateBoundCallThreeArgs", "BareDBusRoundTrip", "late-bound call / bare D-Bus round trip");
  for (const char* n : {"1", "10", "30"})
    ratio(std::string("RaiseToSinks/") + n, std::string("PlainCalls/") + n,
          (std::string("raise to ") + n + " sinks / " + n + " plain calls (goal <= 1)").c_str());
  benchmark::Shutdown();
  return 0;
}
