// A date typed into a date picker as a person types it: a click on its first field (the month at
// the left end of the box), then the digits and separators key by key; the picture of the picker
// halfway through is kept. Waits until the picker shows the date.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "desktop/desk.h"

namespace desktop {

inline void TypeDate(Desk& desk, const FormDriver& form, const std::string& picker, const std::string& date,
                     const std::string& shot) {
  const Box box = desk.Where(form, picker);
  desk.screen().Click({box.x + 6, box.y + box.h / 2});
  if (!e2e::WaitUntil([&] { return form.FocusedControl() == picker; })) {
    desk.Save(desk.screen().Shot(), ShotName("no-focus-" + picker));
    ADD_FAILURE() << picker << " takes no focus; " << form.FocusedControl() << " has it";
  }
  EXPECT_TRUE(desk.WaitForKeyboard(form)) << "the keys go to the window of " << picker;
  const std::size_t half = date.size() - 2;  // the year's last two digits still to come
  desk.screen().Type(date.substr(0, half));
  desk.Save(desk.WaitForStill(box), ShotName(shot + "-typing"));
  desk.screen().Type(date.substr(half));
  EXPECT_TRUE(e2e::WaitUntil([&] { return form.Get(picker, "Text").ToString() == date; }, 30000))
      << picker << " shows \"" << form.Get(picker, "Text").ToString() << "\", not \"" << date << "\"";
  desk.Save(desk.WaitForStill(box), ShotName(shot + "-typed"));
}

}  // namespace desktop
