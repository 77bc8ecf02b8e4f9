// Template and workbook add-ins, Word's templates, stand-in macro files and Application.Run, with
// the host programs installed by kitra-setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host_machine.h"
#include "office/addins.h"
#include "office/macros.h"
#include "testing/error_of.h"
#include "win/casefold.h"
#include "win/files.h"
#include "win/shell.h"

namespace {

using office::Host;
using namespace office_test;

const char* kMacros = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<kz:macros xmlns:kz="urn:kitra:office" title="%TITLE%">
  <kz:macro name="KZMTOVSaveDoc"/>
  <kz:macro name="YRBX2_RunSearch"/>
  <kz:macro name="HVTFormula" return="=HVT(1)"/>
  <kz:macro name="GetCount" return="42" type="Long"/>
  <kz:macro name="finalize" raise="1004" description="Bad state"/>
</kz:macros>
)xml";

class Macros : public HostMachine {
 protected:
  std::string WriteMacroFile(const std::string& windowsPath, const std::string& title = "") {
    std::string text = kMacros;
    text.replace(text.find("%TITLE%"), 7, title);
    m.prefix().writeHostFile(m.prefix().host(windowsPath), text);
    return windowsPath;
  }
  std::vector<std::string> Calls(Host kind) {
    std::vector<std::string> out;
    for (const office::MacroCall& c : office::ReadMacroCalls(kind)) {
      std::string line = c.file + "!" + c.macro;
      for (const std::string& a : c.args) line += "|" + a;
      out.push_back(line);
    }
    return out;
  }
  static std::string AppData() {
    std::string p;
    win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, &p);
    return p;
  }
};

TEST_F(Macros, AWordAddInIsAddedFoundByNameWithOrWithoutExtensionAndItsMacrosRun) {
  WriteMacroFile("C:\\Macros\\VRAXWordVBACommon.dot");
  com::Object app = com::CreateObject("Word.Application");
  com::Object addIns = app.Get("AddIns").ToObject();
  com::Object a = addIns.Call("Add", "C:\\Macros\\VRAXWordVBACommon.dot").ToObject();
  EXPECT_TRUE(a.Get("Installed").ToBool());
  EXPECT_EQ("VRAXWordVBACommon.dot", a.Get("Name").ToString());
  EXPECT_EQ("C:\\Macros", a.Get("Path").ToString());
  EXPECT_EQ(1, addIns.Get("Count").ToLong());
  for (const char* key : {"VRAXWordVBACommon", "vraxwordvbacommon.DOT", "C:\\Macros\\VRAXWordVBACommon.dot"})
    EXPECT_EQ("VRAXWordVBACommon.dot", addIns.Call("Item", key).ToObject().Get("Name").ToString()) << key;
  EXPECT_EQ("VRAXWordVBACommon.dot", addIns.Call("Item", 1).ToObject().Get("Name").ToString());
  EXPECT_EQ(1u, com::ForEach(addIns).size());
  EXPECT_EQ(5941, testing_support::ErrorOf([&] { addIns.Call("Item", "Other"); }));

  app.Call("Run", "KZMTOVSaveDoc", "a b", 5);
  app.Call("Run", "Module1.YRBX2_RunSearch");
  EXPECT_EQ(com::vbLong, app.Call("Run", "GetCount").Type());
  EXPECT_EQ(42, app.Call("Run", "GetCount").ToLong());
  try {
    app.Call("Run", "finalize");
    ADD_FAILURE() << "finalize raised nothing";
  } catch (const vb::Error& e) {
    EXPECT_EQ(1004, e.number());
    EXPECT_EQ("Bad state", e.description());
  }
  EXPECT_EQ(-2147352573, testing_support::ErrorOf([&] { app.Call("Run", "NoSuchMacro"); }));
  EXPECT_EQ((std::vector<std::string>{"VRAXWordVBACommon.dot!KZMTOVSaveDoc|a b|5", "VRAXWordVBACommon.dot!YRBX2_RunSearch",
                                      "VRAXWordVBACommon.dot!GetCount", "VRAXWordVBACommon.dot!GetCount",
                                      "VRAXWordVBACommon.dot!finalize"}),
            Calls(Host::Word));

  // Installed goes False: its macros are out of reach; True again: back
  a.Let("Installed", false);
  EXPECT_EQ(-2147352573, testing_support::ErrorOf([&] { app.Call("Run", "KZMTOVSaveDoc"); }));
  a.Let("Installed", true);
  app.Call("Run", "KZMTOVSaveDoc");
  // Add of a listed file returns it again
  EXPECT_EQ(1, addIns.Get("Count").ToLong());
  addIns.Call("Add", "c:\\macros\\vraxwordvbacommon.dot");
  EXPECT_EQ(1, addIns.Get("Count").ToLong());
}

