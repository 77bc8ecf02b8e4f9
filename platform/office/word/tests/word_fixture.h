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
