// Writing the workbook into the nodes of a flat ODF spreadsheet.
#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <libxml/tree.h>
#include <map>

#include "com/variant.h"
#include "odf_common.h"
#include "odf_page.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel {

namespace odf {

xmlNsPtr Ns(xmlNodePtr node, const char* href, const char* prefix) {
  if (xmlNsPtr ns = xmlSearchNsByHref(node->doc, node, BAD_CAST href)) return ns;
  xmlNodePtr root = xmlDocGetRootElement(node->doc);
  return xmlNewNs(root ? root : node, BAD_CAST href, BAD_CAST prefix);
}

xmlNodePtr Child(xmlNodePtr parent, const char* href, const char* prefix, const char* name) {
  return xmlNewChild(parent, Ns(parent, href, prefix), BAD_CAST name, nullptr);
}

void Attr(xmlNodePtr node, const char* href, const char* prefix, const char* name, const std::string& value) {
  // characters XML 1.0 cannot carry are left out
  xmlSetNsProp(node, Ns(node, href, prefix), BAD_CAST name, BAD_CAST XmlSafeText(value).c_str());
}

std::string Pt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6gpt", v);
  return buf;
}

std::string Number(double v) {
  char buf[40];
  // a whole number as its digits
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", v);
  // The shortest text that reads back the same.
  for (int p = 1; p <= 17; ++p) {
    char b2[40];
    std::snprintf(b2, sizeof b2, "%.*g", p, v);
    if (std::strtod(b2, nullptr) == v) return b2;
  }
  return buf;
}


std::string TakeDataStyle(xmlNodePtr style) {
  std::string old;
  if (xmlChar* v = xmlGetNsProp(style, BAD_CAST "data-style-name", BAD_CAST kNsStyle)) {
    old = reinterpret_cast<const char*>(v);
    xmlFree(v);
  }
  xmlUnsetNsProp(style, xmlSearchNsByHref(style->doc, style, BAD_CAST kNsStyle), BAD_CAST "data-style-name");
  return old;
}

void KeepDataStyle(xmlNodePtr style, const std::optional<std::string>& code, DataStyles& data) {
  xmlChar* v = xmlGetNsProp(style, BAD_CAST "data-style-name", BAD_CAST kNsStyle);
  const std::string old = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  const std::string ds = code ? data.Keep(old, *code) : std::string();
  if (!old.empty() && ds == old) return;  // as the file had it, in its place
  TakeDataStyle(style);
  if (!ds.empty()) Attr(style, kNsStyle, "style", "data-style-name", ds);
}

std::string DateValue(double serial) {
  // A spreadsheet's serial counts on through day 0: -1.75 is 1899-12-28 06:00 (the day before,
  // a quarter of a day in), not the automation date's 1899-12-29 18:00.
  double days = std::isfinite(serial) ? std::floor(serial) : 0;
  long long secs = std::llround((std::isfinite(serial) ? serial - days : 0) * 86400.0);
  if (secs >= 86400) secs -= 86400, days += 1;
  int y = 1899, m = 12, d = 30, h = 0, mi = 0, s = 0;
  // a serial past the dates is day 0's (kz:serial keeps the number)
  if (!com::Date{days}.ToParts(&y, &m, &d, &h, &mi, &s)) y = 1899, m = 12, d = 30, secs = 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

}  // namespace odf

