// The product and secondary popups, the toolbars and the button builder.
#include <utility>

#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "menu/clsMenuManager.h"
#include "office/office_constants.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "vb/quietly.h"

using namespace AddInMisc;
using namespace office;

namespace {

using vb::Quietly;  // On Error Resume Next for one step

// Passes an omitted optional argument in the late-bound calls below, so the host uses its own
// default for that parameter position.
com::Variant Missing() { return com::Variant::Missing(); }

// The first control with the tag on the bar itself.
com::Object FindByTag(const com::Object& bar, const std::string& tag) {
  // The type and id arguments are left out, so only the tag narrows the search; callers test the
  // result with IsNothing for the no-match case.
  return bar.Call("FindControl", Missing(), Missing(), tag).ToObject();
}

// Deletes every control of a bar for good, the last first.
void DeleteControls(const com::Object& bar) {
  com::Object controls = bar.Get("Controls").ToObject();
  // Going downward keeps each Item(i) pointing at a control that still exists; with a Count of 3
  // the loop deletes items 3, 2, then 1.
  for (long i = controls.Get("Count").ToLong(); i >= 1; --i) controls.Call("Item", i).ToObject().Call("Delete", false);
}

// One row per button AddToolbarItem can create. The item field picks the rows for a menu item, and
// tag is what SearchCommandBar matches to skip a button already present. A face of -1 or an empty
// tooltip leaves that property unset, and handler is the name the button is registered under with
// the events handler.
struct ToolbarButton {
  eMenuItems item;
  const char* tag;
  const char* caption;  // "" for a face button
  int face;
  const char* tooltip;
  int style;
  const char* handler;
};
// The three caption-only rows are VRAX items and land on the Kitra Toolbar. The three face-only
// TOVN rows are exactly the items AddToolbarItem routes to TOVK_ToolBar.
const ToolbarButton kToolbarButtons[] = {
    {VraxSignOff, "SignOffTB", "Step Si&gn-Off", -1, "", msoButtonCaption, "m_VRAX_SignOffTbBtn"},
    {VraxSignOffNA, "SignOffNATB", "Step &NA", -1, "", msoButtonCaption, "m_VRAX_SignOffNATbBtn"},
    {VraxSignOffCheck, "SignOffCheckTB", "Check&mark", -1, "", msoButtonCaption, "m_VRAX_SignOffCheckTbBtn"},
    {TovnCustomLetter, "Custom", "", 593, "Customize a Letter", msoButtonAutomatic, "m_TOVN_CustomLetterBtn"},
    {TovnFinalize, "FinalizeTOVN", "", 3414, "Finalize for Printing", msoButtonAutomatic, "m_TOVN_FinalizeBtn"},
    {TovnClear, "Clear", "", 1964, "Clear Letter Content", msoButtonAutomatic, "m_TOVN_ClearBtn"},
};

// An engagement letter of template version 2004 or later.
bool IsLetter2004(const com::Object& doc) { return GetProductCode(doc) == "TOVN" && GetTemplateVersion(doc) >= "2004"; }

}  // namespace

// Product popup -------------------------------------------------------------------------------------

void clsMenuManager::BuildProductMenu(const std::string& sMenuKey) {
  // With no product group and HOLC off there is nothing to show, so the existing popup is torn
  // down. The built flag drops only when DestroyKZMyRBMenu reports success, so a failed removal
  // leaves it true.
  if (m_nProductGroup == 0 && !m_bHolcEnabled) {
    if (m_bProductMenuBuilt) m_bProductMenuBuilt = !DestroyKZMyRBMenu();
    return;
  }
  // The fill runs even when CreateProductPopup returned false; the flag records only whether a
  // popup with a readable CommandBar exists now.
  m_bProductMenuBuilt = CreateProductPopup(sMenuKey);
  FillProductMenu(sMenuKey);
}

