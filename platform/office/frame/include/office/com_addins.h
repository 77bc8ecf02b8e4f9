// COM add-ins of a host: read from HKCU\Software\Microsoft\Office\<Word|Excel>\Addins\<ProgID>
// (LoadBehavior, FriendlyName, Description), created in the host process and driven through the
// five IDTExtensibility2 calls in this order:
//   start:  OnConnection(Application, ConnectMode, AddInInst, custom) of each add-in to load, in key
//           order; then OnAddInsUpdate(custom) and OnStartupComplete(custom) of each connected one
//   end:    OnBeginShutdown(custom) of each, then OnDisconnection(ext_dm_HostShutdown, custom)
//   Connect = True / False later: OnConnection(ext_cm_AfterStartup) / OnDisconnection(ext_dm_UserClosed),
//           then OnAddInsUpdate of every connected add-in.
// LoadBehavior with bits 1 and 2 (3) loads at start; other values list the add-in unconnected.
// AddInInst is the add-in's COMAddIn: the add-in publishes itself by setting its Object. An add-in
// whose class cannot be created (missing library, no class factory) or whose OnConnection raises is
// listed unconnected (Connect False, Object Nothing); the error goes to the add-in error log.
//
// Whose code runs (CurrentAddIn, for the command bars' "!<ProgID>" routing): the innermost frame on
// the stack that lies in a connected add-in's library; when that library serves several connected
// add-ins, the one of them whose IDTExtensibility2 call is running, else none ("").
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"

namespace office {

class Application;

constexpr int ext_cm_AfterStartup = 0;
constexpr int ext_cm_Startup = 1;
constexpr int ext_cm_External = 2;
constexpr int ext_dm_HostShutdown = 0;
constexpr int ext_dm_UserClosed = 1;

class ComAddIn : public com::DispatchBase {
 public:
  ComAddIn(Application* app, std::string progId, std::string description, int loadBehavior);
  const std::string& progId() const { return progId_; }
  bool connected() const { return connected_; }
  int loadBehavior() const { return loadBehavior_; }
  // IDTExtensibility2 calls; false when the call raised (recorded).
  bool Connect(int connectMode);
  void Disconnect(int removeMode);
  void Notify(const char* call);  // OnAddInsUpdate, OnStartupComplete, OnBeginShutdown
  // The load address of the add-in's library while connected (nullptr otherwise).
  const void* libraryBase() const { return connected_ ? libraryBase_ : nullptr; }

 private:
  Application* app_;
  std::string progId_, description_, guid_;
  int loadBehavior_ = 0;
  bool connected_ = false;
  com::Object instance_;   // the add-in's class
  com::Object published_;  // what it set as Object
  const void* libraryBase_ = nullptr;
};

class ComAddIns : public com::DispatchBase {
 public:
  explicit ComAddIns(Application* app);
  // Reads the registry (once, at start).
  void Load();
  void StartAll(int connectMode);
  void EndAll();
  const std::vector<std::shared_ptr<ComAddIn>>& items() const { return items_; }
  // The connected add-ins (but except) learn of a change (OnAddInsUpdate).
  void UpdateOthers(const ComAddIn* except);
  // The ProgID of the add-in whose code runs now ("" when none).
  std::string CurrentAddIn() const;
  // OnAction "!<ProgID>": an add-in listed for loading on demand (LoadBehavior bit 8) is
  // connected first.
  void LoadOnDemand(const std::string& progId);

 private:
  friend class ComAddIn;
  std::shared_ptr<ComAddIn> item(const com::Variant& index);
  Application* app_;
  std::vector<std::shared_ptr<ComAddIn>> items_;
  std::vector<const ComAddIn*> running_;  // IDTExtensibility2 calls in progress, innermost last
};

}  // namespace office
