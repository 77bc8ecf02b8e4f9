/*
 * Gives the shared connection class the Excel class name and host type.
 */
#include "KZMExcelTickmarkToolbar.h"

#include "modSharedCode.h"

KZMExcelTickmarkToolbar::KZMExcelTickmarkToolbar()
    : TickmarkConnection("KZMExcelTickmarkToolbar", modSharedCode::kHostExcel) {}
