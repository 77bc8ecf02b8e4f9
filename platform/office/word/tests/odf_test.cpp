// The model saved as a flat ODF text document and read back is the same model.
#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "office/document_file.h"
#include "testing/libreoffice.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

std::string FontText(const Font& f) {
  std::ostringstream o;
  if (f.name) o << "n=" << *f.name;
  if (f.size) o << " s=" << *f.size;
  if (f.bold) o << " b=" << *f.bold;
  if (f.italic) o << " i=" << *f.italic;
  if (f.hidden) o << " h=" << *f.hidden;
  if (f.color) o << " c=" << *f.color;
  return o.str();
}

std::string odfnames_Base64(const std::string& d) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i + 2 < d.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(d[i]) << 16) | (static_cast<unsigned char>(d[i + 1]) << 8) |
                 static_cast<unsigned char>(d[i + 2]);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  return out;
}

// Everything of a model by content, not by id.
std::string Dump(const Content& c) {
  const State& s = c.state();
  std::ostringstream o;
  std::map<std::uint32_t, int> tableNo;
  std::function<void(std::uint32_t)> story = [&](std::uint32_t id) {
    const Story& st = s.stories.at(id);
    o << "[story " << st.type << "]\n";
    for (std::size_t i = 0; i < st.text.size(); ++i) {
      const Element& e = st.text[i];
      const CharFormat& f = s.formats[e.fmt];
      o << std::hex << static_cast<unsigned>(e.c) << std::dec << " r" << int(e.rev);
      for (std::uint16_t info : {e.revInfo, e.delInfo})
        if (const RevisionInfo* r = e.rev ? c.RevisionOf(info) : nullptr) o << " by " << r->author << " " << r->date;
      if (!f.charStyle.empty() || !f.font.Empty()) o << " {" << f.charStyle << FontText(f.font) << "}";
      if (e.IsParagraphEnd()) o << " p=" << s.names[e.para];
      if (e.table) {
        auto [it, fresh] = tableNo.emplace(e.table, static_cast<int>(tableNo.size()) + 1);
        o << " t" << it->second;
      }
      if (e.c == kCellMark && s.cells.count(e.obj)) o << " shade=" << s.cells.at(e.obj).shading;
      if (e.c == kField) o << " field=" << s.fields.at(e.obj).code << "|" << s.fields.at(e.obj).result;
      if (e.c == kPicture) o << " pic=" << s.pictures.at(e.obj).source << "|" << s.pictures.at(e.obj).data.size();
      if (e.c == kNoteRef) {
        o << " note " << s.notes.at(e.obj).type << " " << s.notes.at(e.obj).author << "\n";
        story(s.notes.at(e.obj).story);
      }
      for (const Bookmark& b : s.bookmarks)
        if (b.story == id && b.start == static_cast<long>(i)) o << " bm=" << b.name << ":" << b.end - b.start;
      for (const Shape& sh : s.shapes)
        if (sh.anchorStory == id && sh.anchor == static_cast<long>(i)) {
          o << " shape=" << sh.name << " " << sh.type << " " << sh.visible << " " << sh.wrapType << " " << sh.left
            << "," << sh.top << " " << sh.picture.data.size();
          if (sh.textStory) story(sh.textStory);
        }
      o << "\n";
    }
  };
  story(kMainStory);
  for (std::size_t k = 0; k < s.sections.size(); ++k) {
    o << "section " << k << " " << s.sections[k].protectedForForms << "\n";
    for (auto& [type, id] : s.sections[k].headersFooters) story(id);
  }
  for (const Style& st : s.styles)
    o << "style " << st.name << " " << st.type << " <" << st.base << "> " << st.builtIn << " " << FontText(st.font) << "\n";
  for (auto& [k, v] : s.variables) o << "var " << k << "=" << v << "\n";
  for (auto& [id, t] : s.tables) {
    if (!tableNo.count(id)) continue;
    o << "table " << tableNo[id] << " " << t.allowAutoFit;
    for (auto& [w, type] : t.columns) o << " " << w << "/" << type;
    o << "\n";
  }
  o << "prot " << s.protection << " " << !s.password.empty() << " track " << s.trackRevisions << s.showRevisions
    << s.printRevisions << "\n";
  return o.str();
}

