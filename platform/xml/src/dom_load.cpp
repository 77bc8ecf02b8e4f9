#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "internal.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/types.h"

namespace xml {
namespace detail {

namespace {

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

constexpr long kErrorNotFound = -2146697210;       // the resource cannot be found
constexpr long kErrorParse = -1072896760;          // not well-formed

bool IsBlank(const xmlChar* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

// Walks the tree below root in document order without recursion (elements are never freed, so an
// element's next sibling is where the walk goes on after its children).
void StripBlankText(xmlNodePtr root) {
  xmlNodePtr parent = root;
  xmlNodePtr child = root->children;
  for (;;) {
    while (child) {
      xmlNodePtr next = child->next;
      if (child->type == XML_TEXT_NODE) {
        if (IsBlank(child->content) && (parent->type != XML_ELEMENT_NODE || xmlNodeGetSpacePreserve(parent) != 1)) {
          xmlUnlinkNode(child);
          xmlFreeNode(child);
        }
      } else if (child->type == XML_ELEMENT_NODE && child->children) {
        parent = child;
        child = child->children;
        continue;
      }
      child = next;
    }
    if (parent == root) return;
    child = parent->next;
    parent = parent->parent;
  }
}

// The text of an XML declaration at the start of the source ("version=... encoding=..."), if any.
bool DeclarationText(std::string_view src, std::string* out) {
  if (src.size() >= 3 && static_cast<unsigned char>(src[0]) == 0xEF &&
      static_cast<unsigned char>(src[1]) == 0xBB && static_cast<unsigned char>(src[2]) == 0xBF)
    src.remove_prefix(3);
  if (src.size() < 6 || src.substr(0, 5) != "<?xml") return false;
  char c = src[5];
  if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  size_t end = src.find("?>");
  if (end == std::string_view::npos) return false;
  std::string_view body = src.substr(5, end - 5);
  size_t b = body.find_first_not_of(" \t\r\n");
  size_t e = body.find_last_not_of(" \t\r\n");
  *out = b == std::string_view::npos ? std::string() : std::string(body.substr(b, e - b + 1));
  return true;
}

void FillParseError(ParseError* pe, xmlParserCtxtPtr ctxt, const std::string& url) {
  *pe = ParseError{};
  pe->url = url;
  pe->errorCode = kErrorParse;
  const xmlError* err = ctxt ? xmlCtxtGetLastError(ctxt) : nullptr;
  if (err && err->message) {
    std::string m = err->message;
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    pe->reason = m + "\r\n";
    pe->line = err->line;
    pe->linepos = err->int2;
  } else {
    pe->reason = "The document is not well-formed.\r\n";
  }
  if (ctxt && ctxt->input) pe->filepos = static_cast<long>(ctxt->input->consumed + (ctxt->input->cur - ctxt->input->base));
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;

xmlParserCtxtPtr NewContext() {
  InitLibrary();
  xmlSetGenericErrorFunc(nullptr, Silent);
  xmlSetStructuredErrorFunc(nullptr, SilentStructured);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) Fail("Out of memory.");
  return ctxt;
}

// Takes what the parser gave (freeing its context): the document in force, or a parse error and an
// empty document. head is the start of the source, where its XML declaration is.
bool TakeParsed(DocState& st, xmlParserCtxtPtr ctxt, xmlDocPtr doc, std::string_view head, bool fromString,
                const std::string& url) {
  std::string_view source = head;
  bool ok = doc && ctxt->wellFormed;
  if (ok && st.prohibitDTD && doc->intSubset) ok = false;
  if (!ok) {
    FillParseError(&st.parseError, ctxt, url);
    if (doc && st.prohibitDTD && doc->intSubset && ctxt->wellFormed) st.parseError.reason = "DTD is prohibited.\r\n";
    if (doc) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    st.Replace(xmlNewDoc(BAD_CAST "1.0"));
    return false;
  }
  xmlFreeParserCtxt(ctxt);
  if (!st.preserveWhiteSpace) StripBlankText(reinterpret_cast<xmlNodePtr>(doc));
  std::string decl;
  bool hasDecl = DeclarationText(source, &decl);
  if (!hasDecl && !fromString && doc->encoding) {
    // A source in an encoding we did not read as bytes (UTF-16): keep what the parser saw.
    decl = "version=\"" + ToString(doc->version ? doc->version : BAD_CAST "1.0") + "\" encoding=\"" +
           ToString(doc->encoding) + "\"";
    hasDecl = true;
  }
  if (hasDecl) {
    xmlNodePtr pi = xmlNewDocPI(doc, BAD_CAST "xml", X(decl));
    LinkBefore(reinterpret_cast<xmlNodePtr>(doc), pi, doc->children);
  }
  st.Replace(doc);
  st.parseError = ParseError{};
  st.url = url;
  return true;
}

bool Parse(DocState& st, std::string_view source, bool fromString, const std::string& url) {
  xmlParserCtxtPtr ctxt = NewContext();
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, source.data(), static_cast<int>(source.size()),
                                    url.empty() ? nullptr : url.c_str(), fromString ? "UTF-8" : nullptr,
                                    kParseOptions);
  return TakeParsed(st, ctxt, doc, source, fromString, url);
}

// A file read by the parser as it goes, as libxml2 reads its own files: the text is never held
// whole. The parser asks for a few kilobytes at a time; the file is read in larger pieces, each
// ReadFile being several system calls, into a window that a thread keeps from load to load. Of the
// start, what the XML declaration test reads is kept.
constexpr std::size_t kHeadSize = 64 * 1024;
constexpr win::DWORD kWindowSize = 64 * 1024;
thread_local std::unique_ptr<char[]> t_spareWindow;

struct FileSource {
  win::HANDLE handle;
  std::string head;
  bool headDone = false;
  bool failed = false;
  bool atEnd = false;  // a read came back short: ReadFile reads on to the end of the file
  std::unique_ptr<char[]> window = std::move(t_spareWindow);
  std::size_t from = 0, to = 0;  // what the window holds that the parser has not had yet

