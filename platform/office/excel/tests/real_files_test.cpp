// Workbooks as other programs write them (tests/data/real-files, made by make.sh there: documents
// written for the test, saved by LibreOffice as Office Open XML workbooks and converted back to flat
// ODF): the host computes what the file's program computed, keeps what it cannot compute, and its
// Open + SaveAs keeps whatever the file holds; LibreOffice shows the saved copy as it showed the
// original.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "office/document_file.h"
#include "com/dispatch.h"
#include "com/variant.h"
#include "host_machine.h"
#include "office/excel/formula.h"
#include "office/excel/objects.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/libreoffice.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;
namespace xl = office::excel;

const char* kFiles[] = {"names", "functions", "keep", "keep-direct"};

fs::path Data(const std::string& stem) { return fs::path(KITRA_EXCEL_DATA) / "real-files" / (stem + ".fods"); }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Is(xmlNodePtr n, const char* ns, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns) &&
         xmlStrEqual(n->name, BAD_CAST name);
}
std::string Get(xmlNodePtr n, const char* ns, const char* name) {
  xmlChar* v = xmlGetNsProp(n, BAD_CAST name, BAD_CAST ns);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}
std::string Content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}
const char* kTable = office::ns::kTable;
const char* kOffice = office::ns::kOffice;
const char* kText = office::ns::kText;
const char* kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// One cell of a file as a reader sees it.
struct FileCell {
  std::string formula, type, value, shown, style, extras;
  bool operator==(const FileCell&) const = default;
};
std::ostream& operator<<(std::ostream& o, const FileCell& c) {
  return o << "{formula " << c.formula << ", " << c.type << " " << c.value << ", shown '" << c.shown << "', style "
           << c.style << ", " << c.extras << "}";
}
using Key = std::tuple<std::string, int, int>;  // sheet, row, column

// The properties of the automatic styles by name, as text.
std::map<std::string, std::string> StyleProperties(xmlNodePtr root) {
  std::map<std::string, std::string> out;
  for (xmlNodePtr part = root->children; part; part = part->next) {
    if (!Is(part, kOffice, "automatic-styles") && !Is(part, kOffice, "styles")) continue;
    for (xmlNodePtr s = part->children; s; s = s->next) {
      if (s->type != XML_ELEMENT_NODE || !xmlStrEqual(s->name, BAD_CAST "style")) continue;
      std::string props;
      for (xmlNodePtr p = s->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        props += std::string(reinterpret_cast<const char*>(p->name)) + "[";
        std::set<std::string> attrs;
        for (xmlAttrPtr a = p->properties; a; a = a->next) {
          attrs.insert(std::string(reinterpret_cast<const char*>(a->name)) + "=" + Get(p, reinterpret_cast<const char*>(a->ns->href), reinterpret_cast<const char*>(a->name)));
        }
        for (const auto& a : attrs) props += a + " ";
        props += "]";
      }
      std::string parent = Get(s, office::ns::kStyle, "parent-style-name");
      out[Get(s, office::ns::kStyle, "name")] = props + (parent.empty() || parent == "Default" ? "" : " parent " + parent);
    }
  }
  return out;
}

