/*
 * Builds the Word side of the add-in: the dispatch members callers invoke by name, and the Word
 * application events. Every member and handler first sets basVLMR::bIsWord, because that module
 * state is shared with ExcelConnect in the same process. Most members then pass the held Word
 * application to the bas* modules. The handlers are registered on WordApp_ in the constructor,
 * while the application object itself is assigned later by OnConnection or the WordApp property
 * setter. The object's own state is state_, used by the save path, and one tracked sign-off cell
 * that selection changes reshade and document closing drops.
 */
#include "practice/Connect.h"

#include "office/word_constants.h"
#include "practice/basCheckOff.h"
#include "practice/basClear.h"
#include "practice/basDiagnostic.h"
#include "practice/basFieldData.h"
#include "practice/basLetter.h"
#include "practice/basOpen.h"
#include "practice/basPCs.h"
#include "practice/basPrint.h"
#include "practice/basProfile.h"
#include "practice/basProperties.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "practice/frmCompare.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "shared/officeaddin.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

using namespace office::word;

// Members are registered before event handlers; the constructor does nothing else, and the Word
// application stays Nothing until OnConnection or the WordApp setter runs.
Connect::Connect() : DispatchBase("Connect") {
  AddMembers();
  AddEventHandlers();
}

Connect::~Connect() = default;

