#include "menu/dsrKZMMenuWord.h"

#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "shared/branding.h"
#include "shared/help.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "ui/timer.h"
#include "vb/convert.h"
#include "vb/quietly.h"
#include "vb/strings.h"

using namespace AddInMisc;

namespace {

using vb::Quietly;  // On Error Resume Next for one step

bool IsStillOpen(const com::Object& app, const com::Object& doc) {
  try {
    for (const com::Variant& v : com::ForEach(app.Get("Documents").ToObject()))
      if (v.ToObject().ptr() == doc.ptr()) return true;
  } catch (const vb::Error&) {
  }
  return false;
}

}  // namespace

dsrKZMMenuWord::dsrKZMMenuWord() : DispatchBase("dsrKZMMenuWord") {
  using com::Args;
  using com::Variant;
  AddConnectionMembers(*this);

  m_objAppInstance.On("WindowActivate", [this](Args& a) { WindowActivate(a.Obj(0), a.Obj(1)); });
  m_objAppInstance.On("DocumentOpen", [this](Args& a) {
    com::Object doc = a.Obj(0);
    WindowActivate(doc, doc.Get("ActiveWindow").ToObject());
  });
  m_objAppInstance.On("WindowDeactivate", [this](Args& a) { WindowDeactivate(a.Obj(0), a.Obj(1)); });
  m_objAppInstance.On("DocumentBeforeClose", [this](Args& a) { DocumentBeforeClose(a.Obj(0)); });
  m_objAppInstance.On("DocumentBeforeSave", [this](Args& a) { DocumentBeforeSave(a.Obj(0), a[1], a[2]); });
  m_objAppInstance.On("WindowBeforeRightClick", [this](Args& a) { WindowBeforeRightClick(a.Obj(0)); });
  m_objAppInstance.On("Quit", [this](Args&) { Quit(); });
}

dsrKZMMenuWord::~dsrKZMMenuWord() = default;

clsMenuManager& dsrKZMMenuWord::Manager() {
  if (!m_clsMenuManager) {
    m_clsMenuManager = std::make_shared<clsMenuManager>();
    if (!m_objAppInstance.IsNothing()) {
      m_clsMenuManager->SetobjAppInstance(m_objAppInstance);
      m_clsMenuManager->SetsCommandBarName("Menu Bar");
    }
  }
  return *m_clsMenuManager;
}

void dsrKZMMenuWord::OnConnection(const com::Object& application, const com::Object& addInInst) {
  addInInst.Set("Object", Me());
  m_objAppInstance = application;
  g_AddInInst = addInInst;
  clsMenuManager& manager = Manager();
  manager.SetobjAppInstance(application);
  manager.SetsCommandBarName("Menu Bar");
  g_bIsWord = true;
  m_nActivateRepeats = 0;
}

void dsrKZMMenuWord::OnStartupComplete() {
  const com::Object& app = m_objAppInstance;
  // The templates keep the saved state they had: nothing here is the user's change.
  TemplateSavedScope saved(Manager());
  checkWordAddins(app);
  if (app.Get("Documents").ToObject().Get("Count").ToLong() > 0)
    Manager().InitializeDocument(app.Get("ActiveDocument").ToObject(), app, true);
}

void dsrKZMMenuWord::OnBeginShutdown() {
  if (m_clsMenuManager) {
    TemplateSavedScope saved(*m_clsMenuManager);
    m_clsMenuManager->RestoreBuiltInControls();
  }
  m_clsMenuManager.reset();
  m_objAppInstance = com::Object();
  basHTMLHelp::ReleaseHelp();
}

void dsrKZMMenuWord::WindowActivate(const com::Object& Doc, const com::Object& Wn) {
  const com::Object app = m_objAppInstance;
  clsMenuManager& manager = Manager();
  TemplateSavedScope saved(manager);
  manager.DestroyKZMyRBMenu();
  manager.DestroySecondaryMenu();
  manager.InitializeDocument(Doc, app, true);
  saved.Restore();
  checkWordAddins(app);
  if (vb::Val(app.Get("Version").ToString()) > 11 && m_nActivateRepeats < 2) {
    ++m_nActivateRepeats;
    WindowActivate(Doc, Wn);
  }
  manager.IsKzmOrOther(app.Get("ActiveDocument").ToObject());
  const std::string code = manager.KzmProductCode;
  if (manager.kzmExists && manager.zmrExists && (code == "BASE" || code.empty())) {
    std::string other;
    if (manager.m_Company == "KZM") other = "ZMR";
    else if (manager.m_Company == "ZMR") other = "KZM";
    if (!other.empty()) {
      std::string id = other;
      if (manager.bShowBaseMenu(id)) {
        manager.ChangeValuesForCompany(other);
        std::string tag = other + "BASE";
        manager.CreateSecondaryMenu(tag);
      }
    }
  }
  manager.IsKzmOrOther(app.Get("ActiveDocument").ToObject());
}

