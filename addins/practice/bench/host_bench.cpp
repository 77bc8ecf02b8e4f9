// Timed run: an audit program made on its template, changed, saved and closed 50 times in one Word
// host with KZMVLMR.dll loaded, against the same in a host without the add-in. Prints both times
// and their ratio. Not run by ctest.
#include <chrono>
#include <cstdio>
#include <string>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

constexpr int kRounds = 50;
const std::string kAddInKey = "Software\\Microsoft\\Office\\Word\\Addins\\KZMVLMR.Connect";

void MakeTemplate() {
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  app.Get("Selection").ToObject().Call("TypeText", "Audit program\rClient: ");
  doc.Get("Fields").ToObject().Call("Add", app.Get("Selection").ToObject().Get("Range"), 51,
                                    "KZM_GetClientName [Client Name]");
  com::Object props = doc.Get("CustomDocumentProperties").ToObject();
  for (auto [n, v] : {std::pair<const char*, const char*>{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Version", "2007"},
                      {"KZM_Template_Type", "AP"}, {"KZM_Template_Accepted", "false"}})
    props.Call("Add", n, false, 4, v);
  doc.Call("SaveAs", "C:\\Templates\\AP100.dot", 1);
  doc.Call("Close");
  app.Call("Quit");
}

double Run() {
  com::Object app = com::CreateObject("Word.Application");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    com::Object doc = app.Get("Documents").ToObject().Call("Add", "C:\\Templates\\AP100.dot").ToObject();
    app.Get("Selection").ToObject().Call("TypeText", "Step " + std::to_string(i));
    doc.Call("SaveAs", "C:\\Clients\\Acme\\2004\\Audit" + std::to_string(i) + ".doc", 0);
    doc.Call("Close", 0);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  app.Call("Quit");
  return seconds;
}

}  // namespace

int main() {
  e2e::Machine m;
  if (!m.prefix().runSetup(true)) return 1;
  for (const char* f : {"C:\\Templates", "C:\\Clients", "C:\\Clients\\Acme", "C:\\Clients\\Acme\\2004"})
    win::CreateDirectory(f);
  m.prefix().writeHostFile(m.prefix().host("C:\\Clients\\KzmFieldData.xml"), "<root><ClientName>Acme</ClientName></root>");
  MakeTemplate();
  win::RegWriteDword(win::HKEY_CURRENT_USER, kAddInKey, "LoadBehavior", 0);
  double without = Run();
  win::RegWriteDword(win::HKEY_CURRENT_USER, kAddInKey, "LoadBehavior", 3);
  double with = Run();
  std::printf("%d rounds: without the add-in %.3f s, with it %.3f s, ratio %.2f\n", kRounds, without, with,
              with / without);
  return 0;
}
