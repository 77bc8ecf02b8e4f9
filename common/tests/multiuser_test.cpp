#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/win/tests/child_process.h"
#include "kzmcommon/multiuser.h"
#include "testing/second_account.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/locks.h"
#include "win/paths.h"
#include "testing/poll.h"

using testing_support::PollUntil;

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
  if (cmd == "lockoutloop") {
    // Lock-out attempts until the file a[2] names appears; the first one is marked by a[2] + ".go".
    int attempts = 0, taken = 0;
    for (; win::GetFileAttributes(text) == win::INVALID_FILE_ATTRIBUTES; ++attempts) {
      if (iLockOutUsers(f, "L", buffer, sizeof buffer) == 1) ++taken, iPermitUsers(f), UnlockUser(f);
      if (attempts == 0) win::WriteFileBytes(std::string(text) + ".go", "");
    }
    return std::to_string(attempts) + " " + std::to_string(taken);
  }
  if (cmd == "signinloop") {  // a[2] sign-ins and releases: the answers other than 1
    std::string refused;
    for (int i = std::atoi(text); i > 0; --i) {
      int r = iLockUser(f, buffer, sizeof buffer);
      if (r != 1) refused += std::to_string(r) + "|" + buffer + " ";
      UnlockUser(f);
    }
    return refused;
  }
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

