// The other way round: a document the Word host saved, opened and saved again by LibreOffice as flat
// ODF, opens in a fresh Word host with what LibreOffice keeps of it. LibreOffice keeps the text, the
// table, the paragraph styles with their parents, the custom properties, the title and the
// variables (user fields); it drops what ODF has no element for and the host keeps in its own
// namespace (the attached template's record, document-level settings of its own). Paragraph
// alignment, underlines and the first-page and even-pages headers come back too.
#include <gtest/gtest.h>


#include <fstream>
#include <sstream>

#include "com/com.h"
#include "com/dispatch.h"
#include "host_machine.h"
#include "testing/libreoffice.h"
#include "win/files.h"

namespace {

using office_test::HostMachine;
using WordThroughLibreOffice = HostMachine;

// Looks up one member of a collection by whatever index the collection's own Item takes (a 1-based
// position or a name) and returns it as an object.
com::Object Item(const com::Object& collection, const com::Variant& index) {
  return collection.Call("Item", index).ToObject();
}

// A first Word host builds and saves the document, then quits. LibreOffice writes the saved file
// back under a new name. A second, fresh host opens that copy and checks each part that should
// have been kept.
TEST_F(WordThroughLibreOffice, ADocumentSavedAgainByLibreOfficeOpensWithItsTextTablesStylesPropertiesAndVariables) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object styles = doc.Get("Styles").ToObject();
    // The style is given a parent so that the read-back below can check `BaseStyle` is still
    // "Normal".
    com::Object heading = styles.Call("Add", "Peer Heading", 1L).ToObject();
    heading.Let("BaseStyle", "Normal");
    com::Object sel = app.Get("Selection").ToObject();
    sel.Call("TypeText", "Engagement of Ridgeway Partners");
    // The style is set after the text is typed and before the paragraph mark, so it lands on
    // paragraph 1. That is the paragraph whose style is checked below.
    sel.Let("Style", "Peer Heading");
    sel.Call("TypeParagraph");
    // Switching back to Normal leaves the heading style on the first paragraph only.
    sel.Let("Style", "Normal");
    sel.Call("TypeText", "Scope of the work");
    sel.Call("TypeParagraph");
    // The table goes at the selection, after the two typed paragraphs. It has 2 rows and 2
    // columns, which are the counts checked after the round trip.
    com::Object table = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 2L, 2L).ToObject();
    // Only the two diagonal cells get text; the other two stay empty.
    table.Call("Cell", 1L, 1L).ToObject().Get("Range").ToObject().Let("Text", "Step");
    table.Call("Cell", 2L, 2L).ToObject().Get("Range").ToObject().Let("Text", "Done");
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Template_Client_Name", false, 4L,
                                                        "Ridgeway Partners");
    Item(doc.Get("BuiltInDocumentProperties").ToObject(), "Title").Let("Value", "Peer letter");
    doc.Get("Variables").ToObject().Call("Add", "clientname", "Ridgeway Partners");
    doc.Call("SaveAs", "C:\\peer\\Letter.doc");
    doc.Call("Close", 0L);
    app.Call("Quit", 0L);
  }
  // The app and document objects went out of scope at the closing brace. Waiting for zero Word
  // hosts means the saved file is closed before LibreOffice reads it.
  ASSERT_TRUE(WaitForHostCount(office::Host::Word, 0));

  testing_support::LibreOffice lo(m.dir());
  // The paths go through `m.prefix().host` so LibreOffice reads and writes the same files the host
  // sees. "fodt" makes it write flat ODF, here under a .doc name. On failure its output is
  // printed.
  ASSERT_TRUE(lo.SaveAgain(m.prefix().host("C:\\peer\\Letter.doc"), "fodt", m.prefix().host("C:\\peer\\Back.doc")))
      << lo.LastOutput();

  // A new host means everything checked below comes from Back.doc, not from a document still held
  // in memory.
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Open", "C:\\peer\\Back.doc").ToObject();
  // `Content.Text` is the whole body. Each sentence is only searched for, so paragraph and cell
  // marks around it do not matter.
  std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, text.find("Engagement of Ridgeway Partners")) << text;
  EXPECT_NE(std::string::npos, text.find("Scope of the work")) << text;
  // This is an `ASSERT` because `Item(…, 1)` on the next line needs the table to exist.
  ASSERT_EQ(1, doc.Get("Tables").ToObject().Get("Count").ToLong());
  com::Object table = Item(doc.Get("Tables").ToObject(), 1L);
  EXPECT_EQ(2, table.Get("Rows").ToObject().Get("Count").ToLong());
  EXPECT_EQ(2, table.Get("Columns").ToObject().Get("Count").ToLong());
  // `rfind(x, 0) == 0` is a starts-with test. A cell range's text carries end marks after its
  // contents, so an exact match would fail.
  EXPECT_EQ(0u, table.Call("Cell", 1L, 1L).ToObject().Get("Range").ToObject().Get("Text").ToString().rfind("Step", 0));
  EXPECT_EQ(0u, table.Call("Cell", 2L, 2L).ToObject().Get("Range").ToObject().Get("Text").ToString().rfind("Done", 0));
  com::Object heading = Item(doc.Get("Styles").ToObject(), "Peer Heading");
  EXPECT_EQ("Normal", heading.Get("BaseStyle").ToString());
  com::Object first = Item(doc.Get("Paragraphs").ToObject(), 1L);
  EXPECT_EQ("Peer Heading", first.Get("Style").ToString());
  EXPECT_EQ("Ridgeway Partners",
            Item(doc.Get("CustomDocumentProperties").ToObject(), "KZM_Template_Client_Name").Get("Value").ToString());
  EXPECT_EQ("Peer letter", Item(doc.Get("BuiltInDocumentProperties").ToObject(), "Title").Get("Value").ToString());
  EXPECT_EQ("Ridgeway Partners", Item(doc.Get("Variables").ToObject(), "clientname").Get("Value").ToString());
  doc.Call("Close", 0L);
  app.Call("Quit", 0L);
}

