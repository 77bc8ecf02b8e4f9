/*
 * Provides the Excel side of the add-in's automation interface: a dispatch object whose named
 * members forward to the practice modules' sign-off, check-mark, PC, field-data and property
 * routines, and whose Excel application event handlers refresh client data and route saves and
 * closes to basSave. The host connects through OnConnection, which exposes this object on the
 * add-in instance and stores the application in ExcelApp_; the ExcelApp member can also replace
 * it, and OnDisconnection empties it. Every member and event handler first sets basVLMR::bIsWord
 * to false before its body runs. bClosing_ is handed to the save module's close, save and
 * deactivate handlers as shared state.
 */
#include "practice/ExcelConnect.h"

#include "practice/basCheckOff.h"
#include "practice/basClear.h"
#include "practice/basDiagnostic.h"
#include "practice/basFieldData.h"
#include "practice/basOpen.h"
#include "practice/basPCs.h"
#include "practice/basProfile.h"
#include "practice/basProperties.h"
#include "practice/basSave.h"
#include "practice/basSignOff.h"
#include "practice/basVLMR.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "shared/officeaddin.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/process.h"

namespace {

// Raised by SheetBeforeDoubleClick when the program cannot be started.
constexpr long kErrFileNotFound = 53;

// One argument of a Windows command line, quoted so that the program's argument vector gets it back
// whole (the inverse of the CommandLineToArgvW rules: backslashes before a quote are doubled, a
// quote escaped).
std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      // A run of backslashes is held back until the next character shows whether it precedes a
      // quote, an ordinary character or the end.
      continue;
    }
    if (c == '"') {
      // For a\"b the run of one backslash becomes 1*2+1 = 3 before the quote, giving "a\\\"b".
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(backslashes, '\\');
      out += c;
    }
    // Whatever ended the run, the next run starts from zero.
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

// Registers the interface members and connection calls, then binds the handlers for the
// application's events.
ExcelConnect::ExcelConnect() : DispatchBase("ExcelConnect") {
  AddMembers();
  AddEventHandlers();
}

ExcelConnect::~ExcelConnect() = default;

