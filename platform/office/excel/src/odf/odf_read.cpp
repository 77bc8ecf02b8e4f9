// Reading the workbook from the nodes of a flat ODF spreadsheet.
#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <map>
#include <optional>
#include <set>

#include "com/variant.h"
#include "odf_common.h"
#include "odf_page.h"
#include "office/document_file.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "office/excel/odf_spreadsheet.h"
#include "win/casefold.h"

namespace office::excel {

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::Host;
using office::Part;

constexpr long long kMaxCells = 4000000;  // a file asking for more is refused
constexpr long long kMaxStyledRun = 256;   // empty cells of a style kept at most in one run

using odf::First;
using odf::Get;
using odf::GetOr;
using odf::Is;

template <typename Fn>
void Each(xmlNodePtr parent, const char* href, const char* name, Fn fn) {
  for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
    if (Is(c, href, name)) fn(c);
  }
}


long Count(xmlNodePtr n, const char* name, long limit) {
  auto v = Get(n, kNsTable, name);
  if (!v) return 1;
  long c = std::strtol(v->c_str(), nullptr, 10);
  return std::clamp(c, 1L, limit);
}

constexpr long kRepeatLimit = 1L << 30;

// A cell with a value, a formula or text (an empty one may stand past the grid).
bool CellHasContent(xmlNodePtr c) {
  if (Get(c, kNsOffice, "value-type") || Get(c, kNsTable, "formula")) return true;
  for (xmlNodePtr k = c->children; k; k = k->next)
    if (k->type == XML_ELEMENT_NODE) return true;
  return false;
}

bool RowHasContent(xmlNodePtr r) {
  for (xmlNodePtr c = r->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && CellHasContent(c)) return true;
  return false;
}


// A file holding cells past the grid of this version: refused, not opened in part.
[[noreturn]] void NotLoadedCompletely() { throw vb::Error(1004, "Microsoft Excel", "File not loaded completely."); }


void Text(xmlNodePtr n, std::string& out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (Is(c, kNsText, "s")) {
      long k = std::clamp(std::strtol(GetOr(c, kNsText, "c", "1").c_str(), nullptr, 10), 1L, 1000L);
      out.append(static_cast<std::size_t>(k), ' ');
    } else if (Is(c, kNsText, "tab")) {
      out += '\t';
    } else if (Is(c, kNsText, "line-break")) {
      out += '\n';
    } else if (c->type == XML_ELEMENT_NODE) {
      Text(c, out);
    }
  }
}

std::string CellText(xmlNodePtr cell) {
  std::string out;
  bool first = true;
  Each(cell, kNsText, "p", [&](xmlNodePtr p) {
    if (!first) out += '\n';
    first = false;
    Text(p, out);
  });
  return out;
}

double DateSerial(const std::string& s) {
  int y = 0, m = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &h, &mi, &sec);
  if (n < 3) return 0;
  return com::Date::FromParts(y, m, d).serial + (h * 3600 + mi * 60 + sec) / 86400.0;
}

double TimeFraction(const std::string& s) {
  // PT12H30M00S; -PT06H00M00S before zero
  const bool negative = !s.empty() && s[0] == '-';
  double h = 0, m = 0, sec = 0;
  std::sscanf(s.c_str() + (negative ? 1 : 0), "PT%lfH%lfM%lfS", &h, &m, &sec);
  const double t = (h * 3600 + m * 60 + sec) / 86400.0;
  return negative ? -t : t;
}

std::string FormulaBody(const std::string& f, Notation* n) {
  std::string s = f;
  *n = Notation::ODF;
  std::size_t colon = s.find(':');
  bool prefix = colon != std::string::npos && colon > 0 && colon < 8;
  for (std::size_t i = 0; prefix && i < colon; ++i) prefix = std::isalpha(static_cast<unsigned char>(s[i])) != 0;
  if (prefix) {
    std::string ns = s.substr(0, colon);
    if (ns != "of") *n = Notation::A1;
    s = s.substr(colon + 1);
  }
  if (!s.empty() && s[0] == '=') s.erase(0, 1);
  return s;
}

// A named range's address, several areas (parted by blanks) joined as a union.
std::string RangeList(const std::string& address) {
  std::string out = "[";
  bool quoted = false;
  for (char c : address) {
    if (c == '\'') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (out.back() != '[') out += "]~[";
      continue;
    }
    out += c;
  }
  return out + "]";
}

struct AutoStyle {
  SharedName parent;
  Format format;
  int fileStyle = 0;
};

class Reader {
 public:
  explicit Reader(Book& b) : book_(b) {}

