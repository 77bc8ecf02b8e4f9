// The product's scan definition "KZMSysIn.txt": its search folders and the lines of one section.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

// Lines of a text file read in text mode (CR LF and LF end a line); nullopt when it cannot be read.
// Files larger than maxBytes are read up to there.
constexpr std::size_t kMaxDefinitionBytes = 4u << 20;
std::optional<std::vector<std::string>> ReadTextLines(std::string_view path,
                                                      std::size_t maxBytes = kMaxDefinitionBytes);

// Appends text unless an equal text (without regard to case) is already in the list.
void AddUniqueText(std::vector<std::string>& list, std::string_view text);

// The search folders of the path sections, in order of first appearance without duplicates; the
// base folders end with a backslash. A line that would leave its base folder (a drive, a leading
// separator or a ".." component) is no search folder: it goes to refused when given. nullopt when
// the file cannot be opened.
std::optional<std::vector<std::string>> ReadSearchFolders(std::string_view path, std::string_view programFiles,
                                                          std::string_view product, std::string_view windows,
                                                          std::string_view system,
                                                          std::vector<std::string>* refused = nullptr);
// Whether a relative path stays below the folder it is joined to: no drive or root, and no component
// made of dots only ("..", "...").
bool StaysBelow(std::string_view relative);
// Whether a text names one file of a folder: not empty, no separator or drive, not dots only.
bool IsPlainFileName(std::string_view name);

// The index just after the first line equal to the header (without regard to case), or -1.
long FindSection(const std::vector<std::string>& lines, std::string_view header);

// The lines of one section (comments and empty lines left out, the others as they stand); an empty
// list when the section is missing; nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> ReadSectionLines(std::string_view path, std::string_view header);

// A report keyword of a line: a "{" after the first character starts it; "view" gives 1, else "list"
// gives 2, else 0. *name is the text before the brace (the whole line without a brace).
int LineKind(std::string_view line, std::string* name);

}  // namespace sysinfo
