// Files LibreOffice made, opened and saved in Word; lists as LibreOffice numbers them. The corpus
// (tests/data, made by make-corpus.sh) holds files that LibreOffice wrote, from documents of our own:
// lists of its own (levels, continued, restarted, a header, bullets, in a table cell), lists of a
// document that came from Word (WWNum list styles, "List Number" paragraphs), and a hyperlink, fields
// and styles with properties the model does not read; each with LibreOffice's text of it, the numbers
// as LibreOffice shows them. Each paragraph's ListString is the number LibreOffice shows; a file
// opened and saved again keeps every style and list style it had, unchanged, its declarations,
// hyperlinks and fields, shows the same numbers, and LibreOffice reading the saved copy shows what it
// showed for the original.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "office/document_file.h"
#include "testing/libreoffice.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

const char* const kCorpus[] = {"native-lists", "word-lists", "html-lists", "fields",
                                "letter",       "program",    "word-letter", "word-program"};

std::string Data(const std::string& name) {
  std::ifstream in(std::string(KITRA_SOURCE_DIR) + "/platform/office/word/tests/data/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A bullet at a line's start as "*": LibreOffice's text shows its own bullet of each level, whatever
// the character (Word's ListString gives the list's own, U+F0B7 of the Symbol font from Word).
std::string Bulleted(std::string line) {
  for (const char* b : {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA", "\xE2\x80\x93", "\xEF\x82\xB7"})
    if (line.rfind(std::string(b) + " ", 0) == 0) return "*" + line.substr(std::string(b).size());
  return line;
}

// LibreOffice's text of a file: one line per paragraph, the indentation taken off.
std::vector<std::string> LibreOfficeLines(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, line.find_first_not_of(' '));
    lines.push_back(Bulleted(line));
  }
  return lines;
}

// The same of a document in the model: each paragraph as its ListString and its text, the
// indentation taken off. As LibreOffice's text shows them, a line break ends a line, a note's
// reference shows its number (footnotes 1, 2, ..., endnotes i, ii, ... as the corpus numbers them),
// and a comment's reference and an inline picture show nothing.
std::vector<std::string> ModelLines(WordDoc& d) {
  std::map<long, std::string> refs;
  for (const char* kind : {"Footnotes", "Endnotes", "Comments"}) {
    com::Object notes = d.doc.Get(kind).ToObject();
    const long count = notes.Get("Count").ToLong();
    for (long i = 1; i <= count; ++i) {
      static const char* const kRoman[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
      const long at = notes.Call("Item", i).ToObject().Get("Reference").ToObject().Get("Start").ToLong();
      refs[at] = std::string(kind) == "Footnotes" ? std::to_string(i) : std::string(kind) == "Endnotes" && i <= 10 ? kRoman[i - 1] : "";
    }
  }
  auto next = refs.begin();
  std::vector<std::string> lines;
  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  const long n = paragraphs.Get("Count").ToLong();
  for (long i = 1; i <= n; ++i) {
    com::Object p = paragraphs.Call("Item", i).ToObject();
    std::string text = p.Get("Range").ToObject().Get("Text").ToString(), shown;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\a')) text.pop_back();
    // the references in the order of the text
    for (char ch : text) {
      if (ch == 2 && next != refs.end()) shown += (next++)->second;
      else if (ch != 1 && ch != '\f')
        shown += ch;  // a page or section break shows nothing
    }
    const std::string label = p.Get("ListFormat").ToObject().Get("ListString").ToString();
    std::string line = label.empty() ? shown : label + " " + shown;
    for (std::size_t at; (at = line.find('\v')) != std::string::npos; line.erase(0, at + 1)) {
      std::string part = line.substr(0, at);
      part.erase(0, part.find_first_not_of(' '));
      lines.push_back(Bulleted(part));
    }
    line.erase(0, line.find_first_not_of(' '));
    lines.push_back(Bulleted(line));
  }
  return lines;
}

void Open(WordDoc& d, office::DocumentFile& file) { ReadDocument(d.content(), file); }

// Every style and list style of a part, as text.
std::multiset<std::string> StylesOf(office::DocumentFile& file, office::Part part) {
  std::multiset<std::string> out;
  for (xmlNodePtr n = file.GetPart(part)->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, file.Doc(), n, 0, 0);
    out.insert(reinterpret_cast<const char*>(xmlBufferContent(buf)));
    xmlBufferFree(buf);
  }
  return out;
}

std::string Saved(const std::string& bytes) {
  auto file = office::DocumentFile::Parse(bytes, office::Host::Word, "corpus");
  WordDoc d;
  Open(d, *file);
  WriteDocument(d.content(), *file);
  return file->Serialize();
}

TEST(Lists, EachParagraphShowsTheNumberLibreOfficeShows) {
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    auto file = office::DocumentFile::Parse(Data(std::string(name) + ".fodt"), office::Host::Word, name);
    WordDoc d;
    Open(d, *file);
    std::vector<std::string> want = LibreOfficeLines(Data(std::string(name) + ".txt"));
    EXPECT_EQ(want, ModelLines(d));
  }
}

TEST(Lists, ListFormatAndTheDocumentsLists) {
  auto file = office::DocumentFile::Parse(Data("native-lists.fodt"), office::Host::Word, "native-lists");
  WordDoc d;
  Open(d, *file);
  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  struct Case {
    long paragraph;
    long type, level, value;
  };
  // 2 "1. Plan the audit", 4 "2.1. Inherent risk", 6 "a) Walkthroughs", 9 the item's second paragraph,
  // 14 "7. Archive", 16 "• Bank", 1 no list
  for (Case c : {Case{2, wdListOutlineNumbering, 1, 1}, Case{4, wdListOutlineNumbering, 2, 1}, Case{6, wdListOutlineNumbering, 3, 1},
                 Case{9, wdListOutlineNumbering, 1, 0}, Case{14, wdListSimpleNumbering, 1, 7}, Case{16, wdListBullet, 1, 0},
                 Case{1, wdListNoNumbering, 1, 0}}) {
    SCOPED_TRACE(c.paragraph);
    com::Object lf = paragraphs.Call("Item", c.paragraph).ToObject().Get("ListFormat").ToObject();
    EXPECT_EQ(c.type, lf.Get("ListType").ToLong());
    EXPECT_EQ(c.level, lf.Get("ListLevelNumber").ToLong());
    if (c.type != wdListBullet) {
      EXPECT_EQ(c.value, lf.Get("ListValue").ToLong());
    }
  }
  // lists in document order: the first (continued after the interruption), the new one, bullets,
  // the table's, the last bullet
  com::Object lists = d.doc.Get("Lists").ToObject();
  EXPECT_EQ(5, lists.Get("Count").ToLong());
  com::Object first = lists.Call("Item", 1L).ToObject();
  EXPECT_EQ(9, first.Get("ListParagraphs").ToObject().Get("Count").ToLong());
  EXPECT_EQ(8, first.Call("CountNumberedItems").ToLong());
  EXPECT_EQ(0u, first.Get("Range").ToObject().Get("Text").ToString().rfind("Plan the audit\r", 0));
  // 19 of the 24 paragraphs are in lists
  EXPECT_EQ(19, d.doc.Get("ListParagraphs").ToObject().Get("Count").ToLong());

  // a paragraph typed at a list item's end is the next item; RemoveNumbers takes a paragraph out
  com::Object plan = paragraphs.Call("Item", 2L).ToObject();
  const long end = plan.Get("Range").ToObject().Get("End").ToLong() - 1;
  d.sel.Let("Start", end);
  d.sel.Let("End", end);
  d.sel.Call("TypeText", "\rBudget the hours");
  EXPECT_EQ("2.", paragraphs.Call("Item", 3L).ToObject().Get("ListFormat").ToObject().Get("ListString").ToString());
  EXPECT_EQ("3.", paragraphs.Call("Item", 4L).ToObject().Get("ListFormat").ToObject().Get("ListString").ToString());
  paragraphs.Call("Item", 3L).ToObject().Get("Range").ToObject().Get("ListFormat").ToObject().Call("RemoveNumbers");
  EXPECT_EQ("", paragraphs.Call("Item", 3L).ToObject().Get("ListFormat").ToObject().Get("ListString").ToString());
  EXPECT_EQ("2.", paragraphs.Call("Item", 4L).ToObject().Get("ListFormat").ToObject().Get("ListString").ToString());
  d.doc.Call("Undo", 2L);
  EXPECT_EQ("2.", paragraphs.Call("Item", 3L).ToObject().Get("ListFormat").ToObject().Get("ListString").ToString());
  EXPECT_EQ("Assess the risks\r", paragraphs.Call("Item", 3L).ToObject().Get("Range").ToObject().Get("Text").ToString());
}

TEST(Lists, AFileSavedAgainKeepsItsStylesAndListsUnchanged) {
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    const std::string original = Data(std::string(name) + ".fodt");
    const std::string saved = Saved(original);
    auto before = office::DocumentFile::Parse(original, office::Host::Word, name);
    auto after = office::DocumentFile::Parse(saved, office::Host::Word, name);
    for (office::Part part : {office::Part::Styles, office::Part::AutomaticStyles}) {
      std::multiset<std::string> kept = StylesOf(*after, part);
      for (const std::string& s : StylesOf(*before, part)) EXPECT_TRUE(kept.count(s)) << s;
    }
    // the declarations before the text stay too, and the file's hyperlinks and fields
    EXPECT_NE(std::string::npos, saved.find("<text:sequence-decls>"));
    if (std::string(name) == "fields") {
      for (const char* kept : {"xlink:href=\"https://example.com/guide\"", "<text:sequence ", "<text:bookmark-ref ", "<text:title>",
                               "<text:page-number ", "<text:page-count>"})
        EXPECT_NE(std::string::npos, saved.find(kept)) << kept;
    }
    WordDoc d;
    Open(d, *after);
    EXPECT_EQ(LibreOfficeLines(Data(std::string(name) + ".txt")), ModelLines(d));
    // and a second save writes the same again
    EXPECT_EQ(saved, Saved(saved));
  }
}

