// A second account of this machine, for tests where an account is the boundary.
#pragma once
#include <sys/types.h>

#include <string>

namespace testing_support {

// The account "kitrapeer", made with useradd when missing (the test must run as root). "" and its
// uid and gid, else the reason there cannot be one (a test skips with it).
std::string SecondAccount(uid_t* uid, gid_t* gid);

}  // namespace testing_support
