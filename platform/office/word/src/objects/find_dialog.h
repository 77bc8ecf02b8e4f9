// Word's Find and Replace dialog.
#pragma once
#include <functional>

#include "com/com.h"

namespace office::word {

// Shows the dialog modally on a window's Selection (Replace: with its Replace with box and buttons),
// the selected text proposed; shown runs after each of its commands, for the window to show the
// selection it left.
void ShowFindReplace(const com::Object& selection, bool replace, const std::function<void()>& shown);

}  // namespace office::word