// Alignment, underlines, and the first-page and even-pages headers go through LibreOffice and back.
TEST_F(WordThroughLibreOffice, AlignmentUnderlinesAndFirstAndEvenPageHeadersComeBack) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  // Only the first four paragraphs get these alignments. Paragraphs 4 and 5 keep the default and
  // must read back 0.
  const int alignments[] = {0, 1, 2, 3};
  const int underlines[] = {1, 3, 4, 6, 7, 11};  // single, double, dotted, thick, dash, wavy
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object sel = app.Get("Selection").ToObject();
    // Each string ends in "\r", so the loop makes six paragraphs, "Paragraph 0" to "Paragraph 5".
    for (int i = 0; i < 6; ++i) sel.Call("TypeText", "Paragraph " + std::to_string(i) + "\r");
    com::Object paragraphs = doc.Get("Paragraphs").ToObject();
    for (int i = 0; i < 6; ++i) {
      // `Paragraphs` is 1-based, hence `i + 1`.
      com::Object p = Item(paragraphs, i + 1L);
      if (i < 4) p.Let("Alignment", alignments[i]);
      p.Get("Range").ToObject().Get("Font").ToObject().Let("Underline", underlines[i]);
    }
    // A style's alignment is set here as well, not only the alignment of single paragraphs.
    Item(doc.Get("Styles").ToObject(), "Heading 1").Get("ParagraphFormat").ToObject().Let("Alignment", 1L);
    com::Object section = Item(doc.Get("Sections").ToObject(), 1L);
    com::Object setup = section.Get("PageSetup").ToObject();
    // With both switches on, header indexes 1, 2 and 3 hold separate texts: odd, first and even,
    // as filled in below.
    setup.Let("DifferentFirstPageHeaderFooter", true);
    setup.Let("OddAndEvenPagesHeaderFooter", true);
    Item(section.Get("Headers").ToObject(), 1L).Get("Range").ToObject().Let("Text", "Odd header");
    Item(section.Get("Headers").ToObject(), 2L).Get("Range").ToObject().Let("Text", "First header");
    Item(section.Get("Headers").ToObject(), 3L).Get("Range").ToObject().Let("Text", "Even header");
    // Only the first-page footer gets text.
    Item(section.Get("Footers").ToObject(), 2L).Get("Range").ToObject().Let("Text", "First footer");
    doc.Call("SaveAs", "C:\\peer\\Formats.doc");
    doc.Call("Close", 0L);
    app.Call("Quit", 0L);
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Word, 0));

  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.SaveAgain(m.prefix().host("C:\\peer\\Formats.doc"), "fodt", m.prefix().host("C:\\peer\\Formats2.doc")))
      << lo.LastOutput();

  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Open", "C:\\peer\\Formats2.doc").ToObject();
  com::Object paragraphs = doc.Get("Paragraphs").ToObject();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    com::Object p = Item(paragraphs, i + 1L);
    EXPECT_EQ(i < 4 ? alignments[i] : 0, p.Get("Alignment").ToLong());
    // This reads the underline of a paragraph's first three characters. For paragraph 0, Start is
    // 0, so `Range(0, 3)` covers "Par".
    com::Object start = doc.Call("Range", p.Get("Range").ToObject().Get("Start"), p.Get("Range").ToObject().Get("Start").ToLong() + 3).ToObject();
    EXPECT_EQ(underlines[i], start.Get("Font").ToObject().Get("Underline").ToLong());
  }
  EXPECT_EQ(1, Item(doc.Get("Styles").ToObject(), "Heading 1").Get("ParagraphFormat").ToObject().Get("Alignment").ToLong());
  com::Object section = Item(doc.Get("Sections").ToObject(), 1L);
  com::Object setup = section.Get("PageSetup").ToObject();
  // The switches were set with true and read back through `ToLong` as -1, the COM value of true.
  EXPECT_EQ(-1, setup.Get("DifferentFirstPageHeaderFooter").ToLong());
  EXPECT_EQ(-1, setup.Get("OddAndEvenPagesHeaderFooter").ToLong());
  // The header and footer checks are starts-with tests because each range's text ends in a
  // paragraph mark.
  auto text = [](const com::Object& hf) { return hf.Get("Range").ToObject().Get("Text").ToString(); };
  EXPECT_EQ(0u, text(Item(section.Get("Headers").ToObject(), 1L)).rfind("Odd header", 0));
  EXPECT_EQ(0u, text(Item(section.Get("Headers").ToObject(), 2L)).rfind("First header", 0));
  EXPECT_EQ(0u, text(Item(section.Get("Headers").ToObject(), 3L)).rfind("Even header", 0));
  EXPECT_EQ(0u, text(Item(section.Get("Footers").ToObject(), 2L)).rfind("First footer", 0));
  doc.Call("Close", 0L);
  app.Call("Quit", 0L);
}

