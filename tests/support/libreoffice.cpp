#include "testing/libreoffice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

namespace {

std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv with stdout and stderr into outFile; the exit code, or -1 (not started, killed at the
// deadline, or ended by a signal).
int Run(std::vector<std::string> args, const std::string& outFile, int timeoutMs) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&io, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group: a kill takes its children
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0].c_str(), &io, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string FindSoffice() { return OnPath("soffice"); }

bool PeerRequired() {
  const char* ci = std::getenv("KITRA_CI");
  return ci && *ci && std::string(ci) != "0";
}

LibreOffice::LibreOffice(std::string profileRoot) : root_(std::move(profileRoot)) {
  if (root_.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "kitra-lo-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) root_ = tmpl;
    ownRoot_ = true;
  }
}

LibreOffice::~LibreOffice() {
  std::error_code ec;
  if (ownRoot_ && !root_.empty()) fs::remove_all(root_, ec);
}

std::string LibreOffice::OutputOf(const std::string& input, const std::string& format, const std::string& outDir) {
  std::string ext = format.substr(0, format.find(':'));
  return (fs::path(outDir) / fs::path(input).stem()).string() + "." + ext;
}

bool LibreOffice::Convert(const std::vector<std::string>& inputs, const std::string& format,
                          const std::string& outDir, int timeoutMs) {
  output_.clear();
  std::string soffice = FindSoffice();
  if (soffice.empty() || root_.empty()) {
    output_ = "soffice is not installed";
    return false;
  }
  fs::path profile = fs::path(root_) / ("profile-" + std::to_string(++runs_));
  std::error_code ec;
  fs::create_directories(profile, ec);
  fs::create_directories(outDir, ec);
  for (const std::string& in : inputs) fs::remove(OutputOf(in, format, outDir), ec);
  std::vector<std::string> args = {soffice,        "-env:UserInstallation=file://" + fs::absolute(profile).string(),
                                   "--headless",   "--norestore",
                                   "--nologo",     "--nolockcheck",
                                   "--convert-to", format,
                                   "--outdir",     outDir};
  args.insert(args.end(), inputs.begin(), inputs.end());
  std::string log = (profile / "soffice.log").string();
  int rc = Run(args, log, timeoutMs);
  output_ = ReadFile(log);
  if (rc != 0) {
    output_ += "\n(soffice ended with " + std::to_string(rc) + ")";
    return false;
  }
  for (const std::string& in : inputs)
    if (!fs::exists(OutputOf(in, format, outDir))) {
      output_ += "\n(no " + OutputOf(in, format, outDir) + ")";
      return false;
    }
  return true;
}

bool LibreOffice::SaveAgain(const std::string& file, const std::string& flat, const std::string& out) {
  fs::path work = fs::path(root_) / ("again-" + std::to_string(runs_ + 1));
  std::error_code ec;
  fs::create_directories(work / "in", ec);
  fs::path in = work / "in" / (fs::path(file).stem().string() + "." + flat);
  if (!fs::copy_file(file, in, fs::copy_options::overwrite_existing, ec)) {
    output_ = "cannot copy " + file;
    return false;
  }
  if (!Convert(in.string(), flat, (work / "out").string())) return false;
  return fs::copy_file(OutputOf(in.string(), flat, (work / "out").string()), out, fs::copy_options::overwrite_existing, ec);
}

std::string PdfText(const std::string& pdf) {
  std::string tool = OnPath("pdftotext");
  if (tool.empty()) return {};
  std::string out = pdf + ".txt";
  if (Run({tool, "-layout", pdf, out}, pdf + ".log", 120000) != 0) return {};
  return ReadFile(out);
}

}  // namespace testing_support
