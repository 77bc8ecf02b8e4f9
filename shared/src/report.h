// Reporting a caught error as every handler of these modules does.
#pragma once
#include <optional>
#include <string>

#include "vb/error.h"

namespace shared_detail {

// Makes the error the one in force (and the main application's last-error pair), then shows it
// through ErrorLogging::ShowError with the source and message.
void Report(const std::string& source, const std::optional<std::string>& message, const vb::Error& error);

}  // namespace shared_detail

namespace shared_detail {

// Starts a program by its command text (a program path, quoted or not) in a normal window; raises
// vb::Error when it cannot be started.
void StartProgram(const std::string& command);

}  // namespace shared_detail
