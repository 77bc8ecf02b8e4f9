// The Excel model in the installed host: a client drives "Excel.Application" across processes,
// saves a workbook made from a template and a fresh host reads it back unchanged.
#include <gtest/gtest.h>

#include "event_sink.h"
#include "host_machine.h"
#include "office/host.h"
#include "testing/error_of.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;
using testing_support::ErrorOf;
using com::Named;

using ExcelHost = HostMachine;

com::Object Cell(const com::Object& wb, const char* sheet, const char* address) {
  return wb.Get("Worksheets", sheet).ToObject().Get("Range", address).ToObject();
}

TEST_F(ExcelHost, AWorkbookFromATemplateSavedAsFormat56OpensUnchangedInAFreshHost) {
  win::CreateDirectory("C:\\Work");
  {
    // the template, made by one host
    com::Object app = com::CreateObject("Excel.Application");
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
    EXPECT_EQ(3, wb.Get("Worksheets").ToObject().Get("Count").ToLong());
    com::Object sheet = wb.Get("Worksheets", 1).ToObject();
    sheet.Let("Name", "Information");
    sheet.Get("Range", "A1").ToObject().Let("Value", "Client");
    sheet.Get("Range", "B2").ToObject().Let("Value", 40);
    wb.Get("Styles").ToObject().Call("Add", "KZMRefLink");
    wb.Get("Names").ToObject().Call("Add", "Checkoff", "=Information!$C$1:$C$4");
    wb.Call("SaveAs", "C:\\Work\\Audit.xlt", 17);
    wb.Call("Close", false);
    app.Call("Quit");
  }
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object books = app.Get("Workbooks").ToObject();
    com::Object wb = books.Call("Add", "C:\\Work\\Audit.xlt").ToObject();
    EXPECT_EQ("Audit1", wb.Get("Name").ToString());
    EXPECT_TRUE(wb.Get("Saved").ToBool());
    EXPECT_EQ("Client", Cell(wb, "Information", "A1").Get("Value").ToString());
    Cell(wb, "Information", "B3").Let("Formula", "=B2*2+1");
    EXPECT_FALSE(wb.Get("Saved").ToBool());
    Cell(wb, "Information", "B4").Let("FormulaR1C1", "=SUM(R[-2]C:R[-1]C)");
    Cell(wb, "Information", "C1").Let("Style", "KZMRefLink");
    app.Get("Range", "A5").ToObject().Let("Value", "through the Application");
    EXPECT_EQ(121, app.Get("ActiveSheet").ToObject().Get("Range", "B4").ToObject().Get("Value").ToLong());
    EXPECT_EQ("$A$1", app.Get("ActiveCell").ToObject().Get("Address").ToString());
    com::Object saveAs = wb;
    saveAs.Call("SaveAs", "C:\\Work\\Audit 2026.xls", 56);
    EXPECT_TRUE(wb.Get("Saved").ToBool());
    wb.Call("Close");
    EXPECT_TRUE(app.Get("ActiveSheet").IsNothing());
    EXPECT_TRUE(app.Get("ActiveCell").IsNothing());
    EXPECT_EQ(1004, ErrorOf([&] { app.Get("Range", "A1"); }));
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));
  com::Object app = com::CreateObject("Excel.Application");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Open", "C:\\Work\\Audit 2026.xls").ToObject();
  EXPECT_TRUE(wb.Get("Saved").ToBool());
  EXPECT_EQ("Information", app.Get("ActiveSheet").ToObject().Get("Name").ToString());
  EXPECT_EQ(3, wb.Get("Worksheets").ToObject().Get("Count").ToLong());
  EXPECT_EQ("=B2*2+1", Cell(wb, "Information", "B3").Get("Formula").ToString());
  EXPECT_EQ(81, Cell(wb, "Information", "B3").Get("Value").ToLong());
  EXPECT_EQ("=SUM(B2:B3)", Cell(wb, "Information", "B4").Get("Formula").ToString());
  EXPECT_EQ(121, Cell(wb, "Information", "B4").Get("Value").ToLong());
  EXPECT_EQ("KZMRefLink", Cell(wb, "Information", "C1").Get("Style").ToObject().Get("Name").ToString());
  EXPECT_EQ("through the Application", Cell(wb, "Information", "A5").Get("Value").ToString());
  EXPECT_EQ("=Information!$C$1:$C$4", wb.Get("Names", "Checkoff").ToObject().Get("RefersTo").ToString());
  // a change through the model clears Saved of the opened workbook too
  Cell(wb, "Information", "B2").Let("Value", 1);
  EXPECT_FALSE(wb.Get("Saved").ToBool());
  EXPECT_EQ(3, Cell(wb, "Information", "B3").Get("Value").ToLong());
}