// Reads a file of the test data whole and in binary, so its bytes and line ends reach the
// comparison as stored.
std::string CorpusFile(const std::string& name) {
  std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/platform/office/word/tests/data/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// LibreOffice's text without its byte order mark and indentation, line by line.
std::vector<std::string> Lines(std::string text) {
  // The test at position 0 removes the mark only at the very start.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // `getline` splits on '\n' only. Dropping a trailing '\r' lets CRLF and LF text compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // On an empty or all-space line, `find_first_not_of` gives npos. Taking the min with `size()`
    // turns that into `substr(size)`, which is "", instead of throwing. Likewise "   x" becomes
    // "x".
    lines.push_back(line.substr(std::min(line.size(), line.find_first_not_of(' '))));
  }
  return lines;
}

// A document that came from Word through LibreOffice (WWNum lists of "List Number" paragraphs) opens
// in a Word host with its numbers, is saved with SaveAs, and LibreOffice shows the saved copy as it
// showed the original. The .docx it came from is refused as Office Open XML, with Word's number.
TEST_F(WordThroughLibreOffice, ANumberedListOpensWithItsNumbersAndLibreOfficeReadsTheSavedCopyTheSame) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  // The flat ODF corpus file is written under a .doc name, which the host opens. The .docx is
  // written unchanged so that it can be refused.
  ASSERT_TRUE(win::WriteFileBytes("C:\\peer\\Lists.doc", CorpusFile("word-lists.fodt")));
  ASSERT_TRUE(win::WriteFileBytes("C:\\peer\\Lists.docx", CorpusFile("word-lists.docx")));
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object docs = app.Get("Documents").ToObject();
    // `Open` must throw a `vb::Error`; reaching `ADD_FAILURE` means the .docx opened. The catch
    // checks both the number and that the description names Office Open XML.
    try {
      docs.Call("Open", "C:\\peer\\Lists.docx");
      ADD_FAILURE() << "a .docx opened";
    } catch (const vb::Error& e) {
      EXPECT_EQ(5792, e.number());
      EXPECT_NE(std::string::npos, e.description().find("Office Open XML")) << e.description();
    }
    com::Object doc = docs.Call("Open", "C:\\peer\\Lists.doc").ToObject();
    com::Object paragraphs = doc.Get("Paragraphs").ToObject();
    // Gives paragraph i's `ListString`, the number or letter shown before it. Paragraph 7 must
    // show none.
    auto listString = [&](long i) {
      return Item(paragraphs, i).Get("Range").ToObject().Get("ListFormat").ToObject().Get("ListString").ToString();
    };
    EXPECT_EQ("1.", listString(2));
    EXPECT_EQ("a)", listString(4));
    EXPECT_EQ("3.", listString(6));
    EXPECT_EQ("", listString(7));
    EXPECT_EQ("List Number", Item(paragraphs, 2L).Get("Style").ToString());
    EXPECT_EQ(7, doc.Get("ListParagraphs").ToObject().Get("Count").ToLong());
    // `SaveAs` under a new name leaves Lists.doc as it was written.
    doc.Call("SaveAs", "C:\\peer\\Lists2.doc");
    doc.Call("Close", 0L);
    app.Call("Quit", 0L);
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Word, 0));
  testing_support::LibreOffice lo(m.dir());
  const std::string saved = m.prefix().host("C:\\peer\\Lists2.doc");
  // LibreOffice first rewrites the host's copy as flat ODF in `m.dir()`. It then converts that to
  // UTF-8 text in `m.dir()/text`, named after the input's stem, which gives the Lists2.txt read
  // below.
  ASSERT_TRUE(lo.SaveAgain(saved, "fodt", m.dir() + "/Lists2.fodt")) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(m.dir() + "/Lists2.fodt", "txt:Text (encoded):UTF8", m.dir() + "/text")) << lo.LastOutput();
  std::ifstream in(m.dir() + "/text/Lists2.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // `Lines` strips both sides the same way, so only the lines' contents can differ from the text
  // LibreOffice gave for the original.
  EXPECT_EQ(Lines(CorpusFile("word-lists.txt")), Lines(text.str()));
}

