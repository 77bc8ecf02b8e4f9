// The flat OpenDocument file in memory: new, parse, parts, serialize.
#include "office/document_file.h"

#include <libxml/parser.h>

#include <climits>
#include <exception>
#include <mutex>
#include <cstring>
#include <stdexcept>

#include "odf_xml.h"
#include "office/xml_stream.h"
#include "vb/datetime.h"

namespace office {

using odfxml::Is;
using odfxml::X;

namespace {

struct KindInfo {
  DocumentKind kind;
  const char* mime;
};
constexpr KindInfo kKinds[] = {
    {DocumentKind::Text, "application/vnd.oasis.opendocument.text"},
    {DocumentKind::TextTemplate, "application/vnd.oasis.opendocument.text-template"},
    {DocumentKind::Spreadsheet, "application/vnd.oasis.opendocument.spreadsheet"},
    {DocumentKind::SpreadsheetTemplate, "application/vnd.oasis.opendocument.spreadsheet-template"},
};

// The root's children in file order; the meta first.
constexpr const char* kPartOrder[] = {"meta",   "settings",         "scripts",       "font-face-decls",
                                      "styles", "automatic-styles", "master-styles", "body"};

int OrderOf(const char* local) {
  for (int i = 0; i < static_cast<int>(std::size(kPartOrder)); ++i) {
    if (std::strcmp(kPartOrder[i], local) == 0) return i;
  }
  return -1;
}

const char* ContentName(DocumentKind kind) { return HostOf(kind) == Host::Word ? "text" : "spreadsheet"; }

// The element child of root with that office: name, or null.
xmlNodePtr OfficeChild(xmlNodePtr root, const char* local) { return odfxml::Child(root, ns::kOffice, local); }

// Finds or makes office:<local> under the root at its place in the order.
xmlNodePtr EnsurePart(xmlDocPtr doc, const char* local) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (xmlNodePtr p = OfficeChild(root, local)) return p;
  int want = OrderOf(local);
  xmlNodePtr e = odfxml::NewElement(doc, ns::kOffice, local);
  for (xmlNodePtr c = root->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || !c->ns || !xmlStrEqual(c->ns->href, X(ns::kOffice))) continue;
    int at = OrderOf(reinterpret_cast<const char*>(c->name));
    if (at > want) return xmlAddPrevSibling(c, e);
  }
  return xmlAddChild(root, e);
}

// libxml2's global state, set up once before any thread uses it.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// A template is written with its document mimetype and kz:template="true": LibreOffice has no
// single-file template form and would open the template mimetypes as plain text.
void WriteKind(xmlDocPtr doc, DocumentKind kind) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  odfxml::SetAttr(doc, root, ns::kOffice, "mimetype", MimeTypeOf(AsTemplate(kind, false)));
  if (IsTemplate(kind)) {
    odfxml::SetAttr(doc, root, ns::kKitra, "template", "true");
  } else if (xmlAttrPtr a = xmlHasNsProp(root, X("template"), X(ns::kKitra))) {
    xmlRemoveProp(a);
  }
}

// Removes the nodes added for a serialization when it ends.
struct Added {
  std::vector<xmlNodePtr> nodes;
  ~Added() {
    for (xmlNodePtr n : nodes) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
  }
};

// The document's encoding is UTF-8 for the time of a write, as the serializer sets it: attribute
// values keep their characters (not character references).
struct EncodingForWrite {
  xmlDocPtr doc;
  const xmlChar* old;
  explicit EncodingForWrite(xmlDocPtr d) : doc(d), old(d->encoding) { d->encoding = X("UTF-8"); }
  ~EncodingForWrite() { doc->encoding = old; }
};

// The subtree of node as the serializer writes it, the content element from the writer.
void WriteAround(XmlStream& out, xmlNodePtr node, xmlNodePtr content, ContentWriter& writer) {
  if (node == content) {
    writer.Write(out);
    return;
  }
  bool holds = false;
  for (xmlNodePtr p = content->parent; p && !holds; p = p->parent) holds = p == node;
  if (!holds) {
    out.Node(node);
    return;
  }
  out.StartTag(node);
  for (xmlNodePtr c = node->children; c && out.ok(); c = c->next) WriteAround(out, c, content, writer);
  out.EndTag(node);
}

}  // namespace

const char* MimeTypeOf(DocumentKind kind) {
  for (const auto& k : kKinds) {
    if (k.kind == kind) return k.mime;
  }
  return kKinds[0].mime;
}

Host HostOf(DocumentKind kind) {
  return kind == DocumentKind::Text || kind == DocumentKind::TextTemplate ? Host::Word : Host::Excel;
}

bool IsTemplate(DocumentKind kind) {
  return kind == DocumentKind::TextTemplate || kind == DocumentKind::SpreadsheetTemplate;
}

DocumentKind AsTemplate(DocumentKind kind, bool templ) {
  if (HostOf(kind) == Host::Word) return templ ? DocumentKind::TextTemplate : DocumentKind::Text;
  return templ ? DocumentKind::SpreadsheetTemplate : DocumentKind::Spreadsheet;
}

std::string XmlSafeText(std::string_view text) { return odfxml::XmlText(text); }