  void Styles(xmlNodePtr styles) {
    std::map<std::string, std::pair<std::string, xmlNodePtr>> named;  // xml name -> display, node
    std::vector<std::string> order;
    Each(styles, kNsStyle, "style", [&](xmlNodePtr s) {
      if (GetOr(s, kNsStyle, "family") != "table-cell") return;
      std::string name = GetOr(s, kNsStyle, "name");
      std::string display = GetOr(s, kNsStyle, "display-name", name);
      if (name == "Default") display = "Normal";
      if (display.empty()) display = name;
      if (display.empty()) return;
      if (!named.count(name)) order.push_back(name);
      named[name] = {display, s};
      xmlNames_[name] = display;
    });
    auto resolve = [&](auto& self, const std::string& name, int depth) -> Format {
      auto it = named.find(name);
      if (it == named.end() || depth > 20) return {};
      Format f;
      std::string parent = GetOr(it->second.second, kNsStyle, "parent-style-name");
      if (!parent.empty() && parent != "Default" && name != "Default") f = self(self, parent, depth + 1);
      f.overlay(odf::ReadFormat(it->second.second, dataStyles_));
      return f;
    };
    for (const std::string& name : order) {
      auto& v = named[name];
      Format f = resolve(resolve, name, 0);
      if (v.first == "Normal") {
        Style& normal = book_.styles.front();
        normal.format.overlay(f);
        normal.fileXml = odf::Dump(v.second);
        normal.fileFormat = normal.format;
        continue;
      }
      Style* st = book_.style(v.first);
      if (!st) {
        book_.styles.push_back(Style{v.first, {}, false, {}, {}});
        st = &book_.styles.back();
      }
      st->format = f;
      st->builtIn = GetOr(v.second, kNsKitra, "built-in") == "true";
      st->fileXml = odf::Dump(v.second);
      st->fileFormat = f;
    }
  }

  void Automatic(xmlNodePtr automatic) {
    Each(automatic, kNsStyle, "style", [&](xmlNodePtr s) {
      std::string name = GetOr(s, kNsStyle, "name");
      std::string family = GetOr(s, kNsStyle, "family");
      if (family == "table-cell") {
        std::string parent = GetOr(s, kNsStyle, "parent-style-name");
        auto it = xmlNames_.find(parent);
        std::string display = it != xmlNames_.end() ? it->second : std::string();
        cellStyles_[name] = AutoStyle{display == "Normal" ? std::string() : display, odf::ReadFormat(s, dataStyles_),
                                      static_cast<int>(book_.fileStyles.size()) + 1};
        book_.fileStyles.push_back(FileStyle{name, odf::Dump(s), cellStyles_[name].parent, cellStyles_[name].format});
        cellDataStyles_[name] = GetOr(s, kNsStyle, "data-style-name");
      } else if (family == "table-column") {
        xmlNodePtr p = First(s, kNsStyle, "table-column-properties");
        if (p) {
          if (auto k = Get(p, kNsKitra, "width-characters")) colChars_[name] = std::strtod(k->c_str(), nullptr);
          else if (auto w = Get(p, kNsStyle, "column-width")) colChars_[name] = std::max(0.0, (odf::Length(*w) / 0.75 - 5) / 7);
        }
        // kept whole: its width is more exact than a width in characters
        auto w = colChars_.find(name);
        layoutStyles_[name] = Layout(s, w == colChars_.end() ? kDefaultColumnWidth : std::clamp(w->second, 0.0, 255.0), false);
      } else if (family == "table-row") {
        xmlNodePtr p = First(s, kNsStyle, "table-row-properties");
        bool beyond = false;  // a height the model cannot hold
        if (auto h = p ? Get(p, kNsStyle, "row-height") : std::nullopt) {
          rowHeights_[name] = std::clamp(odf::Length(*h), 0.0, 409.0);
          beyond = rowHeights_[name] != odf::Length(*h);
          if (GetOr(p, kNsStyle, "use-optimal-row-height") == "true") fittedRows_.insert(name);
        }
        auto h = rowHeights_.find(name);
        if (beyond || !odf::SizeOnly(s, "table-row-properties", {"row-height", "use-optimal-row-height"}))
          layoutStyles_[name] = Layout(s, h == rowHeights_.end() ? kDefaultRowHeight : h->second, !SetHeight(name));
      } else if (family == "table") {
        xmlNodePtr p = First(s, kNsStyle, "table-properties");
        if (p && GetOr(p, kNsTable, "display") == "false") hiddenTables_[name] = true;
        tableStyles_[name] = odf::Dump(s);
        tableMasters_[name] = GetOr(s, kNsStyle, "master-page-name");
      }
    });
  }

  // A table has started: its sheet, with the table's own attributes.
  void BeginTable(xmlNodePtr t) {
    std::string name = GetOr(t, kNsTable, "name");
    if (name.empty() || book_.sheetByName(name)) name = book_.newSheetName();
    bool chart = GetOr(t, kNsKitra, "chart-sheet") == "true";
    Sheet* s = book_.addSheet(name, chart ? Sheet::Chart : Sheet::Worksheet);
    sheet_ = s;
    if (auto v = Get(t, kNsKitra, "visible")) {
      int x = std::atoi(v->c_str());
      s->visible = x == 0 || x == 2 ? x : -1;
    } else if (hiddenTables_.count(GetOr(t, kNsTable, "style-name"))) {
      s->visible = 0;
    }
    if (auto st = tableStyles_.find(GetOr(t, kNsTable, "style-name")); st != tableStyles_.end()) s->fileTableStyle = st->second;
    PageStyle(t, s);
    if (GetOr(t, kNsKitra, "active") == "true") book_.activeSheet = s->id();
    if (GetOr(t, kNsTable, "protected") == "true") {
      SheetProtection& p = s->protection;
      p.on = true;
      std::string key = GetOr(t, kNsTable, "protection-key");
      std::string alg = GetOr(t, kNsTable, "protection-key-digest-algorithm");
      // A digest of another algorithm cannot be checked: no password opens it then.
      p.digest = key.empty() || alg == "http://www.w3.org/2000/09/xmldsig#sha256" ? key : "?" + key;
      p.contents = GetOr(t, kNsKitra, "protect-contents", "true") == "true";
      p.drawingObjects = GetOr(t, kNsKitra, "protect-drawing-objects", "true") == "true";
      p.scenarios = GetOr(t, kNsKitra, "protect-scenarios", "true") == "true";
    }
    if (auto a = Get(t, kNsKitra, "active-cell")) {
      Address ad;
      if (ParseAddress(*a, book_, false, &ad) && ad.rects.size() == 1) {
        s->activeRow = ad.rects[0].r1;
        s->activeCol = ad.rects[0].c1;
        s->selection = {Rect{s->activeRow, s->activeCol, s->activeRow, s->activeCol}};
      }
    }
    s->foreignAttrs = odf::OtherAttrs(t, {{kNsTable, "name"}, {kNsTable, "style-name"}, {kNsTable, "protected"}, {kNsTable, "print-ranges"},
                                          {kNsTable, "protection-key"}, {kNsTable, "protection-key-digest-algorithm"},
                                          {kNsKitra, nullptr}});
    columnCellStyles_.clear();
    row_ = col_ = 1;
    gridSeen_ = false;
    shapesSeen_ = namesSeen_ = false;
  }

