#include "app/KZMTreeSelector.h"

#include <memory>

#include "app/VQNSearchSupport.h"

#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "app/frmEngagementList.h"
#include "shared/about.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "ui/pointer.h"
#include "ui/timer.h"
#include "vb/error.h"

namespace {

bool g_splashWaiting = false;

// Once the member's result (or failure) has been returned: a process that shows no main window ends
// (the close-if-hidden step that the member itself could not take inside the call).
void CloseIfHiddenAfterReturn() {
  static ui::Timer* timer = [] {
    auto* t = new ui::Timer;
    t->SetHandler([t] {
      t->SetInterval(0);
      TemplateTree* main = basKZMKitra::MainWindow();
      if (!main) basKZMKitra::EndKitraProcess();
      else if (!main->Visible() && !KZMTreeSelector::SplashWaiting()) main->tmEvent.SetInterval(CloseMainWindow);
    });
    return t;
  }();
  timer->SetInterval(1);
}

// Shows a loaded main window that is hidden (a dialog-only request loaded it) and brings it to the
// front; the code replaces a pending close.
void RaiseLoadedMainWindow(TemplateTree& main) {
  if (!main.Visible()) main.Show(ui::vbModeless);
  main.tmEvent.SetInterval(TopMostOn);
}

}  // namespace

// KZMTreeSelector ---------------------------------------------------------------------------------

KZMTreeSelector::KZMTreeSelector() : DispatchBase("KZMTreeSelector") {
  namespace I = interfaces::TreeObject;
  auto plain = [this](void (KZMTreeSelector::*member)()) { return com::SubHandler(this, member); };
  com::Implement(*this, I::kInterface,
                 {
                     {I::ShowTreeDirectly, plain(&KZMTreeSelector::ShowTreeDirectly)},
                     {I::ShowTreeHVX, plain(&KZMTreeSelector::ShowTreeHVX)},
                     {I::ShowEngagementListHVX, plain(&KZMTreeSelector::ShowEngagementListHVX)},
                     {I::searchVQN, plain(&KZMTreeSelector::searchVQN)},
                     {I::show_aboutDialog, plain(&KZMTreeSelector::show_aboutDialog)},
                     {I::YRB_Help, plain(&KZMTreeSelector::YRB_Help)},
                     {I::makeTopWindow, plain(&KZMTreeSelector::makeTopWindow)},
                     {I::ShowTreeForCompany,
                      [this](com::Args& a) {
                        ShowTreeForCompany(a.String(0));
                        return com::Variant();
                      }},
                 });
}

bool KZMTreeSelector::SplashWaiting() { return g_splashWaiting; }

void KZMTreeSelector::ShowTreeDirectly() {
  bool handOff = false;
  basKZMKitra::ResetHandOff(handOff);
  basKZMKitra::LoadSettings();
  if (TemplateTree* main = basKZMKitra::MainWindow()) {
    // During the splash the running request shows the window itself; a code written now would take
    // the place of the splash's and leave the splash up and the window disabled.
    if (g_splashWaiting) return;
    RaiseLoadedMainWindow(*main);
    return;
  }
  if (basKZMKitra::Settings().displaySplash) {
    g_splashWaiting = true;
    auto splash = std::make_unique<frmSplash>();
    frmSplash* shown = splash.get();
    SetSplashWindow(std::move(splash));
    try {
      shown->Show(ui::vbModeless);
      TemplateTree& main = basKZMKitra::GetMainWindow();
      main.tmEvent.SetInterval(SplashWait);
      ui::RunModalLoop([] {
        TemplateTree* m = basKZMKitra::MainWindow();
        return !m || m->tmEvent.Interval() == 0 || !SplashWindow();
      });
    } catch (...) {
      g_splashWaiting = false;
      UnloadSplash();
      throw;
    }
    g_splashWaiting = false;
    // The splash never outlives the wait, whatever code ended it.
    UnloadSplash();
  }
  basKZMKitra::GetMainWindow().Show(ui::vbModeless);
}

void KZMTreeSelector::ShowTreeForCompany(const std::string& sCompanyID) {
  basBranding::SetCompanyID(sCompanyID);
  ShowTreeDirectly();
}

void KZMTreeSelector::ShowTreeHVX() {
  bool handOff = true;
  basKZMKitra::ResetHandOff(handOff);
  if (TemplateTree* main = basKZMKitra::MainWindow()) {
    if (g_splashWaiting) return;
    RaiseLoadedMainWindow(*main);
    return;
  }
  basKZMKitra::GetMainWindow().Show(ui::vbModeless);
}

void KZMTreeSelector::ShowEngagementListHVX() {
  bool handOff = false;
  basKZMKitra::ResetHandOff(handOff);
  basKZMKitra::LoadSettings();
  std::string selection;
  try {
    auto list = std::make_unique<frmEngagementList>();
    list->Show(ui::vbModal);
    if (list->IsLoaded()) list->Unload(ui::vbFormCode);
    list->GetData(selection);
    list.reset();
    basKZMKitra::WriteHandOffFile(selection);
  } catch (...) {
    CloseIfHiddenAfterReturn();
    throw;
  }
  if (TemplateTree* main = basKZMKitra::MainWindow())
    main->tmEvent.SetInterval(CloseMainWindow);
  else
    // Without a main window nothing else would end the process: the broker keeps its object.
    CloseIfHiddenAfterReturn();
}

