// The stand-ins of the bought controls (tree, list bar, toolbar and menus, status bar), their
// views on a loaded form, docking, and the form-window helpers (state, twips, key preview).
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/formwindow.h"
#include "ui/forms.h"
#include "ui/hosted.h"
#include "ui/listbar.h"
#include "ui/statusbar.h"
#include "ui/toolbar.h"
#include "ui/treeview.h"
#include "ui_test_support.h"
#include "vb/error.h"

namespace {

using ui_test::ErrorOf;

class Bought : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application(); }
  testing_support::TempPrefix prefix;
};

// Tree ---------------------------------------------------------------------------------------------

// Root "G" with product "P" holding folder "F" (document "D1") and document "D2"; root "H".
void Fill(ui::TreeControl& t) {
  t.AddNode("", "G", "Group").SetTag("1");
  t.AddNode("G", "P", "Product").SetTag("1");
  t.AddNode("P", "F", "Chapter One").SetTag("2");
  t.AddNode("F", "D1", "Audit Program").SetTag("3");
  t.AddNode(*t.FindNode("P"), "D2", "Engagement Letter").SetTag("3");  // below the node itself
  t.AddNode("", "H", "Other");
}

TEST_F(Bought, TreeNodesKeepTheirOrderKeysAndParents) {
  ui::TreeControl t("TreeView1");
  Fill(t);
  ASSERT_EQ(6, t.NodeCount());
  EXPECT_EQ("D1", t.Node(4).Key());
  EXPECT_EQ(4, t.FindNode("D1")->Index());
  EXPECT_EQ("F", t.FindNode("D1")->Parent()->Key());
  EXPECT_EQ(2, t.FindNode("P")->Children());
  EXPECT_EQ("D2", t.FindNode("F")->Next()->Key());
  EXPECT_EQ("H", t.FindNode("G")->Next()->Key());
  EXPECT_EQ(nullptr, t.FindNode("d1")) << "keys compare exactly";
  std::vector<std::string> subtree;
  for (ui::TreeNode* n : t.FindNode("P")->Subtree()) subtree.push_back(n->Key());
  EXPECT_EQ((std::vector<std::string>{"P", "F", "D2", "D1"}), subtree);
}

TEST_F(Bought, TreeCollectionErrors) {
  ui::TreeControl t("TreeView1");
  Fill(t);
  struct Case {
    const char* what;
    std::function<void()> call;
    long error;
  } cases[] = {
      {"taken key", [&] { t.AddNode("", "P", "again"); }, ui::kErrKeyNotUnique},
      {"unknown parent", [&] { t.AddNode("nope", "X", "x"); }, ui::kErrElementNotFound},
      {"taken key below a node", [&] { t.AddNode(*t.FindNode("G"), "D1", "again"); }, ui::kErrKeyNotUnique},
      {"node of another tree", [&] {
         ui::TreeControl other("TreeView2");
         t.AddNode(other.AddNode("", "X", "x"), "Y", "y");
       }, ui::kErrElementNotFound},
      {"index 0", [&] { t.Node(0); }, ui::kErrIndexOutOfBounds},
      {"index past the end", [&] { t.Node(7); }, ui::kErrIndexOutOfBounds},
      {"remove past the end", [&] { t.RemoveNode(9); }, ui::kErrIndexOutOfBounds},
      {"other dispatch id", [&] { t.GetProperty(1004); }, 438},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, ErrorOf(c.call)) << c.what;
  EXPECT_EQ(6, t.NodeCount());
}

TEST_F(Bought, RemovingANodeRemovesItsSubtreeAndRenumbers) {
  ui::TreeControl t("TreeView1");
  Fill(t);
  t.FindNode("D1")->SetSelected(true);
  ASSERT_EQ("D1", t.SelectedItem()->Key());
  t.RemoveNode(t.FindNode("F")->Index());
  EXPECT_EQ(4, t.NodeCount());
  EXPECT_EQ(nullptr, t.FindNode("D1"));
  EXPECT_EQ(nullptr, t.SelectedItem()) << "the current node went with its parent";
  EXPECT_EQ(3, t.FindNode("D2")->Index());
  EXPECT_EQ(1, t.FindNode("P")->Children());
  // the removed key can be used again
  t.AddNode("P", "F", "Chapter One Again");
  EXPECT_EQ(5, t.FindNode("F")->Index());
}