TEST(Lists, LibreOfficeReadsTheSavedCopyAsTheOriginal) {
  KITRA_REQUIRE_LIBREOFFICE();
  const auto dir = std::filesystem::temp_directory_path() / ("kitra_word_lists_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "out");
  std::vector<std::string> inputs;
  for (const char* name : kCorpus) {
    const std::string path = (dir / (std::string(name) + ".fodt")).string();
    std::ofstream(path, std::ios::binary) << Saved(Data(std::string(name) + ".fodt"));
    inputs.push_back(path);
  }
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert(inputs, "txt:Text (encoded):UTF8", (dir / "out").string())) << lo.LastOutput();
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    std::ifstream in(dir / "out" / (std::string(name) + ".txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(LibreOfficeLines(Data(std::string(name) + ".txt")), LibreOfficeLines(text.str()));
  }
  std::filesystem::remove_all(dir);
}

// Where two trees differ, as "path: what": elements in order with their attributes (in any order)
// and their text; our own namespace's attributes and elements left out, and the whitespace between
// elements outside paragraphs.
class TreeDiff {
 public:
  std::vector<std::string> differences;

  void Compare(xmlNodePtr a, xmlNodePtr b, const std::string& path) {
    if (differences.size() >= 12) return;
    const std::string here = path + "/" + Name(a);
    if (Name(a) != Name(b)) return Note(here, "element " + Name(a) + " became " + Name(b));
    auto attrs = [](xmlNodePtr n) {
      std::map<std::string, std::string> out;
      for (xmlAttrPtr p = n->properties; p; p = p->next) {
        if (p->ns && xmlStrEqual(p->ns->href, reinterpret_cast<const xmlChar*>(office::ns::kKitra))) continue;
        xmlChar* v = xmlNodeListGetString(n->doc, p->children, 1);
        out[(p->ns && p->ns->prefix ? std::string(reinterpret_cast<const char*>(p->ns->prefix)) + ":" : "") +
            reinterpret_cast<const char*>(p->name)] = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
      }
      return out;
    };
    for (const auto& [k, v] : attrs(a))
      if (auto kept = attrs(b); !kept.count(k) || kept[k] != v)
        Note(here, "@" + k + "=\"" + v + "\" became " + (kept.count(k) ? "\"" + kept[k] + "\"" : "missing"));
    for (const auto& [k, v] : attrs(b))
      if (!attrs(a).count(k)) Note(here, "@" + k + "=\"" + v + "\" added");
    std::vector<xmlNodePtr> ka = Children(a), kb = Children(b);
    for (std::size_t i = 0; i < std::max(ka.size(), kb.size()); ++i) {
      if (i >= ka.size()) return Note(here, "added " + Show(kb[i]));
      if (i >= kb.size()) return Note(here, "lost " + Show(ka[i]));
      if (ka[i]->type == XML_TEXT_NODE || kb[i]->type == XML_TEXT_NODE) {
        if (Show(ka[i]) != Show(kb[i])) return Note(here, Show(ka[i]) + " became " + Show(kb[i]));
        continue;
      }
      Compare(ka[i], kb[i], here + "[" + std::to_string(i) + "]");
    }
  }

 private:
  void Note(const std::string& path, const std::string& what) {
    if (differences.size() < 12) differences.push_back(path + ": " + what);
  }
  static std::string Name(xmlNodePtr n) {
    std::string prefix = n->ns && n->ns->prefix ? std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" : "";
    return prefix + reinterpret_cast<const char*>(n->name);
  }
  static bool InParagraph(xmlNodePtr n) {
    for (xmlNodePtr p = n->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
      if (Name(p) == "text:p" || Name(p) == "text:h") return true;
    return false;
  }
  static std::vector<xmlNodePtr> Children(xmlNodePtr n) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr k = n->children; k; k = k->next) {
      if (k->type == XML_ELEMENT_NODE) {
        if (!(k->ns && xmlStrEqual(k->ns->href, reinterpret_cast<const xmlChar*>(office::ns::kKitra)))) out.push_back(k);
      } else if (k->type == XML_TEXT_NODE) {
        std::string t = reinterpret_cast<const char*>(k->content);
        // the whitespace between a note's elements is no text of the paragraph it is in
        const bool inNote = Name(n) == "text:note" || Name(n) == "text:note-body";
        if ((InParagraph(k) && !inNote) || t.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(k);
      }
    }
    return out;
  }
  static std::string Show(xmlNodePtr n) {
    if (n->type == XML_TEXT_NODE) return "\"" + std::string(reinterpret_cast<const char*>(n->content)) + "\"";
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, n->doc, n, 0, 0);
    std::string s = reinterpret_cast<const char*>(xmlBufferContent(buf));
    xmlBufferFree(buf);
    return s.size() > 300 ? s.substr(0, 300) + "..." : s;
  }
};

