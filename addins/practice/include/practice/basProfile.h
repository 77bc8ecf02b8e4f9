// basProfile: the client profile request (the form, the field-data file, the document's
// engagement properties) and the storing of a profile text in a document.
#pragma once
#include <optional>
#include <string>

#include "com/dispatch.h"

namespace basProfile {

// The profile text "flag,name,date", or "" when cancelled or while HVT runs in the host. app and
// doc may be Nothing (the main application's request). savePath gets a trailing backslash.
std::string GetProfileData(std::string& savePath, const com::Object& app, const com::Object& doc, bool isWord,
                           std::optional<long> top = std::nullopt, std::optional<long> left = std::nullopt);
// Writes the three parts of a non-empty profile to the document's engagement properties; raises 9
// for a profile of fewer than three parts.
void StuffEngagementProperties(const com::Object& doc, const std::string& profile);

}  // namespace basProfile
