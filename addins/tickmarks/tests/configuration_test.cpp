// The configuration file and the add-in's environment in process: the default content, the
// folders, the parsers tried in order, repair, move, read-only files, the upgrade, and saving an edit
// into the file as it is on disk.
#include <gtest/gtest.h>

#include <map>

#include "CGUID.h"
#include "e2e/harness.h"
#include "modSharedCode.h"
#include "shared/branding.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shell.h"

namespace {

using namespace modSharedCode;

class Configuration : public ::testing::Test {
 protected:
  // The globals are shared across tests, so each test resets them after setup has been run into
  // the machine's prefix: saving allowed, no folders, no document.
  Configuration() {
    EXPECT_TRUE(m.prefix().runSetup(false));
    g_bCanSaveConfig = true;
    g_sDataFolder = g_sConfigPath = {};
    g_objConfig = com::Object();
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    // This path ends with a backslash. Every file path below is appended to it.
    brismoor = documents + "\\Brismoor\\";
  }
  // The destructor body runs before the members are destroyed, so the global COM objects are
  // released while the machine m still exists.
  ~Configuration() override { g_objConfig = g_objGUID = com::Object(); }
  // The && chain stops at the first step that fails, so a failed InitTickmarks never reaches the
  // parser check.
  bool Start() { return CheckFileSystemObject() && InitTickmarks() && CheckXMLParser(); }
  static std::string Read(const std::string& path) {
    std::string data;
    win::ReadFileBytes(path, &data);
    return data;
  }
  // The ProgID is deleted under both machine and user class keys, so it cannot be found in either.
  static void Unregister(const std::string& progId) {
    for (win::HKEY root : {win::HKEY_LOCAL_MACHINE, win::HKEY_CURRENT_USER})
      win::RegDeleteTree(root, "Software\\Classes\\" + progId);
  }
  std::string LogText() { return Read(brismoor + "Kitra\\Kitra.err"); }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    // The list is in document order, which the tests below read as ID order.
    com::Object list = g_objConfig.Call("getElementsByTagName", "KZMTickmark").ToObject();
    for (long i = 0, n = list.Get("length").ToLong(); i < n; ++i)
      out.push_back(ChildText(list.Call("item", i).ToObject(), "Caption"));
    return out;
  }
  e2e::Machine m;
  std::string documents, brismoor;
};

TEST_F(Configuration, TheDefaultContentIsTheShippedOne) {
  const std::string text = DefaultConfiguration();
  // The shipped default is exactly 4390 bytes long.
  EXPECT_EQ(4390u, text.size());
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KZMTickmarks XMLVersion=\"2\"><Settings "
                          "HasRunOnce=\"False\" Left=\"100\" Position=\"msoBarFloating\" Top=\"100\" Visible=\"False\" "
                          "Width=\"177\""));
  ASSERT_TRUE(Start());
  std::vector<std::string> captions = Captions();
  // There are 29 tickmarks, only eight of them named. The rest have empty captions.
  ASSERT_EQ(29u, captions.size());
  const std::map<int, std::string> defined = {{1, "Agreed to Trial Balance"}, {2, "Agreed to General Ledger"},
                                              {3, "Agreed to Prior Year Workpapers"}, {4, "Footed"},
                                              {5, "Crossfooted"}, {6, "Recomputed"}, {28, "Sum of"},
                                              {29, "Prepared by Client"}};
  for (int id = 1; id <= 29; ++id) {
    auto it = defined.find(id);
    EXPECT_EQ(it == defined.end() ? "" : it->second, captions[id - 1]) << id;
  }
  com::Object third = g_objConfig.Call("selectSingleNode", "//KZMTickmark[@ID = '3']").ToObject();
  EXPECT_EQ("Tickmark3.gif", ChildText(third, "Tick"));
  EXPECT_EQ("Button3.bmp", ChildText(third, "Btn"));
  EXPECT_EQ(std::optional<std::string>("Left"),
            AttributeOf(g_objConfig.Call("selectSingleNode", "//Options").ToObject(), "AlignOnEmptyCell"));
}

