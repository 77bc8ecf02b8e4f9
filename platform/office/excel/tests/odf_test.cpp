// The workbook in a flat ODF spreadsheet: a saved and read-back workbook is the same model; foreign
// and broken files are refused; LibreOffice opens what we write.
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <libxml/parser.h>
#include <sstream>

#include "office/document_file.h"
#include "office/excel/formula.h"
#include "office/excel/odf_spreadsheet.h"
#include "testing/libreoffice.h"
#include "testing/temp_prefix.h"

using namespace excel_test;
using com::Named;
namespace xl = office::excel;

namespace {

// Renders an optional as its value or "-", so that an unset field and a field set to an empty or
// zero value print differently in a dump; this overload keeps strings as they are instead of
// passing them to std::to_string.
std::string Opt(const std::optional<std::string>& v) { return v ? *v : "-"; }
template <typename T>
std::string Opt(const std::optional<T>& v) {
  return v ? std::to_string(*v) : "-";
}
// Goes through the optional<int> overload, so a SmallInt prints as a plain number in the dump.
std::string Opt(const xl::SmallInt& v) { return Opt(std::optional<int>(v)); }
// Joins the format's fields with "/" in a fixed order; two formats dump alike only when every
// listed field matches, including whether it is set at all.
std::string Dump(const xl::Format& f) {
  return Opt(f.fontName) + "/" + Opt(f.fontSize) + "/" + Opt(f.bold) + "/" + Opt(f.hAlign) + "/" + Opt(f.vAlign) + "/" +
         Opt(f.wrapText) + "/" + Opt(f.locked) + "/" + Opt(f.formulaHidden) + "/" + Opt(f.numberFormat);
}

// Everything of the model that a file keeps, as text.
std::string Dump(const xl::Book& b) {
  // Comparing two of these dumps stands in for comparing two models: styles, book protection,
  // names, then each sheet with its layout, pictures and cells. Anything not printed here is not
  // compared by the tests.
  std::ostringstream o;
  for (const auto& st : b.styles) o << "style " << st.name << " " << Dump(st.format) << " " << st.builtIn << "\n";
  o << "book " << b.protectStructure << b.protectWindows << " " << b.bookDigest << " active "
    << (b.active() ? b.active()->name() : "-") << "\n";
  for (const auto& d : b.names) {
    // A name's formula is rendered in A1 notation as if seen from row 1, column 1 of the sheet its
    // scope selects, so both books must resolve that scope the same way to dump alike.
    o << "name " << d.scope << " " << d.name << " " << d.visible << " "
      << (d.refersTo ? xl::RenderFormula(*d.refersTo, xl::Notation::A1, b, b.sheetById(d.scope), 1, 1) : "") << "\n";
  }
  for (const auto& s : b.sheets) {
    o << "sheet " << s->id() << " " << s->name() << " kind " << s->kind() << " visible " << s->visible << " active "
      << s->activeRow << "," << s->activeCol << "\n";
    const auto& p = s->protection;
    o << " protection " << p.on << " " << p.digest << " " << p.contents << p.drawingObjects << p.scenarios << "\n";
    for (const auto& [c, w] : s->columnChars()) o << " col " << c << " " << w << "\n";
    for (const auto& [r, h] : s->rowHeights()) o << " rowheight " << r << " " << h << "\n";
    for (const auto& [r, h] : s->hiddenRows()) o << " hidden " << r << "\n";
    for (const auto& [c, h] : s->hiddenColumns()) o << " hidden column " << c << "\n";
    for (const auto& m : s->merged) o << " merged " << m.r1 << "," << m.c1 << ":" << m.r2 << "," << m.c2 << "\n";
    for (const auto& pic : s->pictures) {
      o << " picture " << pic.name << " " << pic.left << " " << pic.top << " " << pic.width << " " << pic.height << " "
        << pic.locked << " " << pic.mediaType << " " << pic.data.size() << " " << std::hash<std::string>()(pic.data) << "\n";
    }
    for (const auto& [key, c] : s->cells()) {
      // Cells are keyed by one packed value that Sheet::RowOf and Sheet::ColOf split apart; the
      // formula is rendered at the cell's own position so that relative references print as
      // written.
      int r = xl::Sheet::RowOf(key), col = xl::Sheet::ColOf(key);
      o << " cell " << r << "," << col << " kind " << c.value.kind << " " << c.value.number << " [" << c.value.text << "] "
        << (c.formula ? xl::RenderFormula(*c.formula, xl::Notation::A1, b, s.get(), r, col) : "") << " style " << c.style
        << " " << Dump(c.format) << "\n";
    }
  }
  return o.str();
}

// A small image built in memory; Fill writes it as the host file that AddPicture reads.
std::string Bitmap() {
  std::string f(54, '\0');
  f[0] = 'B', f[1] = 'M', f[10] = 54, f[14] = 40, f[18] = 2, f[22] = 2, f[26] = 1, f[28] = 24;
  return f + std::string(16, '\x7f');
}

// A workbook with one of everything.
void Fill(Workbook& w, const testing_support::TempPrefix& prefix) {
  // Adds a third sheet straight to the model; Fill makes it very hidden further down through
  // Sheet(3).
  w.book().addSheet("Chart1", xl::Sheet::Chart);
  Object wb = w.wb;
  Object styles = wb.Get("Styles").ToObject();
  Object sign = styles.Call("Add", "Signoff").ToObject();
  sign.Get("Font").ToObject().Let("Name", "Tahoma");
  sign.Get("Font").ToObject().Let("Bold", true);
  sign.Let("HorizontalAlignment", xl::xlCenter);
  sign.Let("WrapText", true);
  styles.Call("Add", "KZMRef Link").ToObject().Let("Locked", false);
  styles.Call("Add", "checkoff").ToObject().Get("Font").ToObject().Let("Name", "Wingdings");
  // The rename has to come before the formulas below that refer to 'My Sheet'.
  w.Sheet(2).Let("Name", "My Sheet");
  Object s1 = w.Sheet(1);
  // A1 through A6 cover text with a doubled space and a line break, a number, a date-like text, a
  // boolean, an error-like text and a text with a leading apostrophe.
  w.Range("A1").Let("Value", "text with  two spaces\nand a line");
  w.Range("A2").Let("Value", 3.5);
  w.Range("A3").Let("Value", "12/15/2026 10:30");
  w.Range("A4").Let("Value", true);
  w.Range("A5").Let("Value", "#N/A");
  w.Range("A6").Let("Value", "'00123");
  // With A2 = 3.5 and 'My Sheet'!C3 = 4 (set further down), B1 is 3.5 * 2 + 4 = 11, the value both
  // the read-back and the CSV checks expect.
  w.Range("B1").Let("Formula", "=A2*2+'My Sheet'!$C$3");
  // Checkoff is defined only further down, as Sheet1!$C$1:$C$9, whose one filled cell holds text;
  // SUM leaves that text out, so B2 is "3.5 units". The formula's casing differs from the defined
  // name's.
  w.Range("B2").Let("Formula", "=SUM(A2,Checkoff)&\" units\"");
  w.Range("B3").Let("Formula", "=IF(A4,\"yes\",\"no\")");
  // An unknown function and a division by zero give the #NAME? and #DIV/0! texts checked after
  // reading back.
  w.Range("B4").Let("Formula", "=Nosuch(1)");
  w.Range("B5").Let("Formula", "=1/0");
  // Applies the three styles added above; C2 then gets its own font size on top of its style.
  w.Range("C1").Let("Style", "Signoff");
  w.Range("C2").Let("Style", "KZMRef Link");
  w.Range("C2").Get("Font").ToObject().Let("Size", 14);
  w.Range("C3").Let("Style", "checkoff");
  w.Range("C3").Let("Value", "\xC3\xBC");
  w.Range("D1").Let("VerticalAlignment", xl::xlTop);
  w.Range("D1").Let("HorizontalAlignment", xl::xlRight);
  w.Range("D1").Let("WrapText", true);
  w.Range("D2").Let("VerticalAlignment", xl::xlDistributed);
  w.Range("D3").Let("VerticalAlignment", xl::xlCenter);
  w.Range("D3").Let("WrapText", false);
  w.Range("D2").Let("FormulaHidden", true);
  w.Range("D3").Let("Locked", false);
  // Column A gets width 30 and column C width 0.
  w.Range("A1").Let("ColumnWidth", 30);
  w.Range("C1").Let("ColumnWidth", 0);
  w.Range("A7").Let("RowHeight", 24);
  // Hides rows 9 to 11 (row 10 is checked after reading back) and columns F and G.
  w.Range("9:11").Let("Hidden", true);
  w.Range("F:G").Let("Hidden", true);
  // A merge three columns wide, which the saved file must show as number-columns-spanned="3".
  w.Range("E5:G6").Call("Merge");
  // A300 and IV65536, the bottom-right corner of a 256-column, 65536-row grid, leave long runs of
  // empty rows that the writer must fold into repeated rows.
  w.Range("A300").Let("Value", "far down");
  w.Range("IV65536").Let("Value", "corner");
  // Puts 4 into C3 of the second sheet, the cell B1's formula adds.
  w.Range("C3", 2).Let("Value", 4);
  Object names = wb.Get("Names").ToObject();
  // The names cover a two-area reference, a plain range, a hidden name given by named arguments,
  // and a name scoped to 'My Sheet' with visibility false.
  names.Call("Add", "PCs", "=Sheet1!$A$2,'My Sheet'!$C$3");
  names.Call("Add", "Checkoff", "=Sheet1!$C$1:$C$9");
  names.Call("Add", Named("Name", "Hidden1"), Named("RefersTo", "=Sheet1!$5:$9"), Named("Visible", false));
  w.Sheet(2).Get("Names").ToObject().Call("Add", "KZMTickLgnd_", "='My Sheet'!$A$1:$A$3", false);
  // The host file has to exist before AddPicture reads the path it maps to.
  prefix.writeHostFile(prefix.host("C:\\p.bmp"), Bitmap());
  Object pic = s1.Get("Shapes").ToObject().Call("AddPicture", "C:\\p.bmp", 0, -1, 10.5, 20.25, 15, 15).ToObject();
  pic.Let("Name", "KZMTickmark_1");
  pic.Let("Locked", false);
  // The chart sheet added at the top.
  w.Sheet(3).Let("Visible", xl::xlSheetVeryHidden);
  // The password holds a non-ASCII character; the test below accepts only that exact spelling.
  w.Sheet(2).Call("Protect", "sécret", false, true);
  s1.Call("Protect", Named("Contents", true));
}

// Protects the book with "book" as well, so that the search for "\"book\"" below shows this
// password is not written as plain text.
TEST(Odf, SavedAndReadBackIsTheSameModel) {
  testing_support::TempPrefix prefix;
  Workbook w;
  Fill(w, prefix);
  w.wb.Call("Protect", "book", true, true);
  std::string xml = xl::SaveFlatSpreadsheet(w.book());
  // The passwords never appear in the clear.
  EXPECT_EQ(xml.find("sécret"), std::string::npos);
  EXPECT_EQ(xml.find("\"book\""), std::string::npos);
  EXPECT_NE(xml.find("table:protection-key="), std::string::npos);
  EXPECT_NE(xml.find("table:visibility=\"collapse\""), std::string::npos);
  EXPECT_NE(xml.find("table:number-columns-spanned=\"3\""), std::string::npos);
  // The formula is saved in OpenFormula form: an "of:" prefix, references in brackets with a dot
  // before the cell, and the sheet name kept with its quotes.
  EXPECT_NE(xml.find("of:=[.A2]*2+[$'My Sheet'.$C$3]"), std::string::npos);
  EXPECT_NE(xml.find("office:binary-data"), std::string::npos);
  // Repeated rows come from the long empty stretches before A300 and IV65536.
  EXPECT_NE(xml.find("table:number-rows-repeated"), std::string::npos);

  // Read as the file is read (formulas and names naming sheets and names further on) and from a
  // tree already built (a template's copy): the same model.
  xl::Book back;
  // The load reads the XML text in file order, so formulas that name sheets and names defined
  // further on must still resolve.
  xl::LoadFlatSpreadsheet(back, xml);
  EXPECT_EQ(Dump(back), Dump(w.book()));
  xl::Book fromTree;
  // The second path reads from a document tree that has already been parsed; both paths must give
  // the same model.
  xl::ReadSpreadsheet(fromTree, *office::DocumentFile::Parse(xml, office::Host::Excel, "book.xls"));
  EXPECT_EQ(Dump(fromTree), Dump(w.book()));
  // Written again, the file is the same.
  EXPECT_EQ(xl::SaveFlatSpreadsheet(back), xml);
  // And it works: the password, the values, the names.
  auto objects = std::make_shared<xl::BookObjects>(std::shared_ptr<xl::Book>(&back, [](xl::Book*) {}));
  Object sheets = objects->Sheets();
  Object mine = sheets.Get("Item", "My Sheet").ToObject();
  // A password differing only in "é" against "e" fails with error 1004, so the stored digest
  // follows the exact text.
  EXPECT_EQ(ErrorOf([&] { mine.Call("Unprotect", "secret"); }), 1004);
  mine.Call("Unprotect", "sécret");
  EXPECT_EQ(objects->Range("=Sheet1!$B$1").Get("Value").ToDouble(), 11);
  EXPECT_EQ(objects->Range("=Sheet1!$B$2").Get("Value").ToString(), "3.5 units");
  EXPECT_EQ(objects->Range("=Sheet1!$B$4").Get("Text").ToString(), "#NAME?");
  EXPECT_EQ(objects->Range("=Sheet1!$B$5").Get("Text").ToString(), "#DIV/0!");
  EXPECT_EQ(objects->Range("=Sheet1!$A$1").Get("Value").ToString(), "text with  two spaces\nand a line");
  EXPECT_EQ(objects->Range("=Sheet1!$A$3").Get("Text").ToString(), "12/15/2026 10:30");
  EXPECT_EQ(objects->Range("=Sheet1!$C$2").Get("Style").ToString(), "KZMRef Link");
  EXPECT_TRUE(objects->Range("=Sheet1!$A$10").Get("EntireRow").ToObject().Get("Hidden").ToBool());
}

TEST(Odf, SavingTwiceIntoOneFileReplacesTheWorkbook) {
  Workbook w;
  w.wb.Get("Styles").ToObject().Call("Add", "Signoff");
  w.Range("A1").Let("Value", 1);
  auto file = office::DocumentFile::New(office::DocumentKind::Spreadsheet);
  file->meta().SetCustom("KZM_Product_Code", office::PropertyType::String, "VRAX");
  xl::WriteSpreadsheet(w.book(), *file);
  w.Range("A1").Let("Value", 2);
  xl::WriteSpreadsheet(w.book(), *file);
  std::string xml = file->Serialize();
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("style:display-name=\"Signoff\""), 1);
  EXPECT_EQ(count("<office:spreadsheet"), 1);
  EXPECT_EQ(count("KZM_Product_Code"), 1);
  xl::Book back;
  xl::LoadFlatSpreadsheet(back, xml);
  EXPECT_EQ(back.sheets[0]->cell(1, 1)->value.number, 2);
}

