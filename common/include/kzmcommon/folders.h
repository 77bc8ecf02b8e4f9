// Folder and path exports of the common library.
#pragma once
#include <cstdint>

#include "kzmcommon/api.h"

extern "C" {
int KZMAPI bGetMyDocPath(std::uint32_t reserved, char* buffer);
int KZMAPI bGetProgramFilesCommonFilesPath(std::uint32_t reserved, char* buffer, std::uint32_t folderType);
int KZMAPI bGetAllUsersDocPath(std::uint32_t reserved, char* buffer);
void KZMAPI CvtMyDoc(const char* input, std::uint32_t reserved, char* buffer);
void KZMAPI CvtAllDoc(const char* input, std::uint32_t reserved, char* buffer);
int KZMAPI bMakeDirectory(const char* path);
void KZMAPI GetTempPathFileName(const char* prefix, const char* extension, char* buffer);
double KZMAPI dwDiskFree(const char* path);
int KZMAPI AbsKill(const char* path);
void KZMAPI GetAppInstallPath(char* buffer);
}

namespace kzmcommon {

// The path object of the temporary-name and free-space routines: every path that passes through
// it comes out upper-cased.
class CPath {
 public:
  void SetPath(const char* path);
  const char* GetPath() const { return path_; }
  const char* GetDrive() const { return drive_; }
  bool IsNetworkPath() const;
  void SetExtension(const char* extension);

 private:
  void Split();
  char path_[260 + 1] = {};
  char drive_[3] = {};
  char dir_[256] = {};
  char name_[256] = {};
  char ext_[256] = {};
};

}  // namespace kzmcommon