std::vector<std::string> Differences(const std::string& before, const std::string& after) {
  xmlDocPtr a = xmlReadMemory(before.data(), static_cast<int>(before.size()), "a", nullptr, XML_PARSE_NONET);
  xmlDocPtr b = xmlReadMemory(after.data(), static_cast<int>(after.size()), "b", nullptr, XML_PARSE_NONET);
  TreeDiff diff;
  if (a && b) diff.Compare(xmlDocGetRootElement(a), xmlDocGetRootElement(b), "");
  else diff.differences.push_back("not XML");
  xmlFreeDoc(a);
  xmlFreeDoc(b);
  return diff.differences;
}

// Open and SaveAs keep everything a file holds: what the model does not read (sections, tables'
// styles and merged cells, frames, the contents, changes' authors, settings, ...) as it was, and
// what it reads written as it was read.
TEST(Keeping, ASavedCopyHoldsEverythingTheFileHeld) {
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    const std::string original = Data(std::string(name) + ".fodt");
    const std::string as = office::DocumentFile::Parse(original, office::Host::Word, name)->Serialize();
    std::vector<std::string> none;
    EXPECT_EQ(none, Differences(as, Saved(original)));
  }
}

// A page style with footers alone (a first-page footer among them) saved again: no empty header or
// first-page header is added, which LibreOffice would give room on the page.
TEST(Keeping, APageWithFootersAloneGetsNoHeaders) {
  const std::string original = Data("footers.fodt");
  const std::string as = office::DocumentFile::Parse(original, office::Host::Word, "footers")->Serialize();
  std::vector<std::string> diff = Differences(as, Saved(original));
  // the model's Normal style is the one thing added
  diff.erase(std::remove_if(diff.begin(), diff.end(), [](const std::string& d) {
               return d.find("office:styles: added <style:style style:name=\"Normal\"") != std::string::npos;
             }),
             diff.end());
  EXPECT_EQ(std::vector<std::string>{}, diff);
}

