// Writing the workbook into a flat ODF spreadsheet: its styles into the file's tree, its sheets
// streamed into the file as it is written.
#include <libxml/tree.h>
#include <malloc.h>
#include <strings.h>
#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "com/variant.h"
#include "odf_common.h"
#include "odf_page.h"
#include "office/excel/formula.h"
#include "office/excel/number_format.h"
#include "office/excel/odf_spreadsheet.h"
#include "office/xml_stream.h"

namespace office::excel {

namespace odf {

xmlNsPtr Ns(xmlNodePtr node, const char* href, const char* prefix) {
  if (xmlNsPtr ns = xmlSearchNsByHref(node->doc, node, BAD_CAST href)) return ns;
  xmlNodePtr root = xmlDocGetRootElement(node->doc);
  // a prefix the file binds to another namespace: the first free one numbered after it
  std::string free = prefix;
  for (int i = 1; xmlSearchNs(node->doc, node, BAD_CAST free.c_str()); ++i) free = prefix + std::to_string(i);
  return xmlNewNs(root ? root : node, BAD_CAST href, BAD_CAST free.c_str());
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
  std::map<int, std::string>& names;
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

// Where the sheets go. Planning, before the file is written, nothing is written: the styles the
// sheets use are made in the tree and the namespaces their text uses are declared on the root.
// Writing, the text goes into the file as it is made; planning gave every style its name.
class Out {
 public:
  explicit Out(xmlNodePtr scope) : scope_(scope) {}
  explicit Out(office::XmlStream& stream) : stream_(&stream) {}
  bool planning() const { return !stream_; }
  bool ok() const { return !stream_ || stream_->ok(); }
  xmlNodePtr scope() const { return scope_; }
  void Start(const char* href, const char* name) {
    if (stream_) stream_->Start(href, name);
  }
  void End() {
    if (stream_) stream_->End();
  }
  // characters XML 1.0 cannot carry are left out
  void Attr(const char* href, const char* prefix, const char* name, const std::string& value) {
    if (!stream_)
      Ns(scope_, href, prefix);
    else
      stream_->Attr(href, name, Plain(value) ? value : XmlSafeText(value));
  }
  // An attribute of the file as it had it.
  void Attr(const ForeignAttr& a) {
    if (!a.ns.empty())
      Attr(a.ns.c_str(), a.prefix.empty() ? "ns" : a.prefix.c_str(), a.name.c_str(), a.value);
    else if (stream_)
      stream_->Attr(nullptr, a.name.c_str(), a.value);
  }
  void Attrs(const std::vector<ForeignAttr>& attrs) {
    for (const ForeignAttr& a : attrs) Attr(a);
  }
  void Text(std::string_view text) {
    if (stream_) stream_->Text(text);
  }
  // XML kept from the file
  void Xml(const std::string& xml, const std::function<void(xmlNodePtr)>& edit = nullptr) {
    if (stream_) stream_->Xml(xml, edit);
  }
  // Text that XmlSafeText leaves as it is (the common case, without a copy).
  static bool Plain(std::string_view v) {
    for (unsigned char c : v)
      if (c >= 0x7f || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) return false;
    return true;
  }

 private:
  xmlNodePtr scope_ = nullptr;
  office::XmlStream* stream_ = nullptr;
};

// The names planning gave a sheet's own styles, for the write.
struct SheetStyleNames {
  std::string table;
  std::map<double, std::string> columns;
  std::map<std::pair<double, bool>, std::string> rows;
  std::map<int, std::string> columnLayouts, rowLayouts;
};

void PlainText(Out& out, const std::string& raw) {
  const std::string text = Out::Plain(raw) ? raw : XmlSafeText(raw);
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string_view line =
        std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    out.Start(kNsText, "p");
    // Runs of spaces and a line's leading space as text:s, as ODF keeps them.
    std::size_t from = 0;  // of the run of text not yet written
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ' ' && (i == 0 || (i + 1 < line.size() && line[i + 1] == ' '))) {
        std::size_t j = i;
        while (j < line.size() && line[j] == ' ') ++j;
        out.Text(line.substr(from, i - from + (i > 0 ? 1 : 0)));
        out.Start(kNsText, "s");
        const std::size_t n = j - i - (i > 0 ? 1 : 0);
        if (n > 1) out.Attr(kNsText, "text", "c", std::to_string(n));
        out.End();
        i = j - 1;
        from = j;
      }
    }
    out.Text(line.substr(from));
    out.End();
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

bool WrittenWithTheTable(const Book& book, const DefinedName& d);

void WriteNames(const Book& book, Out& out, int scope) {
  bool list = false;
  for (const auto& d : book.names) {
    if (d.scope != scope || !d.refersTo || WrittenWithTheTable(book, d)) continue;
    if (!list) out.Start(kNsTable, "named-expressions");
    list = true;
    if (!d.refersTo->root) {
      // a name the model could not read, as the file had it
      out.Start(kNsTable, d.keptElement.empty() ? "named-expression" : d.keptElement.c_str());
      out.Attr(kNsTable, "table", "name", d.name);
      out.Attrs(d.keptAttrs);
      if (!d.visible) out.Attr(kNsKitra, "kz", "hidden", "true");
      out.End();
      continue;
    }
    Sheet* own = book.sheetById(d.scope);
    std::vector<std::pair<Sheet*, Rect>> areas;
    bool single = FormulaAreas(*d.refersTo, book, own, &areas) && areas.size() == 1 && d.refersTo->root->kind == Node::Reference;
    std::string base = "$" + QuoteSheetName((own ? own : book.sheets.front().get())->name()) + ".$A$1";
    if (single) {
      out.Start(kNsTable, "named-range");
      std::string r = RenderFormula(*d.refersTo, Notation::ODF, book, own, 1, 1);
      out.Attr(kNsTable, "table", "cell-range-address", r.substr(1, r.size() - 2));
    } else {
      out.Start(kNsTable, "named-expression");
      out.Attr(kNsTable, "table", "expression", "of:=" + RenderFormula(*d.refersTo, Notation::ODF, book, own, 1, 1));
    }
    out.Attr(kNsTable, "table", "name", d.name);
    out.Attr(kNsTable, "table", "base-cell-address", base);
    if (!d.visible) out.Attr(kNsKitra, "kz", "hidden", "true");
    for (const ForeignAttr& a : d.keptAttrs) {
      // the formula is the model's now
      if (a.ns == kNsTable && (a.name == "cell-range-address" || a.name == "expression" || a.name == "base-cell-address"))
        continue;
      out.Attr(a);
    }
    out.End();
  }
  if (list) out.End();
}

void WriteProtection(Out& out, const SheetProtection& p) {
  if (!p.on) return;
  out.Attr(kNsTable, "table", "protected", "true");
  if (!p.digest.empty()) {
    out.Attr(kNsTable, "table", "protection-key", p.digest);
    out.Attr(kNsTable, "table", "protection-key-digest-algorithm", "http://www.w3.org/2000/09/xmldsig#sha256");
  }
  out.Attr(kNsKitra, "kz", "protect-contents", p.contents ? "true" : "false");
  out.Attr(kNsKitra, "kz", "protect-drawing-objects", p.drawingObjects ? "true" : "false");
  out.Attr(kNsKitra, "kz", "protect-scenarios", p.scenarios ? "true" : "false");
}

void WritePictures(Out& out, const Sheet& s) {
  if (s.pictures.empty() && s.foreignShapes.empty()) return;
  out.Start(kNsTable, "shapes");
  for (const std::string& x : s.foreignShapes) out.Xml(x);
  for (const Picture& p : s.pictures) {
    out.Start(kNsDraw, "frame");
    out.Attrs(p.frameAttrs);
    out.Attr(kNsDraw, "draw", "name", p.name);
    out.Attr(kNsSvg, "svg", "x", Pt(p.left));
    out.Attr(kNsSvg, "svg", "y", Pt(p.top));
    out.Attr(kNsSvg, "svg", "width", Pt(p.width));
    out.Attr(kNsSvg, "svg", "height", Pt(p.height));
    out.Attr(kNsKitra, "kz", "locked", p.locked ? "true" : "false");
    if (!p.sourcePath.empty()) out.Attr(kNsKitra, "kz", "source", p.sourcePath);
    out.Start(kNsDraw, "image");
    out.Attrs(p.imageAttrs);
    if (!p.mediaType.empty()) out.Attr(kNsDraw, "draw", "mime-type", p.mediaType);
    out.Start(kNsOffice, "binary-data");
    if (!out.planning()) {
      QByteArray b64 = QByteArray(p.data.data(), static_cast<qsizetype>(p.data.size())).toBase64();
      out.Text(std::string_view(b64.constData(), static_cast<std::size_t>(b64.size())));
    }
    out.End();
    out.Xml(p.imageXml);
    out.End();
    out.Xml(p.frameXml);
    out.End();
  }
  out.End();
}

// A value the same as the file's 15 significant digits of it: at most one apart in the 15th
// digit (the file rounded a double a bit or two from the host's).
bool SameTo15Digits(const Value& file, const Value& v) {
  if (file == v) return true;
  if (file.kind != v.kind || (v.kind != Value::Number && v.kind != Value::Date) || file.number == 0) return false;
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(file.number))) - 14);
  return std::fabs(file.number - v.number) <= unit * (1 + 1e-9);
}

