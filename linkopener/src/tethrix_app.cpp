#include "linkopener/tethrix_app.h"

#include <cctype>
#include <memory>

#include "com/apartment.h"
#include "linkopener/link_handler.h"
#include "linkopener/tethrix_dlg.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace linkopener {
namespace {

CTethrixApp* g_app = nullptr;

constexpr const char* kTethrixKey = "Software\\KZM\\Tethrix";
constexpr const char* kLocationKey = "Software\\KZM\\Tethrix\\Location";
constexpr const char* kLibraryVersionKey = "Software\\KZM\\Hespa\\CurrentVersion";
constexpr win::DWORD kValueBufferSize = 256;

// A string value read into a 256-byte buffer; a value that does not fit, a value of another type
// and every failure give "".
std::string ReadStringValue(win::HKEY key, const char* valueName) {
  win::BYTE buffer[kValueBufferSize] = {};
  win::DWORD size = sizeof buffer;
  win::DWORD type = 0;
  if (win::RegQueryValueEx(key, valueName, &type, buffer, &size) != win::ERROR_SUCCESS) return {};
  if (type != win::REG_SZ && type != win::REG_EXPAND_SZ) return {};
  std::string text(reinterpret_cast<const char*>(buffer), size);
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// Reads a value of a key opened for reading only (nothing is created).
std::string ReadOnlyValue(win::HKEY root, const char* subKey, const char* valueName) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, subKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return {};
  std::string value = ReadStringValue(key, valueName);
  win::RegCloseKey(key);
  return value;
}

void Register() {
  std::string path = win::GetModuleFileName();
  com::RegisterLocalServerClass(TethrixClassInfo(), path);
  com::RegisterTypeLib(TethrixTypeLib(path));
}

void Unregister() {
  com::UnregisterClass(TethrixClassInfo());
  com::UnregisterTypeLib(TethrixTypeLib(win::GetModuleFileName()));
}

}  // namespace

// Identity ------------------------------------------------------------------------------------
com::ClassInfo TethrixClassInfo() {
  return com::ClassOf<CTethrixDlgAutoProxy>(kTethrixClsid, kTethrixProgId, com::Instancing::SingleUse);
}

com::TypeLibInfo TethrixTypeLib(std::string_view programPath) {
  com::TypeLibInfo t;
  t.libid = kTethrixLibId;
  t.version = "1.0";
  t.name = "Tethrix";
  t.path = std::string(programPath);
  t.interfaces = {{kITethrixIid, "ITethrix"}};
  return t;
}

TethrixCommandLine ParseTethrixCommandLine(const std::vector<std::string>& args) {
  bool automation = false, reg = false, unreg = false, hasLink = false;
  std::string link;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (arg[0] == '/' || arg[0] == '-') {
      std::string word = win::ToAsciiLower(std::string_view(arg).substr(1));
      if (word == "embedding" || word == "automation")
        automation = true;
      else if (word == "regserver" || word == "register")
        reg = true;
      else if (word == "unregserver" || word == "unregister")
        unreg = true;
      continue;  // an unknown switch is ignored
    }
    if (!hasLink) {
      hasLink = true;
      link = arg;
    }
  }
  TethrixCommandLine cmd;
  if (automation) {
    cmd.action = TethrixCommandLine::Automation;
  } else if (hasLink) {
    // A switch that came with a link (a link split at a blank, say) changes no registration.
    cmd.action = TethrixCommandLine::Link;
    cmd.link = link;
    cmd.writesRegistration = !reg && !unreg;
  } else if (unreg) {
    cmd.action = TethrixCommandLine::Unregister;
  } else if (reg) {
    cmd.action = TethrixCommandLine::Register;
  }
  return cmd;
}

// HXN_RegKey ----------------------------------------------------------------------------------
HXN_RegKey::~HXN_RegKey() { Close(); }

void HXN_RegKey::Close() {
  if (m_hKey) win::RegCloseKey(m_hKey);
  m_hKey = 0;
}

bool HXN_RegKey::Open(win::HKEY root, std::string_view path) {
  Close();
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, path, 0, win::KEY_ALL_ACCESS, &key) == win::ERROR_SUCCESS ||
      win::RegOpenKeyEx(root, path, 0, win::KEY_READ, &key) == win::ERROR_SUCCESS ||
      win::RegCreateKeyEx(root, path, 0, win::KEY_ALL_ACCESS, &key) == win::ERROR_SUCCESS ||
      win::RegCreateKeyEx(root, path, 0, win::KEY_READ, &key) == win::ERROR_SUCCESS) {
    m_hKey = key;
    return true;
  }
  return false;
}

