// The main application's settings: the prefixed keys, the menu switch under HKCU\Software\KZM\YRV,
// the version text of the running program, and the refresh of the user's copy of Yrbx.xla.
#include <gtest/gtest.h>

#include <string>

#include "app/basKZMKitra.h"
#include "app/settings.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "support/app_fixture.h"
#include "testing/temp_prefix.h"
#include "vb/settings.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

constexpr const char* kYrv = "Software\\KZM\\YRV";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    app_test::InstallCommonLibrary(prefix);
    basBranding::SetCompanyID("KZM");
    basKZMKitra::Settings() = basKZMKitra::AppSettings{};
  }
  void TearDown() override {
    basBranding::SetCompanyID("KZM");
    basKZMKitra::Settings() = basKZMKitra::AppSettings{};
  }
  static std::string Stored(const std::string& key) {
    return vb::GetSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key, "<none>");
  }
  // The raw bytes and type of a value under the menu switch's key; "<none>" when missing.
  static std::string SwitchData(const std::string& name, win::DWORD* type = nullptr) {
    for (const win::RegValue& v : win::RegValues(win::HKEY_CURRENT_USER, kYrv))
      if (v.name == name) {
        if (type) *type = v.type;
        return v.data;
      }
    return "<none>";
  }
  static void SetSwitch(const std::string& name, const std::string& data, win::DWORD type = win::REG_SZ) {
    win::HKEY key = 0;
    ASSERT_EQ(0, win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kYrv, 0, win::KEY_ALL_ACCESS, &key));
    ASSERT_EQ(0, win::RegSetValueEx(key, name.c_str(), type, reinterpret_cast<const win::BYTE*>(data.data()),
                                    static_cast<win::DWORD>(data.size())));
    win::RegCloseKey(key);
  }
  testing_support::TempPrefix prefix;
};

TEST_F(Settings, SavedUnderTheCompanyPrefixAndReadBack) {
  struct Case {
    const char* company;
    const char* prefix;
  } cases[] = {{"KZM", ""}, {"ZMR", "ZMR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.company);
    basBranding::SetCompanyID(c.company);
    const std::string p = c.prefix;
    TreeSupport::GetMenuState();  // the first read creates the switch's key
    basKZMKitra::Settings() = {false, true, false, false, true};
    basKZMKitra::SaveSettings();
    EXPECT_EQ("False", Stored(p + "ShowCurrentOnly"));
    EXPECT_EQ("True", Stored(p + "IncludeAllOfferings"));
    EXPECT_EQ("False", Stored(p + "DisplaySplash"));
    EXPECT_EQ("True", Stored(p + "ShowViewOnTB"));
    EXPECT_EQ(std::string("Off\0", 4), SwitchData(p + "TurnOffMenu"));

    basKZMKitra::Settings() = basKZMKitra::AppSettings{};
    basKZMKitra::LoadSettings();
    basKZMKitra::AppSettings s = basKZMKitra::Settings();
    EXPECT_FALSE(s.showCurrentOnly);
    EXPECT_TRUE(s.includeAllOfferings);
    EXPECT_FALSE(s.displaySplash);
    EXPECT_FALSE(s.menuOn);
    EXPECT_TRUE(s.showViewOnTB);
  }
  // each brand kept its own copy
  basBranding::SetCompanyID("KZM");
  basKZMKitra::Settings() = {true, false, true, true, false};
  basKZMKitra::SaveSettings();
  EXPECT_EQ("True", Stored("ShowCurrentOnly"));
  EXPECT_EQ("False", Stored("ZMRShowCurrentOnly"));
  EXPECT_EQ(std::string("On\0", 3), SwitchData("TurnOffMenu"));
  EXPECT_EQ(std::string("Off\0", 4), SwitchData("ZMRTurnOffMenu"));
  EXPECT_EQ("<none>", Stored("Version")) << "the settings never write the version";
}

TEST_F(Settings, TheFirstRunCreatesTheSwitchKeyWithoutAValueAndEverythingTakesItsDefault) {
  ASSERT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, kYrv));
  bool currentOnly = false, includeAll = true, splash = false, menuOn = false, viewOnTB = true;
  basKZMKitra::LoadSettings(currentOnly, includeAll, splash, menuOn, viewOnTB);
  EXPECT_TRUE(currentOnly);
  EXPECT_FALSE(includeAll);
  EXPECT_TRUE(splash);
  EXPECT_TRUE(menuOn);
  EXPECT_FALSE(viewOnTB);
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CURRENT_USER, kYrv));
  EXPECT_TRUE(win::RegValues(win::HKEY_CURRENT_USER, kYrv).empty());
}

