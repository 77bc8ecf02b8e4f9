/*
 * Builds and maintains one host's tickmark command bar. CreateTickmarkToolbar upgrades the
 * configuration, reads the bar's saved place, adds the bar and fills it from the KZMTickmark
 * elements, then positions and shows it. The constructor exposes members by name through
 * DispatchBase and wires host events that track the active workbook, worksheet and document, which
 * NewButton passes to each new button. In Word, changes to the bar are wrapped so the Normal
 * template's Saved flag ends as it was. PersistToolbarPrefs reads or writes the bar's place in the
 * Settings node.
 */
#include "CTickmarkToolbar.h"

#include <string>

#include "BMPUtils.h"
#include "CTickmark.h"
#include "frmOptions.h"
#include "modSharedCode.h"
#include "office/excel_constants.h"
#include "office/office_constants.h"
#include "shared/files.h"
#include "shared/errorlog.h"
#include "vb/convert.h"
#include "vb/picture.h"
#include "vb/strings.h"

using namespace modSharedCode;
using namespace office;
using namespace office::excel;

namespace {

bool IsWorksheet(const com::Object& sheet) { return !sheet.IsNothing() && sheet->TypeName() == "Worksheet"; }

// Each name's index is its position number, with floating at 4; PersistToolbarPrefs relies on this
// to turn a stored name into m_vPosition and back.
const char* const kPositions[] = {"msoBarLeft", "msoBarTop", "msoBarRight", "msoBarBottom", "msoBarFloating"};

}  // namespace

CTickmarkToolbar::CTickmarkToolbar() : DispatchBase("CTickmarkToolbar") {
  using com::Args;
  using com::Variant;
  AddProperty("m_App", [this](Args&) { return Variant(m_App.object()); }, {},
              [this](Args&, const Variant& v) { SetExcelApp(v.ToObject()); });
  AddProperty("m_WordApp", [this](Args&) { return Variant(m_WordApp.object()); }, {},
              [this](Args&, const Variant& v) { SetWordApp(v.ToObject()); });
  AddProperty("Enabled", [this](Args&) { return Variant(m_bEnabled); },
              [this](Args&, const Variant& v) { SetEnabled(v.ToBool()); });
  AddProperty("NoChangeVisible", [this](Args&) { return Variant(m_bNoChangeVisible); },
              [this](Args&, const Variant& v) { SetNoChangeVisible(v.ToBool()); });
  AddProperty("ProductType", [this](Args&) { return Variant(m_sProductType); },
              [this](Args&, const Variant& v) { m_sProductType = v.ToString(); });
  // Reads back through GetVisible, so a bar the user has hidden shows up as not visible.
  AddProperty("Visible", [this](Args&) { return Variant(GetVisible()); },
              [this](Args&, const Variant& v) { SetVisible(v.ToBool()); });
  AddMethod("CreateTickmarkToolbar", [this](Args&) { CreateTickmarkToolbar(); return Variant(); });
  AddMethod("DestroyTickmarkButtonRefs", [this](Args&) { DestroyTickmarkButtonRefs(); return Variant(); });
  AddMethod("DestroyTickmarkToolbarClass", [this](Args&) { DestroyTickmarkToolbarClass(); return Variant(); });
  // The flag defaults to false when a caller leaves it out.
  AddMethod("RemoveKZMTickmarks", [this](Args& a) {
    RemoveKZMTickmarks(a.Obj(0), a.Bool(1, false));
    return Variant();
  }, {"CurrentApp As Object", "Optional IsRollForward As Boolean = False"});
  AddMethod("RemoveKZMTickmarksLegend", [this](Args& a) {
    RemoveKZMTickmarksLegend(a.Obj(0));
    return Variant();
  }, {"CurrentApp As Object"});
  AddMethod("RemoveTickmarkLegend", [this](Args& a) {
    RemoveTickmarkLegend(a.Obj(0));
    return Variant();
  }, {"ByVal CurrentSheet As Object"});
  AddMethod("RemoveTickmarks", [this](Args& a) {
    RemoveTickmarks(a.Obj(0), a.Bool(1, false));
    return Variant();
  }, {"ByVal CurrentSheet As Object", "Optional ByVal IsRollForward As Boolean = False"});
  AddMethod("SetToolbarPrefs", [this](Args&) { SetToolbarPrefs(); return Variant(); });

  // The host's events keep the references that new buttons receive (errors ignored).
  auto quiet = [](auto fn) {
    // Swallows only vb::Error; other exceptions still propagate to the host.
    return [fn](com::Args& a) {
      try {
        fn(a);
      } catch (const vb::Error&) {
      }
    };
  };
  m_App.On("SheetActivate", quiet([this](Args& a) {
    m_Worksheet = com::Object();
    if (IsWorksheet(a.Obj(0))) m_Worksheet = a.Obj(0);
  }));
  m_App.On("WindowActivate", quiet([this](Args& a) { SetWorkbook(a.Obj(0)); }));
  // An in-place workbook hides the bar as soon as it becomes active.
  m_App.On("WorkbookActivate", quiet([this](Args& a) {
    SetWorkbook(a.Obj(0));
    if (!m_Workbook.IsNothing()) HideForInplaceWorkbook();
  }));
  m_App.On("WorkbookDeactivate", quiet([this](Args&) { ClearSheetRefs(); }));
  // Not wrapped in quiet, so errors from DocumentOpen and WindowActivate reach the caller.
  auto setDocument = [this](Args& a) {
    m_Document = com::Object();
    m_Document = a.Obj(0);
  };
  m_WordApp.On("DocumentOpen", setDocument);
  m_WordApp.On("WindowActivate", setDocument);
  // A new document gets the bar's visibility from m_bVisible without marking Normal as changed.
  m_WordApp.On("NewDocument", quiet([this, setDocument](Args& a) {
    setDocument(a);
    KeepingNormalSaved([&] {
      m_WordApp->Get("CommandBars").ToObject().Call("Item", kBarName).ToObject().Let("Visible", m_bVisible);
    });
  }));
  m_Document.On("Close", [this](Args&) { m_Document = com::Object(); });
}

