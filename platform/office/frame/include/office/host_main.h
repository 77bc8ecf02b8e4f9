// The main of a host program (WINWORD.EXE, EXCEL.EXE):
//
//   int main(int argc, char** argv) { return office::HostMain(argc, argv, office::Host::Word); }
//
// "/Regserver" and "/Unregserver" write or remove the registration of the Application class
// (ProgID, the well-known class ID, CurVer from the Version setting, LocalServer32 single-use: one
// process per creation). "/Embedding" (started by CreateObject): a hidden host under the Office
// lifetime (it ends when released unless Visible or UserControl keeps it until Quit). Otherwise a
// user started it: visible and under user control. Either way the host builds its Application,
// connects its COM add-ins, registers the Application as the running object of its class (weakly:
// it keeps nothing alive), serves until it quits, then disconnects the add-ins and ends.
#pragma once
#include <functional>

#include "office/application.h"
#include "office/documents.h"

namespace office {

// What a host's object model adds to the frame.
struct HostExtension {
  // Called once on the new Application, before the add-ins connect: add members, OnShutdown hooks.
  std::function<void(Application&)> extendApplication;
  // Makes the model of each new or opened document (office/documents.h).
  DocumentModelFactory createModel;
  // Makes the reader of an opened file's content, if the model reads it as the file is read.
  ContentReaderFactory createReader;
};

int HostMain(int argc, char** argv, Host kind, const HostExtension& extension = {});

// The running host's Application (nullptr outside a host program).
Application* CurrentApplication();

}  // namespace office
