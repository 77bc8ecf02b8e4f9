// A machine prefix with the suite and the Office hosts installed by kitra-setup (KZMTickmarks.dll
// registered as a COM add-in of both), the user's configuration file and error log, and the hosts'
// processes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/com.h"
#include "host_machine.h"
#include "shared/interfaces.h"
#include "win/clipboard.h"
#include "win/files.h"
#include "win/oldfile.h"
#include "win/paths.h"
#include "win/shell.h"

namespace tickmarks_test {

namespace Connection = interfaces::TickmarkConnection;
constexpr const char* kWordProgId = Connection::kWordProgID;
constexpr const char* kExcelProgId = Connection::kExcelProgID;

class TickmarkMachine : public office_test::HostMachine {
 protected:
  TickmarkMachine() : HostMachine({kWordProgId, kExcelProgId}) {}
  static std::string DocumentsFolder() {
    std::string path;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &path);
    return path;
  }
  static std::string ConfigPath() { return DocumentsFolder() + "\\Brismoor\\KZMTickmarks.xml"; }
  static std::string BackupPath() { return DocumentsFolder() + "\\Brismoor\\KZMTickmarks.bck"; }
  static std::string ErrorLogPath() { return DocumentsFolder() + "\\Brismoor\\Kitra\\Kitra.err"; }
  static std::string ImagesFolder() { return "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\"; }
  static std::string Read(const std::string& path) {
    std::string data;
    win::ReadFileBytes(path, &data);
    return data;
  }
  static void Write(const std::string& path, const std::string& data) {
    std::string folder = path.substr(0, path.rfind('\\'));
    win::CreateDirectory(folder.substr(0, folder.rfind('\\')));
    win::CreateDirectory(folder);
    ASSERT_TRUE(win::WriteFileBytes(path, data));
  }
  static bool Exists(const std::string& path) { return win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES; }

  static com::Object App(office::Host kind) {
    return com::CreateObject(kind == office::Host::Word ? "Word.Application" : "Excel.Application");
  }
  static com::Object Bar(const com::Object& app) {
    return app.Get("CommandBars").ToObject().Call("Item", "Kitra Tickmarks").ToObject();
  }
  static com::Object AddInObject(const com::Object& app, const char* progId) {
    com::Variant o = app.Get("COMAddIns").ToObject().Call("Item", progId).ToObject().Get("Object");
    return o.IsNothing() ? com::Object() : o.ToObject();
  }
  // Quits a host and waits until its process has ended (the add-in has disconnected).
  void Quit(com::Object& app, office::Host kind) {
    std::size_t before = Pids(kind).size();
    if (kind == office::Host::Word)
      app.Call("Quit", 0);
    else
      app.Call("Quit");
    app = com::Object();
    ASSERT_TRUE(WaitForHostCount(kind, before - 1));
  }

  // Every format on the clipboard with its bytes.
  static std::vector<std::pair<win::UINT, std::string>> ClipboardContent() {
    std::vector<std::pair<win::UINT, std::string>> out;
    if (!win::OpenClipboard(0)) return out;
    for (win::UINT f = win::EnumClipboardFormats(0); f; f = win::EnumClipboardFormats(f)) {
      win::HCLIPDATA h = win::GetClipboardData(f);
      std::string bytes;
      if (h && f != win::CF_BITMAP) {
        std::size_t n = win::GlobalSize(h);
        const void* p = win::GlobalLock(h);
        if (p) bytes.assign(static_cast<const char*>(p), n), win::GlobalUnlock(h);
      }
      out.emplace_back(f, bytes);
    }
    win::CloseClipboard();
    return out;
  }
  static void PutOnClipboard(win::UINT format, const std::string& bytes) {
    ASSERT_TRUE(win::OpenClipboard(0));
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes.size());
    std::memcpy(win::GlobalLock(block), bytes.data(), bytes.size());
    win::GlobalUnlock(block);
    EXPECT_TRUE(win::SetClipboardData(format, block));
    win::CloseClipboard();
  }
  static void EmptyTheClipboard() {
    ASSERT_TRUE(win::OpenClipboard(0));
    win::EmptyClipboard();
    win::CloseClipboard();
  }
};

}  // namespace tickmarks_test