// Many keys through growth, removals of whole subtrees and a clear: each key finds its node, a
// removed key finds none and can be taken again, a taken one cannot.
TEST_F(Bought, ManyNodesAreFoundByKeyThroughRemovalsAndClears) {
  ui::TreeControl t("TreeView1");
  std::set<std::string> present, removed;
  auto fill = [&] {
    for (int p = 0; p < 100; ++p) {
      std::string parent = "{P" + std::to_string(p) + "}";
      t.AddNode("", parent, "Product");
      present.insert(parent);
      for (int d = 0; d < 30; ++d) {
        std::string key = parent + "`D" + std::to_string(d);
        t.AddNode(parent, key, "Document");
        present.insert(key);
      }
    }
  };
  auto check = [&] {
    for (const std::string& k : present) {
      ui::TreeNode* n = t.FindNode(k);
      ASSERT_NE(nullptr, n) << k;
      EXPECT_EQ(k, n->Key());
    }
    for (const std::string& k : removed) EXPECT_EQ(nullptr, t.FindNode(k)) << k;
  };
  fill();
  check();
  for (int p = 0; p < 100; p += 3) {
    ui::TreeNode* top = t.FindNode("{P" + std::to_string(p) + "}");
    ASSERT_NE(nullptr, top) << p;
    for (ui::TreeNode* n : top->Subtree()) {
      present.erase(n->Key());
      removed.insert(n->Key());
    }
    t.RemoveNode(top->Index());
  }
  check();
  EXPECT_EQ(static_cast<long>(present.size()), t.NodeCount());
  t.AddNode("{P1}", "{P0}`D7", "again");
  present.insert("{P0}`D7");
  removed.erase("{P0}`D7");
  EXPECT_EQ(ui::kErrKeyNotUnique, ErrorOf([&] { t.AddNode("", "{P1}`D29", "taken"); }));
  check();
  t.AddNode("", "", "no key");
  EXPECT_EQ(nullptr, t.FindNode(""));
  t.ClearNodes();
  removed.insert(present.begin(), present.end());
  present.clear();
  check();
  removed.clear();
  fill();
  check();
}

TEST_F(Bought, ClicksSelectAndCtrlClicksAddToTheSelection) {
  ui::TreeControl t("TreeView1");
  Fill(t);
  std::vector<std::string> clicked;
  t.onNodeClick = [&](ui::TreeNode& n) { clicked.push_back(n.Key()); };
  t.UserClick(*t.FindNode("D1"));
  t.UserClick(*t.FindNode("D2"), true);
  t.UserClick(*t.FindNode("F"), true);
  EXPECT_EQ((std::vector<std::string>{"D1", "D2", "F"}), clicked);
  EXPECT_EQ("F", t.SelectedItem()->Key());
  ASSERT_EQ(3u, t.SelectedNodes().size());
  EXPECT_EQ("F", t.SelectedNodes()[0]->Key()) << "in index order";
  t.UserClick(*t.FindNode("D2"), true);  // toggles off
  EXPECT_FALSE(t.FindNode("D2")->Selected());
  t.UserClick(*t.FindNode("H"));
  ASSERT_EQ(1u, t.SelectedNodes().size());
  t.FindNode("D1")->SetSelected(true);
  EXPECT_EQ("D1", t.SelectedItem()->Key()) << "marking a node selected makes it current";
  EXPECT_EQ(2u, t.SelectedNodes().size());
  t.ClearSelected();
  EXPECT_TRUE(t.SelectedNodes().empty());
  EXPECT_EQ("D1", t.SelectedItem()->Key()) << "clearing the set leaves the current node";
}

