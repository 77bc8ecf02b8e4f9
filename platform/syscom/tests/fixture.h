// A fresh prefix with the system classes installed and registered as kitra-setup does it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "com/server.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/library.h"
#include "testing/error_of.h"

namespace syscom_test {

inline constexpr const char* kLibrary = "C:\\windows\\system32\\kitrasyscom.dll";

class SystemClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path target = prefix_.host(kLibrary);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("platform/syscom/libkitrasyscom.so"), target);
    // The library stays loaded, as COM keeps a server library loaded until the process ends.
    win::HMODULE module = win::LoadLibrary(kLibrary);
    ASSERT_NE(module, nullptr);
    auto reg = reinterpret_cast<com::DllRegisterServerFn>(win::GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), com::S_OK);
  }

  testing_support::TempPrefix prefix_;
};

using testing_support::ErrorOf;

}  // namespace syscom_test
