// KZMTSelector.exe: the Office connection point, an out-of-process server of
// "KZMTSelector.KZMTreeSelector" for many clients.
#include "broker/tselector.h"
#include "com/server.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/errorlog.h"

namespace {
void AppCleanUp() {}
}  // namespace

int main(int argc, char** argv) {
  basKitraActiveXManager::SetAppCleanUp(AppCleanUp);
  ErrorLogging::LogUnaskedEnds();
  return com::ServerMain(argc, argv, {tselector::KZMTreeSelectorClass()});
}