  // The table being read holds an external link's cached cells (Excel's cache of another
  // workbook's sheet): no worksheet, kept whole as the file has it.
  void LinkTable() {
    book_.removeSheet(sheet_);
    sheet_ = book_.sheets.empty() ? nullptr : book_.sheets.back().get();
    kinds_.back() = Kind::Other;
    linkTable_ = true;
  }

  // The table's page style (the file's default one when its style names none) and print ranges.
  void PageStyle(xmlNodePtr t, Sheet* s) {
    auto named = tableMasters_.find(GetOr(t, kNsTable, "style-name"));
    std::string master = named == tableMasters_.end() || named->second.empty() ? "Default" : named->second;
    if (auto page = pageStyles_.find(master); page != pageStyles_.end()) {
      s->pageSetup = s->filePageSetup = page->second;
      s->fileMasterPage = master;
    }
    if (auto ranges = Get(t, kNsTable, "print-ranges")) {
      std::vector<Rect> areas = odf::ReadPrintRanges(*ranges);
      if (!areas.empty()) printAreas_[s->id()] = areas;
    }
  }

  // The print areas and the repeated rows as the sheets' names Print_Area and Print_Titles.
  void PrintNames() {
    for (const auto& [id, areas] : printAreas_) {
      Sheet* s = book_.sheetById(id);
      if (!s) continue;
      std::string refers;
      for (const Rect& r : areas) refers += (refers.empty() ? "" : ",") + QuoteSheetName(s->name()) + "!" + FormatRect(r, true, true, false);
      if (auto f = ParseFormula(refers, Notation::A1, book_, s, 1, 1)) book_.addName("Print_Area", id, std::move(f));
    }
    for (const auto& s : book_.sheets) {
      if (s->headerRow1 < 1 || s->headerRow2 < s->headerRow1 || book_.name("Print_Titles", s->id())) continue;
      std::string refers = QuoteSheetName(s->name()) + "!$" + std::to_string(s->headerRow1) + ":$" + std::to_string(s->headerRow2);
      if (auto f = ParseFormula(refers, Notation::A1, book_, s.get(), 1, 1)) book_.addName("Print_Titles", s->id(), std::move(f));
    }
  }

  void PageStyles(std::map<std::string, PageSetup> styles) { pageStyles_ = std::move(styles); }

  void Column(xmlNodePtr c) {
    long n = Count(c, "number-columns-repeated", GridColumns());
    auto it = colChars_.find(GetOr(c, kNsTable, "style-name"));
    auto layout = layoutStyles_.find(GetOr(c, kNsTable, "style-name"));
    bool hidden = GetOr(c, kNsTable, "visibility") == "collapse";
    std::string cellStyle = GetOr(c, kNsTable, "default-cell-style-name");
    auto file = cellStyles_.find(cellStyle);
    // a named style of the column is written by its name
    auto named = file == cellStyles_.end() && cellStyle != "Default" ? xmlNames_.find(cellStyle) : xmlNames_.end();
    for (long i = 0; i < n && col_ <= GridColumns(); ++i, ++col_) {
      if (!cellStyle.empty() && cellStyle != "Default") columnCellStyles_[col_] = cellStyle;
      if (file != cellStyles_.end() && file->second.fileStyle) sheet_->columnFileStyles[col_] = file->second.fileStyle;
      else if (named != xmlNames_.end()) sheet_->columnFileStyles[col_] = NamedFileStyle(named->second);
      if (it != colChars_.end()) sheet_->setColumnChars(col_, std::clamp(it->second, 0.0, 255.0));
      if (layout != layoutStyles_.end()) sheet_->columnLayoutStyles[col_] = layout->second;
      if (hidden) sheet_->setColumnHidden(col_, true);
    }
  }

  void TableRow(xmlNodePtr r) {
    // rows past the grid may only be empty (the fill of another program's file)
    long n = Count(r, "number-rows-repeated", kRepeatLimit);
    if (row_ + n - 1 > GridRows() && RowHasContent(r)) NotLoadedCompletely();
    if (row_ > GridRows()) return;
    n = std::min<long>(n, GridRows() - row_ + 1);
    Row(r, sheet_, row_, static_cast<int>(n));
    row_ += static_cast<int>(n);
  }

