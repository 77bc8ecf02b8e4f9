// Another document's text put in at the selection (Selection.InsertFile), as the disclosure
// examples are assembled: each paragraph of the file arrives whole with its style, and what stood
// after the insertion point keeps a paragraph of its own.
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

// A flat ODF text of the body given, as the disclosure library's example files are.
std::string FlatText(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
         "<office:body><office:text>" +
         body + "</office:text></office:body></office:document>";
}

// Each paragraph of the document as "style|text".
std::vector<std::string> Paragraphs(WordDoc& d) {
  std::vector<std::string> out;
  for (const com::Variant& v : com::ForEach(d.doc.Get("Paragraphs").ToObject())) {
    com::Object r = v.ToObject().Get("Range").ToObject();
    std::string text = r.Get("Text").ToString();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    out.push_back(r.Get("Style").ToObject().Get("NameLocal").ToString() + "|" + text);
  }
  return out;
}

TEST(WordInsertFile, EachParagraphOfTheFileArrivesWithItsStyleBeforeWhatFollowed) {
  testing_support::TempPrefix prefix;
  win::WriteFileBytes("C:\\Leases.rdf",
                      FlatText("<text:h text:outline-level=\"2\">Operating Leases</text:h>"
                               "<text:p>The Company leases its office space.</text:p>"
                               "<text:p>Assets under capital leases are not material.</text:p>"));
  win::WriteFileBytes("C:\\Cash.rdf", FlatText("<text:h text:outline-level=\"2\">Cash</text:h>"
                                               "<text:p>Cash balances exceed the insured limits.</text:p>"));
  // the assembly template: its heading, the cursor before it
  WordDoc d;
  d.Type("Example Disclosures 2007");
  d.doc.Get("Content").ToObject().Let("Style", "Heading 1");
  d.sel.Call("HomeKey", 6L);
  d.sel.Call("InsertFile", "C:\\Leases.rdf");
  EXPECT_EQ(d.sel.Get("Start").ToLong(), d.sel.Get("End").ToLong());
  EXPECT_EQ(d.Text().find("Example Disclosures 2007"), static_cast<std::size_t>(d.sel.Get("Start").ToLong()))
      << "the cursor behind the file's text";
  d.sel.Call("InsertFile", "C:\\Cash.rdf");
  EXPECT_EQ((std::vector<std::string>{"Heading 2|Operating Leases", "Normal|The Company leases its office space.",
                                      "Normal|Assets under capital leases are not material.", "Heading 2|Cash",
                                      "Normal|Cash balances exceed the insured limits.",
                                      "Heading 1|Example Disclosures 2007"}),
            Paragraphs(d));
  // in the middle of a paragraph: what stood after the insertion point starts the next one
  WordDoc mid;
  mid.Type("Before after");
  mid.sel.Call("MoveLeft", 1L, 5L);
  mid.sel.Call("InsertFile", "C:\\Cash.rdf");
  EXPECT_EQ(mid.Text(), "Before Cash\rCash balances exceed the insured limits.\rafter\r");
}

// A heading of a file without a style of its own takes its outline level's heading style, where the
// document has one.
TEST(WordInsertFile, AHeadingWithoutAStyleTakesItsLevelsHeadingStyle) {
  const struct {
    const char* body;
    const char* style;
  } cases[] = {
      {"<text:h text:outline-level=\"1\">Title</text:h>", "Heading 1"},
      {"<text:h text:outline-level=\"3\">Title</text:h>", "Heading 3"},
      {"<text:h text:outline-level=\"8\">Title</text:h>", "Normal"},  // no such style in the document
      {"<text:h>Title</text:h>", "Normal"},
      {"<text:h text:outline-level=\"x\">Title</text:h>", "Normal"},
      {"<text:p text:outline-level=\"2\">Title</text:p>", "Normal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::shared_ptr<Content> content = LoadFlatOdf(FlatText(c.body));
    const Element& mark = content->story(kMainStory).text[5];
    ASSERT_EQ(kParaMark, mark.c);
    EXPECT_EQ(c.style, content->ParaStyle(mark));
  }
}

}  // namespace
}  // namespace office::word::testing