// Typing into one paragraph and saving into the same file changes that paragraph only: the rest
// (the heading it is, the list item, table cell or section it is in, the table's merged cells,
// the note it holds with its id and citation, the other paragraphs) stays as the file had it.
TEST(Keeping, TypingIntoOneParagraphChangesThatParagraphOnly) {
  struct Case {
    const char* file;
    const char* paragraph;  // its text's start
  };
  for (Case c : {Case{"letter", "Billing"}, Case{"letter", "Limitations"}, Case{"letter", "due to error;"},
                 Case{"program", "Retranslate at the closing rate."}, Case{"program", "Review the bank reconciliations."},
                 Case{"program", "Second column text"}, Case{"program", "at the year end"}, Case{"word-program", "USD"},
                 Case{"word-letter", "Interim audit"}, Case{"letter", "Because of the inherent limitations"},
                 Case{"word-letter", "Because of the inherent limitations"}, Case{"letter", "You have requested"}}) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.paragraph);
    const std::string original = Data(std::string(c.file) + ".fodt");
    auto file = office::DocumentFile::Parse(original, office::Host::Word, c.file);
    const std::string as = file->Serialize();
    WordDoc d;
    Open(d, *file);
    std::vector<std::string> want = ModelLines(d);
    com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
    long found = 0;
    for (long i = 1; i <= paragraphs.Get("Count").ToLong() && !found; ++i)
      if (paragraphs.Call("Item", i).ToObject().Get("Range").ToObject().Get("Text").ToString().rfind(c.paragraph, 0) == 0) found = i;
    ASSERT_NE(0, found);
    const long end = paragraphs.Call("Item", found).ToObject().Get("Range").ToObject().Get("End").ToLong() - 1;
    d.sel.Let("Start", end);
    d.sel.Let("End", end);
    d.Type(" (checked)");
    for (std::string& line : want)
      if (line.find(c.paragraph) != std::string::npos) line += " (checked)";
    WriteDocument(d.content(), *file);
    const std::string saved = file->Serialize();
    std::vector<std::string> diff = Differences(as, saved);
    ASSERT_EQ(1u, diff.size()) << ::testing::PrintToString(diff);
    EXPECT_NE(std::string::npos, diff[0].find(" (checked)")) << diff[0];
    WordDoc back;
    auto reread = office::DocumentFile::Parse(saved, office::Host::Word, c.file);
    Open(back, *reread);
    EXPECT_EQ(want, ModelLines(back));
  }
}

