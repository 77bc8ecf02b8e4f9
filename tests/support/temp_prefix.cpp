#include "testing/temp_prefix.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "win/shell.h"

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

TempPrefix::TempPrefix(bool init) {
  if (const char* old = std::getenv("KITRA_PREFIX")) {
    hadOldPrefix_ = true;
    oldPrefix_ = old;
  }
  std::string tmpl = (fs::temp_directory_path() / "kitra-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  std::error_code ec;
  oldCwd_ = fs::current_path(ec).string();
  setenv("KITRA_PREFIX", dir_.c_str(), 1);
  setenv("KITRA_MSGBOX", "script", 1);
  if (const char* old = std::getenv("KITRA_SHELL_OPEN_LOG")) oldShellLog_ = old;
  setenv("KITRA_SHELL_OPEN_LOG", (dir_ + "/shell-open.log").c_str(), 1);
  if (init) win::InitMachine();
}

TempPrefix::~TempPrefix() {
  std::error_code ec;
  if (!oldCwd_.empty()) fs::current_path(oldCwd_, ec);
  fs::remove_all(dir_, ec);
  if (hadOldPrefix_)
    setenv("KITRA_PREFIX", oldPrefix_.c_str(), 1);
  else
    unsetenv("KITRA_PREFIX");
  if (!oldShellLog_.empty())
    setenv("KITRA_SHELL_OPEN_LOG", oldShellLog_.c_str(), 1);
  else
    unsetenv("KITRA_SHELL_OPEN_LOG");
}

std::string TempPrefix::host(const std::string& windowsPath) const {
  std::string p = windowsPath;
  if (p.size() >= 2 && (p[0] == 'C' || p[0] == 'c') && p[1] == ':') p = p.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (!p.empty() && p[0] == '/') p = p.substr(1);
  return dir_ + "/drive_c/" + p;
}

void TempPrefix::writeHostFile(const std::string& hostPath, const std::string& data) const {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary);
  out << data;
}

bool TempPrefix::runSetup(bool sample) const {
  std::string setup = BuildPath("tools/kitra-setup");
  std::string prefixArg = "--prefix", dir = dir_, sampleArg = "--sample";
  char* argv[] = {setup.data(), prefixArg.data(), dir.data(), sample ? sampleArg.data() : nullptr, nullptr};
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, setup.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  return waitpid(pid, &status, 0) == pid;
}

std::string BuildPath(const std::string& relative) { return std::string(KITRA_BUILD_DIR) + "/" + relative; }

}  // namespace testing_support
