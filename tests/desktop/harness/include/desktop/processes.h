// Every process a desktop test starts, however deep (the launcher, the main application it starts
// through the broker, the Office hosts COM starts), and how each one ended: the test program is made
// the reaper of its descendants, so orphans are reported to it.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Ended {
  int pid = 0;
  std::string name;  // the program's short name ("KZMKitra.exe")
  int status = 0;    // exit code, or 128 + signal
};

// Makes this process the reaper of its descendants; call before starting any.
void AdoptDescendants();
// Starts a program (host path) with an argument vector; its pid.
int Spawn(const std::string& program, const std::vector<std::string>& args);
// Reaps every descendant that has ended; all ended so far, in order.
const std::vector<Ended>& EndedDescendants();
// How a descendant ended, once it has (waits up to timeoutMs, serving the UI thread).
std::optional<Ended> WaitForEnd(int pid, int timeoutMs = 60000);

}  // namespace desktop