  explicit FileSource(win::HANDLE h) : handle(h) {}
  ~FileSource() {
    if (!t_spareWindow) t_spareWindow = std::move(window);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Keeps of the start what DeclarationText reads: through the first "?>" of a declaration, or
  // the bytes that show there is none.
  void KeepHead(const char* data, std::size_t n) {
    if (headDone) return;
    std::size_t take = std::min(n, kHeadSize - head.size());
    if (head.empty()) {
      std::string_view start(data, take);
      const std::size_t bom = start.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
      if (start.size() >= bom + 6 && start.substr(bom, 5) != "<?xml") {
        take = bom + 6;
        headDone = true;
      } else if (std::size_t end = start.find("?>"); end != std::string_view::npos) {
        take = end + 2;
        headDone = true;
      }
    }
    head.append(data, take);
    if (head.size() >= kHeadSize) headDone = true;
  }
};

int ReadSource(void* context, char* buffer, int len) {
  auto* source = static_cast<FileSource*>(context);
  if (len <= 0) return 0;
  if (source->from == source->to) {
    if (source->atEnd) return 0;
    if (!source->window) source->window.reset(new char[kWindowSize]);
    win::DWORD n = 0;
    if (!win::ReadFile(source->handle, source->window.get(), kWindowSize, &n)) {
      source->failed = true;
      return -1;
    }
    source->from = 0;
    source->to = n;
    source->atEnd = n < kWindowSize;
    source->KeepHead(source->window.get(), n);
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), source->to - source->from);
  std::memcpy(buffer, source->window.get() + source->from, n);
  source->from += n;
  return static_cast<int>(n);
}

// False with failed set when the file could not be read.
bool ParseFile(DocState& st, win::HANDLE handle, const std::string& url, bool* failed) {
  FileSource source(handle);
  xmlParserCtxtPtr ctxt = NewContext();
  xmlDocPtr doc = xmlCtxtReadIO(ctxt, ReadSource, nullptr, &source, url.empty() ? nullptr : url.c_str(), nullptr,
                                kParseOptions);
  *failed = source.failed;
  if (source.failed) {
    if (doc) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return false;
  }
  return TakeParsed(st, ctxt, doc, source.head, false, url);
}

}  // namespace

std::string UrlToPath(std::string_view path) {
  std::string p(path);
  const std::string lower = win::ToAsciiLower(p.substr(0, 8));
  if (lower.rfind("file:///", 0) == 0) {
    p = p.substr(8);
  } else if (lower.rfind("file://", 0) == 0) {
    p = p.substr(7);
  } else {
    return p;
  }
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%' && i + 2 < p.size() && std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
      out += static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += p[i] == '/' ? '\\' : p[i];
    }
  }
  return out;
}

}  // namespace detail

// Document ---------------------------------------------------------------------------------------

bool Document::load(std::string_view path) {
  std::string p = detail::UrlToPath(path);
  // Sharing deletion lets a save put a new file in place meanwhile: this load reads the old one.
  win::HANDLE h = p.empty() ? win::INVALID_HANDLE_VALUE
                            : win::CreateFile(p, win::GENERIC_READ,
                                              win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                              win::OPEN_EXISTING);
  bool failed = h == win::INVALID_HANDLE_VALUE;
  bool ok = false;
  if (!failed) {
    ok = detail::ParseFile(*state_, h, std::string(path), &failed);
    win::CloseHandle(h);
  }
  if (failed) {
    state_->Replace(xmlNewDoc(BAD_CAST "1.0"));
    state_->parseError = ParseError{};
    state_->parseError.errorCode = detail::kErrorNotFound;
    state_->parseError.reason = "The system cannot locate the object specified.\r\n";
    state_->parseError.url = std::string(path);
    state_->url = std::string(path);
    return false;
  }
  state_->url = std::string(path);
  return ok;
}

bool Document::loadXML(std::string_view text) {
  bool ok = detail::Parse(*state_, text, true, std::string());
  state_->url.clear();
  return ok;
}

}  // namespace xml
