// Reference links: "KZMRef" followed by parts separated by "_" and blanks. What goes to the local
// reference library viewer and which web address a link opens on the research site.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkopener {

constexpr std::string_view kLinkPrefix = "KZMRef";
constexpr std::string_view kSeparatorPart = "NVQSEP";
constexpr std::string_view kAicpaCollection = "AICPA";

// The viewer's automation class and main-window class name.
constexpr const char* kViewerProgId = "Hespa40.HespaIncomingLinkRequest";
constexpr const char* kViewerWindowClass = "Afx:400000:8:10013:0:bd056b";

// The research service's host when the user's setting names none.
constexpr const char* kDefaultResearchHost = "quillnet.nvq.example";

using LinkParts = std::vector<std::string>;

// True when the text begins with "KZMRef" (compared with case).
bool IsReferenceLink(std::string_view text);
// Cuts at every "_" and blank; runs of separators make no empty part.
LinkParts SplitLinkParts(std::string_view link);

// Parts 3.. up to the first "NVQSEP", joined with "_".
std::string LibraryIdentifier(const LinkParts& parts);
// Parts after the last "NVQSEP" (from part 3 when there is none), joined with "_".
std::string WebIdentifier(const LinkParts& parts);
// The book code of the "AICPA" collection as the viewer knows it ("" for an unknown code).
std::string AicpaLibraryBookCode(const LinkParts& parts);
// Whether the research site has the content: 5 parts or more, or the "AICPA" collection.
bool IsEnabledOnWeb(const LinkParts& parts);

// The three texts the viewer's method 1 gets.
struct LibraryRequest {
  std::string collection;
  std::string book;
  std::string identifier;
  bool operator==(const LibraryRequest&) const = default;
};
// nullopt when the link has too few parts for the library ("AICPA": 3, with the book "Guide" 4;
// other collections: 4). "MIF" and "MIF96" become the viewer's "MFQ".
std::optional<LibraryRequest> BuildLibraryRequest(LinkParts parts);
// The web address on the research site of that host; nullopt when the link has too few parts
// ("AICPA": 3; other collections: 5). "MFQ" becomes the site's "MIF". Each piece taken from the link
// is percent-encoded, so that a link can never change the host or the shape of the address.
std::optional<std::string> BuildWebAddress(LinkParts parts, std::string_view host);

// RFC 3986 percent-encoding of every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~).
std::string PercentEncode(std::string_view text);

}  // namespace linkopener
