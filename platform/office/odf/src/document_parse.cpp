// Parsing a document file piece by piece: the tree of the parts, the content given to a reader.
#include "document_parse.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>

#include "odf_xml.h"

namespace office {

using odfxml::Is;
using odfxml::X;

namespace {

constexpr std::size_t kPiece = 1 << 20;  // what the parser is given at once

const char* ContentName(DocumentKind kind) { return HostOf(kind) == Host::Word ? "text" : "spreadsheet"; }

bool KindOfMime(const std::string& mime, DocumentKind* kind) {
  for (DocumentKind k : {DocumentKind::Text, DocumentKind::TextTemplate, DocumentKind::Spreadsheet,
                         DocumentKind::SpreadsheetTemplate}) {
    if (mime == MimeTypeOf(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace

FileBuilder::FileBuilder(Host host, std::string_view name, std::unique_ptr<ContentReader> reader)
    : host_(host), name_(name), reader_(std::move(reader)) {}

FileBuilder::~FileBuilder() {
  if (!ctxt_) return;
  if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
  ctxt_->myDoc = nullptr;
  xmlFreeParserCtxt(ctxt_);
}

// The parse ends at a document type declaration, so no entity declaration is ever read.
void FileBuilder::StopAtDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<FileBuilder*>(ctxt->_private)->doctype_ = true;
  xmlStopParser(ctxt);
}

void FileBuilder::StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int namespaces, const xmlChar** ns, int attributes, int defaulted,
                               const xmlChar** attrs) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto self = static_cast<FileBuilder*>(ctxt->_private);
  // the tree is built no deeper or wider than the scan allows, whatever the scan was shown
  if (self->depth_ >= static_cast<int>(odfxml::kMaxDepth) ||
      static_cast<std::size_t>(namespaces) + static_cast<std::size_t>(attributes) > odfxml::kMaxAttributes) {
    if (!self->failure_) self->failure_ = std::make_exception_ptr(FileError(self->host_, FileProblem::NotXml, self->name_));
    self->content_ = nullptr;
    xmlStopParser(ctxt);
    return;
  }
  xmlNodePtr before = ctxt->node;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, ns, attributes, defaulted, attrs);
  ++self->depth_;
  if (ctxt->node && ctxt->node != before) self->Started(ctxt->node);
}

void FileBuilder::EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto self = static_cast<FileBuilder*>(ctxt->_private);
  xmlNodePtr node = ctxt->node;
  bool drop = node && self->Ending(node);
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (node) self->Ended(node, drop);
  --self->depth_;
}

template <typename Fn>
void FileBuilder::Call(Fn fn) {
  if (failure_) return;
  try {
    fn();
  } catch (...) {
    failure_ = std::current_exception();
    content_ = nullptr;
    xmlStopParser(ctxt_);
  }
}

void FileBuilder::Started(xmlNodePtr node) {
  if (!reader_ || failure_) return;
  if (depth_ == 1) {
    rootKnown_ = Is(node, ns::kOffice, "document") &&
                 KindOfMime(odfxml::AttrOr(node, ns::kOffice, "mimetype"), &kind_);
    if (rootKnown_ && odfxml::AttrOr(node, ns::kKitra, "template") == "true") kind_ = AsTemplate(kind_, true);
    rootKnown_ = rootKnown_ && HostOf(kind_) == host_;
  } else if (depth_ == 2) {
    inBody_ = rootKnown_ && Is(node, ns::kOffice, "body");
  } else if (depth_ == 3 && inBody_ && !contentSeen_ && Is(node, ns::kOffice, ContentName(kind_))) {
    contentSeen_ = true;
    content_ = node;
    Call([&] { reader_->Begin(node); });
  } else if (content_ && depth_ > 3) {
    Call([&] { reader_->Start(node); });
  }
}

bool FileBuilder::Ending(xmlNodePtr node) {
  bool drop = false;
  if (content_ && depth_ > 3) Call([&] { drop = reader_->End(node); });
  if (node == content_) {
    Call([&] { reader_->Finish(node); });
    content_ = nullptr;
  }
  return drop;
}

void FileBuilder::Ended(xmlNodePtr node, bool drop) {
  if (!drop) return;
  xmlNodePtr parent = node->parent;
  xmlUnlinkNode(node);
  xmlFreeNode(node);
  // The parser appends text to its parent's last text child: none is left there.
  while (parent && parent->last && (parent->last->type == XML_TEXT_NODE || parent->last->type == XML_CDATA_SECTION_NODE)) {
    xmlNodePtr text = parent->last;
    xmlUnlinkNode(text);
    xmlFreeNode(text);
  }
}

void FileBuilder::Start(std::string_view head) {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  xmlSAXVersion(&sax, 2);
  sax.startElementNs = StartElement;
  sax.endElementNs = EndElement;
  sax.internalSubset = StopAtDoctype;
  sax.externalSubset = StopAtDoctype;
  ctxt_ = xmlCreatePushParserCtxt(&sax, nullptr, head.data(), static_cast<int>(head.size()), name_.c_str());
  if (!ctxt_) throw FileError(host_, FileProblem::NotXml, name_);
  ctxt_->_private = this;
  // No network, no entity substitution, no DTD loading, nothing printed; a document type
  // declaration in any encoding stops the parse before its declarations are read. Text given in
  // pieces grows by appending: a picture's data may pass the parser's 10 MB for a text, the file's
  // size bounds it.
  xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
}

void FileBuilder::Check() {
  if (failure_) std::rethrow_exception(failure_);
}

// A zip archive's entry names as its bytes go by: what kind of package it is.
void FileBuilder::ScanArchive(std::string_view piece) {
  static const std::string_view kOdf = "mimetypeapplication/vnd.oasis.opendocument.";
  static const std::string_view kOoxml = "[Content_Types].xml";
  std::string window = zipTail_;
  window.append(piece);
  if (window.find(kOdf) != std::string::npos) odfPackage_ = true;
  if (window.find(kOoxml) != std::string::npos) ooxml_ = true;
  const std::size_t keep = std::max(kOdf.size(), kOoxml.size());
  zipTail_ = window.size() > keep ? window.substr(window.size() - keep) : window;
}

void FileBuilder::Feed(std::string_view piece) {
  bytes_ += static_cast<std::int64_t>(piece.size());
  if (bytes_ > kMaxFileBytes) throw FileError(host_, FileProblem::TooLarge, name_);
  if (zip_) {
    ScanArchive(piece);
    return;
  }
  std::string_view rest = piece;
  if (!ctxt_) {
    std::size_t take = std::min(rest.size(), 4 - std::min<std::size_t>(4, head_.size()));
    head_.append(rest.substr(0, take));
    rest.remove_prefix(take);
    if (head_ == std::string_view("PK\x03\x04", 4)) {
      // a package: refused at the end, as what its entries say it is
      zip_ = true;
      ScanArchive(head_);
      ScanArchive(rest);
      return;
    }
  }
  if (!bounds_.Feed(piece)) throw FileError(host_, FileProblem::NotXml, name_);
  if (!ctxt_) {
    if (head_.size() < 4) return;
    Start(head_);
  }
  while (!rest.empty() && !ctxt_->disableSAX) {
    std::size_t n = std::min(rest.size(), kPiece);
    xmlParseChunk(ctxt_, rest.data(), static_cast<int>(n), 0);
    rest.remove_prefix(n);
    Check();
  }
}

std::unique_ptr<DocumentFile> FileBuilder::Finish() {
  if (zip_)
    throw FileError(host_, odfPackage_ ? FileProblem::Package : ooxml_ ? FileProblem::OfficeOpenXml : FileProblem::Archive, name_);
  if (!ctxt_) Start(head_);
  if (!ctxt_->disableSAX) xmlParseChunk(ctxt_, nullptr, 0, 1);
  Check();
  xmlDocPtr doc = ctxt_->myDoc;
  bool wellFormed = doc && ctxt_->wellFormed && !doctype_;
  ctxt_->myDoc = nullptr;
  if (!wellFormed) {
    if (doc) xmlFreeDoc(doc);
    throw FileError(host_, doctype_ ? FileProblem::Doctype : FileProblem::NotXml, name_);
  }
  std::unique_ptr<DocumentFile> f(new DocumentFile());
  f->doc_ = doc;
  if (doc->intSubset || doc->extSubset) throw FileError(host_, FileProblem::Doctype, name_);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!Is(root, ns::kOffice, "document")) throw FileError(host_, FileProblem::Foreign, name_);
  if (!KindOfMime(odfxml::AttrOr(root, ns::kOffice, "mimetype"), &f->kind_))
    throw FileError(host_, FileProblem::Foreign, name_);
  if (odfxml::AttrOr(root, ns::kKitra, "template") == "true") f->kind_ = AsTemplate(f->kind_, true);
  if (HostOf(f->kind_) != host_) throw FileError(host_, FileProblem::WrongHost, name_);
  xmlNodePtr body = odfxml::Child(root, ns::kOffice, "body");
  if (!body || !odfxml::Child(body, ns::kOffice, ContentName(f->kind_)))
    throw FileError(host_, FileProblem::Foreign, name_);
  f->reader_ = std::move(reader_);
  f->Opened();
  return f;
}

std::unique_ptr<DocumentFile> DocumentFile::Parse(std::string_view bytes, Host host, std::string_view name,
                                                  std::unique_ptr<ContentReader> reader) {
  if (static_cast<std::int64_t>(bytes.size()) > kMaxFileBytes || bytes.size() > INT_MAX) {
    throw FileError(host, FileProblem::TooLarge, name);
  }
  FileBuilder b(host, name, std::move(reader));
  b.Feed(bytes);
  return b.Finish();
}

}  // namespace office
