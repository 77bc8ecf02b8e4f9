// Kitra.exe: the object broker, an out-of-process server of "Kitra.ActXManager" for many clients.
#include "broker/actxmanager.h"
#include "com/server.h"
#include "shared/errorlog.h"

int main(int argc, char** argv) {
  ErrorLogging::LogUnaskedEnds();
  return com::ServerMain(argc, argv, {broker::ActXManagerClass()});
}
