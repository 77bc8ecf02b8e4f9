// Timed run: every step of a 500-step audit program signed off through KZMVLMR.dll (and all
// sign-offs cleared, where the add-in clears them), in a Word table and in an Excel sheet, against
// the same number of plain cell writes through the same host. Prints the times and their ratio.
// Not run by ctest.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "testing/timed_run.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/registry.h"

namespace {

constexpr int kSteps = 500;

using testing_support::WallSeconds;

// Only the practice-aid add-in loads in the hosts.
void KeepOnlyThePracticeAddIn() {
  for (office::Host kind : {office::Host::Word, office::Host::Excel}) {
    const std::string key = office::ComAddInsKey(kind);
    std::vector<std::string> names;
    win::HKEY h = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, key, 0, win::KEY_READ, &h) != win::ERROR_SUCCESS) continue;
    char name[256];
    for (win::DWORD i = 0;; ++i) {
      win::DWORD n = sizeof name;
      if (win::RegEnumKeyEx(h, i, name, &n) != win::ERROR_SUCCESS) break;
      names.emplace_back(name, n);
    }
    win::RegCloseKey(h);
    for (const std::string& n : names)
      if (n.rfind("KZMVLMR.", 0) != 0) win::RegWriteDword(win::HKEY_CURRENT_USER, key + "\\" + n, "LoadBehavior", 0);
  }
}

com::Object AddInObject(const com::Object& app, const char* progId) {
  return app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject().Get("Object").ToObject();
}

// Clears every sign-off quietly; false when the add-in does not clear yet (438).
bool Clear(const com::Object& connect) {
  try {
    connect.Call("ClearSignOffsQuiet");
    return true;
  } catch (const vb::Error& e) {
    if (e.number() != 438) throw;
    return false;
  }
}

// The steps still signed.
int Left(const std::function<bool(int)>& signedAt) {
  int n = 0;
  for (int r = 1; r <= kSteps; ++r) n += signedAt(r) ? 1 : 0;
  return n;
}

void Report(const char* host, double signOff, double clear, bool cleared, double plain) {
  if (cleared)
    std::printf("%s: %d sign-offs %.3f s and clearing them %.3f s against %d plain cell writes %.3f s, ratio %.2f\n",
                host, kSteps, signOff, clear, kSteps, plain, (signOff + clear) / plain);
  else
    std::printf("%s: %d sign-offs %.3f s (clearing not available or incomplete) against %d plain cell writes %.3f s, ratio %.2f\n",
                host, kSteps, signOff, kSteps, plain, signOff / plain);
}

// A table of 500 steps: number, step text, one shaded sign-off cell.
com::Object WordProgram(const com::Object& app) {
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object styles = doc.Get("Styles").ToObject();
  for (const char* name : {"Signoff", "AP_StepSignoff", "AP_StepSignoffShaded"}) {
    com::Object s = styles.Call("Add", name, 1).ToObject();
    s.Let("BaseStyle", std::string(name) == "Signoff" ? "Normal" : "Signoff");
  }
  com::Object table = doc.Get("Tables").ToObject().Call("Add", doc.Call("Range", 0, 0), kSteps, 3).ToObject();
  for (int r = 1; r <= kSteps; ++r) {
    table.Call("Cell", r, 2).ToObject().Get("Range").ToObject().Let("Text", "Step " + std::to_string(r));
    table.Call("Cell", r, 3).ToObject().Get("Range").ToObject().Let("Style", "AP_StepSignoffShaded");
  }
  return doc;
}

void Word() {
  com::Object app = com::CreateObject("Word.Application");
  com::Object connect = AddInObject(app, "KZMVLMR.Connect");
  com::Object doc = WordProgram(app);
  com::Object table = doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  bool config = false;
  double signOff = WallSeconds([&] {
    for (int r = 1; r <= kSteps; ++r) {
      table.Call("Cell", r, 2).ToObject().Call("Select");
      connect.Call("Signoff", com::ByRef(config));
    }
  });
  bool cleared = false;
  double clear = WallSeconds([&] { cleared = Clear(connect); });
  if (cleared) cleared = Left([&](int r) { return table.Call("Cell", r, 3).ToObject().Get("Range").ToObject().Get("Text").ToString() != "\r\a"; }) == 0;
  doc.Call("Close", 0);
  doc = WordProgram(app);
  table = doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  double plain = WallSeconds([&] {
    for (int r = 1; r <= kSteps; ++r) table.Call("Cell", r, 3).ToObject().Get("Range").ToObject().Let("Text", "AB");
  });
  doc.Call("Close", 0);
  app.Call("Quit");
  Report("Word", signOff, clear, cleared, plain);
}

void Excel() {
  com::Object app = com::CreateObject("Excel.Application");
  com::Object connect = AddInObject(app, "KZMVLMR.ExcelConnect");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
  wb.Get("Styles").ToObject().Call("Add", "Signoff");
  com::Object sheet = wb.Get("Worksheets", 1).ToObject();
  // the area the workbook's clearing empties
  wb.Get("Names").ToObject().Call("Add", "Checkoff", "=" + sheet.Get("Name").ToString() + "!$C$1:$C$" + std::to_string(kSteps));
  sheet.Get("Range", "C1:C" + std::to_string(kSteps)).ToObject().Let("Style", "Signoff");
  bool config = false;
  double signOff = WallSeconds([&] {
    for (int r = 1; r <= kSteps; ++r) {
      sheet.Get("Range", "C" + std::to_string(r)).ToObject().Call("Select");
      connect.Call("Signoff", com::ByRef(config));
    }
  });
  bool cleared = false;
  double clear = WallSeconds([&] { cleared = Clear(connect); });
  if (cleared) cleared = Left([&](int r) { return !sheet.Get("Range", "C" + std::to_string(r)).ToObject().Get("Value").IsEmpty(); }) == 0;
  double plain = WallSeconds([&] {
    for (int r = 1; r <= kSteps; ++r) sheet.Get("Range", "D" + std::to_string(r)).ToObject().Let("Value", "AB");
  });
  wb.Call("Close", false);
  app.Call("Quit");
  Report("Excel", signOff, clear, cleared, plain);
}

}  // namespace

int main() {
  e2e::Machine m;
  if (!m.prefix().runSetup(false)) return 1;
  KeepOnlyThePracticeAddIn();
  vb::SaveSetting("KZMKitra", "Settings", "SignOffInitials", "AB");
  vb::SaveSetting("KZMKitra", "Settings", "UseSignOffDate", "True");
  Word();
  Excel();
  return 0;
}
