// A form of another process made topmost and ordinary again on a real screen with a window manager:
// it stays the same X window at the same place and size, is not activated, is drawn above a window
// that covered it while topmost, stays at the top of the ordinary windows after, and goes behind
// another window brought to the top then.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/desk.h"
#include "testing/temp_prefix.h"

namespace {

using desktop::Box;
using desktop::Desk;
using desktop::XWindow;

const char* const kAbove = "_NET_WM_STATE_ABOVE";

bool Has(const std::vector<std::string>& states, const char* state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// The managed windows of a title.
std::vector<XWindow> Titled(desktop::Screen& screen, const std::string& title) {
  std::vector<XWindow> out;
  for (const XWindow& w : screen.Windows())
    if (w.title == title) out.push_back(w);
  return out;
}

// Shows a form of its own process at a place; its handle.
ui::HWND ShowForm(const std::string& caption, const ui::Rect& at) {
  desktop::Spawn(testing_support::BuildPath("platform/ui/ui_forms_test_app"), {caption});
  const ui::HWND h = e2e::WaitForWindow(std::nullopt, caption);
  if (!h) return 0;
  ui::WindowPlacement p;
  p.showCmd = ui::SW_SHOWNORMAL;
  p.normalPosition = at;
  ui::SetWindowPlacement(h, p);
  return h;
}

TEST(Windows, TopMostOnAndOffKeepsTheWindowAndRaisesItWithoutActivating) {
  Desk desk;
  desktop::Screen& screen = desk.screen();
  const std::string caption = "Topmost Form", coverCaption = "Cover Form";
  const ui::HWND form = ShowForm(caption, {200, 240, 600, 540});
  ASSERT_NE(0u, form);
  // the cover lies over the form's title bar and most of its area
  const ui::HWND cover = ShowForm(coverCaption, {320, 200, 760, 600});
  ASSERT_NE(0u, cover);
  std::optional<XWindow> before, coverWindow;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    before = screen.WaitForWindow([&](const XWindow& w) { return w.title == caption && w.client.x == 200; }, 0);
    coverWindow = screen.WaitForWindow([&](const XWindow& w) { return w.title == coverCaption && w.client.x == 320; }, 0);
    return before && coverWindow;
  })) << "both forms shown where they were put";
  ASSERT_TRUE(ui::BringWindowToTop(cover));
  const Box::Point overlap{450, 300};
  ASSERT_TRUE(e2e::WaitUntil([&] { return screen.At(overlap).id == coverWindow->id; }));
  const QImage covered = desk.WaitForStill(before->frame);
  const unsigned long focus = screen.Focused();
  EXPECT_FALSE(Has(screen.States(before->id), kAbove));

  // the form and its window as they must stay: one X window, same place and size, focus elsewhere
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<XWindow> now = Titled(screen, caption);
    ASSERT_EQ(1u, now.size()) << "no other window of the form";
    EXPECT_EQ(before->id, now[0].id) << "the same X window";
    EXPECT_EQ(before->client, now[0].client);
    EXPECT_EQ(before->frame, now[0].frame);
    EXPECT_TRUE(now[0].viewable);
    EXPECT_EQ(focus, screen.Focused()) << "not activated";
  };

  ASSERT_TRUE(ui::SetWindowTopMost(form, true));
  EXPECT_TRUE(e2e::WaitUntil([&] { return Has(screen.States(before->id), kAbove); })) << "topmost";
  EXPECT_TRUE(e2e::WaitUntil([&] { return screen.At(overlap).id == before->id; })) << "above the cover";
  EXPECT_TRUE(e2e::WaitUntil([&] { return !desktop::SamePixels(screen.Shot(before->frame), covered); }))
      << "the form is drawn over the cover";
  const QImage topmost = desk.WaitForStill(before->frame);
  desk.Save(screen.Shot(), "topmost-on");
  same("topmost");
  ui::WindowInfo info;
  ASSERT_TRUE(ui::GetWindowInfo(form, &info));
  EXPECT_TRUE(info.topmost);

  ASSERT_TRUE(ui::SetWindowTopMost(form, false));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !Has(screen.States(before->id), kAbove); })) << "ordinary again";
  EXPECT_TRUE(e2e::WaitUntil([&] { return screen.At(overlap).id == before->id; })) << "at the top of the ordinary windows";
  EXPECT_TRUE(desktop::SamePixels(desk.WaitForStill(before->frame), topmost));
  desk.Save(screen.Shot(), "topmost-off");
  same("ordinary");
  ASSERT_TRUE(ui::GetWindowInfo(form, &info));
  EXPECT_FALSE(info.topmost);

  // an ordinary window goes behind a window brought to the top
  ASSERT_TRUE(ui::BringWindowToTop(cover));
  EXPECT_TRUE(e2e::WaitUntil([&] { return screen.At(overlap).id == coverWindow->id; })) << "below the cover again";
  EXPECT_TRUE(ui::PostCloseWindow(form));
  EXPECT_TRUE(ui::PostCloseWindow(cover));
  EXPECT_TRUE(screen.WaitForNoWindow([&](const XWindow& w) { return w.title == caption || w.title == coverCaption; }));
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures());
}

}  // namespace
