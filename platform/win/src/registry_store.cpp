// SQLite store of the registry. One database per prefix (<prefix>/registry.db) in WAL mode; every
// change runs in one BEGIN IMMEDIATE transaction so that several processes can write at once.
//
// keys(id, parent, name, fold): one row per key; the roots HKLM (1), HKCU (2) and HKU (3) have no
// parent. vals(id, key, name, fold, type, data): one row per value; the row id gives the creation
// order. "fold" is the upper-cased name (every letter, win::UpperCaseName): it makes names unique
// ignoring case and orders sub-keys.
//
// Reads are served from a cache of key ids (by path), child lists and value lists, valid while the
// store's data version stays the same: each read transaction asks SQLite for it (PRAGMA
// data_version changes whenever another connection commits), and every write of this process
// empties the cache. Between transactions, the header of the WAL index (in <store>-shm, which every
// commit rewrites) tells without a lock whether any process committed since the cache was checked:
// when not, a read is answered from the cache alone. So a change by any process is seen by the next
// call, and enumerating a key by index costs one lookup per index.
#include "registry_store.h"

#include <pthread.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "win/casefold.h"
#include "win/paths.h"
#include "win/prefix.h"

extern char** environ;

namespace win::regstore {
namespace {

constexpr std::int64_t kMachineId = 1;
constexpr std::int64_t kUserId = 2;
constexpr std::int64_t kUsersId = 3;

// How long one registry call may wait for another process's lock on the store, in all: then the
// call fails with the store's read or write error. KITRA_REGISTRY_WAIT_MS changes it (read when the
// store opens).
constexpr int kDefaultWaitMs = 5000;
// How often an open store checks that its file is still the one at its path.
constexpr long kStatIntervalNs = 1000000000L;
// The cache is emptied when it holds more entries than this.
constexpr size_t kCacheLimit = 200000;

struct StoreError {
  int sqliteCode;
};

// The WAL-index header: two copies of 48 bytes at the start of <store>-shm, rewritten by every
// commit (the second copy, then the first); read first copy first, they differ while a commit writes.
constexpr size_t kWalHeaderBytes = 48;
constexpr int kWalIndexRegionBytes = 32768;  // SQLite maps <store>-shm in regions of this size
struct WalHeader {
  unsigned char bytes[kWalHeaderBytes] = {};
  bool operator==(const WalHeader& o) const { return std::memcmp(bytes, o.bytes, kWalHeaderBytes) == 0; }
};

std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

long long CoarseNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Notices, without reading the environment, that KITRA_PREFIX cannot have changed: the entry is
// the same string in the same place of the same environment block (setenv and unsetenv replace or
// move entries, they never change one in place).
class PrefixWatch {
 public:
  bool Unchanged() const { return entry_ && environ == block_ && environ[index_] == entry_; }
  void Remember() {
    entry_ = nullptr;
    block_ = environ;
    if (!environ) return;
    for (size_t i = 0; environ[i]; ++i) {
      if (std::strncmp(environ[i], "KITRA_PREFIX=", 13) == 0) {
        // A relative prefix follows the working folder: it is looked up on every call.
        if (environ[i][13] == '/') {
          entry_ = environ[i];
          index_ = i;
        }
        return;
      }
    }
  }
  void Forget() { entry_ = nullptr; }

 private:
  char** block_ = nullptr;
  size_t index_ = 0;
  const char* entry_ = nullptr;
};

// A sub-key as its parent's list holds it.
struct SubKey {
  std::string fold;
  std::string name;
  std::int64_t id;
};
// Sorted by fold as SQLite orders text (memcmp), which is how std::string_view compares.
using Children = std::vector<SubKey>;

// Heterogeneous look-up of string keys by views.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct FoldedValue {
  std::string fold;
  Value value;
  std::int64_t id;  // the order the values were made in
};
using ValueList = std::vector<FoldedValue>;

// What the reads of one data version found.
struct Cache {
  std::int64_t version = -1;  // -1: nothing cached
  bool headerValid = false;   // header: no commit since the cache was last checked while it stays
  WalHeader header;
  // Root id and path, folded ("1\\SOFTWARE\\KZM") -> key id, 0 when missing.
  std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> ids;
  std::unordered_map<std::int64_t, std::shared_ptr<const Children>> children;
  std::unordered_map<std::int64_t, std::shared_ptr<const ValueList>> values;
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const std::vector<std::string>>> merged;