const char* PartName(Part part) {
  switch (part) {
    case Part::Settings: return "settings";
    case Part::Scripts: return "scripts";
    case Part::FontFaceDecls: return "font-face-decls";
    case Part::Styles: return "styles";
    case Part::AutomaticStyles: return "automatic-styles";
    case Part::MasterStyles: return "master-styles";
    case Part::Body: return "body";
  }
  return "body";
}

DocumentFile::DocumentFile() : meta_(std::make_shared<Metadata>()) {}

DocumentFile::~DocumentFile() {
  if (doc_) xmlFreeDoc(doc_);
}

std::unique_ptr<DocumentFile> DocumentFile::New(DocumentKind kind) {
  InitLibrary();
  std::unique_ptr<DocumentFile> f(new DocumentFile());
  f->kind_ = kind;
  f->doc_ = xmlNewDoc(X("1.0"));
  xmlNodePtr root = xmlNewDocNode(f->doc_, nullptr, X("document"), nullptr);
  xmlDocSetRootElement(f->doc_, root);
  xmlNsPtr office = odfxml::RootNs(f->doc_, ns::kOffice);
  xmlSetNs(root, office);
  for (const char* uri : {ns::kStyle, ns::kText, ns::kTable, ns::kDraw, ns::kFo, ns::kSvg, ns::kNumber, ns::kMeta,
                          ns::kConfig, ns::kXlink, ns::kDc, ns::kOf, ns::kKitra}) {
    odfxml::RootNs(f->doc_, uri);
  }
  odfxml::SetAttr(f->doc_, root, ns::kOffice, "version", "1.2");
  WriteKind(f->doc_, kind);
  // office:settings may not be empty: it is made when a model asks for it.
  for (const char* p : {"meta", "font-face-decls", "styles", "automatic-styles", "master-styles", "body"}) {
    EnsurePart(f->doc_, p);
  }
  xmlNodePtr content = f->Content();
  if (HostOf(kind) == Host::Word) {
    xmlAddChild(content, odfxml::NewElement(f->doc_, ns::kText, "p"));
  } else {
    xmlNodePtr table = odfxml::NewElement(f->doc_, ns::kTable, "table");
    odfxml::SetAttr(f->doc_, table, ns::kTable, "name", "Sheet1");
    xmlAddChild(table, odfxml::NewElement(f->doc_, ns::kTable, "table-column"));
    xmlNodePtr row = xmlAddChild(table, odfxml::NewElement(f->doc_, ns::kTable, "table-row"));
    xmlAddChild(row, odfxml::NewElement(f->doc_, ns::kTable, "table-cell"));
    xmlAddChild(content, table);
  }
  f->meta_->SetBuiltIn(builtin::AppName, HostOf(kind) == Host::Word ? "Microsoft Word" : "Microsoft Excel");
  f->meta_->SetBuiltIn(builtin::TimeCreated, com::Variant(com::Date{vb::Now()}));
  return f;
}

void DocumentFile::Opened() {
  xmlNodePtr meta = EnsurePart(doc_, "meta");
  odfxml::ReadMeta(meta, meta_.get());
  if (host() == Host::Word) odfxml::ReadTextVariables(Content(), meta_.get());
}

std::unique_ptr<DocumentFile> DocumentFile::Clone() const {
  std::unique_ptr<DocumentFile> f(new DocumentFile());
  f->kind_ = kind_;
  f->doc_ = xmlCopyDoc(doc_, 1);
  if (!f->doc_) throw std::bad_alloc();
  f->meta_ = meta_->Clone();
  return f;
}

std::unique_ptr<DocumentFile> DocumentFile::NewFromTemplate(const DocumentFile& templ,
                                                           std::string_view templatePath) {
  std::unique_ptr<DocumentFile> f = templ.Clone();
  f->SetKind(AsTemplate(templ.kind(), false));
  Metadata& m = f->meta();
  m.SetTemplatePath(std::string(templatePath));
  for (int index : {builtin::TimeLastSaved, builtin::TimeLastPrinted, builtin::Revision, builtin::TotalEditingTime,
                    builtin::LastAuthor}) {
    m.SetBuiltIn(index, com::Variant());
  }
  m.SetBuiltIn(builtin::TimeCreated, com::Variant(com::Date{vb::Now()}));
  return f;
}

