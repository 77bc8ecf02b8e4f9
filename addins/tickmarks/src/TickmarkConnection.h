// What the two connection classes (KZMWordTickmarksToolbar, KZMExcelTickmarkToolbar) do: the
// IDTExtensibility2 calls, the published CTickmarkToolbar property and SetCompanyID.
#pragma once
#include <string>

#include "com/dispatch.h"

class TickmarkConnection : public com::DispatchBase {
 public:
  TickmarkConnection(std::string className, int hostType);

 private:
  void OnConnection(const com::Object& application, const com::Object& addInInst);
  void OnBeginShutdown();
  void OnDisconnection();
  int hostType_;
  com::Variant m_TickmarkToolbar;
};