// The sheet events in order, from the model's own calls and from the user's clicks.
TEST_F(ExcelHost, SheetEventsComeFromTheModelAndFromTheUsersClicks) {
  com::Object app = com::CreateObject("Excel.Application");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object user = app.Get("KitraUserActions").ToObject();
  com::Object bars = app.Get("CommandBars").ToObject();
  auto sink = Follow(app, Host::Excel);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> events;
  } cases[] = {
      {"a sheet activated", [&] { wb.Get("Worksheets", 2).ToObject().Call("Activate"); },
       {"SheetDeactivate(Sheet1)", "SheetActivate(Sheet2)"}},
      {"the active sheet again", [&] { wb.Get("Worksheets", 2).ToObject().Call("Activate"); }, {}},
      {"a range selected", [&] { app.Get("Range", "B2:C3").ToObject().Call("Select"); },
       {"SheetSelectionChange(Sheet2,$B$2:$C$3)"}},
      {"the same selection again", [&] { app.Get("Range", "B2:C3").ToObject().Call("Select"); }, {}},
      {"a click on a cell", [&] { user.Call("Select", "Book1", "D4"); }, {"SheetSelectionChange(Sheet2,$D$4)"}},
      {"a right-click inside the selection", [&] { EXPECT_FALSE(user.Call("RightClick", "Book1", "D4").ToBool()); },
       {"SheetBeforeRightClick(Sheet2,$D$4,False)"}},
      {"a right-click elsewhere selects first", [&] { user.Call("RightClick", "Book1", "A1"); },
       {"SheetSelectionChange(Sheet2,$A$1)", "SheetBeforeRightClick(Sheet2,$A$1,False)"}},
      {"a double-click", [&] { EXPECT_FALSE(user.Call("DoubleClick", "Book1", "E5").ToBool()); },
       {"SheetSelectionChange(Sheet2,$E$5)", "SheetBeforeDoubleClick(Sheet2,$E$5,False)"}},
      {"nothing while events are off",
       [&] {
         app.Let("EnableEvents", false);
         wb.Get("Worksheets", 1).ToObject().Call("Activate");
         user.Call("DoubleClick", "Book1", "B7");
         app.Let("EnableEvents", true);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sink->log.clear();
    c.act();
    EXPECT_EQ(c.events, sink->log);
  }
  // the double-click went on into the cell: editing disables Sort Ascending and Zoom
  for (int id : {210, 1733})
    EXPECT_FALSE(bars.Call("FindControl", com::Variant::Missing(), id).ToObject().Get("Enabled").ToBool()) << id;
  user.Call("LeaveCellEditMode");
  EXPECT_TRUE(bars.Call("FindControl", com::Variant::Missing(), 210).ToObject().Get("Enabled").ToBool());
  // a handler's Cancel keeps the host out of the cell; the click still selected it
  sink->actions["SheetBeforeDoubleClick"] = [](com::Args& a) { a[2] = true; };
  EXPECT_TRUE(user.Call("DoubleClick", "Book1", "$C$9").ToBool());
  EXPECT_TRUE(bars.Call("FindControl", com::Variant::Missing(), 210).ToObject().Get("Enabled").ToBool());
  EXPECT_EQ("$C$9", app.Get("ActiveCell").ToObject().Get("Address").ToString());
}

TEST_F(ExcelHost, SaveAsAndCloseTakeExcelsArgumentsAndAlertsOffClosesWithoutSaving) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Excel.Application");
  com::Object books = app.Get("Workbooks").ToObject();
  com::Object wb = books.Call("Add").ToObject();
  EXPECT_FALSE(wb.Get("IsInplace").ToBool());
  app.Get("KitraUserActions").ToObject().Call("EditInPlace", "Book1");
  EXPECT_TRUE(wb.Get("IsInplace").ToBool());
  app.Get("Range", "A1").ToObject().Let("Value", "first");
  wb.Call("SaveAs", Named("Filename", "C:\\Work\\Kept.xls"), Named("FileFormat", 56), Named("AccessMode", 1));
  EXPECT_EQ("Kept.xls", wb.Get("Name").ToString());
  struct Case {
    const char* what;
    bool alerts;
    std::vector<com::Arg> args;
    const char* expected;  // A1 of the file afterwards
  } cases[] = {
      {"alerts off, no argument: closed unsaved", false, {}, "first"},
      {"SaveChanges False", true, {com::Arg(false)}, "first"},
      {"SaveChanges True", true, {com::Arg(true)}, "third"},
  };
  const char* values[] = {"second", "second", "third"};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    com::Object book = books.Call("Open", "C:\\Work\\Kept.xls").ToObject();
    app.Get("Range", "A1").ToObject().Let("Value", values[i++]);
    app.Let("DisplayAlerts", c.alerts);
    com::Invoke(book, "Close", com::DISPATCH_METHOD, c.args);
    EXPECT_EQ(0, books.Get("Count").ToLong());
    EXPECT_EQ(c.expected, books.Call("Open", "C:\\Work\\Kept.xls").ToObject().Get("Worksheets", 1).ToObject()
                              .Get("Range", "A1").ToObject().Get("Value").ToString());
    books.Call("Close");
  }
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
  // Close(True, Filename) of a changed workbook saves it under that name
  com::Object book = books.Call("Open", "C:\\Work\\Kept.xls").ToObject();
  app.Get("Range", "A2").ToObject().Let("Value", 2);
  book.Call("Close", true, "C:\\Work\\Copy.xls");
  EXPECT_EQ(2, books.Call("Open", "C:\\Work\\Copy.xls").ToObject().Get("Worksheets", 1).ToObject()
                   .Get("Range", "A2").ToObject().Get("Value").ToLong());
}