// Whether a process waits for a lock at this offset of the host file (Linux lists waiters in
// /proc/locks as "->" lines with the file's device:inode and the range's start).
bool SomeoneWaitsFor(const char* path, std::int64_t offset) {
  struct stat st;
  if (stat(win::HostPath(path).c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " " + std::to_string(offset) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

win::HANDLE OpenShared(const char* path) {
  return win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                         win::OPEN_EXISTING);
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

// Another account of the firm makes the shared sign-in file a sparse terabyte: what each reader
// looks at stops at the file's limit, so a lock-out, a count and a sign-in cost what a full file
// costs.
TEST_F(MultiUserTest, AFileAnotherAccountMadeHugeIsReadNoFurtherThanItsLimit) {
  uid_t peer = 0;
  gid_t peerGroup = 0;
  if (std::string why = testing_support::SecondAccount(&peer, &peerGroup); !why.empty()) GTEST_SKIP() << why;
  std::string dir = (std::filesystem::temp_directory_path() / "kitra-firm-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  ASSERT_EQ(chown(dir.c_str(), 0, peerGroup), 0);
  ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
  const std::string host = dir + "/users.dat";
  const std::string users = win::WindowsPathOf(host);
  EXPECT_EQ(Call({"lock", users}), "1|");
  ASSERT_EQ(chown(host.c_str(), 0, peerGroup), 0);
  ASSERT_EQ(chmod(host.c_str(), 0664), 0);
  auto other = Spawn();
  EXPECT_EQ(other->Call({"lock", users}), "1|");
  pid_t pid = fork();
  if (pid == 0) _exit(setgid(peerGroup) == 0 && setuid(peer) == 0 && truncate(host.c_str(), 1LL << 40) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(std::filesystem::file_size(host), 1ull << 40);
  EXPECT_EQ(iCountUsers(users.c_str()), 2);
  EXPECT_EQ(Spawn()->Call({"count", users}), "2");
  EXPECT_EQ(Call({"lockout", users, "BACKUP by ME"}), "0|");  // the other is signed in
  EXPECT_EQ(other->Call({"unlock", users}), "1");
  EXPECT_EQ(Call({"lockout", users, "BACKUP by ME"}), "1|BACKUP by ME");
  EXPECT_EQ(iPermitUsers(users.c_str()), 1);
  EXPECT_EQ(UnlockUser(users.c_str()), 1);
  // the next sign-in finds it damaged and starts it again
  EXPECT_EQ(Call({"lock", users}), "1|");
  EXPECT_EQ(std::filesystem::file_size(host), 1024u);
  EXPECT_EQ(UnlockUser(users.c_str()), 1);
  std::filesystem::remove_all(dir);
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

// A lock-out attempt holds byte 0 while it looks for signed-in users. A sign-in that meets it then
// waits for the attempt's decision; it is refused only by a lock-out that is taken.
TEST_F(MultiUserTest, ASignInWaitsForALockOutAttemptToDecide) {
  auto signingIn = Spawn();
  EXPECT_EQ(Call({"lock", kUsers}), "1|");  // this process is signed in: the attempt will be refused
  win::HANDLE attempt = OpenShared(kUsers);
  ASSERT_TRUE(win::LockFileEx(attempt, win::LOCKFILE_EXCLUSIVE_LOCK, kzmcommon::kDecisionByte, 1));
  ASSERT_TRUE(win::LockFile(attempt, 0, 0, 1, 0));

  signingIn->Send({"lock", kUsers});
  ASSERT_TRUE(PollUntil([&] { return signingIn->HasAnswer() || SomeoneWaitsFor(kUsers, kzmcommon::kDecisionByte); }));
  const bool waited = !signingIn->HasAnswer();
  // The attempt finds a user signed in and gives byte 0 back.
  std::string whole(1024, '\0');
  win::DWORD got = 0;
  EXPECT_FALSE(win::ReadFile(attempt, whole.data(), 1024, &got));
  ASSERT_TRUE(win::UnlockFile(attempt, 0, 0, 1, 0));
  ASSERT_TRUE(win::UnlockFileEx(attempt, kzmcommon::kDecisionByte, 1));
  EXPECT_EQ(signingIn->Receive(), "1|");
  EXPECT_TRUE(waited) << "answered while the attempt had not decided";
  EXPECT_EQ(iCountUsers(kUsers), 2);

  // A lock-out that is taken still refuses, after the same wait.
  EXPECT_EQ(signingIn->Call({"unlock", kUsers}), "1");
  EXPECT_EQ(UnlockUser(kUsers), 1);
  auto locker = Spawn();
  ASSERT_TRUE(win::LockFileEx(attempt, win::LOCKFILE_EXCLUSIVE_LOCK, kzmcommon::kDecisionByte, 1));
  locker->Send({"lockout", kUsers, "BACKUP"});
  ASSERT_TRUE(PollUntil([&] { return locker->HasAnswer() || SomeoneWaitsFor(kUsers, kzmcommon::kDecisionByte); }));
  const bool lockerWaited = !locker->HasAnswer();
  ASSERT_TRUE(win::UnlockFileEx(attempt, kzmcommon::kDecisionByte, 1));
  EXPECT_EQ(locker->Receive(), "1|BACKUP");
  EXPECT_TRUE(lockerWaited) << "the lock-out did not wait for the attempt under way";
  EXPECT_EQ(signingIn->Call({"lock", kUsers}), "0|BACKUP");
  win::CloseHandle(attempt);
}

// Under load: lock-out attempts refused over and over (a user stays signed in) never refuse a
// sign-in.
TEST_F(MultiUserTest, RefusedLockOutAttemptsRefuseNoSignIn) {
  auto stays = Spawn(), locker = Spawn(), signer = Spawn();
  EXPECT_EQ(stays->Call({"lock", kUsers}), "1|");
  const char* stop = "C:\\data\\stop";
  locker->Send({"lockoutloop", kUsers, stop});
  ASSERT_TRUE(PollUntil([&] {
    return win::GetFileAttributes(std::string(stop) + ".go") != win::INVALID_FILE_ATTRIBUTES || locker->HasAnswer();
  }));
  EXPECT_EQ(signer->Call({"signinloop", kUsers, "400"}), "");
  ASSERT_TRUE(win::WriteFileBytes(stop, ""));
  std::string attempts = locker->Receive();
  EXPECT_NE(attempts.substr(0, 2), "0 ") << attempts;
  EXPECT_EQ(attempts.substr(attempts.find(' ')), " 0") << "a lock-out taken with a user signed in";
}

// First sign-ins at once: every caller gets a slot of its own, also when two of them append a
// slot record at the same offset.
TEST_F(MultiUserTest, SimultaneousFirstSignInsAllGetASlot) {
  // The loser of an append meets the winner's lock on the record it writes: it tries again.
  std::string header = std::string(1, '\x12') + std::string(511, '\0');
  ASSERT_TRUE(win::WriteFileBytes(kUsers, header));
  win::HANDLE winner = OpenShared(kUsers);
  ASSERT_TRUE(win::LockFile(winner, 512, 0, 1, 0));  // appended by another caller, not yet seen
  EXPECT_EQ(Call({"lock", kUsers}), "0|") << "100 attempts, each meeting the held slot";
  std::string slot = std::string(1, '\x03') + std::string(511, '\0');
  win::DWORD wrote = 0;
  ASSERT_EQ(win::SetFilePointer(winner, 512, win::FILE_BEGIN), 512);
  ASSERT_TRUE(win::WriteFile(winner, slot.data(), 512, &wrote));
  EXPECT_EQ(Call({"lock", kUsers}), "1|");
  EXPECT_EQ(Host(kUsers).size(), 1536u);
  EXPECT_EQ(iCountUsers(kUsers), 2);
  EXPECT_EQ(UnlockUser(kUsers), 1);
  win::CloseHandle(winner);
  ASSERT_TRUE(win::DeleteFile(kUsers));

  constexpr int kCallers = 40;
  std::vector<std::unique_ptr<childproc::Child>> callers;
  for (int i = 0; i < kCallers; ++i) callers.push_back(Spawn());
  for (auto& c : callers) c->Send({"lock", kUsers});
  for (int i = 0; i < kCallers; ++i) {
    EXPECT_EQ(callers[i]->Receive(), "1|") << "caller " << i;
    callers[i]->Call({"signin", kUsers, "U" + std::to_string(i)});
  }
  EXPECT_EQ(iCountUsers(kUsers), kCallers);
  ASSERT_TRUE(SignInUserReadInit(kUsers) == 0);
  auto reader = Spawn();
  std::set<std::string> texts;
  EXPECT_EQ(reader->Call({"lock", kUsers}), "1|");
  reader->Call({"signin", kUsers, "R"});
  EXPECT_EQ(reader->Call({"readinit", kUsers}), "1");
  for (std::string t; !(t = reader->Call({"readnext", kUsers})).empty();) texts.insert(t);
  EXPECT_EQ(texts.size(), static_cast<size_t>(kCallers) + 1) << "one slot each";
}
