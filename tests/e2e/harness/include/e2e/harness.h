// Whole-suite tests with real processes: a private session bus, a fresh machine prefix, programs
// started as child processes, the message-box transcript and the window directory.
//
//   e2e::Machine m;                                   // fresh prefix + private bus
//   m.Install(testing_support::BuildPath("broker/Kitra"), "C:\\Program Files\\KZM\\Kitra.exe");
//   ASSERT_EQ(0, m.Run("C:\\Program Files\\KZM\\Kitra.exe", {"/Regserver"}));
//   e2e::Process p = m.Start("C:\\...\\Arborix.exe", {"/c:KZM"});
//   ASSERT_TRUE(e2e::WaitForWindow(std::nullopt, "KZM's Kitra"));
//   auto boxes = m.Transcript();
//
// The machine's end fails the running test with every process of the test that ended with a signal
// or a non-zero code, however deep it ran (programs COM started included), and with every sanitizer
// report of one, except the ends the test causes on purpose (Process::Kill, e2e::Kill,
// Machine::EndPrograms, Machine::ExpectAbnormalEnd) and those whose exit code it reads
// (Process::ExitCode, Machine::Run).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/process_ends.h"
#include "testing/temp_prefix.h"
#include "ui/windows.h"
#include "win/msgbox.h"

namespace e2e {

// The test program's private dbus-daemon, started on first call (one per test program) and ended
// when the program ends; DBUS_SESSION_BUS_ADDRESS points at it for this process and its children.
const std::string& PrivateBus();

// A child process started with an argument vector (no shell). The destructor kills it when it still
// runs.
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();
  // program: a host path or a Windows path of the prefix.
  static Process Start(const std::string& program, const std::vector<std::string>& args);
  int pid() const { return pid_; }
  bool Running();
  // Waits (serving the UI thread) up to timeoutMs; true when the process has ended.
  bool WaitForExit(int timeoutMs = 60000);
  // How it ended (exit code, or 128 + signal; -1 while it runs): read by the test, that end fails no
  // check of the machine.
  [[nodiscard]] int ExitCode() const;
  void Kill();  // SIGKILL and reap; an end on purpose

 private:
  int pid_ = 0;
  int exitCode_ = -1;
  bool reaped_ = false;
  std::size_t firstEnded_ = 0;  // testing_support::EndedDescendants() when it started
};

// A fresh machine prefix on the private bus; scripted message boxes.
class Machine {
 public:
  Machine();
  // Ends what of the prefix still runs (EndPrograms); then the failures of its processes that
  // Failures did not return fail the running test.
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  const std::string& dir() const { return prefix_.dir(); }
  testing_support::TempPrefix& prefix() { return prefix_; }
  // Copies a built file into the prefix under a Windows path (folders created, executable bit kept).
  std::string Install(const std::string& builtHostPath, const std::string& windowsPath);
  Process Start(const std::string& program, const std::vector<std::string>& args = {});
  // Runs a program to its end; its exit code, or -1 when it did not end within timeoutMs (then killed).
  [[nodiscard]] int Run(const std::string& program, const std::vector<std::string>& args = {}, int timeoutMs = 120000);
  std::vector<win::MsgBoxRecord> Transcript() const { return win::ReadMsgBoxTranscript(); }

  // An end the test causes on purpose of a program of the prefix (its name as the system lists it,
  // "WINWORD.EXE"), with that status; each call excuses one.
  void ExpectAbnormalEnd(const std::string& name, int status = 128 + SIGKILL) { ends_.ExpectAbnormalEnd(name, status); }
  // The processes of the test that ended abnormally so far and their sanitizer reports, as
  // "name[pid]: status" and "name[pid]: sanitizer report" lines (testing_support::ProcessEnds); those
  // returned no longer fail the test at the machine's end.
  std::vector<std::string> Failures() { return ends_.Failures(); }
  // Kills every process of the prefix that still runs (its program in the prefix or KITRA_PREFIX set
  // to it), on purpose, and waits for their ends.
  void EndPrograms();

 private:
  testing_support::TempPrefix prefix_;
  testing_support::ProcessEnds ends_;
};

// Kills a process of the test on purpose (SIGKILL): its end fails no check. It is not waited for.
using testing_support::Kill;

// Pumps the UI thread until cond() holds or timeoutMs passed; returns cond().
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 60000);
// A top-level window of any process (caption exact); 0 when none appears within timeoutMs.
ui::HWND WaitForWindow(std::optional<std::string> className, const std::string& caption, int timeoutMs = 60000);
// Whether a process (any, not only children) runs.
bool ProcessAlive(int pid);
// The running processes of a program file (host path), any parent: programs COM started included.
std::vector<int> PidsOf(const std::string& hostPath);

}  // namespace e2e