// Releases the sheet references, the bar and the Excel link; the Word links and buttons go only
// when the members are destroyed.
CTickmarkToolbar::~CTickmarkToolbar() { DestroyTickmarkToolbarClass(); }

std::shared_ptr<CTickmarkToolbar> CTickmarkToolbar::From(const com::Object& object) {
  return std::dynamic_pointer_cast<CTickmarkToolbar>(object.ptr());
}

void CTickmarkToolbar::SetExcelApp(const com::Object& app) { m_App = app; }
void CTickmarkToolbar::SetWordApp(const com::Object& app) { m_WordApp = app; }

// Unlike CTickmark, this checks the sheet's Type against xlWorksheet instead of its TypeName.
void CTickmarkToolbar::SetWorkbook(const com::Object& wb) {
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
  m_Workbook = wb;
  if (wb.IsNothing()) return;
  com::Object sheet = wb.Get("ActiveSheet").ToObject();
  if (!sheet.IsNothing() && sheet.Get("Type").ToLong() == xlWorksheet) m_Worksheet = sheet;
}

void CTickmarkToolbar::ClearSheetRefs() {
  m_Worksheet = com::Object();
  m_Workbook = com::Object();
}

// Callers must make sure m_Workbook is set; the WorkbookActivate handler checks this.
void CTickmarkToolbar::HideForInplaceWorkbook() {
  if (m_Workbook.Get("IsInplace").ToBool())
    m_App->Get("CommandBars").ToObject().Call("Item", kBarName).ToObject().Let("Visible", false);
}

com::Object CTickmarkToolbar::HostApp() const { return g_nHostType == kHostExcel ? m_App.object() : m_WordApp.object(); }

void CTickmarkToolbar::SetEnabled(bool on) {
  m_bEnabled = on;
  ApplyEnabled();
}

// Saved is read before the change and written back after it, including when the change throws; the
// exception is then rethrown. In Excel, or without a Word app, the change just runs.
void CTickmarkToolbar::KeepingNormalSaved(const std::function<void()>& change) {
  com::Object normal;
  bool saved = true;
  if (g_nHostType != kHostExcel && !m_WordApp.IsNothing()) {
    try {
      normal = m_WordApp->Get("NormalTemplate").ToObject();
      saved = normal.Get("Saved").ToBool();
    } catch (const vb::Error&) {
    }
  }
  try {
    change();
  } catch (...) {
    if (!normal.IsNothing()) normal.Let("Saved", saved);
    throw;
  }
  if (!normal.IsNothing()) normal.Let("Saved", saved);
}

