// Workbooks as other programs write them (tests/data/real-files, made by make.sh there: documents
// written for the test, a work paper as audit firms keep it among them, saved by LibreOffice as
// Office Open XML workbooks and converted back to flat ODF, two of them converted directly too):
// the host computes what the file's program computed, keeps what it cannot compute, and its Open +
// SaveAs keeps whatever the file holds, its styles, page styles, settings and drawings with it;
// LibreOffice shows the saved copy as it showed the original.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "office/document_file.h"
#include "com/dispatch.h"
#include "com/variant.h"
#include "host_machine.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "office/excel/objects.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/libreoffice.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;
namespace xl = office::excel;

const char* kFiles[] = {"names", "functions", "keep", "keep-direct", "workpaper", "workpaper-direct", "worksheet-functions"};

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

const char* kStyleNs = office::ns::kStyle;

std::string Name(xmlNodePtr n) {
  return std::string(n->ns && n->ns->prefix ? reinterpret_cast<const char*>(n->ns->prefix) : "") + ":" +
         reinterpret_cast<const char*>(n->name);
}
std::string Name(xmlAttrPtr a) {
  return std::string(a->ns && a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) : "") + ":" +
         reinterpret_cast<const char*>(a->name);
}

// A length in points to a tenth ("0.178in" and "12.82pt" are the same height), other text as it is.
std::string Normal(const std::string& v) {
  char* end = nullptr;
  double x = std::strtod(v.c_str(), &end);
  if (end == v.c_str()) return v;
  static const std::map<std::string, double> points{{"pt", 1}, {"in", 72}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}};
  auto it = points.find(end);
  if (it == points.end()) return v;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fpt", x * it->second);
  return buf;
}

// What a file's styles make of its cells, rows, columns and tables, whatever the styles are named:
// a style's properties (its parent's after them), its number format's elements and its page
// style's layout, header and footer, as text.
class Styles {
 public:
  explicit Styles(xmlNodePtr root) {
    for (xmlNodePtr part = root->children; part; part = part->next) {
      for (xmlNodePtr s = part->children; s; s = s->next) {
        if (s->type != XML_ELEMENT_NODE) continue;
        std::string name = Get(s, kStyleNs, "name");
        if (Is(s, kStyleNs, "style")) styles_[{Get(s, kStyleNs, "family"), name}] = s;
        else if (Is(s, kStyleNs, "master-page")) masters_[name] = s;
        else if (Is(s, kStyleNs, "page-layout")) layouts_[name] = s;
        else if (s->ns && xmlStrEqual(s->ns->href, BAD_CAST office::ns::kNumber)) data_[name] = s;
      }
    }
  }
  std::string Of(const std::string& family, const std::string& name, int depth = 0) const {
    auto it = styles_.find({family, name});
    if (it == styles_.end() || depth > 8) return "";
    xmlNodePtr s = it->second;
    std::string out;
    for (xmlNodePtr p = s->children; p; p = p->next)
      if (p->type == XML_ELEMENT_NODE) out += Describe(p, depth);
    std::string number = Get(s, kStyleNs, "data-style-name");
    if (!number.empty()) out += " number " + Data(number, depth);
    std::string page = Get(s, kStyleNs, "master-page-name");
    if (!page.empty()) out += " page " + Page(page);
    std::string parent = Get(s, kStyleNs, "parent-style-name");
    if (!parent.empty() && parent != "Default") out += " < " + Of(family, parent, depth + 1);
    return out;
  }

 private:
  std::map<std::pair<std::string, std::string>, xmlNodePtr> styles_;
  std::map<std::string, xmlNodePtr> masters_, layouts_, data_;