// A document with a bit of everything the model holds.
void Fill(WordDoc& d, const std::string& picture) {
  com::Object styles = d.doc.Get("Styles").ToObject();
  com::Object pc = styles.Call("Add", "AP_Practical").ToObject();
  pc.Get("Font").ToObject().Let("Hidden", true);
  pc.Get("Font").ToObject().Let("Color", 13421619);
  com::Object ch = styles.Call("Add", "Tick Mark", 2).ToObject();
  ch.Get("Font").ToObject().Let("Name", "Wingdings");
  styles.Call("Add", "AP_Sub").ToObject().Let("BaseStyle", "AP_Practical");
  d.doc.Get("Variables").ToObject().Call("Add", "Client", "Acme & Sons <Ltd>");
  d.Type("Title  with   spaces ");
  d.sel.Get("Font").ToObject().Let("Bold", true);
  d.Type("bold\t");
  d.sel.Call("TypeParagraph");
  d.Type("Dear ");
  d.doc.Get("Fields").ToObject().Call("Add", d.sel.Get("Range"), -1, "DOCVARIABLE Client");
  d.sel.Call("Collapse", 0);
  d.doc.Get("Fields").ToObject().Call("Add", d.sel.Get("Range"), -1, "MACROBUTTON callinput [Click here]");
  d.sel.Call("Collapse", 0);
  d.Type(" end");
  d.doc.Get("Paragraphs").ToObject().Call("Item", 2).ToObject().Let("Style", "AP_Practical");
  d.Range(0, 5).Let("Style", "Tick Mark");
  d.doc.Get("Bookmarks").ToObject().Call("Add", "TitleMark", d.Range(0, 5));
  d.doc.Get("Bookmarks").ToObject().Call("Add", "Empty", d.Range(7, 7));
  d.doc.Get("Endnotes").ToObject().Call("Add", d.Range(3, 3), com::Variant::Missing(), "An endnote");
  d.doc.Get("Comments").ToObject().Call("Add", d.Range(0, 2), "A remark");
  com::Object t = d.AddTable(2, 2);
  t.Call("Cell", 1, 2).ToObject().Get("Shading").ToObject().Let("BackgroundPatternColor", 13434828);
  t.Call("Cell", 2, 1).ToObject().Get("Range").ToObject().Let("Text", "two\rparas");
  t.Let("AllowAutoFit", false);
  t.Get("Columns").ToObject().Call("Item", 1).ToObject().Let("PreferredWidth", 36.5);
  t.Call("Cell", 2, 2).ToObject().Call("Delete");
  d.sel.Call("EndKey", 6);
  com::Object pic = d.sel.Get("InlineShapes").ToObject().Call("AddPicture", picture, false, true).ToObject();
  d.sel.Call("Collapse", 0);
  com::Object inl = d.sel.Get("InlineShapes").ToObject().Call("AddPicture", picture, false, true).ToObject();
  com::Object shape = inl.Call("ConvertToShape").ToObject();
  shape.Let("Name", "KZMTickmark_1");
  shape.Get("WrapFormat").ToObject().Let("Type", 3);
  shape.Let("Visible", false);
  com::Object box = d.doc.Get("Shapes").ToObject().Call("AddTextbox", 1, 10, 20, 100, 50).ToObject();
  box.Get("TextFrame").ToObject().Get("TextRange").ToObject().Let("Text", "boxed");
  d.window->View().Let("SeekView", 1);
  d.sel.Call("TypeText", "Header text");
  d.window->View().Let("SeekView", 0);
  d.sel.Call("EndKey", 6);
  d.sel.Call("InsertBreak", 2);
  d.Type("section two");
  d.doc.Get("Sections").ToObject().Call("Item", 2).ToObject().Let("ProtectedForForms", false);
  d.doc.Let("TrackRevisions", true);
  d.Type(" added");
  d.Range(0, 2).Call("Delete");
  d.doc.Let("ShowRevisions", false);
  d.doc.Call("Protect", 2, false, "secret");
}

