#include "office/host_main.h"

#include <signal.h>

#include "com/apartment.h"
#include "com/com.h"
#include "com/server.h"
#include "office/com_addins.h"
#include "office/document_view.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/shell.h"

namespace office {

namespace {
std::shared_ptr<Application> g_app;

com::ClassInfo ApplicationClass(Host kind) {
  com::ClassInfo c = com::ClassOf(Describe(kind).clsid, Describe(kind).progId, [] { return com::Object(g_app); },
                                  com::Instancing::SingleUse);
  c.versionedProgId = VersionedProgId(kind);
  c.description = std::string(Describe(kind).name) + " Application";
  return c;
}
}  // namespace

Application* CurrentApplication() { return g_app.get(); }

int HostMain(int argc, char** argv, Host kind, const HostExtension& extension) {
  // Past the file-size limit a write fails (a save or a print then reports it) instead of the
  // signal ending the host with its documents; a peer gone from a socket is a failed write too.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  com::ServerSwitch sw = com::ParseServerSwitch(argc, argv);
  if (sw == com::ServerSwitch::Regserver || sw == com::ServerSwitch::Unregserver)
    return com::ServerMain(argc, argv, {ApplicationClass(kind)});
  HostHasDisplay();  // before the UI layer picks a platform
  com::Application();
  win::SetAppTitle(Describe(kind).name);
  com::SetServerLifetime(com::ServerLifetime::OfficeHost);
  const bool forCom = sw == com::ServerSwitch::Embedding;
  // Office starts in its default file location, the user's documents folder, whatever folder
  // the program that started it was in.
  std::string documents;
  if (win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents)) win::SetCurrentDirectory(documents);
  g_app = std::make_shared<Application>(kind);
  if (extension.createModel) g_app->documents().SetModelFactory(extension.createModel);
  if (extension.createReader) g_app->documents().SetReaderFactory(extension.createReader);
  if (extension.extendApplication) extension.extendApplication(*g_app);
  if (!forCom) {
    com::SetUserControl(true);
    g_app->SetVisible(true);
  }
  g_app->Startup(forCom ? ext_cm_External : ext_cm_Startup);
  long rot = com::RegisterActiveObject(com::Object(g_app), Describe(kind).clsid, com::ACTIVEOBJECT_WEAK);
  com::SetStartedForCom(true);
  // Only a host started for COM serves CreateObject; one the user started is found through
  // GetObject, and CreateObject starts a host of its own.
  long classObject = forCom ? com::RegisterClassObject(ApplicationClass(kind)) : 0;
  if (classObject != 0 || !forCom) com::RunMessageLoop();
  if (classObject != 0) com::RevokeClassObject(classObject);
  com::RevokeActiveObject(rot);
  g_app->Shutdown();
  com::EndProcess(0);
}

}  // namespace office
