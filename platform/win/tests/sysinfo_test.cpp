#include "win/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace {

constexpr const char* kNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class SysInfoTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
};

TEST_F(SysInfoTest, WindowsVersionComesFromTheRegistry) {
  win::OSVersionInfo v;
  EXPECT_FALSE(win::GetVersionEx(&v));
  EXPECT_EQ(win::GetVersion(), 0u);
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CurrentVersion", "5.1");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CurrentBuildNumber", "2600");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, kNt, "CSDVersion", "Service Pack 3");
  ASSERT_TRUE(win::GetVersionEx(&v));
  EXPECT_EQ(v.platformId, win::VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.majorVersion, 5u);
  EXPECT_EQ(v.minorVersion, 1u);
  EXPECT_EQ(v.buildNumber, 2600u);
  EXPECT_EQ(v.csdVersion, "Service Pack 3");
  EXPECT_EQ(v.servicePackMajor, 3);
  EXPECT_TRUE(v.suiteMask & win::VER_SUITE_TERMINAL);
  EXPECT_EQ(win::GetVersion(), 5u | (1u << 8) | (2600u << 16));
}

TEST_F(SysInfoTest, NinetyFiveFamilyHasTheTopBitSet) {
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "VersionNumber",
                      "4.10.2222");
  win::OSVersionInfo v;
  ASSERT_TRUE(win::GetVersionEx(&v));
  EXPECT_EQ(v.platformId, win::VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(v.minorVersion, 10u);
  EXPECT_EQ(v.buildNumber & 0xFFFF, 2222u);
  EXPECT_TRUE(win::GetVersion() & 0x80000000u);
}

TEST_F(SysInfoTest, DrivesAndFolders) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(win::GetLogicalDriveStrings(sizeof buffer, buffer), 8u);
  EXPECT_EQ(std::string(buffer, 9), std::string("C:\\\0Z:\\\0\0", 9));
  EXPECT_EQ(win::GetLogicalDriveStrings(4, buffer), 9u);  // too small: the size needed
  EXPECT_EQ(win::GetDriveType("C:\\"), win::DRIVE_FIXED);
  EXPECT_EQ(win::GetDriveType("z:\\"), win::DRIVE_FIXED);
  EXPECT_EQ(win::GetDriveType("D:\\"), win::DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(win::GetWindowsDirectory(), "C:\\windows");
  EXPECT_EQ(win::GetSystemDirectory(), "C:\\windows\\system32");
}

TEST_F(SysInfoTest, HostFacts) {
  std::string name;
  ASSERT_TRUE(win::GetComputerName(&name));
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(name.find('.'), std::string::npos);
  for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
  win::SystemInfo si;
  win::GetSystemInfo(&si);
  EXPECT_GE(si.numberOfProcessors, 1u);
  win::MemoryStatus m;
  ASSERT_TRUE(win::GlobalMemoryStatusEx(&m));
  EXPECT_GT(m.totalPhys, 0u);
  EXPECT_LE(m.availPhys, m.totalPhys);
  EXPECT_LE(m.memoryLoad, 100u);
  EXPECT_LE(m.availPageFile, m.totalPageFile);
  EXPECT_LE(m.availVirtual, m.totalVirtual);
  EXPECT_GT(win::GetTickCount64(), 0u);
  EXPECT_FALSE(win::IsWow64Process());
}

TEST_F(SysInfoTest, ScreenAndFontProviders) {
  win::SetScreenSizeProvider([](int* w, int* h) {
    *w = 1280;
    *h = 1024;
    return true;
  });
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1280);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 1024);
  win::SetScreenSizeProvider(nullptr);
  int h = 0;
  EXPECT_FALSE(win::GetSystemFontHeight(&h));
  win::SetSystemFontHeightProvider([](int* px) {
    *px = 13;
    return true;
  });
  EXPECT_TRUE(win::GetSystemFontHeight(&h));
  EXPECT_EQ(h, 13);
  win::SetSystemFontHeightProvider(nullptr);
}

TEST_F(SysInfoTest, PathIsGivenInWindowsForm) {
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", "/usr/bin:/bin", 1);
  std::string path;
  EXPECT_TRUE(win::GetEnvironmentVariable("Path", &path));
  EXPECT_EQ(path, "Z:\\usr\\bin;Z:\\bin");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(win::GetEnvironmentVariable("KITRA_SURELY_NOT_SET", &path));
}

TEST_F(SysInfoTest, LongPathNameTakesTheStoredSpelling) {
  prefix.writeHostFile(prefix.host("C:\\Program Files\\KZM\\AddIns\\Lib.DLL"), "x");
  EXPECT_EQ(win::GetLongPathName("c:\\program files\\kzm\\addins\\lib.dll"), "C:\\Program Files\\KZM\\AddIns\\Lib.DLL");
  EXPECT_EQ(win::GetLongPathName("C:\\nothing\\here.dll"), "");
}

TEST_F(SysInfoTest, ImagesAreInspectedWithoutLoadingThem) {
  std::string libc = win::ModuleFileNameOf(reinterpret_cast<const void*>(&std::printf));
  ASSERT_FALSE(libc.empty());
  EXPECT_TRUE(win::ImageExportsFunction(libc, "printf"));
  EXPECT_FALSE(win::ImageExportsFunction(libc, "DllRegisterServer"));
  EXPECT_FALSE(win::ImageHasResourceType(libc, "TYPELIB"));
  EXPECT_FALSE(win::ImageExportsFunction("C:\\missing.dll", "printf"));
  prefix.writeHostFile(prefix.host("C:\\notelf.dll"), "MZ not an ELF file at all");
  EXPECT_FALSE(win::ImageExportsFunction("C:\\notelf.dll", "printf"));
}

TEST_F(SysInfoTest, FileTimesInLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  win::SystemTime t;
  ASSERT_TRUE(win::FileTimeToLocalSystemTime(win::FileTimeFromUnix(1149498423), &t));  // 2006-06-05 09:07:03 UTC
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 6);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 7);
  EXPECT_EQ(t.second, 3);
  unsetenv("TZ");
  tzset();
}

}  // namespace