void Connect::AddMembers() {
  using com::Args;
  using com::Variant;
  // Wraps a member so bIsWord is true before its work, so a call arriving after an ExcelConnect
  // call is still handled as Word's.
  auto word = [](auto fn) {
    return [fn](Args& a) -> Variant {
      basVLMR::bIsWord = true;
      return fn(a);
    };
  };
  // A member returning one engagement property of the active document; with no document open the
  // error reaches the caller.
  auto property = [this, word](const char* name) {
    return word([this, name](Args&) { return Variant(ActiveProperty(name)); });
  };
  namespace I = interfaces::Connect;
  com::Implement(
      *this, I::kInterface,
      {
          {I::WordApp, [this](Args&) { return Variant(WordApp()); },
           [this](Args&, const Variant& v) { SetWordApp(v.ToObject()); }},
          {I::DocumentBeforeSave, word([this](Args& a) {
             // Argument 1 is SaveAsUI passed by reference: it is read, possibly changed by the
             // save processing, and written back; the result is the Cancel value.
             bool saveAsUI = a[1].ToBool();
             bool cancel = DocumentBeforeSave(a.Obj(0), saveAsUI, a.Bool(2));
             a[1] = Variant(saveAsUI);
             return Variant(cancel);
           })},
          {I::FieldEditor, word([this](Args& a) {
             // Only argument 1, the document, is used; the active application is passed alongside.
             basDiagnostic::FieldEditor(a.Obj(1), WordApp());
             return Variant();
           })},
          {I::Signoff, word([this](Args& a) {
             basSignOff::WordSignOff(WordApp(), a.Bool(0));
             return Variant();
           })},
          {I::SignoffNA, word([this](Args&) {
             basSignOff::WordSignOffNA(WordApp());
             return Variant();
           })},
          {I::ClearSignOffs, word([this](Args&) {
             basClear::ClearWordSignOffs(WordApp(), false);
             return Variant();
           })},
          {I::ClearSignOffsQuiet,
           word([this](Args&) { return Variant(basClear::ClearWordSignOffs(WordApp(), true)); })},
          // Word's ClearWpRef does not ask, like ClearWpRefQuiet.
          {I::ClearWpRef, word([this](Args&) { return Variant(basClear::ClearWordWpRefs(WordApp(), true)); })},
          {I::ClearWpRefQuiet, word([this](Args&) { return Variant(basClear::ClearWordWpRefs(WordApp(), true)); })},
          {I::DisplayPCs, word([this](Args&) {
             basPCs::ToggleWordPCs(WordApp());
             return Variant();
           })},
          {I::PrintPCs, word([this](Args&) {
             basPCs::ToggleWordPCPrinting(WordApp());
             return Variant();
           })},
          {I::Diagnostic, word([this](Args&) {
             basDiagnostic::MarkUnsignedSteps(WordApp());
             return Variant();
           })},
          {I::ConfigSignOff, word([](Args&) {
             basSignOff::ConfigureSignOff(false);
             return Variant();
           })},
          {I::InsertPracticalConsideration, word([this](Args&) {
             basPCs::InsertWordPC(WordApp());
             return Variant();
           })},
          {I::SignOffCheck, word([this](Args&) {
             basCheckOff::InsertWordCheckMark(WordApp());
             return Variant();
           })},
          {I::Finalize, word([this](Args&) {
             basPCs::FinalizeWordDocument(WordApp());
             return Variant();
           })},
          {I::SuppressSaveAs, word([this](Args&) {
             // With no active document the flag is set without one, and so holds for the next save
             // of any document.
             basVLMR::bSuppressSaveAs.Set(ActiveDocument());
             return Variant();
           })},
          {I::RefreshFields, word([](Args& a) {
             basFieldData::RefreshMacroButtonFields(a.Obj(0));
             return Variant();
           })},
          {I::GetVraxType, property("KZM_Template_Type")},
          {I::GetVraxMenuType, property("KZM_Template_Menu_Type")},
          {I::IsHvtActive, word([this](Args&) { return Variant(basFieldData::IsHvtActive(WordApp())); })},
          {I::ProfileData, word([this](Args&) {
             // Unlike the flag members, this reads ActiveDocument directly and raises when none is
             // open; changes GetProfileData makes to path are not returned.
             com::Object doc = WordApp().Get("ActiveDocument").ToObject();
             std::string path = doc.Get("Path").ToString();
             basProfile::GetProfileData(path, WordApp(), doc, true);
             basFieldData::RefreshMacroButtonFields(doc);
             return Variant();
           })},
          {I::ReviewChanges, word([this](Args&) {
             basReview::ShowReviewChanges(WordApp());
             return Variant();
           })},
          {I::SetSaveFlag, word([this](Args&) {
             basVLMR::bSaveFlag.Set(ActiveDocument());
             return Variant();
           })},
          {I::SetDoingVersions, word([this](Args&) {
             state_.bDoingVersions.Set(ActiveDocument());
             return Variant();
           })},
          {I::CxHasPCs,
           word([this](Args&) { return Variant(basDiagnostic::WordHas(basDiagnostic::Content::PCs, WordApp())); })},
          {I::CxHasSOs, word([this](Args&) {
             return Variant(basDiagnostic::WordHas(basDiagnostic::Content::SignOffs, WordApp()));
           })},
          {I::CxHasCMs, word([this](Args&) {
             return Variant(basDiagnostic::WordHas(basDiagnostic::Content::CheckMarks, WordApp()));
           })},
          {I::TreeSelectProfileData, word([](Args& a) {
             // Nothing for both objects marks the main application's request; the save path is
             // handed back through argument 0 with its trailing backslash, and the profile text is
             // "" when cancelled.
             std::string savePath = a.String(0);
             std::string profile = basProfile::GetProfileData(savePath, com::Object(), com::Object(), true);
             a[0] = Variant(savePath);
             return Variant(profile);
           })},
          {I::TreeSelectProfileDataForm, word([](Args& a) {
             std::string savePath = a.String(0);
             std::string profile =
                 basProfile::GetProfileData(savePath, com::Object(), com::Object(), true, a.Long(1), a.Long(2));
             a[0] = Variant(savePath);
             return Variant(profile);
           })},
          {I::StuffProperties, word([](Args& a) {
             com::Object doc = a.Obj(0);
             std::string profile = a.String(1);
             basProfile::StuffEngagementProperties(doc, profile);
             basFieldData::StuffMacroButtonFields(doc, profile);
             return Variant();
           })},
          {I::IsCheckMarkCell,
           word([this](Args& a) { return Variant(basCheckOff::IsWordCheckMarkCell(WordApp(), a.Obj(0))); })},
          {I::IsSignOffCell, word([this](Args& a) {
             com::Object sel;
             // Reading argument 0 as an object can fail, for example when the caller passes
             // something else; the answer is then false rather than an error.
             if (!basVLMR::Try([&] { sel = a.Obj(0); })) return Variant(false);
             return Variant(basSignOff::IsWordSignOffCell(WordApp(), sel));
           })},
          {I::ProtectWordDoc, word([this](Args& a) {
             com::Object doc = a.Obj(0);
             // Only practice-aid documents get their menus initialised; the result tells the
             // caller whether that happened.
             if (!basProperties::IsVlmrDocument(doc)) return Variant(false);
             basOpen::InitializeDocumentMenus(doc, WordApp());
             return Variant(true);
           })},
          {I::GetTemplateID, property("KZM_Template_ID")},
          {I::GetTemplateVersion, property("KZM_Template_Version")},
          {I::GetProductCode, property("KZM_Product_Code")},
          {I::GetAllProductsCode, word([this](Args&) {
             std::string code = ActiveProperty("KZM_Product_Code");
             // Only the VRAX code gets the book acronym appended: "VRAX" with acronym "ABC" gives
             // "VRAX_ABC", while any other code comes back unchanged.
             return Variant(code == "VRAX" ? "VRAX_" + ActiveProperty("KZM_Book_Acronym") : code);
           })},
          {I::GetBookAcronym, property("KZM_Book_Acronym")},
          {I::NewClearWpRef, word([this](Args&) { return Variant(basClear::ClearWordWpRefs(WordApp(), false)); })},
          {I::GetTemplateTitle, property("KZM_Template_Title")},
          {I::GetTemplateFile, property("KZM_Template_File")},
          {I::SetForceShareFlag, word([this](Args&) {
             state_.bForceShare.Set(ActiveDocument());
             return Variant();
           })},
          {I::RemovePCs, word([this](Args&) {
             basPCs::RemoveWordPCs(WordApp());
             return Variant();
           })},
          {I::InsertComment, word([this](Args&) {
             basPCs::InsertWordComment(WordApp());
             return Variant();
           })},
          {I::FilePrintDefault, word([this](Args&) {
             // With header and footer printing on, the document prints directly with no dialog;
             // otherwise basPrint empties them for the print.
             if (basVLMR::bPrintHeaderFooters)
               WordApp().Get("ActiveDocument").ToObject().Call("PrintOut");
             else
               basPrint::PrintWithoutHeadersFooters(WordApp(), false);
             return Variant();
           })},
          {I::FilePrint, word([this](Args&) {
             // Same choice as FilePrintDefault, but both paths show the print dialog first.
             if (basVLMR::bPrintHeaderFooters)
               WordApp().Call("Dialogs", wdDialogFilePrint).ToObject().Call("Show");
             else
               basPrint::PrintWithoutHeadersFooters(WordApp(), true);
             return Variant();
           })},
          {I::SetPrintHeaderFooters, word([](Args& a) {
             basVLMR::bPrintHeaderFooters = a.Bool(0);
             return Variant();
           })},
          {I::GetPrintHeaderFooters, word([](Args&) { return Variant(basVLMR::bPrintHeaderFooters); })},
          {I::SetCompanyID, word([](Args& a) {
             basBranding::SetCompanyID(a.String(0));
             return Variant();
           })},
      });

  // Only connection and disconnection are routed; the startup-complete and begin-shutdown calls
  // are left empty.
  OfficeAddIns::AddConnectionCalls(
      *this,
      {.onConnection = [this](const com::Object& app, long mode, const com::Object& inst) { OnConnection(app, mode, inst); },
       .onDisconnection = [this] { OnDisconnection(); },
       .onStartupComplete = {},
       .onBeginShutdown = {}},
      1001);
}

