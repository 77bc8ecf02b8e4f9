// Simultaneous creations of Word: 24 clients creating "Word.Application" at once, and 8 clients
// each saving 50 documents at once, against the same 24 creations made one after another (each
// client a process of its own, as in the field). Wall-clock times of the best of three passes; the
// ratios are printed at the end. A timed tool run: office_burst_bench (no arguments).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/apartment.h"
#include "e2e/harness.h"
#include "testing/temp_prefix.h"
#include "testing/timed_run.h"
#include "win/files.h"

namespace {

struct Run {
  e2e::Machine& m;
  std::string client = testing_support::BuildPath("platform/office/frame/office_burst_client");
  int pass = 0;
  int failed = 0;

  // Starts `clients` clients; all begin at once when `together`, else each after the last ended.
  void Clients(int clients, int calls, int documents, bool together) {
    const std::string go = m.dir() + "/go" + std::to_string(++pass);
    const std::string folder = "C:\\Bench" + std::to_string(pass);
    win::CreateDirectory(folder);
    std::vector<std::string> args = {"Word.Application", go, std::to_string(calls), folder, std::to_string(documents)};
    if (!together) std::ofstream(go).put('1');
    std::vector<e2e::Process> running;
    for (int i = 0; i < clients; ++i) {
      running.push_back(m.Start(client, args));
      if (!together) {
        running.back().WaitForExit(240000);
        failed += running.back().ExitCode() != 0;
      }
    }
    if (!together) return;
    std::ofstream(go).put('1');
    for (auto& p : running) {
      p.WaitForExit(240000);
      failed += p.ExitCode() != 0;
    }
  }
};

}  // namespace

int main() {
  com::Application();
  e2e::Machine m;
  if (!m.prefix().runSetup(false)) {
    std::fprintf(stderr, "kitra-setup failed\n");
    return 1;
  }
  Run run{m};
  const double oneAfterAnother = testing_support::BestWallSeconds(3, [&] { run.Clients(24, 20, 0, false); });
  const double atOnce = testing_support::BestWallSeconds(3, [&] { run.Clients(24, 20, 0, true); });
  const double saves = testing_support::BestWallSeconds(3, [&] { run.Clients(8, 2, 50, true); });
  std::printf("24 creations one after another  %8.2f s\n", oneAfterAnother);
  std::printf("24 creations at once            %8.2f s  ratio %.2f\n", atOnce, atOnce / oneAfterAnother);
  std::printf("8 hosts x 50 saves at once      %8.2f s  ratio %.2f\n", saves, saves / oneAfterAnother);
  std::printf("failed clients                  %d\n", run.failed);
  return run.failed == 0 ? 0 : 1;
}
