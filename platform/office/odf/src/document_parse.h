// Building a document file from its text given piece by piece (internal).
#pragma once
#include <libxml/parser.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "office/document_file.h"
#include "office/xml_bounds.h"

namespace office {

class FileBuilder {
 public:
  FileBuilder(Host host, std::string_view name, std::unique_ptr<ContentReader> reader);
  ~FileBuilder();
  FileBuilder(const FileBuilder&) = delete;
  FileBuilder& operator=(const FileBuilder&) = delete;

  // The next piece of the text. Throws FileError (and what the reader throws).
  void Feed(std::string_view piece);
  // The text is complete: the file, checked. Throws as Load does.
  std::unique_ptr<DocumentFile> Finish();

 private:
  static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int namespaces, const xmlChar** ns, int attributes, int defaulted, const xmlChar** attrs);
  static void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  static void StopAtDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*);
  void Started(xmlNodePtr node);
  bool Ending(xmlNodePtr node);
  void Ended(xmlNodePtr node, bool drop);
  template <typename Fn>
  void Call(Fn fn);
  void Start(std::string_view head);
  void Check();
  void ScanArchive(std::string_view piece);

  Host host_;
  std::string name_;
  std::unique_ptr<ContentReader> reader_;
  odfxml::BoundsScanner bounds_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  std::string head_;             // the first bytes, until the parser starts
  std::int64_t bytes_ = 0;
  int depth_ = 0;
  bool doctype_ = false;
  bool rootKnown_ = false;       // the root is a document of this host: the reader may read
  DocumentKind kind_ = DocumentKind::Text;
  bool inBody_ = false;
  xmlNodePtr content_ = nullptr;  // while it is read
  bool contentSeen_ = false;
  std::exception_ptr failure_;   // what the reader threw
  // a zip archive: read to its end for the names of its entries
  bool zip_ = false, odfPackage_ = false, ooxml_ = false;
  std::string zipTail_;
};

}  // namespace office