// A cell's attributes and content (its element started by the caller).
void WriteCell(Out& out, const Book& book, const Sheet& s, int r, int c, const Cell& cell, CellStyles& cs) {
  std::string st = cs.For(cell);
  // the file's content of the cell (links, spans, notes) while it shows the value it came with
  const CellExtra* extra = cell.extra.get();
  const Value& v = cell.value;
  if (out.planning()) {
    // the namespaces the cell's text declares: its file's attributes', an error's
    if (extra) out.Attrs(extra->attrs);
    if (v.kind == Value::Error) out.Attr(kNsCalcExt, "calcext", "value-type", "error");
    return;
  }
  // a cell of the standard style in a column of a style of its own says so
  if (st.empty() && s.columnFileStyles.count(c)) st = "Default";
  if (!st.empty()) out.Attr(kNsTable, "table", "style-name", st);
  if (const Rect* m = s.mergeAt(r, c); m && m->r1 == r && m->c1 == c) {
    out.Attr(kNsTable, "table", "number-columns-spanned", std::to_string(m->cols()));
    out.Attr(kNsTable, "table", "number-rows-spanned", std::to_string(m->rows()));
  }
  if (cell.formula && !cell.formula->root) {
    out.Attr(kNsTable, "table", "formula", cell.formula->kept);
  } else if (cell.formula) {
    out.Attr(kNsTable, "table", "formula", "of:=" + RenderFormula(*cell.formula, Notation::ODF, book, &s, r, c));
  }
  if (extra) out.Attrs(extra->attrs);
  // a result the same to 15 significant digits as the file's is the file's value
  const bool fileValue = extra && SameTo15Digits(extra->value, v);
  const bool keptText = fileValue && !extra->text.empty();
  // the text a reader shows: the value as its number format shows it (a date before 1900 or a
  // time below zero as the cell shows it, in #)
  auto shown = [&] { return FormatValue(v, s.effective(r, c).numberFormat.value_or(kGeneral)).value_or(s.text(r, c)); };
  std::string text;
  switch (v.kind) {
    case Value::Empty:
      if (cell.formula && !(extra && extra->untyped)) {
        out.Attr(kNsOffice, "office", "value-type", "string");
        out.Attr(kNsOffice, "office", "string-value", "");
      }
      break;
    case Value::Number:
      // a percentage or currency of the file stays one while it keeps its value (a formula's
      // while it gives a number)
      if (extra && (fileValue || (cell.formula && extra->value.kind == Value::Number)) &&
          (extra->type == "percentage" || extra->type == "currency")) {
        out.Attr(kNsOffice, "office", "value-type", extra->type);
        if (extra->type == "currency" && !extra->typeValue.empty())
          out.Attr(kNsOffice, "office", "currency", extra->typeValue);
      } else {
        out.Attr(kNsOffice, "office", "value-type", "float");
      }
      out.Attr(kNsOffice, "office", "value",
               fileValue && !extra->valueText.empty() ? extra->valueText : Number(v.number));
      if (!keptText) text = shown();
      break;
    case Value::Date:
      if (fileValue && extra->type == "time" && !extra->typeValue.empty()) {
        out.Attr(kNsOffice, "office", "value-type", "time");
        out.Attr(kNsOffice, "office", "time-value", extra->typeValue);
      } else {
        out.Attr(kNsOffice, "office", "value-type", "date");
        out.Attr(kNsOffice, "office", "date-value", DateValue(v.number));
        out.Attr(kNsKitra, "kz", "serial", Number(v.number));
      }
      if (!keptText) text = shown();
      break;
    case Value::Boolean:
      out.Attr(kNsOffice, "office", "value-type", "boolean");
      out.Attr(kNsOffice, "office", "boolean-value", v.number ? "true" : "false");
      if (!keptText) text = DisplayText(v);
      break;
    case Value::Text:
      // the empty text of a formula as the file wrote it, without a type
      if (!(v.text.empty() && cell.formula && extra && extra->untyped)) {
        out.Attr(kNsOffice, "office", "value-type", "string");
        // a formula's text result as its value: a reader takes it for the result, not its own
        if (cell.formula) out.Attr(kNsOffice, "office", "string-value", v.text);
      }
      if (!keptText) text = v.text;
      break;
    case Value::Error:
      // as spreadsheets write an error value: an empty string, marked as an error, its text shown
      out.Attr(kNsOffice, "office", "value-type", "string");
      out.Attr(kNsOffice, "office", "string-value", "");
      out.Attr(kNsCalcExt, "calcext", "value-type", "error");
      out.Attr(kNsKitra, "kz", "error", std::to_string(static_cast<int>(v.number)));
      if (!keptText) text = DisplayText(v);
      break;
  }
  if (extra) out.Xml(extra->elements);
  if (keptText)
    out.Xml(extra->text);
  else if (v.kind != Value::Empty)
    PlainText(out, text);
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

void WriteTable(Out& out, xmlNodePtr automatic, const Book& book, const Sheet& s, CellStyles& cs, int& nextAuto,
                const std::string& masterPage, SheetStyleNames& names) {
  out.Start(kNsTable, "table");
  out.Attr(kNsTable, "table", "name", s.name());
  if (out.planning()) {
    names.table = "ta" + std::to_string(nextAuto++);
    // the file's style of the table (page style, tab colour) under a name of its own
    std::vector<xmlNodePtr> fileStyle = AddXml(automatic, s.fileTableStyle);
    xmlNodePtr tst = fileStyle.size() == 1 ? fileStyle[0] : Child(automatic, kNsStyle, "style", "style");
    Attr(tst, kNsStyle, "style", "name", names.table);
    Attr(tst, kNsStyle, "style", "family", "table");
    Attr(Properties(tst, "table-properties"), kNsTable, "table", "display", s.visible == -1 ? "true" : "false");
    if (!masterPage.empty()) Attr(tst, kNsStyle, "style", "master-page-name", masterPage);
  }
  out.Attr(kNsTable, "table", "style-name", names.table);
  if (std::string ranges = PrintRangesOf(s.name(), SheetAreas(book, s, "Print_Area")); !ranges.empty())
    out.Attr(kNsTable, "table", "print-ranges", ranges);
  if (s.visible != -1) out.Attr(kNsKitra, "kz", "visible", std::to_string(s.visible));
  if (s.kind() == Sheet::Chart) out.Attr(kNsKitra, "kz", "chart-sheet", "true");
  if (book.activeSheet == s.id()) out.Attr(kNsKitra, "kz", "active", "true");
  out.Attr(kNsKitra, "kz", "active-cell", ColumnLetters(s.activeCol) + std::to_string(s.activeRow));
  WriteProtection(out, s.protection);
  out.Attrs(s.foreignAttrs);
  for (const std::string& x : s.foreignBefore) out.Xml(x);
  WritePictures(out, s);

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
  LayoutStyles layouts{automatic, book, "co", names.columnLayouts};
  std::map<double, std::string>& colStyles = names.columns;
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
    out.Start(kNsTable, "table-column");
    out.Attr(kNsTable, "table", "style-name", kept.empty() ? it->second : kept);
    if (n > 1) out.Attr(kNsTable, "table", "number-columns-repeated", std::to_string(n));
    if (hidden) out.Attr(kNsTable, "table", "visibility", "collapse");
    std::string cellStyle = cs.WriteFileStyle(fileStyle);
    out.Attr(kNsTable, "table", "default-cell-style-name", cellStyle.empty() ? "Default" : cellStyle);
    out.End();
    c += n;
  }

  int lastRow = used.r2;
  if (!s.rowHeights().empty()) lastRow = std::max(lastRow, s.rowHeights().rbegin()->first);
  if (!s.hiddenRows().empty()) lastRow = std::max(lastRow, s.hiddenRows().rbegin()->first);
  if (!s.rowLayoutStyles.empty()) lastRow = std::max(lastRow, s.rowLayoutStyles.rbegin()->first);
  for (const Rect& m : s.merged) lastRow = std::max(lastRow, m.r2);
  std::map<std::pair<double, bool>, std::string>& rowStyles = names.rows;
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
  bool headerOpen = false;
  auto rowLayout = [&](int r) { return layoutOf(s.rowLayoutStyles, r, s.rawRowHeight(r), !s.customRowHeight(r)); };
  LayoutStyles rowLayouts{automatic, book, "ro", names.rowLayouts};
  for (int r = 1; r <= lastRow && out.ok();) {
    double h = s.rawRowHeight(r);
    bool hidden = s.rowHidden(r), filtered = s.rowFiltered(r), fitted = !s.customRowHeight(r);
    int layout = rowLayout(r);
    int n = 1;
    const bool empty = rowEmpty(r);
    if (empty) {
      while (r + n <= lastRow && rowEmpty(r + n) && s.rawRowHeight(r + n) == h && s.rowHidden(r + n) == hidden &&
             s.rowFiltered(r + n) == filtered &&
             !s.customRowHeight(r + n) == fitted && inHeader(r + n) == inHeader(r) && rowLayout(r + n) == layout)
        ++n;
    }
    if (inHeader(r) != headerOpen) {
      if (headerOpen)
        out.End();
      else
        out.Start(kNsTable, "table-header-rows");
      headerOpen = !headerOpen;
    }
    out.Start(kNsTable, "table-row");
    std::string kept = layout ? rowLayouts.For(layout, nextAuto) : std::string();
    out.Attr(kNsTable, "table", "style-name", kept.empty() ? rowStyle(h, fitted) : kept);
    if (hidden) out.Attr(kNsTable, "table", "visibility", filtered ? "filter" : "collapse");
    if (n > 1) out.Attr(kNsTable, "table", "number-rows-repeated", std::to_string(n));
    if (n > 1 || empty) {
      out.Start(kNsTable, "table-cell");
      if (lastCol > 1) out.Attr(kNsTable, "table", "number-columns-repeated", std::to_string(lastCol));
      out.End();
      out.End();
      r += n;
      continue;
    }
    if (out.planning()) {
      // the styles of the row's cells, in the order the write meets them
      for (auto it = s.cells().lower_bound(Sheet::Key(r, 1));
           it != s.cells().end() && Sheet::RowOf(it->first) == r && Sheet::ColOf(it->first) <= lastCol; ++it)
        WriteCell(out, book, s, r, Sheet::ColOf(it->first), it->second, cs);
      out.End();
      ++r;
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
        out.Start(kNsTable, "table-cell");
        if (k > 1) out.Attr(kNsTable, "table", "number-columns-repeated", std::to_string(k));
        out.End();
        c += k;
        continue;
      }
      out.Start(kNsTable, covered ? "covered-table-cell" : "table-cell");
      if (cell)
        WriteCell(out, book, s, r, c, *cell, cs);
      else if (!covered)
        WriteCell(out, book, s, r, c, Cell{}, cs);
      out.End();
      ++c;
    }
    out.End();
    ++r;
  }
  if (headerOpen) out.End();
  for (const std::string& x : s.foreignAfter) out.Xml(x);
  WriteNames(book, out, s.id());
  out.End();
}

