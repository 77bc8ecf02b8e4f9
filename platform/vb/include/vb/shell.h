// VB's Shell: starts a program from a command line (split as Windows does, never through a shell),
// found on the machine's search path (win::SearchProgram), and returns its process id.
#pragma once
#include <string_view>

namespace vb {

constexpr int vbHide = 0;
constexpr int vbNormalFocus = 1;
constexpr int vbMinimizedFocus = 2;
constexpr int vbMaximizedFocus = 3;
constexpr int vbNormalNoFocus = 4;
constexpr int vbMinimizedNoFocus = 6;

// Raises 53 when the program is not found, 76 for a folder that does not exist, 5 for an empty
// command line, a window style outside the list above, or a file that is no program.
double Shell(std::string_view pathName, int windowStyle = vbMinimizedFocus);

}  // namespace vb