// Sections with text and without (nested in one another), typed into one paragraph at a time and
// saved into the same file: each section stays where it was, and only that paragraph changes.
TEST(Keeping, SectionsWithAndWithoutTextStayWhereTheyWere) {
  // saved once, with the styles the writer adds to a file without them
  const std::string original =
      Saved(NumberedListFile("<text:p>Before</text:p>"
                             "<text:section text:name=\"Empty\"><text:section text:name=\"Inner\"/></text:section>"
                             "<text:section text:name=\"Outer\"><text:p>One</text:p>"
                             "<text:section text:name=\"Nested\"><text:p>Two</text:p></text:section>"
                             "<text:section text:name=\"Blank\"/><text:p>Three</text:p></text:section>"
                             "<text:p>After</text:p>"));
  ASSERT_NE(std::string::npos,
            original.find("<text:section text:name=\"Empty\"><text:section text:name=\"Inner\"/></text:section>"));
  ASSERT_NE(std::string::npos,
            original.find("<text:section text:name=\"Blank\"/><text:p>Three</text:p></text:section>"));
  const std::vector<std::string> lines = {"Before", "One", "Two", "Three", "After"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    auto file = office::DocumentFile::Parse(original, office::Host::Word, "sections");
    const std::string as = file->Serialize();
    WordDoc d;
    Open(d, *file);
    const long end = d.doc.Get("Paragraphs")
                         .ToObject()
                         .Call("Item", static_cast<long>(i + 1))
                         .ToObject()
                         .Get("Range")
                         .ToObject()
                         .Get("End")
                         .ToLong() -
                     1;
    d.sel.Let("Start", end);
    d.sel.Let("End", end);
    d.Type(" (checked)");
    WriteDocument(d.content(), *file);
    const std::string saved = file->Serialize();
    // the paragraph written anew names the model's Normal style, which the file lacked
    std::vector<std::string> diff = Differences(as, saved);
    diff.erase(std::remove_if(diff.begin(), diff.end(),
                              [](const std::string& d) {
                                return d.find("added <style:style style:name=\"Normal\"") != std::string::npos ||
                                       d.find("@text:style-name=\"Normal\" added") != std::string::npos;
                              }),
               diff.end());
    ASSERT_EQ(1u, diff.size()) << ::testing::PrintToString(diff);
    EXPECT_NE(std::string::npos, diff[0].find(lines[i] + " (checked)")) << diff[0];
    WordDoc back;
    auto reread = office::DocumentFile::Parse(saved, office::Host::Word, "sections");
    Open(back, *reread);
    std::vector<std::string> want = lines;
    want[i] += " (checked)";
    std::vector<std::string> got;
    for (const com::Variant& v : com::ForEach(back.doc.Get("Paragraphs").ToObject())) {
      std::string text = v.ToObject().Get("Range").ToObject().Get("Text").ToString();
      if (!text.empty() && text.back() == '\r') text.pop_back();
      got.push_back(text);
    }
    EXPECT_EQ(want, got);
  }
}