  // An element with its attributes (sorted), its children and its text; the style names it uses
  // described in place of the names.
  std::string Describe(xmlNodePtr n, int depth) const {
    std::set<std::string> attrs;
    std::string refers;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      std::string an = Name(a), v = Get(n, a->ns ? reinterpret_cast<const char*>(a->ns->href) : "", reinterpret_cast<const char*>(a->name));
      if (an == "style:name" || an == "style:volatile" || an == "style:display-name") continue;
      if (an == "style:apply-style-name") refers += " applies " + Data(v, depth + 1);
      else if (an == "style:page-layout-name") refers += " layout " + (layouts_.count(v) ? Describe(layouts_.at(v), depth + 1) : v);
      else if (an == "text:style-name" || an == "style:data-style-name" || (an == "fo:break-before" && v == "auto")) continue;
      else attrs.insert(an + "=" + Normal(v));
    }
    std::string out = Name(n) + "[";
    for (const auto& a : attrs) out += a + " ";
    out += "]" + refers;
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) out += "{" + Describe(c, depth) + "}";
      else if (c->type == XML_TEXT_NODE && c->content && !xmlIsBlankNode(c)) out += reinterpret_cast<const char*>(c->content);
    }
    return out;
  }
  std::string Data(const std::string& name, int depth) const {
    auto it = data_.find(name);
    return it == data_.end() || depth > 8 ? name : Describe(it->second, depth);
  }
  std::string Page(const std::string& name) const {
    auto it = masters_.find(name);
    return it == masters_.end() ? name : Describe(it->second, 0);
  }
};

xmlDocPtr Parse(const std::string& xml) {
  return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "f.fods", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
}

xmlNodePtr Spreadsheet(xmlDocPtr doc) {
  for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
    if (Is(c, kOffice, "body"))
      for (xmlNodePtr k = c->children; k; k = k->next)
        if (Is(k, kOffice, "spreadsheet")) return k;
  return nullptr;
}

// Each column of a table (the first 1024) by its number with its element; each row element with
// its first row and its repeat count.
template <typename Fn>
void EachColumn(xmlNodePtr parent, Fn fn) {
  int n = 0;
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr p) {
    for (xmlNodePtr k = p->children; k; k = k->next) {
      if (Is(k, kTable, "table-column")) {
        int r = std::max(1, std::atoi(Get(k, kTable, "number-columns-repeated").c_str()));
        for (int i = 0; i < r && n < 1024; ++i) fn(++n, k);
      } else if (Is(k, kTable, "table-columns") || Is(k, kTable, "table-header-columns") || Is(k, kTable, "table-column-group")) {
        walk(k);
      }
    }
  };
  walk(parent);
}
template <typename Fn>
void EachRow(xmlNodePtr parent, Fn fn) {
  int row = 1;
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr p) {
    for (xmlNodePtr r = p->children; r; r = r->next) {
      if (Is(r, kTable, "table-header-rows") || Is(r, kTable, "table-row-group") || Is(r, kTable, "table-rows")) {
        walk(r);
        continue;
      }
      if (!Is(r, kTable, "table-row")) continue;
      int rr = std::max(1, std::atoi(Get(r, kTable, "number-rows-repeated").c_str()));
      fn(row, rr, r);
      row += rr;
    }
  };
  walk(parent);
}

// Every cell of a flat spreadsheet with content, a formula or a style (its own or its column's),
// but those past the host's grid (the fill of another program).
std::map<Key, FileCell> Cells(const std::string& xml) {
  std::map<Key, FileCell> out;
  xmlDocPtr doc = Parse(xml);
  if (!doc) return out;
  Styles styles(xmlDocGetRootElement(doc));
  xmlNodePtr sheet = Spreadsheet(doc);
  for (xmlNodePtr t = sheet ? sheet->children : nullptr; t; t = t->next) {
    if (!Is(t, kTable, "table")) continue;
    std::string name = Get(t, kTable, "name");
    // the columns' cell styles, for cells without one of their own
    std::vector<std::string> columnStyles;
    EachColumn(t, [&](int, xmlNodePtr k) { columnStyles.push_back(Get(k, kTable, "default-cell-style-name")); });
    EachRow(t, [&](int row, int rr, xmlNodePtr r) {
      int col = 1;
      for (xmlNodePtr c = r->children; c; c = c->next) {
        if (!Is(c, kTable, "table-cell") && !Is(c, kTable, "covered-table-cell")) continue;
        int cc = std::max(1, std::atoi(Get(c, kTable, "number-columns-repeated").c_str()));
        FileCell f;
        f.formula = Get(c, kTable, "formula");
        f.type = Get(c, kCalcExt, "value-type") == "error" ? "error" : Get(c, kOffice, "value-type");
        f.value = Get(c, kOffice, "value") + Get(c, kOffice, "date-value") + Get(c, kOffice, "boolean-value") +
                  Get(c, kOffice, "time-value");
        for (xmlNodePtr k = c->children; k; k = k->next) {
          if (Is(k, kText, "p")) f.shown += (f.shown.empty() ? "" : "\n") + Content(k);
          else if (k->type == XML_ELEMENT_NODE) f.extras += Name(k) + ":" + Content(k) + " ";
        }
        for (const char* a : {"content-validation-name", "number-columns-spanned", "number-rows-spanned",
                              "number-matrix-columns-spanned", "number-matrix-rows-spanned"})
          if (!Get(c, kTable, a).empty()) f.extras += std::string(a) + "=" + Get(c, kTable, a) + " ";
        for (xmlNodePtr k = c->children; k; k = k->next)
          for (xmlNodePtr a = k->children; a; a = a->next)
            if (a->type == XML_ELEMENT_NODE && xmlStrEqual(a->name, BAD_CAST "a"))
              f.extras += "link=" + Get(a, office::ns::kXlink, "href") + " ";
        const std::string own = Get(c, kTable, "style-name");
        for (int j = 0; j < cc && rr * cc <= 64 && row <= xl::GridRows(); ++j) {
          std::string st = own;
          const std::size_t at = static_cast<std::size_t>(col + j - 1);
          if (st.empty() && at < columnStyles.size()) st = columnStyles[at];
          f.style = styles.Of("table-cell", st);
          if (f.formula.empty() && f.type.empty() && f.style.empty() && f.extras.empty()) continue;
          for (int i = 0; i < rr; ++i) out[{name, row + i, col + j}] = f;
        }
        col += cc;
      }
    });
  }
  xmlFreeDoc(doc);
  return out;
}

