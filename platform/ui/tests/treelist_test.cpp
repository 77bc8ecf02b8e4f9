// Image lists, the list view's icons from them, and the tree list with its image collection,
// multi-selection in the order made, Click and DblClick; the VB errors of bad paths.
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/imagelist.h"
#include "ui/listview.h"
#include "ui/treelist.h"
#include "ui_test_support.h"

namespace {

using ui_test::ErrorOf;

struct Bad {
  const char* control;
  const char* path;
  com::Variant value;  // Empty: read it
  long error;
};

void ExpectErrors(ui::automation::FormDriver& d, const std::vector<Bad>& bad) {
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(b.control) + "." + b.path);
    EXPECT_EQ(ErrorOf([&] {
                if (b.value.IsEmpty()) d.Get(b.control, b.path);
                else d.Set(b.control, b.path, b.value);
              }),
              b.error);
  }
}

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ui::ImageList& small = ui::ImageListOf(f.AddControl(ui::ControlKind::ImageList, "imlSmall"));
    small.Add("Word16", ui::DrawnPicture(16, 16, "W"));
    small.Add("Excel16", ui::DrawnPicture(16, 16, "X"));
    f.AddControl(ui::ControlKind::ListView, "lvwDocs");
    f.AddControl(ui::ControlKind::TreeList, "TGenFileList");
    f.AddControlArray(ui::ControlKind::Label, "lblLine", 0);
    f.Load();
  }
  testing_support::TempPrefix prefix;
  ui::Form f{"frmProgressForm"};
};

