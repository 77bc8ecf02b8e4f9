/*
 * Exercises CRegistryHelper, which addresses a registry value with one full text made of a root
 * name, a key path and a value name. The tests cover reads, recursive value enumeration into
 * m_Entries, and writes and deletes made relative to m_hRootKey and m_strBaseKey. Each test first
 * writes through the win registry calls directly, then checks what the helper reads, collects or
 * removes. The fixture's Names flattens m_Entries into full names, so enumeration order can be
 * compared as one list.
 */
#include "sysinfo/registry_helper.h"

#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace sysinfo {
namespace {

class RegistryHelperTest : public ::testing::Test {
 protected:
  // Declared before helper, so it is constructed first and destroyed last, since members follow
  // declaration order.
  testing_support::TempPrefix prefix;
  CRegistryHelper helper;

  // Keeps m_Entries in stored order, so the vector equality checks below also pin down the order
  // of enumeration.
  static std::vector<std::string> Names(const CRegistryHelper& h) {
    std::vector<std::string> out;
    for (const auto& e : h.m_Entries) out.push_back(e->m_strFullName);
    return out;
  }
};

TEST_F(RegistryHelperTest, ReadsAValueNamedByOneFullText) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "N", "value of N");
  // An empty value name writes the key's default value, which a full text ending in a backslash
  // reads back.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "", "the default");
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\N", "d"), "value of N");
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\", "d"), "the default");
  // A missing value and a missing key both fall back to the given default instead of failing.
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Missing", "d"), "d");
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nope\\N", "d"), "d");
}

TEST_F(RegistryHelperTest, RootNamesAreExactAndCaseSensitive) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "N", "v");
  EXPECT_EQ(helper.GetStringValue("hkey_local_machine\\SOFTWARE\\X\\N", "missing"), "missing");
  // A short alias is not accepted: only the spelled-out HKEY_ names map to a root, in reads and in
  // EnumValues alike.
  EXPECT_EQ(helper.GetStringValue("HKLM\\SOFTWARE\\X\\N", "missing"), "missing");
  EXPECT_EQ(helper.EnumValues("hkey_local_machine\\SOFTWARE\\X"), -1);
  EXPECT_EQ(CRegistryHelper::RootFromName("HKEY_CURRENT_USER"), win::HKEY_CURRENT_USER);
  EXPECT_EQ(CRegistryHelper::RootFromName("HKEY_CLASSES_ROOT"), win::HKEY_CLASSES_ROOT);
  // RootFromName returns 0 for any name it does not match exactly.
  EXPECT_EQ(CRegistryHelper::RootFromName("HKEY_Current_User"), 0u);
  // Key and value names below the root compare without regard to case, as the registry does.
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\software\\x\\n", "missing"), "v");
}

TEST_F(RegistryHelperTest, StringReadsStopAtTheFirstNulAndDoNotCheckTheType) {
  // Built with an explicit length so that the embedded NUL stays in the five stored bytes.
  std::string data("ab\0cd", 5);
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, win::KEY_ALL_ACCESS, &key), 0);
  win::RegSetValueEx(key, "B", win::REG_BINARY, reinterpret_cast<const win::BYTE*>(data.data()), 5);
  win::RegSetValueEx(key, "Long", win::REG_SZ, reinterpret_cast<const win::BYTE*>(std::string(3000, 'x').c_str()),
                     3001);
  win::RegCloseKey(key);
  // The REG_BINARY value is read as a string anyway, and the read ends at the NUL, so "ab\0cd"
  // gives "ab".
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\B"), "ab");
  // A value that does not fit the 2048-byte buffer reads as the default.
  EXPECT_EQ(helper.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Long", "dflt"), "dflt");
}

