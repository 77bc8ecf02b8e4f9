#include "office/document_file.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "office/xml_stream.h"
#include "testing/temp_prefix.h"
#include "win/files.h"
#include "win/locks.h"

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::Host;
using office::PropertyType;
namespace builtin = office::builtin;

TEST(DocumentFile, NewSavedAndLoadedKeepsKindPropertiesTemplateAndVariables) {
  testing_support::TempPrefix prefix;
  struct Case {
    DocumentKind kind;
    Host host;
    const char* path;
  } cases[] = {
      {DocumentKind::Text, Host::Word, "C:\\Letter.doc"},
      {DocumentKind::TextTemplate, Host::Word, "C:\\Letter.dot"},
      {DocumentKind::Spreadsheet, Host::Excel, "C:\\Book.xls"},
      {DocumentKind::SpreadsheetTemplate, Host::Excel, "C:\\Book.xlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto f = DocumentFile::New(c.kind);
    auto& m = f->meta();
    m.SetBuiltIn(builtin::Title, "Engagement letter");
    m.SetBuiltIn(builtin::Author, "Ann");
    m.SetBuiltIn(builtin::Category, "Letters");
    m.SetBuiltIn(builtin::Words, 42);
    m.SetTemplatePath("C:\\Program Files\\KZM\\Templates\\Letter 2004.dot");
    m.SetCustom("KZM_Product_Code", PropertyType::String, "TOVN");
    m.SetCustom("Count", PropertyType::Number, 7);
    m.SetCustom("Rate", PropertyType::Float, 7.0);
    m.SetCustom("Flag", PropertyType::Boolean, true);
    m.SetCustom("When", PropertyType::Date, com::Date::FromParts(2004, 5, 1, 10, 20, 30));
    m.SetVariable("firm", "  ");
    m.SetVariable("ltrdate", "January 1, 1900");
    f->Save(c.path);

    auto g = DocumentFile::Load(c.path, c.host);
    EXPECT_EQ(g->kind(), c.kind);
    const auto& n = g->meta();
    EXPECT_EQ(n.BuiltIn(builtin::Title), com::Variant("Engagement letter"));
    EXPECT_EQ(n.BuiltIn(builtin::Author), com::Variant("Ann"));
    EXPECT_EQ(n.BuiltIn(builtin::Category), com::Variant("Letters"));
    EXPECT_EQ(n.BuiltIn(builtin::Words), com::Variant::Long(42));
    EXPECT_EQ(n.BuiltIn(builtin::Template), com::Variant("Letter 2004.dot"));
    EXPECT_EQ(n.templatePath(), "C:\\Program Files\\KZM\\Templates\\Letter 2004.dot");
    ASSERT_EQ(n.custom().size(), 5u);
    EXPECT_EQ(n.FindCustom("kzm_product_code")->value, com::Variant("TOVN"));
    EXPECT_EQ(n.FindCustom("Count")->value, com::Variant::Long(7));
    EXPECT_EQ(n.FindCustom("Count")->type, PropertyType::Number);
    EXPECT_EQ(n.FindCustom("Rate")->value, com::Variant(7.0));
    EXPECT_EQ(n.FindCustom("Rate")->type, PropertyType::Float);
    EXPECT_EQ(n.FindCustom("Flag")->value, com::Variant(true));
    EXPECT_EQ(n.FindCustom("When")->value, com::Variant(com::Date::FromParts(2004, 5, 1, 10, 20, 30)));
    EXPECT_EQ(n.GetVariable("FIRM"), std::optional<std::string>("  "));
    EXPECT_EQ(n.GetVariable("ltrdate"), std::optional<std::string>("January 1, 1900"));
    // Saved again, the bytes are the same.
    EXPECT_EQ(g->Serialize(), f->Serialize());
  }
}

}  // namespace