// Gives a new or reused popup its caption, tag and action.
static void DressPopup(clsMenuManager& m, const com::Object& popup, const std::string& key) {
  // Versions compare as text, so a TOVN template at "2003" gets the old caption. Any other key, or
  // a TOVN at "2004" or later, gets the current one.
  const bool oldLetter = key == "TOVN" && GetTemplateVersion(m.GetDocument()) < "2004";
  popup.Let("Caption", oldLetter ? m.m_sOldMenuCaption : m.m_sMenuCaption);
  popup.Let("Tag", key);
  // OnAction is set only when the common VBA template exists for the current host; otherwise a
  // reused popup keeps whatever action it had.
  if (VbaCommonTemplateExists(m.IsWordHost())) popup.Let("OnAction", m.m_sMenuOnAction);
}

static com::Object AddPopupBeforeWindow(const com::Object& menuBar) {
  com::Object controls = menuBar.Get("Controls").ToObject();
  // The Index of the control captioned Window becomes the Before position, so the new popup sits
  // just ahead of that menu. The final true adds it as temporary.
  com::Variant before = controls.Call("Item", "Window").ToObject().Get("Index");
  return controls.Call("Add", msoControlPopup, Missing(), Missing(), before, true).ToObject();
}

bool clsMenuManager::CreateProductPopup(const std::string& sMenuKey) {
  // StoreTemplateSaveValue here pairs with ChangeBackTemplateSaveValue after the try block, so the
  // restore runs on both the success path and the reported-error path.
  TemplateSavedScope saved(*this);
  StoreTemplateSaveValue();
  bool result = false;
  try {
    com::Object bar = MenuBar();
    m_ProductPopup = FindByTag(bar, sMenuKey);
    // A popup found by tag does not survive as is. DestroyKZMyRBMenu empties m_ProductPopup when
    // it succeeds, so the next step adds a fresh one. Only when that removal fails early is the
    // found popup kept and redressed.
    if (!m_ProductPopup.IsNothing()) {
      DestroyKZMyRBMenu();
      DestroySecondaryMenu();
    }
    if (m_ProductPopup.IsNothing()) m_ProductPopup = AddPopupBeforeWindow(bar);
    DressPopup(*this, m_ProductPopup, sMenuKey);
    // Result turns true only when a popup exists and its CommandBar was read; any vb::Error on the
    // way leaves it false and is reported instead.
    if (!m_ProductPopup.IsNothing()) {
      m_ProductBar = m_ProductPopup.Get("CommandBar").ToObject();
      result = true;
    }
  } catch (const vb::Error& e) {
    vb::SetLastErr(e);
    ReportAddInError();
  }
  ChangeBackTemplateSaveValue();
  return result;
}

void clsMenuManager::FillProductMenu(const std::string& sMenuKey) {
  TemplateSavedScope saved(*this);
  // The old items go first so a refill never stacks on the previous list. The count is zeroed so
  // an empty selection leaves no stale value.
  ClearMenuBar();
  m_nAboutRecords = 0;
  const std::int16_t about = SelectItemList(sMenuKey);
  // SelectItemList gives the number of about records; zero or less ends the fill with the bar
  // already emptied and no items created.
  if (about <= 0) return;
  m_nAboutRecords = about;
  CreateMenuItems();
  BuildAboutRecords();
  // Each about record becomes a three-element array of name, version and rights inside one outer
  // array. For two records the handler receives 2 and [[n1,v1,r1],[n2,v2,r2]].
  std::vector<com::Variant> records;
  for (const AboutRecord& r : m_AboutRecords)
    records.push_back(com::Variant::Array({com::Variant(r.name), com::Variant(r.version), com::Variant(r.rights)}));
  m_MenuEventsHandler.Call("SetProductList", com::Variant::Integer(m_nAboutRecords), com::Variant::Array(records));
  m_MenuEventsHandler.Let("nYrbxProduct", com::Variant::Integer(m_nProductGroup));
}

