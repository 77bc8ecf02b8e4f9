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
// Starts a program (host path) with an argument vector, its standard output to a file when one is
// given; its pid.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& output = {});
// Reaps every descendant that has ended; all ended so far, in order.
const std::vector<Ended>& EndedDescendants();
// How a descendant ended, once it has (waits up to timeoutMs, serving the UI thread).
std::optional<Ended> WaitForEnd(int pid, int timeoutMs = 60000);

// A sanitizer report of a descendant (builds with AddressSanitizer or UndefinedBehaviorSanitizer).
struct Report {
  int pid = 0;
  std::string name;  // the program's file name
  std::string text;
};
// Sends the sanitizer reports of the processes started from now on to files of a folder (the
// sanitizers' log path, set in this process's environment for its children), so that a report is
// seen however deep its process ran and whichever process reaped it. An empty folder restores the
// environment as it was.
void CollectReportsIn(const std::string& folder);
// The reports written into that folder so far, oldest first.
std::vector<Report> CollectedReports();

}  // namespace desktop
