#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/win/tests/child_process.h"
#include "kzmcommon/multiuser.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/locks.h"
#include "win/paths.h"

using testing_support::TempPrefix;

namespace {

const char* const kUsers = "C:\\data\\USERS.LCK";
const char* const kTrans = "C:\\data\\TRANS.LCK";

// "result|buffer" of the exports, for the parent and for copies of this program.
std::string Call(const childproc::Args& a) {
  char buffer[512] = "untouched";
  const char* f = a.size() > 1 ? a[1].c_str() : "";
  const char* text = a.size() > 2 ? a[2].c_str() : "";
  const std::string& cmd = a[0];
  auto with = [&](int r) { return std::to_string(r) + "|" + buffer; };
  if (cmd == "lock") return with(iLockUser(f, buffer, sizeof buffer));
  if (cmd == "lockout") return with(iLockOutUsers(f, text, buffer, sizeof buffer));
  if (cmd == "count") return std::to_string(iCountUsers(f));
  if (cmd == "signin") return SignInUser(f, text), "";
  if (cmd == "readinit") return std::to_string(SignInUserReadInit(f));
  if (cmd == "readnext") return SignInUserReadNext(f, buffer, sizeof buffer), std::string(buffer);
  if (cmd == "permit") return std::to_string(iPermitUsers(f));
  if (cmd == "unlock") return std::to_string(UnlockUser(f));
  if (cmd == "teston") return std::to_string(TestMultiUserOn(f));
  if (cmd == "begin") return with(iBeginTrans(f, text, buffer, sizeof buffer));
  if (cmd == "intrans") return with(iIsInTrans(f, buffer, sizeof buffer));
  if (cmd == "end") return std::to_string(iEndTrans(f));
  if (cmd == "v7") return std::to_string(iIsVersion7AtLoginPrompt(f));
  return "?";
}

const bool kServes = childproc::ServeIfChild("multiuser", Call);

// The file's bytes as the host sees them (its reads are not hindered by the locks).
std::string Host(const char* path) {
  std::ifstream in(win::HostPath(path), std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sign-in texts this process lists.
std::vector<std::string> SignedIn(const char* file) {
  std::vector<std::string> out;
  if (!SignInUserReadInit(file)) return out;
  for (;;) {
    std::string t = Call({"readnext", file});
    if (t.empty()) return out;
    out.push_back(t);
  }
}

}  // namespace

class MultiUserTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win::CreateDirectory("C:\\data")); }
  void TearDown() override {
    UnlockUser(kUsers);
    iEndTrans(kTrans);
    UnlockUser(kTrans);
  }
  std::unique_ptr<childproc::Child> Spawn() { return std::make_unique<childproc::Child>("multiuser"); }
  TempPrefix prefix;
};

TEST_F(MultiUserTest, FirstSignInCreatesTheFile) {
  EXPECT_EQ(iCountUsers(kUsers), 0);  // missing
  EXPECT_EQ(Call({"lock", kUsers}), "1|");
  std::string data = Host(kUsers);
  ASSERT_EQ(data.size(), 1024u);
  EXPECT_EQ(data[0], '\x12');
  EXPECT_EQ(data[512], '\x03');
  EXPECT_EQ(data.find_first_not_of('\0', 1), 512u);
  EXPECT_EQ(data.find_first_not_of('\0', 513), std::string::npos);
  EXPECT_EQ(Call({"lock", kUsers}), "1|");  // already held
  EXPECT_EQ(iCountUsers(kUsers), 1);

  SignInUser(kUsers, std::string(600, 'n').c_str());
  data = Host(kUsers);
  EXPECT_EQ(data.substr(513, 511), std::string(510, 'n') + '\0');  // 510 characters kept
  SignInUser(kUsers, "ANN at DESK1");
  EXPECT_EQ(SignedIn(kUsers), std::vector<std::string>{"ANN at DESK1"});

  EXPECT_EQ(Call({"readnext", kUsers}), "");  // stays at the end until the next init
  EXPECT_EQ(UnlockUser(kUsers), 1);
  EXPECT_EQ(UnlockUser(kUsers), 0);
  EXPECT_EQ(Call({"readnext", kUsers}), "");
  EXPECT_EQ(SignInUserReadInit(kUsers), 0);
  EXPECT_EQ(iCountUsers(kUsers), 0);
  EXPECT_EQ(Host(kUsers).substr(513, 12), "ANN at DESK1");  // the text stays behind
}

