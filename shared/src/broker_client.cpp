#include <utility>

#include "com/com.h"
#include "com/dispatch.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace basKitraActiveXManager {
namespace {

struct State {
  com::Object broker;
  com::Object treeSelector;
  std::string callerCaption;
  std::function<void()> appCleanUp;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

std::string BuildAppCaption(const std::string& companyID) {
  const std::string display = companyID == "ZMR" ? std::string("ZM&R") : companyID;
  return display + "'s Kitra";
}

void InitActXManager(const std::string& callerCaption) {
  State& s = S();
  s.callerCaption = callerCaption;
  com::Object broker;
  try {
    broker = com::GetObject("", kBrokerProgID);
  } catch (const vb::Error&) {
    broker.Reset();
  }
  if (broker.IsNothing()) {
    std::int32_t number = 0;
    std::string description;
    try {
      broker = com::CreateObject(kBrokerProgID);
    } catch (const vb::Error& e) {
      number = static_cast<std::int32_t>(e.number());
      description = e.description();
      broker.Reset();
    }
    if (broker.IsNothing()) FatalCreateError(number, description);
  }
  s.broker = std::move(broker);
}

com::Object GetTreeSelector(const std::string& companyID, const std::string& callerCaption) {
  State& s = S();
  if (s.broker.IsNothing()) InitActXManager(callerCaption);
  std::int32_t number = 0;
  std::string description;
  com::Object tree;
  try {
    std::string caption = BuildAppCaption(companyID);
    com::Variant result =
        s.broker.Call(interfaces::Broker::GetObject.name, com::ByRef(caption), kTreeSelectorClass, false, true);
    if (result.IsObject()) tree = result.ObjectRef();
  } catch (const vb::Error& e) {
    number = static_cast<std::int32_t>(e.number());
    description = e.description();
    tree.Reset();
  }
  s.treeSelector = tree;
  if (tree.IsNothing()) FatalCreateError(number, description);
  return tree;
}

void ReleaseActXManager() {
  State& s = S();
  try {
    s.broker.Reset();
  } catch (...) {
  }
  try {
    s.treeSelector.Reset();
  } catch (...) {
  }
}

std::string FatalCreateErrorText(std::int32_t number, const std::string& description) {
  return "The Kitra application cannot be created. The error is:\r\n\r\n" + std::to_string(number) + " " +
         description + "\r\n\r\nPlease try to uninstall and then reinstall the Kitra framework.";
}

void FatalCreateError(std::int32_t number, const std::string& description) {
  State& s = S();
  try {
    basBranding::BrandedMsgBox(FatalCreateErrorText(number, description), win::vbExclamation | win::vbOKOnly,
                               s.callerCaption);
  } catch (...) {
  }
  ReleaseActXManager();
  try {
    if (s.appCleanUp) s.appCleanUp();
  } catch (...) {
  }
  ui::EndProcess(0);
}

void SetAppCleanUp(std::function<void()> appCleanUp) { S().appCleanUp = std::move(appCleanUp); }

bool HoldsBroker() { return !S().broker.IsNothing(); }
const std::string& CallerCaption() { return S().callerCaption; }

}  // namespace basKitraActiveXManager