// How the tables, their columns and their rows (but long runs of rows) look: their styles, page
// styles, visibility and the columns' cell styles (unless cellStyles is false), by "sheet",
// "sheet!col3", "sheet!row12".
std::map<std::string, std::string> Layout(const std::string& xml, bool cellStyles = true) {
  std::map<std::string, std::string> out;
  xmlDocPtr doc = Parse(xml);
  if (!doc) return out;
  Styles styles(xmlDocGetRootElement(doc));
  xmlNodePtr sheet = Spreadsheet(doc);
  for (xmlNodePtr t = sheet ? sheet->children : nullptr; t; t = t->next) {
    if (!Is(t, kTable, "table")) continue;
    std::string name = Get(t, kTable, "name");
    out[name] = styles.Of("table", Get(t, kTable, "style-name"));
    EachColumn(t, [&](int n, xmlNodePtr k) {
      out[name + "!col" + std::to_string(n)] =
          styles.Of("table-column", Get(k, kTable, "style-name")) + " " + Get(k, kTable, "visibility") +
          (cellStyles ? " cells " + styles.Of("table-cell", Get(k, kTable, "default-cell-style-name")) : std::string());
    });
    EachRow(t, [&](int row, int rr, xmlNodePtr r) {
      // rows past the host's grid are the fill of another program
      if (rr > 64 || row > xl::GridRows()) return;
      for (int i = 0; i < rr; ++i)
        out[name + "!row" + std::to_string(row + i)] = styles.Of("table-row", Get(r, kTable, "style-name")) + " " + Get(r, kTable, "visibility");
    });
  }
  xmlFreeDoc(doc);
  return out;
}

// The settings (view settings of each table, zoom, configuration), by their path.
std::map<std::string, std::string> Settings(const std::string& xml) {
  std::map<std::string, std::string> out;
  xmlDocPtr doc = Parse(xml);
  if (!doc) return out;
  std::function<void(xmlNodePtr, const std::string&)> walk = [&](xmlNodePtr n, const std::string& path) {
    int index = 0;
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      std::string name = Get(c, office::ns::kConfig, "name");
      if (name.empty()) name = std::to_string(index++);
      if (xmlStrEqual(c->name, BAD_CAST "config-item")) out[path + "/" + name] = Content(c);
      else walk(c, path + "/" + name);
    }
  };
  for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
    if (Is(c, kOffice, "settings")) walk(c, "");
  xmlFreeDoc(doc);
  return out;
}