void Connect::AddEventHandlers() {
  WordApp_
      .On("DocumentBeforeClose",
          [this](com::Args& a) {
            basVLMR::bIsWord = true;
            // Set on every close; the next selection change clears it again.
            state_.bClosing = true;
            // a sign-off cell of the closing document (or one no longer there) is not kept: it
            // would keep the whole document
            if (!bInSignOffCell_) return;
            bool another = false;
            basVLMR::Try([&] {
              com::Object of = SignOffCell_.Get("Range").ToObject().Get("Document").ToObject();
              // The tracked cell is dropped when its document is the closing one (same object or
              // same full name); if reading its document fails, another stays false and the cell
              // is dropped too.
              another = !basVLMR::SameDocument(of, a.Obj(0));
            });
            if (another) return;
            bInSignOffCell_ = false;
            SignOffCell_ = com::Object();
          })
      .On("DocumentBeforePrint",
          [](com::Args& a) {
            basVLMR::bIsWord = true;
            basFieldData::RefreshMacroButtonFields(a.Obj(0));
          })
      .On("DocumentOpen",
          [this](com::Args& a) {
            basVLMR::bIsWord = true;
            com::Object doc = a.Obj(0);
            basOpen::OpenVlmrDocument(doc, WordApp());
            // Clears the undo list so the set-up changes cannot be undone, then moves the cursor
            // to the start of the document when a selection can be had.
            doc.Call("UndoClear");
            com::Object selection;
            basVLMR::Try([&] { selection = WordApp().Get("Selection").ToObject(); });
            if (!selection.IsNothing()) selection.Call("HomeKey", wdStory, wdMove);
          })
      .On("NewDocument",
          [this](com::Args& a) {
            basVLMR::bIsWord = true;
            com::Object doc = a.Obj(0);
            basOpen::OpenVlmrDocument(doc, WordApp());
            // Versions are compared as text, so "2010" passes and "2003" does not.
            if (basProperties::GetProductCode(doc) == "TOVN" && basProperties::GetTemplateVersion(doc) >= "2004")
              basLetter::SetUpEngagementLetter(doc, WordApp());
            doc.Call("UndoClear");
            com::Object selection;
            basVLMR::Try([&] { selection = WordApp().Get("Selection").ToObject(); });
            if (!selection.IsNothing()) selection.Call("HomeKey", wdStory, wdMove);
          })
      .On("WindowActivate",
          [](com::Args& a) {
            basVLMR::bIsWord = true;
            com::Object doc = a.Obj(0);
            // Fields are refreshed on activation only for an unprotected document whose HVT is
            // active.
            if (basVLMR::ProtectionType(doc) == wdNoProtection && basFieldData::IsHvtActive(doc))
              basFieldData::RefreshMacroButtonFields(doc);
          })
      .On("WindowSelectionChange", [this](com::Args& a) {
        basVLMR::bIsWord = true;
        WindowSelectionChange(a.Obj(0));
      });
}

