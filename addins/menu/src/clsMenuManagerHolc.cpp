// clsMenuManager: what the outside workpaper builder sets of the menu.
#include "menu/clsMenuManager.h"

// Stores the four flags SelectItemList and CreateMenuItems read, so call this before building the
// menu.
void clsMenuManager::ConfigureHOLCMenu(bool bEnabled, bool bProtectedSheet, bool bLinked, bool bHaveZolkEngInfo) {
  m_bHolcEnabled = bEnabled;
  m_bProtectedSheet = bProtectedSheet;
  m_bHolcLinked = bLinked;
  m_bHaveZolkEngInfo = bHaveZolkEngInfo;
  // The default is written only while the caption is empty, so a caption set earlier survives;
  // UpdateMenu copies it onto the HOLC_Connect entry.
  if (m_sHolcConnectCaption.empty()) m_sHolcConnectCaption = "Disconnect &from Source Data";
  if (bEnabled) InitializeDocument(App().Get("ActiveWorkbook").ToObject(), App(), false);
}

void clsMenuManager::ConfigureHOLCInfo(const std::string& name, const std::string& version,
                                       const std::string& rights) {
  m_sHolcProductName = name;
  m_sHolcProductVersion = version;
  m_sHolcProductRights = rights;
}
