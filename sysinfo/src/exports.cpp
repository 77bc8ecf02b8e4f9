// The four exports of KZMSys32.dll.
#include <cstdint>
#include <string>

#include "sysinfo/dialog.h"
#include "sysinfo/text.h"
#include "win/msgbox.h"

namespace {

// A null pointer from the caller becomes empty text.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

void ShowDialog(const char* productFolder, std::uint32_t parent, const char* includeFile, const char* brandCode) {
  // Without a parent window handle, no dialog is built; only a message is shown.
  if (parent == 0) {
    win::MsgBox("Unable to display the KZMSysInfo dialog.", win::vbOKOnly | win::vbExclamation, sysinfo::kLibraryName);
    return;
  }
  sysinfo::SysInfoDialog dialog(parent);
  sysinfo::CSysInfo& info = dialog.Info();
  info.m_strProductPath = Text(productFolder);
  info.m_strIncludeFile = Text(includeFile);
  info.m_strBrandCode = Text(brandCode);
  // A null or empty brand code falls back to the default brand.
  if (info.m_strBrandCode.empty()) info.m_strBrandCode = "KZM";
  dialog.DoModal();
}

}  // namespace

extern "C" {

void GetAppInfo(const char* productFolder, std::uint32_t parentWindow) {
  ShowDialog(productFolder, parentWindow, nullptr, "KZM");
}

void GetAppInfoEx(const char* productFolder, std::uint32_t parentWindow, const char* includeFile) {
  ShowDialog(productFolder, parentWindow, includeFile, "KZM");
}

void GetAppInfoEx2(const char* productFolder, std::uint32_t parentWindow, const char* includeFile,
                   const char* brandCode) {
  ShowDialog(productFolder, parentWindow, includeFile, brandCode);
}

void WriteAppInfoToFile(const char* productFolder) {
  sysinfo::CSysInfo info;
  // Unlike the dialog exports, this one adds the trailing backslash to the caller's folder before
  // building.
  info.m_strProductPath = sysinfo::WithBackslash(Text(productFolder));
  info.m_strBrandCode = "KZM";
  info.PrepareFolders();  // no window at all: not even the "Please wait" one
  info.BuildReport(true, false);
}

}  // extern "C"
