// doclist-client: asks the new-document list server for the answer to a request file, as the
// outside engagement program does, and prints the answer.
//
//   doclist-client [--prefix DIR] REQUEST.xml      (a Windows or host path; "-" reads standard input)
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "ui/app.h"
#include "vb/error.h"
#include "win/files.h"

int main(int argc, char** argv) {
  std::string prefix, request;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--prefix" && i + 1 < argc)
      prefix = argv[++i];
    else if (request.empty() && (a == "-" || a[0] != '-'))
      request = a;
    else
      request = "", argc = 0;
  }
  if (request.empty() || argc == 0) {
    std::cerr << "usage: doclist-client [--prefix DIR] REQUEST.xml\n";
    return 2;
  }
  if (!prefix.empty()) setenv("KITRA_PREFIX", std::filesystem::absolute(prefix).c_str(), 1);

  std::string xmlIn;
  if (request == "-") {
    xmlIn.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else if (!win::ReadFileBytes(request, &xmlIn)) {
    std::cerr << "doclist-client: cannot read " << request << "\n";
    return 1;
  }
  // The in-process server may ask which package to use in a window of this program.
  ui::Application();
  try {
    com::Object lib = com::CreateObject("KZMKitraUtility.RefreshVraxLib");
    std::string xmlOut;
    lib.Call("GetNewDocList", xmlIn, com::ByRef(xmlOut));
    std::cout << xmlOut << "\n";
  } catch (const vb::Error& e) {
    std::cerr << "doclist-client: error " << e.number() << ": " << e.description() << "\n";
    return 1;
  }
  return 0;
}