// good is a minimal valid file, built once and then damaged in several ways below.
TEST(Odf, ForeignAndBrokenFilesAreRefused) {
  const std::string good = [] {
    Workbook w;
    w.Range("A1").Let("Value", "x");
    return xl::SaveFlatSpreadsheet(w.book());
  }();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not XML", "PK\x03\x04 zipped"},
      {"foreign XML", "<?xml version=\"1.0\"?><html><body/></html>"},
      {"a text document", "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text/></office:body></office:document>"},
      {"a spreadsheet without tables",
       "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet/></office:body></office:document>"},
  };
  // Each foreign or broken input must end in error 1004, not in a crash or a half-filled book.
  for (auto& c : cases) {
    xl::Book b;
    EXPECT_EQ(ErrorOf([&] { xl::LoadFlatSpreadsheet(b, c.bytes); }), 1004) << c.what;
  }
  // Hostile counts are bounded: a row repeated past the grid, a cell repeated a billion times.
  std::string hostile = good;
  // The hostile row goes in front of the first real row, where it is read before any real cell.
  std::size_t at = hostile.find("<table:table-row");
  ASSERT_NE(at, std::string::npos);
  // 2,000,000,000 rows of 1,000,000,000 cells each would be 2 * 10^18 cells, so the loader has to
  // refuse the counts instead of filling them.
  hostile.insert(at, "<table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell "
                     "table:number-columns-repeated=\"1000000000\" office:value-type=\"float\" office:value=\"1\"/></table:table-row>");
  xl::Book b;
  EXPECT_EQ(ErrorOf([&] { xl::LoadFlatSpreadsheet(b, hostile); }), 1004);
  // 100,000 levels of a cell's text, each behind a processing instruction holding "> </z>".
  std::string deep = good;
  std::size_t text = deep.find("<text:p>");
  ASSERT_NE(text, std::string::npos);
  std::string levels;
  // The processing instruction in each level holds "> </z>", which a reader scanning for tags as
  // plain text would take for markup; only a real XML parse reads it correctly.
  for (int i = 0; i < 100000; ++i) levels += "<text:span><?k > </z> ?>";
  levels += "x";
  for (int i = 0; i < 100000; ++i) levels += "</text:span>";
  // Adding 8, the length of "<text:p>", places the levels just inside the first paragraph.
  deep.insert(text + 8, levels);
  xl::Book d;
  EXPECT_EQ(ErrorOf([&] { xl::LoadFlatSpreadsheet(d, deep); }), 1004);
  // A formula that does not parse keeps its value.
  std::string odd = good;
  // The formula attribute goes into the first string cell, A1 of good, so the unparsable formula
  // sits beside the value "x".
  std::size_t cell = odd.find("office:value-type=\"string\"");
  ASSERT_NE(cell, std::string::npos);
  odd.insert(cell, "table:formula=\"of:=((((\" ");
  xl::Book c;
  xl::LoadFlatSpreadsheet(c, odd);
  ASSERT_TRUE(c.sheets[0]->cell(1, 1));
  EXPECT_EQ(c.sheets[0]->cell(1, 1)->value.text, "x");
}

