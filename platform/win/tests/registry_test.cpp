// Conformance of the registry calls: result codes, buffer sizes, enumeration order, case rules, the
// merged HKEY_CLASSES_ROOT, access rights, stale handles, prefixes and concurrent processes.
#include "win/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/casefold.h"

using namespace win;

namespace {

// An open key closed at the end of its scope.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY h) : h_(h) {}
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &h_; }
  operator HKEY() const { return h_; }

 private:
  HKEY h_ = 0;
};

LONG SetString(HKEY k, const char* name, const std::string& text) {
  return RegSetValueEx(k, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

LONG SetDword(HKEY k, const char* name, DWORD v) {
  return RegSetValueEx(k, name, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// Text of a string value (cut at its NUL); "<rc>" when the query fails.
std::string QueryString(HKEY k, const char* name) {
  char buf[512];
  DWORD cb = sizeof buf, type = 0;
  LONG rc = RegQueryValueEx(k, name, &type, reinterpret_cast<BYTE*>(buf), &cb);
  if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
  return std::string(buf, strnlen(buf, cb));
}

std::vector<std::string> EnumKeys(HKEY k) {
  std::vector<std::string> out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name;
    LONG rc = RegEnumKeyEx(k, i, name, &cch);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    out.emplace_back(name, cch);
  }
  return out;
}

std::vector<std::string> EnumValueNames(HKEY k) {
  std::vector<std::string> out;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof name;
    LONG rc = RegEnumValue(k, i, name, &cch, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    out.emplace_back(name, cch);
  }
  return out;
}

class RegistryTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix_{false};
};

TEST_F(RegistryTest, OpenCreateAndCloseResults) {
  Key missing;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, missing.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(HKEY(missing), 0u);

  DWORD disp = 0;
  {
    Key k;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Acme\\Tool", 0, KEY_ALL_ACCESS, k.out(), &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  }
  {
    Key k;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Acme\\Tool", 0, KEY_ALL_ACCESS, k.out(), &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  }
  // Leading, trailing and doubled separators are tolerated.
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software\\\\Acme\\Tool\\", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  // An empty sub-key opens the same key again.
  HKEY again = 0;
  ASSERT_EQ(RegOpenKeyEx(k, "", 0, KEY_READ, &again), ERROR_SUCCESS);
  EXPECT_NE(again, HKEY(k));
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);

  // The machine and the user are separate.
  Key m;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Acme", 0, KEY_READ, m.out()), ERROR_FILE_NOT_FOUND);
  // Predefined roots close without harm.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, InvalidHandles) {
  const HKEY bogus = 0x12345678;
  HKEY out = 0;
  char name[16];
  DWORD cch = sizeof name, cb = 0;
  EXPECT_EQ(RegOpenKeyEx(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyEx(bogus, "x", 0, KEY_ALL_ACCESS, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(bogus, "x", nullptr, nullptr, &cb), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueEx(bogus, "x", REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegEnumKeyEx(bogus, 0, name, &cch), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegEnumValue(bogus, 0, name, &cch, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegDeleteKey(bogus, "x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegDeleteValue(bogus, "x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_DYN_DATA, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, NamesCompareIgnoringCaseAndKeepTheirCase) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\MyCo\\App", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "WindowTitle", "first"), ERROR_SUCCESS);
  // Writing under another case overwrites the value and keeps the stored name.
  ASSERT_EQ(SetString(k, "WINDOWTITLE", "second"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(k, "windowtitle"), "second");
  EXPECT_EQ(EnumValueNames(k), std::vector<std::string>{"WindowTitle"});

  Key other;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\myco\\APP", 0, KEY_ALL_ACCESS, other.out(), &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(QueryString(other, "WindowTitle"), "second");

  Key soft;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, soft.out()), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(soft), std::vector<std::string>{"MyCo"});
}

TEST_F(RegistryTest, QueryValueSizesAndMoreData) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "Greeting", "hello"), ERROR_SUCCESS);

  // Size and type only.
  DWORD type = 0, cb = 0;
  ASSERT_EQ(RegQueryValueEx(k, "Greeting", &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(cb, 6u);  // the terminating NUL counts

  // Too small: ERROR_MORE_DATA with the size needed, the buffer untouched.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  cb = sizeof small;
  EXPECT_EQ(RegQueryValueEx(k, "Greeting", &type, reinterpret_cast<BYTE*>(small), &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 6u);
  EXPECT_EQ(small[0], 'x');

  // Exactly fitting.
  char exact[6];
  cb = sizeof exact;
  ASSERT_EQ(RegQueryValueEx(k, "Greeting", &type, reinterpret_cast<BYTE*>(exact), &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 6u);
  EXPECT_STREQ(exact, "hello");

  // A data buffer without a size is refused; a missing value is not found.
  EXPECT_EQ(RegQueryValueEx(k, "Greeting", &type, reinterpret_cast<BYTE*>(exact), nullptr), ERROR_INVALID_PARAMETER);
  cb = sizeof exact;
  EXPECT_EQ(RegQueryValueEx(k, "Missing", &type, reinterpret_cast<BYTE*>(exact), &cb), ERROR_FILE_NOT_FOUND);
  // Existence check with no outputs at all.
  EXPECT_EQ(RegQueryValueEx(k, "Greeting", nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // REG_DWORD is four little-endian bytes.
  ASSERT_EQ(SetDword(k, "Count", 0x01020304), ERROR_SUCCESS);
  BYTE d[8] = {};
  cb = sizeof d;
  ASSERT_EQ(RegQueryValueEx(k, "Count", &type, d, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(cb, 4u);
  EXPECT_EQ(d[0], 0x04);
  EXPECT_EQ(d[3], 0x01);
  DWORD n = 0;
  EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, "Software\\Q", "count", &n));
  EXPECT_EQ(n, 0x01020304u);
  std::string s;
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Q", "Count", &s));  // not a string
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, "Software\\Q", "Greeting", &n));
}

TEST_F(RegistryTest, StringWithoutTerminatorReadsTerminatedWhenRoomAllows) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, "Raw", REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);

  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  DWORD cb = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueEx(k, "Raw", &type, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 3u);  // stored as given
  EXPECT_STREQ(buf, "abc");

  char exact[3];
  cb = sizeof exact;
  ASSERT_EQ(RegQueryValueEx(k, "Raw", &type, reinterpret_cast<BYTE*>(exact), &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::string(exact, 3), "abc");

  std::string text;
  ASSERT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Q", "Raw", &text));
  EXPECT_EQ(text, "abc");

  // Binary data gets no terminator.
  ASSERT_EQ(RegSetValueEx(k, "Bin", REG_BINARY, reinterpret_cast<const BYTE*>("ab"), 2), ERROR_SUCCESS);
  std::memset(buf, 'z', sizeof buf);
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, "Bin", &type, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 2u);
  EXPECT_EQ(buf[2], 'z');
}

TEST_F(RegistryTest, DefaultValueByNullOrEmptyName) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\D", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(k, nullptr), "<2>");
  ASSERT_EQ(SetString(k, nullptr, "by null"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(k, ""), "by null");
  ASSERT_EQ(SetString(k, "", "by empty"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(k, nullptr), "by empty");
  EXPECT_EQ(EnumValueNames(k), std::vector<std::string>{""});
  EXPECT_EQ(RegDeleteValue(k, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, ""), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SubKeysEnumerateSortedIgnoringCase) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Order", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  for (const char* name : {"beta", "_under", "Alpha", "gamma", "Zeta", "alphabet", "2002"}) {
    Key sub;
    ASSERT_EQ(RegCreateKeyEx(k, name, 0, KEY_ALL_ACCESS, sub.out()), ERROR_SUCCESS);
  }
  // Upper-case order: digits, letters, then "_" (which sorts after "Z").
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"2002", "Alpha", "alphabet", "beta", "gamma", "Zeta", "_under"}));
  EXPECT_EQ(RegSubKeyNames(HKEY_LOCAL_MACHINE, "Software\\Order"), EnumKeys(k));
}

// A key listed once answers the opening of its sub-keys from that list: under any case, with
// names beyond ASCII (which sort after "Z" and "_"), and a missing name stays missing.
TEST_F(RegistryTest, SubKeysOfAListedKeyOpenUnderAnyCase) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Listed", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  for (const char* name : {"\xC3\xA9t\xC3\xA9", "\xC3\x84rger", "zebra", "Alpha", "alphabet", "_x", "\xC4\xB1", "2002"}) {
    Key sub;
    ASSERT_EQ(RegCreateKeyEx(k, name, 0, KEY_ALL_ACCESS, sub.out()), ERROR_SUCCESS);
  }
  Key deep;
  ASSERT_EQ(RegCreateKeyEx(k, "\xC3\xA9t\xC3\xA9\\Deep", 0, KEY_ALL_ACCESS, deep.out()), ERROR_SUCCESS);
  ASSERT_EQ(EnumKeys(k).size(), 8u);
  const struct {
    const char* path;
    LONG rc;
  } cases[] = {
      {"Software\\Listed\\\xC3\x89T\xC3\x89", ERROR_SUCCESS},
      {"SOFTWARE\\LISTED\\\xC3\xA4RGER", ERROR_SUCCESS},
      {"software\\listed\\ZEBRA", ERROR_SUCCESS},
      {"Software\\Listed\\ALPHA", ERROR_SUCCESS},
      {"Software\\Listed\\AlphaBet", ERROR_SUCCESS},
      {"Software\\Listed\\_X", ERROR_SUCCESS},
      {"Software\\Listed\\2002", ERROR_SUCCESS},
      {"Software\\Listed\\\xC3\x89t\xC3\xA9\\DEEP", ERROR_SUCCESS},
      {"Software\\Listed\\alph", ERROR_FILE_NOT_FOUND},
      {"Software\\Listed\\I", ERROR_FILE_NOT_FOUND},  // the dotless i never folds into ASCII
      {"Software\\Listed\\\xC3\xA9t\xC3\xA9x", ERROR_FILE_NOT_FOUND},
      {"Software\\Listed\\zebra\\Deep", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Key opened;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, opened.out()), c.rc);
  }
}

