// Arborix.exe: the desktop launcher.
#include "broker/launcher.h"

int main(int argc, char** argv) { return basMainAccess::Main(argc, argv); }