TEST_F(MultiUserTest, SeveralProcessesSignInAndCount) {
  auto a = Spawn(), b = Spawn(), c = Spawn();
  EXPECT_EQ(a->Call({"lock", kUsers}), "1|");
  EXPECT_EQ(b->Call({"lock", kUsers}), "1|");
  a->Call({"signin", kUsers, "A"});
  b->Call({"signin", kUsers, "B"});
  EXPECT_EQ(c->Call({"count", kUsers}), "2");  // not signed in: only the others
  EXPECT_EQ(Call({"lock", kUsers}), "1|");
  SignInUser(kUsers, "ME");
  EXPECT_EQ(iCountUsers(kUsers), 3);  // itself and the others
  EXPECT_EQ(a->Call({"count", kUsers}), "3");
  EXPECT_EQ(SignedIn(kUsers), (std::vector<std::string>{"A", "B", "ME"}));

  // The lowest free slot is taken and the file does not grow.
  EXPECT_EQ(b->Call({"unlock", kUsers}), "1");
  EXPECT_EQ(Host(kUsers).size(), 2048u);
  EXPECT_EQ(c->Call({"lock", kUsers}), "1|");
  c->Call({"signin", kUsers, "C"});
  EXPECT_EQ(Host(kUsers).size(), 2048u);
  EXPECT_EQ(SignedIn(kUsers), (std::vector<std::string>{"A", "C", "ME"}));

  // A process that dies keeps no slot.
  a->Kill();
  EXPECT_EQ(iCountUsers(kUsers), 2);
  EXPECT_EQ(SignedIn(kUsers), (std::vector<std::string>{"C", "ME"}));
  auto d = Spawn();
  EXPECT_EQ(d->Call({"lock", kUsers}), "1|");
  d->Call({"signin", kUsers, "D"});
  EXPECT_EQ(SignedIn(kUsers), (std::vector<std::string>{"D", "C", "ME"}));  // slot 1 again
}

TEST_F(MultiUserTest, LockOut) {
  auto other = Spawn(), third = Spawn();
  // Another user signed in: no lock-out, and the caller is not signed in afterwards.
  EXPECT_EQ(other->Call({"lock", kUsers}), "1|");
  EXPECT_EQ(Call({"lockout", kUsers, "BACKUP by ME"}), "0|");
  EXPECT_EQ(third->Call({"count", kUsers}), "1");
  EXPECT_EQ(iPermitUsers(kUsers), 0);  // no object
  EXPECT_EQ(other->Call({"unlock", kUsers}), "1");

  // Alone: the lock-out is taken; nobody else signs in, and they are told who locked them out.
  EXPECT_EQ(Call({"lockout", kUsers, "BACKUP by ME"}), "1|BACKUP by ME");
  EXPECT_EQ(Host(kUsers)[0], '\x17');
  EXPECT_EQ(Call({"lockout", kUsers, "again"}), "1|BACKUP by ME");  // already held
  EXPECT_EQ(Call({"lock", kUsers}), "0|BACKUP by ME");                // also for the holder itself
  EXPECT_EQ(other->Call({"lock", kUsers}), "0|BACKUP by ME");
  EXPECT_EQ(other->Call({"lockout", kUsers, "X"}), "0|BACKUP by ME");
  EXPECT_EQ(third->Call({"count", kUsers}), "1");  // the holder's slot; the lock-out itself is not counted
  EXPECT_EQ(iCountUsers(kUsers), 1);

  EXPECT_EQ(iPermitUsers(kUsers), 1);
  EXPECT_EQ(Host(kUsers)[0], '\x12');
  EXPECT_EQ(Host(kUsers).substr(1, 12), "BACKUP by ME");  // the text stays in the header
  EXPECT_EQ(iPermitUsers(kUsers), 1);
  EXPECT_EQ(other->Call({"lock", kUsers}), "1|");
  EXPECT_EQ(other->Call({"unlock", kUsers}), "1");

  // A lock-out holder that dies leaves a stale mark that blocks nobody; test mode reports it.
  EXPECT_EQ(UnlockUser(kUsers), 1);
  EXPECT_EQ(other->Call({"lockout", kUsers, "OTHER"}), "1|OTHER");
  other->Kill();
  EXPECT_EQ(Host(kUsers)[0], '\x17');
  EXPECT_EQ(third->Call({"lock", kUsers}), "1|");
  EXPECT_EQ(third->Call({"unlock", kUsers}), "1");
  EXPECT_EQ(Call({"lock", kUsers}), "1|");
  EXPECT_EQ(TestMultiUserOn(kUsers), 1);
  EXPECT_EQ(Call({"lockout", kUsers, "TEST"}), "-32766|TEST");
  EXPECT_EQ(third->Call({"lock", kUsers}), "0|TEST");  // the listed object keeps it
  EXPECT_EQ(TestMultiUserOff(kUsers), 1);
  EXPECT_EQ(TestMultiUserOn("C:\\data\\other.lck"), 0);
}