  // The names of a table:named-expressions, defined once every sheet is there.
  void Names(xmlNodePtr list, int scope) {
    for (xmlNodePtr n = list ? list->children : nullptr; n; n = n->next) {
      bool range = Is(n, kNsTable, "named-range");
      if (!range && !Is(n, kNsTable, "named-expression")) continue;
      PendingName p{GetOr(n, kNsTable, "name"), {}, Notation::ODF, scope, GetOr(n, kNsKitra, "hidden") != "true", {}, {}, {}};
      if (range) p.body = RangeList(GetOr(n, kNsTable, "cell-range-address"));
      else p.body = FormulaBody(GetOr(n, kNsTable, "expression"), &p.notation);
      p.element = range ? "named-range" : "named-expression";
      p.all = odf::OtherAttrs(n, {{kNsTable, "name"}, {kNsKitra, "hidden"}});
      p.other = odf::OtherAttrs(n, {{kNsTable, "name"}, {kNsKitra, "hidden"}, {kNsTable, "base-cell-address"},
                                    {kNsTable, "cell-range-address"}, {kNsTable, "expression"}});
      if (!p.name.empty()) names_.push_back(std::move(p));
    }
  }

  void DefineNames() {
    std::stable_partition(names_.begin(), names_.end(), [](const PendingName& p) { return p.scope == 0; });
    for (const PendingName& p : names_) {
      auto f = ParseFormula(p.body, p.notation, book_, book_.sheetById(p.scope), 1, 1);
      if (f) {
        f->fromFile = true;
        DefinedName& d = book_.addName(p.name, p.scope, f, p.visible);
        d.keptElement.clear();
        d.keptAttrs = p.other;
        continue;
      }
      // kept as the file wrote it; formulas that use it keep their values
      auto kept = std::make_shared<Formula>();
      kept->fromFile = true;
      kept->kept = p.body;
      DefinedName& d = book_.addName(p.name, p.scope, kept, p.visible);
      d.keptElement = p.element;
      d.keptAttrs = p.all;
    }
    names_.clear();
  }

  // The formulas of the cells, once every sheet and name is there.
  void ParseFormulas() {
    for (const PendingFormula& p : formulas_) {
      Notation notation = Notation::ODF;
      const std::string body = FormulaBody(p.text, &notation);
      std::shared_ptr<Formula> parsed = ParseFormula(body, notation, book_, p.sheet, p.row, p.col);
      std::string r1c1 = parsed ? RenderFormula(*parsed, Notation::R1C1, book_, p.sheet, p.row, p.col) : std::string();
      if (parsed) {
        parsed->fromFile = true;
      } else {
        // kept as the file wrote it, with the value it carried
        parsed = std::make_shared<Formula>();
        parsed->fromFile = true;
        parsed->kept = p.text;
      }
      parsed->array = p.array;
      for (int r = p.row; r < p.row + p.rows; ++r) {
        for (int k = p.col; k < p.col + p.cols; ++k) {
          Cell& dst = p.sheet->at(r, k);
          // A repeated formula cell: the same text in each cell, relative references moved along.
          if (!parsed->root || (r == p.row && k == p.col)) {
            dst.formula = parsed;
          } else if ((dst.formula = ParseFormula(r1c1, Notation::R1C1, book_, p.sheet, r, k))) {
            dst.formula->fromFile = true;
            dst.formula->array = p.array;
          }
          if (dst.empty()) p.sheet->erase(r, k);
        }
      }
    }
    formulas_.clear();
  }

  // What each element inside office:spreadsheet is to the reader.
  enum class Kind { Other, Table, Rows, Row, Columns, Column, Shapes, TableNames, BookNames };

  void Start(xmlNodePtr n) {
    Kind parent = kinds_.empty() ? Kind::Other : kinds_.back();
    Kind k = Kind::Other;
    bool inTable = parent == Kind::Table;
    if (kinds_.empty() && Is(n, kNsTable, "table")) k = Kind::Table;
    else if (kinds_.empty() && Is(n, kNsTable, "named-expressions") && !bookNamesSeen_) k = Kind::BookNames;
    else if ((inTable || parent == Kind::Rows) && Is(n, kNsTable, "table-row")) k = Kind::Row;
    else if ((inTable || parent == Kind::Rows) &&
             (Is(n, kNsTable, "table-row-group") || Is(n, kNsTable, "table-rows") || Is(n, kNsTable, "table-header-rows")))
      k = Kind::Rows;
    else if ((inTable || parent == Kind::Columns) && Is(n, kNsTable, "table-column")) k = Kind::Column;
    else if ((inTable || parent == Kind::Columns) &&
             (Is(n, kNsTable, "table-column-group") || Is(n, kNsTable, "table-columns") ||
              Is(n, kNsTable, "table-header-columns")))
      k = Kind::Columns;
    else if (inTable && Is(n, kNsTable, "shapes") && !shapesSeen_) k = Kind::Shapes;
    else if (inTable && Is(n, kNsTable, "named-expressions") && !namesSeen_) k = Kind::TableNames;
    else if (inTable && kinds_.size() == 1 && !gridSeen_ && Is(n, kNsTable, "table-source")) LinkTable();
    if (k == Kind::Row || k == Kind::Column || k == Kind::Rows || k == Kind::Columns) gridSeen_ = true;
    if (k == Kind::Rows && Is(n, kNsTable, "table-header-rows")) headerStart_ = row_;
    kinds_.push_back(k);
    if (k == Kind::Table) BeginTable(n);
  }

