// The add-in's library-wide values and the ProgIDs of its sibling add-ins.
#pragma once
#include <string>

#include "com/com.h"

// The add-in instance object that the host passed to OnConnection.
extern com::Object g_AddInInst;
// True in Word, False in Excel.
extern bool g_bIsWord;

namespace Declarations {

inline constexpr const char* kWordProgId = "KZMMenu.dsrKZMMenuWord";
inline constexpr const char* kExcelProgId = "KZMMenu.dsrKZMMenuExcel";

std::string GetPracticeAidProgId(bool bWord);
std::string GetTickmarkProgId(bool bWord);

}  // namespace Declarations