// Every cell of a flat spreadsheet with content, a formula or a style of its own.
std::map<Key, FileCell> Cells(const std::string& xml) {
  std::map<Key, FileCell> out;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "f.fods", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return out;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  auto styles = StyleProperties(root);
  xmlNodePtr body = nullptr, sheet = nullptr;
  for (xmlNodePtr c = root->children; c; c = c->next) if (Is(c, kOffice, "body")) body = c;
  for (xmlNodePtr c = body ? body->children : nullptr; c; c = c->next) if (Is(c, kOffice, "spreadsheet")) sheet = c;
  for (xmlNodePtr t = sheet ? sheet->children : nullptr; t; t = t->next) {
    if (!Is(t, kTable, "table")) continue;
    std::string name = Get(t, kTable, "name");
    int row = 1;
    // the columns' cell styles, for cells without one of their own
    std::vector<std::string> columnStyles;
    std::function<void(xmlNodePtr)> columns = [&](xmlNodePtr parent) {
      for (xmlNodePtr k = parent->children; k; k = k->next) {
        if (Is(k, kTable, "table-column")) {
          int n = std::max(1, std::atoi(Get(k, kTable, "number-columns-repeated").c_str()));
          for (int i = 0; i < n && columnStyles.size() < 1024; ++i) columnStyles.push_back(Get(k, kTable, "default-cell-style-name"));
        } else if (Is(k, kTable, "table-columns") || Is(k, kTable, "table-header-columns") || Is(k, kTable, "table-column-group")) {
          columns(k);
        }
      }
    };
    columns(t);
    std::function<void(xmlNodePtr)> rows = [&](xmlNodePtr parent) {
      for (xmlNodePtr r = parent->children; r; r = r->next) {
        if (Is(r, kTable, "table-header-rows") || Is(r, kTable, "table-row-group") || Is(r, kTable, "table-rows")) {
          rows(r);
          continue;
        }
        if (!Is(r, kTable, "table-row")) continue;
        int rr = std::max(1, std::atoi(Get(r, kTable, "number-rows-repeated").c_str()));
        int col = 1;
        for (xmlNodePtr c = r->children; c; c = c->next) {
          if (!Is(c, kTable, "table-cell") && !Is(c, kTable, "covered-table-cell")) continue;
          int cc = std::max(1, std::atoi(Get(c, kTable, "number-columns-repeated").c_str()));
          FileCell f;
          f.formula = Get(c, kTable, "formula");
          f.type = Get(c, kCalcExt, "value-type") == "error" ? "error" : Get(c, kOffice, "value-type");
          f.value = Get(c, kOffice, "value") + Get(c, kOffice, "date-value") + Get(c, kOffice, "boolean-value") +
                    Get(c, kOffice, "time-value");
          std::string st = Get(c, kTable, "style-name");
          if (st.empty() && col <= static_cast<int>(columnStyles.size())) st = columnStyles[static_cast<std::size_t>(col - 1)];
          auto it = styles.find(st);
          f.style = it == styles.end() ? "" : it->second;
          for (xmlNodePtr k = c->children; k; k = k->next) {
            if (Is(k, kText, "p")) f.shown += (f.shown.empty() ? "" : "\n") + Content(k);
            else if (k->type == XML_ELEMENT_NODE) f.extras += std::string(reinterpret_cast<const char*>(k->name)) + ":" + Content(k) + " ";
          }
          for (const char* a : {"content-validation-name", "number-columns-spanned", "number-rows-spanned"})
            if (!Get(c, kTable, a).empty()) f.extras += std::string(a) + "=" + Get(c, kTable, a) + " ";
          for (xmlNodePtr k = c->children; k; k = k->next)
            for (xmlNodePtr a = k->children; a; a = a->next)
              if (a->type == XML_ELEMENT_NODE && xmlStrEqual(a->name, BAD_CAST "a"))
                f.extras += "link=" + Get(a, office::ns::kXlink, "href") + " ";
          bool any = !f.formula.empty() || !f.type.empty() || !f.style.empty() || !f.extras.empty();
          if (any && rr * cc <= 64)
            for (int i = 0; i < rr; ++i)
              for (int j = 0; j < cc; ++j) out[{name, row + i, col + j}] = f;
          col += cc;
        }
        row += rr;
      }
    };
    rows(t);
  }
  xmlFreeDoc(doc);
  return out;
}

