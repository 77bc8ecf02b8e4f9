// A client of the Office hosts for the tests and the benchmark that need many clients at once.
//   burst_client <ProgID> <go file> <calls> [<folder> <documents>]
// Waits until the go file exists, creates the application, makes `calls` calls on it, saves
// `documents` new documents as <folder>\<pid>-<n>.doc (or .xls), then quits it. Exit code 0, or the
// number of the first error (mod 256, 255 when that is 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/apartment.h"
#include "com/com.h"
#include "vb/error.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string progId = argv[1], go = argv[2];
  const int calls = std::atoi(argv[3]);
  const std::string folder = argc > 5 ? argv[4] : "";
  const int documents = argc > 5 ? std::atoi(argv[5]) : 0;
  com::Application();
  // all clients start together, when the go file appears; none waits longer than two minutes
  for (int waited = 0; access(go.c_str(), F_OK) != 0; ++waited) {
    if (waited > 120000) return 3;
    usleep(1000);
  }
  try {
    com::Object app = com::CreateObject(progId);
    for (int i = 0; i < calls; ++i) app.Get("Name");
    const bool word = progId.rfind("Word", 0) == 0;
    com::Object docs = app.Get(word ? "Documents" : "Workbooks").ToObject();
    for (int i = 0; i < documents; ++i) {
      com::Object doc = docs.Call("Add").ToObject();
      doc.Call("SaveAs", folder + "\\" + std::to_string(getpid()) + "-" + std::to_string(i) + (word ? ".doc" : ".xls"));
      doc.Call("Close");
    }
    app.Call("Quit");
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "burst_client %d: %ld %s\n", static_cast<int>(getpid()), e.number(), e.description().c_str());
    const int code = static_cast<int>(e.number() % 256);
    return code == 0 ? 255 : code;
  }
  return 0;
}