TEST_F(Bought, TheThreeUserActionsCanBeVetoed) {
  ui::TreeControl t("TreeView1");
  Fill(t);
  ui::TreeNode& d1 = *t.FindNode("D1");
  EXPECT_TRUE(t.UserEditLabel(d1, "Renamed"));
  EXPECT_EQ("Renamed", d1.Text());
  EXPECT_TRUE(t.UserDrag(d1));
  int vetoes = 0;
  auto veto = [&](ui::TreeNode&, bool& cancel) {
    ++vetoes;
    cancel = true;
  };
  t.onBeforeLabelEdit = veto;
  t.onBeforeDrag = veto;
  t.onBeforeDelete = veto;
  EXPECT_FALSE(t.UserEditLabel(d1, "Again"));
  EXPECT_FALSE(t.UserDrag(d1));
  EXPECT_FALSE(t.UserDelete(d1));
  EXPECT_EQ(3, vetoes);
  EXPECT_EQ("Renamed", d1.Text());
  EXPECT_EQ(6, t.NodeCount());
  t.onBeforeDelete = {};
  EXPECT_TRUE(t.UserDelete(*t.FindNode("P")));
  EXPECT_EQ(2, t.NodeCount()) << "the product went with its chapters and documents";
}

TEST_F(Bought, HideSelectionIsDispatchIdentifier1003AndFocusIsNotified) {
  ui::TreeControl t("TreeView1");
  EXPECT_TRUE(t.GetProperty(ui::TreeControl::kDispIdHideSelection).ToBool());
  t.LetProperty(1003, false);
  EXPECT_FALSE(t.HideSelection());
  std::string events;
  t.onGotFocus = [&] { events += "+"; };
  t.onLostFocus = [&] { events += "-"; };
  t.UserFocus(true);
  t.UserFocus(true);
  t.UserFocus(false);
  EXPECT_EQ("+-", events);
}

TEST_F(Bought, TheTreeViewFollowsTheNodesOnALoadedForm) {
  ui::Form f("frmTree");
  f.Load();
  ui::TreeControl t("TreeView1");
  t.AddNode("", "G", "Group");
  t.Attach(f);
  auto* view = static_cast<QTreeWidget*>(t.widget());
  ASSERT_NE(nullptr, view);
  t.AddNode("G", "P", "Product");
  t.AddNode("P", "D", "Document");
  EXPECT_EQ(1, view->topLevelItemCount());
  ASSERT_EQ(1, view->topLevelItem(0)->childCount());
  EXPECT_EQ("Product", view->topLevelItem(0)->child(0)->text(0).toStdString());
  t.FindNode("G")->SetExpanded(true);
  EXPECT_TRUE(view->topLevelItem(0)->isExpanded());
  t.UserClick(*t.FindNode("P"));
  t.UserClick(*t.FindNode("D"), true);
  EXPECT_EQ(2, view->selectedItems().size());
  t.RemoveNode(2);
  EXPECT_EQ(0, view->topLevelItem(0)->childCount());
  t.ClearNodes();
  EXPECT_EQ(0, view->topLevelItemCount());
  f.Unload();
  EXPECT_FALSE(t.IsAttached());
  t.AddNode("", "X", "still a model");
  EXPECT_EQ(1, t.NodeCount());
}

// Images and list bar ---------------------------------------------------------------------------

TEST_F(Bought, ImageCollectionsKeepIndexesAndKeysIgnoringCase) {
  ui::ImageCollection images;
  images.Add(1, "Word16.ico", ui::Picture());
  images.Add(2, "Excel16.ico", ui::Picture());
  images.Add(1, "First.ico", ui::Picture());
  EXPECT_EQ(3, images.Count());
  EXPECT_EQ("First.ico", images.Item(1).key);
  EXPECT_EQ(3, images.IndexOfKey("EXCEL16.ICO"));
  EXPECT_EQ(-1, images.IndexOfKey("none.ico"));
  EXPECT_EQ(ui::kErrKeyNotUnique, ErrorOf([&] { images.Add(0, "word16.ICO", ui::Picture()); }));
  EXPECT_EQ(ui::kErrIndexOutOfBounds, ErrorOf([&] { images.Add(9, "x", ui::Picture()); }));
  images.Clear();
  EXPECT_EQ(0, images.Count());
}

