#include "menu/Declarations.h"

com::Object g_AddInInst;
bool g_bIsWord = false;

namespace Declarations {

std::string GetPracticeAidProgId(bool bWord) { return bWord ? "KZMVLMR.Connect" : "KZMVLMR.ExcelConnect"; }

std::string GetTickmarkProgId(bool bWord) {
  return bWord ? "KZMTickmarks.KZMWordTickmarksToolbar" : "KZMTickmarks.KZMExcelTickmarkToolbar";
}

}  // namespace Declarations