void clsMenuManager::ClearMenuBar() {
  if (!m_ProductBar.IsNothing()) {
    // one at a time from the front: a walk by index would pass over every other control
    com::Object controls = m_ProductBar.Get("Controls").ToObject();
    for (long n = controls.Get("Count").ToLong(); n > 0; --n) controls.Call("Item", 1).ToObject().Call("Delete", false);
  }
  // Runs even when there is no product bar, so the stored item-control references are released in
  // both cases.
  ReleaseItemControls(false);
}

bool clsMenuManager::DestroyKZMyRBMenu() {
  // the flags go back also when the removal fails half way
  TemplateSavedScope saved(*this);
  StoreTemplateSaveValue();
  com::Object bar;
  try {
    // A failure fetching the menu bar or clearing items ends the removal with false and leaves
    // both references set.
    bar = MenuBar();
    if (!m_ProductPopup.IsNothing()) ClearMenuBar();
  } catch (const vb::Error& e) {
    vb::SetLastErr(e);
    AddInMisc::ReportAddInError();
    return false;
  }
  // Each deletion runs under Quietly, and the inner Quietly keeps the countdown going past a
  // control that errors, so one bad control does not stop the rest.
  if (!m_ProductPopup.IsNothing()) Quietly([&] { m_ProductBar.Call("Delete"); });
  Quietly([&] {
    com::Object controls = bar.Get("Controls").ToObject();
    for (long i = controls.Get("Count").ToLong(); i >= 1; --i)
      Quietly([&] {
        com::Object control = controls.Call("Item", i).ToObject();
        // Matching is by caption, not tag, so every top-level control whose Caption equals
        // m_sMenuCaption goes, whatever its tag. A popup captioned with m_sOldMenuCaption is not
        // matched here.
        if (control.Get("Caption").ToString() == m_sMenuCaption) control.Call("Delete", false);
      });
  });
  // Emptying both references is what lets CreateProductPopup add a new popup after tearing down
  // one it found.
  m_ProductBar = com::Object();
  m_ProductPopup = com::Object();
  ChangeBackTemplateSaveValue();
  return true;
}

// Secondary popup -----------------------------------------------------------------------------------

void clsMenuManager::CreateSecondaryMenu(std::string& TagName) {
  TemplateSavedScope saved(*this);
  StoreTemplateSaveValue();
  // ClearMenuBar and FillSecondaryMenu act on m_ProductBar, so it points at the secondary bar for
  // the fill. It is put back afterwards, on the error path as well.
  com::Object keptBar = m_ProductBar;
  try {
    com::Object bar = MenuBar();
    m_SecondaryPopup = FindByTag(bar, TagName);
    if (m_SecondaryPopup.IsNothing()) m_SecondaryPopup = AddPopupBeforeWindow(bar);
    DressPopup(*this, m_SecondaryPopup, TagName);
    m_SecondaryBar = m_SecondaryPopup.Get("CommandBar").ToObject();
    m_ProductBar = m_SecondaryBar;
    ClearMenuBar();
    FillSecondaryMenu();
    m_ProductBar = keptBar;
    // Company and brand values are derived again from the active document once the secondary items
    // are in place.
    IsKzmOrOther(m_objAppInstance.Get("ActiveDocument").ToObject());
    ChangeBackTemplateSaveValue();
  } catch (const vb::Error&) {
    m_ProductBar = keptBar;
  }
}

void clsMenuManager::FillSecondaryMenu() {
  // The secondary menu always switches to the BASE product group before its items are loaded and
  // turned into controls.
  SetProductGroup("BASE", true);
  LoadSecondaryItems();
  CreateMenuItems();
}

bool clsMenuManager::DestroySecondaryMenu() {
  // For the teardown the company values flip to the other of ZMR and KZM and are set back to
  // m_Company afterwards. Any other company gets no flip.
  if (m_Company == "ZMR") ChangeValuesForCompany("KZM");
  else if (m_Company == "KZM") ChangeValuesForCompany("ZMR");
  // DestroyKZMyRBMenu works only on the product references, so the secondary pair is swapped in
  // for the call and the product pair restored after it.
  const com::Object keptBar = m_ProductBar, keptPopup = m_ProductPopup;
  m_ProductBar = m_SecondaryBar;
  m_ProductPopup = m_SecondaryPopup;
  DestroyKZMyRBMenu();
  // the secondary references keep their last values
  m_ProductBar = keptBar;
  m_ProductPopup = keptPopup;
  ChangeValuesForCompany(m_Company);
  // The result is always false, whatever the teardown did.
  return false;
}