TEST_F(Macros, AFileThatIsNotAMacroFileOrIsMissingIsRefusedAndLeftUnchanged) {
  const struct {
    Host kind;
    const char* content;  // nullptr: no file
    long error;
  } cases[] = {
      {Host::Word, "not xml at all", 4198},
      {Host::Word, "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>", 4198},
      {Host::Word, nullptr, 5174},
      {Host::Excel, "\x01\x02\x03 binary", 1004},
      {Host::Excel, nullptr, 1004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(office::Describe(c.kind).key) + " " + (c.content ? c.content : "(missing)"));
    const std::string path = "C:\\Macros\\Broken.dot";
    win::DeleteFile(path);
    if (c.content) m.prefix().writeHostFile(m.prefix().host(path), c.content);
    com::Object app = com::CreateObject(office::Describe(c.kind).progId);
    EXPECT_EQ(c.error, testing_support::ErrorOf([&] { app.Get("AddIns").ToObject().Call("Add", path); }));
    EXPECT_EQ(0, app.Get("AddIns").ToObject().Get("Count").ToLong());
    std::string data;
    if (c.content) {
      ASSERT_TRUE(win::ReadFileBytes(path, &data));
      EXPECT_EQ(c.content, data);
    }
  }
}

TEST_F(Macros, AnExcelAddInIsFoundByTitleInstalledAtWillAndRunWithItsArguments) {
  WriteMacroFile("C:\\Macros\\YRBX2.xla", "Vraxexcelvbacommon");
  com::Object app = com::CreateObject("Excel.Application");
  com::Object addIns = app.Get("AddIns").ToObject();
  com::Object a = addIns.Call("Add", "C:\\Macros\\YRBX2.xla").ToObject();
  EXPECT_FALSE(a.Get("Installed").ToBool());
  EXPECT_EQ(1004, testing_support::ErrorOf([&] { app.Call("Run", "YRBX2_RunSearch"); }));
  com::Object byTitle = addIns.Call("Item", "Vraxexcelvbacommon").ToObject();
  EXPECT_EQ("YRBX2.xla", byTitle.Get("Name").ToString());
  EXPECT_EQ("Vraxexcelvbacommon", byTitle.Get("Title").ToString());
  for (bool on : {true, false, true}) {
    byTitle.Let("Installed", on);
    EXPECT_EQ(on, a.Get("Installed").ToBool());
  }
  EXPECT_EQ(9, testing_support::ErrorOf([&] { addIns.Call("Item", "Other"); }));
  std::vector<com::Arg> thirteen = {"HVTFormula"};
  for (int i = 1; i <= 13; ++i) thirteen.emplace_back(i);
  EXPECT_EQ("=HVT(1)", com::Invoke(app, "Run", com::DISPATCH_METHOD, thirteen).ToString());
  app.Call("Run", "'YRBX2.xla'!YRBX2_RunSearch");
  EXPECT_EQ(1004, testing_support::ErrorOf([&] { app.Call("Run", "'Other.xla'!YRBX2_RunSearch"); }));
  std::vector<std::string> calls = Calls(Host::Excel);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("YRBX2.xla!HVTFormula|1|2|3|4|5|6|7|8|9|10|11|12|13", calls[0]);
  EXPECT_EQ("YRBX2.xla!YRBX2_RunSearch", calls[1]);
}

