// One document of the stand-in hosts in memory: a flat OpenDocument file (office:document with its
// office:mimetype), whatever the file's extension. Text documents and templates belong to Word,
// spreadsheets and spreadsheet templates to Excel. Templates are written with the document mimetype
// and kz:template="true" on the root, so that LibreOffice opens them (it has no single-file template
// form); the template mimetypes are read as well.
//
//   auto file = office::DocumentFile::Load("C:\\users\\me\\Documents\\Letter.doc", office::Host::Word);
//   xmlNodePtr text = file->Content();              // office:text, owned by the file
//   file->meta().SetCustom("KZM_Product_Code", office::PropertyType::String, "VRAX");
//   file->Save("C:\\users\\me\\Documents\\Letter2.doc");
//
// The metadata (office:meta, the template link, document variables) is held apart from the tree in
// office::Metadata and written back on every save; everything else stays in the libxml2 tree, which the
// models read and change through the part nodes. Nodes a model adds must belong to Doc() (or be handed
// to ReplacePart, which adopts them).
//
// Errors (vb::Error, source "Microsoft Word" or "Microsoft Excel"; an office::FileError says why):
//   Word  5174  the file cannot be found or read;
//         5792  the file is not a flat OpenDocument file of Word's kind (not XML, truncated, a
//               document type declaration, foreign XML, a packaged (zip) OpenDocument or Office
//               Open XML document or another zip archive, each named as what it is, a spreadsheet)
//               or is larger than kMaxFileBytes;
//         5487  the file cannot be written (the target is read-only, its folder is missing, the disk
//               refused); the file on disk is left as it was;
//         5155  the disk is full (the file on disk is left as it was).
//   Excel 1004  for all of these, with Excel's texts.
// A refused Load never changes the file.
#pragma once
#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "office/metadata.h"
#include "office/host_kind.h"
#include "vb/error.h"
#include "win/files.h"

namespace office {

// The four forms, each with its ODF mimetype (a template's file holds the document one, see above).
enum class DocumentKind {
  Text,                 // application/vnd.oasis.opendocument.text
  TextTemplate,         // application/vnd.oasis.opendocument.text-template
  Spreadsheet,          // application/vnd.oasis.opendocument.spreadsheet
  SpreadsheetTemplate,  // application/vnd.oasis.opendocument.spreadsheet-template
};

const char* MimeTypeOf(DocumentKind kind);
Host HostOf(DocumentKind kind);
bool IsTemplate(DocumentKind kind);
// The same family as a document or as a template.
DocumentKind AsTemplate(DocumentKind kind, bool templ);

// Namespaces of the files. Every one is declared on office:document (prefix in brackets).
namespace ns {
constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";  // office
constexpr const char* kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";    // style
constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";      // text
constexpr const char* kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";    // table
constexpr const char* kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";   // draw
constexpr const char* kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";  // fo
constexpr const char* kSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";    // svg
constexpr const char* kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";     // number
constexpr const char* kMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";            // meta
constexpr const char* kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";        // config
constexpr const char* kXlink = "http://www.w3.org/1999/xlink";                             // xlink
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";                            // dc
constexpr const char* kOf = "urn:oasis:names:tc:opendocument:xmlns:of:1.2";                // of
constexpr const char* kKitra = "urn:kitra:office";                                         // kz
}  // namespace ns

// Why a file was refused.
enum class FileProblem {
  NotFound,     // missing or unreadable
  TooLarge,     // larger than kMaxFileBytes
  NotXml,       // not well-formed XML (truncated, binary, another encoding's bytes)
  Doctype,      // holds a document type declaration (entities): never in our files
  Package,      // a zipped OpenDocument package
  OfficeOpenXml,  // an Office Open XML package (.docx, .xlsx, .pptx)
  Archive,      // another zip archive: no document format the hosts know
  Foreign,      // XML that is not a flat OpenDocument document, or of an unknown mimetype
  WrongHost,    // a flat OpenDocument document of the other host (a spreadsheet opened in Word)
  WriteFailed,  // Save could not write the file
  DiskFull,     // Save found the disk full; the file on disk is left as it was
};

class FileError : public vb::Error {
 public:
  FileError(Host host, FileProblem problem, std::string_view path);
  FileProblem problem() const { return problem_; }