// The fuzz findings and seeds: whatever loads saves to a file that loads to the same model, and
// saves again to the same workbook (two saves differ only in their properties' times).
TEST(Odf, DamagedFilesThatLoadSaveToAStableWorkbook) {
  QDir seeds(KITRA_SOURCE_DIR "/fuzz/corpus/excel_file");
  const QStringList files = seeds.entryList({"*.fods"}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  // Keeps only what follows </office:meta>, since two saves differ only in the times the meta
  // section holds.
  auto body = [](const std::string& xml) { return xml.substr(xml.find("</office:meta>")); };
  // Each seed must load, save, load again to the same dump, and save again to the same body.
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile f(seeds.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    xl::Book first;
    xl::LoadFlatSpreadsheet(first, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::string saved = xl::SaveFlatSpreadsheet(first);
    xl::Book again;
    xl::LoadFlatSpreadsheet(again, saved);
    EXPECT_EQ(Dump(first), Dump(again));
    EXPECT_EQ(body(saved), body(xl::SaveFlatSpreadsheet(again)));
  }
}

TEST(Odf, LibreOfficeOpensTheFile) {
  KITRA_REQUIRE_LIBREOFFICE();
  testing_support::TempPrefix prefix;
  Workbook w;
  Fill(w, prefix);
  QTemporaryDir dir;
  QString in = dir.filePath("book.fods");
  {
    // The QFile closes at the end of this block, so the whole file is written before the converter
    // reads it.
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    std::string xml = xl::SaveFlatSpreadsheet(w.book());
    f.write(xml.data(), static_cast<qint64>(xml.size()));
  }
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert(in.toStdString(), "csv", dir.path().toStdString())) << lo.LastOutput();
  QFile csv(dir.filePath("book.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  std::string text = csv.readAll().toStdString();
  // With A4 true, B3 shows "yes".
  EXPECT_NE(text.find("11"), std::string::npos) << text.substr(0, 400);  // B1 = A2*2+'My Sheet'!C3
  EXPECT_NE(text.find("yes"), std::string::npos);
}

}  // namespace

namespace {

// Each cell of the first table of a flat spreadsheet by row and column as a reader takes it: its
// string value, else its paragraphs' texts (a tab for text:tab) joined by line feeds.
std::vector<std::vector<std::string>> ShownTexts(const std::string& xml) {
  // Returns an empty grid when the XML does not parse, so the callers' lookups see missing cells.
  std::vector<std::vector<std::string>> out;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "lo.fods", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) return out;
  // Matches on local names only, whatever namespace the element is in.
  auto named = [](xmlNodePtr n, const char* name) { return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name); };
  // Depth-first search for the first element named table; only element children are searched.
  std::function<xmlNodePtr(xmlNodePtr)> table = [&](xmlNodePtr n) -> xmlNodePtr {
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (named(c, "table")) return c;
      if (xmlNodePtr t = c->type == XML_ELEMENT_NODE ? table(c) : nullptr) return t;
    }
    return nullptr;
  };
  // Joins text nodes in document order, writes a tab for each tab element, and descends into every
  // other element, such as spans.
  std::function<std::string(xmlNodePtr)> text = [&](xmlNodePtr n) {
    std::string t;
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (c->type == XML_TEXT_NODE) t += reinterpret_cast<const char*>(c->content);
      else if (named(c, "tab")) t += '\t';
      else if (c->type == XML_ELEMENT_NODE) t += text(c);
    }
    return t;
  };
  // Only table-row elements that are direct children of the table count, so a row index here
  // matches the row position in the file.
  for (xmlNodePtr r = table(xmlDocGetRootElement(doc)) ? table(xmlDocGetRootElement(doc))->children : nullptr; r; r = r->next) {
    if (!named(r, "table-row")) continue;
    out.emplace_back();
    for (xmlNodePtr c = r->children; c; c = c->next) {
      if (!named(c, "table-cell")) continue;
      std::string v;
      // xmlGetProp does not check namespaces, so any attribute with this local name counts as the
      // string value.
      if (xmlChar* sv = xmlGetProp(c, BAD_CAST "string-value")) {
        v = reinterpret_cast<const char*>(sv);
        xmlFree(sv);
      } else {
        for (xmlNodePtr p = c->children; p; p = p->next)
          if (named(p, "p")) v += (v.empty() ? "" : "\n") + text(p);
      }
      int repeat = 1;
      if (xmlChar* n = xmlGetProp(c, BAD_CAST "number-columns-repeated")) {
        // The repeat count is kept between 1 and 64, so that trailing empty cells repeated across
        // the whole width stay small; a count atoi cannot read gives 0 and so 1.
        repeat = std::max(1, std::min(64, std::atoi(reinterpret_cast<const char*>(n))));
        xmlFree(n);
      }
      for (int k = 0; k < repeat; ++k) out.back().push_back(v);
    }
  }
  xmlFreeDoc(doc);
  return out;
}