namespace {

using namespace odf;

// A style's properties element of that name, made when missing.
xmlNodePtr Properties(xmlNodePtr style, const char* name) {
  for (xmlNodePtr k = style->children; k; k = k->next) {
    if (k->type == XML_ELEMENT_NODE && k->ns && xmlStrEqual(k->ns->href, BAD_CAST kNsStyle) &&
        xmlStrEqual(k->name, BAD_CAST name))
      return k;
  }
  return Child(style, kNsStyle, "style", name);
}

// The file's row or column style written once under a name of its own.
struct LayoutStyles {
  xmlNodePtr automatic;
  const Book& book;
  const char* stem;
  std::map<int, std::string> names;
  std::string For(int index, int& nextAuto) {
    auto it = names.find(index);
    if (it != names.end()) return it->second;
    std::vector<xmlNodePtr> added = AddXml(automatic, book.fileLayoutStyles[static_cast<std::size_t>(index - 1)].xml);
    if (added.size() != 1) return names[index] = std::string();
    std::string name = stem + std::to_string(nextAuto++);
    Attr(added[0], kNsStyle, "style", "name", name);
    return names[index] = name;
  }
};

// Cell styles of the cells: one automatic style per style and direct format.
struct CellStyles {
  xmlNodePtr automatic;
  DataStyles& data;
  const Book& book;
  std::map<std::pair<std::string, std::string>, std::string> names;
  std::map<int, std::string> fileNames;  // the file's styles written, by Cell::fileStyle
  int next = 1;
  // A name of our own that no style of the file has.
  std::string Fresh() {
    for (;;) {
      std::string name = "ce" + std::to_string(next++);
      bool taken = false;
      for (const FileStyle& f : book.fileStyles) taken = taken || f.name == name;
      if (!taken) return name;
    }
  }
  // The file's style of a cell that still has the style and format it read as: written as the file
  // had it (its number format's data style named anew).
  std::string FileStyleFor(const Cell& c) {
    if (c.fileStyle < 1 || c.fileStyle > static_cast<int>(book.fileStyles.size())) return {};
    const FileStyle& f = book.fileStyles[static_cast<std::size_t>(c.fileStyle - 1)];
    if (f.parent != c.style || !(f.format == c.format)) return {};
    return WriteFileStyle(c.fileStyle);
  }
  // A file's style (Cell::fileStyle) written once as the file had it; a named style by its name.
  std::string WriteFileStyle(int index) {
    if (index < 1 || index > static_cast<int>(book.fileStyles.size())) return {};
    const office::excel::FileStyle& f = book.fileStyles[static_cast<std::size_t>(index - 1)];
    auto it = fileNames.find(index);
    if (it != fileNames.end()) return it->second;
    if (f.xml.empty()) return fileNames[index] = StyleName(f.parent);
    std::vector<xmlNodePtr> added = AddXml(automatic, f.xml);
    if (added.size() != 1) return fileNames[index] = std::string();
    xmlNodePtr s = added[0];
    KeepDataStyle(s, f.format.numberFormat, data);
    Attr(s, kNsStyle, "style", "parent-style-name", StyleName(f.parent));
    return fileNames[index] = f.name;
  }
  std::string Key(const Format& f) {
    auto o = [](const auto& x) { return x ? std::to_string(static_cast<double>(*x)) : std::string("-"); };
    return (f.fontName ? *f.fontName : "-") + "|" + o(f.fontSize) + o(f.bold) + o(f.hAlign) + o(f.vAlign) + o(f.wrapText) +
           o(f.locked) + o(f.formulaHidden) + "|" + (f.numberFormat ? "#" + *f.numberFormat : std::string("-"));
  }
  std::string For(const Cell& c) {
    if (std::string kept = FileStyleFor(c); !kept.empty()) return kept;
    const FileStyle* file = c.fileStyle >= 1 && c.fileStyle <= static_cast<int>(book.fileStyles.size())
                                ? &book.fileStyles[static_cast<std::size_t>(c.fileStyle - 1)]
                                : nullptr;
    if (c.style.empty() && c.format.empty() && !file) return {};
    auto key = std::make_pair(c.style, Key(c.format) + (file ? "|file" + std::to_string(c.fileStyle) : std::string()));
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    if (c.format.empty() && !file) return names[key] = StyleName(c.style);
    std::string name = Fresh();
    // a format changed from the file's style keeps what else that style had (borders, shading)
    std::vector<xmlNodePtr> from = file ? AddXml(automatic, file->xml) : std::vector<xmlNodePtr>{};
    xmlNodePtr s = from.size() == 1 ? from[0] : Child(automatic, kNsStyle, "style", "style");
    std::string fileData = from.size() == 1 ? TakeDataStyle(s) : std::string();
    Attr(s, kNsStyle, "style", "name", name);
    Attr(s, kNsStyle, "style", "family", "table-cell");
    Attr(s, kNsStyle, "style", "parent-style-name", StyleName(c.style));
    WriteFormat(s, c.format, data, fileData);
    return names[key] = name;
  }
};

void PlainText(xmlNodePtr cell, const std::string& raw) {
  const std::string text = XmlSafeText(raw);
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    xmlNodePtr p = Child(cell, kNsText, "text", "p");
    // Runs of spaces and a line's leading space as text:s, as ODF keeps them.
    std::string run;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ' ' && (i == 0 || (i + 1 < line.size() && line[i + 1] == ' '))) {
        std::size_t j = i;
        while (j < line.size() && line[j] == ' ') ++j;
        if (i > 0) run += ' ';
        if (!run.empty()) xmlNodeAddContent(p, BAD_CAST run.c_str());
        run.clear();
        xmlNodePtr s = Child(p, kNsText, "text", "s");
        const std::size_t n = j - i - (i > 0 ? 1 : 0);
        if (n > 1) Attr(s, kNsText, "text", "c", std::to_string(n));
        i = j - 1;
      } else {
        run += line[i];
      }
    }
    if (!run.empty()) xmlNodeAddContent(p, BAD_CAST run.c_str());
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

bool WrittenWithTheTable(const Book& book, const DefinedName& d);

