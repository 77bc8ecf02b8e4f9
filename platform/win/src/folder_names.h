// Names of host folders looked up ignoring case, from listings kept while a folder is unchanged.
#pragma once
#include <string>
#include <string_view>

namespace win::foldernames {

// The first name of the host folder (in listing order) equal to name ignoring ASCII case; empty
// when there is none or the folder cannot be listed.
std::string FindNoCase(const std::string& hostFolder, std::string_view name);

}  // namespace win::foldernames