// Texts with each character XML 1.0 cannot carry between "a" and "b": every control character,
// U+FFFE, U+FFFF and lone surrogates (as their UTF-8 forms).
std::vector<std::string> TextsWithEveryBadCharacter() {
  std::vector<std::string> out;
  // Entries 0 to 31 hold code points 0 to 31, so an entry's index is its code point; the four
  // added next are entries 32 to 35.
  for (int cp = 0; cp < 0x20; ++cp) out.push_back(std::string("a") + static_cast<char>(cp) + "b");
  for (const char* bad : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xED\xA0\x80", "\xED\xBF\xBF"}) out.push_back(std::string("a") + bad + "b");
  return out;
}

}  // namespace

// A workbook whose texts and formula results hold characters XML cannot carry is saved as
// well-formed XML: those characters are left out (a tab and a line feed are ODF's tab and
// paragraph), and LibreOffice loads the file with every cell's other characters.
TEST(Odf, CharactersXmlCannotCarryAreLeftOutAndLibreOfficeLoadsTheFile) {
  KITRA_REQUIRE_LIBREOFFICE();
  Workbook w;
  const std::vector<std::string> texts = TextsWithEveryBadCharacter();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Entry i goes into row i + 1, which ShownTexts returns at row index i.
    const std::string row = std::to_string(i + 1);
    w.Range("A" + row).Let("Value", texts[i]);
    // Code point 0 gets no CHAR formula; rows 2 to 32 also get the same character made by a
    // formula, so a computed result passes through the same filter as a typed text.
    if (i >= 1 && i < 0x20) w.Range("B" + row).Let("Formula", "=\"a\"&CHAR(" + std::to_string(i) + ")&\"b\"");
  }
  // A bell around a digit, which LibreOffice should show as just "7".
  w.Range("C1").Let("Formula", "=CHAR(7)&\"7\"&CHAR(7)");
  // A number format whose literal text holds a bell; with 5 it should show as "xy5".
  w.Range("C2").Let("NumberFormat", "\"x\x07y\"0");
  w.Range("C2").Let("Value", 5);
  const std::string xml = xl::SaveFlatSpreadsheet(w.book());
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "book.fods", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  // A well-formed file is checked before LibreOffice is run, so a failure here points to the
  // writer.
  ASSERT_TRUE(doc) << "the saved workbook is not well-formed XML";
  xmlFreeDoc(doc);

  QTemporaryDir dir;
  const QString in = dir.filePath("book.fods");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.data(), static_cast<qint64>(xml.size()));
  }
  testing_support::LibreOffice lo;
  // The converted copy goes into the "lo" folder so that it does not overwrite the input of the
  // same name.
  ASSERT_TRUE(lo.Convert(in.toStdString(), "fods", dir.filePath("lo").toStdString())) << lo.LastOutput();
  QFile out(dir.filePath("lo/book.fods"));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const std::vector<std::vector<std::string>> shown = ShownTexts(out.readAll().toStdString());
  auto at = [&](std::size_t r, std::size_t c) { return r < shown.size() && c < shown[r].size() ? shown[r][c] : std::string("<none>"); };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string want = "ab";
    // Tab, line feed and carriage return (entries 9, 10 and 13) stay in the shown text; the other
    // control characters and U+FFFE and U+FFFF (entries 32 and 33) are dropped, leaving "ab".
    if (i == 9) want = "a\tb";
    else if (i == 10) want = "a\nb";
    else if (i == 13) want = "a\rb";
    else if (i >= 0x22) want = "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b";  // not UTF-8: each byte U+FFFD
    SCOPED_TRACE(testing::Message() << "text " << i);
    EXPECT_EQ(want, at(i, 0));
    if (i >= 1 && i < 0x20) {
      EXPECT_EQ(want, at(i, 1));
    }
  }
  EXPECT_EQ("7", at(0, 2));
  EXPECT_EQ("xy5", at(1, 2));
}