std::string DocumentFile::Serialize() const {
  std::string out;
  WriteTo([&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

bool DocumentFile::WriteTo(const std::function<bool(std::string_view)>& write) const {
  Added added;
  xmlNodePtr meta = EnsurePart(doc_, "meta");
  added.nodes = odfxml::WriteMeta(doc_, meta, *meta_, host() == Host::Excel);
  if (host() == Host::Word) {
    xmlNodePtr content = const_cast<DocumentFile*>(this)->Content();
    if (xmlNodePtr decls = odfxml::WriteTextVariables(doc_, content, *meta_)) added.nodes.push_back(decls);
  }
  if (writer_) {
    auto& self = const_cast<DocumentFile&>(*this);
    writer_->Prepare(self);
    xmlNodePtr content = self.Content();
    EncodingForWrite utf8(doc_);
    XmlStream out(write, content);
    // the declaration and the document's nodes as xmlSaveFormatFileTo writes them
    std::string declaration = "<?xml version=\"";
    declaration += doc_->version ? reinterpret_cast<const char*>(doc_->version) : "1.0";
    declaration += "\" encoding=\"UTF-8\"";
    if (doc_->standalone == 0) declaration += " standalone=\"no\"";
    if (doc_->standalone == 1) declaration += " standalone=\"yes\"";
    declaration += "?>\n";
    out.Raw(declaration);
    for (xmlNodePtr n = doc_->children; n && out.ok(); n = n->next) {
      WriteAround(out, n, content, *writer_);
      out.Raw("\n");
    }
    return out.Flush();
  }
  // the text goes out in the serializer's pieces as it is made, never held whole
  struct Sink {
    const std::function<bool(std::string_view)>* write;
    bool failed = false;
    std::exception_ptr error;  // what write threw, raised again once the serializer is out
  } sink{&write, false, nullptr};
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(
      [](void* ctx, const char* buffer, int len) -> int {
        auto* s = static_cast<Sink*>(ctx);
        try {
          if (!s->failed && !(*s->write)(std::string_view(buffer, static_cast<std::size_t>(len)))) s->failed = true;
        } catch (...) {
          s->failed = true;
          s->error = std::current_exception();
        }
        return s->failed ? -1 : len;
      },
      nullptr, &sink, xmlFindCharEncodingHandler("UTF-8"));
  if (!out) throw std::bad_alloc();
  const int written = xmlSaveFormatFileTo(out, doc_, "UTF-8", 0);
  if (sink.error) std::rethrow_exception(sink.error);
  return written >= 0 && !sink.failed;
}

void DocumentFile::SetKind(DocumentKind kind) {
  if (HostOf(kind) != HostOf(kind_)) throw std::invalid_argument("document kind of the other host");
  kind_ = kind;
  WriteKind(doc_, kind);
}

xmlNodePtr DocumentFile::Root() const { return xmlDocGetRootElement(doc_); }

std::string FontFamilyOfFace(const xmlNode* node, const std::string& face) {
  xmlNodePtr root = node && node->doc ? xmlDocGetRootElement(node->doc) : nullptr;
  xmlNodePtr decls = root ? odfxml::Child(root, ns::kOffice, "font-face-decls") : nullptr;
  for (xmlNodePtr f = decls ? decls->children : nullptr; f; f = f->next) {
    if (!Is(f, ns::kStyle, "font-face") || odfxml::AttrOr(f, ns::kStyle, "name") != face) continue;
    std::string family;
    if (!odfxml::Attr(f, ns::kSvg, "font-family", &family) || family.empty()) break;
    if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') && family.back() == family.front())
      family = family.substr(1, family.size() - 2);
    return family;
  }
  return face;
}

xmlNodePtr DocumentFile::GetPart(Part part) { return EnsurePart(doc_, PartName(part)); }

xmlNodePtr DocumentFile::Content() {
  xmlNodePtr body = GetPart(Part::Body);
  if (xmlNodePtr c = odfxml::Child(body, ns::kOffice, ContentName(kind_))) return c;
  return xmlAddChild(body, odfxml::NewElement(doc_, ns::kOffice, ContentName(kind_)));
}

namespace {

// Takes node into doc (adopting it from another document) and puts it in place of old.
void PutInPlace(xmlDocPtr doc, xmlNodePtr old, xmlNodePtr node) {
  if (node->doc != doc) {
    if (node->parent) xmlUnlinkNode(node);
    if (xmlDOMWrapAdoptNode(nullptr, node->doc, node, doc, nullptr, 0) != 0) {
      throw std::runtime_error("node not adopted");
    }
  } else if (node->parent) {
    xmlUnlinkNode(node);
  }
  xmlReplaceNode(old, node);
  xmlFreeNode(old);
  xmlReconciliateNs(doc, node);
}

}  // namespace

void DocumentFile::ReplacePart(Part part, xmlNodePtr node) {
  if (part == Part::Body && Is(node, ns::kOffice, ContentName(kind_))) {
    ReplaceContent(node);
    return;
  }
  if (!Is(node, ns::kOffice, PartName(part))) throw std::invalid_argument("not the element of the part");
  xmlNodePtr old = GetPart(part);
  if (old == node) return;
  PutInPlace(doc_, old, node);
  if (part == Part::Body && host() == Host::Word) {
    if (xmlNodePtr text = odfxml::Child(node, ns::kOffice, "text")) odfxml::ReadTextVariables(text, meta_.get());
  }
}

void DocumentFile::ReplaceContent(xmlNodePtr node) {
  if (!Is(node, ns::kOffice, ContentName(kind_))) throw std::invalid_argument("not the body content of this kind");
  xmlNodePtr old = Content();
  if (old == node) return;
  PutInPlace(doc_, old, node);
  if (host() == Host::Word) odfxml::ReadTextVariables(node, meta_.get());
}

xmlNsPtr DocumentFile::Ns(const char* uri) { return odfxml::RootNs(doc_, uri); }

}  // namespace office
