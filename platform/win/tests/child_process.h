// Tests with several real processes: the test program starts copies of itself that serve
// commands (one line of tab-separated words in, one line out) until their input ends. A copy
// serves from the test environment's set-up, when the whole program is initialised, and never
// runs a test; its answers travel on descriptor 3.
//
//   const bool kServes = childproc::ServeIfChild("role", [](const Args& a) { ... });
//   childproc::Child c("role");  c.Call({"cmd", "arg"});
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace childproc {

using Args = std::vector<std::string>;
using Handler = std::function<std::string(const Args&)>;

inline std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

// Line breaks and tabs of an answer travel escaped.
inline std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

inline std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

class ServeEnvironment : public ::testing::Environment {
 public:
  explicit ServeEnvironment(Handler handler) : handler_(std::move(handler)) {}
  void SetUp() override {
    FILE* answers = fdopen(3, "w");
    std::string line;
    while (std::getline(std::cin, line)) {
      std::string answer = Escape(handler_(Split(line))) + "\n";
      std::fputs(answer.c_str(), answers);
      std::fflush(answers);
    }
    std::fflush(nullptr);
    _exit(0);
  }

 private:
  Handler handler_;
};

// In a copy started by Child(role): arranges for the commands to be served; false otherwise.
inline bool ServeIfChild(const char* role, Handler handler) {
  const char* r = std::getenv("KITRA_CHILD_ROLE");
  if (!r || std::strcmp(r, role) != 0) return false;
  ::testing::AddGlobalTestEnvironment(new ServeEnvironment(std::move(handler)));
  return true;
}

class Child {
 public:
  explicit Child(const char* role) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "KITRA_CHILD_ROLE=", 17) != 0) env.emplace_back(*e);
    env.push_back(std::string("KITRA_CHILD_ROLE=") + role);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    int rc = posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn");
    toChild_ = fdopen(in[1], "w");
    fromChild_ = fdopen(out[0], "r");
  }
  ~Child() {
    if (toChild_) std::fclose(toChild_);
    if (fromChild_) std::fclose(fromChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::string Call(const Args& args) {
    Send(args);
    return Receive();
  }

  // A command whose answer is read later (Receive), so that several copies work at once.
  void Send(const Args& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) line += (i ? "\t" : "") + args[i];
    line += '\n';
    std::fputs(line.c_str(), toChild_);
    std::fflush(toChild_);
  }
  // Whether the answer to a command sent is there to be read (Receive then does not wait).
  bool HasAnswer() {
    pollfd p{fileno(fromChild_), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  std::string Receive() {
    std::string answer;
    int c;
    while ((c = std::fgetc(fromChild_)) != EOF && c != '\n') answer += static_cast<char>(c);
    if (c == EOF) return "<child ended>";
    return Unescape(answer);
  }

  // Ends the process at once, as a crash would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* toChild_ = nullptr;
  FILE* fromChild_ = nullptr;
};

}  // namespace childproc