TEST_F(Configuration, FirstStartMakesTheFolderAndWritesTheDefault) {
  ASSERT_FALSE(basBranding::FileExists(documents + "\\Brismoor", 16));
  ASSERT_TRUE(Start());
  EXPECT_TRUE(basBranding::FileExists(documents + "\\Brismoor", 16));
  EXPECT_EQ(brismoor + "KZMTickmarks.xml", g_sConfigPath);
  EXPECT_EQ(brismoor, g_sDataFolder);
  // The images and Com folders are fixed paths. Only the temp folder varies, and it must end with
  // a backslash.
  EXPECT_EQ("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\", g_sImagesFolder);
  EXPECT_EQ("C:\\Program Files\\Common Files\\KZM\\AddIns\\Com\\", g_sComFolder);
  EXPECT_EQ('\\', g_sTempFolder.back());
  EXPECT_NE(std::string::npos, Read(g_sConfigPath).find("Prepared by Client"));
  EXPECT_TRUE(g_bCanSaveConfig);
}

TEST_F(Configuration, AMalformedFileIsKeptAsTheBackupReplacingAnOlderOne) {
  win::CreateDirectory(brismoor);
  win::WriteFileBytes(brismoor + "KZMTickmarks.bck", "older backup");
  // The three bad files are an unclosed root, binary bytes, and an empty file. Each one replaces
  // the backup left by the one before.
  for (const std::string& bad : {std::string("<KZMTickmarks>"), std::string("\xff\xfe\x00garbage", 10), std::string()}) {
    win::WriteFileBytes(brismoor + "KZMTickmarks.xml", bad);
    ASSERT_TRUE(Start());
    // After each start, the backup holds that bad file's bytes, and the configuration has been
    // rewritten with the default.
    EXPECT_EQ(bad, Read(brismoor + "KZMTickmarks.bck"));
    EXPECT_EQ(29u, Captions().size());
    EXPECT_NE(std::string::npos, Read(brismoor + "KZMTickmarks.xml").find("Prepared by Client"));
  }
  EXPECT_NE(std::string::npos, LogText().find("The KZMTickmarks configuration file (KZMTickmarks.xml) was malformed"));
}

TEST_F(Configuration, AReadOnlyFileIsUsedAndNeverWritten) {
  win::CreateDirectory(brismoor);
  std::string own = DefaultConfiguration();
  // find is case-sensitive, so "Footed" hits tickmark 4 and not "Crossfooted". Index 3 of
  // Captions() is therefore this caption.
  own.replace(own.find("Footed"), 6, "Mine");
  win::WriteFileBytes(brismoor + "KZMTickmarks.xml", own);
  win::SetFileAttributes(brismoor + "KZMTickmarks.xml", win::FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(Start());
  // The read-only file is still read, but saving is turned off.
  EXPECT_FALSE(g_bCanSaveConfig);
  EXPECT_EQ("Mine", Captions()[3]);
  EXPECT_NE(std::string::npos, LogText().find("KZMTickmarks.xml' is read-only."));
  // The read-only attribute is cleared so that later cleanup can delete the file.
  win::SetFileAttributes(brismoor + "KZMTickmarks.xml", 0);
}

TEST_F(Configuration, TheParsersAreTriedInOrderAndTheirAbsenceStopsTheAddIn) {
  // the newest two parsers missing: the next one loads the file
  for (const char* progId : {"MSXML2.DOMDocument.5.0", "MSXML2.DOMDocument.4.0"}) Unregister(progId);
  // With versions 5.0 and 4.0 gone, Start must fall back to the next parser and still load all 29
  // tickmarks.
  ASSERT_TRUE(Start());
  EXPECT_EQ(29u, Captions().size());
  for (const std::string& progId : kParserProgIds) Unregister(progId);
  // With every parser in kParserProgIds unregistered, the check fails and leaves no configuration
  // document.
  EXPECT_FALSE(CheckXMLParser());
  EXPECT_TRUE(g_objConfig.IsNothing());
  EXPECT_NE(std::string::npos, LogText().find(". Missing required system component: Microsoft XML Parser."));
}

TEST_F(Configuration, OlderVersionsGainTheTwentyNinthTickmark) {
  ASSERT_TRUE(Start());
  const struct {
    const char* root;
    bool added;
  } cases[] = {{"<KZMTickmarks XMLVersion=\"1\"><KZMTickmark ID=\"1\"/></KZMTickmarks>", true},
               {"<KZMTickmarks><KZMTickmark ID=\"1\"/></KZMTickmarks>", true},
               {"<KZMTickmarks XMLVersion=\"2\"><KZMTickmark ID=\"1\"/></KZMTickmarks>", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    ASSERT_TRUE(g_objConfig.Call("loadXML", c.root).ToBool());
    // Files with version 1 or no version gain tickmark 29, and a version 2 file is unchanged. All
    // three end with XMLVersion set to "2".
    UpgradeConfiguration(g_objConfig);
    std::vector<std::string> captions = Captions();
    ASSERT_EQ(c.added ? 2u : 1u, captions.size());
    EXPECT_EQ("2", AttributeOf(g_objConfig.Get("documentElement").ToObject(), "XMLVersion"));
    if (c.added) {
      com::Object last = g_objConfig.Call("selectSingleNode", "//KZMTickmark[@ID = '29']").ToObject();
      EXPECT_EQ("Prepared by Client", ChildText(last, "Caption"));
      EXPECT_EQ("Tickmark29.gif", ChildText(last, "Tick"));
      // The added Btn text is stored as a CDATA section, which is DOM node type 4.
      EXPECT_EQ(4, last.Call("selectSingleNode", "Btn").ToObject().Get("firstChild").ToObject().Get("nodeType").ToLong());
    }
  }
  ASSERT_TRUE(g_objConfig.Call("loadXML", "<KZMTickmarks XMLVersion=\"two\"/>").ToBool());
  // A version that is not a number raises vb::Error instead of being treated as old.
  EXPECT_THROW(UpgradeConfiguration(g_objConfig), vb::Error);
}

TEST_F(Configuration, AnEditGoesIntoTheFileAsItIsOnDisk) {
  ASSERT_TRUE(Start());
  // another host changed a caption meanwhile
  std::string disk = Read(g_sConfigPath);
  // This simulates another host writing a changed caption to disk after this one loaded the file.
  disk.replace(disk.find("Footed"), 6, "Footed elsewhere");
  win::WriteFileBytes(g_sConfigPath, disk);
  auto edit = [](const com::Object& doc) {
    doc.Call("selectSingleNode", "//Options").ToObject().Call("setAttribute", "ShowUndefined", "True");
  };
  // The edit is applied to the in-memory document first. SaveConfigEdit then replays it on the
  // file as it is on disk.
  edit(g_objConfig);
  ASSERT_TRUE(SaveConfigEdit(edit));
  std::string after = Read(g_sConfigPath);
  // Both changes are present, so the save reloaded the disk file instead of writing the stale
  // in-memory copy.
  EXPECT_NE(std::string::npos, after.find("Footed elsewhere"));
  EXPECT_NE(std::string::npos, after.find("ShowUndefined=\"True\""));
  // a file gone from disk is written whole
  win::DeleteFile(g_sConfigPath);
  ASSERT_TRUE(SaveConfigEdit(edit));
  EXPECT_NE(std::string::npos, Read(g_sConfigPath).find("ShowUndefined=\"True\""));
}

TEST(ShortGuid, HasFourGroupsOfTheRightHalvesInUpperCase) {
  EXPECT_EQ("AB12CD34-EF56-AB78-CD90EFA1BC2DE3F4",
            CGUID::FormatGUID(0xAB12CD34, 0xEF56, 0xAB78, {0xCD, 0x90, 0xEF, 0xA1, 0xBC, 0x2D, 0xE3, 0xF4}));
  // ShortOf keeps the right half of each group: AB12CD34 becomes CD34, EF56 becomes 56, AB78
  // becomes 78, and the last group becomes BC2DE3F4. That is 4+1+2+1+2+1+8 = 19 characters.
  EXPECT_EQ("CD34-56-78-BC2DE3F4", CGUID::ShortOf("AB12CD34-EF56-AB78-CD90EFA1BC2DE3F4"));
  EXPECT_EQ("00000001-0000-000A-00000000000000FF", CGUID::FormatGUID(1, 0, 10, {0, 0, 0, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ("", CGUID::ShortOf(""));
  CGUID guid;
  std::string a = guid.GetShortGUID(), b = guid.GetShortGUID();
  // Two calls on the same object must give different values.
  EXPECT_NE(a, b);
  for (const std::string& s : {a, b}) {
    ASSERT_EQ(19u, s.size());
    EXPECT_EQ('-', s[4]);
    EXPECT_EQ('-', s[7]);
    EXPECT_EQ('-', s[10]);
    EXPECT_EQ(std::string::npos, s.find_first_not_of("0123456789ABCDEF-"));
  }
}

}  // namespace
