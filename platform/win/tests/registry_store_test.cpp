// The registry store across processes and names: what one process changes another sees at its next
// call (the store's read cache never hides a change), a held database lock ends a call with the
// store's error instead of waiting on, and names compare ignoring case for every letter.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "testing/temp_prefix.h"
#include "win/casefold.h"
#include "win/registry.h"

using namespace win;

namespace {

std::vector<std::string> EnumKeys(HKEY k) {
  std::vector<std::string> out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name;
    if (RegEnumKeyEx(k, i, name, &cch) != ERROR_SUCCESS) break;
    out.emplace_back(name, cch);
  }
  return out;
}

std::string Read(HKEY root, const std::string& key, const std::string& name) {
  std::string v;
  return RegReadString(root, key, name, &v) ? v : "<missing>";
}

// Copies of this program that use the store: "open" reads and writes once; "read STOPFILE" reads
// until the file exists and answers how often it read.
const bool kServes = childproc::ServeIfChild("store", [](const childproc::Args& a) -> std::string {
  if (a[0] == "open")
    return Read(HKEY_CURRENT_USER, "Software\\Busy", "v") != "<missing>" &&
                   RegWriteString(HKEY_CURRENT_USER, "Software\\Busy", "v", std::to_string(getpid())) == ERROR_SUCCESS
               ? "ok"
               : "failed";
  if (a[0] == "read" && a.size() == 2) {
    long reads = 0;
    for (; !std::filesystem::exists(a[1]); ++reads)
      if (Read(HKEY_CURRENT_USER, "Software\\Busy", "v") == "<missing>") return "missing";
    return std::to_string(reads);
  }
  return "unknown command";
});

// Runs fn in a forked child; its exit status (0 when fn returns true).
int InChild(const std::function<bool()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn() ? 0 : 1);
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RegistryStoreProcesses, ChangesOfAnotherProcessAreSeenAtTheNextCall) {
  testing_support::TempPrefix prefix(false);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Seen\\B", "v", "one"), ERROR_SUCCESS);
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Seen", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  // This process has read everything once (and so holds it in its cache).
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Read(k, "B", "v"), "one");
  EXPECT_FALSE(RegKeyExists(k, "A"));

  ASSERT_EQ(InChild([] {
              return RegWriteString(HKEY_CURRENT_USER, "Software\\Seen\\A", "v", "new") == ERROR_SUCCESS &&
                     RegWriteString(HKEY_CURRENT_USER, "Software\\Seen\\B", "v", "two") == ERROR_SUCCESS &&
                     RegWriteString(HKEY_CURRENT_USER, "Software\\Seen\\C", "", "") == ERROR_SUCCESS;
            }),
            0);
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Read(k, "B", "v"), "two");
  EXPECT_EQ(Read(k, "A", "v"), "new");

  ASSERT_EQ(InChild([] { return RegDeleteTree(HKEY_CURRENT_USER, "Software\\Seen\\B") == ERROR_SUCCESS; }), 0);
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Read(k, "B", "v"), "<missing>");

  // The key of an open handle deleted by another process.
  ASSERT_EQ(InChild([] { return RegDeleteTree(HKEY_CURRENT_USER, "Software\\Seen") == ERROR_SUCCESS; }), 0);
  char name[64];
  DWORD cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch), ERROR_KEY_DELETED);
  RegCloseKey(k);
}

// While a process has the store open, it holds SQLite's lock on the WAL index (<store>-shm): without
// it, the next process to open the store would take itself for the first and rebuild the index
// under the one using it.
TEST(RegistryStoreProcesses, AnOpenStoreKeepsItsLockOnTheWalIndex) {
  testing_support::TempPrefix prefix(false);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Held", "v", "1"), ERROR_SUCCESS);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Held", "v"), "1");
  std::string shm = RegistryStorePath() + "-shm";
  EXPECT_EQ(InChild([&] {
              int fd = open(shm.c_str(), O_RDWR);
              if (fd < 0) return false;
              // The lock bytes of the index (after its 120 bytes of header): someone holds one.
              struct flock probe {};
              probe.l_type = F_WRLCK;
              probe.l_whence = SEEK_SET;
              probe.l_start = 120;
              probe.l_len = 16;
              bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
              close(fd);
              return held;
            }),
            0);
}

