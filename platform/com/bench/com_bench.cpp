// Cross-process costs: a late-bound call with three arguments against a bare libdbus method call
// between a plain libdbus client and server on the same bus (carrying as many bytes each way), and
// an event raised to 1, 10 and 30 sinks in another process against as many plain calls with the
// same arguments. Prints the ratios.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/bus.h"
#include "com/com.h"
#include "com/events.h"
#include "e2e/harness.h"
#include "testing/timed_run.h"
#include "ui/app.h"

namespace {

// The raiser: BeforeSave(Doc, ByRef Trail, ByRef Cancel), as the test sinks handle it.
class Source : public com::DispatchBase {
 public:
  Source() : DispatchBase("Source") { DeclareEvents({"BeforeSave"}); }
};

// The bytes of Add(1, 2, 3) on the wire: the request (dispatch id, name, kind, three by-value
// Longs) and the reply (status, the Long, no by-reference results).
constexpr int kRequestBytes = 4 + (4 + 3) + 4 + 4 + 3 * (1 + 4 + 2 + 8);
constexpr int kReplyBytes = 1 + 2 + 8 + 4;

DBusHandlerResult BareServe(DBusConnection* c, DBusMessage* m, void*) {
  if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  static const std::vector<unsigned char> bytes(kReplyBytes, 7);
  const unsigned char* p = bytes.data();
  DBusMessage* r = dbus_message_new_method_return(m);
  dbus_message_append_args(r, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &p, kReplyBytes, DBUS_TYPE_INVALID);
  dbus_connection_send(c, r, nullptr);
  dbus_message_unref(r);
  return DBUS_HANDLER_RESULT_HANDLED;
}

// A plain libdbus server in a child process: answers every method call with kReplyBytes bytes.
// Returns its unique bus name.
std::string StartBareServer(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  *pid = fork();
  if (*pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    DBusConnection* c = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (!c) _exit(1);
    dbus_connection_add_filter(c, BareServe, nullptr, nullptr);
    const char* name = dbus_bus_get_unique_name(c);
    std::string line = std::string(name) + "\n";
    if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    close(fds[1]);
    while (dbus_connection_read_write_dispatch(c, -1)) {
    }
    _exit(0);
  }
  close(fds[1]);
  std::string name;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') name += ch;
  close(fds[0]);
  if (name.empty()) throw std::runtime_error("bare server did not start");
  return name;
}

struct World {
  e2e::Machine machine;
  com::Object object;
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::string busName;
  pid_t barePid = 0;
  int serverPid = 0;
  std::string bareName;
  DBusConnection* bareClient = nullptr;
  World() {
    bareName = StartBareServer(&barePid);  // before any thread of this process
    bareClient = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    ui::Application();
    if (machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"}) != 0)
      throw std::runtime_error("the test server does not register");
    object = com::CreateObject("KitraTest.Multi");
    busName = com::bus::ScopedName("C6F1E000100004000800000000000C0A1");
    serverPid = static_cast<int>(object.Call("Pid").ToLong());
  }
  ~World() {
    if (barePid > 0) {
      kill(barePid, SIGTERM);
      waitpid(barePid, nullptr, 0);
    }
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

// Context switches of a process so far (voluntary and not).
long Switches(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  long n = 0;
  for (std::string line; std::getline(f, line);)
    if (line.find("ctxt_switches:") != std::string::npos) n += std::atol(line.c_str() + line.find(':') + 1);
  return n;
}

// Context switches per call of the caller and of the serving process.
struct SwitchCount {
  SwitchCount(benchmark::State& s, int server) : state(s), serverPid(server), self(Switches(getpid())), other(Switches(server)) {}
  ~SwitchCount() {
    const double n = static_cast<double>(state.iterations());
    if (n <= 0) return;
    state.counters["cs_caller"] = static_cast<double>(Switches(getpid()) - self) / n;
    state.counters["cs_server"] = static_cast<double>(Switches(serverPid) - other) / n;
  }
  benchmark::State& state;
  int serverPid;
  long self, other;
};

void LateBoundCallThreeArgs(benchmark::State& state) {
  com::Object o = W().object;
  SwitchCount count(state, W().serverPid);
  for (auto _ : state) benchmark::DoNotOptimize(o.Call("Add", 1, 2, 3));
}
BENCHMARK(LateBoundCallThreeArgs)->Repetitions(5);

// The same exchange with libdbus alone: a method call with the request's bytes, a blocking wait
// for the reply, its bytes read.
bool BareCall(World& w) {
  static const std::vector<unsigned char> request(kRequestBytes, 1);
  DBusMessage* m = dbus_message_new_method_call(w.bareName.c_str(), "/com/o/1", "org.kitra.Com", "Invoke");
  const unsigned char* p = request.data();
  dbus_message_append_args(m, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &p, kRequestBytes, DBUS_TYPE_INVALID);
  DBusMessage* r = dbus_connection_send_with_reply_and_block(w.bareClient, m, DBUS_TIMEOUT_INFINITE, nullptr);
  dbus_message_unref(m);
  const unsigned char* q = nullptr;
  int n = 0;
  const bool ok = r && dbus_message_get_args(r, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &q, &n, DBUS_TYPE_INVALID) &&
                  n == kReplyBytes;
  benchmark::DoNotOptimize(q);
  if (r) dbus_message_unref(r);
  return ok;
}

void BareLibdbusCall(benchmark::State& state) {
  World& w = W();
  SwitchCount count(state, w.barePid);
  for (auto _ : state)
    if (!w.bareClient || !BareCall(w)) state.SkipWithError("bare call failed");
}
BENCHMARK(BareLibdbusCall)->Repetitions(5);

// Both in alternating batches, so that both see the same load: the median of the batches' ratios.
void PairedLateBoundAndBare(benchmark::State& state) {
  World& w = W();
  com::Object o = w.object;
  constexpr int kBatch = 16;
  std::vector<double> ratios;
  auto time = [](auto f) {
    return testing_support::WallSeconds([&] {
      for (int i = 0; i < kBatch; ++i) f();
    });
  };
  auto lateBound = [&] { benchmark::DoNotOptimize(o.Call("Add", 1, 2, 3)); };
  auto bareCall = [&] {
    if (!w.bareClient || !BareCall(w)) state.SkipWithError("bare call failed");
  };
  bool oursFirst = true;
  for (auto _ : state) {
    double ours = 0, bare = 0;
    if (oursFirst) {
      ours = time(lateBound);
      bare = time(bareCall);
    } else {
      bare = time(bareCall);
      ours = time(lateBound);
    }
    oursFirst = !oursFirst;
    ratios.push_back(ours / bare);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(PairedLateBoundAndBare)->Iterations(400);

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
    for (const Run& r : runs) {
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto c = r.counters.find("ratio");
      if (c != r.counters.end()) paired = c->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  double paired = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // repetitions of the measure and its floor interleaved, so that a loaded machine weighs on both
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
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
  ratio("LateBoundCallThreeArgs", "BareLibdbusCall", "late-bound call / bare libdbus call, medians of separate runs");
  if (reporter.paired > 0)
    std::printf("late-bound call / bare libdbus call, paired batches (goal <= 1.5): %.2f\n", reporter.paired);
  for (const char* n : {"1", "10", "30"})
    ratio(std::string("RaiseToSinks/") + n, std::string("PlainCalls/") + n,
          (std::string("raise to ") + n + " sinks / " + n + " plain calls (goal <= 1)").c_str());
  benchmark::Shutdown();
  return 0;
}