// Two maps the same, each difference told by its key.
template <typename K, typename V>
std::string Differences(const std::map<K, V>& want, const std::map<K, V>& got) {
  std::ostringstream o;
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end()) o << "  lost " << testing::PrintToString(k) << " = " << testing::PrintToString(v) << "\n";
    else if (!(it->second == v))
      o << "  " << testing::PrintToString(k) << ": " << testing::PrintToString(v) << "\n    now "
        << testing::PrintToString(it->second) << "\n";
  }
  for (const auto& [k, v] : got)
    if (!want.count(k)) o << "  added " << testing::PrintToString(k) << " = " << testing::PrintToString(v) << "\n";
  return o.str();
}
#define EXPECT_SAME(want, got)                  \
  do {                                          \
    std::string d = Differences((want), (got)); \
    EXPECT_TRUE(d.empty()) << d;                \
  } while (0)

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
          const char* href = a->ns ? reinterpret_cast<const char*>(a->ns->href) : "";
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
// the Office Open XML files have them, percentages and currencies as numbers, the program's own
// error codes as #VALUE!).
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
      EXPECT_EQ(cell.shown.rfind("Err:", 0) == 0 ? "#VALUE!" : cell.shown, want.shown) << at;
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

// A copy the host saved holds every element, attribute, name, style and setting of the original
// that the host does not use, every row, column and table as they looked, and every cell as the
// file had it but those named in changed.
void ExpectKept(const std::string& original, const std::string& saved, const std::set<Key>& changed = {}) {
  EXPECT_SAME(Kept(original), Kept(saved));
  EXPECT_SAME(Layout(original), Layout(saved));
  EXPECT_SAME(Settings(original), Settings(saved));
  auto before = Cells(original), after = Cells(saved);
  for (const auto& [key, cell] : before) {
    const auto& [sheet, r, c] = key;
    std::string at = sheet + "!" + xl::ColumnLetters(c) + std::to_string(r);
    if (changed.count(key)) continue;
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
}

// Open + SaveAs writes back every element, attribute, name, style and setting the host does not
// use, every row, column and table as they looked, and every cell as the file had it.
TEST(RealFiles, WhatTheModelDoesNotUseSurvivesOpenAndSaveAs) {
  for (const char* stem : kFiles) {
    SCOPED_TRACE(stem);
    std::string original = Slurp(Data(stem));
    Opened o = Open(stem);
    std::string saved = SaveAs(o);
    ExpectKept(original, saved);
    // read again, the saved copy is the same workbook
    Opened again;
    again.file = office::DocumentFile::Parse(saved, office::Host::Excel, "again.xls", xl::NewBookReader());
    again.book = xl::TakeReadBook(*again.file);
    ASSERT_TRUE(again.book);
    std::string twice = SaveAs(again);
    EXPECT_SAME(Kept(saved), Kept(twice));
    EXPECT_SAME(Layout(saved), Layout(twice));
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
  const FileCell& b2 = cells[Key("Keep", 2, 2)];
  EXPECT_NE(b2.style.find("background-color=#ffcc00"), std::string::npos) << b2;
  EXPECT_NE(b2.style.find("font-weight=bold"), std::string::npos) << b2;
  const FileCell& b3 = cells[Key("Keep", 3, 2)];
  const FileCell& d4 = cells[Key("Keep", 4, 4)];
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
    ExpectKept(Slurp(Data(stem)), saved);
  }
}

// A work paper in the host: it shows the values the file carried where the host cannot compute
// them (a range over several sheets, another workbook's cells, an array formula) and its number
// formats; SaveAs writes all of it back, and a user's entry in one cell followed by Save changes
// that cell alone.
TEST_F(RealFilesInTheHost, AWorkPaperSavedAsOrEditedAndSavedKeepsEverythingElse) {
  const char* stems[] = {"workpaper", "workpaper-direct"};
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  for (const char* stem : stems)
    ASSERT_TRUE(win::WriteFileBytes("C:\\peer\\" + std::string(stem) + ".xls", Slurp(Data(stem))));
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object books = app.Get("Workbooks").ToObject();
    for (const char* stem : stems) {
      SCOPED_TRACE(stem);
      const std::string path = "C:\\peer\\" + std::string(stem) + ".xls";
      com::Object wb = books.Call("Open", path).ToObject();
      wb.Call("SaveAs", "C:\\peer\\" + std::string(stem) + "-saved.xls", 56L);
      wb.Call("Close", false);
      wb = books.Call("Open", path).ToObject();
      auto cell = [&](const char* sheet, const char* address) {
        return wb.Get("Worksheets", sheet).ToObject().Get("Range", address).ToObject();
      };
      EXPECT_EQ(385550.5, cell("Lead", "E4").Get("Value").ToDouble());
      EXPECT_EQ(352000, cell("Lead", "F4").Get("Value").ToDouble());
      EXPECT_EQ("9.5%", cell("Lead", "G4").Get("Text").ToString());
      // the sheet's own Rate on its sheet, the workbook's elsewhere
      EXPECT_EQ(-19015.8125, cell("Lead", "E10").Get("Value").ToDouble());
      EXPECT_EQ(37620, cell("Jan", "C2").Get("Value").ToDouble());
      EXPECT_EQ(170, cell("Formats", "B26").Get("Value").ToDouble());
      EXPECT_EQ("3 1/4", cell("Formats", "B11").Get("Text").ToString());
      EXPECT_EQ("#DIV/0!", cell("Formats", "B24").Get("Text").ToString());
      // the sign-off sheet is protected; its input cells are not locked
      cell("Signoff", "B4").Let("Value", "J. Lindqvist");
      wb.Call("Save");
      wb.Call("Close", false);
    }
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Excel, 0));
  for (const char* stem : stems) {
    SCOPED_TRACE(stem);
    const std::string original = Slurp(Data(stem));
    std::string saved, edited;
    ASSERT_TRUE(win::ReadFileBytes("C:\\peer\\" + std::string(stem) + "-saved.xls", &saved));
    ExpectKept(original, saved);
    ASSERT_TRUE(win::ReadFileBytes("C:\\peer\\" + std::string(stem) + ".xls", &edited));
    const Key entered{"Signoff", 4, 2};
    ExpectKept(original, edited, {entered});
    const FileCell now = Cells(edited)[entered];
    EXPECT_EQ("string", now.type);
    EXPECT_EQ("J. Lindqvist", now.shown);
    EXPECT_EQ(Cells(original)[entered].style, now.style);
  }
}