TEST_F(RegistryTest, EnumKeyNameBufferBoundary) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\B\\abcdef", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  Key parent;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\B", 0, KEY_READ, parent.out()), ERROR_SUCCESS);
  char name[16];
  DWORD cch = 6;  // no room for the terminator
  EXPECT_EQ(RegEnumKeyEx(parent, 0, name, &cch), ERROR_MORE_DATA);
  cch = 7;
  ASSERT_EQ(RegEnumKeyEx(parent, 0, name, &cch), ERROR_SUCCESS);
  EXPECT_EQ(cch, 6u);
  EXPECT_STREQ(name, "abcdef");
  cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(parent, 1, name, &cch), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(parent, 0, nullptr, &cch), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrder) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\V", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "zulu", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "Alpha", "2"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, "mike", 3), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "ZULU", "changed"), ERROR_SUCCESS);  // overwriting keeps the place
  EXPECT_EQ(EnumValueNames(k), (std::vector<std::string>{"zulu", "Alpha", "mike"}));
  ASSERT_EQ(RegDeleteValue(k, "alpha"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "Alpha", "again"), ERROR_SUCCESS);  // re-created: last
  EXPECT_EQ(EnumValueNames(k), (std::vector<std::string>{"zulu", "mike", "Alpha"}));

  // Name and data of one entry, with the data buffer too small.
  char name[16];
  DWORD cch = sizeof name, type = 0;
  BYTE data[4];
  DWORD cb = sizeof data;
  EXPECT_EQ(RegEnumValue(k, 0, name, &cch, &type, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 8u);  // "changed" and its NUL
  cch = sizeof name;
  BYTE big[16];
  cb = sizeof big;
  ASSERT_EQ(RegEnumValue(k, 0, name, &cch, &type, big, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(name, "zulu");
  EXPECT_EQ(cch, 4u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(reinterpret_cast<char*>(big), "changed");
  cch = 4;  // "zulu" needs 5
  EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = sizeof name;
  EXPECT_EQ(RegEnumValue(k, 3, name, &cch, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  auto values = RegValues(HKEY_CURRENT_USER, "Software\\V");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[1].name, "mike");
  EXPECT_EQ(values[1].type, REG_DWORD);
  EXPECT_EQ(values[1].data, std::string("\x03\0\0\0", 4));
}

TEST_F(RegistryTest, QueryInfoKey) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Info", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  for (const char* sub : {"a", "Longest", "bc"}) {
    Key s;
    ASSERT_EQ(RegCreateKeyEx(k, sub, 0, KEY_ALL_ACCESS, s.out()), ERROR_SUCCESS);
  }
  ASSERT_EQ(SetString(k, "n", "0123456789"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, "LongName", 1), ERROR_SUCCESS);
  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(k, &subKeys, &maxSub, &values, &maxName, &maxData), ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSub, 7u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 8u);
  EXPECT_EQ(maxData, 11u);
}

TEST_F(RegistryTest, AccessRightsOfTheHandle) {
  {
    Key setup;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\R\\Existing", 0, KEY_ALL_ACCESS, setup.out()),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(setup, "v", "x"), ERROR_SUCCESS);
  }
  Key ro;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, ro.out()), ERROR_SUCCESS);
  EXPECT_EQ(SetString(ro, "v", "y"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(ro, "v"), ERROR_ACCESS_DENIED);
  HKEY sub = 0;
  EXPECT_EQ(RegCreateKeyEx(ro, "New", 0, KEY_ALL_ACCESS, &sub), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\R\\New"));
  // Opening an existing key through RegCreateKeyEx needs no right to create.
  ASSERT_EQ(RegCreateKeyEx(ro, "Existing", 0, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
  EXPECT_EQ(SetString(sub, "v", "through the new handle"), ERROR_SUCCESS);
  RegCloseKey(sub);

  Key wo;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R\\Existing", 0, KEY_SET_VALUE, wo.out()), ERROR_SUCCESS);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueEx(wo, "v", nullptr, nullptr, &cb), ERROR_ACCESS_DENIED);
  char name[8];
  DWORD cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(wo, 0, name, &cch), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetString(wo, "w", "ok"), ERROR_SUCCESS);

  // Query-value plus enumerate (0x19) as the Parts open keys for reading.
  Key q;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R", 0, 0x19, q.out()), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(q), std::vector<std::string>{"Existing"});
}

TEST_F(RegistryTest, DeleteKeyRules) {
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Del\\Parent\\Child", "v", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Parent"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Del\\Parent\\Child"));
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Parent\\child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays

  // A whole tree, values included; a key re-created afterwards is empty.
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Tree\\a\\b\\c\\d", "deep", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Tree\\a", "top", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\TREE\\a"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Tree\\a"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree\\a"), ERROR_FILE_NOT_FOUND);
  Key a;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tree\\a\\b\\c\\d", 0, KEY_ALL_ACCESS, a.out()), ERROR_SUCCESS);
  EXPECT_TRUE(RegValues(HKEY_CURRENT_USER, "Software\\Tree\\a\\b\\c\\d").empty());
  EXPECT_TRUE(RegValues(HKEY_CURRENT_USER, "Software\\Tree\\a").empty());

  // An empty sub-key clears the key's contents and keeps the key.
  Key tree;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree", 0, KEY_ALL_ACCESS, tree.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(tree, "own", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(tree, ""), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
  EXPECT_TRUE(RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Tree").empty());
  EXPECT_TRUE(RegValues(HKEY_CURRENT_USER, "Software\\Tree").empty());
}

// Windows' limits: 512 levels, key names of 255 characters, value names of 16,383. A tree deeper
// than SQLite lets a deletion cascade (a store written before the limits) is deleted, and
// so is everything above it.
TEST_F(RegistryTest, KeysWithinWindowsLimitsAndDeepTreesDeleted) {
  std::string deep = "Software\\Deep";
  for (int i = 2; i < 512; ++i) deep += "\\k";
  Key k;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, deep, 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  Key tooDeep;
  EXPECT_EQ(RegCreateKeyEx(k, "k", 0, KEY_ALL_ACCESS, tooDeep.out()), ERROR_BADKEY);
  EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, deep + "\\k", "v", "x"), ERROR_BADKEY);
  Key named;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\" + std::string(255, 'n'), 0, KEY_ALL_ACCESS, named.out()),
            ERROR_SUCCESS);
  Key tooLong;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\" + std::string(256, 'n'), 0, KEY_ALL_ACCESS, tooLong.out()),
            ERROR_INVALID_PARAMETER);
  const std::string data = "x";
  EXPECT_EQ(RegSetValueEx(named, std::string(16383, 'v').c_str(), REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), 2),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(named, std::string(16384, 'v').c_str(), REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), 2),
            ERROR_INVALID_PARAMETER);

  // 3,000 levels below a key, as a store written before the limits may hold them
  auto plant = [](const std::string& name) {
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\" + name, "v", "1"), ERROR_SUCCESS);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(RegistryStorePath().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* top = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT k.id FROM keys k JOIN keys s ON k.parent = s.id WHERE k.fold = ?1 AND s.fold = 'SOFTWARE'",
                                 -1, &top, nullptr), SQLITE_OK);
    const std::string fold = win::UpperCaseName(name);
    sqlite3_bind_text(top, 1, fold.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(top), SQLITE_ROW);
    sqlite3_int64 parent = sqlite3_column_int64(top, 0);
    sqlite3_finalize(top);
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO keys(parent, name, fold) VALUES(?1, 'k', 'K')", -1, &ins, nullptr), SQLITE_OK);
    for (int i = 0; i < 3000; ++i) {
      sqlite3_bind_int64(ins, 1, parent);
      ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
      sqlite3_reset(ins);
      parent = sqlite3_last_insert_rowid(db);
    }
    sqlite3_finalize(ins);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  ASSERT_NO_FATAL_FAILURE(plant("Old"));
  std::string old = "Software\\Old";
  for (int i = 0; i < 3000; ++i) old += "\\k";
  ASSERT_TRUE(RegKeyExists(HKEY_CURRENT_USER, old));
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Old\\k"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Old\\k"));
  ASSERT_NO_FATAL_FAILURE(plant("Cleared"));
  Key cleared;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Cleared", 0, KEY_ALL_ACCESS, cleared.out()), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(cleared, ""), ERROR_SUCCESS);
  EXPECT_TRUE(RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Cleared").empty());
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Deep"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Deep"));
}