TEST_F(Bought, ListBarGroupsAndTheItemClick) {
  ui::ListBar bar("lbMain");
  bar.AddGroup(1, "Yarbel", "Yarbel", 2);
  bar.AddGroup(2, "Tovalon", "Tovalon");
  bar.AddGroup(1, "First", "First");
  bar.AddGroup(0, "KZMnet", "KZM example.com");
  EXPECT_EQ(4, bar.GroupCount());
  EXPECT_EQ("First", bar.Group(1).Key());
  EXPECT_EQ(4, bar.FindGroup("kzmnet")->Index());
  EXPECT_EQ(ui::kErrKeyNotUnique, ErrorOf([&] { bar.AddGroup(0, "YARBEL", "x"); }));
  std::string clicked;
  bar.onItemClick = [&](ui::ListBarGroup& g) { clicked = g.Key(); };
  bar.UserClick(*bar.FindGroup("Tovalon"));
  EXPECT_EQ("Tovalon", clicked);
  EXPECT_EQ("Tovalon", bar.CurrentGroup()->Key());
  bar.ClearGroups();
  EXPECT_EQ(nullptr, bar.CurrentGroup());
}

// Toolbar ---------------------------------------------------------------------------------------

void Design(ui::ToolBarControl& tb) {
  tb.AddTool("ID_mnuFile", "&File", ui::kToolMenu);
  tb.AddTool("ID_New", "&New Document");
  tb.AddTool("ID_Exit", "E&xit");
  tb.AddTool("ID_View", "My &Current", ui::kToolStateButton);
  tb.Tools("ID_mnuFile").AddMenuItem("ID_New", std::string("&New..."));
  tb.Tools("ID_mnuFile").AddMenuSeparator();
  tb.Tools("ID_mnuFile").AddMenuItem("ID_Exit");
  tb.AddBand(ui::kMenuBarBand).AddTool("ID_mnuFile");
  ui::ToolBand& s = tb.AddBand("Standard");
  s.AddTool("ID_New");
  s.AddSeparator();
  s.AddTool("ID_View");
}

TEST_F(Bought, ToolsByIdIgnoringCaseWithTheirOwnCaptionsInEachPlace) {
  ui::ToolBarControl tb("tbMain");
  Design(tb);
  EXPECT_EQ(&tb.Tools("ID_NEW"), tb.FindTool("id_new"));
  EXPECT_EQ(ui::kErrElementNotFound, ErrorOf([&] { tb.Tools("ID_None"); }));
  EXPECT_EQ(ui::kErrKeyNotUnique, ErrorOf([&] { tb.AddTool("id_exit", "x"); }));
  EXPECT_EQ(ui::kErrElementNotFound, ErrorOf([&] { tb.Bands("Standard").AddTool("ID_None"); }));
  ui::Tool& file = tb.Tools("ID_mnuFile");
  ASSERT_EQ(3, file.Count());
  EXPECT_EQ("&New...", file.ItemCaption(1));
  EXPECT_TRUE(file.IsSeparator(2));
  EXPECT_EQ("E&xit", file.ItemCaption(3));
  ui::ToolBand& standard = tb.Bands("standard");
  EXPECT_EQ("&New Document", standard.ItemCaption(1));
  standard.SetItemCaption(1, "&New Doc");
  EXPECT_EQ("&New Doc", standard.ItemCaption(1));
  EXPECT_EQ("&New...", file.ItemCaption(1)) << "each place keeps its own caption";
  tb.Tools("ID_Exit").SetCaption("Quit");
  EXPECT_EQ("Quit", file.ItemCaption(3)) << "a place without its own caption shows the tool's";
}

