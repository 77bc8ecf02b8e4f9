// Timed run: the sample audit program made on its template, changed, saved and closed 50 times in
// one Word host with KZMVLMR.dll loaded, against the same in a host without the add-in; the best of
// three alternating runs of each. Prints both times and their ratio. Not run by ctest.
#include <algorithm>
#include <cstdio>
#include <string>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "testing/timed_run.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

constexpr int kRounds = 50;
constexpr int kRuns = 3;
constexpr const char* kAuditProgram = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP200.dot";
const std::string kAddInKey = "Software\\Microsoft\\Office\\Word\\Addins\\KZMVLMR.Connect";

double Run() {
  com::Object app = com::CreateObject("Word.Application");
  const double seconds = testing_support::WallSeconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      com::Object doc = app.Get("Documents").ToObject().Call("Add", kAuditProgram).ToObject();
      // a sign-off typed into the first step's cell
      com::Variant start =
          doc.Call("Tables", 1).ToObject().Call("Cell", 2, 3).ToObject().Get("Range").ToObject().Get("Start");
      doc.Call("Range", start, start).ToObject().Call("Select");
      app.Get("Selection").ToObject().Call("TypeText", "AB " + std::to_string(i));
      doc.Call("SaveAs", "C:\\Clients\\Acme\\2004\\Audit" + std::to_string(i) + ".doc", 0);
      doc.Call("Close", 0);
    }
  });
  app.Call("Quit");
  return seconds;
}

}  // namespace

int main() {
  e2e::Machine m;
  if (!m.prefix().runSetup(true)) return 1;
  for (const char* f : {"C:\\Clients", "C:\\Clients\\Acme", "C:\\Clients\\Acme\\2004"})
    win::CreateDirectory(f);
  m.prefix().writeHostFile(m.prefix().host("C:\\Clients\\KzmFieldData.xml"), "<root><ClientName>Acme</ClientName></root>");
  double without = 1e9, with = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    win::RegWriteDword(win::HKEY_CURRENT_USER, kAddInKey, "LoadBehavior", 0);
    without = std::min(without, Run());
    win::RegWriteDword(win::HKEY_CURRENT_USER, kAddInKey, "LoadBehavior", 3);
    with = std::min(with, Run());
  }
  std::printf("%d rounds: without the add-in %.3f s, with it %.3f s, ratio %.2f\n", kRounds, without, with,
              with / without);
  return 0;
}