TEST_F(RegistryTest, HandleOfADeletedKeyFails) {
  Key k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Gone", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);
  DWORD cb = 0;
  char name[8];
  DWORD cch = sizeof name;
  HKEY sub = 0;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(SetString(k, "v", "2"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyEx(k, "Sub", 0, KEY_ALL_ACCESS, &sub), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(k, "Sub", 0, KEY_READ, &sub), ERROR_KEY_DELETED);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Gone"));  // nothing was re-created
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  *k.out() = 0;
}

TEST_F(RegistryTest, RootNames) {
  struct Case {
    const char* name;
    HKEY key;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"hkey_local_machine", HKEY_LOCAL_MACHINE},
      {"HKLM", HKEY_LOCAL_MACHINE},
      {"hklm", HKEY_LOCAL_MACHINE},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKCU", HKEY_CURRENT_USER},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKCR", HKEY_CLASSES_ROOT},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"HKEY_LOCAL_MACHINEX", 0},
      {"HKEY", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RootKeyByName(c.name), c.key) << c.name;
  EXPECT_EQ(RootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RootKeyName(0x1234), "");

  HKEY root = 0;
  std::string sub;
  ASSERT_TRUE(SplitRegistryPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\X", &root, &sub));
  EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(sub, "SOFTWARE\\X");
  ASSERT_TRUE(SplitRegistryPath("hkcu", &root, &sub));
  EXPECT_EQ(root, HKEY_CURRENT_USER);
  EXPECT_EQ(sub, "");
  EXPECT_FALSE(SplitRegistryPath("HKEY_NOWHERE\\X", &root, &sub));

  // The current hardware profile is a view of the machine's.
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_CONFIG, "Software\\Fonts", "LogPixels", "96"), ERROR_SUCCESS);
  std::string v;
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE,
                            "System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts", "LogPixels", &v));
  EXPECT_EQ(v, "96");
}