 private:
  FileProblem problem_;
};

// Word's and Excel's numbers for the file errors.
namespace err {
constexpr long WordFileNotFound = 5174;
constexpr long WordFileCorrupt = 5792;
constexpr long WordCannotSave = 5487;
constexpr long WordDiskFull = 5155;
constexpr long ExcelFile = 1004;
}  // namespace err

// A file larger than this is refused as TooLarge before it is read.
constexpr std::int64_t kMaxFileBytes = 256LL * 1024 * 1024;

// The top-level parts of office:document, in the order of the file.
enum class Part {
  Settings,          // office:settings
  Scripts,           // office:scripts
  FontFaceDecls,     // office:font-face-decls
  Styles,            // office:styles
  AutomaticStyles,   // office:automatic-styles
  MasterStyles,      // office:master-styles
  Body,              // office:body
};
const char* PartName(Part part);  // local name, "automatic-styles"

// The font family that a style:font-name stands for: the svg:font-family of the file's font face
// of that name (office:font-face-decls of the document that holds node), unquoted; the name itself
// when the file declares no such face.
std::string FontFamilyOfFace(const xmlNode* node, const std::string& face);

// A text as an XML file can hold it: the characters XML 1.0 does not allow (control characters other
// than tab, line feed and carriage return; U+FFFE, U+FFFF) dropped, bytes that are not UTF-8 as
// U+FFFD. Every text of the metadata is written so; models use it for the texts they write.
std::string XmlSafeText(std::string_view text);

// Takes the content element's children (office:text / office:spreadsheet) as the file is read, so
// that the tree need not hold them: the model reads them element by element. Each call sees the
// element whole only at End; the parts before the body are in the tree from Begin on. What a reader
// throws ends the load with that error.
class ContentReader {
 public:
  virtual ~ContentReader() = default;
  // The content element has started (its attributes read, its children to come).
  virtual void Begin(xmlNodePtr content) = 0;
  // An element inside the content has started (its attributes read).
  virtual void Start(xmlNodePtr element) = 0;
  // An element inside the content is complete; true when the reader is done with it: the tree
  // drops it then.
  virtual bool End(xmlNodePtr element) = 0;
  // The content element is complete.
  virtual void Finish(xmlNodePtr content) = 0;
};

class XmlStream;
class DocumentFile;

// Writes the content element (office:text / office:spreadsheet) as the file is written, in place of
// the tree's, so that the tree need not hold a model's content.
class ContentWriter {
 public:
  virtual ~ContentWriter() = default;
  // Before each write of the file: what the content needs in the tree's other parts (styles, the
  // namespaces it uses declared on the root).
  virtual void Prepare(DocumentFile& file) = 0;
  // The content element whole, its own start tag included.
  virtual void Write(XmlStream& out) = 0;
};

class DocumentFile {
 public:
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // A new empty document: the parts present and empty, an empty body content element (an empty
  // text:p for text, one empty table:table "Sheet1" for spreadsheets), creation time now,
  // application name "Microsoft Word" / "Microsoft Excel".
  static std::unique_ptr<DocumentFile> New(DocumentKind kind);
  // Reads a file (a Windows path, through the machine's file layer) piece by piece. Throws
  // FileError. With a reader, the content's elements go to it as they are read (see ContentReader);
  // the file keeps the reader (TakeReader).
  static std::unique_ptr<DocumentFile> Load(std::string_view windowsPath, Host host,
                                            std::unique_ptr<ContentReader> reader = nullptr);
  // The same from bytes; name is the path used in the error texts.
  static std::unique_ptr<DocumentFile> Parse(std::string_view bytes, Host host, std::string_view name,
                                             std::unique_ptr<ContentReader> reader = nullptr);
  // Every write from now on takes the content element from writer (null: from the tree again). Not
  // copied by Clone.
  void SetContentWriter(std::shared_ptr<ContentWriter> writer) { writer_ = std::move(writer); }
  // The reader the file was read with (null when none or taken).
  std::unique_ptr<ContentReader> TakeReader() { return std::move(reader_); }
  // An independent copy (tree and metadata).
  std::unique_ptr<DocumentFile> Clone() const;
  // A new document from a template file (Documents.Add / Workbooks.Add): its content, styles,
  // properties and variables, the document kind of its host, attached to templatePath (the template
  // link; built-in 6 gives its file name), created now, never saved or printed (last save time, print
  // date, revision, editing time and last author cleared).
  static std::unique_ptr<DocumentFile> NewFromTemplate(const DocumentFile& templ, std::string_view templatePath);

