// Small text helpers shared by the import engines (report reader, CSV reader, address tests).
#pragma once
#include <string>
#include <string_view>

namespace kzmcommon {

// True for blank, TAB, CR, LF, VT and FF.
bool IsWhite(char c);

// When the text's last ";" follows white space, the text is cut there (the ";" comment goes);
// then leading and trailing white space is removed. A ";" at the very start is not a comment.
std::string TrimComment(std::string_view text);

// TrimComment, then every TAB becomes a blank and every run of blanks becomes one blank.
std::string CollapseBlanks(std::string_view text);

// Copies text into a caller's buffer of bufferSize bytes: at most bufferSize - 1 characters and a
// terminating NUL. Nothing is written when buffer is null or bufferSize is not positive.
void CopyToBuffer(std::string_view text, char* buffer, long long bufferSize);

}  // namespace kzmcommon
