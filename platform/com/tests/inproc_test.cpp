#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "com/com.h"
#include "com/dispatch.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "ui/app.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/registry.h"

namespace {

TEST(ClassId, NormalizeClsidTakesTheBracedAndTheBareFormInEitherCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"{6f1e0010-0000-4000-8000-00000000c0b0}", "{6F1E0010-0000-4000-8000-00000000C0B0}"},
      {"6F1E0010-0000-4000-8000-00000000c0B0", "{6F1E0010-0000-4000-8000-00000000C0B0}"},
      {"6F1E001000004000800000000000C0B0", nullptr},
      {"{6F1E0010-0000-4000-8000-00000000C0B0", nullptr},
      {"6F1E0010-0000-4000-8000-00000000C0B0}", nullptr},
      {"{6F1E-00100000-4000-8000-00000000C0B0}", nullptr},
      {"{{6F1E0010-0000-4000-8000-00000000C0B0}}", nullptr},
      {" {6F1E0010-0000-4000-8000-00000000C0B0}", nullptr},
      {"", nullptr},
  };
  for (const auto& [text, canonical] : cases) {
    std::string clsid = "untouched";
    EXPECT_EQ(canonical != nullptr, com::NormalizeClsid(text, &clsid)) << text;
    EXPECT_EQ(canonical ? canonical : "untouched", clsid) << text;
  }
}

TEST(Inproc, LibraryRegistersCreatesInProcessAndCanUnloadWhenNothingLives) {
  ui::Application();
  e2e::Machine machine;
  ASSERT_EQ(0, machine.Run(testing_support::BuildPath("platform/com/com_test_server"), {"--register"}));
  const std::string lib = testing_support::BuildPath("platform/com/libcom_test_inproc.so");
  win::HMODULE h = win::LoadLibrary(win::WindowsPathOf(lib));
  ASSERT_NE(nullptr, h);
  auto reg = reinterpret_cast<com::DllRegisterServerFn>(win::GetProcAddress(h, "DllRegisterServer"));
  auto unreg = reinterpret_cast<com::DllRegisterServerFn>(win::GetProcAddress(h, "DllUnregisterServer"));
  auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(win::GetProcAddress(h, "DllCanUnloadNow"));
  ASSERT_TRUE(reg && unreg && canUnload);
  ASSERT_EQ(com::S_OK, reg());

  const std::string key = "CLSID\\{6F1E0010-0000-4000-8000-00000000C0B0}\\InprocServer32";
  std::string v;
  ASSERT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, key, "", &v));
  EXPECT_EQ(win::WindowsPathOf(lib), v);
  ASSERT_TRUE(win::RegReadString(win::HKEY_CLASSES_ROOT, key, "ThreadingModel", &v));
  EXPECT_EQ("Apartment", v);

  {
    com::Object o = com::CreateObject("KitraTest.Inproc");
    EXPECT_EQ("hello you", o.Call("hello", "you").ToString());
    EXPECT_EQ(com::S_FALSE, canUnload());
    com::Object remote = o.Call("CreateRemote", "KitraTest.Multi").ToObject();
    EXPECT_NE(0, remote.Call("Pid").ToLong());
  }
  EXPECT_EQ(com::S_OK, canUnload());
  ASSERT_EQ(com::S_OK, unreg());
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "CLSID\\{6F1E0010-0000-4000-8000-00000000C0B0}"));
  EXPECT_FALSE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "KitraTest.Inproc"));
  EXPECT_TRUE(win::RegKeyExists(win::HKEY_CLASSES_ROOT, "CLSID"));
  win::FreeLibrary(h);
}

TEST(Inproc, DllCanUnloadNowCountsOnlyTheObjectsAndLocksOfItsOwnLibrary) {
  ui::Application();
  e2e::Machine machine;
  struct Library {
    win::HMODULE h = nullptr;
    com::DllCanUnloadNowFn canUnload = nullptr;
    com::DllGetClassObjectFn getClassObject = nullptr;
  } libs[2];
  const char* files[] = {"platform/com/libcom_test_inproc.so", "platform/com/libcom_test_inproc2.so"};
  for (int i = 0; i < 2; ++i) {
    libs[i].h = win::LoadLibrary(win::WindowsPathOf(testing_support::BuildPath(files[i])));
    ASSERT_NE(nullptr, libs[i].h);
    auto reg = reinterpret_cast<com::DllRegisterServerFn>(win::GetProcAddress(libs[i].h, "DllRegisterServer"));
    ASSERT_EQ(com::S_OK, reg());
    libs[i].canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(win::GetProcAddress(libs[i].h, "DllCanUnloadNow"));
    libs[i].getClassObject =
        reinterpret_cast<com::DllGetClassObjectFn>(win::GetProcAddress(libs[i].h, "DllGetClassObject"));
  }
  com::Object first, second;
  com::Object program(std::make_shared<com::DispatchBase>("OfTheProgram"));  // lives throughout
  void* factory = nullptr;
  ASSERT_EQ(com::S_OK, libs[0].getClassObject("{6F1E0010-0000-4000-8000-00000000C0B0}", nullptr, &factory));
  struct Step {
    const char* name;
    std::function<void()> act;
    com::HRESULT first, second;
  } steps[] = {
      {"nothing of either library lives", [] {}, com::S_OK, com::S_OK},
      {"an object of the first", [&] { first = com::CreateObject("KitraTest.Inproc"); }, com::S_FALSE, com::S_OK},
      {"and one of the second", [&] { second = com::CreateObject("KitraTest.Inproc2"); }, com::S_FALSE, com::S_FALSE},
      {"the first's released", [&] { first.Reset(); }, com::S_OK, com::S_FALSE},
      {"a lock of the first's class factory",
       [&] { static_cast<com::ClassFactory*>(factory)->LockServer(true); }, com::S_FALSE, com::S_FALSE},
      {"the second's released", [&] { second.Reset(); }, com::S_FALSE, com::S_OK},
      {"the lock released", [&] { static_cast<com::ClassFactory*>(factory)->LockServer(false); }, com::S_OK, com::S_OK},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(step.first, libs[0].canUnload());
    EXPECT_EQ(step.second, libs[1].canUnload());
  }
  for (Library& l : libs) win::FreeLibrary(l.h);
}

}  // namespace
