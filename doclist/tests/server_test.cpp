#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "com/server.h"
#include "doclist/refresh_vrax_lib.h"
#include "fixture.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/registry.h"
#include "win/version.h"

namespace {

namespace fs = std::filesystem;
using doclist_test::kSoloFolder;

constexpr const char* kClsid = "{D1E4126A-141E-4E25-9BF6-8E654895B2AE}";
constexpr const char* kAppId = "{4274D140-7175-4A85-AE37-1EF906A81699}";
const std::string kLibrary = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Com\\KZMKitraUtility.dll";

class Server : public doclist_test::Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    fs::path target = prefix_.host(kLibrary);
    fs::create_directories(target.parent_path());
    fs::copy_file(testing_support::BuildPath("doclist/libKZMKitraUtility.so"), target);
    module_ = win::LoadLibrary(kLibrary);
    ASSERT_NE(module_, nullptr);
  }
  // The library stays loaded, as COM keeps a server library loaded until the process ends: its copy
  // of the registry layer keeps its store open for the life of the process.

  com::HRESULT Call(const char* entry) {
    auto fn = reinterpret_cast<com::DllRegisterServerFn>(win::GetProcAddress(module_, entry));
    EXPECT_NE(fn, nullptr) << entry;
    return fn ? fn() : com::E_FAIL;
  }
  static std::string Value(const std::string& key, const std::string& name = "") {
    std::string v;
    return win::RegReadString(win::HKEY_CLASSES_ROOT, key, name, &v) ? v : "<missing>";
  }
  win::HMODULE module_ = nullptr;
};

TEST_F(Server, ExportsTheFourEntryPointsAndItsVersion) {
  std::string table;
  ASSERT_TRUE(win::ReadOrdinalTable(win::HostPath(kLibrary), &table));
  EXPECT_EQ(table, "1 DllCanUnloadNow\n2 DllGetClassObject\n3 DllRegisterServer\n4 DllUnregisterServer\n");
  EXPECT_EQ(win::GetProcAddress(module_, "GetNewDocList"), nullptr);
  win::FileVersionInfo info;
  ASSERT_TRUE(win::GetFileVersionInfo(kLibrary, &info));
  EXPECT_EQ(info.strings["OriginalFilename"], "KZMKitraUtility.dll");
}

TEST_F(Server, RegistrationWritesBothScriptsAndUnregistrationRemovesThem) {
  ASSERT_EQ(Call("DllRegisterServer"), com::S_OK);
  const std::string clsidKey = std::string("CLSID\\") + kClsid;
  struct Entry {
    std::string key, name, value;
  } entries[] = {
      {std::string("AppID\\") + kAppId, "", "KZMKitraUtility"},
      {"AppID\\KZMKitraUtility.DLL", "AppID", kAppId},
      {"KZMKitraUtility.RefreshVraxLib.1", "", "RefreshVraxLib Class"},
      {"KZMKitraUtility.RefreshVraxLib.1\\CLSID", "", kClsid},
      {"KZMKitraUtility.RefreshVraxLib", "", "RefreshVraxLib Class"},
      {"KZMKitraUtility.RefreshVraxLib\\CLSID", "", kClsid},
      {"KZMKitraUtility.RefreshVraxLib\\CurVer", "", "KZMKitraUtility.RefreshVraxLib.1"},
      {clsidKey, "", "RefreshVraxLib Class"},
      {clsidKey, "AppID", kAppId},
      {clsidKey + "\\ProgID", "", "KZMKitraUtility.RefreshVraxLib.1"},
      {clsidKey + "\\VersionIndependentProgID", "", "KZMKitraUtility.RefreshVraxLib"},
      {clsidKey + "\\InprocServer32", "", kLibrary},
      {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsidKey + "\\TypeLib", "", "{5F11EA59-C82B-4CFF-B77C-A4A98AA15226}"},
  };
  for (const Entry& e : entries) EXPECT_EQ(Value(e.key, e.name), e.value) << e.key << " " << e.name;
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, clsidKey + "\\Programmable"));
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "TypeLib\\{5F11EA59-C82B-4CFF-B77C-A4A98AA15226}\\1.0"));
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "Interface\\{44B5AC39-D75B-4823-ABC2-B6D7958482FB}"));

  // Registering again replaces the class key whole.
  win::RegWriteString(win::HKEY_CLASSES_ROOT, clsidKey + "\\Stale", "", "x");
  ASSERT_EQ(Call("DllRegisterServer"), com::S_OK);
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, clsidKey + "\\Stale"));

  for (int round = 0; round < 2; ++round) {  // removing twice succeeds twice
    ASSERT_EQ(Call("DllUnregisterServer"), com::S_OK);
    for (const Entry& e : entries)
      EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, e.key)) << e.key;
    EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "AppID"));
  }
}