  bool End(xmlNodePtr n) {
    Kind k = kinds_.empty() ? Kind::Other : kinds_.back();
    if (!kinds_.empty()) kinds_.pop_back();
    if (k == Kind::Rows && Is(n, kNsTable, "table-header-rows") && row_ > headerStart_ && !sheet_->headerRow1) {
      sheet_->headerRow1 = headerStart_;
      sheet_->headerRow2 = row_ - 1;
    }
    if (k == Kind::Other && kinds_.empty() && linkTable_) {
      linkTable_ = false;
      auto st = tableStyles_.find(GetOr(n, kNsTable, "style-name"));
      book_.linkTables.push_back({odf::Dump(n), st == tableStyles_.end() ? std::string() : st->second});
      return true;
    }
    // an element of the spreadsheet or of a table that the model does not read: kept as it is
    if (k == Kind::Other && (kinds_.empty() || kinds_.back() == Kind::Table)) {
      if (kinds_.empty()) (tableSeen_ ? book_.foreignAfter : book_.foreignBefore).push_back(odf::Dump(n));
      else (gridSeen_ ? sheet_->foreignAfter : sheet_->foreignBefore).push_back(odf::Dump(n));
      return true;
    }
    if (k == Kind::Table) tableSeen_ = true;
    switch (k) {
      case Kind::Row: TableRow(n); break;
      case Kind::Column: Column(n); break;
      case Kind::Shapes: shapesSeen_ = true; Pictures(n, sheet_); break;
      case Kind::TableNames: namesSeen_ = true; Names(n, sheet_->id()); break;
      case Kind::BookNames: bookNamesSeen_ = true; Names(n, 0); break;
      case Kind::Table: case Kind::Rows: case Kind::Columns: break;
      case Kind::Other: return false;  // part of an element read whole at its end
    }
    return true;
  }

  // Every table read: the names, the formulas, the workbook's own attributes.
  void Finish(xmlNodePtr spreadsheet) {
    if (book_.sheets.empty()) throw vb::Error(1004, "Microsoft Excel", "The file holds no worksheet.");
    DefineNames();
    PrintNames();
    ParseFormulas();
    if (GetOr(spreadsheet, kNsTable, "structure-protected") == "true" || GetOr(spreadsheet, kNsKitra, "protect-windows") == "true") {
      book_.protectStructure = GetOr(spreadsheet, kNsTable, "structure-protected") == "true";
      book_.protectWindows = GetOr(spreadsheet, kNsKitra, "protect-windows") == "true";
      book_.bookDigest = GetOr(spreadsheet, kNsTable, "protection-key");
    }
    if (!book_.active() || book_.active()->visible != -1) {
      for (const auto& s : book_.sheets) {
        if (s->visible == -1) {
          book_.activeSheet = s->id();
          break;
        }
      }
    }
  }

 private:
  Book& book_;
  std::map<std::string, std::string> xmlNames_;

 public:
  std::map<std::string, std::string> dataStyles_;  // number formats by data style name

 private:
  std::map<std::string, AutoStyle> cellStyles_;
  std::map<std::string, std::string> cellDataStyles_;  // the data style of each automatic cell style
  std::map<std::string, double> colChars_, rowHeights_;
  std::set<std::string> fittedRows_;  // row styles of fitted heights
  std::map<std::string, bool> hiddenTables_;
  std::map<std::string, std::string> tableStyles_;  // as XML
  std::map<std::string, std::string> tableMasters_;  // their master pages
  std::map<std::string, PageSetup> pageStyles_;      // by master page
  std::map<int, std::vector<Rect>> printAreas_;      // by sheet id
  std::map<std::string, int> layoutStyles_;  // row and column styles of more than a size (Book::fileLayoutStyles)
  std::map<int, std::string> columnCellStyles_;  // the sheet's columns' default cell styles
  std::map<std::string, int> namedFileStyles_;
  long long cells_ = 0;
  std::vector<Kind> kinds_;  // of the open elements inside office:spreadsheet
  Sheet* sheet_ = nullptr;   // of the table being read
  int row_ = 1, col_ = 1;    // its next row and column
  bool shapesSeen_ = false, namesSeen_ = false, bookNamesSeen_ = false;
  bool gridSeen_ = false, tableSeen_ = false;  // a column or row of the table; a table
  bool linkTable_ = false;                      // the table read is an external link's
  int headerStart_ = 0;
  struct PendingName {
    std::string name, body;
    Notation notation;
    int scope;
    bool visible;
    std::string element;
    std::vector<ForeignAttr> all, other;  // the element's attributes but the name; those the model does not read
  };
  std::vector<PendingName> names_;
  struct PendingFormula {
    Sheet* sheet;
    int row, col, rows, cols;
    std::string text;  // the attribute as the file wrote it
    bool array = false;
  };
  std::vector<PendingFormula> formulas_;

  // A row style whose height the rows keep as set (else they are fitted).
  bool SetHeight(const std::string& style) const {
    auto h = rowHeights_.find(style);
    return h != rowHeights_.end() && !fittedRows_.count(style) && h->second != kDefaultRowHeight;
  }

