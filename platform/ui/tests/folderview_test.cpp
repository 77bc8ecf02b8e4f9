// The shell folder view: rooting, expanding and selecting by code and by a user, folder creation,
// Refresh after a folder went, the Change event, and the VB errors of bad paths and names.
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/folderview.h"
#include "ui/forms.h"
#include "ui_test_support.h"
#include "win/files.h"

namespace {

using ui_test::ErrorOf;

TEST(FolderView, FollowsRootSelectionAndCreationAndGivesTheVbErrors) {
  ui::Application();
  testing_support::TempPrefix prefix;
  for (const char* d : {"C:\\Temp\\Clients\\ABC\\2004", "C:\\Temp\\Clients\\XYZ", "C:\\Temp\\Other"})
    prefix.writeHostFile(prefix.host(std::string(d) + "\\f.txt"), "x");  // files are not shown
  ui::Form f("frmProfile");
  ui::Control& c = f.AddControl(ui::ControlKind::FolderView, "fldrEngagementFolder");
  std::vector<std::string> changes;
  c.OnChange([&] { changes.push_back(c.Get("Path").ToString()); });
  f.Load();
  ui::FolderView& view = ui::FolderViewOf(c);
  ui::automation::FormDriver d(f);

  const std::string clients = "C:\\Temp\\Clients", abc = clients + "\\ABC", y2004 = abc + "\\2004",
                    xyz = clients + "\\XYZ";
  enum Op { Root, SetPath, Select, Collapse, Expand, NewFolder, RemoveAndRefresh };
  struct Step {
    const char* label;
    Op op;
    std::string arg;
    long error;
    std::string path;  // Path afterwards
    std::vector<std::string> shown;
    std::vector<std::string> changes;  // Change events of this step, with Path at each
  };
  const Step steps[] = {
      {"root by any case", Root, "c:\\temp\\CLIENTS\\", 0, "", {clients, abc, xyz}, {}},
      {"code expands to the folder", SetPath, "c:/temp/clients/abc/2004", 0, y2004, {clients, abc, y2004, xyz}, {y2004}},
      {"the same folder again", SetPath, y2004, 0, y2004, {clients, abc, y2004, xyz}, {}},
      {"outside the root", SetPath, "C:\\Temp\\Other", 380, y2004, {clients, abc, y2004, xyz}, {}},
      {"a missing folder", SetPath, clients + "\\Nope", 76, y2004, {clients, abc, y2004, xyz}, {}},
      {"a path that leaves the drive", SetPath, "C:\\..\\..", 76, y2004, {clients, abc, y2004, xyz}, {}},
      {"collapsing moves the selection up", Collapse, abc, 0, abc, {clients, abc, xyz}, {abc}},
      {"a folder not shown", Select, y2004, 5, abc, {clients, abc, xyz}, {}},
      {"a user's click", Select, xyz, 0, xyz, {clients, abc, xyz}, {xyz}},
      {"a new folder is selected", NewFolder, "2005", 0, xyz + "\\2005", {clients, abc, xyz, xyz + "\\2005"},
       {xyz + "\\2005"}},
      {"back to its parent", SetPath, xyz, 0, xyz, {clients, abc, xyz, xyz + "\\2005"}, {xyz}},
      {"an existing name", NewFolder, "2005", 58, xyz, {clients, abc, xyz, xyz + "\\2005"}, {}},
      {"a name with a separator", NewFolder, "a\\b", 380, xyz, {clients, abc, xyz, xyz + "\\2005"}, {}},
      {"into the new one", SetPath, xyz + "\\2005", 0, xyz + "\\2005", {clients, abc, xyz, xyz + "\\2005"},
       {xyz + "\\2005"}},
      {"the selected folder went", RemoveAndRefresh, xyz + "\\2005", 0, "", {clients, abc, xyz}, {""}},
      {"no selection to create in", NewFolder, "2006", 91, "", {clients, abc, xyz}, {}},
      {"a user expands", Expand, abc, 0, "", {clients, abc, y2004, xyz}, {}},
      {"a missing root", Root, "C:\\Nope", 76, "", {clients, abc, y2004, xyz}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    changes.clear();
    long err = ErrorOf([&] {
      switch (s.op) {
        case Root: d.Set("fldrEngagementFolder", "RootFolder", s.arg); break;
        case SetPath: d.Set("fldrEngagementFolder", "Path", s.arg); break;
        case Select: view.UserSelect(s.arg); break;
        case Collapse: view.UserExpand(s.arg, false); break;
        case Expand: view.UserExpand(s.arg, true); break;
        case NewFolder: d.Set("fldrEngagementFolder", "NewFolder", s.arg); break;
        case RemoveAndRefresh:
          ASSERT_TRUE(win::RemoveDirectory(s.arg));
          view.Refresh();
          break;
      }
    });
    EXPECT_EQ(err, s.error);
    EXPECT_EQ(d.Get("fldrEngagementFolder", "Path").ToString(), s.path);
    EXPECT_EQ(view.ShownFolders(), s.shown);
    EXPECT_EQ(d.Get("fldrEngagementFolder", "Folders.Count").ToLong(), static_cast<long>(s.shown.size()));
    EXPECT_EQ(changes, s.changes);
  }
  EXPECT_EQ(win::GetFileAttributes(xyz + "\\2005"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(d.Get("fldrEngagementFolder", "Folders(2)").ToString(), abc);
  EXPECT_EQ(ErrorOf([&] { d.Get("fldrEngagementFolder", "Folders(9)"); }), 9);
  EXPECT_EQ(ErrorOf([&] { d.Set("fldrEngagementFolder", "Folders(1)", std::string("x")); }), 383);
  EXPECT_EQ(ErrorOf([&] { d.Get("fldrNope", "Path"); }), 730);

  // The tree shows the same folders; a click in it is a user's selection.
  auto* tree = qobject_cast<QTreeWidget*>(c.widget());
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  EXPECT_EQ(top->text(0), "Clients");
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(top->child(0)->child(0)->text(0), "2004");
  changes.clear();
  tree->setCurrentItem(top->child(1));
  EXPECT_EQ(changes, std::vector<std::string>{xyz});
  tree->collapseItem(top->child(0));  // a user's collapse
  EXPECT_EQ(view.ShownFolders(), (std::vector<std::string>{clients, abc, xyz}));

  // Without a root: the prefix's drive.
  d.Set("fldrEngagementFolder", "RootFolder", std::string());
  EXPECT_EQ(view.ShownFolders().front(), "C:\\");
  EXPECT_EQ(d.Get("fldrEngagementFolder", "Path").ToString(), xyz);  // still inside
  d.Set("fldrEngagementFolder", "Path", std::string("C:\\Temp\\Other"));
  EXPECT_EQ(d.Get("fldrEngagementFolder", "Path").ToString(), "C:\\Temp\\Other");
}

}  // namespace
