// The practice-aid items of the host's shortcut menus.
#include "menu/clsMenuManager.h"

void clsMenuManager::ConfigureRightClickMenu(std::string&, com::Variant&) {}