TEST(WordOdf, SavedAndReadBackIsTheSameModel) {
  testing_support::TempPrefix prefix;
  std::string picture = "C:\\pic.png";
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x08", 24);
  ASSERT_TRUE(win::WriteFileBytes(picture, png));
  WordDoc d;
  Fill(d, picture);
  std::string xml = SaveFlatOdf(d.content());
  auto back = LoadFlatOdf(xml);
  EXPECT_EQ(Dump(*back), Dump(d.content()));
  // The password is kept as a salted hash only.
  EXPECT_EQ(xml.find("secret"), std::string::npos);
  // And a second round changes nothing, whenever it runs.
  EXPECT_EQ(SaveFlatOdf(*back), xml);
  EXPECT_EQ(xml.find("creation-date"), std::string::npos);
  // Objects over the read model work: the variable, the field result, the protection.
  WordDoc r;
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "x");
  ReadDocument(r.content(), *file);
  EXPECT_EQ(r.doc.Get("Variables").ToObject().Call("Item", "client").ToObject().Get("Value").ToString(), "Acme & Sons <Ltd>");
  EXPECT_EQ(r.doc.Get("ProtectionType").ToLong(), 2);
  EXPECT_EQ(ErrorOf([&] { r.doc.Call("Unprotect", "wrong"); }), 5485);
  r.doc.Call("Unprotect", "secret");
  EXPECT_EQ(r.doc.Get("Endnotes").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(r.doc.Get("Shapes").ToObject().Call("Item", "KZMTickmark_1").ToObject().Get("Visible").ToLong(), 0);
  EXPECT_TRUE(r.doc.Get("Bookmarks").ToObject().Call("Exists", "TitleMark").ToBool());
  // The model holds the body once read: the file's tree keeps only its declarations, and the file
  // written from the model is the same.
  WordDoc q;
  auto again = office::DocumentFile::Parse(xml, office::Host::Word, "x");
  ReadDocument(q.content(), *again);
  for (xmlNodePtr n = again->Content()->children; n; n = n->next) {
    const std::string name = n->type == XML_ELEMENT_NODE ? reinterpret_cast<const char*>(n->name) : "";
    EXPECT_TRUE(name != "p" && name != "h" && name != "list" && name != "table" && name != "section") << name;
  }
  WriteDocument(q.content(), *again);
  EXPECT_EQ(Dump(*LoadFlatOdf(again->Serialize())), Dump(d.content()));
}