// The connect mode is ignored. Exposing this object through the add-in instance lets other code
// reach its members. An error shows a branded message, and any steps before it stay done.
void Connect::OnConnection(const com::Object& application, long, const com::Object& addInInst) {
  try {
    addInInst.Set("Object", Me());
    SetWordApp(application);
    basVLMR::bSuppressSaveAs.Clear();
    basVLMR::bIsWord = true;
    // Reset on every connection, whatever a previous SetPrintHeaderFooters chose.
    basVLMR::bPrintHeaderFooters = true;
  } catch (const vb::Error& e) {
    basBranding::BrandedMsgBox(e.description(), win::vbOKOnly, "Kitra");
  }
}

// After this, WordApp() returns Nothing and the members that use it raise.
void Connect::OnDisconnection() { WordApp_ = com::Object(); }

void Connect::SetWordApp(const com::Object& app) { WordApp_ = app; }

bool Connect::DocumentBeforeSave(const com::Object& doc, bool& saveAsUI, bool bIsAboutToClose) {
  return basSave::DocumentBeforeSave(state_, doc, saveAsUI, bIsAboutToClose);
}

// Gives Nothing instead of raising, so the flag members work with no document open.
com::Object Connect::ActiveDocument() const { return basVLMR::ActiveDocumentOrNothing(WordApp()); }

std::string Connect::ActiveProperty(const char* name) const {
  // Reading the active document fails when none is open; the error reaches the caller.
  return basProperties::GetDocProperty(WordApp().Get("ActiveDocument").ToObject(), name);
}

void Connect::WindowSelectionChange(const com::Object& sel) {
  // Any error ends the handler quietly, leaving the tracking state as far as it got.
  basVLMR::Try([&] {
    state_.bClosing = false;
    // A selected inline picture only toggles a checkbox; the tracked sign-off cell is left as it
    // is.
    if (sel.Get("Type").ToLong() == wdSelectionInlineShape) {
      ToggleCheckboxPicture(sel);
      return;
    }
    if (bInSignOffCell_) {
      // The state goes first: a cell that can no longer be restyled is not kept.
      com::Object left = SignOffCell_;
      bInSignOffCell_ = false;
      SignOffCell_ = com::Object();
      // The cell just left gets the sign-off style unless its text begins with character 13; the
      // inner Try keeps a failed restyle from skipping the new cell's tracking.
      basVLMR::Try([&] { basSignOff::ShadeSignOffCell(left); });
    }
    // Moving from one sign-off cell to another reshades the first and then tracks the second.
    std::string style = basSignOff::StyleName(sel.Get("Style"));
    if (style == "AP_StepSignoff" || style == "AP_StepSignoffShaded") {
      bInSignOffCell_ = true;
      // Only the selection's first cell is tracked, even when the selection spans several cells.
      SignOffCell_ = sel.Get("Cells").ToObject().Call("Item", 1).ToObject();
    }
  });
}

void Connect::ToggleCheckboxPicture(const com::Object& sel) {
  basVLMR::Try([&] {
    com::Object shapes = sel.Get("InlineShapes").ToObject();
    // No picture in the selection means nothing to toggle.
    if (shapes.Get("Count").ToLong() == 0) return;
    std::string style =
        vb::LCase(basSignOff::StyleName(shapes.Call("Item", 1).ToObject().Get("Range").ToObject().Get("Style")));
    // Compared lower-cased, so the style name's case does not matter; other pictures are left
    // alone.
    if (style != "pa_checkboxunchecked" && style != "pa_checkboxchecked") return;
    // An unchecked box becomes checked (Checkbox.Checked.jpg, PA_CheckboxChecked) and a checked
    // one unchecked, so the next selection flips it back.
    const bool check = style == "pa_checkboxunchecked";
    std::string file = basVLMR::ImagesFolder() + (check ? "Checkbox.Checked.jpg" : "Checkbox.Unchecked.jpg");
    // The new picture is not linked to a file and is saved in the document.
    com::Object picture = shapes.Call("AddPicture", file, false, true).ToObject();
    picture.Call("Select");
    picture.Get("Range").ToObject().Let("Style", check ? "PA_CheckboxChecked" : "PA_CheckboxUnchecked");
    // Moving one character right takes the selection off the picture, so selecting it again raises
    // a new selection change that toggles it back.
    WordApp().Get("Selection").ToObject().Call("MoveRight", wdCharacter, 1);
  });
}