// The elements (by name) of the body that the host does not write from its model, and the
// attributes of the tables and the names, counted.
std::map<std::string, int> Kept(const std::string& xml) {
  std::map<std::string, int> out;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "f.fods", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return out;
  static const std::set<std::string> model = {"table-row", "table-cell", "covered-table-cell", "table-column", "p", "s",
                                              "table-columns", "table-rows", "table-header-columns"};
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      std::string name = std::string(c->ns && c->ns->prefix ? reinterpret_cast<const char*>(c->ns->prefix) : "") + ":" +
                         reinterpret_cast<const char*>(c->name);
      bool emptyList = Is(c, kTable, "named-expressions") && !xmlFirstElementChild(c);
      if (!model.count(reinterpret_cast<const char*>(c->name)) && !emptyList) ++out[name];
      if (Is(c, kTable, "table") || Is(c, kTable, "named-range") || Is(c, kTable, "named-expression")) {
        for (xmlAttrPtr a = c->properties; a; a = a->next) {
          std::string an = reinterpret_cast<const char*>(a->name);
          const char* href = reinterpret_cast<const char*>(a->ns->href);
          if (an == "style-name" || an == "base-cell-address" || std::string(href) == office::ns::kKitra) continue;
          std::string v = Get(c, href, an.c_str());
          if (an == "expression" && v.rfind("of:=", 0) == 0) v = v.substr(4);  // the same formula
          ++out[name + "@" + an + "=" + v];
        }
      }
      walk(c);
    }
  };
  for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
    if (Is(c, kOffice, "body")) walk(c);
  xmlFreeDoc(doc);
  return out;
}

struct Opened {
  std::unique_ptr<office::DocumentFile> file;
  std::shared_ptr<xl::Book> book;
};
Opened Open(const std::string& stem) {
  Opened o;
  o.file = office::DocumentFile::Parse(Slurp(Data(stem)), office::Host::Excel, stem + ".xls", xl::NewBookReader());
  o.book = xl::TakeReadBook(*o.file);
  return o;
}
std::string SaveAs(Opened& o) {
  xl::WriteSpreadsheet(*o.book, *o.file);
  return o.file->Serialize();
}

// The host's value as the file's program wrote it.
FileCell AsFile(const xl::Value& v) {
  FileCell f;
  switch (v.kind) {
    case xl::Value::Number:
    case xl::Value::Boolean: f.type = "float"; f.value = std::to_string(v.number); break;
    case xl::Value::Text: f.type = "string"; f.shown = v.text; break;
    case xl::Value::Error: f.type = "error"; f.shown = xl::ErrorText(static_cast<int>(v.number)); break;
    default: f.type = v.kind == xl::Value::Date ? "date" : "empty"; break;
  }
  return f;
}

// A file's value of a number type as a number: dates as serials, times as fractions of a day.
bool FileNumber(const FileCell& cell, double* out) {
  if (cell.type == "float" || cell.type == "percentage" || cell.type == "currency") {
    *out = std::strtod(cell.value.c_str(), nullptr);
  } else if (cell.type == "boolean") {
    *out = cell.value == "true";
  } else if (cell.type == "date") {  // 2024-01-31 or 2024-01-31T12:00:00
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    std::sscanf(cell.value.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &h, &mi, &s);
    *out = com::Date::FromParts(y, m, d).serial + (h * 3600 + mi * 60 + s) / 86400;
  } else if (cell.type == "time") {  // PT12H30M00S
    int h = 0, mi = 0;
    double s = 0;
    std::sscanf(cell.value.c_str(), "PT%dH%dM%lfS", &h, &mi, &s);
    *out = (h * 3600 + mi * 60 + s) / 86400;
  } else {
    return false;
  }
  return true;
}

