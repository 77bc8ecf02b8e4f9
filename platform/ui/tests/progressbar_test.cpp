// The progress bar through the automation interface: Min, Max and Value, and 380 for a value it
// cannot take.
#include <QProgressBar>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui_test_support.h"

namespace {

using ui_test::ErrorOf;

struct Step {
  const char* property;
  double value;
  long error;       // 0: taken
  double expected;  // Value after the step
};

TEST(ProgressBar, TakesValuesInItsRangeAndRaises380Outside) {
  ui::Application();
  testing_support::TempPrefix prefix;
  const Step steps[] = {
      {"Value", 50, 0, 50},   {"Value", 100, 0, 100}, {"Value", 101, 380, 100}, {"Value", -1, 380, 100},
      {"Max", 10, 0, 10},     // the value follows a lower Max
      {"Min", 10, 380, 10},   {"Max", 0, 380, 10},    {"Min", 2, 0, 10},       {"Value", 1, 380, 10},
      {"Value", 2, 0, 2},     {"Max", 20, 0, 2},      {"Min", 5, 0, 5},        {"Value", 12.5, 0, 12.5},
  };
  ui::Form f("frmProgress");
  f.AddControl(ui::ControlKind::ProgressBar, "ProgressBar1");
  f.Load();
  ui::automation::FormDriver d(f);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.property) + " = " + std::to_string(s.value));
    EXPECT_EQ(ErrorOf([&] { d.Set("ProgressBar1", s.property, s.value); }), s.error);
    EXPECT_DOUBLE_EQ(d.Get("ProgressBar1", "Value").ToDouble(), s.expected);
  }
  EXPECT_DOUBLE_EQ(d.Get("ProgressBar1", "Min").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(d.Get("ProgressBar1", "Max").ToDouble(), 20);
  // The bar shows the fraction done.
  auto* bar = qobject_cast<QProgressBar*>(f["ProgressBar1"].widget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  EXPECT_EQ(ErrorOf([&] { d.Get("ProgressBar1", "Caption"); }), 438);
  EXPECT_EQ(ErrorOf([&] { d.Get("ProgressBar2", "Value"); }), 730);
  EXPECT_EQ(d.Get("ProgressBar1", "Name").ToString(), "ProgressBar1");
}

}  // namespace
