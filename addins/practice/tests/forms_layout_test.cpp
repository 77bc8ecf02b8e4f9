// The practice aid's forms show no control under their status bars.
#include <gtest/gtest.h>

#include <string>

#include "practice/frmClientProfile.h"
#include "practice/frmCompare.h"
#include "practice/frmConfigSignOff.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/layoutcheck.h"

namespace {

TEST(PracticeForms, ShowNoControlUnderTheStatusBar) {
  testing_support::TempPrefix prefix;
  ui::Application();
  frmClientProfile profile;
  frmConfigSignOff signOff;
  frmCompare compare;
  for (ui::Form* f : std::initializer_list<ui::Form*>{&profile, &signOff, &compare}) {
    SCOPED_TRACE(f->Name());
    f->Load();
    for (const std::string& fault : ui::LayoutFaults(*f))
      EXPECT_EQ(fault.find("covered by"), std::string::npos) << fault;
    f->Unload();
  }
}

}  // namespace
