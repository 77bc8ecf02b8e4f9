#include <gtest/gtest.h>

#include "com/com.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "ui/app.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/registry.h"

namespace {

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

}  // namespace
