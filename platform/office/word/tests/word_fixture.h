// A document with the Word members and one window, as a host holds them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "com/dispatch.h"
#include "office/word/objects.h"
#include "vb/error.h"

namespace office::word::testing {

struct WordDoc {
  std::shared_ptr<DocContext> ctx = std::make_shared<DocContext>();
  std::shared_ptr<com::DispatchBase> host = std::make_shared<com::DispatchBase>("Document");
  std::shared_ptr<WindowObject> window;
  com::Object doc, sel;
  int changes = 0;
  WordDoc() {
    AddDocumentMembers(*host, ctx);
    ctx->document = host;
    ctx->content->onChanged = [this] { ++changes; };
    window = NewWindow(ctx);
    doc = com::Object(host);
    sel = window->Selection();
  }
  Content& content() { return *ctx->content; }
  std::string Text() { return doc.Get("Content").ToObject().Get("Text").ToString(); }
  // Types text with CR as paragraph ends at the insertion point.
  void Type(const std::string& s) { sel.Call("TypeText", s); }
  com::Object Range(long s, long e) { return doc.Call("Range", s, e).ToObject(); }
  // A 2x3 table at the end of the document, cells filled "r1c1", ...
  com::Object AddTable(int rows, int cols, bool fill = true) {
    sel.Call("EndKey", 6);
    com::Object t = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), rows, cols).ToObject();
    if (fill)
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
          t.Call("Cell", r, c).ToObject().Get("Range").ToObject().Let("Text", "r" + std::to_string(r) + "c" + std::to_string(c));
    return t;
  }
};

// A flat text file with a numbered list style "L1" (its numbers from `start`, "1.", "2.", ...: the text
// half an inch in, the number a quarter inch) and `body` as its text.
inline std::string NumberedListFile(const std::string& body, int start = 1) {
  return std::string("<?xml version=\"1.0\"?><office:document ") +
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
         "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
         "style:num-format=\"1\" text:start-value=\"" +
         std::to_string(start) +
         "\"><style:list-level-properties "
         "text:list-level-position-and-space-mode=\"label-alignment\"><style:list-level-label-alignment "
         "text:label-followed-by=\"listtab\" fo:text-indent=\"-0.25in\" fo:margin-left=\"0.5in\"/>"
         "</style:list-level-properties></text:list-level-style-number></text:list-style></office:automatic-styles>"
         "<office:body><office:text>" +
         body + "</office:text></office:body></office:document>";
}

// The host error number a call raises (0 when none).
template <typename F>
long ErrorOf(F&& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

}  // namespace office::word::testing
