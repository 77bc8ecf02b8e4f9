// KZMKitra.exe: the main application. COM starts it ("/Embedding") when the broker creates its tree
// object; "/Regserver" and "/Unregserver" write and remove the registration of its classes. Started
// in any other way it has nothing to do.
#include "app/KZMTreeSelector.h"
#include "app/basKZMKitra.h"
#include "com/server.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/errorlog.h"

int main(int argc, char** argv) {
  basKitraActiveXManager::SetAppCleanUp(basKZMKitra::AppCleanUp);
  ErrorLogging::UseMainApplicationRules(true);
  ErrorLogging::LogUnaskedEnds();
  return com::ServerMain(argc, argv, KZMKitraClasses::All(), [] { return 0; });
}
