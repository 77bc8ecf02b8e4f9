// Facts about the machine, as the Win32 system-information calls give them.
//
// Hardware and session facts come from this host (/proc, /sys, the user's groups); the facts that
// only Windows has (its version, service pack, product suite) come from the prefix's registry,
// where kitra-setup records them as a Windows set-up would.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win/files.h"
#include "win/types.h"

namespace win {


// GetComputerName: the host name up to its first ".", upper-cased and cut to 15 characters, as a
// NetBIOS name is.
bool GetComputerName(std::string* name);

// GetSystemInfo: number of processors and processor type.
constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr DWORD PROCESSOR_INTEL_IA64 = 2200;
constexpr DWORD PROCESSOR_MIPS_R4000 = 4000;
constexpr DWORD PROCESSOR_ALPHA_21064 = 21064;
struct SystemInfo {
  DWORD numberOfProcessors = 1;
  DWORD processorType = 0;  // PROCESSOR_INTEL_PENTIUM on x86 hosts, 0 on others
};
void GetSystemInfo(SystemInfo* info);

// The host's first processor as the hardware description of a Windows machine records it
// (HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0): "x86 Family 6 Model 85 Stepping 7",
// "GenuineIntel", the clock in MHz (0 when unknown). False when /proc/cpuinfo has none of them.
struct ProcessorFacts {
  std::string identifier;
  std::string vendor;
  DWORD mhz = 0;
};
bool GetProcessorFacts(ProcessorFacts* facts);

// Maker and model of the host (DMI), "" when the host does not tell.
std::string SystemManufacturer();
std::string SystemModel();

// GlobalMemoryStatusEx. The page file is the host's swap space; the virtual address space is the
// user address space of this process.
struct MemoryStatus {
  DWORD memoryLoad = 0;  // percent of physical memory in use
  QWORD totalPhys = 0, availPhys = 0;
  QWORD totalPageFile = 0, availPageFile = 0;
  QWORD totalVirtual = 0, availVirtual = 0;
};
BOOL GlobalMemoryStatusEx(MemoryStatus* status);

// Milliseconds since the machine started (GetTickCount wraps after 49.7 days).
DWORD GetTickCount();
QWORD GetTickCount64();

// GetSystemMetrics for the indexes below; 0 for others. The screen size comes from the provider
// that the user-interface layer installs, else from the host's first connected display output,
// else 0. SM_REMOTESESSION is 1 in a remote login session (SSH).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_REMOTESESSION = 0x1000;
int GetSystemMetrics(int index);
// Screen size in pixels; false when no screen is known.
using ScreenSizeProvider = std::function<bool(int* width, int* height)>;
void SetScreenSizeProvider(ScreenSizeProvider provider);
// The cell height in pixels of the system font; false when there is no display to ask.
using SystemFontHeightProvider = std::function<bool(int* pixels)>;
void SetSystemFontHeightProvider(SystemFontHeightProvider provider);
bool GetSystemFontHeight(int* pixels);

// Whether the user may administer the host: root, or a member of the group "sudo", "wheel" or
// "admin" (the Administrators group of a Windows machine).
bool IsUserAnAdmin();

// GetVersionEx (OSVERSIONINFOEX). From HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion
// (CurrentVersion "5.1", CurrentBuildNumber, CSDVersion) for the NT family, else from
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion (VersionNumber "4.10.2222", SubVersionNumber) for
// the 95 family. FALSE when the registry records no Windows version.
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr WORD VER_SUITE_TERMINAL = 0x0010;
constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;
struct OSVersionInfo {
  DWORD majorVersion = 0, minorVersion = 0, buildNumber = 0, platformId = 0;
  std::string csdVersion;  // "Service Pack 2"
  WORD servicePackMajor = 0, servicePackMinor = 0;
  WORD suiteMask = 0;      // NT 5 and later always carry VER_SUITE_TERMINAL, as Windows does
};
BOOL GetVersionEx(OSVersionInfo* info);
// GetVersion: major in the low byte, minor in the next, the build in the high word; the top bit
// is set for the 95 family. 0 when no version is recorded.
DWORD GetVersion();

// The drives of the machine: "C:\" (the prefix) and "Z:\" (the host root), both fixed.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;
// GetLogicalDriveStrings: "C:\", NUL, "Z:\", NUL, NUL. Copies into buffer when it fits; returns the
// length without the final NUL (the size needed, when it does not fit).
DWORD GetLogicalDriveStrings(DWORD size, char* buffer);
UINT GetDriveType(std::string_view root);

// GetWindowsDirectory and GetSystemDirectory: "C:\windows", "C:\windows\system32".
std::string GetWindowsDirectory();
std::string GetSystemDirectory();

// An environment variable of this process; "PATH" is given in Windows form (each folder mapped,
// joined by ";"). False when it is not set.
bool GetEnvironmentVariable(std::string_view name, std::string* value);

// IsWow64Process: whether this process runs as a 32-bit program on a 64-bit system (never here).
bool IsWow64Process();

// GetLongPathName: the path with every existing component in its stored spelling; "" (last error
// set) when the path does not exist.
std::string GetLongPathName(std::string_view path);

// Executable images --------------------------------------------------------------------------------
// The Windows path of the shared object or program that holds an address ("" when unknown).
std::string ModuleFileNameOf(const void* address);
// Whether a library or program file exports a function of that name (its dynamic symbol table is
// read; the file is not loaded).
bool ImageExportsFunction(std::string_view path, std::string_view name);
// Whether a file carries a resource of a named type (compared without regard to case): the
// resources of an image are its sections named ".kitra_rsrc.<TYPE>".
bool ImageHasResourceType(std::string_view path, std::string_view type);

// Local date and time of a file time (FileTimeToLocalFileTime + FileTimeToSystemTime).
struct SystemTime {
  WORD year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
BOOL FileTimeToLocalSystemTime(FileTime time, SystemTime* out);

}  // namespace win
