// The practice-aid items of the host's shortcut menus.
#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "menu/clsMenuManager.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "vb/quietly.h"

namespace {

using vb::Quietly;  // On Error Resume Next for one step

// One shortcut-menu entry: its catalogue item, the tag used to find and delete it later, its
// caption, its separator flag, and the handler property that receives its button.
struct RightClickItem {
  eMenuItems item;
  const char* tag;
  const char* caption;
  bool separator;
  const char* handler;
};
const RightClickItem kCheckMark = {VraxSignOffCheck, "SignOffCheckSM", "Check&mark", true, "m_VRAX_SignOffCheckSmBtn"};
const RightClickItem kSignOff = {VraxSignOff, "SignOffSM", "Step Si&gn-Off", true, "m_VRAX_SignOffSmBtn"};
const RightClickItem kSignOffNA = {VraxSignOffNA, "SignOffNASM", "Step &NA", false, "m_VRAX_SignOffNASmBtn"};
const RightClickItem kComment = {VraxInsertComment, "InsertComment", "A&dd Comments", true, "m_VRAX_InsertCommentBtn"};

}  // namespace

void clsMenuManager::ConfigureRightClickMenu(std::string& ShortCutMenuName, com::Variant& Sel) {
  if (IsHvtLoaded()) return;
  const bool word = IsWordHost();
  const com::Object app = m_objAppInstance;
  // Word: the flags as they were, written back on every path
  TemplateSavedScope saved(*this);
  // A failure here leaves m_RightClickBar as it was, and the later steps on it are also run
  // quietly or caught.
  Quietly([&] { m_RightClickBar = app.Get("CommandBars").ToObject().Call("Item", ShortCutMenuName).ToObject(); });
  // Entries left from an earlier right-click are deleted by tag first, so repeated clicks don't
  // stack copies.
  for (const RightClickItem* i : {&kCheckMark, &kSignOff, &kSignOffNA, &kComment})
    Quietly([&] {
      com::Object old =
          m_RightClickBar.Call("FindControl", com::Variant::Missing(), com::Variant::Missing(), std::string(i->tag))
              .ToObject();
      if (!old.IsNothing()) old.Call("Delete", false);
    });
  m_RightClickButtons.clear();
  auto add = [&](const RightClickItem& i) {
    MenuItemStruct record = InsertMenuItem(i.item, true, true, i.separator, 0, ParentRightClick);
    com::Object button = AddControl(i.caption, i.tag, -1, record);
    // Error 5 goes to the empty catch below, so the items after a failed one are silently not
    // added.
    if (button.IsNothing()) vb::Raise(5, "KZMMenu.clsMenuManager.ConfigureRightClickMenu()");
    m_RightClickButtons.emplace_back(i.handler, button);
    // The button is kept both in m_RightClickButtons and on the handler property named by the
    // entry.
    m_MenuEventsHandler.Set(i.handler, button);
  };
  try {
    com::Object connect;
    Quietly([&] { connect = basBranding::objGetCOMAddins(app, Declarations::GetPracticeAidProgId(word)); });
    // Without the practice aid no entry is added, though the old ones are already gone.
    if (connect.IsNothing()) return;
    const com::Member& isCheckMark =
        word ? interfaces::Connect::IsCheckMarkCell : interfaces::ExcelConnect::IsCheckMarkCell;
    const com::Member& isSignOff = word ? interfaces::Connect::IsSignOffCell : interfaces::ExcelConnect::IsSignOffCell;
    // A check-mark cell gets only the check-mark entry; sign-off and NA are offered only when the
    // cell isn't one.
    if (connect.Call(isCheckMark.name, com::ByRef(Sel)).ToBool()) {
      add(kCheckMark);
    } else if (connect.Call(isSignOff.name, com::ByRef(Sel)).ToBool()) {
      add(kSignOff);
      add(kSignOffNA);
    }
    if (word) {
      if (AddInMisc::GetMenuType(GetDocument()) == "AP") add(kComment);
    } else {
      // Cut and Copy stay enabled only while the active workbook's windows are not protected.
      const bool on = !app.Get("ActiveWorkbook").ToObject().Get("ProtectWindows").ToBool();
      com::Object controls = m_RightClickBar.Get("Controls").ToObject();
      ChangeBuiltIn(m_CellCutEnabled, controls.Call("Item", "Cut").ToObject(), "Enabled", com::Variant(on));
      ChangeBuiltIn(m_CellCopyEnabled, controls.Call("Item", "Copy").ToObject(), "Enabled", com::Variant(on));
    }
  } catch (const vb::Error&) {
  }
}