  int Layout(xmlNodePtr style, double size, bool fitted) {
    bool pageBreak = false;
    for (const char* props : {"table-row-properties", "table-column-properties"})
      if (xmlNodePtr p = First(style, kNsStyle, props)) pageBreak = pageBreak || GetOr(p, kNsFo, "break-before") == "page";
    book_.fileLayoutStyles.push_back(FileLayoutStyle{odf::Dump(style), size, fitted, pageBreak});
    return static_cast<int>(book_.fileLayoutStyles.size());
  }

  void Row(xmlNodePtr r, Sheet* s, int row, int n) {
    const std::string style = GetOr(r, kNsTable, "style-name");
    auto h = rowHeights_.find(style);
    const std::string visibility = GetOr(r, kNsTable, "visibility", "visible");
    bool hidden = visibility != "visible";
    // a row of the standard height is taken as never set, and so is a long run of fitted rows (the
    // fill of another program's file): a long run of empty rows costs nothing
    const bool set = SetHeight(style);
    if (!set && n > kMaxStyledRun) h = rowHeights_.end();
    // a row style of more than a height is kept for the rows of a short run
    auto layout = n <= kMaxStyledRun ? layoutStyles_.find(style) : layoutStyles_.end();
    for (int i = 0; i < n; ++i) {
      if (set) s->setRowHeight(row + i, h->second);
      else if (h != rowHeights_.end()) s->setAutoRowHeight(row + i, h->second);
      if (visibility == "filter") s->setRowFiltered(row + i);
      else if (hidden) s->setRowHidden(row + i, true);
      if (layout != layoutStyles_.end()) s->rowLayoutStyles[row + i] = layout->second;
    }
    int col = 1;
    for (xmlNodePtr c = r->children; c; c = c->next) {
      bool covered = Is(c, kNsTable, "covered-table-cell");
      if (!covered && !Is(c, kNsTable, "table-cell")) continue;
      long k = Count(c, "number-columns-repeated", kRepeatLimit);
      if (col + k - 1 > GridColumns() && CellHasContent(c)) NotLoadedCompletely();
      if (col > GridColumns()) continue;
      k = std::min<long>(k, GridColumns() - col + 1);
      std::string st = GetOr(c, kNsTable, "style-name");
      if (!covered && st.empty() && !columnCellStyles_.empty() && CellHasContent(c)) {
        // a cell without a style of its own has its column's (each column of a repeated cell)
        for (int i = 0; i < k; ++i) {
          auto d = columnCellStyles_.find(col + i);
          Cells(c, d == columnCellStyles_.end() ? std::string() : d->second, s, row, n, col + i, 1);
        }
      } else {
        // a covered cell keeps what it holds (its style under the merged area)
        Cells(c, st, s, row, n, col, static_cast<int>(k));
      }
      col += static_cast<int>(k);
    }
  }

  // A month's first letter ("mmmmm") has no data style of its own: LibreOffice writes it as the
  // month's abbreviation. A cell whose text shows first letters where the abbreviation would not
  // fit the text gives its style, and the data style, their first-letter months back.
  void FirstLetterMonths(xmlNodePtr c, const std::string& st, Cell& cell) {
    auto it = cellStyles_.find(st);
    if (it == cellStyles_.end() || !it->second.format.numberFormat) return;
    const std::string& code = *it->second.format.numberFormat;
    std::string letters;
    for (std::size_t i = 0; i < code.size();) {
      std::size_t j = i;
      while (j < code.size() && (code[j] == 'm' || code[j] == 'M')) ++j;
      if (j - i == 3) letters += "mmmmm";
      else letters += code.substr(i, std::max<std::size_t>(j - i, 1));
      i = std::max(j, i + 1);
    }
    if (letters == code || !IsDateFormat(code)) return;
    const std::string text = CellText(c);
    if (text.empty() || FormatValue(cell.value, code) == text || FormatValue(cell.value, letters) != text) return;
    it->second.format.numberFormat = letters;
    cell.format.numberFormat = letters;
    if (it->second.fileStyle > 0) book_.fileStyles[static_cast<std::size_t>(it->second.fileStyle - 1)].format.numberFormat = letters;
    for (FileDataStyle& d : book_.fileDataStyles)
      if (d.name == cellDataStyles_[st] && d.code == code) d.code = letters;
  }

