// The list view through the automation interface: columns, items by index and key, sub-items,
// selection with and without MultiSelect, ItemClick, and the VB errors of bad paths.
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/listview.h"
#include "ui_test_support.h"

namespace {

using ui_test::ErrorOf;

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    f.AddControl(ui::ControlKind::ListView, "lvwEngagements");
    lv = &ui::ListViewOf(f["lvwEngagements"]);
    lv->AddColumn("name", "Client", 120);
    lv->AddColumn("year", "Year", 60);
    lv->AddColumn("folder", "Folder", 200);
    lv->AddItem(0, "k1", "Able & Co").subItems = {"2025", "C:\\Eng\\Able"};
    lv->AddItem(0, "k2", "Baker Ltd");
    lv->AddItem(1, "k0", "Aardvark");  // inserted first
    f.Load();
  }
  testing_support::TempPrefix prefix;
  ui::Form f{"frmEngagementList"};
  ui::ListView* lv = nullptr;
};

TEST_F(ListViewTest, PathsReadAndSetItemsAndColumnsOrGiveTheVbError) {
  ui::automation::FormDriver d(f);
  d.Set("lvwEngagements", "View", ui::lvwReport);
  struct Case {
    const char* path;
    com::Variant expected;  // Empty: the error
    long error;
  };
  const Case reads[] = {
      {"ListItems.Count", 3, 0},
      {"ListItems(1).Text", std::string("Aardvark"), 0},
      {"ListItems(2).SubItems(2)", std::string("C:\\Eng\\Able"), 0},
      {"ListItems(3).SubItems(1)", std::string(), 0},
      {"ListItems(\"K2\").Index", 3, 0},
      {"ListItems(k1).Key", std::string("k1"), 0},
      {"ColumnHeaders.Count", 3, 0},
      {"ColumnHeaders(2).Text", std::string("Year"), 0},
      {"ColumnHeaders(folder).Width", 200.0f, 0},
      {"ListItems(4).Text", {}, 35600},
      {"ListItems(0).Text", {}, 35600},
      {"ListItems(nokey).Text", {}, 35601},
      {"ListItems(1).SubItems(3)", {}, 380},
      {"ListItems(1).Colour", {}, 438},
      {"ColumnHeaders(9).Text", {}, 35600},
      {"SelectedItem.Index", {}, 91},
      {"Caption", {}, 438},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.path);
    com::Variant got;
    long err = ErrorOf([&] { got = d.Get("lvwEngagements", c.path); });
    EXPECT_EQ(err, c.error);
    if (!c.error) {
      EXPECT_EQ(got.ToString(), c.expected.ToString());
    }
  }
  d.Set("lvwEngagements", "ListItems(3).SubItems(1)", std::string("2024"));
  d.Set("lvwEngagements", "ListItems(3).Tag", std::string("T"));
  EXPECT_EQ(lv->Item(3).subItems.at(0), "2024");
  EXPECT_EQ(d.Get("lvwEngagements", "ListItems(k2).Tag").ToString(), "T");
  EXPECT_EQ(ErrorOf([&] { d.Set("lvwEngagements", "ListItems(3).Key", std::string("k1")); }), 35602);
  EXPECT_EQ(ErrorOf([&] { d.Set("lvwEngagements", "View", 4); }), 380);
  EXPECT_EQ(ErrorOf([&] { d.Set("lvwEngagements", "ListItems(1).Index", 2); }), 383);
  EXPECT_EQ(ErrorOf([&] { lv->AddItem(9, "", "x"); }), 35600);
  EXPECT_EQ(ErrorOf([&] { lv->AddItem(0, "k0", "x"); }), 35602);
  // The report view shows the headers and the sub-items.
  auto* t = qobject_cast<QTreeWidget*>(f["lvwEngagements"].widget());
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->isHeaderHidden());
  EXPECT_EQ(t->headerItem()->text(1), "Year");
  EXPECT_EQ(t->topLevelItem(2)->text(1), "2024");
}

TEST_F(ListViewTest, SelectionFollowsMultiSelectAndClicksRaiseItemClick) {
  ui::automation::FormDriver d(f);
  std::vector<long> clicked;
  lv->onItemClick = [&](long index) { clicked.push_back(index); };
  struct Step {
    bool multi;
    long click;  // 0: set ListItems(2).Selected instead
    bool ctrl;
    std::vector<long> selected;
    long current;
  };
  const Step steps[] = {
      {false, 1, false, {1}, 1},  {false, 3, true, {3}, 3},     // ctrl without MultiSelect: one only
      {true, 1, true, {1, 3}, 1}, {true, 3, true, {1}, 3},      // ctrl toggles
      {true, 0, false, {1, 2}, 2}, {false, 0, false, {2}, 2},   // Selected set by code
      {true, 2, false, {2}, 2},
  };
  for (const Step& s : steps) {
    d.Set("lvwEngagements", "MultiSelect", s.multi);
    if (s.click)
      lv->UserClick(s.click, s.ctrl);
    else
      d.Set("lvwEngagements", "ListItems(2).Selected", true);
    EXPECT_EQ(lv->Selected(), s.selected);
    EXPECT_EQ(d.Get("lvwEngagements", "SelectedItem.Index").ToLong(), s.current);
  }
  EXPECT_EQ(clicked, (std::vector<long>{1, 3, 1, 3, 2}));
  EXPECT_TRUE(d.Get("lvwEngagements", "ListItems(1).Selected").ToBool() == false);
  lv->Remove(2);
  EXPECT_EQ(ErrorOf([&] { d.Get("lvwEngagements", "SelectedItem.Index"); }), 91);
  EXPECT_EQ(ErrorOf([&] { ui::ListViewOf(f["lvwEngagements"]).Item(3); }), 35600);
}

TEST_F(ListViewTest, OtherControlsAreNoListView) {
  f.AddControl(ui::ControlKind::ListBox, "lstOther");
  EXPECT_EQ(ErrorOf([&] { ui::ListViewOf(f["lstOther"]); }), 13);
}

}  // namespace
