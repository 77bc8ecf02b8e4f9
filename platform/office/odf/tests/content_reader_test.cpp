// The content given to a reader as the file is read: every element in order, the tree without
// what the reader is done with, the reader's error as the load's; and the bounds checked on a text
// given in pieces as on the whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "office/document_file.h"
#include "office/xml_bounds.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/files.h"

namespace {

using office::DocumentFile;
using office::Host;

std::string Sheet(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
         "<office:styles><office:style-marker/></office:styles>\n<office:body>\n"
         "<office:spreadsheet table:structure-protected=\"true\">" + content +
         "</office:spreadsheet>\n</office:body>\n</office:document>\n";
}

std::string Rows(int n) {
  std::string t = "<table:table table:name=\"T\">\n";
  for (int r = 1; r <= n; ++r)
    t += "  <table:table-row><table:table-cell><text:p>row " + std::to_string(r) + "</text:p> tail</table:table-cell>"
         "</table:table-row>\n";
  return t + "  text after the rows</table:table>\n";
}

std::size_t Elements(xmlNodePtr n) {
  std::size_t k = 0;
  for (xmlNodePtr c = n->children; c; c = c->next) k += c->type == XML_ELEMENT_NODE ? 1 + Elements(c) : 0;
  return k;
}

// Drops each row once read; notes what it saw and how much of the content the tree held then.
class RowReader : public office::ContentReader {
 public:
  std::vector<std::string> seen;
  std::size_t mostHeld = 0;
  std::string styles, protectedAtBegin;
  int throwAtRow = 0;
  bool* begun = nullptr;  // outlives the reader
  xmlNodePtr content = nullptr;

  void Begin(xmlNodePtr c) override {
    content = c;
    seen.push_back("begin");
    if (begun) *begun = true;
    xmlNodePtr root = xmlDocGetRootElement(c->doc);
    for (xmlNodePtr p = root->children; p; p = p->next)
      if (p->type == XML_ELEMENT_NODE && xmlStrEqual(p->name, BAD_CAST "styles")) styles = std::to_string(Elements(p));
    xmlChar* v = xmlGetProp(c, BAD_CAST "structure-protected");
    protectedAtBegin = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
  }
  void Start(xmlNodePtr e) override {
    mostHeld = std::max(mostHeld, Elements(content));
    if (xmlStrEqual(e->name, BAD_CAST "table-row") && static_cast<int>(++rows_) == throwAtRow)
      throw vb::Error(1004, "Microsoft Excel", "File not loaded completely.");
  }
  bool End(xmlNodePtr e) override {
    if (!xmlStrEqual(e->name, BAD_CAST "table-row")) return false;
    xmlChar* text = xmlNodeGetContent(e);
    seen.push_back(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return true;
  }
  void Finish(xmlNodePtr) override { seen.push_back("finish"); }

 private:
  std::size_t rows_ = 0;
};

TEST(ContentReader, SeesEveryElementWhileTheTreeHoldsOnlyTheOpenOnes) {
  testing_support::TempPrefix prefix;
  const std::string file = Sheet(Rows(3000));
  ASSERT_TRUE(win::WriteFileBytes("C:\\Rows.xls", file));
  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "Load" : "Parse");
    auto reader = std::make_unique<RowReader>();
    RowReader* r = reader.get();
    auto f = fromFile ? DocumentFile::Load("C:\\Rows.xls", Host::Excel, std::move(reader))
                      : DocumentFile::Parse(file, Host::Excel, "Rows.xls", std::move(reader));
    ASSERT_EQ(r->seen.size(), 3002u);
    EXPECT_EQ(r->seen.front(), "begin");
    EXPECT_EQ(r->seen[1], "row 1 tail");
    EXPECT_EQ(r->seen[3000], "row 3000 tail");
    EXPECT_EQ(r->seen.back(), "finish");
    EXPECT_EQ(r->styles, "1");  // the parts before the body are whole at Begin
    EXPECT_EQ(r->protectedAtBegin, "true");
    // the table, one row, its cell and paragraph at most
    EXPECT_LE(r->mostHeld, 4u);
    EXPECT_EQ(f->TakeReader().get(), r);
    // What the reader kept stays in the file, and the rest of the file is whole.
    std::string saved = f->Serialize();
    EXPECT_NE(saved.find("<table:table table:name=\"T\">\n  text after the rows</table:table>"), std::string::npos)
        << saved.substr(saved.find("<office:body"));
    EXPECT_NE(saved.find("<office:style-marker/>"), std::string::npos);
  }
}