TEST_F(ListsTest, ImageListsGivePicturesAndTheListViewDrawsThem) {
  ui::automation::FormDriver d(f);
  ui::ImageList& small = ui::ImageListOf(f["imlSmall"]);
  EXPECT_EQ(d.Get("imlSmall", "ListImages.Count").ToLong(), 2);
  EXPECT_EQ(d.Get("imlSmall", "ListImages(excel16).Index").ToLong(), 2);
  EXPECT_EQ(d.Get("imlSmall", "ListImages(1).Key").ToString(), "Word16");
  EXPECT_EQ(d.Get("imlSmall", "ListImages(2).Picture").ToLong(), small.Item(2).handle());
  EXPECT_EQ(d.Get("imlSmall", "ImageWidth").ToLong(), 16);
  EXPECT_EQ(ErrorOf([&] { small.Add("Word16", ui::DrawnPicture(16, 16, "W")); }), 35602);
  EXPECT_EQ(ErrorOf([&] { small.Add("", ui::Picture()); }), 380);
  EXPECT_FALSE(f["imlSmall"].Visible());

  ui::ListView& lv = ui::ListViewOf(f["lvwDocs"]);
  lv.AddColumn("", "Document", 200);
  lv.AddItem(0, "", "AUDIT PROGRAM.DOC", 0, 1);
  lv.AddItem(0, "", "BOOK.XLS", 0, 2);
  lv.AddItem(0, "", "PLAIN", 0, 0);
  lv.AddItem(0, "", "PAST THE LIST", 0, 9);
  d.Set("lvwDocs", "View", ui::lvwReport);
  d.Set("lvwDocs", "SmallIcons", std::string("imlSmall"));
  EXPECT_EQ(d.Get("lvwDocs", "SmallIcons").ToString(), "imlSmall");
  auto* t = qobject_cast<QTreeWidget*>(f["lvwDocs"].widget());
  ASSERT_NE(t, nullptr);
  const bool drawn[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(!t->topLevelItem(i)->icon(0).isNull(), drawn[i]) << i;
  EXPECT_EQ(t->iconSize(), QSize(16, 16));
  // The icon view draws Icon, which these items do not have.
  d.Set("lvwDocs", "View", ui::lvwIcon);
  EXPECT_TRUE(t->topLevelItem(0)->icon(0).isNull());

  ExpectErrors(d, {{"imlSmall", "ListImages(3).Key", {}, 35600},
                   {"imlSmall", "ListImages(nokey).Key", {}, 35601},
                   {"imlSmall", "ListImages(1).Colour", {}, 438},
                   {"imlSmall", "ImageWidth", 32, 383},
                   {"lvwDocs", "SmallIcons", std::string("lvwDocs"), 380},
                   {"lvwDocs", "Icons", std::string("imlNone"), 380},
                   {"imlNone", "ListImages.Count", {}, 730}});
  EXPECT_EQ(ErrorOf([&] { ui::ImageListOf(f["lvwDocs"]); }), 13);
}

TEST_F(ListsTest, TheTreeListKeepsTheSelectionInTheOrderMade) {
  ui::automation::FormDriver d(f);
  ui::TreeList& list = ui::TreeListOf(f["TGenFileList"]);
  for (const char* name : {"Word16", "Excel16", "Default Page16"})
    list.Images().Add(name, ui::DrawnPicture(16, 16, name));
  list.Add(0, "", "AUDIT PROGRAM.DOC", 1);
  list.Add(0, "", "BOOK.XLS", 2);
  list.Add(0, "notes", "NOTES.TXT", 3);
  list.Add(1, "", "Section 1", 0);
  std::vector<std::string> events;
  f["TGenFileList"].OnClick([&] { events.push_back("Click"); });
  f["TGenFileList"].OnDblClick([&] { events.push_back("DblClick"); });

  struct Step {
    bool multi;
    long index;
    bool ctrl;
    bool dbl;
    std::vector<long> order;
  };
  const Step steps[] = {
      {true, 3, false, false, {3}},     {true, 1, true, false, {3, 1}},  {true, 2, true, false, {3, 1, 2}},
      {true, 3, true, false, {1, 2}},   {true, 3, true, false, {1, 2, 3}}, {false, 2, true, false, {2}},
      {true, 1, false, true, {1}},
  };
  for (const Step& s : steps) {
    d.Set("TGenFileList", "MultiSelect", s.multi);
    if (s.dbl) list.UserDblClick(s.index);
    else list.UserClick(s.index, s.ctrl);
    EXPECT_EQ(list.SelectionOrder(), s.order);
    ASSERT_EQ(d.Get("TGenFileList", "SelCount").ToLong(), static_cast<long>(s.order.size()));
    for (std::size_t n = 0; n < s.order.size(); ++n)
      EXPECT_EQ(d.Get("TGenFileList", "SelItems(" + std::to_string(n + 1) + ")").ToLong(), s.order[n]);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"Click", "Click", "Click", "Click", "Click", "Click", "DblClick"}));
  d.Set("TGenFileList", "Items(notes).Selected", true);
  EXPECT_EQ(list.SelectionOrder(), (std::vector<long>{1, 3}));
  EXPECT_EQ(d.Get("TGenFileList", "Items(3).Text").ToString(), "NOTES.TXT");
  EXPECT_EQ(d.Get("TGenFileList", "Items(4).Parent").ToLong(), 1);
  EXPECT_EQ(d.Get("TGenFileList", "Images.Count").ToLong(), 3);

  // The tree shows the entries below each other with their icons.
  auto* t = qobject_cast<QTreeWidget*>(f["TGenFileList"].widget());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->topLevelItemCount(), 3);
  EXPECT_EQ(t->topLevelItem(0)->child(0)->text(0), "Section 1");
  EXPECT_FALSE(t->topLevelItem(2)->icon(0).isNull());
  EXPECT_TRUE(t->topLevelItem(0)->child(0)->icon(0).isNull());

  EXPECT_EQ(ErrorOf([&] { list.Add(0, "", "x", 4); }), 35600);
  EXPECT_EQ(ErrorOf([&] { list.Add(9, "", "x", 0); }), 35600);
  EXPECT_EQ(ErrorOf([&] { list.Add(0, "notes", "x", 0); }), 35602);
  EXPECT_EQ(ErrorOf([&] { list.UserClick(5); }), 35600);
  ExpectErrors(d, {{"TGenFileList", "Items(9).Text", {}, 35600},
                   {"TGenFileList", "Items(nokey).Text", {}, 35601},
                   {"TGenFileList", "Items(1).Key", std::string("k"), 383},
                   {"TGenFileList", "Items(1).Image", 7, 35600},
                   {"TGenFileList", "SelItems(5)", {}, 35600},
                   {"TGenFileList", "Caption", {}, 438},
                   {"TGenFileNope", "SelCount", {}, 730},
                   {"lblLine(3)", "Caption", {}, 340}});
  EXPECT_TRUE(d.Get("TGenFileList", "Enabled").ToBool());
}

}  // namespace