void WriteNames(const Book& book, xmlNodePtr parent, int scope) {
  xmlNodePtr list = nullptr;
  for (const auto& d : book.names) {
    if (d.scope != scope || !d.refersTo || WrittenWithTheTable(book, d)) continue;
    if (!list) list = Child(parent, kNsTable, "table", "named-expressions");
    if (!d.refersTo->root) {
      // a name the model could not read, as the file had it
      xmlNodePtr n = Child(list, kNsTable, "table", d.keptElement.empty() ? "named-expression" : d.keptElement.c_str());
      Attr(n, kNsTable, "table", "name", d.name);
      SetAttrs(n, d.keptAttrs);
      if (!d.visible) Attr(n, kNsKitra, "kz", "hidden", "true");
      continue;
    }
    Sheet* own = book.sheetById(d.scope);
    std::vector<std::pair<Sheet*, Rect>> areas;
    bool single = FormulaAreas(*d.refersTo, book, own, &areas) && areas.size() == 1 && d.refersTo->root->kind == Node::Reference;
    std::string base = "$" + QuoteSheetName((own ? own : book.sheets.front().get())->name()) + ".$A$1";
    xmlNodePtr n;
    if (single) {
      n = Child(list, kNsTable, "table", "named-range");
      std::string r = RenderFormula(*d.refersTo, Notation::ODF, book, own, 1, 1);
      Attr(n, kNsTable, "table", "cell-range-address", r.substr(1, r.size() - 2));
    } else {
      n = Child(list, kNsTable, "table", "named-expression");
      Attr(n, kNsTable, "table", "expression", "of:=" + RenderFormula(*d.refersTo, Notation::ODF, book, own, 1, 1));
    }
    Attr(n, kNsTable, "table", "name", d.name);
    Attr(n, kNsTable, "table", "base-cell-address", base);
    if (!d.visible) Attr(n, kNsKitra, "kz", "hidden", "true");
    for (const ForeignAttr& a : d.keptAttrs) {
      // the formula is the model's now
      if (a.ns == kNsTable && (a.name == "cell-range-address" || a.name == "expression" || a.name == "base-cell-address"))
        continue;
      SetAttrs(n, {a});
    }
  }
}

void WriteProtection(xmlNodePtr table, const SheetProtection& p) {
  if (!p.on) return;
  Attr(table, kNsTable, "table", "protected", "true");
  if (!p.digest.empty()) {
    Attr(table, kNsTable, "table", "protection-key", p.digest);
    Attr(table, kNsTable, "table", "protection-key-digest-algorithm", "http://www.w3.org/2000/09/xmldsig#sha256");
  }
  Attr(table, kNsKitra, "kz", "protect-contents", p.contents ? "true" : "false");
  Attr(table, kNsKitra, "kz", "protect-drawing-objects", p.drawingObjects ? "true" : "false");
  Attr(table, kNsKitra, "kz", "protect-scenarios", p.scenarios ? "true" : "false");
}

void WritePictures(xmlNodePtr table, const Sheet& s) {
  if (s.pictures.empty() && s.foreignShapes.empty()) return;
  xmlNodePtr shapes = Child(table, kNsTable, "table", "shapes");
  for (const std::string& x : s.foreignShapes) AddXml(shapes, x);
  for (const Picture& p : s.pictures) {
    xmlNodePtr f = Child(shapes, kNsDraw, "draw", "frame");
    SetAttrs(f, p.frameAttrs);
    Attr(f, kNsDraw, "draw", "name", p.name);
    Attr(f, kNsSvg, "svg", "x", Pt(p.left));
    Attr(f, kNsSvg, "svg", "y", Pt(p.top));
    Attr(f, kNsSvg, "svg", "width", Pt(p.width));
    Attr(f, kNsSvg, "svg", "height", Pt(p.height));
    Attr(f, kNsKitra, "kz", "locked", p.locked ? "true" : "false");
    if (!p.sourcePath.empty()) Attr(f, kNsKitra, "kz", "source", p.sourcePath);
    xmlNodePtr img = Child(f, kNsDraw, "draw", "image");
    SetAttrs(img, p.imageAttrs);
    if (!p.mediaType.empty()) Attr(img, kNsDraw, "draw", "mime-type", p.mediaType);
    xmlNodePtr bin = Child(img, kNsOffice, "office", "binary-data");
    QByteArray b64 = QByteArray(p.data.data(), static_cast<qsizetype>(p.data.size())).toBase64();
    xmlNodeAddContent(bin, BAD_CAST b64.constData());
    AddXml(img, p.imageXml);
    AddXml(f, p.frameXml);
  }
}