TEST_F(Bought, ToolClicksHandTheToolOverAndNeedAnEnabledVisibleTool) {
  ui::ToolBarControl tb("tbMain");
  Design(tb);
  std::vector<std::string> clicks;
  tb.onToolClick = [&](ui::Tool& t) { clicks.push_back(t.ID()); };
  tb.UserClick("id_new");
  tb.UserClick("ID_mnuFile");
  tb.Tools("ID_New").SetEnabled(false);
  EXPECT_EQ(5, ErrorOf([&] { tb.UserClick("ID_New"); }));
  tb.Tools("ID_Exit").SetVisible(false);
  EXPECT_EQ(5, ErrorOf([&] { tb.UserClick("ID_Exit"); }));
  EXPECT_EQ((std::vector<std::string>{"ID_New", "ID_mnuFile"}), clicks);
  EXPECT_EQ(380, ErrorOf([&] { tb.Tools("ID_View").SetState(2); }));
  tb.Tools("ID_View").SetState(ui::kToolChecked);
  EXPECT_EQ(ui::kToolChecked, tb.Tools("ID_View").State());
}

TEST_F(Bought, TheToolbarViewShowsTheMenuBarAndTheToolbarBands) {
  ui::Form f("frmBars");
  f.SetClientSize(600, 400);
  f.Load();
  ui::ToolBarControl tb("tbMain");
  Design(tb);
  tb.SetAlign(ui::vbAlignTop);
  tb.Attach(f);
  tb.Tools("ID_View").SetState(ui::kToolChecked);
  tb.Tools("ID_New").SetEnabled(false);
  auto* menuBar = tb.widget()->findChild<QMenuBar*>();
  auto* toolBar = tb.widget()->findChild<QToolBar*>();
  ASSERT_NE(nullptr, menuBar);
  ASSERT_NE(nullptr, toolBar);
  ASSERT_EQ(1, menuBar->actions().size());
  EXPECT_EQ("&File", menuBar->actions()[0]->text().toStdString());
  QMenu* file = menuBar->actions()[0]->menu();
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(3, file->actions().size());
  EXPECT_EQ("&New...", file->actions()[0]->text().toStdString());
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  std::vector<std::string> texts;
  for (QAction* a : toolBar->actions()) texts.push_back(a->isSeparator() ? "|" : a->text().toStdString());
  EXPECT_EQ((std::vector<std::string>{"&New Document", "|", "My &Current"}), texts);
  EXPECT_FALSE(toolBar->actions()[0]->isEnabled());
  EXPECT_TRUE(toolBar->actions()[2]->isChecked());
  EXPECT_EQ(0, tb.Top());
  EXPECT_EQ(600, tb.Width()) << "docked at the top over the whole width";
  EXPECT_EQ(tb.Height(), ui::ClientArea(f).top);
}

// Status bar ------------------------------------------------------------------------------------

TEST_F(Bought, StatusPanelsShowTextOrWhatTheirStyleNames) {
  ui::StatusBarControl sb("sbKZMKitra");
  struct Case {
    int style;
    std::string shown;
  } cases[] = {{ui::sbrText, "Ready"}, {ui::sbrCaps, "CAPS"}, {ui::sbrNum, "NUM"}, {ui::sbrIns, "INS"}};
  for (const Case& c : cases) {
    ui::StatusPanel& p = sb.AddPanel();
    p.SetText("Ready");
    p.SetStyle(c.style);
    EXPECT_EQ(c.shown, p.DisplayText());
  }
  ui::StatusPanel& date = sb.AddPanel("date");
  date.SetStyle(ui::sbrDate);
  EXPECT_FALSE(date.DisplayText().empty());
  EXPECT_EQ(5, date.Index());
  EXPECT_EQ(ui::kErrKeyNotUnique, ErrorOf([&] { sb.AddPanel("date"); }));
  EXPECT_EQ(380, ErrorOf([&] { date.SetAlignment(3); }));
  date.SetMinWidth(16);
  date.SetWidth(4);
  EXPECT_EQ(16, date.Width()) << "never below the minimum";
}