// Each formula's value of the host against the value the file carries (booleans as 1 and 0, as
// the Office Open XML files have them).
void ExpectTheFilesValues(const char* stem, const xl::Book& book) {
  int formulas = 0;
  for (const auto& [key, cell] : Cells(Slurp(Data(stem)))) {
    if (cell.formula.empty()) continue;
    ++formulas;
    const auto& [sheet, r, c] = key;
    const xl::Sheet* s = book.sheetByName(sheet);
    ASSERT_TRUE(s);
    const xl::Cell* hc = s->cell(r, c);
    ASSERT_TRUE(hc && hc->formula) << sheet << " " << r << "," << c;
    FileCell want = AsFile(hc->value);
    std::string at = sheet + "!" + xl::ColumnLetters(c) + std::to_string(r) + " " + cell.formula;
    double file = 0;
    if (FileNumber(cell, &file)) {
      EXPECT_TRUE(want.type == "float" || want.type == "date") << at << ": " << want;
      EXPECT_NEAR(file, hc->value.number, 1e-9 * std::max(1.0, std::fabs(file))) << at;
    } else {
      // LibreOffice writes a formula's empty text without a value type
      EXPECT_EQ(cell.type.empty() ? "string" : cell.type, want.type) << at;
      EXPECT_EQ(cell.shown, want.shown) << at;
    }
  }
  EXPECT_GT(formulas, 0);
}

// Every formula computes what the file's program computed, those the host does not know included:
// they keep the file's value.
TEST(RealFiles, FormulasGiveTheValuesTheFilesProgramGave) {
  for (const char* stem : kFiles) {
    SCOPED_TRACE(stem);
    Opened o = Open(stem);
    ASSERT_TRUE(o.book);
    ExpectTheFilesValues(stem, *o.book);
  }
}

// The worksheet functions of a workbook written for the test, each with ordinary arguments and its
// edge cases: the host computes every formula itself (none keeps the file's value) and gets what
// LibreOffice got.
TEST(RealFiles, TheHostComputesEveryWorksheetFunctionAsTheFilesProgramDid) {
  Opened o = Open("worksheet-functions");
  ASSERT_TRUE(o.book);
  const xl::Value unset = xl::Value::Str("not computed");
  for (auto& s : o.book->sheets)
    for (const auto& [key, cell] : s->cells())
      if (cell.formula) s->at(xl::Sheet::RowOf(key), xl::Sheet::ColOf(key)).value = unset;
  o.book->recalc();
  ExpectTheFilesValues("worksheet-functions", *o.book);
}