// A value the same as the file's 15 significant digits of it: at most one apart in the 15th
// digit (the file rounded a double a bit or two from the host's).
bool SameTo15Digits(const Value& file, const Value& v) {
  if (file == v) return true;
  if (file.kind != v.kind || (v.kind != Value::Number && v.kind != Value::Date) || file.number == 0) return false;
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(file.number))) - 14);
  return std::fabs(file.number - v.number) <= unit * (1 + 1e-9);
}

void WriteCell(xmlNodePtr cellNode, const Book& book, const Sheet& s, int r, int c, const Cell& cell, CellStyles& cs) {
  std::string st = cs.For(cell);
  // a cell of the standard style in a column of a style of its own says so
  if (st.empty() && s.columnFileStyles.count(c)) st = "Default";
  if (!st.empty()) Attr(cellNode, kNsTable, "table", "style-name", st);
  if (const Rect* m = s.mergeAt(r, c); m && m->r1 == r && m->c1 == c) {
    Attr(cellNode, kNsTable, "table", "number-columns-spanned", std::to_string(m->cols()));
    Attr(cellNode, kNsTable, "table", "number-rows-spanned", std::to_string(m->rows()));
  }
  if (cell.formula && !cell.formula->root) {
    Attr(cellNode, kNsTable, "table", "formula", cell.formula->kept);
  } else if (cell.formula) {
    Attr(cellNode, kNsTable, "table", "formula", "of:=" + RenderFormula(*cell.formula, Notation::ODF, book, &s, r, c));
  }
  const Value& v = cell.value;
  // the file's content of the cell (links, spans, notes) while it shows the value it came with
  const CellExtra* extra = cell.extra.get();
  if (extra) {
    SetAttrs(cellNode, extra->attrs);
    AddXml(cellNode, extra->elements);
  }
  // a result the same to 15 significant digits as the file's is the file's value
  const bool fileValue = extra && SameTo15Digits(extra->value, v);
  const bool keptText = fileValue && !extra->text.empty();
  auto WriteText = [&](xmlNodePtr node, const std::string& text) {
    if (keptText) AddXml(node, extra->text);
    else PlainText(node, text);
  };
  // the text a reader shows: the value as its number format shows it (a date before 1900 or a
  // time below zero as the cell shows it, in #)
  auto shown = [&] { return FormatValue(v, s.effective(r, c).numberFormat.value_or(kGeneral)).value_or(s.text(r, c)); };
  switch (v.kind) {
    case Value::Empty:
      if (cell.formula && !(extra && extra->untyped)) {
        Attr(cellNode, kNsOffice, "office", "value-type", "string");
        Attr(cellNode, kNsOffice, "office", "string-value", "");
      }
      if (keptText) AddXml(cellNode, extra->text);
      break;
    case Value::Number:
      // a percentage or currency of the file stays one while it keeps its value (a formula's
      // while it gives a number)
      if (extra && (fileValue || (cell.formula && extra->value.kind == Value::Number)) &&
          (extra->type == "percentage" || extra->type == "currency")) {
        Attr(cellNode, kNsOffice, "office", "value-type", extra->type);
        if (extra->type == "currency" && !extra->typeValue.empty())
          Attr(cellNode, kNsOffice, "office", "currency", extra->typeValue);
      } else {
        Attr(cellNode, kNsOffice, "office", "value-type", "float");
      }
      Attr(cellNode, kNsOffice, "office", "value", fileValue && !extra->valueText.empty() ? extra->valueText : Number(v.number));
      WriteText(cellNode, shown());
      break;
    case Value::Date:
      if (fileValue && extra->type == "time" && !extra->typeValue.empty()) {
        Attr(cellNode, kNsOffice, "office", "value-type", "time");
        Attr(cellNode, kNsOffice, "office", "time-value", extra->typeValue);
        WriteText(cellNode, shown());
        break;
      }
      Attr(cellNode, kNsOffice, "office", "value-type", "date");
      Attr(cellNode, kNsOffice, "office", "date-value", DateValue(v.number));
      Attr(cellNode, kNsKitra, "kz", "serial", Number(v.number));
      WriteText(cellNode, shown());
      break;
    case Value::Boolean:
      Attr(cellNode, kNsOffice, "office", "value-type", "boolean");
      Attr(cellNode, kNsOffice, "office", "boolean-value", v.number ? "true" : "false");
      WriteText(cellNode, DisplayText(v));
      break;
    case Value::Text:
      // the empty text of a formula as the file wrote it, without a type
      if (!(v.text.empty() && cell.formula && extra && extra->untyped)) {
        Attr(cellNode, kNsOffice, "office", "value-type", "string");
        // a formula's text result as its value: a reader takes it for the result, not its own
        if (cell.formula) Attr(cellNode, kNsOffice, "office", "string-value", v.text);
      }
      WriteText(cellNode, v.text);
      break;
    case Value::Error:
      // as spreadsheets write an error value: an empty string, marked as an error, its text shown
      Attr(cellNode, kNsOffice, "office", "value-type", "string");
      Attr(cellNode, kNsOffice, "office", "string-value", "");
      Attr(cellNode, kNsCalcExt, "calcext", "value-type", "error");
      Attr(cellNode, kNsKitra, "kz", "error", std::to_string(static_cast<int>(v.number)));
      WriteText(cellNode, DisplayText(v));
      break;
  }
}

