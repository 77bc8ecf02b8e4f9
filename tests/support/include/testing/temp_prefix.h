// A fresh machine prefix for one test: a temporary folder set as KITRA_PREFIX, scripted message
// boxes, the shell's "open" recorded in <folder>/shell-open.log (win::ReadShellOpenRequests reads
// it), removed again at the end.
#pragma once
#include <string>

namespace testing_support {

class TempPrefix {
 public:
  // init: also create the folders and registry values of a new machine (win::InitMachine).
  explicit TempPrefix(bool init = true);
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::string& dir() const { return dir_; }
  // Host path of a Windows path inside drive C: ("C:\x" -> <prefix>/drive_c/x), no lookup.
  std::string host(const std::string& windowsPath) const;
  // Writes a host file (folders created).
  void writeHostFile(const std::string& hostPath, const std::string& data) const;
  // Runs the built kitra-setup on this prefix (with --sample: the sample installation too) and
  // waits for it; false when it could not be run. A deliverable of another subsystem that is not
  // built makes kitra-setup report failure, which is not looked at.
  bool runSetup(bool sample) const;

 private:
  std::string dir_;
  std::string oldPrefix_;
  std::string oldCwd_;
  bool hadOldPrefix_ = false;
  std::string oldShellLog_;
};

// Host path of a built file under the build tree.
std::string BuildPath(const std::string& relative);

}  // namespace testing_support
