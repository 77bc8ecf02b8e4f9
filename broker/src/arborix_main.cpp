// Arborix.exe: the desktop launcher.
#include "broker/launcher.h"
#include "shared/errorlog.h"

int main(int argc, char** argv) {
  ErrorLogging::LogUnaskedEnds();
  return basMainAccess::Main(argc, argv);
}
