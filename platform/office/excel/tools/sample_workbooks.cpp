// Writes the sample Excel templates of the sample installation:
//
//   kitra-sample-workbooks [DRIVE_C]     (default: the source tree's sample/drive_c)
//
// The practice-aid audit program (AP210, "Receivables Lead Sheet"): sign-off, check-off and
// reference-link cell styles, the names "PCs" (two areas) and "Checkoff", work-paper reference
// cells, the sheets "Information", "KZMHOLC" and "Customize" and the product's properties. The
// others are plain work papers. Every template is built through the workbook's objects, as a macro
// would build it, so the files are what the host itself writes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include <libxml/tree.h>

#include "office/document_file.h"
#include "office/excel/objects.h"
#include "office/excel/odf_spreadsheet.h"

namespace {

namespace xl = office::excel;
using com::Object;
using com::Variant;

struct Template {
  const char* folder;  // under "Program Files\KZM"
  const char* file;
  const char* title;
  const char* product;  // the product's folder
  int year;
  bool auditProgram;
};

const Template kTemplates[] = {
    {"YarbelAudit/2006", "AP110.xlt", "Materiality Worksheet", "YarbelAudit", 2006, false},
    {"YarbelAudit/2007", "AP110.xlt", "Materiality Worksheet", "YarbelAudit", 2007, false},
    {"YarbelAudit/2006", "AP210.xlt", "Receivables Lead Sheet", "YarbelAudit", 2006, true},
    {"YarbelAudit/2007", "AP210.xlt", "Receivables Lead Sheet", "YarbelAudit", 2007, true},
    {"YarbelCompile/2007", "CR200.xlt", "Analytical Procedures", "YarbelCompile", 2007, false},
    {"YarbelTax/2007", "TX110.xlt", "Tax Projection", "YarbelTax", 2007, false},
    {"VelmoraEngage/2006", "EL300.xlt", "Client Acceptance Form", "VelmoraEngage", 2006, false},
    {"VelmoraEngage/2007", "EL300.xlt", "Client Acceptance Form", "VelmoraEngage", 2007, false},
};

// A workbook and the objects a macro would use on it.
struct Book {
  std::shared_ptr<xl::BookObjects> objects = std::make_shared<xl::BookObjects>();
  std::shared_ptr<com::DispatchBase> impl = std::make_shared<com::DispatchBase>("Workbook");
  Object wb{impl};
  Book() {
    objects->workbook = impl;
    xl::AddWorkbookMembers(*impl, objects);
  }
  Object Sheet(const char* name) { return wb.Get("Worksheets", name).ToObject(); }
  Object Range(const char* sheet, const char* address) { return Sheet(sheet).Get("Range", address).ToObject(); }
  void Put(const char* sheet, const char* address, const Variant& value) { Range(sheet, address).Let("Value", value); }
  void Formula(const char* sheet, const char* address, const char* formula) {
    Range(sheet, address).Let("Formula", formula);
  }
};

// The heading every work paper has: title, client and period from the engagement, preparer.
void Heading(Book& b, const char* sheet, const Template& t) {
  b.Put(sheet, "A1", std::string(t.title));
  b.Range(sheet, "A1").Get("Font").ToObject().Let("Bold", true);
  b.Range(sheet, "A1").Get("Font").ToObject().Let("Size", 14);
  b.Put(sheet, "A2", "Client:");
  b.Formula(sheet, "B2", "=KZM_GetClientName()");
  b.Put(sheet, "A3", "Period ended:");
  b.Formula(sheet, "B3", "=KZM_GetBalanceSheetDate()");
  b.Put(sheet, "D2", "Prepared by:");
  b.Put(sheet, "D3", "Reviewed by:");
  b.Range(sheet, "A1").Let("ColumnWidth", 14);
  b.Range(sheet, "B1").Let("ColumnWidth", 44);
}

void PlainWorkPaper(Book& b, const Template& t) {
  const char* s = "Sheet1";
  b.objects->book().addSheet(s);
  Heading(b, s, t);
  b.Put(s, "A5", "Item");
  b.Put(s, "B5", "Description");
  b.Put(s, "C5", "Amount");
  for (const char* c : {"A5", "B5", "C5"}) b.Range(s, c).Get("Font").ToObject().Let("Bold", true);
  const char* items[] = {"Total assets", "Total revenue", "Income before taxes"};
  const double amounts[] = {1250000, 3400000, 215000};
  for (int i = 0; i < 3; ++i) {
    std::string row = std::to_string(6 + i);
    b.Put(s, ("A" + row).c_str(), std::to_string(i + 1));
    b.Put(s, ("B" + row).c_str(), std::string(items[i]));
    b.Put(s, ("C" + row).c_str(), amounts[i]);
  }
  b.Put(s, "B10", "Total");
  b.Formula(s, "C10", "=SUM(C6:C8)");
  b.Put(s, "B11", "Rate applied");
  b.Put(s, "C11", 0.02);
  b.Put(s, "B12", "Result");
  b.Formula(s, "C12", "=C10*C11");
  b.Range(s, "B10:C12").Get("Font").ToObject().Let("Bold", true);
  b.Range(s, "C6:C12").Let("NumberFormat", "#,##0");
  b.Range(s, "C11").Let("NumberFormat", "0.0%");
}

// The practice-aid audit program: steps with sign-off, check-off and work-paper reference columns,
// practical considerations, and the practice aid's own sheets.
void AuditProgram(Book& b, const Template& t) {
  xl::Book& book = b.objects->book();
  const char* s = "Audit Program";
  book.addSheet(s);
  book.addSheet("Customize");
  book.addSheet("Information");
  book.addSheet("KZMHOLC");
  Object styles = b.wb.Get("Styles").ToObject();
  Object signoff = styles.Call("Add", "Signoff").ToObject();
  signoff.Let("HorizontalAlignment", xl::xlCenter);
  signoff.Let("Locked", false);
  Object checkoff = styles.Call("Add", "Checkoff").ToObject();
  checkoff.Get("Font").ToObject().Let("Name", "Wingdings");
  checkoff.Get("Font").ToObject().Let("Size", 12);
  checkoff.Let("HorizontalAlignment", xl::xlCenter);
  checkoff.Let("Locked", false);
  const char* links[] = {"KZMRef_AICPA_PS_AU_150_NVQSEP_au150", "KZMRef_AICPA_SOP_12_3",
                         "KZMRef_AICPA_Guide_ABC-DEF-9"};
  for (const char* l : links) styles.Call("Add", l).ToObject().Get("Font").ToObject().Let("Bold", true);
  // ="" so that a reference cell shows its own text after it
  b.wb.Get("Names").ToObject().Call("Add", "KZMWPREF", "=\"\"");

  Heading(b, s, t);
  b.Range(s, "C1").Let("ColumnWidth", 10);
  b.Range(s, "D1").Let("ColumnWidth", 10);
  b.Range(s, "E1").Let("ColumnWidth", 12);
  const char* heads[] = {"Step", "Procedure", "Done by", "Checked", "W/P Ref."};
  const char* cols[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i) {
    std::string a = std::string(cols[i]) + "5";
    b.Put(s, a.c_str(), std::string(heads[i]));
    b.Range(s, a.c_str()).Get("Font").ToObject().Let("Bold", true);
  }
  struct Step {
    const char* text;
    const char* ref;   // work-paper reference
    const char* link;  // reference-link style of the step's guidance, or null
  } steps[] = {
      {"Agree the receivables lead sheet to the general ledger.", "B-1", links[0]},
      {"Practical consideration: confirm balances of related parties separately.", nullptr, nullptr},
      {"Send positive confirmations for the selected balances.", "B-2", links[1]},
      {"Perform alternative procedures for unanswered confirmations.", "B-3", nullptr},
      {"Test the allowance for doubtful accounts.", "B-4", links[2]},
      {"Practical consideration: consider subsequent receipts as evidence.", nullptr, nullptr},
      {"Conclude on the fair presentation of receivables.", "B-5", nullptr},
  };
  int row = 6;
  std::vector<int> pcRows;
  for (const Step& st : steps) {
    std::string r = std::to_string(row);
    b.Put(s, ("B" + r).c_str(), std::string(st.text));
    if (!st.ref) {
      pcRows.push_back(row);
    } else {
      b.Put(s, ("A" + r).c_str(), std::to_string(row - 5 - static_cast<int>(pcRows.size())));
      b.Range(s, ("C" + r).c_str()).Let("Style", "Signoff");
      b.Range(s, ("D" + r).c_str()).Let("Style", "Checkoff");
      b.Formula(s, ("E" + r).c_str(), (std::string("=KZMWPREF&\"") + st.ref + "\"").c_str());
      if (st.link) b.Range(s, ("B" + r).c_str()).Let("Style", st.link);
    }
    ++row;
  }
  std::string pcs = "='Audit Program'!$A$" + std::to_string(pcRows[0]) + ":$E$" + std::to_string(pcRows[0]) +
                    ",'Audit Program'!$A$" + std::to_string(pcRows[1]) + ":$E$" + std::to_string(pcRows[1]);
  Object names = b.wb.Get("Names").ToObject();
  names.Call("Add", "PCs", pcs);
  names.Call("Add", "Checkoff", "='Audit Program'!$D$6:$D$" + std::to_string(row - 1));
  b.Put(s, ("B" + std::to_string(row + 1)).c_str(), "Conclusion:");
  b.Range(s, ("C" + std::to_string(row + 1)).c_str()).Let("Style", "Signoff");

  const char* c = "Customize";
  b.Put(c, "A1", "Customize this audit program");
  b.Put(c, "A3", "Firm name:");
  b.Put(c, "A5", "Steps to add:");
  b.Put(c, "C13", "Client location:");
  b.Put(c, "D13", "Main office");
  const char* info = "Information";
  const char* fields[][2] = {{"Product", t.product},     {"Template", t.file},  {"Title", t.title},
                             {"Version", nullptr},       {"Menu type", "AP"}};
  for (int i = 0; i < 5; ++i) {
    std::string r = std::to_string(i + 1);
    b.Put(info, ("A" + r).c_str(), std::string(fields[i][0]));
    b.Put(info, ("B" + r).c_str(), fields[i][1] ? std::string(fields[i][1]) : std::to_string(t.year));
  }
  b.Sheet(info).Let("Visible", xl::xlSheetHidden);
  b.Put("KZMHOLC", "A1", "Work-paper builder data");
  b.Sheet("KZMHOLC").Let("Visible", xl::xlSheetHidden);
  b.Sheet(s).Call("Activate");
}

// The workbook's own functions that show the engagement's client and date from its properties.
const std::pair<const char*, const char*> kFieldMacros[] = {{"KZM_GetClientName", "KZM_Template_Client_Name"},
                                                            {"KZM_GetBalanceSheetDate", "KZM_Template_Engagement_Date"}};

void AddFieldMacros(office::DocumentFile& file) {
  xmlNsPtr kz = file.Ns(office::ns::kKitra);
  xmlNodePtr macros = xmlNewDocNode(file.Doc(), kz, BAD_CAST "macros", nullptr);
  for (const auto& [name, property] : kFieldMacros) {
    xmlNodePtr e = xmlNewDocNode(file.Doc(), kz, BAD_CAST "macro", nullptr);
    xmlSetProp(e, BAD_CAST "name", BAD_CAST name);
    xmlSetProp(e, BAD_CAST "property", BAD_CAST property);
    xmlAddChild(macros, e);
  }
  xmlAddChild(file.Root(), macros);
}

std::string Build(const Template& t) {
  Book b;
  // a new template's properties are empty: its fields show nothing
  b.objects->book().userFunction = [](const std::string&, const std::vector<xl::Value>&, xl::Value* out) {
    *out = xl::Value::Str("");
    return true;
  };
  if (t.auditProgram) AuditProgram(b, t);
  else PlainWorkPaper(b, t);
  auto file = office::DocumentFile::New(office::DocumentKind::SpreadsheetTemplate);
  xl::WriteSpreadsheet(b.objects->book(), *file);
  AddFieldMacros(*file);
  office::Metadata& m = file->meta();
  m.SetBuiltIn(office::builtin::Title, std::string(t.title));
  m.SetBuiltIn(office::builtin::Company, "KZM");
  auto text = [&](const char* name, const std::string& value) {
    m.SetCustom(name, office::PropertyType::String, value);
  };
  std::string year = std::to_string(t.year);
  std::string id = std::string(t.file).substr(0, std::string(t.file).find('.'));
  text("KZM_Product_Code", t.auditProgram ? "VRAX" : "YRB");
  text("KZM_Template_Version", year);
  text("KZM_Template_ID", id);
  text("KZM_Template_Title", t.title);
  text("KZM_Template_File", t.file);
  text("KZM_Book_Acronym", t.product);
  text("KZM_Book_Name", std::string(t.product) + " " + year);
  text("KZM_Company_Acronym", "KZM");
  if (t.auditProgram) {
    text("KZM_Template_Type", "AP");
    text("KZM_Template_Menu_Type", "AP");
    text("KZM_Template_Accepted", "false");
    text("KZM_Template_PrintPC", "False");
  }
  return file->Serialize();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path root = argc > 1 ? argv[1] : KITRA_SOURCE_DIR "/sample/drive_c";
  int failures = 0;
  for (const Template& t : kTemplates) {
    std::filesystem::path to = root / "Program Files" / "KZM" / t.folder / t.file;
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << Build(t);
    if (!out.flush()) {
      std::cerr << "kitra-sample-workbooks: cannot write " << to << "\n";
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