void CTickmarkToolbar::SetNoChangeVisible(bool on) {
  m_bNoChangeVisible = on;
  try {
    // Without a bar, the flag is only stored.
    if (m_CommandBar.IsNothing()) return;
    KeepingNormalSaved([&] {
      long protection = m_CommandBar.Get("Protection").ToLong();
      // Only the no-change-visible bit is set or cleared; other bits, such as the no-customize one
      // set at creation, are kept.
      protection = on ? (protection | msoBarNoChangeVisible) : (protection & ~long(msoBarNoChangeVisible));
      m_CommandBar.Let("Protection", protection);
    });
  } catch (const vb::Error&) {
  }
}

// Stored first, so the value survives when no bar exists yet or the change fails.
void CTickmarkToolbar::SetVisible(bool on) {
  m_bVisible = on;
  try {
    if (!m_CommandBar.IsNothing()) KeepingNormalSaved([&] { m_CommandBar.Let("Visible", on); });
  } catch (const vb::Error&) {
  }
}

// Reads the bar by name through the host and caches the result; a failure returns false and leaves
// the cache alone.
bool CTickmarkToolbar::GetVisible() {
  if (m_CommandBar.IsNothing()) return m_bVisible;
  try {
    bool on = HostApp().Get("CommandBars").ToObject().Call("Item", kBarName).ToObject().Get("Visible").ToBool();
    m_bVisible = on;
    return on;
  } catch (const vb::Error&) {
    return false;
  }
}

void CTickmarkToolbar::CreateTickmarkToolbar() {
  try {
    // The configuration must be upgraded before the preferences are read, and they must be read
    // before Add, which takes m_vPosition as the bar's position.
    UpgradeConfiguration(g_objConfig);
    LoadToolbarPrefs();
    // Excel only: an older bar with the same name is removed before the new one is added.
    if (g_nHostType == kHostExcel) RemoveOldToolbar();
    m_CommandBar = HostApp()
                       .Get("CommandBars")
                       .ToObject()
                       .Call("Add", kBarName, m_vPosition, false, true)
                       .ToObject();
    // Replaces any protection with no-customize alone; SetNoChangeVisible later adds its bit on
    // top.
    m_CommandBar.Let("Protection", msoBarNoCustomize);
    bool showUndefined = frmOptions::Instance().LoadedShowUndefined();
    if (AddToolbarButtons(showUndefined)) {
      // Saved Left, Top and Width are applied only to a floating bar.
      if (m_vPosition == msoBarFloating) {
        m_CommandBar.Let("Left", m_nLeft);
        m_CommandBar.Let("Top", m_nTop);
        m_CommandBar.Let("Width", m_nWidth);
      }
      SetVisible(m_bVisible);
    } else {
      // A failed build hides the bar and also stores false in m_bVisible.
      SetVisible(false);
    }
    if (g_nHostType != kHostExcel) m_WordApp->Get("NormalTemplate").ToObject().Let("Saved", true);
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                           ". Error creating the Kitra Tickmark toolbar.");
  }
}

void CTickmarkToolbar::RemoveOldToolbar() {
  try {
    com::Object bars = m_App->Get("CommandBars").ToObject();
    // The loop checks that the bar exists before Item and Delete are called.
    for (const com::Variant& v : com::ForEach(bars)) {
      if (v.ToObject().Get("Name").ToString() == kBarName) {
        RemoveOldTickmarksAddIn(m_App.object());
        bars.Call("Item", kBarName).ToObject().Call("Delete");
        break;
      }
    }
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                           ". Error cleaning up the Tickmarks XLA.");
  }
}

std::shared_ptr<CTickmark> CTickmarkToolbar::NewButton() {
  // The button is created through its ProgID and then unwrapped; any object not of this class
  // raises error 13.
  auto button = CTickmark::From(com::CreateObject("KZMTickmarks.CTickmark"));
  if (!button) throw vb::Error(13, "CTickmarkToolbar", "Type mismatch");
  // shared_from_this needs the toolbar itself to be owned by a shared_ptr.
  auto me = std::static_pointer_cast<CTickmarkToolbar>(shared_from_this());
  if (g_nHostType == kHostExcel)
    button->InitExcel(m_App.object(), m_Workbook, m_Worksheet, m_CommandBar, me);
  else
    button->InitWord(m_WordApp.object(), m_Document.object(), m_CommandBar, me);
  return button;
}