TEST_F(ExcelHost, GetSaveAsFilenameAsksThroughTheFileDialogAndOnlyWordCanBeActivated) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Excel.Application");
  ui::automation::ScriptDialogs(true);
  ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().SetText("txtFileName", "Picked.xls").Press("cmdOK"));
  EXPECT_EQ("C:\\Work\\Picked.xls",
            app.Call("GetSaveAsFilename", "C:\\Work\\Proposal.xls", "Workbooks (*.xls), *.xls, All Files (*.*), *.*").ToString());
  com::Variant cancelled = app.Call("GetSaveAsFilename", "C:\\Work\\Proposal.xls");
  EXPECT_EQ(com::vbBoolean, cancelled.Type());
  EXPECT_FALSE(cancelled.ToBool());
  auto dialogs = ui::automation::ReadDialogTranscript();
  ASSERT_EQ(2u, dialogs.size());
  EXPECT_EQ("answered", dialogs[0].outcome);
  EXPECT_EQ("Save As", dialogs[0].caption);
  EXPECT_EQ("unanswered", dialogs[1].outcome);
  ui::automation::ScriptDialogs(false);

  EXPECT_EQ(1004, ErrorOf([&] { app.Call("ActivateMicrosoftApp", 4); }));
  EXPECT_TRUE(Pids(Host::Word).empty());
  app.Call("ActivateMicrosoftApp", 1);
  ASSERT_TRUE(WaitForHostCount(Host::Word, 1));
  // a running Word is shown, not started again
  com::Object word = com::CreateObject("Word.Application");
  ASSERT_TRUE(WaitForHostCount(Host::Word, 2));
  app.Call("ActivateMicrosoftApp", 1);
  EXPECT_EQ(2u, Pids(Host::Word).size());
}

}  // namespace
