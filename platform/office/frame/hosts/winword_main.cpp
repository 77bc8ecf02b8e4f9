// WINWORD.EXE: the stand-in Word host.
#include "office/host_main.h"
#include "office/word/host.h"

int main(int argc, char** argv) {
  return office::HostMain(argc, argv, office::Host::Word, office::word::HostExtension());
}