bool CTickmarkToolbar::AddToolbarButtons(bool showUndefined) {
  bool result = true;
  bool normalSaved = true;
  com::Object normal;
  try {
    com::Object list = g_objConfig.Call("getElementsByTagName", "KZMTickmark").ToObject();
    if (g_nHostType != kHostExcel) {
      normal = m_WordApp->Get("NormalTemplate").ToObject();
      normalSaved = normal.Get("Saved").ToBool();
    }
    // Counts only placed buttons, so skipped elements take no slot: slot i is the i-th placed
    // button, not the i-th element.
    g_nButtonCount = 0;
    // Each face goes through the clipboard, so its contents are saved here and restored after the
    // loop or on error.
    SaveClipboard();
    m_CommandBar.Let("Visible", false);
    for (long i = 0, n = list.Get("length").ToLong(); i < n; ++i) {
      com::Object element = list.Call("item", i).ToObject();
      std::string btn = ChildText(element, "Btn");
      std::string caption = vb::Trim(ChildText(element, "Caption"));
      // Blank captions become "Undefined", and those buttons show only when showUndefined is set.
      if (caption.empty()) caption = "Undefined";
      std::string tick = ChildText(element, "Tick");
      // Without a Tick element, the button picture itself is placed as the tickmark.
      if (tick.empty()) tick = btn;
      if (btn.empty() || !basBranding::FileExists(g_sImagesFolder + btn)) continue;
      win::StdPicture face;
      try {
        face = vb::LoadPicture(g_sImagesFolder + btn);
      } catch (const vb::Error& e) {
        // a face that is no picture gets no button, as a missing one, and the bar is still built
        ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() + ". The button picture '" +
                               g_sImagesFolder + btn + "' cannot be loaded.");
        continue;
      }
      // Pixels of colour 0xFF00FF become the transparent part of the face through the mask.
      BMPUtils::CopyBitmapAsButtonFace(face, 0xFF00FF);
      int slot = g_nButtonCount;
      // There are 30 slots; a 31st placed button raises error 9, and the catch below then skips
      // the fixed buttons and returns false, so the bar gets hidden.
      if (slot >= int(m_Tickmarks.size())) throw vb::Error(9, "CTickmarkToolbar", "Subscript out of range");
      // On a rebuild, existing buttons are reused and only empty slots get a new control.
      if (!m_Tickmarks[slot]) m_Tickmarks[slot] = NewButton();
      CTickmark& b = *m_Tickmarks[slot];
      b.SetCaption(caption);
      b.SetButtonName(btn);
      // OnAction gives the add-in's ProgID in the "!<ProgID>" form.
      b.SetOnAction("!<" + g_sProgID + ">");
      // Must come right after CopyBitmapAsButtonFace for this button's picture.
      b.PasteFace();
      b.SetStyle(msoButtonIcon);
      b.SetTag("Button" + std::to_string(slot));
      b.SetTickmarkFile(tick);
      b.SetVisible(showUndefined || caption != "Undefined");
      ++g_nButtonCount;
    }
    RestoreClipboard();
    struct Fixed {
      std::shared_ptr<CTickmark>* field;
      const char* name;
    } fixed[] = {{&m_LegendButton, "Insert Legend"}, {&m_DefineButton, "Define Tickmarks"},
                 {&m_OptionsButton, "Options"}};
    for (const Fixed& f : fixed) {
      // The fixed buttons are created once; a rebuild leaves them, and their enabled state, as
      // they were.
      if (*f.field) continue;
      *f.field = NewButton();
      CTickmark& b = **f.field;
      b.SetCaption(f.name);
      b.SetButtonName(f.name);
      // Define and Options are enabled only when the configuration can be saved; Legend stays
      // enabled until ApplyEnabled.
      if (f.field == &m_DefineButton) b.SetEnabled(g_bCanSaveConfig);
      b.SetStyle(msoButtonCaption);
      b.SetTag(f.name);
      // Starts a new group so the three commands are set apart from the tickmarks.
      if (f.field == &m_LegendButton) b.SetBeginGroup(true);
      if (f.field == &m_OptionsButton) b.SetEnabled(g_bCanSaveConfig);
    }
    m_CommandBar.Let("Visible", true);
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                           ". Error creating the Kitra Tickmarks toolbar buttons.");
    RestoreClipboard();
    result = false;
  }
  try {
    // Normal's Saved is put back after both success and failure, and an error here is ignored.
    if (!normal.IsNothing()) normal.Let("Saved", normalSaved);
  } catch (const vb::Error&) {
  }
  return result;
}