TEST(ContentReader, TheReadersErrorEndsTheLoadAndRefusedFilesAreNotRead) {
  auto reader = std::make_unique<RowReader>();
  reader->throwAtRow = 1500;
  try {
    DocumentFile::Parse(Sheet(Rows(3000)), Host::Excel, "Rows.xls", std::move(reader));
    ADD_FAILURE() << "loaded";
  } catch (const office::FileError&) {
    ADD_FAILURE() << "a file error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.description(), "File not loaded completely.");
  }
  // A file of the other host or of no known kind never reaches the reader.
  const std::string text = "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:spreadsheet/>"
                           "<office:text/></office:body></office:document>";
  for (Host host : {Host::Excel, Host::Word}) {
    auto other = std::make_unique<RowReader>();
    bool begun = false;
    other->begun = &begun;
    try {
      DocumentFile::Parse(host == Host::Excel ? text : Sheet(Rows(2)), host, "x", std::move(other));
      ADD_FAILURE() << "loaded";
    } catch (const office::FileError& e) {
      EXPECT_EQ(e.problem(), office::FileProblem::WrongHost);
    }
    EXPECT_FALSE(begun);
  }
}

TEST(XmlBounds, PiecesOfAnySizeGiveTheWholeTextsAnswer) {
  std::string deep, wide = "<a";
  for (int i = 0; i < 300; ++i) deep += "<b>";
  for (int i = 0; i < 300; ++i) wide += " x" + std::to_string(i) + "=\"1\"";
  std::string within, empties = "<a>";
  for (int i = 0; i < 250; ++i) within += "<b>";
  for (int i = 0; i < 400; ++i) empties += "<e a='>'/>";
  std::string hidden = "<a>";
  for (int i = 0; i < 300; ++i) hidden += "<b><?k > </z> ?>";
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  } cases[] = {
      {"too deep", deep, false},
      {"too many attributes", wide + "/>", false},
      {"deep but closed", within + "<c/><c></c>" + std::string(250 * 4, ' ') + "<b>", true},
      {"empty elements do not nest", empties, true},
      {"'=' in comments, CDATA, values, declarations", "<a b=\"x=y\" c='=='><!-- = = -- ==--><![CDATA[ ]] = ]]>"
       "<?pi a=b?><!x=y>" + wide.substr(2) + "</a>", true},
      {"attributes after a comment-like text", "<!-x " + wide.substr(2) + "><a>", true},
      {"attributes after a closed CDATA", "<![CDATA[x]]>" + wide + ">", false},
      {"levels behind processing instructions that hold '>' and end tags", hidden, false},
      {"attributes behind a processing instruction that opens a quote", "<a><?k > <z ' ?>" + wide + ">", false},
      {"'?' and '>' inside a processing instruction", "<a><?k a?b > c ?>" + within, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(office::odfxml::WithinBounds(c.text), c.ok);
    for (std::size_t size : {1u, 2u, 3u, 5u, 8u, 13u}) {
      office::odfxml::BoundsScanner s;
      bool ok = true;
      for (std::size_t at = 0; at < c.text.size() && ok; at += size) ok = s.Feed(std::string_view(c.text).substr(at, size));
      EXPECT_EQ(ok, c.ok) << "pieces of " << size;
    }
  }
}

}  // namespace