  void Cells(xmlNodePtr c, const std::string& st, Sheet* s, int row, int rows, int col, int cols) {
    Cell cell;
    if (!st.empty()) {
      auto it = cellStyles_.find(st);
      if (it != cellStyles_.end()) {
        cell.style = it->second.parent;
        cell.format = it->second.format;
        cell.fileStyle = it->second.fileStyle;
      } else if (auto nm = xmlNames_.find(st); nm != xmlNames_.end()) {
        if (nm->second != "Normal") cell.style = nm->second;
        // a named style in a column of a style of its own is the cell's own
        if (s->columnFileStyles.count(col)) cell.fileStyle = NamedFileStyle(nm->second);
      }
    }
    std::string type = GetOr(c, kNsOffice, "value-type");
    if (auto e = Get(c, kNsKitra, "error")) {
      cell.value = Value::Err(std::atoi(e->c_str()));
    } else if (GetOr(c, odf::kNsCalcExt, "value-type") == "error") {
      // an error as another program wrote it: its text ("#N/A"; a code of its own as #VALUE!,
      // but an invalid argument, a bad operation and no convergence, "Err:502", "Err:503" and
      // "Err:523", are Excel's #NUM!)
      const std::string text = CellText(c);
      int code = ErrorFromText(text);
      if (!code && (text == "Err:502" || text == "Err:503" || text == "Err:523")) code = xlErrNum;
      cell.value = Value::Err(code ? code : xlErrValue);
    } else if (type == "float" || type == "percentage" || type == "currency") {
      double v = std::strtod(GetOr(c, kNsOffice, "value", "0").c_str(), nullptr);
      cell.value = Value::Num(std::isfinite(v) ? v : 0);
    } else if (type == "date") {
      auto serial = Get(c, kNsKitra, "serial");
      double v = serial ? std::strtod(serial->c_str(), nullptr) : DateSerial(GetOr(c, kNsOffice, "date-value"));
      cell.value = Value::Day(std::isfinite(v) ? v : 0);
    } else if (type == "time") {
      double v = TimeFraction(GetOr(c, kNsOffice, "time-value"));
      cell.value = Value::Day(std::isfinite(v) ? v : 0);
    } else if (type == "boolean") {
      cell.value = Value::Bool(GetOr(c, kNsOffice, "boolean-value") == "true");
    } else if (type == "string") {
      auto sv = Get(c, kNsOffice, "string-value");
      cell.value = Value::Str(sv ? *sv : CellText(c));
      // no text at all is no value (a formula's that the file did not carry), an empty paragraph
      // an empty text
      if (cell.value.text.empty() && (!sv || !First(c, kNsText, "p"))) cell.value = {};
    } else if (First(c, kNsText, "p")) {
      std::string t = CellText(c);
      if (!t.empty()) cell.value = Value::Str(t);
    }
    if (!st.empty() && (cell.value.kind == Value::Date || cell.value.kind == Value::Number)) FirstLetterMonths(c, st, cell);
    cell.extra = odf::CellExtraOf(c, cell.value);
    // a cell of a style alone (borders, shading) is kept where it stands alone, not for long runs
    if (cell.value.kind == Value::Empty && !cell.extra && static_cast<long long>(rows) * cols > kMaxStyledRun)
      cell.fileStyle = 0;
    std::optional<std::string> formula = Get(c, kNsTable, "formula");
    long rs = std::strtol(GetOr(c, kNsTable, "number-rows-spanned", "1").c_str(), nullptr, 10);
    long cs = std::strtol(GetOr(c, kNsTable, "number-columns-spanned", "1").c_str(), nullptr, 10);
    if (rs > 1 || cs > 1) {
      Rect m{row, col, static_cast<int>(std::min<long>(GridRows(), row + std::max(1L, rs) - 1)),
             static_cast<int>(std::min<long>(GridColumns(), col + std::max(1L, cs) - 1))};
      s->merge(m);
    }
    if (cell.empty() && !formula) return;
    cells_ += static_cast<long long>(rows) * cols;
    if (cells_ > kMaxCells) throw vb::Error(1004, "Microsoft Excel", "The file holds more cells than a workbook can.");
    if (formula) {
      PendingFormula p{s, row, col, rows, cols, std::move(*formula)};
      p.array = Get(c, kNsTable, "number-matrix-columns-spanned") || Get(c, kNsTable, "number-matrix-rows-spanned");
      formulas_.push_back(std::move(p));
    }
    for (int r = row; r < row + rows; ++r)
      for (int k = col; k < col + cols; ++k) s->at(r, k) = cell;
  }

  // A named style as a file style (no element of its own: written by its name).
  int NamedFileStyle(const std::string& display) {
    auto it = namedFileStyles_.find(display);
    if (it != namedFileStyles_.end()) return it->second;
    book_.fileStyles.push_back(FileStyle{odf::StyleName(display), {}, display == "Normal" ? std::string() : display, {}});
    return namedFileStyles_[display] = static_cast<int>(book_.fileStyles.size());
  }


  // The table's shapes: the pictures for the model, every other drawing kept as the file has it.
  void Pictures(xmlNodePtr shapes, Sheet* s) {
    for (xmlNodePtr f = shapes->children; f; f = f->next) {
      if (f->type != XML_ELEMENT_NODE) continue;
      xmlNodePtr img = odf::PictureImage(f);
      if (!img) {
        s->foreignShapes.push_back(odf::Dump(f));
        continue;
      }
      Picture p;
      p.name = GetOr(f, kNsDraw, "name");
      p.left = odf::Length(GetOr(f, kNsSvg, "x", "0"));
      p.top = odf::Length(GetOr(f, kNsSvg, "y", "0"));
      p.width = odf::Length(GetOr(f, kNsSvg, "width", "0"));
      p.height = odf::Length(GetOr(f, kNsSvg, "height", "0"));
      p.locked = GetOr(f, kNsKitra, "locked", "true") == "true";
      p.sourcePath = GetOr(f, kNsKitra, "source");
      p.mediaType = GetOr(img, kNsDraw, "mime-type");
      p.frameAttrs = odf::OtherAttrs(f, {{kNsDraw, "name"}, {kNsSvg, "x"}, {kNsSvg, "y"}, {kNsSvg, "width"},
                                         {kNsSvg, "height"}, {kNsKitra, nullptr}});
      p.imageAttrs = odf::OtherAttrs(img, {{kNsDraw, "mime-type"}});
      for (xmlNodePtr k = f->children; k; k = k->next)
        if (k->type == XML_ELEMENT_NODE && k != img) p.frameXml += odf::Dump(k);
      for (xmlNodePtr k = img->children; k; k = k->next)
        if (k->type == XML_ELEMENT_NODE && !Is(k, kNsOffice, "binary-data")) p.imageXml += odf::Dump(k);
      if (xmlNodePtr bin = First(img, kNsOffice, "binary-data")) {
        xmlChar* content = xmlNodeGetContent(bin);
        if (content) {
          QByteArray raw = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char*>(content)));
          p.data.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
          xmlFree(content);
        }
      }
      p.id = book_.nextPictureId++;
      if (p.name.empty()) p.name = "Picture " + std::to_string(p.id);
      s->pictures.push_back(std::move(p));
    }
  }
};