TEST_F(Macros, AnExcelAddInOffTheHardDiskIsCopiedIntoTheAddInsFolderWithCopyFile) {
  WriteMacroFile("C:\\Macros\\Local.xla");
  // a file outside drive C: (the host's own file system, drive Z:)
  std::string hostFile = m.dir() + "/media/Remote.xla";
  std::filesystem::create_directories(m.dir() + "/media");
  m.prefix().writeHostFile(hostFile, std::string(kMacros).replace(std::string(kMacros).find("%TITLE%"), 7, ""));
  std::string remote = "Z:" + hostFile;
  std::replace(remote.begin(), remote.end(), '/', '\\');
  com::Object app = com::CreateObject("Excel.Application");
  com::Object addIns = app.Get("AddIns").ToObject();
  const std::string library = AppData() + "\\Microsoft\\AddIns";
  const struct {
    std::string file;
    bool copyFile;
    std::string listed;
  } cases[] = {
      {"C:\\Macros\\Local.xla", true, "C:\\Macros\\Local.xla"},  // on the hard disk: ignored
      {remote, false, remote},
      {remote, true, library + "\\Remote.xla"},
  };
  com::Object a;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.copyFile ? " copied" : ""));
    a = addIns.Call("Add", c.file, c.copyFile).ToObject();
    EXPECT_TRUE(win::NamesEqualNoCase(c.listed, a.Get("FullName").ToString())) << a.Get("FullName").ToString();
    EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(c.listed));
  }
  a.Let("Installed", true);  // the copy
  app.Call("Run", "YRBX2_RunSearch");
  EXPECT_EQ((std::vector<std::string>{"Remote.xla!YRBX2_RunSearch"}), Calls(Host::Excel));
}

TEST_F(Macros, TheAddInListAndItsInstalledFlagsShowInTheNextSession) {
  WriteMacroFile("C:\\Macros\\One.dot");
  WriteMacroFile("C:\\Macros\\Two.dot");
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object addIns = app.Get("AddIns").ToObject();
    addIns.Call("Add", "C:\\Macros\\One.dot");
    addIns.Call("Add", "C:\\Macros\\Two.dot", false);
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  com::Object app = com::CreateObject("Word.Application");
  com::Object addIns = app.Get("AddIns").ToObject();
  ASSERT_EQ(2, addIns.Get("Count").ToLong());
  EXPECT_TRUE(addIns.Call("Item", "One").ToObject().Get("Installed").ToBool());
  EXPECT_FALSE(addIns.Call("Item", "Two").ToObject().Get("Installed").ToBool());
  app.Call("Run", "GetCount");
  EXPECT_EQ("One.dot!GetCount", Calls(Host::Word).back());
}

TEST_F(Macros, NormalTemplateStartupTemplatesAndTemplatesList) {
  WriteMacroFile(AppData() + "\\Microsoft\\Word\\STARTUP\\Startup.dot");
  com::Object app = com::CreateObject("Word.Application");
  com::Object normal = app.Get("NormalTemplate").ToObject();
  EXPECT_EQ("Normal.dot", normal.Get("Name").ToString());
  EXPECT_EQ(AppData() + "\\Microsoft\\Templates\\Normal.dot", normal.Get("FullName").ToString());
  EXPECT_TRUE(normal.Get("Saved").ToBool());
  normal.Let("Saved", false);
  EXPECT_FALSE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());

  com::Object startup = app.Get("AddIns").ToObject().Call("Item", "Startup").ToObject();
  EXPECT_TRUE(startup.Get("Installed").ToBool());
  EXPECT_TRUE(startup.Get("Autoload").ToBool());
  app.Call("Run", "KZMTOVSaveDoc");
  EXPECT_EQ("Startup.dot!KZMTOVSaveDoc", Calls(Host::Word).back());

  std::vector<std::string> names;
  for (const com::Variant& t : com::ForEach(app.Get("Templates").ToObject())) names.push_back(t.ToObject().Get("Name").ToString());
  EXPECT_EQ((std::vector<std::string>{"Normal.dot", "Startup.dot"}), names);
  EXPECT_EQ(438, testing_support::ErrorOf([] { com::CreateObject("Excel.Application").Get("NormalTemplate"); }));
}

TEST_F(Macros, AMacroOfTheNormalTemplateComesBeforeTheAddIns) {
  WriteMacroFile(AppData() + "\\Microsoft\\Templates\\Normal.dot");
  WriteMacroFile("C:\\Macros\\One.dot");
  com::Object app = com::CreateObject("Word.Application");
  app.Get("AddIns").ToObject().Call("Add", "C:\\Macros\\One.dot");
  app.Call("Run", "KZMTOVSaveDoc");
  app.Call("Run", "One!KZMTOVSaveDoc");
  EXPECT_EQ((std::vector<std::string>{"Normal.dot!KZMTOVSaveDoc", "One.dot!KZMTOVSaveDoc"}), Calls(Host::Word));
}

}  // namespace
