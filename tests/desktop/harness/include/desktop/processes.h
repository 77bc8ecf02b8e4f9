// Every process a desktop test starts, however deep (the launcher, the main application it starts
// through the broker, the Office hosts COM starts), and how each one ended: the machine makes the
// test program the reaper of its descendants (testing_support::ProcessEnds), so orphans are reported
// to it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "testing/process_ends.h"

namespace desktop {

using testing_support::AdoptDescendants;
using testing_support::Ended;
using testing_support::EndedDescendants;

// Starts a program (host path) with an argument vector, its standard output to a file when one is
// given; its pid.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& output = {});
// How a descendant ended, once it has (waits up to timeoutMs, serving the UI thread).
std::optional<Ended> WaitForEnd(int pid, int timeoutMs = 60000);

}  // namespace desktop
