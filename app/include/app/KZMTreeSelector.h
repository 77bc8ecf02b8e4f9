// The main application's public classes: the single-use tree object KZMTreeSelector
// ("KZMKitra.KZMTreeSelector") and the entry classes clsAbout, clsHelpDisplay and clsVQNSearch,
// each wrapping one dialog.
#pragma once
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/server.h"
#include "shared/interfaces.h"

// Command codes written into the interval of the main window's timer tmEvent.
enum MainWindowCommand : long {
  SplashDone = 1,
  TopMostOff = 250,
  TopMostOn = 252,
  CloseMainWindow = 1500,
  SplashWait = 2000,
};

class KZMTreeSelector : public com::DispatchBase {
 public:
  KZMTreeSelector();

  void ShowTreeDirectly();
  void ShowTreeHVX();
  void ShowEngagementListHVX();
  void searchVQN();
  void show_aboutDialog();
  void YRB_Help();
  void makeTopWindow();
  void ShowTreeForCompany(const std::string& sCompanyID);

  // True while the first ShowTreeDirectly of the process waits for its splash to go.
  static bool SplashWaiting();

 private:
  void CloseIfHidden();
};

class clsAbout : public com::DispatchBase {
 public:
  clsAbout();
  void show_YRB_About();
};

class clsHelpDisplay : public com::DispatchBase {
 public:
  clsHelpDisplay();
  void show_YRB_Help();
};

class clsVQNSearch : public com::DispatchBase {
 public:
  clsVQNSearch();
  void VQN_RunSearch();
};

namespace KZMKitraClasses {

inline constexpr const char* kTreeSelectorProgID = interfaces::TreeObject::kProgID;
inline constexpr const char* kTreeSelectorClsid = "{6E2A1C94-3B7D-4E58-A1F6-0C9D2B4E7A31}";
inline constexpr const char* kAboutProgID = "KZMKitra.clsAbout";
inline constexpr const char* kAboutClsid = "{6E2A1C94-3B7D-4E58-A1F6-0C9D2B4E7A32}";
inline constexpr const char* kHelpDisplayProgID = "KZMKitra.clsHelpDisplay";
inline constexpr const char* kHelpDisplayClsid = "{6E2A1C94-3B7D-4E58-A1F6-0C9D2B4E7A33}";
inline constexpr const char* kVQNSearchProgID = "KZMKitra.clsVQNSearch";
inline constexpr const char* kVQNSearchClsid = "{6E2A1C94-3B7D-4E58-A1F6-0C9D2B4E7A34}";
inline constexpr const char* kProductStatusProgID = "KZMKitra.clsKZMProductStatus";
inline constexpr const char* kProductStatusClsid = "{6E2A1C94-3B7D-4E58-A1F6-0C9D2B4E7A35}";

// A new product status object (the dual interface _clsKZMProductStatus, late-bound).
com::Object NewProductStatusObject();

// The classes "KZMKitra.exe" serves and registers with "/Regserver".
std::vector<com::ClassInfo> All();

}  // namespace KZMKitraClasses