// Written text is a function of the content alone: a read-write-read round trip is a fixed point
// whatever the clock says between the writes (a file's own creation time is not the content's).
TEST(WordOdf, WritingIsAFixedPointWhateverTheClock) {
  std::string empty = SaveFlatOdf(Content());
  std::size_t meta = empty.find("<office:meta>");
  std::size_t text = empty.find("</office:text>");
  ASSERT_NE(meta, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  std::string dated = empty;
  dated.insert(text, "<kz:word kz:protection=\"-0\"><kz:section kz:protected=\"true\"><kz:story kz:type=\"7\">"
                     "<text:p text:style-name=\"Header\"/></kz:story></kz:section></kz:word>");
  dated.insert(meta + 13, "<meta:creation-date>2026-12-15T13:40:27</meta:creation-date>");
  for (const std::string& input : {empty, dated}) {
    std::string once = SaveFlatOdf(*LoadFlatOdf(input));
    EXPECT_EQ(once.find("creation-date"), std::string::npos);
    EXPECT_EQ(SaveFlatOdf(*LoadFlatOdf(once)), once);
  }
}

// Headers and footers are the sections' master pages, as other programs read them; a file from
// elsewhere with only a "Standard" master page gives the first section its headers.
TEST(WordOdf, HeadersAndFootersAreTheSectionsMasterPages) {
  WordDoc d;
  d.Type("Body");
  com::Object sec = d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject();
  sec.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Primary head");
  sec.Get("Headers").ToObject().Call("Item", 2).ToObject().Let("Exists", true);
  sec.Get("Headers").ToObject().Call("Item", 2).ToObject().Get("Range").ToObject().Let("Text", "First head");
  sec.Get("Footers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Foot");
  d.sel.Call("EndKey", 6);
  d.sel.Call("InsertBreak", 2);
  d.Type("second");
  com::Object footer =
      d.doc.Get("Sections").ToObject().Call("Item", 2).ToObject().Get("Footers").ToObject().Call("Item", 1).ToObject();
  footer.Let("LinkToPrevious", false);
  footer.Get("Range").ToObject().Let("Text", "Foot two");
  // the split gave the second section a first page of its own too: its one page shows the primary ones
  d.doc.Get("Sections").ToObject().Call("Item", 2).ToObject().Get("PageSetup").ToObject().Let("DifferentFirstPageHeaderFooter",
                                                                                            false);
  std::string xml = SaveFlatOdf(d.content());
  for (const char* part : {"<style:master-page style:name=\"Standard\"", "<style:header><text:p text:style-name=\"Header\">Primary head",
                           "<style:header-first><text:p text:style-name=\"Header\">First head",
                           "<style:master-page style:name=\"Kz_Section_2\"", "Foot two</text:p></style:footer>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  EXPECT_EQ(xml.find("kz:story"), std::string::npos);
  auto back = LoadFlatOdf(xml);
  EXPECT_EQ(Dump(*back), Dump(d.content()));
  EXPECT_EQ(back->PrintedPages(false).back(), "Primary head\rsecond\rFoot two\r");  // its header the first's

  std::string empty = SaveFlatOdf(Content());
  std::size_t from = empty.find("<office:master-styles>");
  std::size_t to = empty.find("</office:master-styles>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string foreign = empty.substr(0, from) +
                        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
                        "<style:header><text:p>Their head</text:p></style:header></style:master-page></office:master-styles>" +
                        empty.substr(to + 23);
  std::size_t settings = foreign.find("<kz:word");
  foreign.erase(settings, foreign.find("</kz:word>") + 10 - settings);
  WordDoc r;
  auto file = office::DocumentFile::Parse(foreign, office::Host::Word, "x");
  ReadDocument(r.content(), *file);
  com::Object head = r.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", 1).ToObject();
  EXPECT_EQ("Their head", head.Get("Range").ToObject().Get("Text").ToString());
}

TEST(WordOdf, StylesWithMissingOrLoopingBasesAreCut) {
  std::string xml = SaveFlatOdf(Content());
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "x");
  xmlNodePtr styles = file->GetPart(office::Part::Styles);
  auto add = [&](const char* name, const char* parent) {
    xmlNodePtr s = xmlNewDocNode(file->Doc(), file->Ns(office::ns::kStyle), BAD_CAST "style", nullptr);
    xmlSetNsProp(s, file->Ns(office::ns::kStyle), BAD_CAST "name", BAD_CAST name);
    xmlSetNsProp(s, file->Ns(office::ns::kStyle), BAD_CAST "family", BAD_CAST "paragraph");
    xmlSetNsProp(s, file->Ns(office::ns::kStyle), BAD_CAST "parent-style-name", BAD_CAST parent);
    xmlAddChild(styles, s);
  };
  add("A", "B");
  add("B", "A");
  add("C", "Nowhere");
  Content c;
  ReadDocument(c, *file);
  ASSERT_NE(c.FindStyle("C"), nullptr);
  EXPECT_EQ(c.FindStyle("C")->base, "");
  // The loop is cut once: one of the two keeps its base.
  EXPECT_TRUE(c.FindStyle("A")->base.empty() != c.FindStyle("B")->base.empty());
  EXPECT_NO_THROW(c.EffectiveFont(kMainStory, 0));
}

// A style's font is the family of the file's font face it names (a program numbers the faces of
// one family: "Body1"); a face the file does not declare is its own name.
TEST(WordOdf, AStylesFontIsTheFamilyOfTheFaceItNames) {
  std::string xml = SaveFlatOdf(Content());
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "x");
  xmlNodePtr face = xmlNewDocNode(file->Doc(), file->Ns(office::ns::kStyle), BAD_CAST "font-face", nullptr);
  xmlSetNsProp(face, file->Ns(office::ns::kStyle), BAD_CAST "name", BAD_CAST "Body1");
  xmlSetNsProp(face, file->Ns(office::ns::kSvg), BAD_CAST "font-family", BAD_CAST "'Liberation Serif'");
  xmlAddChild(file->GetPart(office::Part::FontFaceDecls), face);
  xmlNodePtr styles = file->GetPart(office::Part::Styles);
  for (const char* name : {"Body1", "Undeclared"}) {
    xmlNodePtr s = xmlNewDocNode(file->Doc(), file->Ns(office::ns::kStyle), BAD_CAST "style", nullptr);
    xmlSetNsProp(s, file->Ns(office::ns::kStyle), BAD_CAST "name", BAD_CAST(std::string("In ") + name).c_str());
    xmlSetNsProp(s, file->Ns(office::ns::kStyle), BAD_CAST "family", BAD_CAST "paragraph");
    xmlNodePtr t = xmlNewChild(s, file->Ns(office::ns::kStyle), BAD_CAST "text-properties", nullptr);
    xmlSetNsProp(t, file->Ns(office::ns::kStyle), BAD_CAST "font-name", BAD_CAST name);
    xmlAddChild(styles, s);
  }
  Content c;
  ReadDocument(c, *file);
  ASSERT_NE(c.FindStyle("In Body1"), nullptr);
  EXPECT_EQ(c.FindStyle("In Body1")->font.name, "Liberation Serif");
  EXPECT_EQ(c.FindStyle("In Undeclared")->font.name, "Undeclared");
}

TEST(WordOdf, ForeignOrBrokenFilesRaiseTheHostError) {
  struct Case {
    std::string bytes;
    long err;
  } cases[] = {
      {"not xml at all", 5792},
      {"<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"", 5792},
      {"<html><body>x</body></html>", 5792},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { LoadFlatOdf(c.bytes); }), c.err) << c.bytes;
}

TEST(WordOdf, LargeAndHostileFiles) {
  std::string empty = SaveFlatOdf(Content());
  std::size_t at = empty.find("</office:text>");
  ASSERT_NE(at, std::string::npos);
  // 50 MB of an embedded picture: read.
  std::string big = empty;
  std::string data(37'500'000, 'x');
  big.insert(at, "<text:p><draw:frame text:anchor-type=\"as-char\"><draw:image><office:binary-data>" +
                     odfnames_Base64(data) + "</office:binary-data></draw:image></draw:frame></text:p>");
  ASSERT_GT(big.size(), 50u * 1000 * 1000);
  auto c = LoadFlatOdf(big);
  ASSERT_EQ(c->state().pictures.size(), 1u);
  EXPECT_EQ(c->state().pictures.begin()->second.data.size(), data.size());
  // 9 million positions (a document of about 100,000 paragraphs): read.
  {
    std::string long9 = empty;
    std::string spaces;
    for (int i = 0; i < 90; ++i) spaces += "<text:s text:c=\"100000\"/>";
    long9.insert(at, "<text:p>" + spaces + "</text:p>");
    EXPECT_GT(LoadFlatOdf(long9)->Length(kMainStory), 9'000'000);
  }
  // Spaces by count asking for more than a story holds: refused, not a hang.
  std::string flood = empty;
  std::string spaces;
  for (int i = 0; i < 340; ++i) spaces += "<text:s text:c=\"100000\"/>";
  flood.insert(at, "<text:p>" + spaces + "</text:p>");
  EXPECT_EQ(ErrorOf([&] { LoadFlatOdf(flood); }), 5792);
  // Cut in the middle of an element.
  EXPECT_EQ(ErrorOf([&] { LoadFlatOdf(empty.substr(0, at + 5)); }), 5792);
  // 100,000 levels of spans, each behind a processing instruction holding "> </z>", and an
  // element's 100,000 attributes behind one that opens a quote: refused, not a crash or a minute's
  // parse.
  std::string levels;
  for (int i = 0; i < 100000; ++i) levels += "<text:span><?k > </z> ?>";
  levels += "x";
  for (int i = 0; i < 100000; ++i) levels += "</text:span>";
  std::string deep = empty;
  deep.insert(at, "<text:p>" + levels + "</text:p>");
  EXPECT_EQ(ErrorOf([&] { LoadFlatOdf(deep); }), 5792);
  std::string attributes;
  for (int i = 0; i < 100000; ++i) attributes += " k" + std::to_string(i) + "=\"1\"";
  std::string wide = empty;
  wide.insert(at, "<?k > <z ' ?><text:p" + attributes + ">x</text:p>");
  EXPECT_EQ(ErrorOf([&] { LoadFlatOdf(wide); }), 5792);
}

TEST(WordOdf, InsertFileBringsTheOtherDocumentsText) {
  testing_support::TempPrefix prefix;
  WordDoc src;
  src.doc.Get("Styles").ToObject().Call("Add", "Example");
  src.Type("From file\rsecond");
  src.doc.Get("Content").ToObject().Let("Style", "Example");
  src.AddTable(1, 2);
  ASSERT_TRUE(win::WriteFileBytes("C:\\example.doc", SaveFlatOdf(src.content())));
  WordDoc d;
  d.Type("Start ");
  d.sel.Call("InsertFile", "C:\\example.doc");
  EXPECT_EQ(d.Text(), "Start From file\rsecond\rr1c1\r\ar1c2\r\a\r\a\r\r");
  EXPECT_EQ(d.doc.Get("Tables").ToObject().Get("Count").ToLong(), 1);
  EXPECT_NO_THROW(d.doc.Get("Styles").ToObject().Call("Item", "Example"));
  EXPECT_EQ(d.content().UndoCount(), 2u);
}

// Deleting tracked insertions as "Bob": his own goes, Alice's stays as hers and is marked deleted
// by him; accepting removes it, rejecting leaves Alice's insertion. The document is "BOB one ALICE two\rnew\r" with "BOB " Bob's insertion and "ALICE " and
// "\rnew" Alice's.
struct DeletedInsertion {
  const char* what;
  long start, end;  // what Bob deletes
  std::string text, accepted, rejected;
  std::vector<std::string> revisions, afterReject;  // "ins|del author text", in order
};
const DeletedInsertion kDeletedInsertions[] = {
    {"own insertion", 0, 4, "one ALICE two\rnew\r", "one ALICE two\rnew\r", "one two\r",
     {"ins Alice ALICE ", "ins Alice \rnew"}, {}},
    {"other's insertion", 8, 14, "BOB one ALICE two\rnew\r", "BOB one two\rnew\r", "one ALICE two\r",
     {"ins Bob BOB ", "del Bob ALICE ", "ins Alice \rnew"}, {"ins Alice ALICE "}},
    {"across both and plain text", 2, 16, "BOone ALICE two\rnew\r", "BOo\rnew\r", "one ALICE two\r",
     {"ins Bob BO", "del Bob one ", "del Bob ALICE ", "del Bob tw", "ins Alice \rnew"}, {"ins Alice ALICE "}},
    {"other's paragraph", 17, 21, "BOB one ALICE two\rnew\r", "BOB one ALICE two\r", "one two\rnew\r",
     {"ins Bob BOB ", "ins Alice ALICE ", "del Bob \rnew"}, {"ins Alice \rnew"}},
};

// Sets Application.UserName for a scope.
struct AsUser {
  std::string was = UserName();
  explicit AsUser(const std::string& name) { SetUserName(name); }
  ~AsUser() { SetUserName(was); }
};

// The document before Bob deletes; `paragraph`: with Alice's second paragraph.
void AliceAndBob(WordDoc& d, bool paragraph) {
  d.Type("one two");
  d.doc.Let("TrackRevisions", true);
  {
    AsUser alice("Alice");
    d.Range(4, 4).Call("InsertBefore", "ALICE ");
    if (paragraph) d.Range(13, 13).Call("InsertAfter", "\rnew");
  }
  AsUser bob("Bob");
  d.Range(0, 0).Call("InsertBefore", "BOB ");
}

std::vector<std::string> RevisionList(WordDoc& d) {
  std::vector<std::string> out;
  for (auto& v : com::ForEach(d.doc.Get("Revisions").ToObject())) {
    com::Object r = v.ToObject();
    out.push_back(std::string(r.Get("Type").ToLong() == 1 ? "ins " : "del ") + r.Get("Author").ToString() + " " +
                  r.Get("Range").ToObject().Get("Text").ToString());
  }
  return out;
}

void Load(WordDoc& d, const std::string& xml) {
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "x");
  ReadDocument(d.content(), *file);
}

TEST(WordOdf, DeletingAnotherAuthorsInsertionMarksItDeleted) {
  for (const DeletedInsertion& c : kDeletedInsertions) {
    WordDoc d;
    AliceAndBob(d, true);
    AsUser bob("Bob");
    d.Range(c.start, c.end).Call("Delete");
    EXPECT_EQ(d.Text(), c.text) << c.what;
    EXPECT_EQ(RevisionList(d), c.revisions) << c.what;
    const std::string xml = SaveFlatOdf(d.content());
    EXPECT_EQ(Dump(*LoadFlatOdf(xml)), Dump(d.content())) << c.what;
    for (bool accept : {true, false}) {
      WordDoc back;
      Load(back, xml);
      EXPECT_EQ(back.Text(), c.text) << c.what;
      EXPECT_EQ(RevisionList(back), c.revisions) << c.what;
      back.doc.Get("Revisions").ToObject().Call(accept ? "AcceptAll" : "RejectAll");
      EXPECT_EQ(back.Text(), accept ? c.accepted : c.rejected) << c.what << accept;
      EXPECT_EQ(RevisionList(back), accept ? std::vector<std::string>{} : c.afterReject) << c.what << accept;
    }
  }
}

// Each revision of Bob's deletion across his insertion, Alice's and plain text, accepted or
// rejected alone.
TEST(WordOdf, EachRevisionOfADeletedInsertionSettlesAlone) {
  struct Case {
    long item;
    bool accept;
    std::string text;
    std::vector<std::string> revisions;
  } cases[] = {
      {3, true, "BOone two\r", {"ins Bob BO", "del Bob one tw"}},  // Bob's deletions meet
      {3, false, "BOone ALICE two\r", {"ins Bob BO", "del Bob one ", "ins Alice ALICE ", "del Bob tw"}},
      {2, false, "BOone ALICE two\r", {"ins Bob BO", "del Bob ALICE ", "del Bob tw"}},
  };
  for (const Case& c : cases) {
    WordDoc d;
    AliceAndBob(d, false);
    AsUser bob("Bob");
    d.Range(2, 16).Call("Delete");
    d.doc.Get("Revisions").ToObject().Call("Item", c.item).ToObject().Call(c.accept ? "Accept" : "Reject");
    EXPECT_EQ(d.Text(), c.text) << c.item << c.accept;
    EXPECT_EQ(RevisionList(d), c.revisions) << c.item << c.accept;
  }
}

// LibreOffice keeps a deleted insertion as both changes, and the file it saves reads back the same.
TEST(WordOdf, LibreOfficeKeepsADeletedInsertion) {
  KITRA_REQUIRE_LIBREOFFICE();
  auto dir = std::filesystem::temp_directory_path() / ("kitra_word_lo_rev_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "lo");
  WordDoc d;
  AliceAndBob(d, false);
  AsUser bob("Bob");
  d.Range(2, 16).Call("Delete");
  std::ofstream(dir / "doc.fodt") << SaveFlatOdf(d.content());
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((dir / "doc.fodt").string(), "fodt", (dir / "lo").string())) << lo.LastOutput();
  std::ifstream in(dir / "lo" / "doc.fodt");
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WordDoc back;
  Load(back, saved);
  EXPECT_EQ(back.Text(), "BOone ALICE two\r");
  EXPECT_EQ(RevisionList(back), RevisionList(d));
  std::filesystem::remove_all(dir);
}

TEST(WordOdf, LibreOfficeReadsTheFile) {
  KITRA_REQUIRE_LIBREOFFICE();
  WordDoc d;
  d.Type("Findable words here");
  d.AddTable(1, 2);
  auto dir = std::filesystem::temp_directory_path() / ("kitra_word_lo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "doc.fodt") << SaveFlatOdf(d.content());
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((dir / "doc.fodt").string(), "txt:Text", dir.string())) << lo.LastOutput();
  std::ifstream in(dir / "doc.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Findable words here"), std::string::npos);
  EXPECT_NE(text.find("r1c2"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace office::word::testing

namespace office::word::testing {
namespace {

// Text and a document variable holding each character XML 1.0 cannot carry
// (every control character, U+FFFE, U+FFFF, lone surrogates as their UTF-8 forms) between "a"
// and "b": the saved document is well-formed XML, each such character written as ODF has it (a
// tab, a line break) or left out, and LibreOffice loads the file with the text around them.
TEST(WordOdf, CharactersXmlCannotCarryAreLeftOutAndLibreOfficeLoadsTheFile) {
  KITRA_REQUIRE_LIBREOFFICE();
  std::vector<std::string> bad;
  for (int cp = 0; cp < 0x20; ++cp)
    if (cp != '\r') bad.push_back(std::string(1, static_cast<char>(cp)));
  for (const char* s : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xED\xA0\x80", "\xED\xBF\xBF"}) bad.push_back(s);
  WordDoc d;
  std::string all;
  for (std::size_t i = 0; i < bad.size(); ++i) {
    if (i) d.sel.Call("TypeParagraph");
    d.Type("a" + bad[i] + "b");
    all += bad[i];
  }
  d.doc.Get("Variables").ToObject().Call("Add", "all", "v" + all + "w");
  const std::string xml = SaveFlatOdf(d.content());
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.fodt", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  ASSERT_TRUE(doc) << "the saved document is not well-formed XML";
  xmlFreeDoc(doc);
  // read back, the text is the document's but for characters left out (a byte that is not UTF-8
  // as U+FFFD)
  WordDoc back;
  Load(back, xml);
  const std::string was = d.Text(), now = back.Text();
  std::size_t i = 0, j = 0;
  while (i < was.size()) {
    if (j < now.size() && was[i] == now[j]) {
      ++i, ++j;
    } else if (was.compare(i, 3, "\xEF\xBF\xBE") == 0 || was.compare(i, 3, "\xEF\xBF\xBF") == 0) {
      i += 3;
    } else if (static_cast<unsigned char>(was[i]) == 0xED && now.compare(j, 9, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") == 0) {
      i += 3, j += 9;
    } else if (static_cast<unsigned char>(was[i]) < 0x20) {
      ++i;
    } else {
      break;
    }
  }
  EXPECT_TRUE(i == was.size() && j == now.size()) << ::testing::PrintToString(was) << "\nread back as\n"
                                                  << ::testing::PrintToString(now);
  auto dir = std::filesystem::temp_directory_path() / ("kitra_word_lo_chars_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "doc.fodt", std::ios::binary) << xml;
  testing_support::LibreOffice lo;
  ASSERT_TRUE(lo.Convert((dir / "doc.fodt").string(), "txt:Text", dir.string())) << lo.LastOutput();
  std::ifstream in(dir / "doc.txt");
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long paragraphs = 0;
  for (std::size_t p = shown.find("ab"); p != std::string::npos; p = shown.find("ab", p + 1)) ++paragraphs;
  EXPECT_GE(paragraphs, 20) << shown;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace office::word::testing