// The areas of a sheet's name on that sheet (Print_Area, Print_Titles).
const DefinedName* SheetName(const Book& book, const Sheet& s, const char* name) {
  for (const DefinedName& d : book.names)
    if (d.scope == s.id() && strcasecmp(d.name.c_str(), name) == 0) return &d;
  return nullptr;
}
std::vector<Rect> SheetAreas(const Book& book, const Sheet& s, const char* name) {
  std::vector<Rect> out;
  const DefinedName* d = SheetName(book, s, name);
  std::vector<std::pair<Sheet*, Rect>> areas;
  if (!d || !d->refersTo || !d->refersTo->root || !FormulaAreas(*d->refersTo, book, &s, &areas)) return out;
  for (const auto& [sheet, r] : areas)
    if (!sheet || sheet == &s) out.push_back(r);
  return out;
}

// A sheet's print area (its table's print ranges) and print titles of rows alone (its header rows)
// are written with the table, not as names.
bool WrittenWithTheTable(const Book& book, const DefinedName& d) {
  const Sheet* s = d.scope ? book.sheetById(d.scope) : nullptr;
  if (!s) return false;
  const bool area = strcasecmp(d.name.c_str(), "Print_Area") == 0, titles = strcasecmp(d.name.c_str(), "Print_Titles") == 0;
  if (!area && !titles) return false;
  const std::vector<Rect> rects = SheetAreas(book, *s, d.name.c_str());
  if (rects.empty()) return false;
  if (area) return true;
  return rects.size() == 1 && rects[0].c1 == 1 && rects[0].c2 == GridColumns();
}

// The rows repeated on every printed page: the print titles' rows, else the file's header rows.
std::pair<int, int> HeaderRows(const Book& book, const Sheet& s) {
  for (const Rect& r : SheetAreas(book, s, "Print_Titles"))
    if (r.c1 == 1 && r.c2 == GridColumns()) return {r.r1, r.r2};
  if (SheetName(book, s, "Print_Titles")) return {0, 0};
  return {s.headerRow1, s.headerRow2};
}