// Toolbars ------------------------------------------------------------------------------------------

void clsMenuManager::AddToolbarItem(eMenuItems menuType) {
  // The three TOVN letter items go to TOVK_ToolBar; every other item goes to the Kitra Toolbar.
  const bool letter = menuType == TovnCustomLetter || menuType == TovnFinalize || menuType == TovnClear;
  const char* name = letter ? "TOVK_ToolBar" : "Kitra Toolbar";
  TemplateSavedScope saved(*this);
  com::Object bars = m_objAppInstance.Get("CommandBars").ToObject();
  m_Toolbar = com::Object();
  // Item raises an error when no bar has that name. Quietly absorbs it, so m_Toolbar stays empty
  // and a new top-docked temporary bar is added.
  Quietly([&] { m_Toolbar = bars.Call("Item", name).ToObject(); });
  if (m_Toolbar.IsNothing()) {
    m_Toolbar = bars.Call("Add", name, msoBarTop, Missing(), true).ToObject();
    m_Toolbar.Let("Enabled", true);
  }
  Quietly([&] { m_Toolbar.Let("Visible", true); });
  // AddControl picks its target from this record's nParent, so ParentToolbar with m_Toolbar set
  // above sends the buttons to this bar.
  const MenuItemStruct record = InsertMenuItem(menuType, true, true, false, 0, ParentToolbar);
  for (const ToolbarButton& b : kToolbarButtons) {
    // Rows for other items are skipped, and so is a button whose tag is already on the bar, so a
    // second call for the same item adds no duplicate.
    if (b.item != menuType || SearchCommandBar(m_Toolbar, b.tag)) continue;
    com::Object button = AddControl(b.caption, b.tag, static_cast<std::int16_t>(b.face), record);
    if (*b.tooltip) button.Let("TooltipText", std::string(b.tooltip));
    button.Let("Style", b.style);
    // The property is compared with the text "True", so the customize button starts disabled only
    // on a finalized template.
    if (b.item == TovnCustomLetter && GetTemplateFinalized(GetDocument()) == "True") button.Let("Enabled", false);
    m_ToolbarButtons.emplace_back(b.handler, button);
    m_MenuEventsHandler.Set(b.handler, button);
  }
  // m_Toolbar is cleared again, so it holds a bar only while a call is adding to it.
  m_Toolbar = com::Object();
}

void clsMenuManager::DeleteToolbar() {
  TemplateSavedScope saved(*this);
  com::Object bars = m_objAppInstance.Get("CommandBars").ToObject();
  // m_Toolbar is reset before and after, so a bar that does not exist is skipped silently and no
  // reference outlives the call.
  auto remove = [&](const char* name) {
    m_Toolbar = com::Object();
    Quietly([&] { m_Toolbar = bars.Call("Item", name).ToObject(); });
    if (m_Toolbar.IsNothing()) return;
    DeleteControls(m_Toolbar);
    m_Toolbar.Call("Delete");
    m_Toolbar = com::Object();
  };
  remove("Kitra Toolbar");
  // the letter toolbar stays only for a letter of 2004 or later, whose buttons act on it
  com::Object doc = GetDocument();
  if (IsLetter2004(doc)) return;
  remove("TOVK_ToolBar");
}

bool clsMenuManager::SearchCommandBar(const com::Object& parentBar, const std::string& childControlTag) {
  // Only the bar's direct controls are checked, not those inside popups; the first matching Tag
  // ends the walk.
  for (const com::Variant& v : com::ForEach(parentBar.Get("Controls").ToObject()))
    if (v.ToObject().Get("Tag").ToString() == childControlTag) return true;
  return false;
}

