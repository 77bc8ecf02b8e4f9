// The date picker through the automation interface: values in and out of range, the check box's
// Null, the formats, and Change after a user's choice only.
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/dtpicker.h"
#include "ui/forms.h"
#include "ui_test_support.h"
#include "vb/datetime.h"

namespace {

using ui_test::ErrorOf;

com::Variant D(int y, int m, int d) { return com::Date::FromParts(y, m, d); }

TEST(DTPicker, ValuesOutsideItsRangeRaise380AndTheCheckBoxGivesNull) {
  ui::Application();
  testing_support::TempPrefix prefix;
  ui::Form f("frmProfile");
  f.AddControl(ui::ControlKind::DTPicker, "dtEngagement");
  f.Load();
  ui::automation::FormDriver d(f);
  EXPECT_EQ(d.Get("dtEngagement", "Value").ToDate().serial, vb::Date());  // today at start
  struct Step {
    const char* property;
    com::Variant value;
    long error;
    const char* text;  // Text after the step
  };
  const Step steps[] = {
      {"Value", D(2025, 3, 5), 0, "3/5/2025"},
      {"MinDate", D(2025, 1, 1), 0, "3/5/2025"},
      {"Value", D(2024, 12, 31), 380, "3/5/2025"},
      {"MaxDate", D(2024, 12, 1), 380, "3/5/2025"},
      {"MaxDate", D(2025, 2, 1), 0, "2/1/2025"},  // the value comes into the range
      {"Value", D(2025, 2, 2), 380, "2/1/2025"},
      {"Value", std::string("1/15/2025"), 0, "1/15/2025"},
      {"Value", com::Variant::Null(), 380, "1/15/2025"},  // no check box
      {"CheckBox", true, 0, "1/15/2025"},
      {"Value", com::Variant::Null(), 0, ""},
      {"Value", D(2025, 1, 20), 0, "1/20/2025"},
      {"Format", ui::dtpLongDate, 0, "Monday, January 20, 2025"},
      {"Format", ui::dtpCustom, 0, ""},
      {"CustomFormat", std::string("yyyy-MM-dd"), 0, "2025-01-20"},
      {"Format", 4, 380, "2025-01-20"},
      {"Day", 3, 383, "2025-01-20"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.property) + " = " + (s.value.IsNull() ? "Null" : s.value.ToString()));
    EXPECT_EQ(ErrorOf([&] { d.Set("dtEngagement", s.property, s.value); }), s.error);
    EXPECT_EQ(d.Get("dtEngagement", "Text").ToString(), s.text);
  }
  EXPECT_EQ(d.Get("dtEngagement", "Month").ToLong(), 1);
  EXPECT_EQ(d.Get("dtEngagement", "Year").ToLong(), 2025);
}

TEST(DTPicker, ChangeFollowsAUsersChoiceOnly) {
  ui::Application();
  testing_support::TempPrefix prefix;
  ui::Form f("frmProfile");
  ui::Control& p = f.AddControl(ui::ControlKind::DTPicker, "dtEngagement");
  int changes = 0;
  p.OnChange([&] { ++changes; });
  f.Load();
  p.Let("CheckBox", true);
  p.Let("Value", D(2025, 6, 1));
  EXPECT_EQ(changes, 0);
  ui::UserChoose(p, D(2025, 6, 2));
  ui::UserChoose(p, D(2025, 6, 2));  // the same day: no change
  ui::UserChoose(p, com::Variant::Null());
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(p.Get("Value").IsNull());
  p.Let("MaxDate", D(2025, 12, 31));
  EXPECT_EQ(ErrorOf([&] { ui::UserChoose(p, D(2026, 1, 1)); }), 380);
  EXPECT_EQ(changes, 2);
  ui::Control& other = f.AddControl(ui::ControlKind::TextBox, "txtOther");
  EXPECT_EQ(ErrorOf([&] { ui::UserChoose(other, D(2025, 1, 1)); }), 13);
}

}  // namespace
