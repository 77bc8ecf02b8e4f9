// basPCs: the practical-consideration rows of workbooks, as the workbook-open handler shows them.
#pragma once
#include "com/dispatch.h"

namespace basPCs {

// Shows (true) or hides the rows of every area of the active workbook's name "PCs".
void SetExcelPCsShown(bool show, const com::Object& app);

}  // namespace basPCs
