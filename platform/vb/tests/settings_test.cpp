// GetSetting, SaveSetting, DeleteSetting and GetAllSettings over the registry of the prefix.
#include "vb/settings.h"

#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/registry.h"

namespace {

// The registry path under HKEY_CURRENT_USER where the tests expect KZMKitra's settings; it is used
// to inspect the stored values directly.
const std::string kApp = "Software\\VB and VBA Program Settings\\KZMKitra";

class SettingsTest : public ::testing::Test {
 protected:
  // Each test builds its own fixture, and so its own TempPrefix, so no setting carries over from
  // one test to the next.
  testing_support::TempPrefix prefix_{false};
};

// Runs f and gives the VB error number it raised (0 when none).
template <typename F>
long ErrorOf(F f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

TEST_F(SettingsTest, SaveAndGetAsStringValues) {
  EXPECT_EQ(vb::GetSetting("KZMKitra", "Options", "DisplaySplash", "True"), "True");
  // Without a default, an absent setting reads as the empty string.
  EXPECT_EQ(vb::GetSetting("KZMKitra", "Options", "DisplaySplash"), "");
  vb::SaveSetting("KZMKitra", "Options", "DisplaySplash", "False");
  EXPECT_EQ(vb::GetSetting("KZMKitra", "Options", "DisplaySplash", "True"), "False");
  // Names compare ignoring case.
  EXPECT_EQ(vb::GetSetting("kzmkitra", "OPTIONS", "displaysplash", "True"), "False");
  // Stored as a REG_SZ with its terminator where VB keeps it.
  auto values = win::RegValues(win::HKEY_CURRENT_USER, kApp + "\\Options");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "DisplaySplash");
  EXPECT_EQ(values[0].type, win::REG_SZ);
  // The six bytes include the trailing NUL, so the stored size is one more than the text.
  EXPECT_EQ(values[0].data, std::string("False\0", 6));
  // Overwriting keeps one value; an empty text is a value too.
  vb::SaveSetting("KZMKitra", "Options", "displaysplash", "");
  EXPECT_EQ(vb::GetSetting("KZMKitra", "Options", "DisplaySplash", "True"), "");
  EXPECT_EQ(win::RegValues(win::HKEY_CURRENT_USER, kApp + "\\Options").size(), 1u);
}

TEST_F(SettingsTest, NonStringValuesReadAsTheDefault) {
  // A DWORD written directly under the same key stands for a value that is not a string.
  ASSERT_EQ(win::RegWriteDword(win::HKEY_CURRENT_USER, kApp + "\\Options", "Number", 5), win::ERROR_SUCCESS);
  EXPECT_EQ(vb::GetSetting("KZMKitra", "Options", "Number", "dflt"), "dflt");
}

TEST_F(SettingsTest, EmptyNamesAreRefusedOnSave) {
  // Each empty name raises 5 before anything is written, so not even the root key is created.
  EXPECT_EQ(ErrorOf([] { vb::SaveSetting("", "S", "K", "v"); }), 5);
  EXPECT_EQ(ErrorOf([] { vb::SaveSetting("A", "", "K", "v"); }), 5);
  EXPECT_EQ(ErrorOf([] { vb::SaveSetting("A", "S", "", "v"); }), 5);
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings"));
  // Reading with an empty application name raises nothing and gives the default.
  EXPECT_EQ(vb::GetSetting("", "S", "K", "d"), "d");
}

TEST_F(SettingsTest, GetAllSettingsInCreationOrder) {
  // An absent section gives an empty list rather than an error.
  EXPECT_TRUE(vb::GetAllSettings("KZMKitra", "Recent").empty());
  vb::SaveSetting("KZMKitra", "Recent", "File2", "b.doc");
  vb::SaveSetting("KZMKitra", "Recent", "File1", "a.doc");
  vb::SaveSetting("KZMKitra", "Recent", "File3", "c.doc");
  vb::SaveSetting("KZMKitra", "Recent", "FILE2", "b2.doc");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Order follows creation, not name; saving FILE2 updates File2 in place, keeping its first
  // spelling and position.
  EXPECT_EQ(vb::GetAllSettings("KZMKitra", "Recent"),
            (Pairs{{"File2", "b2.doc"}, {"File1", "a.doc"}, {"File3", "c.doc"}}));
  EXPECT_TRUE(vb::GetAllSettings("KZMKitra", "Other").empty());
  EXPECT_TRUE(vb::GetAllSettings("Nobody", "Recent").empty());
}

TEST_F(SettingsTest, DeleteSettingKeySectionAndApplication) {
  vb::SaveSetting("App", "S1", "a", "1");
  vb::SaveSetting("App", "S1", "b", "2");
  vb::SaveSetting("App", "S2", "c", "3");
  vb::SaveSetting("Other", "S1", "a", "x");

  // Key, section and application names all match ignoring case, so 'A', 's1' and 'app' delete what
  // was saved as 'a', 'S1' and 'App'.
  vb::DeleteSetting("App", "S1", "A");
  EXPECT_EQ(vb::GetSetting("App", "S1", "a", "gone"), "gone");
  EXPECT_EQ(vb::GetSetting("App", "S1", "b"), "2");

  vb::DeleteSetting("App", "s1");
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\App\\S1"));
  EXPECT_EQ(vb::GetSetting("App", "S2", "c"), "3");

  vb::DeleteSetting("app");
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\App"));
  // Deleting one application leaves another application's section of the same name untouched.
  EXPECT_EQ(vb::GetSetting("Other", "S1", "a"), "x");
}

TEST_F(SettingsTest, DeletingWhatDoesNotExistRaisesError5) {
  vb::SaveSetting("App", "S", "k", "v");
  struct Case {
    const char* app;
    const char* section;
    const char* key;
  } cases[] = {
      {"App", "S", "missing"}, {"App", "Missing", "k"}, {"App", "Missing", ""},
      {"Missing", "S", "k"},   {"Missing", "", ""},     {"", "", ""},
  };
  // Every case names something absent, including all-empty names, and each must raise 5 with its
  // description.
  for (const auto& c : cases) {
    try {
      vb::DeleteSetting(c.app, c.section, c.key);
      // Records a failure without stopping, so the remaining cases still run.
      ADD_FAILURE() << c.app << "/" << c.section << "/" << c.key << " raised nothing";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number(), 5) << c.app << "/" << c.section << "/" << c.key;
      EXPECT_EQ(e.description(), "Invalid procedure call or argument");
    }
  }
  // The failed deletes left the existing value in place.
  EXPECT_EQ(vb::GetSetting("App", "S", "k"), "v");
}

}  // namespace
