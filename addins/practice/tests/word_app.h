// The real Word and Excel models in this process under a small Application of the test: the
// members the add-in's routines reach (ActiveDocument, ActiveWindow, Selection, Options,
// ScreenUpdating, System.Cursor; ActiveWorkbook, Range, CustomDocumentProperties).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "fixture.h"
#include "office/document_properties.h"
#include "office/word/objects.h"
#include "word_fixture.h"

namespace practice_test {

struct WordApp {
  office::word::testing::WordDoc d;
  std::shared_ptr<com::DispatchBase> impl = std::make_shared<com::DispatchBase>("Application");
  com::Object app{impl};
  bool screenUpdating = true;
  long cursor = 2;
  std::vector<long> cursors;  // every cursor set, in order

  WordApp() {
    auto meta = std::make_shared<office::Metadata>();
    com::Object custom = office::DocumentProperties::Create(meta, office::DocumentProperties::Custom);
    d.host->AddProperty("CustomDocumentProperties", [custom](com::Args&) { return com::Variant(custom); });
    d.host->AddProperty("Path", [](com::Args&) { return com::Variant(std::string("C:\\Clients")); });
    impl->AddProperty("ActiveDocument", [this](com::Args&) { return com::Variant(d.doc); });
    impl->AddProperty("ActiveWindow", [this](com::Args&) { return com::Variant(com::Object(d.window)); });
    impl->AddProperty("Selection", [this](com::Args&) { return com::Variant(d.sel); });
    com::Object options = office::word::NewOptions(d.ctx->options);
    impl->AddProperty("Options", [options](com::Args&) { return com::Variant(options); });
    impl->AddProperty(
        "ScreenUpdating", [this](com::Args&) { return com::Variant(screenUpdating); },
        [this](com::Args&, const com::Variant& v) { screenUpdating = v.ToBool(); });
    auto system = std::make_shared<com::DispatchBase>("System");
    system->AddProperty(
        "Cursor", [this](com::Args&) { return com::Variant::Long(cursor); },
        [this](com::Args&, const com::Variant& v) {
          cursor = v.ToLong();
          cursors.push_back(cursor);
        });
    impl->AddProperty("System", [system](com::Args&) { return com::Variant(com::Object(system)); });
  }
  com::Object View() { return d.window->View(); }
  bool PrintHiddenText() { return d.ctx->options->printHiddenText; }
  com::Object Styles() { return d.doc.Get("Styles").ToObject(); }
  void AddStyles(const std::vector<std::string>& names) {
    for (const auto& n : names) Styles().Call("Add", n);
  }
  // A paragraph of text in a style at the end of the document.
  void Paragraph(const std::string& text, const std::string& style) {
    d.sel.Call("EndKey", 6);
    long start = d.sel.Get("Start").ToLong();
    d.Type(text + "\r");
    d.Range(start, start + static_cast<long>(text.size())).Let("Style", style);
  }
  com::Object Cell(long table, long r, long c) {
    return d.doc.Get("Tables").ToObject().Call("Item", table).ToObject().Call("Cell", r, c).ToObject();
  }
  void CellStyle(long table, long r, long c, const std::string& style) {
    Cell(table, r, c).Get("Range").ToObject().Let("Style", style);
  }
  std::string StyleOf(long table, long r, long c) {
    return Cell(table, r, c).Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString();
  }
  std::string CellText(long table, long r, long c) {
    std::string t = Cell(table, r, c).Get("Range").ToObject().Get("Text").ToString();
    while (!t.empty() && (t.back() == '\r' || t.back() == '\a')) t.pop_back();
    return t;
  }
  long Rows(long table) {
    return d.doc.Get("Tables").ToObject().Call("Item", table).ToObject().Get("Rows").ToObject().Get("Count").ToLong();
  }
  // The insertion point in a cell.
  void Into(long table, long r, long c) {
    long start = Cell(table, r, c).Get("Range").ToObject().Get("Start").ToLong();
    d.Range(start, start).Call("Select");
  }
};

// A workbook of the Excel model with custom properties, active in its Application.
struct ExcelApp : excel_test::Workbook {
  ExcelApp() {
    auto meta = std::make_shared<office::Metadata>();
    com::Object custom = office::DocumentProperties::Create(meta, office::DocumentProperties::Custom);
    wbImpl->AddProperty("CustomDocumentProperties", [custom](com::Args&) { return com::Variant(custom); });
    com::Object w = wb;
    appImpl->AddProperty("ActiveWorkbook", [w](com::Args&) { return com::Variant(w); });
  }
  com::Object Names() { return wb.Get("Names").ToObject(); }
  bool RowHidden(int row, const char* sheet = "Sheet1") {
    return Range("A" + std::to_string(row), sheet).Get("EntireRow").ToObject().Get("Hidden").ToBool();
  }
};

}  // namespace practice_test