// Names of every kind in formulas: of values and formulas, of ranges, unions and intersections,
// the range operator between names, workbook and sheet names, and kept and written back.
TEST(RealFiles, DefinedNamesOfEveryKindAreEvaluatedAndKept) {
  Opened o = Open("names");
  xl::Sheet* dec = o.book->sheetByName("Dec");
  ASSERT_TRUE(dec);
  struct {
    int r, c;
    xl::Value v;
  } cases[] = {{4, 1, xl::Value::Num(30)},  {4, 2, xl::Value::Num(12)},   {4, 3, xl::Value::Num(9)},
               {5, 1, xl::Value::Bool(true)}, {5, 2, xl::Value::Num(4)},  {5, 3, xl::Value::Str("C")},
               {6, 1, xl::Value::Num(7)},   {6, 2, xl::Value::Num(2)},    {6, 3, xl::Value::Num(10)}};
  for (const auto& k : cases) EXPECT_EQ(k.v, dec->cell(k.r, k.c)->value) << k.r << "," << k.c;
  // a name the host cannot read ({1;5;10}) is kept, and the formulas using it keep their values
  EXPECT_EQ(xl::Value::Num(16), dec->cell(7, 1)->value);
  EXPECT_EQ(xl::Value::Num(17), dec->cell(7, 2)->value);
  const xl::DefinedName* thresholds = o.book->name("Thresholds", 0);
  ASSERT_TRUE(thresholds);
  EXPECT_EQ("{1;5;10}", xl::RenderFormula(*thresholds->refersTo, xl::Notation::A1, *o.book, nullptr, 1, 1));
  // Print_Area is Dec's own name
  EXPECT_TRUE(o.book->name("_xlnm.Print_Area", dec->id()));
  EXPECT_EQ("SUM(rectangle1:rectangle2)", xl::RenderFormula(*dec->cell(4, 2)->formula, xl::Notation::A1, *o.book, dec, 4, 2));
  EXPECT_EQ("SUM(A1:C1 B1:B3)", xl::RenderFormula(*dec->cell(6, 2)->formula, xl::Notation::A1, *o.book, dec, 6, 2));
  // a sheet's name from another sheet, as Excel writes it
  auto f = xl::ParseFormula("'Dec'!Profit*2", xl::Notation::A1, *o.book, o.book->sheetByName("Other"), 1, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(xl::Value::Num(18), xl::Evaluate(*f, *o.book->sheetByName("Other"), 1, 1));
  EXPECT_EQ("Dec!Profit*2", xl::RenderFormula(*f, xl::Notation::A1, *o.book, o.book->sheetByName("Other"), 1, 1));
}

// Open + SaveAs writes back every element, attribute, name and style the host does not use, and
// every cell as the file had it.
TEST(RealFiles, WhatTheModelDoesNotUseSurvivesOpenAndSaveAs) {
  for (const char* stem : kFiles) {
    SCOPED_TRACE(stem);
    std::string original = Slurp(Data(stem));
    Opened o = Open(stem);
    std::string saved = SaveAs(o);
    EXPECT_EQ(Kept(original), Kept(saved));
    auto before = Cells(original), after = Cells(saved);
    for (const auto& [key, cell] : before) {
      const auto& [sheet, r, c] = key;
      std::string at = sheet + "!" + xl::ColumnLetters(c) + std::to_string(r);
      auto it = after.find(key);
      ASSERT_NE(it, after.end()) << at;
      FileCell a = cell, b = it->second;
      // the host writes formulas and values of its own spelling: compared by the host's reading
      a.formula = b.formula = "";
      if (a.type == "float" && b.type == "boolean") b.type = "float", b.value = b.value == "true" ? "1" : "0";
      if (a.type == "float" && b.type == "float") {
        EXPECT_NEAR(std::strtod(a.value.c_str(), nullptr), std::strtod(b.value.c_str(), nullptr), 1e-9) << at;
      }
      a.value = b.value = "";
      if (a.shown == "TRUE" || a.shown == "FALSE") b.shown = a.shown;
      EXPECT_EQ(a, b) << at;
    }
    // read again, the saved copy is the same workbook
    Opened again;
    again.file = office::DocumentFile::Parse(saved, office::Host::Excel, "again.xls", xl::NewBookReader());
    again.book = xl::TakeReadBook(*again.file);
    ASSERT_TRUE(again.book);
    EXPECT_EQ(Kept(saved), Kept(SaveAs(again)));
  }
}

// A cell whose format the user changes keeps the rest of the file's style (shading, borders);
// ClearFormats and the Normal style take the file's style away, as they take Excel's.
TEST(RealFiles, AChangedFormatKeepsTheRestOfTheFilesStyleAndClearingFormatsTakesItAway) {
  Opened o = Open("keep-direct");
  auto objects = std::make_shared<xl::BookObjects>(o.book);
  auto wb = std::make_shared<com::DispatchBase>("Workbook");
  objects->workbook = wb;
  xl::AddWorkbookMembers(*wb, objects);
  com::Object sheet = com::Object(wb).Get("Worksheets", "Keep").ToObject();
  // B2 and B3 share the file's shaded style, D4 is an empty cell of it
  sheet.Get("Range", "B2").ToObject().Get("Font").ToObject().Let("Bold", true);
  sheet.Get("Range", "B3").ToObject().Let("Style", "Normal");
  sheet.Get("Range", "D4").ToObject().Call("ClearFormats");
  auto cells = Cells(SaveAs(o));
  const FileCell& b2 = cells[Key{"Keep", 2, 2}];
  EXPECT_NE(b2.style.find("background-color=#ffcc00"), std::string::npos) << b2;
  EXPECT_NE(b2.style.find("font-weight=bold"), std::string::npos) << b2;
  const FileCell& b3 = cells[Key{"Keep", 3, 2}];
  const FileCell& d4 = cells[Key{"Keep", 4, 4}];
  EXPECT_EQ(b3.style.find("background-color"), std::string::npos) << b3;
  EXPECT_EQ(d4.style.find("background-color"), std::string::npos) << d4;
}

// The host itself: Workbooks.Open shows what the file's program computed, and SaveAs writes back
// what the file holds.
using RealFilesInTheHost = office_test::HostMachine;
TEST_F(RealFilesInTheHost, OpenShowsTheFilesValuesAndSaveAsKeepsWhatItHolds) {
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  for (const char* stem : {"functions", "keep"}) {
    ASSERT_TRUE(win::WriteFileBytes("C:\\peer\\" + std::string(stem) + ".xls", Slurp(Data(stem))));
  }
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object books = app.Get("Workbooks").ToObject();
    com::Object wb = books.Call("Open", "C:\\peer\\functions.xls").ToObject();
    auto cell = [&](const char* address) { return wb.Get("Worksheets", "Functions").ToObject().Get("Range", address).ToObject(); };
    EXPECT_EQ(com::Variant(true), cell("C1").Get("Value"));
    EXPECT_EQ("#N/A", cell("E1").Get("Text").ToString());
    EXPECT_EQ("three", cell("C4").Get("Value").ToString());
    EXPECT_EQ("Example", cell("B6").Get("Value").ToString());
    EXPECT_EQ("=HYPERLINK(\"http://www.example.com/\",\"Example\")", cell("B6").Get("Formula").ToString());
    EXPECT_EQ(32, cell("A8").Get("Value").ToLong());  // an inline array the host does not read
    wb.Call("SaveAs", "C:\\peer\\functions-saved.xls", 56L);
    wb.Call("Close", false);
    com::Object keep = books.Call("Open", "C:\\peer\\keep.xls").ToObject();
    keep.Call("SaveAs", "C:\\peer\\keep-saved.xls", 56L);
    keep.Call("Close", false);
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Excel, 0));
  for (const char* stem : {"functions", "keep"}) {
    SCOPED_TRACE(stem);
    std::string saved;
    ASSERT_TRUE(win::ReadFileBytes("C:\\peer\\" + std::string(stem) + "-saved.xls", &saved));
    EXPECT_EQ(Kept(Slurp(Data(stem))), Kept(saved));
  }
}

