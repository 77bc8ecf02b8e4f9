// Bringing an existing popup's entries up to date with the document and the sibling add-ins.
#include "menu/AddInMisc.h"
#include "menu/Declarations.h"
#include "menu/clsMenuManager.h"
#include "office/office_constants.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "vb/quietly.h"
#include "vb/strings.h"

using namespace AddInMisc;
using namespace office;

namespace {

using vb::Quietly;  // On Error Resume Next for one step

// Maps a flag to the pressed or raised button state, as a Long.
com::Variant Pressed(bool on) { return com::Variant::Long(on ? msoButtonDown : msoButtonUp); }

}  // namespace

void clsMenuManager::UpdateMenu(std::string& companyClicked) {
  // the flags also go back after the last rule, which follows their own write-back
  TemplateSavedScope keep(*this);
  ChangeValuesForCompany(companyClicked);
  bool hvt = false;
  Quietly([&] { hvt = IsHvtLoaded(); });
  const bool word = IsWordHost();
  const com::Object app = m_objAppInstance;
  com::Object attached, normal;
  // Word's Saved flags are read before any rule runs so rule 15 can put them back; a have flag
  // stays false when its read fails, and then nothing is written for that template.
  bool attachedSaved = false, normalSaved = false;
  bool haveAttached = false, haveNormal = false;
  std::string product;
  if (word) {
    Quietly([&] {
      attached = app.Get("ActiveDocument").ToObject().Get("AttachedTemplate").ToObject();
      attachedSaved = attached.Get("Saved").ToBool();
      haveAttached = true;
    });
    Quietly([&] {
      normal = app.Get("NormalTemplate").ToObject();
      normalSaved = normal.Get("Saved").ToBool();
      haveNormal = true;
    });
  }
  Quietly([&] { product = GetProductCode(GetDocument()); });
  std::string menuType;
  Quietly([&] { menuType = vb::UCase(QueryVraxMenuType()); });

  std::string tag;
  // In Word, no product gives BASE, VRAX gives a tag such as VRAXCX, and any other product is its
  // own tag; Excel uses m_sMenuTag. A click on a company other than m_Company switches to ZMRBASE
  // for ZMR and KZMBASE otherwise.
  if (word) tag = product.empty() ? "BASE" : product == "VRAX" ? "VRAX" + menuType : product;
  else tag = m_sMenuTag;
  if (m_Company != companyClicked) tag = companyClicked == "ZMR" ? "ZMRBASE" : "KZMBASE";

  com::Object bar;
  Quietly([&] {
    com::Object popup = app.Get("CommandBars").ToObject().Call("FindControl", com::Variant::Missing(),
                                                               com::Variant::Missing(), tag).ToObject();
    if (!popup.IsNothing()) bar = popup.Get("CommandBar").ToObject();
  });
  // If no popup has that tag, nothing is updated; the scope above still restores the Saved flags.
  if (bar.IsNothing()) return;
  // each rule acts on the entry with its tag on the popup's own bar, when it is there
  auto entry = [&](const char* entryTag, auto&& effect) {
    // Each rule runs quietly, so a failing one leaves its entry unchanged and the next still runs.
    Quietly([&] {
      com::Object c = bar.Call("FindControl", com::Variant::Missing(), com::Variant::Missing(), std::string(entryTag))
                          .ToObject();
      if (!c.IsNothing()) effect(c);
    });
  };
  auto practiceAid = [&] {
    com::Object connect;
    Quietly([&] { connect = basBranding::objGetCOMAddins(app, Declarations::GetPracticeAidProgId(word)); });
    return connect;
  };

  // rules 1 to 6
  if (menuType == "CX") {
    // An answer that fails to arrive stays false, which disables the matching entries.
    com::Object connect = practiceAid();
    if (!connect.IsNothing()) {
      bool pcs = false, sos = false, cms = false;
      Quietly([&] { pcs = connect.Call(interfaces::PracticeAid::CxHasPCs.name).ToBool(); });
      Quietly([&] { sos = connect.Call(interfaces::PracticeAid::CxHasSOs.name).ToBool(); });
      Quietly([&] { cms = connect.Call(interfaces::PracticeAid::CxHasCMs.name).ToBool(); });
      auto enable = [](bool on) { return [on](const com::Object& c) { c.Let("Enabled", on); }; };
      entry("SignOff", enable(sos));
      entry("SignOffNA", enable(sos));
      entry("PrintPC", enable(pcs));
      entry("ShowPC", enable(pcs));
      entry("SignOffCheck", enable(cms));
      // ClearSO stays usable if either check marks or sign-offs exist.
      entry("ClearSO", enable(cms || sos));
    }
  }
  // rule 7
  {
    com::Object connect = practiceAid();
    if (!connect.IsNothing())
      entry("Common_PrintHeaderFooter", [&](const com::Object& c) {
        c.Let("State", Pressed(connect.Call(interfaces::Connect::GetPrintHeaderFooters.name).ToBool()));
      });
  }
  // rule 8
  entry("PrintPC", [&](const com::Object& c) {
    // Word follows the PrintHiddenText option; Excel follows the document's PrintPC property and
    // is pressed only for the exact text "True".
    bool on = word ? app.Get("Options").ToObject().Get("PrintHiddenText").ToBool()
                   : GetPrintPC(GetDocument()) == "True";
    c.Let("State", Pressed(on));
  });
  // rule 9
  entry("Custom", [&](const com::Object& c) {
    // Enabled when the document has an ltrhd or pcs bookmark or any endnote; where the host has no
    // ActiveDocument the call fails and the entry is left as is.
    com::Object doc = app.Get("ActiveDocument").ToObject();
    com::Object marks = doc.Get("Bookmarks").ToObject();
    bool any = marks.Call("Exists", std::string("ltrhd")).ToBool() ||
               doc.Get("Endnotes").ToObject().Get("Count").ToLong() != 0 ||
               marks.Call("Exists", std::string("pcs")).ToBool();
    c.Let("Enabled", any);
  });
  // rule 10
  entry("ReviewChanges",
        [&](const com::Object& c) { c.Let("Enabled", GetTemplateAccepted(GetDocument()) != "true"); });
  // rule 11
  entry("HOLC_Connect", [&](const com::Object& c) { c.Let("Caption", m_sHolcConnectCaption); });
  // rules 12 and 13
  for (const char* tickTag : {"Common_Tickmarks", "Sec_Common_Tickmarks"}) {
    // Applied to both the primary and secondary tickmark tags: the entry is disabled without the
    // tickmark add-in, and otherwise pressed to match the toolbar's visibility.
    entry(tickTag, [&](const com::Object& c) {
      com::Object tickmarks;
      Quietly([&] { tickmarks = basBranding::objGetCOMAddins(app, Declarations::GetTickmarkProgId(word)); });
      if (tickmarks.IsNothing()) {
        c.Let("Enabled", false);
      } else {
        com::Object toolbar = tickmarks.Get(interfaces::TickmarkConnection::CTickmarkToolbar.name).ToObject();
        c.Let("State", Pressed(toolbar.Get("Visible").ToBool()));
      }
    });
  }
  // rule 14
  if (hvt)
    for (const char* t : {"YRBX_Create", "ProfileData", "ClearSO", "SignOffCheck", "SignOff", "SignOffNA"})
      entry(t, [](const com::Object& c) { c.Let("Enabled", false); });
  // rule 15
  if (word) {
    // Only flags that were read successfully are written back.
    if (haveAttached) Quietly([&] { attached.Let("Saved", attachedSaved); });
    if (haveNormal) Quietly([&] { normal.Let("Saved", normalSaved); });
  }
  // rule 16
  entry("ShowPC", [&](const com::Object& c) {
    bool on;
    if (word) {
      // Word shows PCs as pressed when the active window displays hidden text.
      on = app.Get("ActiveDocument").ToObject().Get("ActiveWindow").ToObject().Get("View").ToObject()
               .Get("ShowHiddenText").ToBool();
    } else {
      com::Variant wb = com::Variant(GetDocument());
      // Excel uses the practice aid's answer; only the text "shown" counts as pressed, and a
      // missing add-in gives an empty answer.
      on = GetKzmShowPc(wb) == "shown";
    }
    c.Let("State", Pressed(on));
  });
}