void ExcelConnect::AddMembers() {
  using com::Args;
  using com::Variant;
  // Wraps a member body so that each call, not only the first, sets the global basVLMR::bIsWord
  // flag to false before the body runs.
  auto excel = [](auto fn) {
    return [fn](Args& a) -> Variant {
      basVLMR::bIsWord = false;
      return fn(a);
    };
  };
  // Reads a property of the active workbook through ActiveProperty, which raises ObjectNotSet when
  // no workbook is active, so unlike quietProperty the error reaches the caller.
  auto property = [this, excel](const char* name) {
    return excel([this, name](Args&) { return Variant(ActiveProperty(name)); });
  };
  // Menu types are read quietly: "" when no workbook is active.
  auto quietProperty = [this, excel](const char* name) {
    return excel([this, name](Args&) {
      std::string value;
      // Any failure inside Try leaves value as the empty string, which is how the absence of an
      // active workbook yields "".
      basVLMR::Try([&] { value = basProperties::GetDocProperty(ActiveWorkbook(), name); });
      return Variant(value);
    });
  };
  namespace I = interfaces::ExcelConnect;
  // Each entry pairs an interface member with its getter; ExcelApp is the only entry that also has
  // a setter.
  com::Implement(
      *this, I::kInterface,
      {
          {I::ExcelApp, [this](Args&) { return Variant(ExcelApp()); },
           [this](Args&, const Variant& v) { SetExcelApp(v.ToObject()); }},
          {I::GetFieldValue, excel([this](Args& a) {
             // A missing value becomes an empty Variant rather than an empty string, so a caller
             // can tell a missing value from a blank one.
             std::optional<std::string> value = basFieldData::LookupFieldValue(a.String(0), a.String(1), ExcelApp());
             return value ? Variant(*value) : Variant();
           })},
          {I::GetVraxType, quietProperty("KZM_Template_Type")},
          {I::GetVraxMenuType, quietProperty("KZM_Template_Menu_Type")},
          {I::IsHvtActive, excel([this](Args&) { return Variant(basFieldData::IsHvtActive(ExcelApp())); })},
          {I::ProfileData, excel([this](Args&) {
             // Profile data is loaded for the active workbook's folder, and the worksheets are
             // recalculated only after it has been loaded.
             com::Object wb = ExcelApp().Get("ActiveWorkbook").ToObject();
             std::string path = wb.Get("Path").ToString();
             basProfile::GetProfileData(path, ExcelApp(), wb, false);
             basFieldData::RecalculateWorksheets(ExcelApp());
             return Variant();
           })},
          {I::ConfigSignOff, excel([](Args&) {
             basSignOff::ConfigureSignOff(false);
             return Variant();
           })},
          {I::SignOffCheck, excel([this](Args&) {
             // The mark goes into the application's current selection; InsertExcelCheckMark
             // rejects a selection of more than one cell.
             basCheckOff::InsertExcelCheckMark(ExcelApp(), ExcelApp().Get("Selection").ToObject());
             return Variant();
           })},
          {I::ClearSignOffs, excel([this](Args&) {
             basClear::ClearExcelSignOffs(ExcelApp(), false);
             return Variant();
           })},
          {I::ClearSignOffsQuiet,
           excel([this](Args&) { return Variant(basClear::ClearExcelSignOffs(ExcelApp(), true)); })},
          {I::IsCheckMarkCell, excel([](Args& a) { return Variant(basCheckOff::IsExcelCheckMarkCell(a.Obj(0))); })},
          {I::IsSignOffCell, excel([](Args& a) {
             bool result = false;
             // Try keeps the result false when the style test raises, so an odd cell is reported
             // as no sign-off cell.
             basVLMR::Try([&] { result = basSignOff::IsSignOffStyledCell(a.Obj(0)); });
             return Variant(result);
           })},
          {I::DisplayPCs, excel([this](Args&) {
             basPCs::ToggleExcelPCs(ExcelApp());
             return Variant();
           })},
          {I::PrintPCs, excel([this](Args&) {
             basPCs::ToggleExcelPCPrinting(ExcelApp());
             return Variant();
           })},
          {I::GetArePCsShown,
           excel([this](Args& a) { return Variant(basPCs::GetExcelPCState(a.Obj(0), ExcelApp())); })},
          {I::CxHasPCs,
           excel([this](Args&) { return Variant(basDiagnostic::ExcelHas(basDiagnostic::Content::PCs, ExcelApp())); })},
          {I::CxHasSOs, excel([this](Args&) {
             return Variant(basDiagnostic::ExcelHas(basDiagnostic::Content::SignOffs, ExcelApp()));
           })},
          {I::CxHasCMs, excel([this](Args&) {
             return Variant(basDiagnostic::ExcelHas(basDiagnostic::Content::CheckMarks, ExcelApp()));
           })},
          {I::Signoff, excel([this](Args& a) {
             basSignOff::ExcelSignOff(ExcelApp(), a.Bool(0));
             return Variant();
           })},
          {I::SignoffNA, excel([this](Args&) {
             basSignOff::ExcelSignOffNA(ExcelApp());
             return Variant();
           })},
          {I::ProtectExcelDoc, excel([](Args& a) {
             com::Object wb = a.Obj(0);
             // A workbook that is not a VLMR document gives false and is left untouched; otherwise
             // the second argument decides whether its sheets are shown, and the result is true
             // either way.
             if (!basProperties::IsVlmrDocument(wb)) return Variant(false);
             if (a.Bool(1)) basOpen::ShowWorkbookSheets(wb);
             return Variant(true);
           })},
          {I::ClearWpRefQuiet, excel([this](Args&) { return Variant(basClear::ClearExcelWpRefs(ExcelApp(), true)); })},
          {I::ClearWpRef, excel([this](Args&) { return Variant(basClear::ClearExcelWpRefs(ExcelApp(), false)); })},
          {I::GetTemplateID, property("KZM_Template_ID")},
          {I::GetTemplateVersion, property("KZM_Template_Version")},
          {I::GetProductCode, property("KZM_Product_Code")},
          {I::GetAllProductsCode, excel([this](Args&) {
             std::string code = ActiveProperty("KZM_Product_Code");
             // With product code "VRAX" and book acronym "AB" the result is "VRAX_AB"; any other
             // code is returned unchanged.
             return Variant(code == "VRAX" ? "VRAX_" + ActiveProperty("KZM_Book_Acronym") : code);
           })},
          {I::GetBookAcronym, property("KZM_Book_Acronym")},
          {I::NewClearWpRef, excel([this](Args&) { return Variant(basClear::ClearExcelWpRefs(ExcelApp(), false)); })},
          {I::GetTemplateTitle, property("KZM_Template_Title")},
          {I::StuffProperties, excel([this](Args& a) {
             // The engagement properties are written to the workbook passed as the first argument
             // before the worksheets are recalculated.
             basProfile::StuffEngagementProperties(a.Obj(0), a.String(1));
             basFieldData::RecalculateWorksheets(ExcelApp());
             return Variant();
           })},
          {I::GetTemplateFile, property("KZM_Template_File")},
          {I::RemovePCs, excel([this](Args&) {
             basPCs::RemoveExcelPCs(ExcelApp());
             return Variant();
           })},
          {I::SetCompanyID, excel([](Args& a) {
             basBranding::SetCompanyID(a.String(0));
             return Variant();
           })},
      });

  // Only connection and disconnection are handled; the startup-complete and begin-shutdown calls
  // are left empty.
  OfficeAddIns::AddConnectionCalls(
      *this,
      {.onConnection = [this](const com::Object& app, long mode, const com::Object& inst) { OnConnection(app, mode, inst); },
       .onDisconnection = [this] { OnDisconnection(); },
       .onStartupComplete = {},
       .onBeginShutdown = {}},
      1001);
}