void KZMTreeSelector::searchVQN() {
  try {
    auto search = std::make_shared<clsVQNSearch>();
    search->VQN_RunSearch();
  } catch (...) {
    CloseIfHiddenAfterReturn();
    throw;
  }
  CloseIfHidden();
}

void KZMTreeSelector::show_aboutDialog() {
  try {
    auto about = std::make_shared<clsAbout>();
    about->show_YRB_About();
  } catch (...) {
    CloseIfHiddenAfterReturn();
    throw;
  }
  CloseIfHidden();
}

void KZMTreeSelector::YRB_Help() {
  try {
    basKZMKitra::ShowMainHelp();
  } catch (...) {
    CloseIfHiddenAfterReturn();
    throw;
  }
  CloseIfHidden();
}

void KZMTreeSelector::makeTopWindow() {
  TemplateTree* main = basKZMKitra::MainWindow();
  if (main && main->Visible()) main->tmEvent.SetInterval(TopMostOn);
}

void KZMTreeSelector::CloseIfHidden() {
  TemplateTree* main = basKZMKitra::MainWindow();
  if (!main) {
    basKZMKitra::EndKitraProcess();
    return;
  }
  // A window hidden only because the splash still runs is about to be shown.
  if (!main->Visible() && !g_splashWaiting) main->tmEvent.SetInterval(CloseMainWindow);
}

// Entry classes -----------------------------------------------------------------------------------

clsAbout::clsAbout() : DispatchBase("clsAbout") {
  AddMethod("show_YRB_About", [this](com::Args&) {
    show_YRB_About();
    return com::Variant();
  });
}

void clsAbout::show_YRB_About() {
  clsMousePointer& pointer = MousePointer();
  pointer.SetIgnoreMainWindow(true);
  try {
    frmAbout::MainApplicationHooks hooks;
    hooks.versionText = [] { return basKZMKitra::sGetAppVersion(); };
    hooks.quickTour = [] {
      TemplateTree* main = basKZMKitra::MainWindow();
      basKZMKitra::OpenWebAddress(xmlCaptionLoaderManager::GetWebQuickTour(), main ? main->hWnd() : 0,
                                  "TemplateTree.KZMQuickTour");
    };
    // The caption of a loaded main window; the About window never loads one for it.
    hooks.mainWindowCaption = [] {
      TemplateTree* main = basKZMKitra::MainWindow();
      return main ? main->Caption() : basKitraActiveXManager::BuildAppCaption(basBranding::GetCompanyID());
    };
    hooks.restorePointer = [] {
      try {
        ui::SetScreenMousePointer(MousePointer().CurrentPointer());
      } catch (...) {
      }
    };
    auto about = std::make_unique<frmAbout>(frmAbout::Variant::MainApplication, std::move(hooks));
    about->Show(ui::vbModal);
    if (about->IsLoaded()) about->Unload();
  } catch (...) {
    pointer.SetIgnoreMainWindow(false);
    throw;
  }
  pointer.SetIgnoreMainWindow(false);
}

clsHelpDisplay::clsHelpDisplay() : DispatchBase("clsHelpDisplay") {
  AddMethod("show_YRB_Help", [this](com::Args&) {
    show_YRB_Help();
    return com::Variant();
  });
}

void clsHelpDisplay::show_YRB_Help() { basKZMKitra::ShowMainHelp(); }

clsVQNSearch::clsVQNSearch() : DispatchBase("clsVQNSearch") {
  AddMethod("VQN_RunSearch", [this](com::Args&) {
    VQN_RunSearch();
    return com::Variant();
  });
}

void clsVQNSearch::VQN_RunSearch() {
  // A failure that reaches here (Excel or the library list not to be had while the window opens)
  // is reported rather than returned to the caller.
  try {
    VQNSearchSupport::RunSearchDialog();
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("clsVQNSearch.VQN_RunSearch", e);
  }
}

// Registration ------------------------------------------------------------------------------------

namespace KZMKitraClasses {

std::vector<com::ClassInfo> All() {
  return {
      com::ClassOf<KZMTreeSelector>(kTreeSelectorClsid, kTreeSelectorProgID, com::Instancing::SingleUse),
      com::ClassOf<clsAbout>(kAboutClsid, kAboutProgID),
      com::ClassOf<clsHelpDisplay>(kHelpDisplayClsid, kHelpDisplayProgID),
      com::ClassOf<clsVQNSearch>(kVQNSearchClsid, kVQNSearchProgID),
      com::ClassOf(kProductStatusClsid, kProductStatusProgID, NewProductStatusObject),
  };
}

}  // namespace KZMKitraClasses