// A user's typing into one paragraph of a letter and an audit program that came from LibreOffice,
// saved by a Word host: LibreOffice shows the saved copy as it showed the original, with what was
// typed; what the model does not read (the contents, sections, merged cells, notes, comments, form
// controls, page styles) is all still there.
TEST_F(WordThroughLibreOffice, TypingIntoOneParagraphAndSavingKeepsEverythingElse) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  // Each case pairs a corpus file stem with the start of the one paragraph that gets typed into.
  struct Case {
    const char* file;
    const char* paragraph;
  };
  const Case cases[] = {{"letter", "Billing"}, {"program", "Retranslate at the closing rate."}};
  // These openings are counted in the original and in the saved file, and each must occur equally
  // often. The trailing space or '>' keeps, for example, "<text:section " from also matching
  // "<text:section-source".
  static const char* const kKept[] = {"<text:table-of-content ", "<table:covered-table-cell", "<text:section ", "<text:note ",
                                      "<office:annotation ", "<draw:control ", "style:master-page-name=", "<text:h ",
                                      "<table:table-header-rows>", "<text:bookmark-ref "};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string("C:\\peer\\") + c.file + ".doc";
    ASSERT_TRUE(win::WriteFileBytes(path, CorpusFile(std::string(c.file) + ".fodt")));
    {
      com::Object app = com::CreateObject("Word.Application");
      com::Object doc = app.Get("Documents").ToObject().Call("Open", path).ToObject();
      com::Object paragraphs = doc.Get("Paragraphs").ToObject();
      // `end` stays -1 until a paragraph starting with `c.paragraph` is found. The loop condition
      // stops at that first match.
      long end = -1;
      for (long i = 1; i <= paragraphs.Get("Count").ToLong() && end < 0; ++i) {
        com::Object r = Item(paragraphs, i).Get("Range").ToObject();
        // `End - 1` is just before the paragraph mark, so the typing lands at the end of this
        // paragraph, not at the start of the next.
        if (r.Get("Text").ToString().rfind(c.paragraph, 0) == 0) end = r.Get("End").ToLong() - 1;
      }
      ASSERT_GE(end, 0);
      com::Object sel = app.Get("Selection").ToObject();
      // Setting Start and End to the same position collapses the selection, so `TypeText` inserts
      // and replaces nothing.
      sel.Let("Start", end);
      sel.Let("End", end);
      sel.Call("TypeText", " (checked)");
      // `Save` writes over `path` in place, so the file read back below is the host's saved copy.
      doc.Call("Save");
      doc.Call("Close", 0L);
      app.Call("Quit", 0L);
    }
    ASSERT_TRUE(WaitForHostCount(office::Host::Word, 0));
    std::string saved;
    ASSERT_TRUE(win::ReadFileBytes(path, &saved));
    const std::string original = CorpusFile(std::string(c.file) + ".fodt");
    for (const char* kept : kKept) {
      // `count` finds every occurrence, stepping one byte past each hit. A marker found twice in
      // the original must therefore be found twice in the saved file.
      auto count = [kept](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = s.find(kept); at != std::string::npos; at = s.find(kept, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count(original), count(saved)) << kept;
    }
    testing_support::LibreOffice lo(m.dir());
    // The flat ODF is written into `m.dir()` under the case's stem. The text conversion then lands
    // in `text/<stem>.txt`, which is read below.
    ASSERT_TRUE(lo.SaveAgain(m.prefix().host(path), "fodt", m.dir() + "/" + c.file + ".fodt")) << lo.LastOutput();
    ASSERT_TRUE(lo.Convert(m.dir() + "/" + c.file + ".fodt", "txt:Text (encoded):UTF8", m.dir() + "/text")) << lo.LastOutput();
    std::ifstream in(m.dir() + "/text/" + c.file + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> want = Lines(CorpusFile(std::string(c.file) + ".txt"));
    // " (checked)" is appended to every expected line that starts with the paragraph's text, not
    // only the first. The search above stopped at the first matching paragraph.
    for (std::string& line : want)
      if (line.rfind(c.paragraph, 0) == 0) line += " (checked)";
    EXPECT_EQ(want, Lines(text.str()));
  }
}

}  // namespace