// A file that gives one of the usual prefixes to another namespace: the saved copy declares the
// namespace under a prefix of its own, so that its cells keep their text (they were written in the
// parent element's namespace, and a text cell came back empty).
TEST(Odf, APrefixTheFileBindsElsewhereIsNotTakenForTheNamespace) {
  // The text prefix is bound to another namespace, while the paragraph takes the real text
  // namespace as its default namespace; the file also ends with a float cell holding 2.
  const std::string file = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:other" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell office:value-type="string"><p xmlns="urn:oasis:names:tc:opendocument:xmlns:text:1.0">hello  there</p></table:table-cell><table:table-cell office:value-type="float" office:value="2"/></table:table-row></table:table></office:spreadsheet></office:body></office:document>)";
  // Parses with a book reader attached, so the book is built during the parse and then taken out
  // of the file.
  auto f = office::DocumentFile::Parse(file, office::Host::Excel, "a.xls", xl::NewBookReader());
  std::shared_ptr<xl::Book> book = xl::TakeReadBook(*f);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets[0]->text(1, 1), "hello  there");
  // Writes the book back into the same parsed file, whose root still binds text to the other
  // namespace.
  xl::WriteSpreadsheet(*book, *f);
  const std::string saved = f->Serialize();
  xl::Book back;
  xl::LoadFlatSpreadsheet(back, saved);
  EXPECT_EQ(back.sheets[0]->text(1, 1), "hello  there");
  EXPECT_EQ(back.sheets[0]->cell(1, 2)->value.number, 2);
  // The file's own text binding stays in the root, so the writer must have declared the real text
  // namespace under another prefix.
  EXPECT_NE(saved.find("xmlns:text=\"urn:other\""), std::string::npos);
}