  // Changes whenever what is cached is dropped because the store may have changed.
  std::uint64_t generation = 1;

  void Clear() {
    version = -1;
    headerValid = false;
    ++generation;
    Drop();
  }
  // Only the entries go: the data they came from stays the same.
  void Drop() {
    ids.clear();
    children.clear();
    values.clear();
    merged.clear();
  }
  void Trim() {
    if (ids.size() + children.size() + values.size() + merged.size() > kCacheLimit) Drop();
  }
};

void FoldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* text = sqlite3_value_text(argv[0]);
  int n = sqlite3_value_bytes(argv[0]);
  std::string folded = UpperCaseName(std::string_view(reinterpret_cast<const char*>(text ? text : (const unsigned char*)""),
                                                      static_cast<size_t>(n)));
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

class Store {
 public:
  Store() { pthread_atfork(nullptr, nullptr, CountFork); }
  ~Store() { Close(); }

  // Opens the store of the current prefix, reopening it when the prefix, the file or the process
  // (after fork) changed.
  void Open() {
    unsigned forks = g_forks.load(std::memory_order_relaxed);
    if (db_ && forks != forks_) {
      // A connection inherited through fork() belongs to the parent: leave it alone.
      stmts_.clear();
      db_ = nullptr;
      path_.clear();
      cache.Clear();
      watch_.Forget();
      UnmapWalIndex();
    }
    forks_ = forks;
    long long now = CoarseNowNs();
    if (db_ && watch_.Unchanged() && now < nextStat_) return;
    std::string path = RegistryStorePath();
    watch_.Remember();
    if (db_) {
      struct stat st {};
      if (path == path_ && stat(path.c_str(), &st) == 0 && st.st_ino == ino_ && st.st_dev == dev_) {
        nextStat_ = now + kStatIntervalNs;
        return;
      }
      Close();
    }
    if (std::string problem = EnsurePrefix(); !problem.empty()) {
      if (problem != refused_) std::fprintf(stderr, "kitra: %s\n", problem.c_str());
      refused_ = problem;
      throw StoreError{SQLITE_PERM};
    }
    // The store is this account's alone; SQLite gives its journal files the store's mode.
    if (int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); fd >= 0) ::close(fd);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      throw StoreError{rc};
    }
    db_ = db;
    path_ = path;
    waitMs_ = kDefaultWaitMs;
    if (const char* e = std::getenv("KITRA_REGISTRY_WAIT_MS"); e && *e) waitMs_ = std::max(0, std::atoi(e));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &Store::Busy, this);
    sqlite3_create_function(db_, "kitra_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FoldFunction, nullptr,
                            nullptr);
    try {
      StartWait();
      ExecRetry("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
      Exec("PRAGMA foreign_keys=ON");
      ExecRetry("BEGIN IMMEDIATE");
      try {
        Exec(
            "CREATE TABLE IF NOT EXISTS keys("
            " id INTEGER PRIMARY KEY,"
            " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
            " name TEXT NOT NULL,"
            " fold TEXT NOT NULL,"
            " UNIQUE(parent, fold))");
        Exec(
            "CREATE TABLE IF NOT EXISTS vals("
            " id INTEGER PRIMARY KEY,"
            " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
            " name TEXT NOT NULL,"
            " fold TEXT NOT NULL,"
            " type INTEGER NOT NULL,"
            " data BLOB NOT NULL,"
            " UNIQUE(key, fold))");
        Exec(
            "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
            " (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
            " (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
            " (3, NULL, 'HKEY_USERS', 'HKEY_USERS')");
        if (UserVersion() < 2) {
          // Stores of version 1 folded ASCII letters only. A name that now meets another keeps its
          // old form.
          Exec("UPDATE OR IGNORE keys SET fold=kitra_fold(name) WHERE fold<>kitra_fold(name)");
          Exec("UPDATE OR IGNORE vals SET fold=kitra_fold(name) WHERE fold<>kitra_fold(name)");
        }
        Exec("PRAGMA user_version=2");
        Exec("COMMIT");
      } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    } catch (...) {
      Close();
      throw;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      ino_ = st.st_ino;
      dev_ = st.st_dev;
    }
    nextStat_ = now + kStatIntervalNs;
    MapWalIndex();
  }

  // The WAL-index header now; false when it cannot be read or a commit is writing it.
  bool ReadWalHeader(WalHeader* out) const {
    if (!shm_) return false;
    WalHeader second;
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(out->bytes, const_cast<const unsigned char*>(shm_), kWalHeaderBytes);
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(second.bytes, const_cast<const unsigned char*>(shm_) + kWalHeaderBytes, kWalHeaderBytes);
    std::atomic_thread_fence(std::memory_order_acquire);
    // isInit (byte 12) is set once the header is valid.
    return *out == second && out->bytes[12] == 1;
  }

  void Close() {
    for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
    stmts_.clear();
    if (db_) sqlite3_close_v2(db_);
    UnmapWalIndex();
    db_ = nullptr;
    path_.clear();
    cache.Clear();
    watch_.Forget();
  }

  void Exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw StoreError{rc};
  }

  // From now on, waits for other processes' locks end at the bound.
  void StartWait() {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs_);
  }
  bool WaitOver() const { return std::chrono::steady_clock::now() >= deadline_; }

  // Steps a cached statement that takes a lock before the busy handler can help (the WAL switch,
  // BEGIN IMMEDIATE after a reader's snapshot went stale, COMMIT during a checkpoint), again until
  // the wait's bound.
  void StepRetry(const char* sql) {
    for (;;) {
      bool owned = false;
      sqlite3_stmt* st = Prepare(sql, &owned);
      int rc = sqlite3_step(st);
      if (owned)
        sqlite3_finalize(st);
      else
        sqlite3_reset(st);
      if (rc == SQLITE_DONE || rc == SQLITE_ROW) return;
      if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) throw StoreError{rc};
      if (WaitOver()) throw StoreError{rc};
      usleep(2000);
    }
  }

  void ExecRetry(const char* sql) {
    for (;;) {
      int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) return;
      if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) throw StoreError{rc};
      if (WaitOver()) throw StoreError{rc};
      usleep(2000);
    }
  }

  // The data version of the read snapshot now open (starts it).
  std::int64_t DataVersion() {
    bool owned = false;
    sqlite3_stmt* st = Prepare("PRAGMA data_version", &owned);
    int rc = sqlite3_step(st);
    std::int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    if (owned)
      sqlite3_finalize(st);
    else
      sqlite3_reset(st);
    if (rc != SQLITE_ROW) throw StoreError{rc};
    return v;
  }

  // A prepared statement from the cache; a fresh one when the cached one is still in use.
  sqlite3_stmt* Prepare(const char* sql, bool* owned) {
    *owned = false;
    auto it = stmts_.find(sql);
    if (it != stmts_.end() && !sqlite3_stmt_busy(it->second)) return it->second;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) throw StoreError{rc};
    if (it == stmts_.end())
      stmts_.emplace(sql, st);
    else
      *owned = true;
    return st;
  }

  sqlite3* db() const { return db_; }

  Cache cache;
  bool cacheOn = false;    // true inside a read
  bool cacheOnly = false;  // true in a read answered from the cache alone (no transaction)
  // Set in a read answered from the cache alone at the first thing not cached: from then on the
  // statements of that pass find nothing and nothing more is cached; its result is dropped.
  bool missed = false;

 private:
  // The WAL-index as the store's own connection maps it. A descriptor of our own on <store>-shm
  // would be wrong: closing it drops every record lock this process holds on the file, the
  // connection's included, and the next process to open the store then takes itself for the
  // first one and truncates the file under every process's mapping (SIGBUS).
  void MapWalIndex() {
    shm_ = nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
      return;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kWalIndexRegionBytes, 0, &region) == SQLITE_OK && region)
      shm_ = static_cast<volatile unsigned char*>(region);
  }
  void UnmapWalIndex() { shm_ = nullptr; }

  static int Busy(void* self, int count) {
    auto* store = static_cast<Store*>(self);
    if (store->WaitOver()) return 0;
    usleep(count < 10 ? 500 : 2000);
    return 1;
  }

  int UserVersion() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) != SQLITE_OK) throw StoreError{SQLITE_ERROR};
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
  }

  sqlite3* db_ = nullptr;
  unsigned forks_ = 0;
  std::string path_;
  std::string refused_;  // the last refusal of a prefix, told once
  ino_t ino_ = 0;
  dev_t dev_ = 0;
  long long nextStat_ = 0;
  PrefixWatch watch_;
  int waitMs_ = kDefaultWaitMs;
  std::chrono::steady_clock::time_point deadline_{};
  std::unordered_map<const char*, sqlite3_stmt*> stmts_;
  volatile unsigned char* shm_ = nullptr;
};