TEST_F(RegistryHelperTest, DwordAndBinaryReads) {
  win::RegWriteDword(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "D", 0x12345678);
  EXPECT_EQ(helper.GetDwordValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\D", 7), 0x12345678u);
  EXPECT_EQ(helper.GetDwordValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Missing", 7), 7u);
  std::string buffer = "unchanged";
  // On a missing key GetBinaryValue leaves the output buffer untouched.
  helper.GetBinaryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nope\\D", &buffer, 16);
  EXPECT_EQ(buffer, "unchanged");
  // Only the requested 2 bytes are copied; 0x12345678 is stored low byte first, so they are 0x78
  // then 0x56.
  helper.GetBinaryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\D", &buffer, 2);
  EXPECT_EQ(buffer, std::string("\x78\x56", 2));
}

TEST_F(RegistryHelperTest, EnumAllValuesGoesDepthFirstWithSubkeysBeforeTheKeysOwnValues) {
  // B is written before A, yet the expected list visits A first, so the walk does not follow the
  // order of creation.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "k1", "k");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\B", "b1", "b");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\A", "a1", "a");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\T\\A\\Deep", "d1", "d");
  // A finished walk returns 259, not a count; each subkey is walked fully (A's Deep before A's own
  // a1) before the next one, and T's own k1 comes last.
  EXPECT_EQ(helper.EnumAllValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\T"), 259);
  EXPECT_EQ(Names(helper), (std::vector<std::string>{
                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\A\\Deep\\d1",
                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\A\\a1",
                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\B\\b1",
                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\k1",
                           }));
  // Each entry also keeps the key path without the root name, the value name and the type as
  // separate fields.
  const CRegEntry& first = *helper.m_Entries[0];
  EXPECT_EQ(first.m_strKeyPath, "SOFTWARE\\T\\A\\Deep");
  EXPECT_EQ(first.m_strValueName, "d1");
  EXPECT_EQ(first.m_dwType, win::REG_SZ);
  // -1 when the start key cannot be opened; Clear then empties the collected entries.
  EXPECT_EQ(helper.EnumAllValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"), -1);
  helper.Clear();
  EXPECT_TRUE(helper.m_Entries.empty());
}

TEST_F(RegistryHelperTest, ValuesLongerThanTheBufferAreLeftOutAndTheRestCollected) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\L", "before", "1");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\L", "huge", std::string(5000, 'z'));
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\L", "after", "2");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\L", "", "default");
  // The 5000-character value is dropped and the others are still collected with the same return of
  // 259; the default value has an empty name, so its full name ends in a backslash.
  EXPECT_EQ(helper.EnumValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\L"), 259);
  EXPECT_EQ(Names(helper), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\L\\before",
                                                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\L\\after",
                                                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\L\\"}));
}

TEST_F(RegistryHelperTest, EnumSubKeyValuesSkipsTheKeysOwnValues) {
  win::RegWriteString(win::HKEY_CURRENT_USER, "S", "own", "x");
  win::RegWriteString(win::HKEY_CURRENT_USER, "S\\One", "v1", "x");
  win::RegWriteString(win::HKEY_CURRENT_USER, "S\\One\\Deeper", "v2", "x");
  // With recursion, values from every subkey level are collected, but S's own value is not.
  EXPECT_EQ(helper.EnumSubKeyValues("HKEY_CURRENT_USER\\S", true), 259);
  EXPECT_EQ(Names(helper), (std::vector<std::string>{"HKEY_CURRENT_USER\\S\\One\\v1",
                                                     "HKEY_CURRENT_USER\\S\\One\\Deeper\\v2"}));
  helper.Clear();
  // Without recursion the subkeys are joined to the root name: meant for a bare root.
  win::RegWriteString(win::HKEY_CURRENT_USER, "Top", "t", "x");
  // The root may hold other subkeys too, so the check below only requires that Top's value be
  // among the names.
  helper.EnumSubKeyValues("HKEY_CURRENT_USER\\", false);
  auto names = Names(helper);
  EXPECT_NE(std::find(names.begin(), names.end(), "HKEY_CURRENT_USER\\Top\\t"), names.end());
  EXPECT_EQ(helper.EnumSubKeyValues("HKEY_CURRENT_USER\\Nope", true), -1);
}

TEST_F(RegistryHelperTest, WritesAreRelativeToTheRootAndBaseKey) {
  // With no base key set, the trailing backslash is trimmed but the leading one is kept.
  EXPECT_EQ(helper.MakeKeyPath("\\Sub\\Key\\"), "\\Sub\\Key");
  helper.m_hRootKey = win::HKEY_LOCAL_MACHINE;
  helper.m_strBaseKey = "SOFTWARE\\Base";
  // Once a base key is set, the part loses its outer backslashes and is joined to the base key
  // with one backslash; an empty part gives the base key alone.
  EXPECT_EQ(helper.MakeKeyPath("\\Sub\\"), "SOFTWARE\\Base\\Sub");
  EXPECT_EQ(helper.MakeKeyPath(""), "SOFTWARE\\Base");
  // SetStringValue creates the missing Sub and Deep keys under the base key.
  ASSERT_TRUE(helper.SetStringValue("Sub\\Deep", "V", "text"));
  std::string v;
  ASSERT_TRUE(win::RegReadString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Base\\Sub\\Deep", "V", &v));
  EXPECT_EQ(v, "text");
  EXPECT_TRUE(helper.DeleteValue("Sub\\Deep", "V"));
  // Deleting the same value a second time returns false.
  EXPECT_FALSE(helper.DeleteValue("Sub\\Deep", "V"));
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Base\\Sub\\Deep\\Deeper", "x", "1");
  // DeleteKey removes Sub together with its nested keys and values, but leaves the base key.
  EXPECT_TRUE(helper.DeleteKey("Sub"));
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Base\\Sub"));
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Base"));
  EXPECT_FALSE(helper.DeleteKey("Sub"));
  // Called directly on a root with an empty path, DeleteKeyTree returns 1010.
  EXPECT_EQ(CRegistryHelper::DeleteKeyTree(win::HKEY_LOCAL_MACHINE, ""), 1010);
}

}  // namespace
}  // namespace sysinfo
