// Shell special folders by CSIDL.
#pragma once
#include <string>

#include "win/types.h"

namespace win {

constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_STARTUP = 7;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_NETHOOD = 19;
constexpr int CSIDL_TEMPLATES = 21;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_INTERNET_CACHE = 32;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_WINDOWS = 36;
constexpr int CSIDL_SYSTEM = 37;
constexpr int CSIDL_PROGRAM_FILES = 38;
constexpr int CSIDL_PROFILE = 40;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// The folder of a CSIDL as the shell gives it (item list turned into a path): the user folders come
// from HKCU ...\Explorer\User Shell Folders (then Shell Folders), the machine folders from HKLM
// (Common Files from ...\CurrentVersion "CommonFilesDir", Program Files from "ProgramFilesDir"),
// as the prefix set-up writes them. False (and "") when the folder is not known.
bool SHGetSpecialFolderPath(int csidl, std::string* path);

// The per-user temporary folder (no trailing backslash).
std::string TempFolder();

// Creates the folders and registry values of a new Windows machine in the prefix (idempotent).
// kitra-setup and the tests' fresh prefixes call it.
void InitMachine();

}  // namespace win
