// Registration of an add-in library's classes as COM add-ins of the Office hosts:
// HKCU\Software\Microsoft\Office\<host>\Addins\<ProgID> with LoadBehavior 3 (connected, loaded
// at the host's start), FriendlyName and Description.
#pragma once
#include <functional>
#include <span>

#include "com/server.h"

namespace OfficeAddIns {

// What a connection class does on the host's add-in calls (IDTExtensibility2); a call without a
// handler does nothing.
struct ConnectionCalls {
  std::function<void(const com::Object& application, long connectMode, const com::Object& addInInst)> onConnection;
  std::function<void()> onDisconnection;
  std::function<void()> onStartupComplete;
  std::function<void()> onBeginShutdown;
};

// Adds OnConnection(Application, ConnectMode, AddInInst, custom), OnDisconnection(RemoveMode, custom),
// OnAddInsUpdate(custom), OnStartupComplete(custom) and OnBeginShutdown(custom), in that order, with
// DispIDs from firstId on (0: the class's next free ones).
void AddConnectionCalls(com::DispatchBase& self, ConnectionCalls calls, com::DispId firstId = 0);

struct Entry {
  const char* host;  // the host's Office key: "Word", "Excel"
  const char* progId;
  const char* friendlyName;
  const char* description;
};

// Writes each entry's key; SELFREG_E_CLASS as soon as a write fails.
com::HRESULT Register(std::span<const Entry> entries);
// Removes each entry's key.
void Unregister(std::span<const Entry> entries);

}  // namespace OfficeAddIns
