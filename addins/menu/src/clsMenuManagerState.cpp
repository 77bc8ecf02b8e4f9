// Bringing an existing popup's entries up to date with the document and the sibling add-ins.
#include "menu/clsMenuManager.h"

void clsMenuManager::UpdateMenu(std::string&) {}
