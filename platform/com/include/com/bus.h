// The process's session-bus connection (platform code only: platform/ui's window directory).
#pragma once
#include <QByteArray>
#include <functional>
#include <string>

namespace com::bus {

// False when no session bus can be reached (then cross-process services are unavailable).
bool Available();
// This process's unique bus name (":1.42"), "" when no bus.
std::string UniqueName();
// Names on the bus are scoped by the machine prefix: "org.kitra.P<hash>.<suffix>".
std::string ScopedName(const std::string& suffix);
// Handlers for one-way messages ("Post") to a path of this process, run on the UI thread.
void SetPostHandler(const std::string& path, std::function<void(const QByteArray&)> handler);
void RemovePostHandler(const std::string& path);
// Sends a one-way message to a path of another process; false when it cannot be sent.
bool Post(const std::string& destination, const std::string& path, const QByteArray& payload);

}  // namespace com::bus