TEST_F(RegistryTest, ConvenienceCallsAcceptOpenKeys) {
  EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Conv", "Path", "%TEMP%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  std::string s;
  EXPECT_TRUE(RegReadString(k, "Conv", "path", &s));
  EXPECT_EQ(s, "%TEMP%\\x");
  EXPECT_TRUE(RegKeyExists(k, "conv"));
  EXPECT_FALSE(RegKeyExists(k, "Other"));
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Conv", "Missing", &s));
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Missing", "Path", &s));
  EXPECT_TRUE(RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Missing").empty());
  EXPECT_EQ(RegWriteString(0x4321, "x", "y", "z"), ERROR_INVALID_HANDLE);
}

// An enumeration under way through one handle meets a change made meanwhile in this process (through
// other handles, the convenience calls, another prefix): the next index answers as the store is now.
struct MidEnumerationCase {
  const char* name;
  std::function<void()> change;
  std::vector<std::string> keys, values;  // what the handle enumerates afterwards
  LONG result = ERROR_SUCCESS;            // of the enumerations when they fail
};

void PrintTo(const MidEnumerationCase& c, std::ostream* os) { *os << c.name; }

class RegistryMidEnumeration : public ::testing::TestWithParam<MidEnumerationCase> {
 protected:
  testing_support::TempPrefix prefix_{false};
};

TEST_P(RegistryMidEnumeration, NextIndexSeesTheChange) {
  const MidEnumerationCase& c = GetParam();
  for (const char* sub : {"Software\\Mid\\B", "Software\\Mid\\D"})
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, sub, "", ""), ERROR_SUCCESS);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Mid", "one", "1"), ERROR_SUCCESS);
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mid", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  char name[64];
  DWORD cch = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(k, 0, name, &cch), ERROR_SUCCESS);
  cch = sizeof name;
  ASSERT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  c.change();
  if (c.result != ERROR_SUCCESS) {
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(k, 1, name, &cch), c.result);
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr), c.result);
    return;
  }
  EXPECT_EQ(EnumKeys(k), c.keys);
  EXPECT_EQ(EnumValueNames(k), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMidEnumeration,
    ::testing::Values(
        MidEnumerationCase{"key_added_through_another_handle",
                           [] {
                             Key parent, sub;
                             ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mid", 0, KEY_ALL_ACCESS, parent.out()),
                                       ERROR_SUCCESS);
                             ASSERT_EQ(RegCreateKeyEx(parent, "a", 0, KEY_ALL_ACCESS, sub.out()), ERROR_SUCCESS);
                           },
                           {"a", "B", "D"},
                           {"one"}},
        MidEnumerationCase{"key_deleted",
                           [] { ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Mid\\B"), ERROR_SUCCESS); },
                           {"D"},
                           {"one"}},
        MidEnumerationCase{"values_set_and_deleted",
                           [] {
                             ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Mid", "two", 2), ERROR_SUCCESS);
                             ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Mid\\C", "", ""), ERROR_SUCCESS);
                             Key k;
                             ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mid", 0, KEY_ALL_ACCESS, k.out()),
                                       ERROR_SUCCESS);
                             ASSERT_EQ(RegDeleteValue(k, "one"), ERROR_SUCCESS);
                           },
                           {"B", "C", "D"},
                           {"two"}},
        MidEnumerationCase{"own_key_deleted",
                           [] { ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Mid"), ERROR_SUCCESS); },
                           {},
                           {},
                           ERROR_KEY_DELETED},
        MidEnumerationCase{"own_key_deleted_and_made_again",
                           [] {
                             ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Mid"), ERROR_SUCCESS);
                             ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Mid\\E", "", ""), ERROR_SUCCESS);
                           },
                           {"E"},
                           {}},
        MidEnumerationCase{"registry_imported",
                           [] {
                             ASSERT_TRUE(RegImportText("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mid\\F]\n"
                                                       "[HKEY_CURRENT_USER\\Software\\Mid]\n\"x\"=\"y\"\n"));
                           },
                           {"B", "D", "F"},
                           {"one", "x"}}),
    [](const ::testing::TestParamInfo<MidEnumerationCase>& info) { return std::string(info.param.name); });