TEST_F(MultiUserTest, DamagedAndFullFiles) {
  struct Case {
    std::string bytes;
  } damaged[] = {{std::string(700, '\x12')}, {std::string(1024, '\0')}, {std::string(51712, '\x12')}};
  for (const Case& c : damaged) {
    ASSERT_TRUE(win::WriteFileBytes(kUsers, c.bytes));
    EXPECT_EQ(Call({"lock", kUsers}), "1|");
    EXPECT_EQ(Host(kUsers).size(), 1024u);
    EXPECT_EQ(Host(kUsers)[0], '\x12');
    EXPECT_EQ(UnlockUser(kUsers), 1);
  }
  EXPECT_EQ(iCountUsers("C:\\data\\missing.lck"), 0);
  ASSERT_TRUE(win::WriteFileBytes(kUsers, std::string(1, '\x12') + std::string(1000, '\0')));
  EXPECT_EQ(iCountUsers(kUsers), 0);  // shorter than two records

  // A full file (99 slots, all held by other handles) refuses a further sign-in and does not grow.
  std::string full = std::string(1, '\x12') + std::string(511, '\0');
  for (int i = 1; i < 100; ++i) full += std::string(1, '\x03') + std::string(511, '\0');
  ASSERT_TRUE(win::WriteFileBytes(kUsers, full));
  std::vector<win::HANDLE> holders;
  for (int i = 1; i < 100; ++i) {
    win::HANDLE h = win::CreateFile(kUsers, win::GENERIC_READ | win::GENERIC_WRITE,
                                    win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING);
    ASSERT_TRUE(win::LockFile(h, static_cast<win::DWORD>(i * 512), 0, 1, 0));
    holders.push_back(h);
  }
  EXPECT_EQ(iCountUsers(kUsers), 99);
  EXPECT_EQ(Call({"lock", kUsers}), "0|");
  EXPECT_EQ(Host(kUsers).size(), 51200u);
  win::CloseHandle(holders[41]);
  EXPECT_EQ(Call({"lock", kUsers}), "1|");
  EXPECT_EQ(iCountUsers(kUsers), 99);
  for (size_t i = 0; i < holders.size(); ++i)
    if (i != 41) win::CloseHandle(holders[i]);
}

TEST_F(MultiUserTest, TransactionFile) {
  auto other = Spawn();
  EXPECT_EQ(Call({"intrans", kTrans}), "0|");  // missing
  EXPECT_EQ(iIsVersion7AtLoginPrompt(kTrans), 0);
  EXPECT_EQ(Call({"begin", kTrans, "POSTING by ANN"}), "1|POSTING by ANN");
  EXPECT_EQ(Call({"begin", kTrans, "SECOND"}), "1|");  // held already: nothing written
  EXPECT_EQ(Host(kTrans).substr(0, 14), "POSTING by ANN");
  EXPECT_EQ(Host(kTrans).size(), 511u);
  EXPECT_EQ(Call({"intrans", kTrans}), "1|POSTING by ANN");

  EXPECT_EQ(other->Call({"begin", kTrans, "BOB"}), "-32|POSTING by ANN");
  EXPECT_EQ(other->Call({"intrans", kTrans}), "1|POSTING by ANN");
  EXPECT_EQ(other->Call({"v7", kTrans}), "1");
  EXPECT_EQ(other->Call({"end", kTrans}), "0");  // it does not hold it

  EXPECT_EQ(iEndTrans(kTrans), 1);
  EXPECT_EQ(iEndTrans(kTrans), 0);
  EXPECT_EQ(other->Call({"intrans", kTrans}), "0|");
  EXPECT_EQ(other->Call({"v7", kTrans}), "0");
  EXPECT_EQ(other->Call({"begin", kTrans, "BOB"}), "1|BOB");
  EXPECT_EQ(Call({"intrans", kTrans}), "1|BOB");
  other->Kill();  // the holder dies: the file is free again
  EXPECT_EQ(Call({"intrans", kTrans}), "0|");
  EXPECT_EQ(Call({"begin", kTrans, "ANN"}), "1|ANN");
}