TEST_F(Server, GetNewDocListByNameAndByDispatchId) {
  ASSERT_EQ(Call("DllRegisterServer"), com::S_OK);
  const std::string request =
      "<Records><KZMRollForwardInfo><ESUniqueID>7&amp;8</ESUniqueID><BookName>VRAX_SOLO</BookName>"
      "<TemplateID>CO-1</TemplateID><ProductVersion>2010</ProductVersion></KZMRollForwardInfo></Records>";
  const std::string expected =
      "<Records><NewDocument ESUniqueID=\"7&amp;8\" TemplateIsOlder=\"y\"><![CDATA[" + kSoloFolder +
      "CO-1 Engagement.dot]]></NewDocument></Records>";
  for (const char* progId : {"KZMKitraUtility.RefreshVraxLib", "KZMKitraUtility.RefreshVraxLib.1"}) {
    com::Object lib = com::CreateObject(progId);
    ASSERT_FALSE(lib.IsNothing());
    EXPECT_EQ(lib->TypeName(), "RefreshVraxLib");
    std::string out = "earlier value";
    EXPECT_TRUE(lib.Call("GetNewDocList", request, com::ByRef(out)).IsEmpty());
    EXPECT_EQ(out, expected);

    EXPECT_EQ(lib->GetIDOfName("getnewdoclist"), 1);
    com::Variant byId;
    com::InvokeId(lib, 1, com::DISPATCH_METHOD, {com::Arg(request), com::ByRef(byId)});
    EXPECT_EQ(byId.ToString(), expected);

    // A null request counts as empty; the answer's address is required.
    com::Variant nullOut;
    lib.Call("GetNewDocList", com::Variant::Null(), com::ByRef(nullOut));
    EXPECT_EQ(nullOut.ToString(), "<Records></Records>");
    try {
      lib.Call("GetNewDocList", request);
      ADD_FAILURE() << "no error without xmlOut";
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number(), com::err::ArgumentNotOptional);
    }
  }
  com::Object byClsid = com::CreateObject(kClsid);
  EXPECT_FALSE(byClsid.IsNothing());
}

TEST_F(Server, CanUnloadOnlyWithoutLiveObjects) {
  ASSERT_EQ(Call("DllRegisterServer"), com::S_OK);
  auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(win::GetProcAddress(module_, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), com::S_OK);
  {
    com::Object lib = com::CreateObject("KZMKitraUtility.RefreshVraxLib");
    EXPECT_EQ(canUnload(), com::S_FALSE);
  }
  EXPECT_EQ(canUnload(), com::S_OK);

  auto getClassObject = reinterpret_cast<com::DllGetClassObjectFn>(win::GetProcAddress(module_, "DllGetClassObject"));
  void* factory = nullptr;
  EXPECT_EQ(getClassObject("{00000000-0000-0000-0000-000000000001}", nullptr, &factory),
            com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(getClassObject("{d1e4126a-141e-4e25-9bf6-8e654895b2ae}", nullptr, &factory), com::S_OK);
  auto* cf = static_cast<com::ClassFactory*>(factory);
  cf->LockServer(true);
  EXPECT_EQ(canUnload(), com::S_FALSE);
  cf->LockServer(false);
  EXPECT_EQ(canUnload(), com::S_OK);
}

TEST_F(Server, TheClientPrintsTheAnswerForARequestFile) {
  ASSERT_EQ(Call("DllRegisterServer"), com::S_OK);
  const std::string request = prefix_.dir() + "/request.xml";
  prefix_.writeHostFile(request,
                        "<Records><KZMRollForwardInfo><ESUniqueID>x</ESUniqueID><BookName>SOLO</BookName>"
                        "<TemplateID>co-1</TemplateID></KZMRollForwardInfo></Records>");
  std::string command = testing_support::BuildPath("tools/doclist-client") + " '" + request + "' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string printed;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) printed.append(buf, n);
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(printed, "<Records><NewDocument ESUniqueID=\"x\" TemplateIsOlder=\"n\"><![CDATA[" + kSoloFolder +
                         "CO-1 Engagement.dot]]></NewDocument></Records>\n");
}

TEST(ServerObject, DirectCallNeedsAnAnswerAddress) {
  testing_support::TempPrefix prefix;
  doclist::CRefreshVraxLib lib;
  std::string out = "x";
  EXPECT_EQ(lib.GetNewDocList(nullptr, &out), com::S_OK);
  EXPECT_EQ(out, "<Records></Records>");
  std::string in = "<Records/>";
  EXPECT_EQ(lib.GetNewDocList(&in, nullptr), doclist::E_POINTER);
}

}  // namespace