// Panel widths: a spring panel takes all the room the fixed and content-sized ones leave.
TEST_F(Bought, SpringPanelsFillTheBarBesideFixedAndContentSizedOnes) {
  ui::Form f("frmPanels");
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(500, 100);
  f.Show();
  ui::StatusBarControl sb("sb");
  sb.SetAlign(ui::vbAlignBottom);
  ui::StatusPanel& spring = sb.AddPanel();
  spring.SetAutoSize(ui::sbrSpring);
  spring.SetText(" Multiple documents were successfully created.");
  sb.Attach(f);
  auto widths = [&] {
    std::vector<int> out;
    for (const QLabel* l : sb.widget()->findChildren<QLabel*>()) out.push_back(l->width());
    return out;
  };
  QApplication::processEvents();
  ASSERT_EQ(1u, widths().size());
  EXPECT_GE(widths()[0], 480) << "one spring panel spans the bar";
  ui::StatusPanel& fixed = sb.AddPanel();
  fixed.SetWidth(100);
  ui::StatusPanel& contents = sb.AddPanel();
  contents.SetAutoSize(ui::sbrContents);
  contents.SetText("12:00 PM");
  QApplication::processEvents();
  std::vector<int> w = widths();
  ASSERT_EQ(3u, w.size());
  EXPECT_EQ(100, w[1]);
  EXPECT_GE(w[0] + w[1] + w[2], 480) << "the spring takes the rest";
  f.Unload();
}

TEST_F(Bought, DockedControlsShareTheEdgesOfTheirForm) {
  ui::Form f("frmDock");
  f.Load();
  ui::SetBorderStyle(f, ui::vbSizable);
  f.SetScaleMode(ui::vbPixels);
  f.SetClientSize(500, 300);
  f.Show();
  ui::StatusBarControl sb("sb");
  sb.SetAlign(ui::vbAlignBottom);
  ui::ListBar lb("lb");
  lb.SetAlign(ui::vbAlignLeft);
  lb.Move(0, 0, 90, -1);
  sb.Attach(f);
  lb.Attach(f);
  EXPECT_EQ(300 - 22, sb.Top());
  EXPECT_EQ(500, sb.Width());
  EXPECT_EQ(90, lb.Width());
  EXPECT_EQ(300 - 22, lb.Height());
  ui::ClientRect area = ui::ClientArea(f);
  EXPECT_EQ(90, area.left);
  EXPECT_EQ(0, area.top);
  EXPECT_EQ(410, area.width);
  f.widget()->resize(700, 400);
  EXPECT_EQ(400 - 22, sb.Top());
  EXPECT_EQ(700, sb.Width());
  EXPECT_EQ(400 - 22, lb.Height());
}

// Form windows ----------------------------------------------------------------------------------

TEST_F(Bought, WindowStateAndOuterGeometryInTwips) {
  ui::Form f("frmPlace");
  f.SetClientSize(300, 200);
  f.Load();
  ui::SetFormLeft(f, 1500);
  ui::SetFormTop(f, 750);
  ui::SetFormWidth(f, 6000);
  ui::SetFormHeight(f, 4500);
  f.Show();
  EXPECT_EQ(ui::vbNormal, ui::GetWindowState(f));
  EXPECT_EQ(1500, ui::FormLeft(f));
  EXPECT_EQ(750, ui::FormTop(f));
  EXPECT_EQ(6000, ui::FormWidth(f));
  EXPECT_EQ(4500, ui::FormHeight(f));
  ui::SetWindowState(f, ui::vbMaximized);
  EXPECT_EQ(ui::vbMaximized, ui::GetWindowState(f));
  EXPECT_EQ(384, ErrorOf([&] { ui::SetFormWidth(f, 3000); }));
  ui::SetWindowState(f, ui::vbMinimized);
  EXPECT_EQ(ui::vbMinimized, ui::GetWindowState(f));
  EXPECT_EQ(380, ErrorOf([&] { ui::SetWindowState(f, 3); }));
  f.Unload();
}