namespace {

// A text document as another writer makes it: settings, styles, declarations, meta it does not know.
const char* kForeignText = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text-template">
 <office:meta>
  <meta:creation-date>2004-03-01T09:30:00.123456789</meta:creation-date>
  <dc:title>Audit Program</dc:title>
  <meta:keyword>audit</meta:keyword>
  <meta:keyword>program</meta:keyword>
  <dc:language>en-US</dc:language>
  <meta:editing-cycles>12</meta:editing-cycles>
  <meta:editing-duration>PT2H5M30S</meta:editing-duration>
  <meta:template xlink:type="simple" xlink:actuate="onRequest" xlink:href="../Templates/Base%20Letter.ott" xlink:title="Base Letter"/>
  <meta:document-statistic meta:table-count="1" meta:page-count="3" meta:word-count="250"/>
  <meta:user-defined meta:name="KZM_Product_Code">TOVN</meta:user-defined>
  <meta:user-defined meta:name="Reviewed" meta:value-type="boolean">false</meta:user-defined>
  <meta:user-defined meta:name="Hours" meta:value-type="float">1.25</meta:user-defined>
  <meta:user-defined meta:name="Spent" meta:value-type="time">PT1H</meta:user-defined>
  <meta:user-defined meta:name="Broken" meta:value-type="date">not a date</meta:user-defined>
  <meta:user-defined meta:name="kzm_product_code">second</meta:user-defined>
 </office:meta>
 <office:settings>
  <config:config-item-set config:name="ooo:view-settings">
   <config:config-item config:name="ViewAreaTop" config:type="long">0</config:config-item>
  </config:config-item-set>
 </office:settings>
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph" loext:x="1"/>
  <style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"/>
 </office:styles>
 <office:automatic-styles/>
 <office:body>
  <office:text>
   <text:sequence-decls>
    <text:sequence-decl text:display-outline-level="0" text:name="Table"/>
   </text:sequence-decls>
   <text:user-field-decls>
    <text:user-field-decl office:value-type="string" office:string-value="Kitra &amp; Co" text:name="firm"/>
    <text:user-field-decl office:value-type="float" office:value="3" text:name="count"/>
   </text:user-field-decls>
   <text:p text:style-name="Body">Dear <text:user-field-get text:name="firm">Kitra &amp; Co</text:user-field-get>,<text:s text:c="2"/>x</text:p>
  </office:text>
 </office:body>
</office:document>
)";

std::vector<std::string> ChildNames(xmlNodePtr parent) {
  std::vector<std::string> names;
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(c->name));
  }
  return names;
}

