// The Excel model in the installed host: a client drives "Excel.Application" across processes,
// saves a workbook made from a template and a fresh host reads it back unchanged.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "testing/error_of.h"
#include "win/files.h"

namespace {

using office::Host;
using namespace office_test;
using testing_support::ErrorOf;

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

}  // namespace
