// Kitra.exe: the object broker, an out-of-process server of "Kitra.ActXManager" for many clients.
#include "broker/actxmanager.h"
#include "com/server.h"

int main(int argc, char** argv) { return com::ServerMain(argc, argv, {broker::ActXManagerClass()}); }