namespace {

// The add-in's own refresh of a read-only copy is no change of the user's that could be saved: a
// copy saved before it stays so, and the host asks on close only for what the user changed.
void KeepingReadOnlySaved(const com::Object& app, const std::function<void()>& refresh) {
  // Whether to restore Saved is decided before refresh runs, so a read-only copy that the user had
  // already changed is left unsaved.
  bool keep = false;
  com::Object wb;
  // A failure to read the workbook leaves keep false, and the refresh still runs.
  basVLMR::Try([&] {
    wb = app.Get("ActiveWorkbook").ToObject();
    keep = !wb.IsNothing() && wb.Get("ReadOnly").ToBool() && wb.Get("Saved").ToBool();
  });
  refresh();
  // Saved is restored only when it was true before the refresh; a failure here is swallowed.
  if (keep) basVLMR::Try([&] { wb.Let("Saved", true); });
}

}  // namespace

void ExcelConnect::AddEventHandlers() {
  // Same wrapper as in AddMembers, but for event handlers, which return nothing.
  auto excel = [](auto fn) {
    return [fn](com::Args& a) {
      basVLMR::bIsWord = false;
      fn(a);
    };
  };
  // NewWorkbook and SheetBeforeRightClick have empty bodies, so they only set the flag; argument 1
  // of SheetBeforeDoubleClick is the cell range that was double-clicked.
  ExcelApp_.On("NewWorkbook", excel([](com::Args&) {}))
      .On("SheetBeforeDoubleClick", excel([this](com::Args& a) { SheetBeforeDoubleClick(a.Obj(1)); }))
      .On("SheetBeforeRightClick", excel([](com::Args&) {}))
      .On("WindowActivate", excel([this](com::Args&) {
            // Client data is refreshed on window activation only while the HVT check reports
            // active.
            if (!basFieldData::IsHvtActive(ExcelApp())) return;
            KeepingReadOnlySaved(ExcelApp(), [&] {
              basFieldData::RefreshWorkbookClientData(ExcelApp());
              basFieldData::RecalculateWorksheets(ExcelApp());
            });
          }))
      .On("WorkbookBeforeClose", excel([this](com::Args& a) {
            // Argument 1 is the event's Cancel flag: it is read, possibly changed by basSave, and
            // written back so that the decision reaches Excel.
            bool cancel = a[1].ToBool();
            basSave::WorkbookBeforeClose(bClosing_, a.Obj(0), cancel);
            a[1] = com::Variant(cancel);
          }))
      .On("WorkbookBeforePrint", excel([](com::Args& a) { a[1] = com::Variant(false); }))
      .On("WorkbookBeforeSave", excel([this](com::Args& a) {
            // Argument 1 carries the Save As dialog flag and argument 2 carries Cancel, which is
            // written back after basSave has decided.
            bool cancel = a[2].ToBool();
            basSave::WorkbookBeforeSave(bClosing_, a.Obj(0), a[1].ToBool(), cancel);
            a[2] = com::Variant(cancel);
          }))
      .On("WorkbookDeactivate", excel([this](com::Args& a) { basSave::WorkbookDeactivate(bClosing_, a.Obj(0)); }))
      .On("WorkbookOpen", excel([this](com::Args&) {
            KeepingReadOnlySaved(ExcelApp(), [&] {
              basFieldData::RefreshWorkbookClientData(ExcelApp());
              // Opening a workbook always turns its PCs to shown before the recalculation.
              basPCs::SetExcelPCsShown(true, ExcelApp());
              basFieldData::RecalculateWorksheets(ExcelApp());
            });
          }));
}