void WriteTable(xmlNodePtr sheetsParent, xmlNodePtr automatic, const Book& book, const Sheet& s, CellStyles& cs,
                int& nextAuto, const std::string& masterPage) {
  xmlNodePtr t = Child(sheetsParent, kNsTable, "table", "table");
  Attr(t, kNsTable, "table", "name", s.name());
  std::string ta = "ta" + std::to_string(nextAuto++);
  // the file's style of the table (page style, tab colour) under a name of its own
  std::vector<xmlNodePtr> fileStyle = AddXml(automatic, s.fileTableStyle);
  xmlNodePtr tst = fileStyle.size() == 1 ? fileStyle[0] : Child(automatic, kNsStyle, "style", "style");
  Attr(tst, kNsStyle, "style", "name", ta);
  Attr(tst, kNsStyle, "style", "family", "table");
  Attr(Properties(tst, "table-properties"), kNsTable, "table", "display", s.visible == -1 ? "true" : "false");
  if (!masterPage.empty()) Attr(tst, kNsStyle, "style", "master-page-name", masterPage);
  Attr(t, kNsTable, "table", "style-name", ta);
  if (std::string ranges = PrintRangesOf(s.name(), SheetAreas(book, s, "Print_Area")); !ranges.empty())
    Attr(t, kNsTable, "table", "print-ranges", ranges);
  if (s.visible != -1) Attr(t, kNsKitra, "kz", "visible", std::to_string(s.visible));
  if (s.kind() == Sheet::Chart) Attr(t, kNsKitra, "kz", "chart-sheet", "true");
  if (book.activeSheet == s.id()) Attr(t, kNsKitra, "kz", "active", "true");
  Attr(t, kNsKitra, "kz", "active-cell", ColumnLetters(s.activeCol) + std::to_string(s.activeRow));
  WriteProtection(t, s.protection);
  SetAttrs(t, s.foreignAttrs);
  for (const std::string& x : s.foreignBefore) AddXml(t, x);
  WritePictures(t, s);

  // Columns: a style per distinct width, runs of equal widths repeated.
  Rect used = s.usedRange();
  int lastCol = std::max(used.c2, s.columnChars().empty() ? 1 : s.columnChars().rbegin()->first);
  if (!s.hiddenColumns().empty()) lastCol = std::max(lastCol, s.hiddenColumns().rbegin()->first);
  if (!s.columnFileStyles.empty()) lastCol = std::max(lastCol, s.columnFileStyles.rbegin()->first);
  if (!s.columnLayoutStyles.empty()) lastCol = std::max(lastCol, s.columnLayoutStyles.rbegin()->first);
  auto columnStyle = [&](int c) {
    auto it = s.columnFileStyles.find(c);
    return it == s.columnFileStyles.end() ? 0 : it->second;
  };
  // the file's style of a row or column while it keeps the size it was read with
  auto layoutOf = [&](const std::map<int, int>& styles, int at, double size, bool fitted) {
    auto it = styles.find(at);
    if (it == styles.end() || it->second < 1 || it->second > static_cast<int>(book.fileLayoutStyles.size())) return 0;
    const FileLayoutStyle& f = book.fileLayoutStyles[static_cast<std::size_t>(it->second - 1)];
    return f.size == size && f.fitted == fitted ? it->second : 0;
  };
  auto columnLayout = [&](int c) { return layoutOf(s.columnLayoutStyles, c, s.columnChars(c), false); };
  LayoutStyles layouts{automatic, book, "co", {}};
  std::map<double, std::string> colStyles;
  for (int c = 1; c <= lastCol;) {
    double chars = s.columnChars(c);
    bool hidden = s.columnHidden(c);
    int fileStyle = columnStyle(c), layout = columnLayout(c);
    int n = 1;
    while (c + n <= lastCol && s.columnChars(c + n) == chars && s.columnHidden(c + n) == hidden &&
           columnStyle(c + n) == fileStyle && columnLayout(c + n) == layout)
      ++n;
    auto it = colStyles.find(chars);
    std::string kept = layout ? layouts.For(layout, nextAuto) : std::string();
    if (it == colStyles.end() && kept.empty()) {
      std::string name = "co" + std::to_string(nextAuto++);
      xmlNodePtr st = Child(automatic, kNsStyle, "style", "style");
      Attr(st, kNsStyle, "style", "name", name);
      Attr(st, kNsStyle, "style", "family", "table-column");
      xmlNodePtr p = Child(st, kNsStyle, "style", "table-column-properties");
      Attr(p, kNsStyle, "style", "column-width", Pt(Sheet::PointsOfChars(chars)));
      Attr(p, kNsKitra, "kz", "width-characters", Number(chars));
      it = colStyles.emplace(chars, name).first;
    }
    xmlNodePtr col = Child(t, kNsTable, "table", "table-column");
    Attr(col, kNsTable, "table", "style-name", kept.empty() ? it->second : kept);
    if (n > 1) Attr(col, kNsTable, "table", "number-columns-repeated", std::to_string(n));
    if (hidden) Attr(col, kNsTable, "table", "visibility", "collapse");
    std::string cellStyle = cs.WriteFileStyle(fileStyle);
    Attr(col, kNsTable, "table", "default-cell-style-name", cellStyle.empty() ? "Default" : cellStyle);
    c += n;
  }

  int lastRow = used.r2;
  if (!s.rowHeights().empty()) lastRow = std::max(lastRow, s.rowHeights().rbegin()->first);
  if (!s.hiddenRows().empty()) lastRow = std::max(lastRow, s.hiddenRows().rbegin()->first);
  if (!s.rowLayoutStyles.empty()) lastRow = std::max(lastRow, s.rowLayoutStyles.rbegin()->first);
  for (const Rect& m : s.merged) lastRow = std::max(lastRow, m.r2);
  std::map<std::pair<double, bool>, std::string> rowStyles;
  auto rowStyle = [&](double h, bool fitted) {
    auto it = rowStyles.find({h, fitted});
    if (it != rowStyles.end()) return it->second;
    std::string name = "ro" + std::to_string(nextAuto++);
    xmlNodePtr st = Child(automatic, kNsStyle, "style", "style");
    Attr(st, kNsStyle, "style", "name", name);
    Attr(st, kNsStyle, "style", "family", "table-row");
    xmlNodePtr p = Child(st, kNsStyle, "style", "table-row-properties");
    Attr(p, kNsStyle, "style", "row-height", Pt(h));
    Attr(p, kNsStyle, "style", "use-optimal-row-height", fitted ? "true" : "false");
    return rowStyles[{h, fitted}] = name;
  };
  auto rowEmpty = [&](int r) {
    auto it = s.cells().lower_bound(Sheet::Key(r, 1));
    if (it != s.cells().end() && Sheet::RowOf(it->first) == r) return false;
    for (const Rect& m : s.merged) {
      if (r >= m.r1 && r <= m.r2) return false;
    }
    return true;
  };
  // rows repeated on every printed page go inside table:table-header-rows
  const auto [headerRow1, headerRow2] = HeaderRows(book, s);
  const bool headers = headerRow1 > 0 && headerRow2 >= headerRow1;
  if (headers) lastRow = std::max(lastRow, headerRow2);
  auto inHeader = [&, headerRow1 = headerRow1, headerRow2 = headerRow2](int r) {
    return headers && r >= headerRow1 && r <= headerRow2;
  };
  xmlNodePtr headerRows = nullptr;
  auto rowLayout = [&](int r) { return layoutOf(s.rowLayoutStyles, r, s.rawRowHeight(r), !s.customRowHeight(r)); };
  LayoutStyles rowLayouts{automatic, book, "ro", {}};
  for (int r = 1; r <= lastRow;) {
    double h = s.rawRowHeight(r);
    bool hidden = s.rowHidden(r), filtered = s.rowFiltered(r), fitted = !s.customRowHeight(r);
    int layout = rowLayout(r);
    int n = 1;
    if (rowEmpty(r)) {
      while (r + n <= lastRow && rowEmpty(r + n) && s.rawRowHeight(r + n) == h && s.rowHidden(r + n) == hidden &&
             s.rowFiltered(r + n) == filtered &&
             !s.customRowHeight(r + n) == fitted && inHeader(r + n) == inHeader(r) && rowLayout(r + n) == layout)
        ++n;
    }
    if (inHeader(r) && !headerRows) headerRows = Child(t, kNsTable, "table", "table-header-rows");
    xmlNodePtr row = Child(inHeader(r) ? headerRows : t, kNsTable, "table", "table-row");
    std::string kept = layout ? rowLayouts.For(layout, nextAuto) : std::string();
    Attr(row, kNsTable, "table", "style-name", kept.empty() ? rowStyle(h, fitted) : kept);
    if (hidden) Attr(row, kNsTable, "table", "visibility", filtered ? "filter" : "collapse");
    if (n > 1) Attr(row, kNsTable, "table", "number-rows-repeated", std::to_string(n));
    if (n > 1 || rowEmpty(r)) {
      xmlNodePtr cell = Child(row, kNsTable, "table", "table-cell");
      if (lastCol > 1) Attr(cell, kNsTable, "table", "number-columns-repeated", std::to_string(lastCol));
      r += n;
      continue;
    }
    int c = 1;
    while (c <= lastCol) {
      const Rect* m = s.mergeAt(r, c);
      bool covered = m && !(m->r1 == r && m->c1 == c);
      const Cell* cell = s.cell(r, c);
      if (!cell && !m) {
        int k = 1;
        while (c + k <= lastCol && !s.cell(r, c + k) && !s.mergeAt(r, c + k)) ++k;
        xmlNodePtr e = Child(row, kNsTable, "table", "table-cell");
        if (k > 1) Attr(e, kNsTable, "table", "number-columns-repeated", std::to_string(k));
        c += k;
        continue;
      }
      xmlNodePtr e = Child(row, kNsTable, "table", covered ? "covered-table-cell" : "table-cell");
      if (cell) WriteCell(e, book, s, r, c, *cell, cs);
      else if (!covered) WriteCell(e, book, s, r, c, Cell{}, cs);
      ++c;
    }
    ++r;
  }
  for (const std::string& x : s.foreignAfter) AddXml(t, x);
  WriteNames(book, t, s.id());
}

