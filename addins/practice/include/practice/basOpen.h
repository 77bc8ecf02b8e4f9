// basOpen: the set-up of practice-aid documents when Word opens or creates them, the menu
// initialisation through the menu add-in, and the workbook display set-up.
#pragma once
#include "com/dispatch.h"

namespace basOpen {

inline constexpr const char* kMenuAddInProgId = "KZMMenu.dsrKZMMenuWord";

void OpenVlmrDocument(const com::Object& doc, const com::Object& app);
void TrackUnacceptedChanges(const com::Object& doc);
void FixWord10Display(const com::Object& app);
void InitializeDocumentMenus(const com::Object& doc, const com::Object& app);
void ShowWorkbookSheets(const com::Object& wb);

}  // namespace basOpen