void dsrKZMMenuWord::WindowDeactivate(const com::Object&, const com::Object&) {
  const com::Object app = m_objAppInstance;
  clsMenuManager& manager = Manager();
  TemplateSavedScope saved(manager);
  manager.StoreTemplateSaveValue();
  manager.DestroyKZMyRBMenu();
  manager.DestroySecondaryMenu();
  manager.ChangeBackTemplateSaveValue();
  if (m_bClosing) {
    manager.StoreTemplateSaveValue();
    manager.DestroyKZMyRBMenu();
    manager.DestroySecondaryMenu();
    if (app.Get("Documents").ToObject().Get("Count").ToLong() > 1) {
      std::string base = "BASE";
      manager.ConfigureMenu(base, true, true, true, "");
    }
    Quietly([&] {
      com::Object mail = app.Get("CommandBars").ToObject().Call("Item", "File").ToObject().Get("Controls").ToObject()
                             .Call("Item", "Send To").ToObject().Get("Controls").ToObject()
                             .Call("Item", "Mail Recipient").ToObject();
      manager.ChangeBuiltIn(manager.m_MailRecipientEnabled, mail, "Enabled", com::Variant(true));
    });
    manager.ChangeBackTemplateSaveValue();
    m_bClosing = false;
    m_closingDoc = com::Object();
  }
  manager.ChangeBackTemplateSaveValue();
  m_nActivateRepeats = 0;
}

void dsrKZMMenuWord::DocumentBeforeClose(const com::Object& Doc) {
  m_bClosing = true;
  m_closingDoc = Doc;
  // A close that is cancelled leaves the document open: the flag goes once the close is over.
  if (!m_closeCheck) {
    m_closeCheck = std::make_unique<ui::Timer>();
    m_closeCheck->SetHandler([this] { CheckCancelledClose(); });
  }
  m_closeCheck->SetEnabled(true);
  m_closeCheck->SetInterval(1);
  Quietly([&] {
    com::Object connect =
        basBranding::objGetCOMAddins(m_objAppInstance, Declarations::GetPracticeAidProgId(true));
    if (!connect.IsNothing()) connect.Call(interfaces::Connect::SetSaveFlag.name);
  });
}

void dsrKZMMenuWord::CheckCancelledClose() {
  // inside a modal loop (the close's own save prompt) the close is not over yet
  if (ui::LoopDepth() > 0) return;
  m_closeCheck->SetInterval(0);
  if (m_bClosing && !m_closingDoc.IsNothing() && IsStillOpen(m_objAppInstance, m_closingDoc)) m_bClosing = false;
  m_closingDoc = com::Object();
}

void dsrKZMMenuWord::DocumentBeforeSave(const com::Object& Doc, com::Variant& SaveAsUI, com::Variant& Cancel) {
  const com::Object app = m_objAppInstance;
  clsMenuManager& manager = Manager();
  if (Doc.Get("Name").ToString() == app.Get("NormalTemplate").ToObject().Get("Name").ToString()) {
    manager.ChangeValuesForCompany(manager.m_Company);
    manager.DestroyKZMyRBMenu();
    manager.DestroySecondaryMenu();
    return;
  }
  const std::string code = GetProductCode(Doc);
  if (!(code == "VRAX" || (code == "TOVN" && GetTemplateVersion(Doc) >= "2004"))) return;
  com::Object connect;
  try {
    connect = basBranding::objGetCOMAddins(app, Declarations::GetPracticeAidProgId(true));
  } catch (const vb::Error&) {
    return;
  }
  if (connect.IsNothing()) return;
  std::string name = Doc.Get("Name").ToString();
  std::string oldExtension;
  if (name.find('.') != std::string::npos) oldExtension = vb::Right(name, 3);
  bool saveAsUI = SaveAsUI.ToBool();
  bool closing = m_bClosing;
  bool cancel =
      connect.Call(interfaces::Connect::DocumentBeforeSave.name, Doc, com::ByRef(saveAsUI), com::ByRef(closing))
          .ToBool();
  SaveAsUI = com::Variant(saveAsUI);
  m_bClosing = closing;
  Cancel = com::Variant(cancel);
  if (!oldExtension.empty() && vb::Right(Doc.Get("Name").ToString(), 3) != oldExtension) {
    std::string fullName = Doc.Get("FullName").ToString();
    Doc.Call("Close", false);
    ui::DoEvents();
    app.Get("Documents").ToObject().Call("Open", fullName);
  }
}

void dsrKZMMenuWord::WindowBeforeRightClick(const com::Object& Sel) {
  com::Variant range = Sel.Get("Range");
  std::string bar =
      range.ToObject().Get("ListParagraphs").ToObject().Get("Count").ToLong() >= 1 ? "Table Lists" : "Table Text";
  Manager().ConfigureRightClickMenu(bar, range);
}

void dsrKZMMenuWord::Quit() {
  Quietly([&] { m_objAppInstance->Get("AddIns").ToObject().Call("Item", "VRAXWordVBACommon").ToObject().Call("Delete"); });
}
