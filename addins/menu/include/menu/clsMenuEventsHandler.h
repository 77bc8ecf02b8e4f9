// clsMenuEventsHandler: receives the Click of every control the menu add-in puts into the host and
// carries the command out (the practice-aid add-in, the workpaper builder's menu handler, the Office
// connection point, the reference-link opener, the tickmark bar, template macros, the launcher).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/events.h"
#include "com/interface.h"
#include "menu/clsMenuManager.h"

class clsMenuEventsHandler : public com::DispatchBase {
 public:
  clsMenuEventsHandler();
  ~clsMenuEventsHandler() override;
  static std::shared_ptr<clsMenuEventsHandler> From(const com::Object& object);

  // The button references, in the order of the class's interface.
  static const std::vector<std::string>& ButtonProperties();

  // A button reference by its property name (Nothing clears it); false for an unknown name.
  bool SetButton(const std::string& property, const com::Object& button);
  com::Object Button(const std::string& property) const;

  bool m_TOVN_IsFinalized = false;
  com::Object clsHOLCMenuHandler;
  com::Object objAppInstance;
  std::string nYrbxProduct;

  void DoSignOff(bool& bConfig);
  // Inside the add-in: the About records of the last menu build.
  void SetProductList(std::int16_t count, const std::vector<AboutRecord>& records);
  const std::vector<AboutRecord>& ProductList() const { return m_AboutRecords; }

  // The click of the button bound to a reference (Office's Click(Ctrl, CancelDefault)).
  void Click(const std::string& property, const com::Object& ctrl);

 private:
  void DeclareMembers();
  bool HostIsWord() const;
  // The company a command acts for: ZMR for a "Sec_" control under the default company.
  std::string CommandCompany(const com::Object& ctrl, bool exactCreateTag) const;
  com::Object PracticeAid() const;
  void ForwardToPracticeAid(const com::Member& member, std::vector<com::Arg> args);

  void CreateNewWorkpaper(const com::Object& ctrl);
  void SearchDisclosures();
  void ShowHelp(const com::Object& ctrl);
  void ShowAboutBox(const std::string& tag);
  void ToggleTickmarks(const com::Object& ctrl);
  void ShowLocation();
  void HolcCommand(const std::string& property, const std::string& member, const std::string& what);
  void RunLetterMacro(const std::string& property, const std::string& macro);
  void StartLauncher();
  void FinalizeLetter(const com::Object& ctrl);
  void TogglePrintHeaderFooter();

  std::map<std::string, std::unique_ptr<com::WithEvents>> m_Buttons;
  std::int16_t m_nAboutRecords = 0;
  std::vector<AboutRecord> m_AboutRecords;
};