// The top elements of kept XML as it reads in the context of node (none when it no longer parses).
int Elements(xmlNodePtr context, const std::string& xml) {
  xmlNodePtr list = nullptr;
  int n = 0;
  if (!xml.empty() &&
      xmlParseInNodeContext(context, xml.data(), static_cast<int>(xml.size()), XML_PARSE_NONET, &list) == XML_ERR_OK)
    for (xmlNodePtr k = list; k; k = k->next) n += k->type == XML_ELEMENT_NODE;
  xmlFreeNodeList(list);
  return n;
}

// The external links' cached tables as the file had them, their style named anew (planning gives
// the names, "" for a table not written so).
void WriteLinkTables(Out& out, xmlNodePtr automatic, const Book& book, int& nextAuto, std::vector<std::string>& names) {
  for (std::size_t i = 0; i < book.linkTables.size(); ++i) {
    const Book::LinkTable& link = book.linkTables[i];
    if (out.planning()) {
      std::vector<xmlNodePtr> st = AddXml(automatic, link.styleXml);
      std::string name;
      if (Elements(out.scope(), link.xml) == 1 && st.size() == 1) {
        name = "ta" + std::to_string(nextAuto++);
        Attr(st[0], kNsStyle, "style", "name", name);
      }
      names.push_back(name);
      continue;
    }
    const std::string& name = i < names.size() ? names[i] : std::string();
    out.Xml(link.xml, [&name](xmlNodePtr t) {
      if (!name.empty()) Attr(t, kNsTable, "table", "style-name", name);
    });
  }
}

