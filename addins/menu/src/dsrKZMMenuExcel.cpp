#include "menu/dsrKZMMenuExcel.h"

#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "shared/help.h"

using namespace AddInMisc;

dsrKZMMenuExcel::dsrKZMMenuExcel() : DispatchBase("dsrKZMMenuExcel") {
  using com::Args;
  using com::Variant;
  AddConnectionMembers(*this);

  auto addIns = [this](Args&) {
    if (Visible()) checkExcelAddins(m_objAppInstance);
  };
  m_objAppInstance.On("NewWorkbook", addIns);
  m_objAppInstance.On("WorkbookOpen", addIns);
  m_objAppInstance.On("WindowActivate", [this](Args& a) { WindowActivate(a.Obj(0), a.Obj(1)); });
  m_objAppInstance.On("WorkbookActivate", [this](Args& a) { WorkbookActivate(a.Obj(0)); });
  m_objAppInstance.On("WindowDeactivate", [this](Args&) { WindowDeactivate(); });
  m_objAppInstance.On("WorkbookBeforeClose", [this](Args&) { m_bClosing = true; });
  m_objAppInstance.On("SheetBeforeRightClick", [this](Args& a) {
    std::string bar = "cell";
    com::Variant target = a[1];
    Manager().ConfigureRightClickMenu(bar, target);
  });
}

clsMenuManager& dsrKZMMenuExcel::Manager() {
  if (!m_clsMenuManager) {
    m_clsMenuManager = std::make_shared<clsMenuManager>();
    if (!m_objAppInstance.IsNothing()) {
      m_clsMenuManager->SetobjAppInstance(m_objAppInstance);
      m_clsMenuManager->SetsCommandBarName("Worksheet Menu Bar");
    }
  }
  return *m_clsMenuManager;
}

bool dsrKZMMenuExcel::Visible() { return m_objAppInstance->Get("Visible").ToBool(); }

void dsrKZMMenuExcel::OnConnection(const com::Object& application, const com::Object& addInInst) {
  addInInst.Set("Object", Me());
  m_objAppInstance = application;
  g_AddInInst = addInInst;
  clsMenuManager& manager = Manager();
  manager.SetobjAppInstance(application);
  manager.SetsCommandBarName("Worksheet Menu Bar");
  g_bIsWord = false;
}

void dsrKZMMenuExcel::OnStartupComplete() {
  if (!Visible() || Manager().DoesMenuExist()) return;
  checkExcelAddins(m_objAppInstance);
  std::string base = "BASE";
  Manager().ConfigureMenu(base, true, true, true, "");
  ShowExcelSecondaryMenu();
}

void dsrKZMMenuExcel::OnBeginShutdown() {
  clsMenuManager& manager = Manager();
  manager.DestroyKZMyRBMenu();
  manager.DestroySecondaryMenu();
  manager.RestoreBuiltInControls();
  m_clsMenuManager.reset();
  m_objAppInstance = com::Object();
  basHTMLHelp::ReleaseHelp();
}

void dsrKZMMenuExcel::WindowActivate(const com::Object& Wb, const com::Object& Wn) {
  m_bClosing = false;
  if (!Wn.Get("Visible").ToBool()) return;
  checkExcelAddins(m_objAppInstance);
  if (!Manager().DoesMenuExist()) Manager().InitializeDocument(Wb, m_objAppInstance, false);
}

void dsrKZMMenuExcel::WorkbookActivate(const com::Object& Wb) {
  clsMenuManager& manager = Manager();
  manager.DestroySecondaryMenu();
  if (Visible()) manager.InitializeDocument(Wb, m_objAppInstance, false);
  ShowExcelSecondaryMenu();
  manager.IsKzmOrOther(m_objAppInstance->Get("ActiveWorkbook").ToObject());
}

void dsrKZMMenuExcel::WindowDeactivate() {
  if (Visible()) {
    clsMenuManager& manager = Manager();
    com::Object attachment = m_objAppInstance->Get("CommandBars").ToObject().Call("Item", "File").ToObject()
                                 .Get("Controls").ToObject().Call("Item", "Send To").ToObject().Get("Controls")
                                 .ToObject().Call("Item", "Mail Recipient (as Attachment)...").ToObject();
    manager.ChangeBuiltIn(manager.m_MailAttachmentAction, attachment, "OnAction", com::Variant(std::string()));
    if (m_bClosing) {
      if (m_objAppInstance->Get("Workbooks").ToObject().Get("Count").ToLong() >= 2) {
        std::string base = "BASE";
        manager.ConfigureMenu(base, true, true, true, "");
      } else {
        manager.removeMenusAll();
      }
    }
  }
  m_bClosing = false;
}

void dsrKZMMenuExcel::ShowExcelSecondaryMenu() {
  clsMenuManager& manager = Manager();
  if (!(manager.kzmExists && manager.zmrExists) ||
      !(manager.KzmProductCode.empty() || manager.KzmProductCode == "BASE"))
    return;
  manager.IsKzmOrOther(m_objAppInstance->Get("ActiveWorkbook").ToObject());
  const std::string other = manager.m_Company == "ZMR" ? "KZM" : "ZMR";
  std::string id = other;
  if (!manager.bShowBaseMenu(id)) return;
  manager.ChangeValuesForCompany(other);
  std::string tag = other + "BASE";
  manager.CreateSecondaryMenu(tag);
}