TEST_F(Bought, KeyPreviewSeesKeysFirstAndMaySwallowThem) {
  ui::Form f("frmKeys");
  ui::Control& text = f.AddControl(ui::ControlKind::TextBox, "Text1");
  f.Show();
  text.widget()->setFocus();
  std::vector<std::pair<int, int>> seen;
  ui::OnFormKeyDown(f, [&](int& key, int& shift) {
    seen.emplace_back(key, shift);
    if (key == 86 && shift == ui::vbCtrlMask) key = 0;
  });
  ui::SendFormKey(f, 'A', ui::vbShiftMask);
  ui::SendFormKey(f, 86, ui::vbCtrlMask);
  ui::SendFormKey(f, 113, 0);  // F2
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(std::make_pair(65, ui::vbShiftMask), seen[0]);
  EXPECT_EQ(std::make_pair(86, ui::vbCtrlMask), seen[1]);
  EXPECT_EQ(std::make_pair(113, 0), seen[2]);
  f.Unload();
}

TEST_F(Bought, ResizeEventsAndImagesOfAForm) {
  ui::Form f("frmResize");
  f.SetScaleMode(ui::vbPixels);
  f.AddControl(ui::ControlKind::Label, "lbl", "A label whose text is long enough to wrap at its width").Move(4, 4, 80, 60);
  f.Load();
  int resized = 0;
  ui::OnFormResize(f, [&] { ++resized; });
  ui::OnFormResize(f, [&] { resized += 10; });  // replaces the first handler
  ui::SetWordWrap(f["lbl"], true);
  EXPECT_TRUE(static_cast<QLabel*>(f["lbl"].widget())->wordWrap());
  f.Show();
  ui::SetFormWidth(f, 9000);
  ui::DoEvents();
  EXPECT_GE(resized, 10);
  EXPECT_EQ(0, resized % 10);
  std::string png = prefix.dir() + "/form.png";
  EXPECT_TRUE(ui::SaveFormImage(f, png));
  QImage image(QString::fromStdString(png));
  EXPECT_EQ(f.widget()->width(), image.width());
  EXPECT_EQ(9000, ui::FormWidth(f)) << "the outer width";
  f.Unload();
}

}  // namespace

// Automation of the bought controls ------------------------------------------------------------------

TEST_F(Bought, TheTreeAndToolbarTakeAUsersActionsThroughAFormDriver) {
  ui::Form f("frmDriven");
  f.Load();
  ui::TreeControl t("TreeView1");
  Fill(t);
  t.SetMultiSelect(true);
  t.Attach(f);
  ui::ToolBarControl tb("tbMain");
  Design(tb);
  tb.Attach(f);
  std::vector<std::string> seen;
  t.onNodeClick = [&](ui::TreeNode& n) { seen.push_back("click " + n.Key()); };
  t.onNodeDblClick = [&](ui::TreeNode& n) { seen.push_back("double " + n.Key()); };
  tb.onToolClick = [&](ui::Tool& tool) { seen.push_back("tool " + tool.ID()); };
  ui::automation::FormDriver d(f);
  d.UserAction("treeview1", "Click", {std::string("D1")});
  d.UserAction("TreeView1", "Click", {std::string("D2"), true});
  d.UserAction("TreeView1", "DoubleClick", {std::string("D2")});
  d.UserAction("tbMain", "Click", {std::string("ID_New")});
  EXPECT_EQ((std::vector<std::string>{"click D1", "click D2", "double D2", "tool ID_New"}), seen);
  ASSERT_EQ(2u, t.SelectedNodes().size()) << "ctrl kept the first";
  struct Case {
    const char* control;
    const char* action;
    std::vector<com::Variant> args;
    long error;
  } cases[] = {
      {"TreeView1", "Click", {std::string("nowhere")}, ui::kErrElementNotFound},
      {"TreeView1", "Drag", {std::string("D1")}, 438},
      {"TreeView1", "Click", {}, 438},
      {"tbMain", "Click", {std::string("ID_Missing")}, ui::kErrElementNotFound},
      {"lbMain", "Click", {std::string("G")}, 730},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.error, ErrorOf([&] { d.UserAction(c.control, c.action, c.args); })) << c.control << " " << c.action;
}
