// EXCEL.EXE: the stand-in Excel host.
#include "office/host_main.h"

int main(int argc, char** argv) { return office::HostMain(argc, argv, office::Host::Excel); }
