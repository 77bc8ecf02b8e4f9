// The registry store behind win/registry.h: an SQLite database in the prefix, and the key and value
// operations on a predefined root plus a key path. Internal to platform/win.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/registry.h"

namespace win::regstore {

using Path = std::vector<std::string>;

// Splits a sub-key text at "\" (empty components are skipped).
Path SplitPath(std::string_view subKey);
Path Join(const Path& a, const Path& b);
// Windows' limits: keys nested 512 levels deep below their root, key names of 255 characters and
// value names of 16,383. ERROR_BADKEY for a path too deep, ERROR_INVALID_PARAMETER for a name too
// long.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
LONG CheckKeyPath(const Path& p);
// The form in which names are compared: ASCII letters upper-cased, as the registry orders them.
std::string Fold(std::string_view name);

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// True for the roots the store serves (HKCR, HKCU, HKLM, HKU, HKCC).
bool IsKnownRoot(HKEY root);

// Runs fn in one transaction of the current prefix's store under the process-wide lock: BEGIN
// IMMEDIATE when write, else a read snapshot. A non-zero result of fn rolls the transaction back
// (a failed change changes nothing). Store failures give ERROR_CANTOPEN / ERROR_CANTREAD /
// ERROR_CANTWRITE. Calls must not nest. A read's fn may run twice (the first run answered from
// what is cached; when that lacks something, its result is dropped): it must only set its results.
LONG Run(bool write, const std::function<LONG()>& fn);

// A number that changes whenever the store may have changed since it was last asked: a commit of
// any process, a change by this one, another store opened. While nobody committed it costs no
// transaction. Fails as a read in Run does.
LONG Generation(std::uint64_t* out);
// Inside Run: the generation of what the reads of this transaction see.
std::uint64_t CurrentGeneration();

// The operations below are valid only inside Run. "root" is a predefined root; HKCR is the merged
// view of the two Software\Classes keys. An empty path is the root itself, which always exists.
bool KeyExists(HKEY root, const Path& p);
// The path with the names as stored (the user's in the merged view); p itself when missing.
Path StoredPath(HKEY root, const Path& p);
// Creates the key (and its parents) unless it exists; *created tells which.
void CreateKey(HKEY root, const Path& p, bool* created);
std::optional<Value> GetValue(HKEY root, const Path& p, std::string_view name);
// Stores the value in the key (created when missing); HKCR writes go to the user's key when it has
// the key, else the machine's.
void SetValue(HKEY root, const Path& p, std::string_view name, DWORD type, std::string_view data);
// False when no such value.
bool DeleteValue(HKEY root, const Path& p, std::string_view name);
// Sub-key names sorted ignoring case (user's case wins in the merged view).
std::vector<std::string> SubKeys(HKEY root, const Path& p);
std::shared_ptr<const std::vector<std::string>> SharedSubKeys(HKEY root, const Path& p);
// Values in creation order (the user's first in the merged view).
std::vector<Value> Values(HKEY root, const Path& p);
// Deletes the key: ERROR_FILE_NOT_FOUND when missing, ERROR_ACCESS_DENIED for a root or (unless
// tree) a key with sub-keys.
LONG DeleteKey(HKEY root, const Path& p, bool tree);
// Deletes every value and sub-key of the key, keeping the key.
void ClearKey(HKEY root, const Path& p);

}  // namespace win::regstore