// Mode 1 writes the bar's place; any other mode reads it.
void CTickmarkToolbar::PersistToolbarPrefs(int mode) {
  try {
    com::Variant found = g_objConfig.Call("selectSingleNode", "//Settings");
    // Without a Settings node, reading falls back to floating and leaves the other fields
    // unchanged, while writing does nothing.
    if (!found.IsObject() || found.IsNothing()) {
      if (mode == 0) m_vPosition = msoBarFloating;
      return;
    }
    com::Object settings = found.ToObject();
    if (mode == 1) {
      if (m_CommandBar.IsNothing()) return;
      long position = m_CommandBar.Get("Position").ToLong();
      // Positions outside 0 to 3 are stored as floating; e.g. 6 becomes 4.
      m_vPosition = position >= 0 && position <= 3 ? int(position) : msoBarFloating;
      settings.Call("setAttribute", "Position", kPositions[m_vPosition]);
      if (m_vPosition == msoBarFloating)
        settings.Call("setAttribute", "Width", std::to_string(m_CommandBar.Get("Width").ToLong()));
      settings.Call("setAttribute", "Visible", m_CommandBar.Get("Visible").ToBool() ? "True" : "False");
      settings.Call("setAttribute", "Left", std::to_string(m_CommandBar.Get("Left").ToLong()));
      settings.Call("setAttribute", "Top", std::to_string(m_CommandBar.Get("Top").ToLong()));
      settings.Call("setAttribute", "HasRunOnce", m_bHasRunOnce ? "True" : "False");
      return;
    }
    // A missing or unknown name gives floating; "msoBarTop" gives 1.
    std::string position = AttributeOf(settings, "Position").value_or("");
    m_vPosition = msoBarFloating;
    for (int i = 0; i < 4; ++i)
      if (position == kPositions[i]) m_vPosition = i;
    if (m_vPosition == msoBarFloating) m_nWidth = vb::CLng(AttributeOf(settings, "Width").value_or(""));
    SetVisible(vb::CBool(AttributeOf(settings, "Visible").value_or("")));
    m_nLeft = vb::CLng(AttributeOf(settings, "Left").value_or(""));
    m_nTop = vb::CLng(AttributeOf(settings, "Top").value_or(""));
    // Set only when every value above was read without error.
    m_bHasRunOnce = true;
  } catch (const vb::Error& e) {
    ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                           ". Error getting or setting the Tickmarks toolbar position.");
  }
}

void CTickmarkToolbar::ApplyEnabled() {
  // Only the buttons placed by the last build are changed; slots beyond g_nButtonCount are left
  // alone.
  for (int i = 0; i < g_nButtonCount && i < int(m_Tickmarks.size()); ++i)
    if (m_Tickmarks[i]) m_Tickmarks[i]->SetEnabled(m_bEnabled);
  for (auto* b : {&m_LegendButton, &m_DefineButton, &m_OptionsButton})
    if (*b) (*b)->SetEnabled(m_bEnabled);
}

// Each button holds a shared_ptr to this toolbar, so these references must be reset before either
// side can be freed.
void CTickmarkToolbar::DestroyTickmarkButtonRefs() {
  for (auto& slot : m_Tickmarks) slot.reset();
  m_LegendButton.reset();
  m_DefineButton.reset();
  m_OptionsButton.reset();
}

// The buttons and the Word links are not released here.
void CTickmarkToolbar::DestroyTickmarkToolbarClass() {
  ClearSheetRefs();
  m_CommandBar = com::Object();
  m_App = com::Object();
}