// The workbook's part of a document file: its styles put in the tree before each write, its sheets
// written into the file as it is written.
class SheetsWriter : public office::ContentWriter {
 public:
  explicit SheetsWriter(const Book& book) : book_(book) {}

  void Prepare(DocumentFile& file) override {
    xmlNodePtr root = file.Root(), styles = file.GetPart(Part::Styles), automatic = file.GetPart(Part::AutomaticStyles);
    xmlNodePtr content = file.Content();
    for (const char* href : {kNsTable, kNsStyle, kNsText, kNsFo, kNsDraw, kNsSvg, kNsOf, kNsKitra}) {
      static const std::map<std::string, const char*> prefixes{
          {kNsTable, "table"}, {kNsStyle, "style"}, {kNsText, "text"}, {kNsFo, "fo"},
          {kNsDraw, "draw"},   {kNsSvg, "svg"},     {kNsOf, "of"},     {kNsKitra, "kz"}};
      Ns(root, href, prefixes.at(href));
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
    data_ = std::make_unique<DataStyles>(styles, book_.fileDataStyles);
    DataStyles& data = *data_;
    for (const FileDataStyle& d : book_.fileDataStyles) AddXml(d.common ? styles : automatic, d.xml);
    // Named cell styles ("Normal" is ODF's "Default").
    for (const Style& st : book_.styles) {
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
      if (&st != &book_.styles.front()) Attr(s, kNsStyle, "style", "parent-style-name", "Default");
      if (st.builtIn) Attr(s, kNsKitra, "kz", "built-in", "true");
      WriteFormat(s, st.format, data);
    }
    automatic_ = automatic;
    cells_ = std::make_unique<CellStyles>(CellStyles{automatic, data, book_, {}, {}, 1});
    sheets_.assign(book_.sheets.size(), SheetStyleNames{});
    links_.clear();
    Out plan(content);
    Body(plan);
    // the data styles first, in the order made: read back and written again, the file is the same
    std::vector<xmlNodePtr> made;
    for (xmlNodePtr c = styles->children; c; c = c->next)
      if (IsDataStyle(c)) made.push_back(c);
    for (xmlNodePtr d : made) xmlUnlinkNode(d);
    xmlNodePtr first = styles->children;
    for (xmlNodePtr d : made) {
      if (first)
        xmlAddPrevSibling(first, d);
      else
        xmlAddChild(styles, d);
    }
  }

  void Write(office::XmlStream& stream) override {
    Out out(stream);
    Body(out);
  }

 private:
  // office:spreadsheet, planned or written.
  void Body(Out& out) {
    const Book& book = book_;
    out.Start(kNsOffice, "spreadsheet");
    if (book.protectStructure || book.protectWindows) {
      out.Attr(kNsTable, "table", "structure-protected", book.protectStructure ? "true" : "false");
      if (!book.bookDigest.empty()) {
        out.Attr(kNsTable, "table", "protection-key", book.bookDigest);
        out.Attr(kNsTable, "table", "protection-key-digest-algorithm", "http://www.w3.org/2000/09/xmldsig#sha256");
      }
      if (book.protectWindows) out.Attr(kNsKitra, "kz", "protect-windows", "true");
    }
    for (const std::string& x : book.foreignBefore) out.Xml(x);
    int nextAuto = 1;
    if (out.planning()) pages_ = WritePageStyles(book, automatic_);
    for (std::size_t i = 0; i < book.sheets.size() && out.ok(); ++i) {
      const Sheet& s = *book.sheets[i];
      auto page = pages_.find(s.id());
      WriteTable(out, automatic_, book, s, *cells_, nextAuto, page == pages_.end() ? std::string() : page->second,
                 sheets_[i]);
    }
    WriteLinkTables(out, automatic_, book, nextAuto, links_);
    WriteNames(book, out, 0);
    for (const std::string& x : book.foreignAfter) out.Xml(x);
    out.End();
  }

  const Book& book_;
  // what planning made, for the write
  xmlNodePtr automatic_ = nullptr;
  std::unique_ptr<DataStyles> data_;
  std::unique_ptr<CellStyles> cells_;
  std::map<int, std::string> pages_;
  std::vector<SheetStyleNames> sheets_;
  std::vector<std::string> links_;
};

}  // namespace

void WriteSpreadsheet(const Book& book, DocumentFile& file) {
  // the tree holds no sheets: the writer gives them at every write of the file
  if (file.Content()->children)
    file.ReplaceContent(xmlNewDocNode(file.Doc(), file.Ns(kNsOffice), BAD_CAST "spreadsheet", nullptr));
  file.SetContentWriter(std::make_shared<SheetsWriter>(book));
}

void SavedSpreadsheet(DocumentFile& file) {
  file.SetContentWriter(nullptr);
  malloc_trim(0);
}

}  // namespace office::excel
