/*
 * Walks registry subtrees given as root-plus-subkey paths, collecting key paths and named values
 * into 1-based lists with a running count. nEnumerateRegKeysAll opens each key read-only and
 * recurses depth-first up to kMaxDepth, and nEnumerateRegKeysByDepth filters that walk to keys a
 * given depth below the start. The value functions open each listed key, read one named value and
 * store path-tab-data records, which sGetRegKeyValue splits again. Slot 0 of every list is unused
 * and count is the last filled index, so a caller's count must match the list it passes.
 */
#include "menu/clsRegWalker.h"

#include "com/dispatch.h"
#include "shared/files.h"

namespace {

constexpr win::REGSAM kRights = win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY;
constexpr win::DWORD kBuffer = 2048;
constexpr win::LONG kNoMoreItems = 259;

// With count 0 the list becomes size 2 and the entry lands in slot 1; resizing to count+1 also
// drops anything past the new count.
void Append(std::vector<std::string>& list, int32_t& count, const std::string& entry) {
  ++count;
  list.resize(static_cast<std::size_t>(count) + 1);
  list[static_cast<std::size_t>(count)] = entry;
}

// The entries 1 to count of a list of our own.
std::vector<std::string> Entries(const std::vector<std::string>& list, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= count && static_cast<std::size_t>(i) < list.size(); ++i) out.push_back(list[i]);
  return out;
}

}  // namespace

// Only the full root names match, case-insensitively in ASCII; a short form such as HKCU gives -1.
int64_t clsRegWalker::lGetTheHKEY(const std::string& sRoot) {
  std::string up;
  for (char c : sRoot) up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (up == "HKEY_CLASSES_ROOT") return static_cast<int64_t>(win::HKEY_CLASSES_ROOT);
  if (up == "HKEY_CURRENT_USER") return static_cast<int64_t>(win::HKEY_CURRENT_USER);
  if (up == "HKEY_LOCAL_MACHINE") return static_cast<int64_t>(win::HKEY_LOCAL_MACHINE);
  if (up == "HKEY_USERS") return static_cast<int64_t>(win::HKEY_USERS);
  if (up == "HKEY_CURRENT_CONFIG") return static_cast<int64_t>(win::HKEY_CURRENT_CONFIG);
  return -1;
}

// Splits at the first backslash, so "HKEY_USERS\A\B" gives root HKEY_USERS and subkey "A\B"; a
// path without a backslash raises InvalidProcedureCall.
void clsRegWalker::SplitKeyPath(const std::string& sKeyPath, std::string& sRoot, std::string& sSubKey) {
  std::size_t slash = sKeyPath.find('\\');
  if (slash == std::string::npos) com::RaiseError(com::err::InvalidProcedureCall, "clsRegWalker.SplitKeyPath");
  sRoot = sKeyPath.substr(0, slash);
  sSubKey = sKeyPath.substr(slash + 1);
}

bool clsRegWalker::OpenKey(const std::string& sKeyPath, win::HKEY* key) {
  std::string root, sub;
  SplitKeyPath(sKeyPath, root, sub);
  int64_t hRoot = lGetTheHKEY(root);
  if (hRoot == -1) return false;
  return win::RegOpenKeyEx(static_cast<win::HKEY>(hRoot), sub, 0, kRights, key) == 0;
}

int32_t clsRegWalker::nEnumerateRegKeysAll(const std::string& sKeyPath, std::vector<std::string>& keys,
                                           int32_t& count) {
  return EnumerateAll(sKeyPath, keys, count, 0);
}

// Returns -1 when the key can't be opened; each subkey is appended before its own children, and an
// index that fails for any other reason is skipped.
int32_t clsRegWalker::EnumerateAll(const std::string& sKeyPath, std::vector<std::string>& keys, int32_t& count,
                                   int level) {
  win::HKEY key = 0;
  if (!OpenKey(sKeyPath, &key)) return -1;
  std::string name(kBuffer, '\0');
  for (win::DWORD index = 0;; ++index) {
    // Reset on each pass, since RegEnumKeyEx overwrites it with the name's length.
    win::DWORD cch = kBuffer;
    win::LONG rc = win::RegEnumKeyEx(key, index, name.data(), &cch);
    if (rc == kNoMoreItems) break;
    if (rc != 0) continue;
    std::string sub = basBranding::TrimAtNull(name.substr(0, cch));
    // An empty or over-long name records the parent path again, and the full != sKeyPath test
    // keeps that from recursing into itself.
    std::string full = (!sub.empty() && sub.size() < kBuffer) ? sKeyPath + "\\" + sub : sKeyPath;
    Append(keys, count, full);
    // The bound keeps a hostile or looping tree from exhausting the stack.
    if (level + 1 < kMaxDepth && full != sKeyPath) EnumerateAll(full, keys, count, level + 1);
  }
  win::RegCloseKey(key);
  return kNoMoreItems;
}