// What the file says of its tables, lists and indexes beyond their text: how often each mark is in a
// file's text.
const char* const kStructureMarks[] = {"<table:table-column ", "table:style-name=", "<table:covered-table-cell",
                                       "<table:table-header-rows>", "table:number-columns-spanned=", "table:number-rows-spanned=",
                                       "xml:id=\"list", "text:continue-list=", "text:style-name=\"Procedures\"",
                                       "<text:table-of-content-source", "<text:index-title-template", "<text:section "};

std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The text of the table row of a file that holds `text` (one without a table inside).
std::string RowHolding(const std::string& xml, const std::string& text) {
  const std::size_t at = xml.find(">" + text + "<");
  const std::size_t from = xml.rfind("<table:table-row>", at), to = xml.find("</table:table-row>", at);
  return at == std::string::npos || from == std::string::npos ? std::string() : xml.substr(from, to - from);
}

// Pressing Enter in a list item, a table cell or the contents, deleting a paragraph there, and
// adding or deleting a table's row, then saving into the same file: the element keeps what the
// model does not read (the table's styles, columns, header rows and merged cells, the lists' ids
// and styles, the index's definition), and the file reads back as the document was.
TEST(Keeping, ParagraphsAndRowsAddedOrRemovedInAnElementKeepTheRest) {
  enum Edit { kEnter, kDeleteParagraph, kAddRow, kDeleteRow };
  struct Case {
    const char* file;
    const char* paragraph;  // its text's start
    Edit edit;
  };
  const Case cases[] = {
      {"program", "Review the bank reconciliations.", kEnter},  {"program", "Agree each balance", kEnter},
      {"program", "deposit accounts", kDeleteParagraph},
      {"program", "Cut-off: test", kEnter},                     {"program", "at the year end", kEnter},
      {"program", "in the presence of the cashier", kDeleteParagraph},         {"program", "A.1", kEnter},
      {"program", "USD", kEnter},                               {"program", "Cut-off: test", kAddRow},
      {"program", "Cut-off: test", kDeleteRow},                 {"letter", "due to error;", kDeleteParagraph},
      {"letter", "the assessment of the risks", kEnter},        {"program", "Obtain the bank confirmations.", kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.paragraph + " " + std::to_string(c.edit));
    auto file = office::DocumentFile::Parse(Data(std::string(c.file) + ".fodt"), office::Host::Word, c.file);
    const std::string as = file->Serialize();
    WordDoc d;
    Open(d, *file);
    com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
    com::Object range;
    for (long i = 1; i <= paragraphs.Get("Count").ToLong() && !range; ++i) {
      com::Object r = paragraphs.Call("Item", i).ToObject().Get("Range").ToObject();
      if (r.Get("Text").ToString().rfind(c.paragraph, 0) == 0) range = r;
    }
    ASSERT_TRUE(range);
    std::string lost;   // what the edit takes out of the file
    std::string added;  // the row whose cell styles a row added takes
    long cells = 0;    // of a row added
    if (c.edit == kEnter) {
      const long end = range.Get("End").ToLong() - 1;
      d.sel.Let("Start", end);
      d.sel.Let("End", end);
      d.Type("\rAdded step");
    } else if (c.edit == kDeleteParagraph) {
      range.Call("Delete");
    } else {
      com::Object row = range.Get("Rows").ToObject().Call("Item", 1L).ToObject();
      com::Object table = range.Get("Tables").ToObject().Call("Item", 1L).ToObject();
      cells = row.Get("Cells").ToObject().Get("Count").ToLong();
      if (c.edit == kAddRow) table.Get("Rows").ToObject().Call("Add", row);
      else row.Call("Delete");
      if (c.edit == kDeleteRow) lost = RowHolding(as, "Cut-off: test the last cheques issued (merged across two columns).");
      // a row added is formatted as the row it is added before: its cells take that row's cell styles
      if (c.edit == kAddRow) added = RowHolding(as, "Cut-off: test the last cheques issued (merged across two columns).");
    }
    const std::vector<std::string> want = ModelLines(d);
    WriteDocument(d.content(), *file);
    const std::string saved = file->Serialize();
    for (const char* mark : kStructureMarks) {
      const std::size_t styles = std::string_view(mark) == "table:style-name=" ? Count(added, "<table:table-cell table:style-name=") : 0;
      EXPECT_EQ(Count(as, mark) - Count(lost, mark) + styles, Count(saved, mark)) << mark;
    }
    EXPECT_EQ(Count(as, "<text:p ") + Count(as, "<text:h ") + (c.edit == kEnter) - (c.edit == kDeleteParagraph) +
                  (c.edit == kAddRow ? cells : 0) - Count(lost, "<text:p "),
              Count(saved, "<text:p ") + Count(saved, "<text:h "));
    WordDoc back;
    auto reread = office::DocumentFile::Parse(saved, office::Host::Word, c.file);
    Open(back, *reread);
    EXPECT_EQ(want, ModelLines(back));
  }
}