TEST_F(Settings, OnlyOffInAnyCaseTurnsTheMenuOff) {
  struct Case {
    std::string data;
    win::DWORD type;
    bool on;
  } cases[] = {
      {std::string("Off\0", 4), win::REG_SZ, false},
      {std::string("off\0", 4), win::REG_SZ, false},
      {std::string("OFF\0", 4), win::REG_SZ, false},
      {"Off", win::REG_SZ, false},  // stored without its NUL
      {std::string("Off\0junk\0", 9), win::REG_SZ, false},
      {std::string("On\0", 3), win::REG_SZ, true},
      {std::string("Offline\0", 8), win::REG_SZ, true},
      {std::string(" Off\0", 5), win::REG_SZ, true},
      {std::string("\0", 1), win::REG_SZ, true},
      {std::string(300, 'x'), win::REG_SZ, true},  // longer than the buffer: the read fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 12));
    SetSwitch("TurnOffMenu", c.data, c.type);
    EXPECT_EQ(c.on, TreeSupport::GetMenuState());
  }
  // the value of the other brand is another one
  SetSwitch("TurnOffMenu", std::string("Off\0", 4));
  basBranding::SetCompanyID("ZMR");
  EXPECT_TRUE(TreeSupport::GetMenuState());
  SetSwitch("ZMRTurnOffMenu", std::string("oFF\0", 4));
  EXPECT_FALSE(TreeSupport::GetMenuState());
}

TEST_F(Settings, SetMenuStateWritesOnlyIntoAnExistingKey) {
  bool on = true, off = false;
  EXPECT_FALSE(TreeSupport::SetMenuState(on)) << "no key yet";
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CURRENT_USER, kYrv)) << "not created here";

  ASSERT_TRUE(TreeSupport::GetMenuState());
  EXPECT_TRUE(TreeSupport::SetMenuState(on));
  win::DWORD type = 0;
  EXPECT_EQ(std::string("On\0", 3), SwitchData("TurnOffMenu", &type));
  EXPECT_EQ(win::REG_SZ, type);
  EXPECT_FALSE(TreeSupport::SetMenuState(off)) << "the result is the flag written";
  EXPECT_EQ(std::string("Off\0", 4), SwitchData("TurnOffMenu", &type));
  EXPECT_EQ(win::REG_SZ, type);
  EXPECT_FALSE(TreeSupport::GetMenuState());
}

TEST_F(Settings, TheVersionTextComesFromTheProgramsVersionBlock) {
  // This test program's block says 2007.01.0036.
  basBranding::SetCompanyID("ZMR");
  EXPECT_EQ("Version 2007.1.0.36", basKZMKitra::sGetAppVersion());
  EXPECT_EQ("Version 2007.1.0.36", Stored("Version")) << "stored without prefix";
  EXPECT_EQ("<none>", Stored("ZMRVersion"));

  struct Case {
    const char* fileVersion;
    const char* text;
  } cases[] = {
      {"2007.01.0036", "Version 2007.1.0.36"}, {"2007.1.0.36", "Version 2007.1.0.36"},
      {"2007.01.00.0036", "Version 2007.1.0.36"}, {"1.0.0.1", "Version 1.0.0.1"},
      {"3.2.7.9", "Version 3.2.0.9"}, {"5.4", "Version 5.4.0.0"}, {"", "Version 0.0.0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, basKZMKitra::sFormatAppVersion(c.fileVersion)) << c.fileVersion;
}

class ExcelAddinCopy : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    source = basBranding::GetKZMPath(true) + "Yrbx.xla";
    copy = basBranding::GetAppDataPath() + "\\Microsoft\\AddIns\\Yrbx.xla";
    ASSERT_NE("Yrbx.xla", source);
    ASSERT_NE("\\Microsoft\\AddIns\\Yrbx.xla", copy);
  }
  void Write(const std::string& path, const std::string& data, std::int64_t unixTime) {
    prefix.writeHostFile(prefix.host(path), data);
    ASSERT_TRUE(win::SetFileTime(path, win::FileTimeFromUnix(unixTime)));
  }
  std::string Read(const std::string& path) {
    std::string data;
    return win::ReadFileBytes(path, &data) ? data : "<none>";
  }
  std::string source, copy;
};

TEST_F(ExcelAddinCopy, OnlyANewerSourceReplacesAnExistingCopy) {
  struct Case {
    const char* name;
    std::int64_t sourceTime;  // 0: no source
    std::int64_t copyTime;    // 0: no copy
    const char* after;
  } cases[] = {
      {"source newer", 1200000000, 1100000000, "new"},
      {"as new", 1200000000, 1200000000, "old"},
      {"copy newer", 1100000000, 1200000000, "old"},
      {"no copy", 1200000000, 0, "<none>"},
      {"no source", 0, 1100000000, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::DeleteFile(source);
    win::SetFileAttributes(copy, win::FILE_ATTRIBUTE_NORMAL);
    win::DeleteFile(copy);
    if (c.sourceTime) Write(source, "new", c.sourceTime);
    if (c.copyTime) Write(copy, "old", c.copyTime);
    basKZMKitra::RefreshExcelAddinCopy();
    EXPECT_EQ(c.after, Read(copy));
  }
}

TEST_F(ExcelAddinCopy, AReadOnlyCopyIsReplacedToo) {
  Write(source, "new", 1200000000);
  Write(copy, "old", 1100000000);
  ASSERT_TRUE(win::SetFileAttributes(copy, win::FILE_ATTRIBUTE_READONLY));
  basKZMKitra::RefreshExcelAddinCopy();
  EXPECT_EQ("new", Read(copy));
}

}  // namespace