// Example: base "R\A", key "R\A\B\C", depth 1 gives rel "\B\C"; counting stops at the second
// backslash with found 2, so bOnly rejects the key and the at-least form returns it.
std::string clsRegWalker::KeyAtDepth(const std::string& sBase, const std::string& sKey, int16_t depth, bool bOnly) {
  std::size_t take = sKey.size() > sBase.size() + 1 ? sKey.size() - sBase.size() - 1 : 0;
  std::string rel = "\\" + sKey.substr(sKey.size() - take);
  int found = 0;
  for (char c : rel) {
    if (c == '\\' && ++found == depth + 1) break;
  }
  if (bOnly ? found == depth : found >= depth) return sKey;
  return "";
}

int32_t clsRegWalker::nEnumerateRegKeysByDepth(const std::string& sKeyPath, int16_t& depth, bool bOnly,
                                               std::vector<std::string>& keys, int32_t& count) {
  std::string base = sKeyPath;
  // Dropping a trailing backslash keeps KeyAtDepth's length arithmetic aligned with the walked
  // paths.
  if (!base.empty() && base.back() == '\\') base.pop_back();
  std::vector<std::string> all;
  int32_t n = 0;
  // The result is ignored: a start key that can't be opened leaves n at 0 and the output
  // unchanged.
  nEnumerateRegKeysAll(base, all, n);
  // A depth below 1 becomes 1, and the caller sees the change through the reference.
  if (depth < 1) depth = 1;
  std::string last;
  for (const std::string& k : Entries(all, n)) {
    std::string at = KeyAtDepth(base, k, depth, bOnly);
    if (at.empty()) continue;
    // Only a repeat of the previously kept key is skipped, not earlier duplicates.
    if (at != last) Append(keys, count, at);
    last = at;
  }
  return 0;
}

int32_t clsRegWalker::nGetRegKeyValuesByDepth(const std::string& sKeyPath, int16_t& depth, bool bOnly,
                                              std::string& sValueName, std::vector<std::string>& values,
                                              int32_t& count) {
  std::vector<std::string> list;
  int32_t n = 0;
  // A depth below 1 takes every key in the walk, without the depth filter.
  if (depth < 1) nEnumerateRegKeysAll(sKeyPath, list, n);
  else nEnumerateRegKeysByDepth(sKeyPath, depth, bOnly, list, n);
  std::string data(kBuffer, '\0');
  for (const std::string& k : Entries(list, n)) {
    win::HKEY key = 0;
    if (!OpenKey(k, &key)) continue;
    // Reset for each key because the query writes the data size back; a value that fails to read,
    // such as one absent from the key, adds no record.
    win::DWORD cb = kBuffer;
    win::DWORD type = 0;
    if (win::RegQueryValueEx(key, sValueName.c_str(), &type, reinterpret_cast<win::BYTE*>(data.data()), &cb) == 0)
      Append(values, count, k + "\t" + basBranding::TrimAtNull(data.substr(0, cb)));
    win::RegCloseKey(key);
  }
  return 0;
}

int32_t clsRegWalker::nGetRegKeyValuesAll(const std::string& sKeyPath, std::string& sValueName,
                                          std::vector<std::string>& values, int32_t& count) {
  int16_t depth = 0;
  return nGetRegKeyValuesByDepth(sKeyPath, depth, false, sValueName, values, count);
}

// Only HKEY or COMPANYID is accepted, and the constant's own value picks the tab-separated field;
// a record with no tab is the whole key path for HKEY and empty for COMPANYID.
std::string clsRegWalker::sGetRegKeyValue(int16_t index, const std::string& record) {
  if (index != HKEY && index != COMPANYID) return "";
  if (record.find('\t') == std::string::npos) return index == HKEY ? record : "";
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = record.find('\t', start);
    parts.push_back(record.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return static_cast<std::size_t>(index) < parts.size() ? parts[index] : "";
}