// CTethrixApp ---------------------------------------------------------------------------------
CTethrixApp* AfxGetTethrixApp() { return g_app; }

CTethrixApp::CTethrixApp() { g_app = this; }

CTethrixApp::~CTethrixApp() {
  DestroyMainWindow();
  if (g_app == this) g_app = nullptr;
}

bool CTethrixApp::InitInstance(const std::vector<std::string>& args) {
  win::SetAppTitle(kProgramName);
  TethrixCommandLine cmd = ParseTethrixCommandLine(args);
  switch (cmd.action) {
    case TethrixCommandLine::Unregister:
      Unregister();
      return false;
    case TethrixCommandLine::Register:
      Register();
      return false;
    case TethrixCommandLine::Automation: {
      EnsureMainWindow();
      ui::InstallMsgBoxPresenter();
      com::SetStartedForCom(true);
      // the class object is published on the session bus; without one there is no COM here
      if (com::RegisterClassObject(TethrixClassInfo()) == 0) {
        win::MsgBox(kOleInitFailed, win::vbOKOnly | win::vbExclamation, kProgramName);
        return false;
      }
      return true;
    }
    case TethrixCommandLine::Link:
    case TethrixCommandLine::Nothing:
      break;
  }
  if (cmd.writesRegistration) Register();
  if (cmd.action == TethrixCommandLine::Link) {
    EnsureMainWindow();
    ui::InstallMsgBoxPresenter();
    CLinkHandler handler;
    handler.ProcessLink(cmd.link);
  }
  // A link has been handled (or the text was none): nothing is left to do, so the program ends
  // rather than waiting without a window.
  return false;
}

int CTethrixApp::Run() {
  if (m_bQuitPosted) return 0;
  m_bLoopRunning = true;
  int code = ui::RunMessageLoop();
  m_bLoopRunning = false;
  return code;
}

int CTethrixApp::ExitInstance() {
  DestroyMainWindow();
  return 0;
}

CTethrixDlg& CTethrixApp::EnsureMainWindow() {
  if (!m_pMainWnd) {
    m_pMainWnd = new CTethrixDlg();
    m_pMainWnd->Load();  // hidden; never shown
  }
  return *m_pMainWnd;
}

void CTethrixApp::DestroyMainWindow() {
  CTethrixDlg* w = m_pMainWnd;
  m_pMainWnd = nullptr;
  if (!w) return;
  w->Unload();
  delete w;
}

void CTethrixApp::PostQuitMessage() {
  m_bQuitPosted = true;
  if (m_bLoopRunning) ui::QuitMessageLoop(0);
}

void CTethrixApp::OleLockApp() { ++m_nLocks; }

void CTethrixApp::OleUnlockApp() {
  if (m_nLocks > 0) --m_nLocks;
  // Started by COM, the user is not in control: the last object gone ends the program.
  if (m_nLocks == 0 && com::StartedForCom()) PostQuitMessage();
}

// Registry ------------------------------------------------------------------------------------
bool CTethrixApp::WriteLocation(std::string_view location) {
  HXN_RegKey key;
  if (!key.Open(win::HKEY_CURRENT_USER, kTethrixKey)) return false;
  win::HKEY sub = 0;
  if (win::RegCreateKeyEx(key.Key(), "Location", 0, win::KEY_WRITE, &sub) != win::ERROR_SUCCESS) return false;
  std::string data(location);
  data += '\0';
  win::LONG rc = win::RegSetValueEx(sub, nullptr, win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.data()),
                                    static_cast<win::DWORD>(data.size()));
  win::RegCloseKey(sub);
  return rc == win::ERROR_SUCCESS;
}

std::string CTethrixApp::ReadLocation() {
  HXN_RegKey key;
  if (!key.Open(win::HKEY_CURRENT_USER, kTethrixKey)) return {};
  win::HKEY sub = 0;
  if (win::RegOpenKeyEx(key.Key(), "Location", 0, win::KEY_READ, &sub) != win::ERROR_SUCCESS) return {};
  std::string value = ReadStringValue(sub, nullptr);
  win::RegCloseKey(sub);
  return value;
}

std::string CTethrixApp::ReadResearchHost() {
  return ReadOnlyValue(win::HKEY_CURRENT_USER, kLocationKey, "QuillnetUrl");
}

std::string CTethrixApp::ReadLibraryVersion() {
  // Read-only: asking whether the viewer is installed leaves HKEY_LOCAL_MACHINE as it is.
  return ReadOnlyValue(win::HKEY_LOCAL_MACHINE, kLibraryVersionKey, nullptr);
}

}  // namespace linkopener
