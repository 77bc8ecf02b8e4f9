// basLetter: a new engagement letter starts with its letter variables blank and its fields updated.
#pragma once
#include <string>
#include <vector>

#include "com/dispatch.h"

namespace basLetter {

// The letter variables in the order they are set, with their values.
const std::vector<std::pair<std::string, std::string>>& LetterVariables();

void SetUpEngagementLetter(const com::Object& doc, const com::Object& app);
void UpdateLetterFields(const com::Object& app);

}  // namespace basLetter