// Font names, format codes and style names are held as shared copies: equal texts made apart are
// one format (and one style in the file), an empty text is a text, and a style of "" is none.
TEST(Odf, FormatsOfEqualTextsMadeApartAreOneStyle) {
  xl::Book b;
  xl::Sheet* s = b.addSheet("Sheet1");
  // "0.00" and "Courier New" are built in pieces, apart from the literals given to A1, so that the
  // two formats share no string object.
  std::string code = "0.0";
  code += "0";
  std::string font = "Courier";
  font += " New";
  s->at(1, 1).format.numberFormat = std::string("0.00");
  s->at(1, 1).format.fontName = "Courier New";
  s->at(1, 2).format.numberFormat = code;
  s->at(1, 2).format.fontName = font;
  s->at(1, 1).value = s->at(1, 2).value = xl::Value::Num(1.5);
  EXPECT_TRUE(s->at(1, 1).format == s->at(1, 2).format);
  // B1's format reads back the text given to A1.
  EXPECT_EQ(*s->at(1, 2).format.numberFormat, "0.00");

  xl::Format emptyCode;
  // An empty format code still counts as set: the format is not empty, and value_or returns ""
  // instead of the fallback.
  emptyCode.numberFormat = "";
  EXPECT_FALSE(emptyCode.empty());
  EXPECT_FALSE(emptyCode == xl::Format{});
  EXPECT_EQ(emptyCode.numberFormat.value_or("General"), "");

  xl::Cell& unstyled = s->at(2, 1);
  // A style set to the empty string counts as no style, so the cell is empty and falls back to
  // Normal.
  unstyled.style = std::string();
  EXPECT_TRUE(unstyled.empty());
  EXPECT_EQ(s->styleOf(2, 1), "Normal");
  s->at(2, 2).style = "Percent";
  EXPECT_EQ(s->styleOf(2, 2), "Percent");
  // Erases the unstyled cell before saving, leaving B2 with only a style and no value.
  s->erase(2, 1);

  const std::string saved = xl::SaveFlatSpreadsheet(b);
  // Takes the first style-name attribute at or after a cell's offset; the result starts with the
  // attribute name and stops before the closing quote, and 18 is the length of table:style-name=".
  auto styleOf = [&saved](std::size_t cell) {
    const std::size_t at = saved.find("table:style-name=\"", cell);
    return at == std::string::npos ? std::string() : saved.substr(at, saved.find('"', at + 18) - at);
  };
  const std::size_t first = saved.find("<table:table-cell");
  const std::size_t second = saved.find("<table:table-cell", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_FALSE(styleOf(first).empty());
  EXPECT_EQ(styleOf(first), styleOf(second));
  xl::Book back;
  xl::LoadFlatSpreadsheet(back, saved);
  // 1.5 under "0.00" shows as "1.50", so the shared format code survived the round trip.
  EXPECT_EQ(back.sheets[0]->text(1, 2), "1.50");
  EXPECT_EQ(back.sheets[0]->effective(1, 2).fontName.value_or("-"), "Courier New");
  // B2 had only a style, and it still comes back as Percent.
  EXPECT_EQ(back.sheets[0]->styleOf(2, 2), "Percent");
}