TEST(DocumentFile, AnotherWritersFileKeepsWhatItHoldsThroughLoadAndSave) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::WriteFileBytes("C:\\Audit Program.dot", kForeignText));
  auto f = DocumentFile::Load("C:\\Audit Program.dot", Host::Word);
  EXPECT_EQ(f->kind(), DocumentKind::TextTemplate);
  const auto& m = f->meta();
  EXPECT_EQ(m.BuiltIn(builtin::Title), com::Variant("Audit Program"));
  EXPECT_EQ(m.BuiltIn(builtin::Keywords), com::Variant("audit program"));
  EXPECT_EQ(m.BuiltIn(builtin::TimeCreated), com::Variant(com::Date::FromParts(2004, 3, 1, 9, 30, 0)));
  EXPECT_EQ(m.BuiltIn(builtin::Revision), com::Variant("12"));
  EXPECT_EQ(m.BuiltIn(builtin::TotalEditingTime), com::Variant::Long(125));
  EXPECT_EQ(m.BuiltIn(builtin::Pages), com::Variant::Long(3));
  EXPECT_EQ(m.BuiltIn(builtin::Template), com::Variant("Base Letter.ott"));
  EXPECT_EQ(m.templatePath(), "../Templates/Base Letter.ott");
  // Custom ones: typed; an unknown type or a bad value kept as text; a repeated name dropped.
  ASSERT_EQ(m.custom().size(), 5u);
  EXPECT_EQ(m.FindCustom("Reviewed")->value, com::Variant(false));
  EXPECT_EQ(m.FindCustom("Hours")->value, com::Variant(1.25));
  EXPECT_EQ(m.FindCustom("Spent")->value, com::Variant("PT1H"));
  EXPECT_EQ(m.FindCustom("Broken")->value, com::Variant("not a date"));
  EXPECT_EQ(m.FindCustom("KZM_PRODUCT_CODE")->value, com::Variant("TOVN"));
  EXPECT_EQ(m.GetVariable("firm"), std::optional<std::string>("Kitra & Co"));
  EXPECT_EQ(m.GetVariable("count"), std::optional<std::string>("3"));
  // The declarations left the content; the rest of the tree is as it was.
  EXPECT_EQ(ChildNames(f->Content()), (std::vector<std::string>{"sequence-decls", "p"}));
  EXPECT_EQ(ChildNames(f->GetPart(office::Part::Styles)), (std::vector<std::string>{"style", "style"}));

  f->Save("C:\\Copy.dot");
  auto g = DocumentFile::Load("C:\\Copy.dot", Host::Word);
  std::string saved = g->Serialize();
  // Saved once, the file is stable: loading and saving again gives the same bytes.
  EXPECT_EQ(DocumentFile::Parse(saved, Host::Word, "x")->Serialize(), saved);
  EXPECT_EQ(g->meta().custom().size(), 5u);
  EXPECT_EQ(g->meta().BuiltIn(builtin::TotalEditingTime), com::Variant::Long(125));
  EXPECT_EQ(g->meta().templatePath(), "../Templates/Base Letter.ott");
  EXPECT_NE(saved.find("<dc:language>en-US</dc:language>"), std::string::npos);
  EXPECT_NE(saved.find("config:name=\"ViewAreaTop\""), std::string::npos);
  EXPECT_NE(saved.find("loext:x=\"1\""), std::string::npos);
  EXPECT_NE(saved.find("<text:s text:c=\"2\"/>x</text:p>"), std::string::npos);
  // The variables come back after the sequence declarations, where ODF puts them.
  EXPECT_LT(saved.find("</text:sequence-decls>"), saved.find("<text:user-field-decls>"));
  EXPECT_LT(saved.find("</text:user-field-decls>"), saved.find("<text:p "));
}

TEST(DocumentFile, PartsAreMadeInTheirPlaceAndReplacedWithAdoptedNodes) {
  auto f = DocumentFile::New(DocumentKind::Text);
  f->GetPart(office::Part::Settings);
  f->GetPart(office::Part::Scripts);
  EXPECT_EQ(ChildNames(f->Root()), (std::vector<std::string>{"meta", "settings", "scripts", "font-face-decls", "styles",
                                                             "automatic-styles", "master-styles", "body"}));
  // A model's content built in a document of its own, with a variable declaration in it.
  auto other = DocumentFile::Parse(kForeignText, Host::Word, "other");
  xmlNodePtr content = xmlCopyNode(other->Content(), 1);
  xmlNsPtr textNs = other->Ns(office::ns::kText);
  xmlNodePtr decls = xmlNewChild(content, textNs, reinterpret_cast<const xmlChar*>("user-field-decls"), nullptr);
  xmlNodePtr decl = xmlNewChild(decls, textNs, reinterpret_cast<const xmlChar*>("user-field-decl"), nullptr);
  xmlSetNsProp(decl, textNs, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>("client"));
  f->ReplaceContent(content);
  other.reset();  // adopted: nothing of the node refers to its first document
  EXPECT_EQ(f->Content(), content);
  EXPECT_EQ(content->doc, f->Doc());
  EXPECT_EQ(f->meta().GetVariable("client"), std::optional<std::string>(""));
  EXPECT_EQ(ChildNames(f->Content()), (std::vector<std::string>{"sequence-decls", "p"}));
  auto g = DocumentFile::Parse(f->Serialize(), Host::Word, "x");
  EXPECT_EQ(ChildNames(g->Content()), (std::vector<std::string>{"sequence-decls", "p"}));
  EXPECT_TRUE(g->meta().GetVariable("CLIENT").has_value());
  // Elements of the wrong name are refused and the part stays.
  xmlNodePtr wrong = xmlNewDocNode(f->Doc(), f->Ns(office::ns::kOffice), reinterpret_cast<const xmlChar*>("spreadsheet"), nullptr);
  EXPECT_THROW(f->ReplaceContent(wrong), std::invalid_argument);
  EXPECT_THROW(f->ReplacePart(office::Part::Styles, wrong), std::invalid_argument);
  xmlFreeNode(wrong);
  xmlNodePtr styles = xmlNewDocNode(f->Doc(), f->Ns(office::ns::kOffice), reinterpret_cast<const xmlChar*>("styles"), nullptr);
  f->ReplacePart(office::Part::Styles, styles);
  EXPECT_EQ(f->GetPart(office::Part::Styles), styles);
}

