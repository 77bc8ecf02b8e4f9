// Whether a file that a search came upon can be trusted.
#pragma once
#include <string_view>

namespace win {

// Whether a file that a search came upon (rather than one the user named) holds what this account
// or those it shares a group with put there: the file and its folder can be written only by this
// account, root and, through their group, the members of a group this account belongs to (a folder
// that every account can write is passed over, sticky or not), and the file belongs to one of them.
// False when the file cannot be looked at.
bool IsFileOfTrustedWriters(std::string_view path);

}  // namespace win
