// Connect ("KZMVLMR.Connect"): the practice-aid add-in inside Word, and the class the main
// application creates in its own process for the client profile.
#pragma once
#include <string>

#include "com/dispatch.h"
#include "com/events.h"
#include "practice/basSave.h"

class Connect : public com::DispatchBase {
 public:
  Connect();
  ~Connect() override;

  // The add-in interface.
  void OnConnection(const com::Object& application, long connectMode, const com::Object& addInInst);
  void OnDisconnection();

  // Members with their own work here (the others are in the Parts' modules).
  bool DocumentBeforeSave(const com::Object& doc, bool& saveAsUI, bool bIsAboutToClose);
  void SetWordApp(const com::Object& app);
  const com::Object& WordApp() const { return WordApp_.object(); }
  bool Closing() const { return state_.bClosing; }

 private:
  void AddMembers();
  void AddEventHandlers();
  void WindowSelectionChange(const com::Object& sel);
  void ToggleCheckboxPicture(const com::Object& sel);
  com::Object ActiveDocument() const;
  std::string ActiveProperty(const char* name) const;

  com::WithEvents WordApp_;
  basSave::WordSaveState state_;
  bool bInSignOffCell_ = false;
  com::Object SignOffCell_;
};

// The CLSID and ProgID of the class.
inline constexpr const char* kConnectClsid = "{8C3A5E21-4B7D-4E0A-9F21-5D6B0A1C7E01}";
inline constexpr const char* kConnectProgId = "KZMVLMR.Connect";