TEST(DocumentFile, CloneAndKindChanges) {
  auto t = DocumentFile::New(DocumentKind::SpreadsheetTemplate);
  t->meta().SetCustom("KZM_Product_Code", PropertyType::String, "VRAX");
  auto d = t->Clone();
  d->SetKind(office::AsTemplate(d->kind(), false));
  d->meta().SetCustom("KZM_Product_Code", PropertyType::String, "BASE");
  xmlAddChild(d->Content(), xmlNewDocNode(d->Doc(), d->Ns(office::ns::kTable), reinterpret_cast<const xmlChar*>("table"), nullptr));
  EXPECT_EQ(t->meta().FindCustom("KZM_Product_Code")->value, com::Variant("VRAX"));
  EXPECT_EQ(ChildNames(t->Content()).size(), 1u);
  EXPECT_EQ(ChildNames(d->Content()).size(), 2u);
  EXPECT_EQ(d->kind(), DocumentKind::Spreadsheet);
  EXPECT_NE(d->Serialize().find("office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\""), std::string::npos);
  EXPECT_EQ(d->Serialize().find("kz:template"), std::string::npos);
  // A template keeps the document mimetype, which LibreOffice opens, and says it is a template.
  std::string templ = t->Serialize();
  EXPECT_NE(templ.find("office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\""), std::string::npos);
  EXPECT_NE(templ.find("kz:template=\"true\""), std::string::npos);
  EXPECT_THROW(d->SetKind(DocumentKind::Text), std::invalid_argument);
}

TEST(DocumentFile, ASaveReplacesTheFileWholeForEveryReader) {
  testing_support::TempPrefix prefix;
  auto small = DocumentFile::New(DocumentKind::Text);
  auto large = DocumentFile::New(DocumentKind::Text);
  for (int i = 0; i < 20000; ++i) {
    xmlNewTextChild(large->Content(), large->Ns(office::ns::kText), reinterpret_cast<const xmlChar*>("p"),
                    reinterpret_cast<const xmlChar*>("A paragraph of the engagement letter."));
  }
  const std::string a = small->Serialize(), b = large->Serialize();
  small->Save("C:\\Letter.doc");
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    std::string bytes;
    while (!done) {
      if (!win::ReadFileBytes("C:\\Letter.doc", &bytes) || (bytes != a && bytes != b)) ++torn;
      ++reads;
    }
  });
  for (int i = 0; i < 40; ++i) (i % 2 ? small : large)->Save("c:\\LETTER.DOC");
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // The other case of the name is the same file.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(prefix.host("C:\\"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Letter.doc"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "LETTER.DOC"), 0);
}

}  // namespace

