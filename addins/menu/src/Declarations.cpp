#include "menu/Declarations.h"

#include "shared/interfaces.h"

com::Object g_AddInInst;
bool g_bIsWord = false;

namespace Declarations {

std::string GetPracticeAidProgId(bool bWord) {
  return bWord ? interfaces::Connect::kProgID : interfaces::ExcelConnect::kProgID;
}

std::string GetTickmarkProgId(bool bWord) {
  return bWord ? interfaces::TickmarkConnection::kWordProgID : interfaces::TickmarkConnection::kExcelProgID;
}

}  // namespace Declarations