// A predefined root's own listing follows changes too, and an open handle follows the prefix: in
// another prefix's store its path resolves again.
TEST_F(RegistryTest, RootListingsAndHandlesFollowTheStore) {
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Here", "", ""), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(HKEY_CURRENT_USER), (std::vector<std::string>{"Software"}));
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Other", "", ""), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(HKEY_CURRENT_USER), (std::vector<std::string>{"Other", "Software"}));
  Key k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"Here"}));
  {
    testing_support::TempPrefix second(false);
    EXPECT_EQ(EnumKeys(HKEY_CURRENT_USER), (std::vector<std::string>{}));
    char name[64];
    DWORD cch = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch), ERROR_KEY_DELETED);
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\There", "", ""), ERROR_SUCCESS);
    EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"There"}));
  }
  EXPECT_EQ(EnumKeys(k), (std::vector<std::string>{"Here"}));
  EXPECT_EQ(EnumKeys(HKEY_CURRENT_USER), (std::vector<std::string>{"Other", "Software"}));
}

// HKEY_CLASSES_ROOT: HKCU\Software\Classes over HKLM\Software\Classes.
class ClassesRootTest : public RegistryTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "", "txtfile"), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "Content Type", "text/plain"),
              ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Classes\\.TXT", "", "userfile"), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Classes\\Machine.Only", "", "m"), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Classes\\User.Only", "", "u"), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{1}", "", "m"), ERROR_SUCCESS);
  }
};

