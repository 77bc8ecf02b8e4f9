// EXCEL.EXE: the stand-in Excel host.
#include "office/excel/host_model.h"

int main(int argc, char** argv) {
  return office::HostMain(argc, argv, office::Host::Excel, office::excel::HostExtension());
}
