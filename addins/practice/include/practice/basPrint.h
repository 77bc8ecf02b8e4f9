// basPrint: printing a Word document with its headers and footers emptied for the print.
#pragma once
#include "com/dispatch.h"

namespace basPrint {

void PrintWithoutHeadersFooters(const com::Object& app, bool showDialog);

}  // namespace basPrint
