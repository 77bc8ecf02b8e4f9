// Whether the machine prefix may be used. PrefixDir (win/paths.h) takes KITRA_PREFIX, else
// $XDG_DATA_HOME/kitra, else <home>/.local/share/kitra, the home folder being HOME or, when HOME is
// unset or empty, the account's own from the account database (never a shared folder).
#pragma once
#include <string>

namespace win {

// Why the prefix may not be used, "" when it may (or does not exist yet): the prefix or its
// registry.db belongs to another account, or its group or others can write it. The text names the
// prefix and what is wrong with it. The registry refuses such a prefix (ERROR_ACCESS_DENIED).
std::string PrefixProblem();
// Creates the prefix when it is missing (0700; missing folders above it as usual), then
// PrefixProblem().
std::string EnsurePrefix();

}  // namespace win