namespace {

TEST(DocumentFile, NewFromTemplateTakesItsContentAndPropertiesAndAttachesToIt) {
  auto templ = DocumentFile::New(DocumentKind::TextTemplate);
  auto& m = templ->meta();
  m.SetBuiltIn(builtin::Title, "Engagement Letter");
  m.SetBuiltIn(builtin::LastAuthor, "Publisher");
  m.SetBuiltIn(builtin::Revision, "9");
  m.SetBuiltIn(builtin::TimeLastSaved, com::Variant(com::Date::FromParts(2003, 1, 2)));
  m.SetBuiltIn(builtin::TimeCreated, com::Variant(com::Date::FromParts(2003, 1, 1)));
  m.SetCustom("KZM_Product_Code", PropertyType::String, "TOVN");
  m.SetVariable("firm", "x");
  m.SetTemplatePath("C:\\users\\me\\Templates\\Normal.dot");
  xmlNewTextChild(templ->Content(), templ->Ns(office::ns::kText), reinterpret_cast<const xmlChar*>("p"),
                  reinterpret_cast<const xmlChar*>("Dear client"));

  auto doc = DocumentFile::NewFromTemplate(*templ, "C:\\Program Files\\KZM\\Letters\\Engagement.dot");
  EXPECT_EQ(doc->kind(), DocumentKind::Text);
  const auto& n = doc->meta();
  EXPECT_EQ(n.BuiltIn(builtin::Template), com::Variant("Engagement.dot"));
  EXPECT_EQ(n.BuiltIn(builtin::Title), com::Variant("Engagement Letter"));
  EXPECT_EQ(n.FindCustom("KZM_Product_Code")->value, com::Variant("TOVN"));
  EXPECT_EQ(n.GetVariable("firm"), std::optional<std::string>("x"));
  for (int index : {builtin::LastAuthor, builtin::Revision, builtin::TimeLastSaved}) {
    EXPECT_TRUE(n.BuiltIn(index).IsEmpty()) << index;
  }
  EXPECT_GT(n.BuiltIn(builtin::TimeCreated).ToDate().serial, com::Date::FromParts(2020, 1, 1).serial);
  EXPECT_NE(doc->Serialize().find("Dear client"), std::string::npos);
  // The template itself is untouched.
  EXPECT_EQ(templ->kind(), DocumentKind::TextTemplate);
  EXPECT_EQ(m.BuiltIn(builtin::Template), com::Variant("Normal.dot"));
}

}  // namespace

