// The restart race of activation as a timed tool run: clients that release the last object of a
// server (which then ends) and at once create the class again, two clients side by side, for a
// multiple-use class and for a single-use class whose server lives as an Office host does. Prints,
// per class, the creations that failed (429), the new objects whose first call failed (462), how
// often a client met another server than at its creation before, and the wall time per creation.
//   com_restart_race [creations per class, default 5000] [ProgID ...: the classes, default both]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "testing/timed_run.h"
#include "ui/app.h"

int main(int argc, char** argv) {
  const int creations = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5000;
  ui::Application();
  e2e::Machine m;
  const std::string server = testing_support::BuildPath("platform/com/com_test_server");
  if (m.Run(server, {"--register"}) != 0) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  int failed = 0;
  std::vector<std::string> classes(argv + std::min(argc, 2), argv + argc);
  if (classes.empty()) classes = {"KitraTest.Multi", "KitraTest.Host"};
  for (const std::string& cls : classes) {
    const char* progId = cls.c_str();
    std::vector<std::string> files;
    const double seconds = testing_support::WallSeconds([&] {
      std::vector<e2e::Process> clients;
      for (int i = 0; i < 2; ++i) {
        files.push_back(m.dir() + "/" + progId + std::to_string(i));
        clients.push_back(m.Start(server, {"--churn", progId, std::to_string(creations / 2), files.back()}));
      }
      for (e2e::Process& c : clients) c.WaitForExit(24 * 3600 * 1000);
    });
    int refused = 0, lost = 0, servers = 0;
    for (const std::string& f : files) {
      int r = -1, l = -1, s = -1;
      std::ifstream(f) >> r >> l >> s;
      if (r < 0 || l < 0 || s < 0) {
        std::fprintf(stderr, "a client of %s gave no counts\n", progId);
        return 1;
      }
      refused += r;
      lost += l;
      servers += s;
    }
    failed += refused + lost;
    std::printf("%-16s %6d creations  %4d x 429  %4d x 462  %6d server changes met  %7.1f ms per creation\n", progId,
                creations / 2 * 2, refused, lost, servers, seconds * 1000 / (creations / 2 * 2));
  }
  return failed == 0 ? 0 : 1;
}