// A workbook of results Excel computes its own way (results.fods, made by make.sh): an approximate
// lookup over keys out of order with a blank, SUBTOTAL over rows a filter hides, the residue of
// a final subtraction, LibreOffice's invalid-argument error, and dates before 1900 and a negative
// time in date and time formats; an external link's cached sheet is no worksheet.
TEST(RealFiles, TheHostComputesAndShowsResultsAsExcelDoes) {
  Opened o = Open("results");
  ASSERT_TRUE(o.book);
  auto objects = std::make_shared<xl::BookObjects>(o.book);
  auto wb = std::make_shared<com::DispatchBase>("Workbook");
  objects->workbook = wb;
  xl::AddWorkbookMembers(*wb, objects);
  com::Object sheets = com::Object(wb).Get("Worksheets").ToObject();
  EXPECT_EQ(4, sheets.Get("Count").ToLong());
  auto range = [&](const char* sheet, const char* address) { return sheets.Call("Item", sheet).ToObject().Get("Range", address).ToObject(); };
  struct {
    const char *sheet, *address;
    com::Variant value;
  } values[] = {
      {"Lookups", "A13", com::Variant(11L)},         {"Lookups", "B13", com::Variant("three again")},
      {"Lookups", "C13", com::Variant("three again")}, {"Lookups", "D13", com::Variant::Error(xl::xlErrNum)},
      {"Filtered", "A8", com::Variant(60L)},         {"Filtered", "B8", com::Variant(3L)},
      {"Filtered", "C8", com::Variant(20L)},         {"Filtered", "D8", com::Variant(63L)},
      {"Results", "A3", com::Variant(0L)},           {"Results", "B3", com::Variant(0L)},
      {"Results", "C3", com::Variant(0.1 * 3 - 0.3)},  // not the formula's last operation
  };
  for (const auto& v : values) {
    SCOPED_TRACE(std::string(v.sheet) + "!" + v.address);
    com::Variant got = range(v.sheet, v.address).Get("Value2");
    if (v.value.IsString()) EXPECT_EQ(v.value.ToString(), got.ToString());
    else if (v.value.IsError()) EXPECT_TRUE(v.value == got) << "an error other than #NUM!";
    else EXPECT_EQ(v.value.ToDouble(), got.ToDouble());
  }
  EXPECT_EQ("$0.00 ", range("Results", "A3").Get("Text").ToString());
  // before 1900 and below zero a date or time format shows only #
  for (const char* address : {"A2", "B2", "C2", "D2"}) {
    const std::string text = range("Results", address).Get("Text").ToString();
    EXPECT_TRUE(!text.empty() && text.find_first_not_of('#') == std::string::npos) << address << " " << text;
  }
  // number formats of the file's data styles (text among the digits, an exponent of a multiple of
  // three, a fixed denominator) show what the file's program showed
  const xl::Sheet* formats = o.book->sheetByName("Formats");
  ASSERT_TRUE(formats);
  for (const auto& [key, cell] : Cells(Slurp(Data("results")))) {
    const auto& [sheet, r, c] = key;
    if (sheet != "Formats" || cell.type != "float") continue;
    const xl::Cell* hc = formats->cell(r, c);
    ASSERT_TRUE(hc);
    std::string shown = xl::FormatValue(hc->value, formats->effective(r, c).numberFormat.value_or(xl::kGeneral)).value_or("-");
    shown.erase(0, shown.find_first_not_of(' '));  // the file's leading space is a text:s, not in its text
    EXPECT_EQ(cell.shown, shown) << xl::ColumnLetters(c) << r << " " << formats->effective(r, c).numberFormat.value_or(xl::kGeneral);
  }
  struct {
    const char* address;
    com::Variant has;
  } formulas[] = {{"A1", com::Variant(true)}, {"A2", com::Variant(false)}, {"A1:A2", com::Variant::Null()}, {"D2:D3", com::Variant::Null()}};
  for (const auto& f : formulas) EXPECT_EQ(f.has, range("Results", f.address).Get("HasFormula")) << f.address;
}

