// The other way round: a workbook the Excel host saved, opened and saved again by LibreOffice as
// flat ODF, opens in a fresh Excel host with its values, formulas, number formats, names, named
// cell styles and custom properties.
#include <gtest/gtest.h>


#include "host_machine.h"
#include "office/host.h"
#include "testing/libreoffice.h"
#include "win/files.h"

namespace {

using office_test::HostMachine;
using ExcelThroughLibreOffice = HostMachine;

com::Object Cell(const com::Object& wb, const char* sheet, const char* address) {
  return wb.Get("Worksheets", sheet).ToObject().Get("Range", address).ToObject();
}

// Number formats of the suite's kinds, each with the text it shows.
struct Formatted {
  const char* address;
  com::Variant value;
  const char* code;
  const char* text;
};
const Formatted kFormats[] = {
    {"D1", com::Variant(1234.5), "#,##0.00", "1,234.50"},
    {"D2", com::Variant(com::Date{46371}), "mm/dd/yy", "12/15/26"},
    {"D3", com::Variant(0.25), "0%", "25%"},
    {"D4", com::Variant("007"), "@", "007"},
    {"D5", com::Variant(-5), "0.0;(0.0)", "(5.0)"},
    {"D6", com::Variant(com::Date{46371}), "d-mmm-yy", "15-Dec-26"},
    {"D7", com::Variant(com::Date{46371.5625}), "h:mm AM/PM", "1:30 PM"},
};

void SetFormats(const com::Object& wb) {
  for (const auto& f : kFormats) {
    Cell(wb, "Information", f.address).Let("NumberFormat", f.code);
    Cell(wb, "Information", f.address).Let("Value", f.value);
  }
}

TEST_F(ExcelThroughLibreOffice, AWorkbookSavedAgainByLibreOfficeOpensWithItsValuesFormulasNamesAndStyles) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object wb = app.Get("Workbooks").ToObject().Call("Add").ToObject();
    wb.Get("Worksheets", 1).ToObject().Let("Name", "Information");
    Cell(wb, "Information", "A1").Let("Value", "Ridgeway Partners");
    Cell(wb, "Information", "B2").Let("Value", 40);
    Cell(wb, "Information", "B3").Let("Formula", "=B2*2+1");
    Cell(wb, "Information", "B4").Let("Formula", "=SUM(B2:B3)");
    SetFormats(wb);
    wb.Get("Styles").ToObject().Call("Add", "KZMRefLink");
    Cell(wb, "Information", "C1").Let("Style", "KZMRefLink");
    wb.Get("Names").ToObject().Call("Add", "Checkoff", "=Information!$C$1:$C$4");
    wb.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Template_Client_Name", false, 4L,
                                                       "Ridgeway Partners");
    wb.Call("SaveAs", "C:\\peer\\Book.xls", 56L);
    wb.Call("Close", false);
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Excel, 0));

  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.SaveAgain(m.prefix().host("C:\\peer\\Book.xls"), "fods", m.prefix().host("C:\\peer\\Back.xls")))
      << lo.LastOutput();

  com::Object app = com::CreateObject("Excel.Application");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Open", "C:\\peer\\Back.xls").ToObject();
  EXPECT_EQ("Ridgeway Partners", Cell(wb, "Information", "A1").Get("Value").ToString());
  EXPECT_EQ(40, Cell(wb, "Information", "B2").Get("Value").ToLong());
  EXPECT_EQ("=B2*2+1", Cell(wb, "Information", "B3").Get("Formula").ToString());
  EXPECT_EQ(81, Cell(wb, "Information", "B3").Get("Value").ToLong());
  EXPECT_EQ("=SUM(B2:B3)", Cell(wb, "Information", "B4").Get("Formula").ToString());
  EXPECT_EQ(121, Cell(wb, "Information", "B4").Get("Value").ToLong());
  for (const auto& f : kFormats) {
    EXPECT_EQ(f.code, Cell(wb, "Information", f.address).Get("NumberFormat").ToString()) << f.address;
    EXPECT_EQ(f.text, Cell(wb, "Information", f.address).Get("Text").ToString()) << f.address;
  }
  EXPECT_EQ("KZMRefLink", Cell(wb, "Information", "C1").Get("Style").ToObject().Get("Name").ToString());
  EXPECT_EQ("=Information!$C$1:$C$4", wb.Get("Names", "Checkoff").ToObject().Get("RefersTo").ToString());
  EXPECT_EQ("Ridgeway Partners", wb.Get("CustomDocumentProperties")
                                     .ToObject()
                                     .Call("Item", "KZM_Template_Client_Name")
                                     .ToObject()
                                     .Get("Value")
                                     .ToString());
  wb.Call("Close", false);
  app.Call("Quit");
}

}  // namespace