// Two processes add keys and enumerate them while a third reads their progress: each sees its own
// key at once, the reader never sees a counter go back, and at the end every key is there.
TEST(RegistryStoreProcesses, WritersEnumeratingWhileAReaderReads) {
  testing_support::TempPrefix prefix(false);
  constexpr int kSteps = 60;
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Mp", "w0", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Mp", "w1", 0), ERROR_SUCCESS);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HKEY parent = 0;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mp", 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS) _exit(2);
      for (int i = 1; i <= kSteps; ++i) {
        std::string key = "k" + std::to_string(w) + "_" + std::to_string(i);
        HKEY sub = 0;
        if (RegCreateKeyEx(parent, key, 0, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS) _exit(3);
        RegCloseKey(sub);
        bool found = false;
        for (const auto& n : EnumKeys(parent)) found = found || n == key;
        if (!found) _exit(4);
        if (RegWriteDword(parent, "", "w" + std::to_string(w), static_cast<DWORD>(i)) != ERROR_SUCCESS) _exit(5);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  DWORD last[2] = {0, 0};
  while (last[0] < kSteps || last[1] < kSteps) {
    for (int w = 0; w < 2; ++w) {
      DWORD v = 0;
      ASSERT_TRUE(RegReadDword(HKEY_CURRENT_USER, "Software\\Mp", "w" + std::to_string(w), &v));
      ASSERT_GE(v, last[w]);
      // The keys up to the counter are there when the counter is.
      if (v > last[w]) {
        ASSERT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Mp\\k" + std::to_string(w) + "_" + std::to_string(v)));
      }
      last[w] = v;
    }
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Mp").size(), 2u * kSteps);
}

// Another process holds the store's write lock: a write fails with the store's write error within
// its bound (reads go on meanwhile), and succeeds once the lock is gone.
TEST(RegistryStoreProcesses, AHeldLockEndsAWriteWithTheWriteError) {
  setenv("KITRA_REGISTRY_WAIT_MS", "200", 1);
  testing_support::TempPrefix prefix(false);  // the store opens anew, with the bound above
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Lock", "v", "before"), ERROR_SUCCESS);
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  std::string path = RegistryStorePath();
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    sqlite3* db = nullptr;
    char c = 0;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(1);
    if (write(locked[1], "x", 1) != 1 || read(release[0], &c, 1) != 1) _exit(1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Lock", "v", "during"), ERROR_CANTWRITE);
  HKEY k = 0;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Lock\\New", 0, KEY_ALL_ACCESS, &k), ERROR_CANTWRITE);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Lock", "v"), "before");
  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Lock", "v", "after"), ERROR_SUCCESS);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Lock", "v"), "after");
  unsetenv("KITRA_REGISTRY_WAIT_MS");
}

// Processes that open the store while others read it. The first process to open a store resets
// its shared index; every other process that has the store open must keep it from taking itself
// for the first, or the readers meet a truncated index (SIGBUS).
TEST(RegistryStoreProcesses, ProcessesOpeningTheStoreWhileOthersReadIt) {
  testing_support::TempPrefix prefix(false);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Busy", "v", "first"), ERROR_SUCCESS);
  const std::string stop = prefix.dir() + "/stop";
  std::vector<std::unique_ptr<childproc::Child>> readers;
  for (int i = 0; i < 4; ++i) {
    readers.push_back(std::make_unique<childproc::Child>("store"));
    readers.back()->Send({"read", stop});
  }
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    childproc::Child opener("store");
    EXPECT_EQ("ok", opener.Call({"open"}));
  }
  std::ofstream(stop).put('1');
  for (auto& r : readers) {
    const std::string answer = r->Receive();
    EXPECT_GT(std::atol(answer.c_str()), 0) << answer;
  }
}

// A read that the cache answers only in part (the parent cached, the key itself not yet; or the key
// found before, its values or sub-keys not yet read): the answer is the store's, and asked again (now
// from the cache alone) it stays the same.
struct PartlyCachedCase {
  const char* name;
  std::function<std::string()> read;
  std::string expected;
};

void PrintTo(const PartlyCachedCase& c, std::ostream* os) { *os << c.name; }

class RegistryPartlyCached : public ::testing::TestWithParam<PartlyCachedCase> {};