// The workbook of results saved: well-formed XML (a result with control characters in it), the
// formulas' texts with their string values, the early dates at their own time, the filtered rows
// and the external link's cached sheet kept; LibreOffice shows the host's results, not its own.
TEST(RealFiles, TheSavedResultsAreWellFormedAndLibreOfficeShowsTheHostsResults) {
  const std::string original = Slurp(Data("results"));
  Opened o = Open("results");
  ASSERT_TRUE(o.book);
  const std::string saved = SaveAs(o);
  xmlDocPtr doc = Parse(saved);
  ASSERT_TRUE(doc) << "the saved workbook is not well-formed XML";
  xmlFreeDoc(doc);
  // the cells whose results the host computes or shows otherwise than the file's program did
  const std::set<Key> recomputed = {{"Results", 1, 1}, {"Results", 1, 2}, {"Results", 2, 1}, {"Results", 2, 2},
                                    {"Results", 2, 3}, {"Results", 2, 4}, {"Results", 3, 3}, {"Lookups", 13, 1},
                                    {"Lookups", 13, 2}, {"Lookups", 13, 3}, {"Lookups", 13, 4}};
  ExpectKept(original, saved, recomputed);
  auto cells = Cells(saved);
  EXPECT_EQ("1866-03-12T07:42:22", cells[Key("Results", 2, 1)].value);
  EXPECT_EQ("1899-12-28T06:00:00", cells[Key("Results", 2, 2)].value);
  EXPECT_EQ("-PT06H00M00S", cells[Key("Results", 2, 3)].value);
  EXPECT_EQ("string", cells[Key("Results", 1, 2)].type);

  KITRA_REQUIRE_LIBREOFFICE();
  fs::path work = fs::temp_directory_path() / ("kitra-real-results-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::ofstream(work / "results.fods", std::ios::binary) << saved;
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((work / "results.fods").string(), "fods", (work / "lo").string())) << lo.LastOutput();
  auto shown = Cells(Slurp(work / "lo" / "results.fods"));
  EXPECT_EQ("7", shown[Key("Results", 1, 1)].shown);
  EXPECT_EQ("11-10-1952", shown[Key("Results", 1, 2)].shown);
  EXPECT_EQ("1866-03-12T07:42:22", shown[Key("Results", 2, 1)].value);
  EXPECT_EQ("1899-12-28T06:00:00", shown[Key("Results", 2, 2)].value);
  EXPECT_EQ("60", shown[Key("Filtered", 8, 1)].shown);
  std::error_code ec;
  fs::remove_all(work, ec);
}

