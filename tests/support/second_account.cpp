#include "testing/second_account.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

std::string SecondAccount(uid_t* uid, gid_t* gid) {
  if (geteuid() != 0) return "the test does not run as root, so it cannot run a process as another account";
  const char* name = "kitrapeer";
  if (!getpwnam(name)) {
    pid_t pid = 0;
    char useradd[] = "useradd", sys[] = "--system", noHome[] = "--no-create-home";
    char* argv[] = {useradd, sys, noHome, const_cast<char*>(name), nullptr};
    int status = 0;
    if (posix_spawnp(&pid, "useradd", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid)
      return "useradd cannot be run";
  }
  struct passwd* pw = getpwnam(name);
  if (!pw) return "useradd did not make the account kitrapeer";
  *uid = pw->pw_uid;
  *gid = pw->pw_gid;
  return "";
}

}  // namespace testing_support