// The external links' cached tables as the file had them, their style named anew.
void WriteLinkTables(xmlNodePtr sheetsParent, xmlNodePtr automatic, const Book& book, int& nextAuto) {
  for (const Book::LinkTable& link : book.linkTables) {
    std::vector<xmlNodePtr> t = AddXml(sheetsParent, link.xml);
    std::vector<xmlNodePtr> st = AddXml(automatic, link.styleXml);
    if (t.size() != 1 || st.size() != 1) continue;
    const std::string name = "ta" + std::to_string(nextAuto++);
    Attr(st[0], kNsStyle, "style", "name", name);
    Attr(t[0], kNsTable, "table", "style-name", name);
  }
}

}  // namespace

void WriteSpreadsheet(const Book& book, xmlNode* body, xmlNode* styles, xmlNode* automatic) {
  xmlDocPtr doc = body->doc;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  auto find = [&](xmlNodePtr parent, const char* name) -> xmlNodePtr {
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name) && c->ns &&
          xmlStrEqual(c->ns->href, BAD_CAST kNsOffice))
        return c;
    }
    return nullptr;
  };
  auto ensure = [&](const char* name) {
    xmlNodePtr n = find(root, name);
    if (!n) {
      n = xmlNewNode(Ns(root, kNsOffice, "office"), BAD_CAST name);
      xmlAddPrevSibling(body, n);
    }
    return n;
  };
  if (!styles) styles = ensure("styles");
  if (!automatic) automatic = ensure("automatic-styles");
  for (const char* href : {kNsTable, kNsStyle, kNsText, kNsFo, kNsDraw, kNsSvg, kNsOf, kNsKitra}) {
    static const std::map<std::string, const char*> prefixes{{kNsTable, "table"}, {kNsStyle, "style"}, {kNsText, "text"},
                                                             {kNsFo, "fo"},       {kNsDraw, "draw"},   {kNsSvg, "svg"},
                                                             {kNsOf, "of"},       {kNsKitra, "kz"}};
    Ns(root, href, prefixes.at(href));
  }
  if (xmlNodePtr old = find(body, "spreadsheet")) {
    xmlUnlinkNode(old);
    xmlFreeNode(old);
  }
  // The styles of an earlier write go: the workbook writes all of its own again.
  for (xmlNodePtr parent : {styles, automatic}) {
    for (xmlNodePtr c = parent->children; c;) {
      xmlNodePtr next = c->next;
      if (IsDataStyle(c)) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
        continue;
      }
      if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "style") && c->ns &&
          xmlStrEqual(c->ns->href, BAD_CAST kNsStyle)) {
        xmlChar* fam = xmlGetNsProp(c, BAD_CAST "family", BAD_CAST kNsStyle);
        std::string family = fam ? reinterpret_cast<const char*>(fam) : "";
        xmlFree(fam);
        if (family == "table-cell" || family == "table" || family == "table-column" || family == "table-row") {
          xmlUnlinkNode(c);
          xmlFreeNode(c);
        }
      }
      c = next;
    }
  }
  DataStyles data(styles, book.fileDataStyles);
  for (const FileDataStyle& d : book.fileDataStyles) AddXml(d.common ? styles : automatic, d.xml);
  // Named cell styles ("Normal" is ODF's "Default").
  for (const Style& st : book.styles) {
    if (!st.fileXml.empty() && st.format == st.fileFormat) {
      // as the file had it, its number format's data style named anew
      std::vector<xmlNodePtr> kept = AddXml(styles, st.fileXml);
      if (kept.size() == 1) {
        xmlNodePtr s = kept[0];
        Attr(s, kNsStyle, "style", "name", StyleName(st.name));
        KeepDataStyle(s, st.format.numberFormat, data);
        continue;
      }
    }
    xmlNodePtr s = Child(styles, kNsStyle, "style", "style");
    Attr(s, kNsStyle, "style", "name", StyleName(st.name));
    Attr(s, kNsStyle, "style", "display-name", st.name);
    Attr(s, kNsStyle, "style", "family", "table-cell");
    if (&st != &book.styles.front()) Attr(s, kNsStyle, "style", "parent-style-name", "Default");
    if (st.builtIn) Attr(s, kNsKitra, "kz", "built-in", "true");
    WriteFormat(s, st.format, data);
  }
  xmlNodePtr sheet = Child(body, kNsOffice, "office", "spreadsheet");
  if (book.protectStructure || book.protectWindows) {
    Attr(sheet, kNsTable, "table", "structure-protected", book.protectStructure ? "true" : "false");
    if (!book.bookDigest.empty()) {
      Attr(sheet, kNsTable, "table", "protection-key", book.bookDigest);
      Attr(sheet, kNsTable, "table", "protection-key-digest-algorithm", "http://www.w3.org/2000/09/xmldsig#sha256");
    }
    if (book.protectWindows) Attr(sheet, kNsKitra, "kz", "protect-windows", "true");
  }
  CellStyles cs{automatic, data, book, {}, {}, 1};
  int nextAuto = 1;
  for (const std::string& x : book.foreignBefore) AddXml(sheet, x);
  const std::map<int, std::string> pages = WritePageStyles(book, automatic);
  for (const auto& s : book.sheets) {
    auto page = pages.find(s->id());
    WriteTable(sheet, automatic, book, *s, cs, nextAuto, page == pages.end() ? std::string() : page->second);
  }
  WriteLinkTables(sheet, automatic, book, nextAuto);
  WriteNames(book, sheet, 0);
  for (const std::string& x : book.foreignAfter) AddXml(sheet, x);
  // the data styles first, in the order made: read back and written again, the file is the same
  std::vector<xmlNodePtr> made;
  for (xmlNodePtr c = styles->children; c; c = c->next)
    if (IsDataStyle(c)) made.push_back(c);
  for (xmlNodePtr d : made) xmlUnlinkNode(d);
  xmlNodePtr first = styles->children;
  for (xmlNodePtr d : made) {
    if (first) xmlAddPrevSibling(first, d);
    else xmlAddChild(styles, d);
  }
}

}  // namespace office::excel
