// Tethrix: the application object, its command line, its class identity and its registry values.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "com/server.h"
#include "win/registry.h"

namespace linkopener {

class CTethrixDlg;

// Class identity (the callers create the class by its class ID).
constexpr const char* kTethrixClsid = "{3561154C-DACA-40C5-85E8-A020D429B090}";
constexpr const char* kTethrixProgId = "Tethrix.Application";
constexpr const char* kITethrixIid = "{C21DA9C9-B61C-4324-8149-71C99EBC6C54}";
constexpr const char* kTethrixLibId = "{CA68A177-5630-4CB4-9A5F-38344FD34DA9}";
constexpr com::DispId kDispIdShowLinkConfig = 1;
constexpr const char* kProgramName = "Tethrix";

// The automation class (single-use: each object a client creates is served by a new process).
com::ClassInfo TethrixClassInfo();
// The type library held by the program file at that (Windows) path.
com::TypeLibInfo TethrixTypeLib(std::string_view programPath);

// The command line. Every argument that begins with "/" or "-" is a switch, wherever it stands
// (its word compared without case; unknown words are ignored); the first other non-empty argument
// is the link. An automation switch makes the start a server start. A link with a registration
// switch opens the link and leaves the registration alone; otherwise the registration switches
// act and a link start rewrites the registration first.
struct TethrixCommandLine {
  enum Action { Nothing, Link, Automation, Register, Unregister };
  Action action = Nothing;
  std::string link;
  // Whether a link or empty start writes the class registration before its work.
  bool writesRegistration = true;
};
TethrixCommandLine ParseTethrixCommandLine(const std::vector<std::string>& args);

// Registry key holder: Open tries full access, read access, create with full access, create with
// read access, keeping the first that succeeds.
class HXN_RegKey {
 public:
  HXN_RegKey() = default;
  virtual ~HXN_RegKey();
  HXN_RegKey(const HXN_RegKey&) = delete;
  HXN_RegKey& operator=(const HXN_RegKey&) = delete;

  bool Open(win::HKEY root, std::string_view path);
  void Close();
  win::HKEY Key() const { return m_hKey; }

 private:
  win::HKEY m_hKey = 0;
};

// The application object. Constructing one makes it the process's application (AfxGetTethrixApp).
class CTethrixApp {
 public:
  CTethrixApp();
  virtual ~CTethrixApp();
  CTethrixApp(const CTethrixApp&) = delete;
  CTethrixApp& operator=(const CTethrixApp&) = delete;

  // Start: true when the message loop is to run (automation server), false when the program ends.
  bool InitInstance(const std::vector<std::string>& args);
  // The message loop of the automation server; its code.
  int Run();
  int ExitInstance();

  // Registry operations. WriteLocation returns whether the value was stored.
  virtual bool WriteLocation(std::string_view location);
  virtual std::string ReadLocation();
  virtual std::string ReadResearchHost();
  // The viewer's installed version; read-only, never creates a key.
  virtual std::string ReadLibraryVersion();

  // The hidden main window (null before InitInstance made it and after ExitInstance).
  CTethrixDlg* MainWindow() const { return m_pMainWnd; }
  // Creates the hidden main window when there is none.
  CTethrixDlg& EnsureMainWindow();

  // The quit message: the program ends when the current work has returned.
  void PostQuitMessage();
  bool QuitPosted() const { return m_bQuitPosted; }

  // The application lock that automation objects hold.
  void OleLockApp();
  void OleUnlockApp();
  long LockCount() const { return m_nLocks; }

 private:
  CTethrixDlg* m_pMainWnd = nullptr;
  bool m_bQuitPosted = false;
  bool m_bLoopRunning = false;
  long m_nLocks = 0;
  void DestroyMainWindow();
};

// The process's application object; null when none lives.
CTethrixApp* AfxGetTethrixApp();

// Message texts of the program.
constexpr const char* kOleInitFailed =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
constexpr const char* kCannotCreateLibrary = "Cannot create Reference Library";
constexpr const char* kNotEnabledForQuillnet = "This content is not enabled for Quillnet.";
constexpr const char* kPleaseMakeSelection = "Please make a selection.";
constexpr const char* kLocationNotSaved =
    "Your choice of location for reference materials could not be saved.";

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

}  // namespace linkopener
