// clsRegWalker over a small tree in a fresh prefix, and over a tree deeper than its bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/clsRegWalker.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/registry.h"

namespace {

const std::string kBase = "HKEY_CURRENT_USER\\Software\\WalkTest";

class RegWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A\A1\A1x, A\A2, B (value on A1 and B), C without sub-keys.
    ASSERT_EQ(win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\WalkTest\\A\\A1\\A1x", "", ""), 0);
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\WalkTest\\A\\A1", "CompanyID", "KZM");
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\WalkTest\\A\\A2", "Other", "x");
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\WalkTest\\B", "CompanyID", std::string("ZMR\0tail", 8));
    win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\WalkTest\\C", "", "");
  }
  std::vector<std::string> Keys(const std::vector<std::string>& list, int32_t count) {
    EXPECT_EQ(list.size(), static_cast<std::size_t>(count) + 1);
    return std::vector<std::string>(list.begin() + 1, list.end());
  }
  testing_support::TempPrefix prefix;
  clsRegWalker walker;
};

TEST_F(RegWalkerTest, AllKeysDepthFirstFromIndexOne) {
  std::vector<std::string> keys;
  int32_t count = 0;
  EXPECT_EQ(walker.nEnumerateRegKeysAll(kBase, keys, count), 259);
  EXPECT_EQ(Keys(keys, count), (std::vector<std::string>{kBase + "\\A", kBase + "\\A\\A1", kBase + "\\A\\A1\\A1x",
                                                          kBase + "\\A\\A2", kBase + "\\B", kBase + "\\C"}));
  // A second walk appends.
  walker.nEnumerateRegKeysAll(kBase + "\\A\\A1", keys, count);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(keys[7], kBase + "\\A\\A1\\A1x");
}

TEST_F(RegWalkerTest, RootsAndMissingKeys) {
  struct Case {
    std::string path;
    int32_t result;
  } cases[] = {
      {kBase + "\\C", 259},                      // no sub-keys: nothing added
      {"HKCU\\Software\\WalkTest", -1},         // short root names are not recognised
      {"hkey_current_user\\Software\\WalkTest", 259},  // full names in any case
      {kBase + "\\Missing", -1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    int32_t count = 0;
    EXPECT_EQ(walker.nEnumerateRegKeysAll(c.path, keys, count), c.result) << c.path;
    if (c.path.rfind("hkey", 0) != 0) {
      EXPECT_EQ(count, 0) << c.path;
    }
  }
  std::vector<std::string> keys;
  int32_t count = 0;
  try {
    walker.nEnumerateRegKeysAll("HKEY_CURRENT_USER", keys, count);
    ADD_FAILURE() << "a path without a backslash raises";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_EQ(count, 0);
}

TEST_F(RegWalkerTest, KeysByDepth) {
  struct Case {
    std::string path;
    int16_t depth;
    bool only;
    int16_t depthAfter;
    std::vector<std::string> keys;
  } cases[] = {
      {kBase, 1, true, 1, {kBase + "\\A", kBase + "\\B", kBase + "\\C"}},
      {kBase + "\\", 1, true, 1, {kBase + "\\A", kBase + "\\B", kBase + "\\C"}},
      {kBase, 2, false, 2, {kBase + "\\A\\A1", kBase + "\\A\\A1\\A1x", kBase + "\\A\\A2"}},
      {kBase, 3, true, 3, {kBase + "\\A\\A1\\A1x"}},
      {kBase, 0, true, 1, {kBase + "\\A", kBase + "\\B", kBase + "\\C"}},
  };
  for (Case& c : cases) {
    std::vector<std::string> keys;
    int32_t count = 0;
    int16_t depth = c.depth;
    EXPECT_EQ(walker.nEnumerateRegKeysByDepth(c.path, depth, c.only, keys, count), 0);
    EXPECT_EQ(depth, c.depthAfter);
    EXPECT_EQ(Keys(keys, count), c.keys) << c.path << " depth " << c.depth;
  }
}

TEST_F(RegWalkerTest, ValuesOfEveryKeyThatHasIt) {
  std::vector<std::string> values;
  int32_t count = 0;
  std::string name = "CompanyID";
  EXPECT_EQ(walker.nGetRegKeyValuesAll(kBase, name, values, count), 0);
  ASSERT_EQ(Keys(values, count),
            (std::vector<std::string>{kBase + "\\A\\A1\tKZM", kBase + "\\B\tZMR"}));
  EXPECT_EQ(walker.sGetRegKeyValue(clsRegWalker::HKEY, values[2]), kBase + "\\B");
  EXPECT_EQ(walker.sGetRegKeyValue(clsRegWalker::COMPANYID, values[2]), "ZMR");

  std::vector<std::string> direct;
  int32_t n = 0;
  int16_t depth = 1;
  walker.nGetRegKeyValuesByDepth(kBase, depth, true, name, direct, n);
  EXPECT_EQ(Keys(direct, n), (std::vector<std::string>{kBase + "\\B\tZMR"}));
}

TEST(RegWalkerRecord, Fields) {
  clsRegWalker w;
  EXPECT_EQ(w.sGetRegKeyValue(1, "HKEY_CURRENT_USER\\X\tabc"), "abc");
  EXPECT_EQ(w.sGetRegKeyValue(0, "HKEY_CURRENT_USER\\X"), "HKEY_CURRENT_USER\\X");
  EXPECT_EQ(w.sGetRegKeyValue(1, "HKEY_CURRENT_USER\\X"), "");
  EXPECT_EQ(w.sGetRegKeyValue(2, "a\tb\tc"), "");
  EXPECT_EQ(w.lGetTheHKEY("HKLM"), -1);
  EXPECT_EQ(w.lGetTheHKEY("hkey_local_machine"), static_cast<int64_t>(win::HKEY_LOCAL_MACHINE));
}

// A chain of keys is walked whole, down to the deepest key the registry takes (512 levels from the
// root, "Software\DeepN" being two of them); the walk's own bound lies at or below that depth.
TEST(RegWalkerDeep, ChainsAreWalkedToTheDeepestKeyTheRegistryTakes) {
  testing_support::TempPrefix prefix;
  static_assert(clsRegWalker::kMaxDepth >= 510);
  struct Case {
    int levels;
    int listed;
  } cases[] = {{200, 200}, {510, 510}};
  for (const Case& c : cases) {
    std::string sub = "Software\\Deep" + std::to_string(c.levels);
    std::string path = sub;
    for (int i = 0; i < c.levels; ++i) path += "\\k";
    ASSERT_EQ(win::RegWriteString(win::HKEY_CURRENT_USER, path, "CompanyID", "KZM"), 0);
    clsRegWalker w;
    std::vector<std::string> keys;
    int32_t count = 0;
    EXPECT_EQ(w.nEnumerateRegKeysAll("HKEY_CURRENT_USER\\" + sub, keys, count), 259);
    EXPECT_EQ(count, c.listed) << c.levels;
    std::vector<std::string> values;
    int32_t n = 0;
    std::string name = "CompanyID";
    w.nGetRegKeyValuesAll("HKEY_CURRENT_USER\\" + sub, name, values, n);
    EXPECT_EQ(n, c.levels == c.listed ? 1 : 0) << c.levels;
  }
}

}  // namespace