std::mutex g_mutex;
Store& TheStore() {
  static Store* store = new Store;  // never destroyed: other statics may use the registry at exit
  return *store;
}

class Stmt {
 public:
  explicit Stmt(const char* sql) : st_(Statement(sql, &owned_)) {}
  ~Stmt() {
    if (!st_) return;
    if (owned_) {
      sqlite3_finalize(st_);
    } else {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
    }
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, std::int64_t v) {
    if (st_) Check(sqlite3_bind_int64(st_, i, v));
    return *this;
  }
  Stmt& BindText(int i, std::string_view v) {
    if (st_) Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& BindBlob(int i, std::string_view v) {
    if (st_) Check(sqlite3_bind_blob(st_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True when a row is ready.
  bool Step() {
    if (!st_) return false;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError{rc};
  }
  void Run() {
    while (Step()) {
    }
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  std::string Bytes(int col) const {
    const void* p = sqlite3_column_blob(st_, col);
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  static sqlite3_stmt* Statement(const char* sql, bool* owned) {
    Store& store = TheStore();
    if (store.cacheOnly) {
      store.missed = true;
      store.cacheOn = false;
      return nullptr;
    }
    return store.Prepare(sql, owned);
  }
  static void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError{rc};
  }
  bool owned_ = false;
  sqlite3_stmt* st_;
};

// --- keys by id --------------------------------------------------------------------------------

std::optional<std::int64_t> ChildByFold(std::int64_t parent, std::string_view fold) {
  Stmt s("SELECT id FROM keys WHERE parent=?1 AND fold=?2");
  s.Bind(1, parent).BindText(2, fold);
  if (s.Step()) return s.Int(0);
  return std::nullopt;
}

std::optional<std::int64_t> Child(std::int64_t parent, std::string_view name) { return ChildByFold(parent, Fold(name)); }

std::optional<std::int64_t> FindUncached(std::int64_t rootId, const Path& p) {
  std::int64_t id = rootId;
  for (const auto& c : p) {
    auto next = Child(id, c);
    if (!next) return std::nullopt;
    id = *next;
  }
  return id;
}

// The id of the parent's child of that folded name, from the parent's child list when it is cached
// (0 when the list has no such child); none when the list is not cached.
std::optional<std::int64_t> CachedChild(std::int64_t parent, std::string_view fold) {
  auto& children = TheStore().cache.children;
  auto it = children.find(parent);
  if (it == children.end()) return std::nullopt;
  const Children& list = *it->second;
  auto at = std::lower_bound(list.begin(), list.end(), fold,
                             [](const SubKey& k, std::string_view f) { return std::string_view(k.fold) < f; });
  return at != list.end() && at->fold == fold ? at->id : 0;
}

// The key's id; inside a read, every level found is kept in the cache by its folded path, and a
// level below a key whose child list is cached is found in that list.
std::optional<std::int64_t> Find(std::int64_t rootId, const Path& p) {
  Store& store = TheStore();
  if (!store.cacheOn) return FindUncached(rootId, p);
  size_t size = 1;
  for (const auto& c : p) size += 1 + c.size();
  std::string joined;
  joined.reserve(size);
  joined += static_cast<char>('0' + rootId);
  for (const auto& c : p) {
    joined += '\\';
    joined += c;
  }
  // Folding goes character by character and keeps "\\": the folded path's levels are its names folded.
  const std::string key = Fold(joined);
  auto& ids = store.cache.ids;
  if (auto it = ids.find(key); it != ids.end()) {
    if (it->second == 0) return std::nullopt;
    return it->second;
  }
  // Walk down from the root, reusing the levels already known.
  std::int64_t id = rootId;
  for (size_t at = 1; at < key.size();) {
    size_t end = key.find('\\', at + 1);
    if (end == std::string::npos) end = key.size();
    const std::string_view prefix(key.data(), end);
    if (auto it = ids.find(prefix); it != ids.end()) {
      id = it->second;
    } else {
      const std::string_view fold(key.data() + at + 1, end - at - 1);
      std::optional<std::int64_t> next = CachedChild(id, fold);
      if (!next) next = ChildByFold(id, fold);
      id = next.value_or(0);
      if (store.cacheOn) ids.emplace(prefix, id);
    }
    if (id == 0) {
      if (store.cacheOn) ids.emplace(key, 0);
      return std::nullopt;
    }
    at = end;
  }
  store.cache.Trim();
  return id;
}

// Number of leading components of p that exist below rootId.
size_t ExistingDepth(std::int64_t rootId, const Path& p) {
  std::int64_t id = rootId;
  size_t depth = 0;
  for (const auto& c : p) {
    auto next = Child(id, c);
    if (!next) break;
    id = *next;
    ++depth;
  }
  return depth;
}

std::int64_t Ensure(std::int64_t rootId, const Path& p, bool* created) {
  std::int64_t id = rootId;
  if (created) *created = false;
  for (const auto& c : p) {
    auto next = Child(id, c);
    if (next) {
      id = *next;
      continue;
    }
    Stmt s("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
    s.Bind(1, id).BindText(2, c).BindText(3, Fold(c));
    s.Run();
    id = sqlite3_last_insert_rowid(TheStore().db());
    if (created) *created = true;
  }
  return id;
}

std::shared_ptr<const Children> ChildNames(std::int64_t id) {
  Store& store = TheStore();
  if (store.cacheOn)
    if (auto it = store.cache.children.find(id); it != store.cache.children.end()) return it->second;
  Stmt s("SELECT fold, name, id FROM keys WHERE parent=?1 ORDER BY fold");
  s.Bind(1, id);
  auto out = std::make_shared<Children>();
  while (s.Step()) out->push_back(SubKey{s.Bytes(0), s.Bytes(1), s.Int(2)});
  if (store.cacheOn) {
    store.cache.children.emplace(id, out);
    store.cache.Trim();
  }
  return out;
}

std::shared_ptr<const ValueList> KeyValues(std::int64_t id) {
  Store& store = TheStore();
  if (store.cacheOn)
    if (auto it = store.cache.values.find(id); it != store.cache.values.end()) return it->second;
  // Put in id order here: the key's index is by name, and sorting in the query takes a temporary tree.
  Stmt s("SELECT name, type, data, fold, id FROM vals WHERE key=?1");
  s.Bind(1, id);
  auto out = std::make_shared<ValueList>();
  while (s.Step())
    out->push_back(FoldedValue{s.Bytes(3), Value{s.Bytes(0), static_cast<DWORD>(s.Int(1)), s.Bytes(2)}, s.Int(4)});
  std::sort(out->begin(), out->end(), [](const FoldedValue& a, const FoldedValue& b) { return a.id < b.id; });
  if (store.cacheOn) {
    store.cache.values.emplace(id, out);
    store.cache.Trim();
  }
  return out;
}

void DeleteKeyId(std::int64_t id) {
  // The deepest keys first, each with its values (ON DELETE CASCADE): a cascade through the
  // sub-keys would go as deep as the tree, past what SQLite lets a cascade go.
  std::vector<std::int64_t> ids;
  {
    Stmt tree(
        "WITH RECURSIVE sub(id, depth) AS (SELECT ?1, 0 UNION ALL "
        "SELECT keys.id, sub.depth + 1 FROM keys JOIN sub ON keys.parent = sub.id) "
        "SELECT id FROM sub ORDER BY depth DESC");
    tree.Bind(1, id);
    while (tree.Step()) ids.push_back(tree.Int(0));
  }
  for (std::int64_t k : ids) {
    Stmt s("DELETE FROM keys WHERE id=?1");
    s.Bind(1, k);
    s.Run();
  }
}

// --- predefined roots and their views ------------------------------------------------------------

struct View {
  std::int64_t rootId;
  Path path;
};

const Path& ClassesPath() {
  static const Path p{"Software", "Classes"};
  return p;
}

// Where a key of a predefined root lives, in read priority order.
std::vector<View> Views(HKEY root, const Path& p) {
  switch (root) {
    case HKEY_LOCAL_MACHINE:
      return {View{kMachineId, p}};
    case HKEY_CURRENT_USER:
      return {View{kUserId, p}};
    case HKEY_USERS:
      return {View{kUsersId, p}};
    case HKEY_CURRENT_CONFIG:
      return {View{kMachineId, Join({"System", "CurrentControlSet", "Hardware Profiles", "Current"}, p)}};
    case HKEY_CLASSES_ROOT:
      return {View{kUserId, Join(ClassesPath(), p)}, View{kMachineId, Join(ClassesPath(), p)}};
    default:
      return {};
  }
}

// The ids of a key in the views where it exists (at most two), in priority order.
class Ids {
 public:
  const std::int64_t* begin() const { return ids_; }
  const std::int64_t* end() const { return ids_ + n_; }
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  std::int64_t front() const { return ids_[0]; }
  std::int64_t operator[](size_t i) const { return ids_[i]; }
  void Add(std::optional<std::int64_t> id) {
    if (id && n_ < 2) ids_[n_++] = *id;
  }

 private:
  std::int64_t ids_[2] = {0, 0};
  size_t n_ = 0;
};

Ids Resolve(HKEY root, const Path& p) {
  Ids ids;
  switch (root) {
    case HKEY_LOCAL_MACHINE: ids.Add(Find(kMachineId, p)); break;
    case HKEY_CURRENT_USER: ids.Add(Find(kUserId, p)); break;
    case HKEY_USERS: ids.Add(Find(kUsersId, p)); break;
    default:
      for (const auto& v : Views(root, p)) ids.Add(Find(v.rootId, v.path));
  }
  return ids;
}

// The key that a new key p goes into: in the merged view the user's when the user's part of the path
// reaches deeper than the machine's, else the machine's.
std::int64_t CreateIn(HKEY root, const Path& p, bool* created) {
  auto views = Views(root, p);
  if (views.empty()) throw StoreError{SQLITE_MISUSE};
  size_t pick = 0;
  if (views.size() == 2) {  // HKCR: [user, machine]
    size_t user = ExistingDepth(views[0].rootId, views[0].path);
    size_t machine = ExistingDepth(views[1].rootId, views[1].path);
    pick = (user > machine && user > ClassesPath().size()) ? 0 : 1;
  }
  return Ensure(views[pick].rootId, views[pick].path, created);
}

}  // namespace

// --- names and paths ---------------------------------------------------------------------------------

Path SplitPath(std::string_view subKey) {
  Path out;
  size_t i = 0;
  while (i <= subKey.size()) {
    size_t j = subKey.find('\\', i);
    if (j == std::string_view::npos) j = subKey.size();
    if (j > i) out.emplace_back(subKey.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

Path Join(const Path& a, const Path& b) {
  Path out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

std::string Fold(std::string_view name) { return UpperCaseName(name); }

LONG CheckKeyPath(const Path& p) {
  if (p.size() > kMaxKeyDepth) return ERROR_BADKEY;
  for (const std::string& name : p)
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

bool IsKnownRoot(HKEY root) {
  return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS ||
         root == HKEY_CURRENT_CONFIG;
}

// --- transactions ----------------------------------------------------------------------------------

LONG Run(bool write, const std::function<LONG()>& fn) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Store& store = TheStore();
  try {
    store.Open();
  } catch (const StoreError& e) {
    return e.sqliteCode == SQLITE_PERM ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
  }
  if (!write && store.cache.version != -1 && store.cache.headerValid) {
    WalHeader now;
    if (store.ReadWalHeader(&now) && now == store.cache.header) {
      // Nobody committed since the cache was checked: answered from it, unless it lacks something.
      store.cacheOn = store.cacheOnly = true;
      store.missed = false;
      try {
        LONG rc = fn();
        store.cacheOn = store.cacheOnly = false;
        if (!store.missed) return rc;
      } catch (const std::bad_alloc&) {
        store.cacheOn = store.cacheOnly = false;
        return ERROR_OUTOFMEMORY;
      }
      store.cacheOn = store.cacheOnly = false;
    }
  }
  store.StartWait();
  try {
    if (write) {
      // This process's own changes do not move the data version: what is cached goes now.
      store.cache.Clear();
      store.StepRetry("BEGIN IMMEDIATE");
    } else {
      // The header before the snapshot: the snapshot holds at least every commit it shows.
      WalHeader before;
      bool haveHeader = store.ReadWalHeader(&before);
      store.StepRetry("BEGIN");
      std::int64_t version = store.DataVersion();
      if (version != store.cache.version) {
        store.cache.Clear();
        store.cache.version = version;
      }
      store.cache.headerValid = haveHeader;
      store.cache.header = before;
      store.cacheOn = true;
    }
  } catch (const StoreError&) {
    if (!sqlite3_get_autocommit(store.db())) sqlite3_exec(store.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
  struct CacheOff {
    Store& s;
    ~CacheOff() { s.cacheOn = false; }
  } off{store};
  LONG rc;
  try {
    rc = fn();
    if (rc != ERROR_SUCCESS) {
      store.StepRetry("ROLLBACK");
      return rc;
    }
    store.StepRetry("COMMIT");
    return ERROR_SUCCESS;
  } catch (const StoreError&) {
    rc = write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  } catch (const std::bad_alloc&) {
    rc = ERROR_OUTOFMEMORY;
  }
  if (write) store.cache.Clear();
  if (!sqlite3_get_autocommit(store.db())) sqlite3_exec(store.db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

LONG Generation(std::uint64_t* out) {
  return Run(false, [out]() -> LONG {
    *out = CurrentGeneration();
    return ERROR_SUCCESS;
  });
}

std::uint64_t CurrentGeneration() { return TheStore().cache.generation; }

// --- operations -------------------------------------------------------------------------------------

bool KeyExists(HKEY root, const Path& p) {
  if (!IsKnownRoot(root)) return false;
  return p.empty() || !Resolve(root, p).empty();
}

Path StoredPath(HKEY root, const Path& p) {
  auto views = Views(root, p);
  for (const auto& v : views) {
    std::int64_t id = v.rootId;
    Path names;
    bool found = true;
    for (const auto& c : v.path) {
      Stmt s("SELECT id, name FROM keys WHERE parent=?1 AND fold=?2");
      s.Bind(1, id).BindText(2, Fold(c));
      if (!s.Step()) {
        found = false;
        break;
      }
      id = s.Int(0);
      names.push_back(s.Bytes(1));
    }
    if (found) return Path(names.end() - static_cast<std::ptrdiff_t>(p.size()), names.end());
  }
  return p;
}

void CreateKey(HKEY root, const Path& p, bool* created) {
  *created = false;
  if (KeyExists(root, p)) return;
  CreateIn(root, p, created);
}

std::optional<Value> GetValue(HKEY root, const Path& p, std::string_view name) {
  std::string fold = Fold(name);
  for (std::int64_t id : Resolve(root, p)) {
    if (!TheStore().cacheOn) {
      Stmt s("SELECT name, type, data FROM vals WHERE key=?1 AND fold=?2");
      s.Bind(1, id).BindText(2, fold);
      if (s.Step()) return Value{s.Bytes(0), static_cast<DWORD>(s.Int(1)), s.Bytes(2)};
      continue;
    }
    const auto values = KeyValues(id);  // held: a missed cache-only read leaves it uncached
    for (const auto& v : *values)
      if (v.fold == fold) return v.value;
  }
  return std::nullopt;
}

void SetValue(HKEY root, const Path& p, std::string_view name, DWORD type, std::string_view data) {
  auto ids = Resolve(root, p);
  std::int64_t id = ids.empty() ? CreateIn(root, p, nullptr) : ids.front();
  Stmt s(
      "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
  s.Bind(1, id).BindText(2, name).BindText(3, Fold(name)).Bind(4, type).BindBlob(5, data);
  s.Run();
}

bool DeleteValue(HKEY root, const Path& p, std::string_view name) {
  bool any = false;
  std::string fold = Fold(name);
  for (std::int64_t id : Resolve(root, p)) {
    Stmt s("DELETE FROM vals WHERE key=?1 AND fold=?2");
    s.Bind(1, id).BindText(2, fold);
    s.Run();
    if (sqlite3_changes(TheStore().db()) > 0) any = true;
  }
  return any;
}

namespace {
// The sub-key names of the key in every view where it exists, merged (the first view's case wins).
std::shared_ptr<const std::vector<std::string>> SubKeyList(const Ids& ids) {
  Store& store = TheStore();
  std::pair<std::int64_t, std::int64_t> cacheKey{ids.empty() ? 0 : ids[0], ids.size() > 1 ? ids[1] : 0};
  if (store.cacheOn)
    if (auto it = store.cache.merged.find(cacheKey); it != store.cache.merged.end()) return it->second;
  auto out = std::make_shared<std::vector<std::string>>();
  // each list is held while it is read: a read answered from the cache alone that misses leaves
  // what it fetched uncached
  if (ids.size() == 1) {
    const auto children = ChildNames(ids[0]);
    for (const SubKey& k : *children) out->push_back(k.name);
  } else {
    std::map<std::string, std::string> merged;
    for (std::int64_t id : ids) {
      const auto children = ChildNames(id);
      for (const SubKey& k : *children) merged.emplace(k.fold, k.name);
    }
    for (auto& [fold, name] : merged) out->push_back(std::move(name));
  }
  if (store.cacheOn) {
    store.cache.merged.emplace(cacheKey, out);
    store.cache.Trim();
  }
  return out;
}
}  // namespace

std::vector<std::string> SubKeys(HKEY root, const Path& p) { return *SubKeyList(Resolve(root, p)); }

std::shared_ptr<const std::vector<std::string>> SharedSubKeys(HKEY root, const Path& p) {
  return SubKeyList(Resolve(root, p));
}

std::vector<Value> Values(HKEY root, const Path& p) {
  auto ids = Resolve(root, p);
  std::vector<Value> out;
  std::set<std::string> seen;
  for (std::int64_t id : ids) {
    const auto values = KeyValues(id);  // held: a missed cache-only read leaves it uncached
    for (const auto& v : *values)
      if (ids.size() == 1 || seen.insert(v.fold).second) out.push_back(v.value);
  }
  return out;
}

LONG DeleteKey(HKEY root, const Path& p, bool tree) {
  if (p.empty()) return ERROR_ACCESS_DENIED;
  auto ids = Resolve(root, p);
  if (ids.empty()) return ERROR_FILE_NOT_FOUND;
  if (!tree) {
    for (std::int64_t id : ids)
      if (!ChildNames(id)->empty()) return ERROR_ACCESS_DENIED;
  }
  for (std::int64_t id : ids) DeleteKeyId(id);
  return ERROR_SUCCESS;
}

void ClearKey(HKEY root, const Path& p) {
  for (std::int64_t id : Resolve(root, p)) {
    const std::shared_ptr<const Children> children = ChildNames(id);
    for (const SubKey& child : *children) DeleteKeyId(child.id);
    Stmt v("DELETE FROM vals WHERE key=?1");
    v.Bind(1, id);
    v.Run();
  }
}

}  // namespace win::regstore
