// The tree search: the selection moving from match to match, the end of the tree, searching again.
#include <gtest/gtest.h>

#include "app/forms.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/treeview.h"

namespace {

using ui::automation::FormDriver;
using ui::automation::WhenShown;

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ui::automation::ClearScripts();
    tree.AddNode("", "G", "Yarbel");
    tree.AddNode("G", "P", "Audit Programs 2007");
    tree.AddNode("P", "F", "Chapter: Cash");
    tree.AddNode("F", "D1", "Cash Audit Program");
    tree.AddNode("F", "D2", "Engagement Letter");
    tree.FindNode("D2")->SetSelected(true);
  }
  void TearDown() override { ui::automation::ClearScripts(); }
  std::vector<std::string> Selected() {
    std::vector<std::string> keys;
    for (ui::TreeNode* n : tree.SelectedNodes()) keys.push_back(n->Key());
    return keys;
  }
  testing_support::TempPrefix prefix;
  ui::TreeControl tree{"TreeView1"};
};

// Each match is the one selected node, its folders opened to show it: what New Document makes is
// the template found, never every match passed on the way.
TEST_F(Search, TheSelectionMovesFromMatchToMatchIgnoringCase) {
  std::vector<std::string> seen;
  WhenShown("frmTreeSearch", [&](FormDriver& f) {
    EXPECT_EQ("Locate Template", f.Caption());
    EXPECT_EQ("", f.Text("Text1"));
    f.SetText("Text1", "AUDIT");
    f.Press("cmdFind");
  });
  for (int i = 0; i < 2; ++i)
    WhenShown("frmTreeSearch", [&](FormDriver& f) {
      EXPECT_EQ("AUDIT", f.Text("Text1")) << "shown again with the text";
      EXPECT_FALSE(tree.HideSelection()) << "matches stay visibly selected";
      seen.push_back(tree.SelectedItem()->Key());
      EXPECT_EQ(std::vector<std::string>{seen.back()}, Selected()) << "only the match is selected";
      for (ui::TreeNode* p = tree.SelectedItem()->Parent(); p; p = p->Parent())
        EXPECT_TRUE(p->Expanded()) << p->Key() << " shows the match";
      f.Press("cmdFind");
    });
  WhenShown("frmNoMoreSearch", [&](FormDriver& f) {
    EXPECT_EQ(
        "No additional matches were found in the Kitra tree. Click OK to continue searching from the top of the tree "
        "list or click Cancel to close.",
        f.Caption("lblMessage"));
    f.Press("Command2");
  });
  TreeSearch::Run(tree);
  EXPECT_EQ((std::vector<std::string>{"P", "D1"}), seen);
  EXPECT_EQ((std::vector<std::string>{"D1"}), Selected()) << "the last match; the earlier selection was cleared";
  EXPECT_TRUE(tree.HideSelection());
  EXPECT_EQ(0u, ui::automation::PendingScripts());
}

TEST_F(Search, CloseAtAMatchStopsWithoutTheEndWindow) {
  WhenShown("frmTreeSearch", [](FormDriver& f) {
    f.SetText("Text1", "cash");
    f.Press("cmdFind");
  });
  WhenShown("frmTreeSearch", [](FormDriver& f) { f.Close(); });  // the close box counts as Close
  WhenShown("frmNoMoreSearch", [](FormDriver& f) { f.Press("Command1"); });
  TreeSearch::Run(tree);
  EXPECT_EQ((std::vector<std::string>{"F"}), Selected());
  EXPECT_EQ(1u, ui::automation::PendingScripts()) << "no end-of-tree window";
  EXPECT_TRUE(tree.HideSelection());
}

// OK at the end searches again from the top: the window holds what was looked for.
TEST_F(Search, NoMatchShowsTheEndAtOnceAndOKSearchesAgainFromTheTop) {
  WhenShown("frmTreeSearch", [](FormDriver& f) {
    f.SetText("Text1", "no such template");
    f.Press("cmdFind");
  });
  WhenShown("frmNoMoreSearch", [](FormDriver& f) { f.Press("Command1"); });
  WhenShown("frmTreeSearch", [](FormDriver& f) {
    EXPECT_EQ("no such template", f.Text("Text1")) << "the text looked for";
    f.Press("cmdClose");
  });
  TreeSearch::Run(tree);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(0u, ui::automation::PendingScripts());
}

}  // namespace
