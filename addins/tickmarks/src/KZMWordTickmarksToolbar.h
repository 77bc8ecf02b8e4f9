// KZMWordTickmarksToolbar: the add-in's connection class in Word.
#pragma once
#include "TickmarkConnection.h"

class KZMWordTickmarksToolbar : public TickmarkConnection {
 public:
  KZMWordTickmarksToolbar();
};