void ExcelConnect::OnConnection(const com::Object& application, long, const com::Object& addInInst) {
  try {
    // The object is set on the add-in instance before the application is stored, so if that step
    // raises, the application is not stored and the message box shows the error instead of
    // propagating it.
    addInInst.Set("Object", Me());
    SetExcelApp(application);
    basVLMR::bIsWord = false;
  } catch (const vb::Error& e) {
    basBranding::BrandedMsgBox(e.description(), win::vbOKOnly, "Kitra");
  }
}

// Drops the reference to the application object.
void ExcelConnect::OnDisconnection() { ExcelApp_ = com::Object(); }

void ExcelConnect::SetExcelApp(const com::Object& app) { ExcelApp_ = app; }

com::Object ExcelConnect::ActiveWorkbook() const { return ExcelApp().Get("ActiveWorkbook").ToObject(); }

// With no active workbook this raises ObjectNotSet rather than returning an empty string.
std::string ExcelConnect::ActiveProperty(const char* name) const {
  com::Object wb = ActiveWorkbook();
  if (wb.IsNothing()) com::RaiseError(com::err::ObjectNotSet);
  return basProperties::GetDocProperty(wb, name);
}

// rfind at position 0 is a prefix test: "KZMRef 12" gives the program followed by "\"KZMRef 12\"",
// while any other name gives "", which tells the caller there is nothing to start.
std::string ExcelConnect::TethrixCommandLine(const std::string& styleName) {
  // the whole style name is the one argument, whatever blanks, quotes or switches it holds
  return styleName.rfind("KZMRef", 0) == 0 ? "Tethrix.exe " + QuoteArgument(styleName) : std::string();
}

void ExcelConnect::SheetBeforeDoubleClick(const com::Object& target) {
  com::Variant style = target.Get("Style");
  // When Style is not an object, or is Nothing, the double-click is left to Excel untouched.
  if (!style.IsObject() || style.IsNothing()) return;
  std::string commandLine = TethrixCommandLine(style.ToObject().Get("Name").ToString());
  if (commandLine.empty()) return;
  // A zero result from StartProgram is treated as a failure to start and raised as file-not-found.
  if (win::StartProgram(commandLine, win::SW_SHOWMINIMIZED) == 0) com::RaiseError(kErrFileNotFound);
}