// The authors and dates of a saved file's changes, in order.
std::vector<std::string> ChangeInfos(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<office:change-info>"); at != std::string::npos; at = xml.find("<office:change-info>", at + 1)) {
    auto text = [&](const std::string& tag) {
      const std::size_t from = xml.find("<" + tag + ">", at), to = xml.find("</" + tag + ">", from);
      return from == std::string::npos ? std::string() : xml.substr(from + tag.size() + 2, to - from - tag.size() - 2);
    };
    out.push_back(text("dc:creator") + " " + text("dc:date"));
  }
  return out;
}

// Typing into a paragraph that holds tracked changes rewrites the changes with who made them and
// when; what the user then changes with revisions on is the user's, made now; Revisions tell both.
TEST(Keeping, ChangesKeepWhoMadeThemAndWhenAndNewOnesAreTheUsers) {
  auto file = office::DocumentFile::Parse(Data("letter.fodt"), office::Host::Word, "letter");
  const std::vector<std::string> before = ChangeInfos(file->Serialize());
  ASSERT_FALSE(before.empty());
  WordDoc d;
  Open(d, *file);
  com::Object revisions = d.doc.Get("Revisions").ToObject();
  ASSERT_LE(1, revisions.Get("Count").ToLong());
  com::Object first = revisions.Call("Item", 1L).ToObject();
  EXPECT_EQ("Jane Auditor", first.Get("Author").ToString());
  EXPECT_EQ(com::Date::FromParts(2024, 3, 2, 10, 15, 0), first.Get("Date").ToDate());

  com::Object paragraphs = d.doc.Get("Paragraphs").ToObject();
  long end = -1;
  for (long i = 1; i <= paragraphs.Get("Count").ToLong() && end < 0; ++i) {
    com::Object r = paragraphs.Call("Item", i).ToObject().Get("Range").ToObject();
    if (r.Get("Text").ToString().rfind("Invoices are payable", 0) == 0) end = r.Get("End").ToLong() - 1;
  }
  ASSERT_GE(end, 0);
  d.sel.Let("Start", end);
  d.sel.Let("End", end);
  d.Type(" (checked)");
  WriteDocument(d.content(), *file);
  EXPECT_EQ(before, ChangeInfos(file->Serialize()));

  const std::string user = UserName();
  SetUserName("Kim Reviewer");
  d.doc.Let("TrackRevisions", true);
  d.Type(" Revised.");
  SetUserName(user);
  const long count = revisions.Get("Count").ToLong();
  com::Object made = revisions.Call("Item", count).ToObject();
  EXPECT_EQ("Kim Reviewer", made.Get("Author").ToString());
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const std::string thisYear = "Kim Reviewer " + std::to_string(tm.tm_year + 1900) + "-";
  WriteDocument(d.content(), *file);
  const std::vector<std::string> after = ChangeInfos(file->Serialize());
  ASSERT_EQ(before.size() + 1, after.size());
  EXPECT_EQ(1, std::count_if(after.begin(), after.end(), [&](const std::string& s) { return s.rfind(thisYear, 0) == 0; }))
      << ::testing::PrintToString(after);
  WordDoc back;
  Open(back, *file);
  com::Object again = back.doc.Get("Revisions").ToObject();
  EXPECT_EQ(count, again.Get("Count").ToLong());
  EXPECT_EQ("Jane Auditor", again.Call("Item", 1L).ToObject().Get("Author").ToString());
  EXPECT_EQ("Kim Reviewer", again.Call("Item", count).ToObject().Get("Author").ToString());
}

// A .docx (LibreOffice's, from the list document) is refused as what it is, with Word's number.
TEST(Corpus, AnOfficeOpenXmlDocumentIsRefusedAsOne) {
  try {
    office::DocumentFile::Parse(Data("word-lists.docx"), office::Host::Word, "C:\\docs\\Letter.docx");
    ADD_FAILURE() << "opened";
  } catch (const office::FileError& e) {
    EXPECT_EQ(office::FileProblem::OfficeOpenXml, e.problem());
    EXPECT_EQ(5792, e.number());
    EXPECT_EQ(0u, e.description().find("The file is an Office Open XML document")) << e.description();
    EXPECT_EQ(std::string::npos, e.description().find("packaged OpenDocument")) << e.description();
  }
}

}  // namespace
}  // namespace office::word::testing