// Buttons -------------------------------------------------------------------------------------------

com::Object clsMenuManager::AddControl(const std::string& caption, const std::string& tag, std::int16_t face,
                                       const MenuItemStruct& record) {
  try {
    com::Object controls;
    // nParent selects which stored bar receives the button; an unknown value returns an empty
    // object and adds nothing.
    switch (record.nParent) {
      case ParentPopup: controls = m_ProductBar.Get("Controls").ToObject(); break;
      case ParentHelp: controls = m_HelpPopup.Get("Controls").ToObject(); break;
      case ParentRightClick: controls = m_RightClickBar.Get("Controls").ToObject(); break;
      case ParentToolbar: controls = m_Toolbar.Get("Controls").ToObject(); break;
      default: return com::Object();
    }
    com::Object button = controls.Call("Add", msoControlButton, Missing(), Missing(), Missing(), true).ToObject();
    if (button.IsNothing()) return button;
    if (!caption.empty()) button.Let("Caption", caption);
    // An OnAction of the form !<ProgID> sends the click to the COM add-in with that ProgID rather
    // than to a macro.
    button.Let("OnAction", "!<" + g_AddInInst.Get("ProgID").ToString() + ">");
    button.Let("Tag", tag);
    button.Let("Enabled", record.bEnabled);
    button.Let("Visible", record.bVisible);
    button.Let("BeginGroup", record.bSeparator);
    button.Let("State", com::Variant::Long(record.nButtonState));
    button.Let("ShortcutText", record.sShortcut);
    // A face of -1 leaves FaceId at the host's default.
    if (face != -1) button.Let("FaceId", static_cast<int>(face));
    return button;
  } catch (const vb::Error&) {
    return com::Object();
  }
}

com::Object clsMenuManager::AddHelpPopup() {
  // Added at the end of m_ProductBar with a group separator before it, and kept in m_HelpPopup so
  // AddControl can place ParentHelp items inside it.
  com::Object popup =
      m_ProductBar.Get("Controls").ToObject().Call("Add", msoControlPopup, Missing(), Missing(), Missing(), true).ToObject();
  popup.Let("Caption", std::string("&Help"));
  popup.Let("Tag", std::string("Common_Help"));
  popup.Let("BeginGroup", true);
  m_HelpPopup = popup;
  return popup;
}

MenuItemStruct clsMenuManager::InsertMenuItem(std::int16_t nItem, bool bEnabled, bool bVisible, bool bSeparator,
                                              std::int32_t nButtonState, std::int16_t nParent,
                                              const std::string& sShortcut) {
  // This only fills a value record; nothing appears on a bar until AddControl uses it.
  MenuItemStruct r;
  r.nItem = nItem;
  r.bSeparator = bSeparator;
  r.bEnabled = bEnabled;
  r.bVisible = bVisible;
  r.nButtonState = nButtonState;
  r.nParent = nParent;
  r.sShortcut = sShortcut;
  return r;
}

// Tickmarks entry -----------------------------------------------------------------------------------

bool clsMenuManager::IsTickmarkToolbarShown() {
  try {
    // A missing tickmark add-in counts as a hidden toolbar, and any error reading its toolbar's
    // Visible property also yields false.
    com::Object tickmarks =
        basBranding::objGetCOMAddins(m_objAppInstance, Declarations::GetTickmarkProgId(IsWordHost()));
    if (tickmarks.IsNothing()) return false;
    return tickmarks.Get(interfaces::TickmarkConnection::CTickmarkToolbar.name).ToObject().Get("Visible").ToBool();
  } catch (const vb::Error&) {
    return false;
  }
}

void clsMenuManager::SetTickmarksMenuItemState(std::int32_t nState) {
  com::Object button = m_ItemControls[CommonTickmarks];
  // When no control was stored for CommonTickmarks, the state is left untouched.
  if (!button.IsNothing()) button.Let("State", com::Variant::Long(nState));
}