namespace {

TEST(DocumentFile, TextsXmlCannotHoldAreDroppedSoTheSavedFileLoads) {
  struct Case {
    std::string given, saved;
  } cases[] = {
      {"a\x01" "b\x07" "c", "abc"},
      {std::string("nul\0here", 8), "nulhere"},
      {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
      {"bad \xFF\xC3 utf-8", "bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8"},
      {"\xEF\xBF\xBF" "end", "end"},
      {"caf\xC3\xA9 \xF0\x9F\x93\x84", "caf\xC3\xA9 \xF0\x9F\x93\x84"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    for (DocumentKind kind : {DocumentKind::Text, DocumentKind::Spreadsheet}) {
      auto f = DocumentFile::New(kind);
      f->meta().SetBuiltIn(builtin::Title, c.given);
      f->meta().SetCustom(c.given, PropertyType::String, c.given);
      f->meta().SetVariable("v", c.given);
      f->meta().SetTemplatePath("C:\\T\\" + c.given);
      auto g = DocumentFile::Parse(f->Serialize(), office::HostOf(kind), "saved");
      EXPECT_EQ(g->meta().BuiltIn(builtin::Title), com::Variant(c.saved));
      ASSERT_EQ(g->meta().custom().size(), 1u);
      EXPECT_EQ(g->meta().custom()[0]->name, c.saved);
      EXPECT_EQ(g->meta().custom()[0]->value, com::Variant(c.saved));
      EXPECT_EQ(g->meta().GetVariable("v"), std::optional<std::string>(c.saved));
      // The link is escaped in its URL: it keeps every byte.
      EXPECT_EQ(g->meta().templatePath(), "C:\\T\\" + c.given);
    }
  }
  // A template link whose escapes decode to such characters (its title is the name as XML holds it).
  std::string linked = office::DocumentFile::New(DocumentKind::Text)->Serialize();
  linked.replace(linked.find("<office:meta>"), 13,
                 "<office:meta><meta:template xlink:href=\"file:///C:/T/a%01b%FF.dot\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>");
  auto h = DocumentFile::Parse(linked, Host::Word, "linked");
  EXPECT_EQ(DocumentFile::Parse(h->Serialize(), Host::Word, "x")->meta().templatePath(), std::string("C:\\T\\a\x01" "b\xFF.dot"));
  EXPECT_NE(h->Serialize().find("xlink:title=\"ab\xEF\xBF\xBD.dot\""), std::string::npos);
}

}  // namespace

namespace {

// A document's save is a whole-file save: the file keeps its mode and group, and another handle that
// writes the file, or has locked its bytes, refuses the save and leaves the file as it was; the
// saver's own handle on the file does not count.
TEST(DocumentFile, ASaveKeepsTheFilesGroupAndMeetsOtherHandlesAsWholeFileSavesDo) {
  testing_support::TempPrefix prefix;
  const char* const path = "C:\\Letter.doc";
  auto doc = DocumentFile::New(DocumentKind::Text);
  doc->Save(path);
  const std::string host = prefix.host(path);
  // a group of the firm's, not the saver's own
  gid_t group = getegid();
  if (geteuid() == 0) {
    group = 65534;
  } else {
    gid_t groups[64];
    const int n = getgroups(64, groups);
    for (int i = 0; i < n; ++i)
      if (groups[i] != getegid()) group = groups[i];
  }
  if (group == getegid()) GTEST_SKIP() << "this account has no second group to give the file";
  ASSERT_EQ(chown(host.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod(host.c_str(), 0660), 0);
  doc->Save(path);
  struct stat st {};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  std::string before;
  ASSERT_TRUE(win::ReadFileBytes(path, &before));
  doc->meta().SetBuiltIn(office::builtin::Title, "Changed");
  const struct {
    const char* what;
    win::DWORD access;
    bool lock;
  } holds[] = {
      {"a writer sharing everything", win::GENERIC_READ | win::GENERIC_WRITE, false},
      {"a reader that locked the first bytes", win::GENERIC_READ, true},
  };
  for (const auto& h : holds) {
    SCOPED_TRACE(h.what);
    win::HANDLE other = win::CreateFile(
        path, h.access, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE, win::OPEN_EXISTING);
    ASSERT_NE(other, win::INVALID_HANDLE_VALUE);
    if (h.lock) {
      ASSERT_TRUE(win::LockFile(other, 0, 0, 16, 0));
    }
    EXPECT_THROW(doc->Save(path), office::FileError);
    std::ifstream now(host, std::ios::binary);  // past the lock: what the file holds
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(now), {}) == before);
    win::CloseHandle(other);
  }
  // the saver's own hold, for reading and writing and sharing reading only, as a host holds its document
  win::HANDLE own = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  ASSERT_NE(own, win::INVALID_HANDLE_VALUE);
  win::HANDLE fresh = doc->SaveHeld(path, own);
  EXPECT_NE(fresh, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(own);
  win::CloseHandle(fresh);
  std::string after;
  ASSERT_TRUE(win::ReadFileBytes(path, &after));
  EXPECT_NE(after.find("Changed"), std::string::npos);
}

}  // namespace

// A file whose content comes from a writer has the bytes of the same content held in the tree:
// declaration, parts before and after, prefixes from the root, escapes of text and attributes,
// characters beyond ASCII, empty elements, kept XML; a refusing sink fails the write.
namespace spliced {

const char* kSheetFile = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<!-- written by hand -->
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles><style:style xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" style:name="Caf&#233;" style:display-name="a&quot;b&#9;c"/></office:styles>
 <office:body><office:spreadsheet><t:table t:name="old"/></office:spreadsheet></office:body>
 <office:after x="&lt;&amp;&gt;"/>
</office:document>
<?after-root data?>
)";

constexpr const char* kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kLoExt = "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0";
const std::string kOdd = "a<b>&c\"d'e\tf\ng\rh \xC3\xA9 \xE2\x82\xAC";
const std::string kKept =
    "<text:p xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:x=\"urn:x\" x:y=\"\xC3\xA9\">kept <text:s/>&amp; more</text:p>";

// The same content built as a tree in the file.
void BuildTree(DocumentFile& f, int rows) {
  xmlNodePtr content = xmlNewDocNode(f.Doc(), f.Ns(office::ns::kOffice), BAD_CAST "spreadsheet", nullptr);
  f.ReplaceContent(content);
  xmlNsPtr loext = xmlNewNs(f.Root(), BAD_CAST kLoExt, BAD_CAST "loext");
  xmlNodePtr table = xmlNewChild(content, f.Ns(kTable), BAD_CAST "table", nullptr);
  xmlSetNsProp(table, f.Ns(kTable), BAD_CAST "name", BAD_CAST kOdd.c_str());
  xmlSetNsProp(table, loext, BAD_CAST "x", BAD_CAST "1");
  xmlSetProp(table, BAD_CAST "plain", BAD_CAST "2");
  xmlSetNsProp(table, f.Ns(kTable), BAD_CAST "name", BAD_CAST "again");
  for (int r = 0; r < rows; ++r) {
    xmlNodePtr row = xmlNewChild(table, f.Ns(kTable), BAD_CAST "table-row", nullptr);
    xmlNodePtr p =
        xmlNewChild(xmlNewChild(row, f.Ns(kTable), BAD_CAST "table-cell", nullptr), f.Ns(kText), BAD_CAST "p", nullptr);
    xmlNodeAddContent(p, BAD_CAST kOdd.c_str());
    xmlNewChild(row, f.Ns(kTable), BAD_CAST "table-cell", nullptr);
  }
  xmlNodePtr list = nullptr;
  ASSERT_EQ(xmlParseInNodeContext(table, kKept.data(), static_cast<int>(kKept.size()), 0, &list), XML_ERR_OK);
  list->parent = nullptr;
  xmlAddChild(table, list);
  xmlDOMWrapReconcileNamespaces(nullptr, list, 1);
}

class Writer : public office::ContentWriter {
 public:
  explicit Writer(int rows) : rows_(rows) {}
  void Prepare(DocumentFile& f) override { xmlNewNs(f.Root(), BAD_CAST kLoExt, BAD_CAST "loext"); }
  void Write(office::XmlStream& out) override {
    out.Start(office::ns::kOffice, "spreadsheet");
    out.Start(kTable, "table");
    out.Attr(kTable, "name", kOdd);
    out.Attr(kLoExt, "x", "1");
    out.Attr(nullptr, "plain", "2");
    out.Attr(kTable, "name", "again");
    for (int r = 0; r < rows_; ++r) {
      out.Start(kTable, "table-row");
      out.Start(kTable, "table-cell");
      out.Start(kText, "p");
      out.Text(kOdd);
      out.End();
      out.End();
      out.Start(kTable, "table-cell");
      out.Text("");
      out.End();
      out.End();
    }
    out.Xml(kKept);
    out.Xml("<broken");
    out.End();
    out.End();
  }

 private:
  int rows_;
};

}  // namespace spliced

TEST(DocumentFile, AContentWriterGivesTheBytesOfTheSameContentInTheTree) {
  for (int rows : {1, 3000}) {
    SCOPED_TRACE(rows);
    auto tree = DocumentFile::Parse(spliced::kSheetFile, Host::Excel, "a.xls");
    spliced::BuildTree(*tree, rows);
    auto streamed = DocumentFile::Parse(spliced::kSheetFile, Host::Excel, "a.xls");
    streamed->SetContentWriter(std::make_shared<spliced::Writer>(rows));
    const std::string want = tree->Serialize();
    std::size_t pieces = 0;
    std::string got;
    EXPECT_TRUE(streamed->WriteTo([&](std::string_view piece) {
      ++pieces;
      got.append(piece);
      return true;
    }));
    EXPECT_EQ(got, want);
    // the text goes out in pieces as it is made
    if (rows > 1) {
      EXPECT_GT(pieces, 3u);
    }
    EXPECT_NE(want.find("standalone=\"yes\"?>\n<!-- written by hand -->"), std::string::npos);
    EXPECT_NE(want.find("t:name=\"again\" loext:x=\"1\" plain=\"2\""), std::string::npos);
    // a refusing sink stops the write
    if (rows > 1) {
      std::size_t calls = 0;
      EXPECT_FALSE(streamed->WriteTo([&](std::string_view) { return ++calls < 2; }));
      EXPECT_EQ(calls, 2u);
    }
  }
}
