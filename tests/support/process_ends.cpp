#include "testing/process_ends.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "win/process.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

std::vector<Ended>& Record() {
  static std::vector<Ended> ended;
  return ended;
}

// a test may kill from a thread of its own
std::mutex g_expectedLock;
std::set<int>& Killed() {
  static std::set<int> pids;
  return pids;
}
std::set<int>& Read() {
  static std::set<int> pids;
  return pids;
}

// the sanitizer variables as they were before CollectReportsIn: set or not, and their values
std::vector<std::pair<std::string, std::optional<std::string>>>& Saved() {
  static std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  return saved;
}

const char* const kSanitizerVariables[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};

std::string NameOf(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

}  // namespace

void AdoptDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

const std::vector<Ended>& EndedDescendants() {
  while (true) {
    siginfo_t info{};
    // look first, so that the name of the ended process can still be read
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) break;
    Ended e;
    e.pid = info.si_pid;
    e.name = NameOf(e.pid);
    e.status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    waitpid(e.pid, nullptr, 0);
    Record().push_back(e);
  }
  return Record();
}

void ExpectKilled(int pid) {
  std::lock_guard<std::mutex> lock(g_expectedLock);
  Killed().insert(pid);
}

void ExpectEnd(int pid) {
  std::lock_guard<std::mutex> lock(g_expectedLock);
  Read().insert(pid);
}

void Kill(int pid) {
  ExpectKilled(pid);
  ::kill(pid, SIGKILL);
}

void CollectReportsIn(const std::string& folder) {
  for (const auto& [name, value] : Saved()) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  Saved().clear();
  if (folder.empty()) return;
  fs::create_directories(folder);
  for (const char* name : kSanitizerVariables) {
    const char* old = std::getenv(name);
    Saved().emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    // later options override earlier ones: the test's own options stay, the log goes to the folder;
    // its files are named <log path>.<program>.<pid>
    std::string options = old && *old ? std::string(old) + ":" : std::string();
    options += "log_path=" + folder + "/report:log_exe_name=1";
    if (std::string(name) == "UBSAN_OPTIONS") options += ":print_stacktrace=1";
    setenv(name, options.c_str(), 1);
  }
}

std::vector<Report> ReportsIn(const std::string& folder) {
  std::vector<Report> out;
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.emplace_back(entry.last_write_time(), entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& [time, path] : files) {
    // report.<program>.<pid>
    const std::string file = path.filename().string();
    const std::size_t first = file.find('.'), last = file.rfind('.');
    Report r;
    if (first != last) {
      r.name = file.substr(first + 1, last - first - 1);
      r.pid = std::atoi(file.c_str() + last + 1);
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    r.text = text.str();
    out.push_back(std::move(r));
  }
  return out;
}

ProcessEnds::ProcessEnds(const std::string& prefixDir) : reports_(prefixDir + "/sanitizer") {
  AdoptDescendants();
  firstEnded_ = EndedDescendants().size();
  CollectReportsIn(reports_);
}

ProcessEnds::~ProcessEnds() {
  Check();
  CollectReportsIn("");
}

void ProcessEnds::ExpectAbnormalEnd(const std::string& name, int status) { expected_.emplace_back(name, status); }

std::vector<std::string> ProcessEnds::Collect() const {
  std::vector<std::string> out;
  std::vector<std::pair<std::string, int>> excused = expected_;
  std::vector<std::pair<int, int>> seen;
  auto add = [&](const std::string& name, int pid, int status) {
    if (status == 0) return;
    // a program whose parent ended between recording and reaping it is reaped here too
    if (std::find(seen.begin(), seen.end(), std::pair(pid, status)) != seen.end()) return;
    seen.emplace_back(pid, status);
    {
      std::lock_guard<std::mutex> lock(g_expectedLock);
      if (Read().count(pid) || (status == 128 + SIGKILL && Killed().count(pid))) return;
    }
    if (auto e = std::find(excused.begin(), excused.end(), std::pair(name, status)); e != excused.end()) {
      excused.erase(e);
      return;
    }
    out.push_back(name + "[" + std::to_string(pid) + "]: " + std::to_string(status));
  };
  const std::vector<Ended>& ended = EndedDescendants();
  for (std::size_t i = firstEnded_; i < ended.size(); ++i) add(ended[i].name, ended[i].pid, ended[i].status);
  // the programs that processes of the test started and reaped themselves
  for (const win::AbnormalEnd& e : win::ReadAbnormalEnds()) add(e.name, e.pid, e.status);
  for (const Report& r : ReportsIn(reports_))
    out.push_back(r.name + "[" + std::to_string(r.pid) + "]: sanitizer report\n" + r.text);
  return out;
}

std::vector<std::string> ProcessEnds::Failures() {
  std::vector<std::string> out = Collect();
  for (const std::string& f : out)
    if (std::find(told_.begin(), told_.end(), f) == told_.end()) told_.push_back(f);
  return out;
}

void ProcessEnds::Check() {
  const bool inTest = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
  for (const std::string& f : Collect()) {
    if (std::find(told_.begin(), told_.end(), f) != told_.end()) continue;
    told_.push_back(f);
    if (inTest)
      ADD_FAILURE() << "a process of the test ended abnormally or was reported by a sanitizer: " << f;
    else
      std::cerr << "a process ended abnormally or was reported by a sanitizer: " << f << "\n";
  }
}

}  // namespace testing_support