xmlNodePtr FindOffice(xmlNodePtr parent, const char* name) { return First(parent, kNsOffice, name); }

// The model holds the sheets once read and writes them again at every store: the file's copy goes,
// and the memory it held with it.
void DropSheets(DocumentFile& file) {
  file.ReplaceContent(xmlNewDocNode(file.Doc(), file.Ns(kNsOffice), BAD_CAST "spreadsheet", nullptr));
  malloc_trim(0);
}

// Reads a workbook as its file is read: the styles at the start of office:spreadsheet (they come
// before the body), then each table's columns and rows as they end.
class BookReader : public office::ContentReader {
 public:
  explicit BookReader(std::shared_ptr<Book> book, xmlNodePtr styles = nullptr, xmlNodePtr automatic = nullptr)
      : book_(std::move(book)), reader_(*book_), styles_(styles), automatic_(automatic) {}

  void Begin(xmlNodePtr spreadsheet) override {
    xmlNodePtr root = xmlDocGetRootElement(spreadsheet->doc);
    if (!styles_) styles_ = FindOffice(root, "styles");
    if (!automatic_) automatic_ = FindOffice(root, "automatic-styles");
    wasAuto_ = book_->autoRecalc;
    book_->autoRecalc = false;
    book_->fileDataStyles = odf::ReadDataStyles(styles_, automatic_);
    for (const FileDataStyle& d : book_->fileDataStyles) reader_.dataStyles_[d.name] = d.code;
    reader_.Styles(styles_);
    reader_.PageStyles(odf::ReadPageStyles(root));
    reader_.Automatic(automatic_);
  }
  void Start(xmlNodePtr element) override { reader_.Start(element); }
  bool End(xmlNodePtr element) override { return reader_.End(element); }
  void Finish(xmlNodePtr spreadsheet) override {
    reader_.Finish(spreadsheet);
    book_->autoRecalc = wasAuto_;
    book_->recalc();
    done_ = true;
  }

  // The book, once the whole spreadsheet was read.
  std::shared_ptr<Book> Take() { return done_ ? std::move(book_) : nullptr; }

 private:
  std::shared_ptr<Book> book_;
  Reader reader_;
  xmlNodePtr styles_, automatic_;
  bool wasAuto_ = true;
  bool done_ = false;
};

// The reader's events over a tree already built.
void Walk(BookReader& r, xmlNodePtr parent) {
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    r.Start(c);
    Walk(r, c);
    r.End(c);
  }
}

}  // namespace

void ReadSpreadsheet(Book& book, xmlNode* body, xmlNode* styles, xmlNode* automatic) {
  xmlNodePtr spreadsheet = Is(body, kNsOffice, "spreadsheet") ? body : FindOffice(body, "spreadsheet");
  if (!spreadsheet) throw vb::Error(1004, "Microsoft Excel", "The file is not a workbook.");
  BookReader r(std::shared_ptr<Book>(&book, [](Book*) {}), styles, automatic);
  r.Begin(spreadsheet);
  Walk(r, spreadsheet);
  r.Finish(spreadsheet);
}

std::unique_ptr<office::ContentReader> NewBookReader() { return std::make_unique<BookReader>(std::make_shared<Book>()); }

std::shared_ptr<Book> TakeReadBook(DocumentFile& file) {
  std::unique_ptr<office::ContentReader> r = file.TakeReader();
  auto* reader = dynamic_cast<BookReader*>(r.get());
  std::shared_ptr<Book> book = reader ? reader->Take() : nullptr;
  if (book) DropSheets(file);
  return book;
}

void ReadSpreadsheet(Book& book, DocumentFile& file) {
  ReadSpreadsheet(book, file.GetPart(Part::Body), file.GetPart(Part::Styles), file.GetPart(Part::AutomaticStyles));
  DropSheets(file);
}

std::string SaveFlatSpreadsheet(const Book& book) {
  auto file = DocumentFile::New(DocumentKind::Spreadsheet);
  // no creation time: the same book always gives the same text
  file->meta().SetBuiltIn(office::builtin::TimeCreated, com::Variant());
  WriteSpreadsheet(book, *file);
  return file->Serialize();
}

void LoadFlatSpreadsheet(Book& book, const std::string& xml) {
  // the book is the caller's: the reader only borrows it
  auto file = DocumentFile::Parse(xml, Host::Excel, "workbook.xls",
                                  std::make_unique<BookReader>(std::shared_ptr<Book>(&book, [](Book*) {})));
  TakeReadBook(*file);
}

}  // namespace office::excel