// LibreOffice reads the saved copy as it reads the original: the same cells, values shown,
// formulas, styles and number formats, links, notes and validations, the same rows, columns,
// tables and page styles, the same settings (panes, zoom) and drawings.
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
    std::string original = Slurp(work / "lo-original" / (std::string(stem) + ".fods"));
    std::string saved = Slurp(work / "lo-saved" / (std::string(stem) + ".fods"));
    auto before = Cells(original), after = Cells(saved);
    ASSERT_FALSE(before.empty());
    for (auto& [key, cell] : after) {
      auto it = before.find(key);
      if (it == before.end()) continue;
      const FileCell& was = it->second;
      // an iterative result (RATE, IRR) the host found in other last digits shows the same
      double a = std::strtod(was.value.c_str(), nullptr), b = std::strtod(cell.value.c_str(), nullptr);
      if (cell.type == was.type && cell.shown == was.shown && std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)))
        cell.value = was.value;
      // LibreOffice gives MAXA over logical values a logical format only where it kept the file's result
      if (was.formula.find("MAXA(") != std::string::npos && was.type == "boolean" && cell.type == "float" &&
          cell.value == "1" && cell.shown == "1")
        cell = was;
    }
    EXPECT_SAME(before, after);
    // LibreOffice writes a column's cell style of its own choosing (the most used one): the cells
    // show what it stands for
    EXPECT_SAME(Layout(original, false), Layout(saved, false));
    EXPECT_SAME(Settings(original), Settings(saved));
    EXPECT_SAME(Kept(original), Kept(saved));
  }
  std::error_code ec;
  fs::remove_all(work, ec);
}

}  // namespace

// A save's bytes are those libxml2 writes of the tree they read as: the streamed writer escapes,
// quotes, closes and declares as a tree's serializer does, for every file of the corpus, the
// sample's templates and the fuzzer's seeds, opened and saved, then that copy opened and saved again.
TEST(RealFiles, ASavedFileIsWhatLibxml2WritesOfItsOwnTree) {
  std::vector<fs::path> files;
  for (const char* stem : kFiles) files.push_back(Data(stem));
  files.push_back(Data("results"));
  for (const auto& e : fs::recursive_directory_iterator(fs::path(KITRA_EXCEL_DATA) / "../../../../../sample"))
    if (e.path().extension() == ".xlt") files.push_back(e.path());
  // the fuzzer's seeds: odd workbooks of every kind
  for (const auto& e : fs::directory_iterator(fs::path(KITRA_EXCEL_DATA) / "../../../../../fuzz/corpus/excel_file"))
    files.push_back(e.path());
  ASSERT_GT(files.size(), 20u);
  auto reserialized = [](const std::string& bytes) {
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "saved.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
    std::string out;
    if (!doc) return out;
    xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(
        [](void* ctx, const char* b, int len) {
          static_cast<std::string*>(ctx)->append(b, static_cast<std::size_t>(len));
          return len;
        },
        nullptr, &out, xmlFindCharEncodingHandler("UTF-8"));
    xmlSaveFormatFileTo(buf, doc.get(), "UTF-8", 0);
    return out;
  };
  int saved = 0;
  for (const fs::path& p : files) {
    SCOPED_TRACE(p.string());
    std::string bytes = Slurp(p);
    for (int round = 0; round < 2; ++round) {
      std::unique_ptr<office::DocumentFile> file;
      try {
        file = office::DocumentFile::Parse(bytes, office::Host::Excel, "a.xls", xl::NewBookReader());
      } catch (const vb::Error&) {
        break;  // a seed the reader refuses
      }
      std::shared_ptr<xl::Book> book = xl::TakeReadBook(*file);
      ASSERT_TRUE(book);
      xl::WriteSpreadsheet(*book, *file);
      const std::string now = file->Serialize();
      const std::string again = reserialized(now);
      if (again != now) {
        std::size_t at = 0;
        while (at < again.size() && at < now.size() && again[at] == now[at]) ++at;
        ADD_FAILURE() << "round " << round << " differs at " << at
                      << ":\n saved: " << now.substr(at > 200 ? at - 200 : 0, 400)
                      << "\n libxml2: " << again.substr(at > 200 ? at - 200 : 0, 400);
        break;
      }
      ++saved;
      bytes = now;
    }
  }
  EXPECT_GT(saved, 30);
}