TEST_F(ClassesRootTest, ReadsPreferTheUser) {
  std::string v;
  ASSERT_TRUE(RegReadString(HKEY_CLASSES_ROOT, ".txt", "", &v));
  EXPECT_EQ(v, "userfile");
  ASSERT_TRUE(RegReadString(HKEY_CLASSES_ROOT, ".txt", "content type", &v));  // only the machine has it
  EXPECT_EQ(v, "text/plain");
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "machine.only"));
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "User.Only"));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "Neither"));

  Key root;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "", 0, KEY_READ, root.out()), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(root), (std::vector<std::string>{".TXT", "CLSID", "Machine.Only", "User.Only"}));

  Key txt;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".txt", 0, KEY_READ, txt.out()), ERROR_SUCCESS);
  EXPECT_EQ(EnumValueNames(txt), (std::vector<std::string>{"", "Content Type"}));
  EXPECT_EQ(QueryString(txt, nullptr), "userfile");
  DWORD subKeys = 9, values = 0;
  ASSERT_EQ(RegQueryInfoKey(txt, &subKeys, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 2u);
}

TEST_F(ClassesRootTest, WritesGoWhereTheKeyIs) {
  std::string v;
  // The user has .txt: the write lands there.
  ASSERT_EQ(RegWriteString(HKEY_CLASSES_ROOT, ".txt", "PerceivedType", "text"), ERROR_SUCCESS);
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Classes\\.txt", "PerceivedType", &v));
  EXPECT_FALSE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt", "PerceivedType", &v));
  // Only the machine has it.
  ASSERT_EQ(RegWriteString(HKEY_CLASSES_ROOT, "Machine.Only", "x", "1"), ERROR_SUCCESS);
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Classes\\Machine.Only", "x", &v));
  // New keys go to the machine ...
  DWORD disp = 0;
  Key clsid;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{2}\\InprocServer32", 0, KEY_ALL_ACCESS, clsid.out(), &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetString(clsid, nullptr, "lib.so"), ERROR_SUCCESS);
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{2}\\InprocServer32", "", &v));
  EXPECT_EQ(v, "lib.so");
  ASSERT_EQ(RegWriteString(HKEY_CLASSES_ROOT, "New.ProgID\\CLSID", "", "{2}"), ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\New.ProgID\\CLSID"));
  // ... unless they belong below a key that only the user has.
  Key userSub;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "User.Only\\shell\\open", 0, KEY_ALL_ACCESS, userSub.out()),
            ERROR_SUCCESS);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Classes\\User.Only\\shell\\open"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\User.Only"));
}

