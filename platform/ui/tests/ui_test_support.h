// Helpers shared by the forms and controls tests.
#pragma once
#include <functional>

#include "vb/error.h"
#include "testing/error_of.h"

namespace ui_test {

using testing_support::ErrorOf;

}  // namespace ui_test
