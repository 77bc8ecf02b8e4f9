// Faces with the metrics of the fonts the forms name (Tahoma, MS Sans Serif, Wingdings, Symbol,
// Marlett), loaded into the application's font database from the folder the fonts-wine package
// installs them in (fontconfig does not search it). KITRA_FONT_DIR names another folder. "MS Shell Dlg"
// is drawn with MS Sans Serif and "MS Shell Dlg 2" with Tahoma, as Windows maps them; "Microsoft Sans
// Serif" with Tahoma. MS Sans Serif is a bitmap face: every size draws its 8-point strike.
#pragma once
#include <string>
#include <vector>

namespace ui {

// Loads the faces once (the application does it when it starts); the families now available.
std::vector<std::string> LoadFormFaces();
// True when a face of that family (any case) was loaded or is known to the system.
bool HasFontFamily(const std::string& family);
// The text of a symbol font's character code (Wingdings 252 is the check mark): symbol faces map
// their codes into the private-use range U+F000..U+F0FF.
std::string SymbolCharacter(int code);

}  // namespace ui