// LibreOffice reads the saved copy as it reads the original: the same cells, values shown,
// formulas, styles, links, notes and validations.
TEST(RealFiles, LibreOfficeShowsTheSavedCopyAsTheOriginal) {
  KITRA_REQUIRE_LIBREOFFICE();
  fs::path work = fs::temp_directory_path() / ("kitra-real-files-" + std::to_string(::getpid()));
  fs::create_directories(work / "saved");
  std::vector<std::string> originals, copies;
  for (const char* stem : kFiles) {
    Opened o = Open(stem);
    std::ofstream(work / "saved" / (std::string(stem) + ".fods"), std::ios::binary) << SaveAs(o);
    originals.push_back(Data(stem).string());
    copies.push_back((work / "saved" / (std::string(stem) + ".fods")).string());
  }
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert(originals, "fods", (work / "lo-original").string())) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(copies, "fods", (work / "lo-saved").string())) << lo.LastOutput();
  for (const char* stem : kFiles) {
    SCOPED_TRACE(stem);
    auto before = Cells(Slurp(work / "lo-original" / (std::string(stem) + ".fods")));
    auto after = Cells(Slurp(work / "lo-saved" / (std::string(stem) + ".fods")));
    ASSERT_FALSE(before.empty());
    for (const auto& [key, cell] : before) {
      const auto& [sheet, r, c] = key;
      std::string at = sheet + "!" + xl::ColumnLetters(c) + std::to_string(r);
      auto it = after.find(key);
      FileCell b = it == after.end() ? FileCell{} : it->second;
      // the host writes number formats from their codes: a currency format comes back as a number
      // format showing the same text, which LibreOffice types as a number
      if (cell.type == "currency" && b.type == "float") b.type = cell.type;
      EXPECT_EQ(cell, b) << at;
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
}

}  // namespace
