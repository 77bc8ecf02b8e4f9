// basKitraActiveXManager: the client side of the object broker. Takes the broker
// ("Kitra.ActXManager"), asks it for the main application's tree object under the main window's
// caption, and ends the host process with one fixed message when either cannot be had.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "com/variant.h"
#include "shared/interfaces.h"

namespace basKitraActiveXManager {

inline constexpr const char* kBrokerProgID = interfaces::Broker::kProgID;
inline constexpr const char* kTreeSelectorClass = interfaces::TreeObject::kProgID;
// The window class of the main application's main window; the launchers find the window by this
// class and the caption of BuildAppCaption.
inline constexpr const char* MainWindowClassName = "KitraTemplateTree";

// "<display name>'s Kitra": "ZM&R" for exactly "ZMR", else the ID unchanged.
std::string BuildAppCaption(const std::string& companyID);

// Keeps the caller caption and takes the broker (running object, else a new one); ends the process
// through FatalCreateError when there is none.
void InitActXManager(const std::string& callerCaption);

// The tree object recorded for the company's caption (the broker creates it when needed). Takes the
// broker first when none is held. Ends the process through FatalCreateError on failure.
com::Object GetTreeSelector(const std::string& companyID, const std::string& callerCaption);

// Drops the broker and the tree object; failures are ignored.
void ReleaseActXManager();

// The fatal box titled with the kept caller caption, release, the host's AppCleanUp, end of the
// process. Does not return.
[[noreturn]] void FatalCreateError(std::int32_t number, const std::string& description);

// The text of the fatal box.
std::string FatalCreateErrorText(std::int32_t number, const std::string& description);

// The host's clean-up procedure, called by FatalCreateError before the process ends.
void SetAppCleanUp(std::function<void()> appCleanUp);

// Module state, for the hosts and tests.
bool HoldsBroker();
const std::string& CallerCaption();

}  // namespace basKitraActiveXManager
