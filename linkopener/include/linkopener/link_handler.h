// Opening one reference link in the user's chosen place.
#pragma once
#include <string>
#include <string_view>

#include "com/variant.h"
#include "linkopener/reference_link.h"

namespace linkopener {

class CLinkHandler {
 public:
  // Handles the link and posts the quit message; a text that is no reference link is ignored
  // (nothing posted).
  void ProcessLink(std::string_view link);
  void OpenInReferenceLibrary(const LinkParts& parts);
  void OpenOnResearchSite(const LinkParts& parts);
  // Method 1 of the viewer with the three texts; its Boolean (false when the call failed).
  bool SendLinkRequest(const com::Object& viewer, const std::string& collection, const std::string& book,
                       const std::string& identifier);
};

}  // namespace linkopener
