// The splash window and the tree search.
#include <memory>

#include "app/KZMTreeSelector.h"
#include "app/TreeSupport.h"
#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "shared/branding.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "vb/strings.h"

// frmSplash -------------------------------------------------------------------------------------

namespace {
// Lives to the end of the process (never destroyed after the forms' own tables).
std::unique_ptr<frmSplash>& Splash() {
  static auto* holder = new std::unique_ptr<frmSplash>;
  return *holder;
}
}  // namespace

frmSplash* SplashWindow() { return Splash() && Splash()->IsLoaded() ? Splash().get() : nullptr; }

void SetSplashWindow(std::unique_ptr<frmSplash> splash) {
  if (Splash() && Splash()->IsLoaded()) Splash()->Unload();
  Splash() = std::move(splash);
}

bool UnloadSplash() {
  frmSplash* splash = SplashWindow();
  if (!splash) return false;
  splash->Unload();
  return true;
}

frmSplash::frmSplash() : ui::Form("frmSplash", "KZM's Kitra") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(600, 428);
  ui::Control& pic = AddControl(ui::ControlKind::PictureBox, "picSplash");
  pic.Move(0, 0, 600, 400);
  pic.SetPicture(ui::DrawnPicture(600, 400, "KZM's Kitra"));
  pic.OnClick([this] { picSplash_Click(); });
  AddControl(ui::ControlKind::Label, "lblVersion").Move(8, 404, 584, 20);
}

void frmSplash::Form_Load() {
  ui::SetBorderStyle(*this, ui::vbBSNone);
  ::MousePointer().SetPointer(ui::vbHourglass);
  (*this)["lblVersion"].SetCaption(basKZMKitra::sGetAppVersion());
  basBranding::BrandForm(*this);
  ui::EnableClickEvents((*this)["picSplash"]);
}

void frmSplash::Form_Activate() {
  if (basBranding::GetCompanyID() == basBranding::kDefaultCompany) return;
  ui::Picture picture = basBranding::LoadBrandedPicture("Splash");
  if (picture) (*this)["picSplash"].SetPicture(picture);
}

void frmSplash::picSplash_Click() { basKZMKitra::GetMainWindow().tmEvent.SetInterval(SplashDone); }

void frmSplash::Form_Unload() { ::MousePointer().SetPointer(ui::vbDefault); }

// frmTreeSearch and frmNoMoreSearch -------------------------------------------------------------

frmTreeSearch::frmTreeSearch() : ui::Form("frmTreeSearch", "Locate Template") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(380, 96);
  AddControl(ui::ControlKind::Label, "lblFindWhat", "Find What:").Move(10, 14, 70, 20);
  AddControl(ui::ControlKind::TextBox, "Text1").Move(84, 10, 190, 24);
  ui::Control& find = AddControl(ui::ControlKind::CommandButton, "cmdFind", "&Find Next");
  find.Move(286, 8, 84, 28);
  find.Let("Default", true);
  find.OnClick([this] {
    bFindPressed = true;
    Hide();
  });
  ui::Control& close = AddControl(ui::ControlKind::CommandButton, "cmdClose", "&Close");
  close.Move(286, 44, 84, 28);
  close.Let("Cancel", true);
  close.OnClick([this] {
    bFindPressed = false;
    Hide();
  });
}

void frmTreeSearch::Form_Load() { basBranding::BrandForm(*this); }

bool frmTreeSearch::Form_QueryUnload(int mode) {
  if (mode == ui::vbFormControlMenu) bFindPressed = false;
  return false;
}

frmNoMoreSearch::frmNoMoreSearch() : ui::Form("frmNoMoreSearch", "Locate Template") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(400, 110);
  ui::Control& text = AddControl(ui::ControlKind::Label, "lblMessage",
                                 "No additional matches were found in the Kitra tree. Click OK to continue searching "
                                 "from the top of the tree list or click Cancel to close.");
  text.Move(10, 10, 380, 54);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "Command1", "OK");
  ok.Move(220, 72, 80, 28);
  ok.Let("Default", true);
  ok.OnClick([this] {
    bOKPressed = true;
    Hide();
  });
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "Command2", "Cancel");
  cancel.Move(310, 72, 80, 28);
  cancel.Let("Cancel", true);
  cancel.OnClick([this] {
    bOKPressed = false;
    Hide();
  });
}

void frmNoMoreSearch::Form_Load() {
  ui::SetWordWrap((*this)["lblMessage"], true);
  basBranding::BrandForm(*this);
}

bool frmNoMoreSearch::Form_QueryUnload(int mode) {
  if (mode == ui::vbFormControlMenu) bOKPressed = false;
  return false;
}

namespace TreeSearch {

void Run(ui::TreeControl& tree) {
  std::string last;  // what the previous round looked for: searching on from the top keeps it
  for (;;) {
    auto search = std::make_unique<frmTreeSearch>();
    (*search)["Text1"].SetText(last);
    search->Show(ui::vbModal);
    tree.LetProperty(ui::TreeControl::kDispIdHideSelection, false);
    bool endReached = false;
    if (search->bFindPressed) {
      const std::string text = (*search)["Text1"].Text();
      const std::string wanted = vb::LCase(text);
      tree.ClearSelected();
      bool stopped = false;
      // The tree may change while a search window is up: the count is read at every step.
      for (long i = 1; i <= tree.NodeCount(); ++i) {
        ui::TreeNode& node = tree.Node(i);
        if (vb::InStr(vb::LCase(node.Text()), wanted) == 0) continue;
        // the selection moves to the match, shown (New Document makes what is selected)
        tree.ClearSelected();
        for (ui::TreeNode* p = node.Parent(); p; p = p->Parent())
          if (!p->Expanded()) p->SetExpanded(true);
        node.SetSelected(true);
        // The description pane follows the template found.
        try {
          TreeSupport::ShowNodeDescription(node);
        } catch (const vb::Error&) {
        }
        search->bFindPressed = false;
        (*search)["Text1"].SetText(text);
        search->Show(ui::vbModal);
        if (!search->bFindPressed) {
          stopped = true;
          break;
        }
      }
      endReached = !stopped;
      last = text;
    }
    tree.LetProperty(ui::TreeControl::kDispIdHideSelection, true);
    if (search->IsLoaded()) search->Unload();
    // the tree takes the keys back, so that the selection stays in sight
    if (tree.SelectedItem()) tree.SetFocus();
    if (!endReached) return;
    auto noMore = std::make_unique<frmNoMoreSearch>();
    noMore->Show(ui::vbModal);
    bool again = noMore->bOKPressed;
    if (noMore->IsLoaded()) noMore->Unload();
    if (!again) return;
  }
}

}  // namespace TreeSearch