  // Writes the whole file atomically as every whole-file save does (win/replace.h): the target is
  // either the old file or the new one, which keeps the old one's mode and group; another handle
  // writing the file, denying writes or deleting, or locking its bytes refuses the save. A link is
  // followed: its target gets the new file. Throws FileError (WriteFailed, DiskFull).
  void Save(std::string_view windowsPath) const;
  // The same, returning a handle open on the new file (read and write access, shared for reading
  // only) that was taken before the file replaced the old one: a host holding the document this way
  // holds it without a gap. `own` is the caller's own handle on the file, whose hold does not count.
  // The caller closes the handle returned.
  win::HANDLE SaveHeld(std::string_view windowsPath, win::HANDLE own = win::INVALID_HANDLE_VALUE) const;
  // The file's bytes as Save writes them (UTF-8, the declaration first). Adds the metadata to the
  // tree for the time of the call: one thread at a time per file.
  std::string Serialize() const;
  // The same bytes handed to write piece by piece as they are made (false from write stops it);
  // false when the text was not written whole.
  bool WriteTo(const std::function<bool(std::string_view)>& write) const;

  DocumentKind kind() const { return kind_; }
  Host host() const { return HostOf(kind_); }
  // Changes the mimetype within the host's family (SaveAs a template or a document).
  // std::invalid_argument for a kind of the other host.
  void SetKind(DocumentKind kind);

  // The tree (owned by this file) and its root office:document.
  xmlDocPtr Doc() const { return doc_; }
  xmlNodePtr Root() const;
  // A top-level part; created empty in its place when missing.
  xmlNodePtr GetPart(Part part);
  // office:body's content element: office:text or office:spreadsheet (created when missing).
  xmlNodePtr Content();
  // Puts node (an element, from this document or another: then adopted) in place of a part, or of the
  // content element for Part::Body with a node named office:text / office:spreadsheet; takes
  // ownership and frees the old node. std::invalid_argument for a node of the wrong name.
  void ReplacePart(Part part, xmlNodePtr node);
  void ReplaceContent(xmlNodePtr node);
  // The namespace of a URI on the root (declared there with its usual prefix when missing).
  xmlNsPtr Ns(const char* uri);

  // Properties, template link, document variables. The variables of a text document are kept here,
  // not in its content: Load and ReplaceContent take text:user-field-decls out of office:text and
  // every save writes them back from here.
  Metadata& meta() { return *meta_; }
  const Metadata& meta() const { return *meta_; }
  // Shared with the COM collections, which may outlive the file.
  std::shared_ptr<Metadata> metaPtr() const { return meta_; }

 private:
  DocumentFile();
  // After the parse: the metadata taken out of the tree.
  void Opened();
  DocumentKind kind_ = DocumentKind::Text;
  xmlDocPtr doc_ = nullptr;
  std::shared_ptr<Metadata> meta_;
  std::unique_ptr<ContentReader> reader_;
  std::shared_ptr<ContentWriter> writer_;
  friend class DocumentFileAccess;
  friend class FileBuilder;
};

}  // namespace office
