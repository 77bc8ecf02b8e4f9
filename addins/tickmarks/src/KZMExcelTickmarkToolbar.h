// KZMExcelTickmarkToolbar: the add-in's connection class in Excel.
#pragma once
#include "TickmarkConnection.h"

class KZMExcelTickmarkToolbar : public TickmarkConnection {
 public:
  KZMExcelTickmarkToolbar();
};
