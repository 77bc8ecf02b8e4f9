// Timed run: switching between 50 open practice aids of mixed types in Word, the menu add-in
// rebuilding the menus at each activation, against activating the same windows in a Word without
// the add-in; once with Word hidden (as automation starts it), once shown (each document's window
// drawing its bars). Prints the times and the ratios.
//
//   menu_switch_bench [documents] [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "testing/timed_run.h"
#include "ui/app.h"
#include "win/registry.h"

namespace {

using testing_support::WallSeconds;

// Opens n documents of mixed kinds and activates each in turn, rounds times.
double Switching(int n, int rounds, bool visible) {
  com::Object word = com::CreateObject("Word.Application");
  word.Let("Visible", visible);
  std::vector<com::Object> docs;
  const char* const types[] = {"CL", "AP", "CX", "CR"};
  for (int i = 0; i < n; ++i) {
    com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object props = doc.Get("CustomDocumentProperties").ToObject();
    switch (i % 3) {
      case 0:
        props.Call("Add", "KZM_Product_Code", false, 4, "VRAX");
        props.Call("Add", "KZM_Template_Menu_Type", false, 4, types[i % 4]);
        props.Call("Add", "KZM_Template_Version", false, 4, "2007");
        break;
      case 1:
        props.Call("Add", "KZM_Product_Code", false, 4, "TOVN");
        props.Call("Add", "KZM_Template_Version", false, 4, "2003");
        break;
      default:
        break;
    }
    docs.push_back(doc);
  }
  double t = WallSeconds([&] {
    for (int r = 0; r < rounds; ++r)
      for (const com::Object& doc : docs) doc.Call("Activate");
  });
  for (const com::Object& doc : docs) doc.Call("Close", 0);
  word.Call("Quit", 0);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 50;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
  ui::Application();
  e2e::Machine m;
  if (!m.prefix().runSetup(false)) return 1;
  double menus[2], alone[2];
  for (int visible = 0; visible < 2; ++visible) menus[visible] = Switching(n, rounds, visible);
  win::RegDeleteTree(win::HKEY_CURRENT_USER, office::ComAddInsKey(office::Host::Word) + "\\KZMMenu.dsrKZMMenuWord");
  for (int visible = 0; visible < 2; ++visible) alone[visible] = Switching(n, rounds, visible);
  for (int visible = 0; visible < 2; ++visible)
    std::printf("Word %s: %d activations of %d practice aids with the menu add-in %.3f s, without it %.3f s, ratio %.2f\n",
                visible ? "shown" : "hidden", n * rounds, n, menus[visible], alone[visible], menus[visible] / alone[visible]);
  return 0;
}
