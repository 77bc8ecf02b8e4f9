// Tethrix.exe: opens a reference link given on its command line, or serves the automation class
// whose ShowLinkConfig shows the location dialog.
#include <string>
#include <vector>

#include "linkopener/tethrix_app.h"

// The type library, held by the program as its TYPELIB resource 1.
__attribute__((section(".kitra_rsrc.TYPELIB"), used)) static const char kTypeLibResource[] =
    "1\n"
    "library Tethrix {CA68A177-5630-4CB4-9A5F-38344FD34DA9} version 1.0\n"
    "dispinterface ITethrix {C21DA9C9-B61C-4324-8149-71C99EBC6C54}\n"
    "  [id(1), helpstring(\"method ShowLinkConfig\")] void ShowLinkConfig()\n"
    "coclass Tethrix {3561154C-DACA-40C5-85E8-A020D429B090} [default] dispinterface ITethrix\n";

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  linkopener::CTethrixApp theApp;
  int code = 0;
  if (theApp.InitInstance(args)) code = theApp.Run();
  theApp.ExitInstance();
  return code;
}