TEST_P(RegistryPartlyCached, AnswersAsTheStoreAndKeepsAnsweringSo) {
  testing_support::TempPrefix prefix(false);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Part\\A", "x", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Part\\B\\Deep", "y", "2"), ERROR_SUCCESS);
  ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Part\\A", "x"), "1");
  for (int round = 0; round < 2; ++round) EXPECT_EQ(GetParam().read(), GetParam().expected) << "round " << round;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryPartlyCached,
    ::testing::Values(
        PartlyCachedCase{"value", [] { return Read(HKEY_CURRENT_USER, "Software\\Part\\B\\Deep", "y"); }, "2"},
        PartlyCachedCase{"missing_value", [] { return Read(HKEY_CURRENT_USER, "Software\\Part\\A", "none"); },
                         "<missing>"},
        PartlyCachedCase{"value_of_a_key_found_before",
                         [] {
                           if (!RegKeyExists(HKEY_CURRENT_USER, "Software\\Part\\B\\Deep")) return std::string("<no key>");
                           return Read(HKEY_CURRENT_USER, "Software\\Part\\B\\Deep", "y");
                         },
                         "2"},
        PartlyCachedCase{"values_of_a_key_found_before",
                         [] {
                           HKEY k = 0;
                           if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Part\\B\\Deep", 0, KEY_READ, &k) != ERROR_SUCCESS)
                             return std::string("<no key>");
                           char name[64];
                           DWORD cch = sizeof name;
                           const LONG rc = RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr);
                           RegCloseKey(k);
                           return rc == ERROR_SUCCESS ? std::string(name, cch) : "<error " + std::to_string(rc) + ">";
                         },
                         "y"},
        PartlyCachedCase{"key",
                         [] { return std::string(RegKeyExists(HKEY_CURRENT_USER, "Software\\Part\\B") ? "yes" : "no"); },
                         "yes"},
        PartlyCachedCase{"sub_keys",
                         [] {
                           HKEY k = 0;
                           if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Part\\B", 0, KEY_READ, &k) != ERROR_SUCCESS)
                             return std::string("<no key>");
                           auto names = EnumKeys(k);
                           RegCloseKey(k);
                           return names.size() == 1 ? names[0] : std::to_string(names.size()) + " names";
                         },
                         "Deep"},
        PartlyCachedCase{"export",
                         [] {
                           std::string text = RegExportText(HKEY_CURRENT_USER, "Software\\Part\\B");
                           return text.find("\"y\"=\"2\"") != std::string::npos ? std::string("has y") : text;
                         },
                         "has y"}),
    [](const ::testing::TestParamInfo<PartlyCachedCase>& info) { return std::string(info.param.name); });

struct NameCase {
  const char* stored;
  const char* asked;
  bool same;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.stored << " / " << c.asked; }

class RegistryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RegistryNames, KeysAndValuesCompareIgnoringCaseForEveryLetter) {
  const NameCase& c = GetParam();
  testing_support::TempPrefix prefix(false);
  EXPECT_EQ(NamesEqualNoCase(c.stored, c.asked), c.same);
  std::string base = "Software\\Names\\";
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, base + c.stored, c.stored, "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, base + c.asked), c.same);
  std::string v;
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, base + c.stored, c.asked, &v), c.same);
  HKEY k = 0;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, base + c.asked, 0, KEY_ALL_ACCESS, &k, &disposition), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(disposition, c.same ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY);
  // The stored name keeps its case.
  auto names = RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Names");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], NamesEqualNoCase(names[0], c.stored) ? std::string(c.stored) : std::string(c.asked));
  EXPECT_EQ(names.size(), c.same ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryNames,
                         ::testing::Values(NameCase{"été", "ÉTÉ", true}, NameCase{"Ärger", "äRGER", true},
                                           NameCase{"Ωμέγα", "ΩΜΈΓΑ", true}, NameCase{"Привет", "пРИВЕТ", true},
                                           NameCase{"Łódź", "ŁÓDŹ", true}, NameCase{"Version", "VERSION", true},
                                           NameCase{"Straße", "STRASSE", false}, NameCase{"été", "ete", false},
                                           NameCase{"ı", "I", false}, NameCase{"a\xff", "A\xff", true},
                                           NameCase{"a\xff", "a\xfe", false}));

}  // namespace
