// KZMTSelector.exe: the Office connection point, an out-of-process server of
// "KZMTSelector.KZMTreeSelector" for many clients.
#include "broker/tselector.h"
#include "com/server.h"
#include "shared/basKitraActiveXManager.h"

namespace {
void AppCleanUp() {}
}  // namespace

int main(int argc, char** argv) {
  basKitraActiveXManager::SetAppCleanUp(AppCleanUp);
  return com::ServerMain(argc, argv, {tselector::KZMTreeSelectorClass()});
}
