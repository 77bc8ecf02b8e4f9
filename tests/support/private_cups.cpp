#include "testing/private_cups.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/poll.h"

extern char** environ;

namespace testing_support {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The folder cups-pdf puts a job of this account's in (its configuration's Out, ${HOME} the
// account's home folder from the account database, whatever HOME the test set).
std::string CupsPdfOut() {
  std::string out = "${HOME}/PDF";
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(conf, line);)
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  const struct passwd* pw = getpwuid(geteuid());
  if (std::size_t at = out.find("${HOME}"); at != std::string::npos) out.replace(at, 7, pw ? pw->pw_dir : "");
  return out;
}

}  // namespace

PrivateCups::PrivateCups() {
  if (access(kCupsd, X_OK) != 0 || access(kBackend, F_OK) != 0 || access(kPpd, R_OK) != 0) {
    why_ = "no CUPS scheduler with the cups-pdf backend here (apt-get install cups cups-client printer-driver-cups-pdf)";
    return;
  }
  if (geteuid() != 0) {
    why_ = "the test does not run as root, which a scheduler of its own with the cups-pdf backend needs";
    return;
  }
  char folder[] = "/tmp/kitra-cups-XXXXXX";
  if (!mkdtemp(folder)) {
    why_ = "no temporary folder for the scheduler";
    return;
  }
  dir_ = folder;
  chmod(dir_.c_str(), 0755);
  namespace fs = std::filesystem;
  for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log"}) fs::create_directories(dir_ + "/" + sub);
  const std::string socket = dir_ + "/cups.sock";
  Write(dir_ + "/etc/cupsd.conf",
        "Listen " + socket + "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
  Write(dir_ + "/etc/cups-files.conf",
        "ServerRoot " + dir_ + "/etc\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ + "/spool/tmp\nCacheDir " + dir_ +
            "/cache\nStateDir " + dir_ + "/state\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
            "/log/access_log\nPageLog " + dir_ + "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
  const std::string conf = dir_ + "/etc/cupsd.conf", files = dir_ + "/etc/cups-files.conf";
  std::vector<std::string> args = {kCupsd, "-f", "-c", conf, "-s", files};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir_ + "/log/cupsd.out";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawn(&pid_, kCupsd, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    why_ = "cupsd cannot be started";
    return;
  }
  if (const char* old = std::getenv("CUPS_SERVER")) {
    hadServer_ = true;
    oldServer_ = old;
  }
  setenv("CUPS_SERVER", socket.c_str(), 1);
  // ready once it answers on its socket
  if (!PollUntil([&] {
        std::string said;
        return Run({"lpstat", "-r"}, &said) == 0 && said.find("is running") != std::string::npos;
      }, 30000)) {
    why_ = "the scheduler started here does not answer (see " + dir_ + "/log)";
    return;
  }
  if (Run({"lpadmin", "-p", queue(), "-v", "cups-pdf:/", "-E", "-P", kPpd}) != 0) {
    why_ = "lpadmin cannot add the cups-pdf queue";
    return;
  }
  out_ = CupsPdfOut();
  started_ = std::filesystem::file_time_type::clock::now().time_since_epoch().count();
}

std::vector<std::string> PrivateCups::PrintedPdfs() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(out_, ec))
    if (e.path().extension() == ".pdf" && e.last_write_time(ec).time_since_epoch().count() >= started_)
      out.push_back(e.path().string());
  return out;
}

PrivateCups::~PrivateCups() {
  Kill();
  if (hadServer_)
    setenv("CUPS_SERVER", oldServer_.c_str(), 1);
  else if (!dir_.empty())
    unsetenv("CUPS_SERVER");
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

int PrivateCups::Run(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string capture = dir_ + "/log/run.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (out) {
    std::ifstream in(capture);
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PrivateCups::Refuse(bool refuse) {
  return pid_ > 0 && Run({refuse ? "cupsreject" : "cupsaccept", queue()}) == 0;
}

std::vector<std::string> PrivateCups::Receiving() const {
  // a request's body goes to "<spool>/<8 hex digits>" until the request is done
  std::vector<std::string> out;
  if (DIR* d = opendir((dir_ + "/spool").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() == 8 && name.find_first_not_of("0123456789abcdef") == std::string::npos) out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

std::vector<int> PrivateCups::Jobs() const {
  // as the scheduler lists them, done or not ("PDF-3  root  1024  <date>")
  std::vector<int> out;
  std::string listing;
  if (pid_ <= 0 || Run({"lpstat", "-W", "all", "-o", queue()}, &listing) != 0) return out;
  std::istringstream lines(listing);
  const std::string prefix = queue() + "-";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(std::atoi(line.c_str() + prefix.size()));
  return out;
}

void PrivateCups::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testing_support