TEST_F(ClassesRootTest, DeletionRemovesTheKeyFromTheView) {
  EXPECT_EQ(RegDeleteValue(HKEY_CLASSES_ROOT, ".txt"), ERROR_FILE_NOT_FOUND);  // a key, not a value
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ".txt"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, ".txt"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt"));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "Software\\Classes\\.txt"));
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{1}"));
}

TEST(RegistryStore, FollowsThePrefixAndUsesWal) {
  testing_support::TempPrefix first(false);
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\P", "which", "first"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryStorePath(), first.dir() + "/registry.db");
  {
    testing_support::TempPrefix second(false);
    std::string v;
    EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\P", "which", &v));
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\P", "which", "second"), ERROR_SUCCESS);
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\P", "which", &v));
    EXPECT_EQ(v, "second");
  }
  std::string v;
  ASSERT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\P", "which", &v));
  EXPECT_EQ(v, "first");

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(RegistryStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Two processes writing into one key at the same time: every write survives.
TEST(RegistryStore, ConcurrentWritersLoseNothing) {
  testing_support::TempPrefix prefix(false);
  // The parent holds an open store across fork(); the children must open their own.
  ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, "Software\\Race", "start", "1"), ERROR_SUCCESS);
  constexpr int kPerProcess = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kPerProcess; ++i) {
        std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
        if (RegWriteDword(HKEY_CURRENT_USER, "Software\\Race", name, static_cast<DWORD>(i)) != ERROR_SUCCESS)
          ++failures;
        // Both create the same new keys at the same time.
        if (i % 10 == 0 && RegWriteDword(HKEY_CURRENT_USER, "Software\\Race\\Shared\\Deep\\" + std::to_string(i), name,
                                         static_cast<DWORD>(i)) != ERROR_SUCCESS)
          ++failures;
        // Keys too, below one parent.
        if (i % 20 == 0) {
          HKEY k = 0;
          if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race\\" + name, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
            ++failures;
          else
            RegCloseKey(k);
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  auto values = RegValues(HKEY_CURRENT_USER, "Software\\Race");
  EXPECT_EQ(values.size(), 1u + 2 * kPerProcess);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kPerProcess; ++i) {
      DWORD v = 0;
      std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
      ASSERT_TRUE(RegReadDword(HKEY_CURRENT_USER, "Software\\Race", name, &v)) << name;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  EXPECT_EQ(RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Race").size(), 1u + 2 * (kPerProcess / 20));
  auto shared = RegSubKeyNames(HKEY_CURRENT_USER, "Software\\Race\\Shared\\Deep");
  ASSERT_EQ(shared.size(), static_cast<size_t>(kPerProcess / 10));
  for (const auto& k : shared)
    EXPECT_EQ(RegValues(HKEY_CURRENT_USER, "Software\\Race\\Shared\\Deep\\" + k).size(), 2u) << k;
}

}  // namespace
