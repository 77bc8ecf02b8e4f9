// Every kind of edit the object model makes, each on the same small document (EditPathDocument):
// text, paragraphs, breaks, tables, fields, bookmarks, shapes, pictures, notes, revisions, styles,
// headers. Each path may make several calls. The pictures read C:\box.bmp (WriteBoxPicture).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win/files.h"
#include "word_fixture.h"

namespace office::word::testing {

struct EditPath {
  const char* name;
  std::function<void(WordDoc&)> edit;
};

inline bool WriteBoxPicture() {
  return win::WriteFileBytes("C:\\box.bmp", std::string("BM") + std::string(16, '\0') +
                                                 std::string("\x0c\0\0\0\x18\0\0\0", 8));
}

// Two paragraphs, a 2x2 table, a variable and its field, a bookmark and a text box.
inline void EditPathDocument(WordDoc& d) {
  d.Type("ab cd. Ef\rgh ij\r");
  d.AddTable(2, 2);
  d.Type("kl");
  d.doc.Get("Variables").ToObject().Call("Add", "Client", "Acme");
  d.doc.Get("Fields").ToObject().Call("Add", d.Range(1, 1), 64, "Client");
  d.doc.Get("Bookmarks").ToObject().Call("Add", "zed", d.Range(0, 2));
  d.doc.Get("Shapes").ToObject().Call("AddTextbox", 1, 10, 20, 100, 50, d.Range(12, 12));
}

inline std::vector<EditPath> EditPaths() {
  return {
      {"typing", [](WordDoc& d) { d.Range(3, 3).Call("Select"); d.Type("new words. And\rmore"); }},
      {"typing a paragraph", [](WordDoc& d) { d.Range(2, 2).Call("Select"); d.sel.Call("TypeParagraph"); }},
      {"backspace over a paragraph end", [](WordDoc& d) {
         d.Range(11, 11).Call("Select");
         d.sel.Call("TypeBackspace");
       }},
      {"a letter replaced by a paragraph end", [](WordDoc& d) { d.Range(4, 5).Let("Text", "\r"); }},
      {"a paragraph end replaced by a letter", [](WordDoc& d) { d.Range(10, 11).Let("Text", "x"); }},
      {"blank replaced by a full stop", [](WordDoc& d) { d.Range(5, 6).Let("Text", "."); }},
      {"insert after and before", [](WordDoc& d) {
         d.Range(0, 4).Call("InsertAfter", " one. Two");
         d.Range(0, 0).Call("InsertBefore", "Zero\r");
       }},
      {"paragraph after", [](WordDoc& d) { d.Range(0, 3).Call("InsertParagraphAfter"); }},
      {"page break", [](WordDoc& d) { d.Range(6, 6).Call("InsertBreak", 7); }},
      {"symbol", [](WordDoc& d) { d.Range(1, 1).Call("InsertSymbol", 252, "Wingdings"); }},
      {"deletion over paragraphs", [](WordDoc& d) { d.Range(2, 14).Call("Delete"); }},
      {"deletion of everything", [](WordDoc& d) { d.doc.Get("Content").ToObject().Call("Delete"); }},
      {"new table", [](WordDoc& d) { d.AddTable(2, 2); }},
      {"table deleted", [](WordDoc& d) { d.doc.Call("Tables", 1).ToObject().Call("Delete"); }},
      {"rows added and deleted", [](WordDoc& d) {
         com::Object t = d.doc.Call("Tables", 1).ToObject();
         t.Get("Rows").ToObject().Call("Add");
         t.Get("Rows").ToObject().Call("Item", 1).ToObject().Call("Delete");
       }},
      {"rows inserted at the selection", [](WordDoc& d) {
         d.doc.Call("Tables", 1).ToObject().Call("Cell", 1, 1).ToObject().Call("Select");
         d.sel.Call("InsertRowsBelow", 2);
       }},
      {"cells merged", [](WordDoc& d) {
         com::Object t = d.doc.Call("Tables", 1).ToObject();
         long s = t.Call("Cell", 1, 1).ToObject().Get("Range").ToObject().Get("Start").ToLong();
         long e = t.Call("Cell", 1, 2).ToObject().Get("Range").ToObject().Get("End").ToLong();
         d.Range(s, e).Get("Cells").ToObject().Call("Merge");
       }},
      {"field added and deleted", [](WordDoc& d) {
         com::Object fields = d.doc.Get("Fields").ToObject();
         fields.Call("Add", d.Range(0, 0), 64, "Other");
         fields.Call("Item", 2).ToObject().Call("Delete");
       }},
      {"fields updated", [](WordDoc& d) {
         d.doc.Call("Variables", "Client").ToObject().Let("Value", "A much longer client name");
         d.doc.Get("Fields").ToObject().Call("Update");
       }},
      {"bookmark added, replaced and deleted", [](WordDoc& d) {
         com::Object bms = d.doc.Get("Bookmarks").ToObject();
         bms.Call("Add", "aaa", d.Range(1, 2));
         bms.Call("Add", "Mark", d.Range(5, 6));
         bms.Call("Item", "zed").ToObject().Call("Delete");
       }},
      {"text box added and deleted", [](WordDoc& d) {
         com::Object shapes = d.doc.Get("Shapes").ToObject();
         shapes.Call("AddTextbox", 1, 10, 20, 100, 50, d.Range(0, 0)).ToObject().Let("Name", "A box");
         shapes.Call("Item", 1).ToObject().Call("Delete");
       }},
      {"pictures inline and floating", [](WordDoc& d) {
         d.doc.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\box.bmp", false, true, d.Range(2, 2));
         d.doc.Get("Shapes").ToObject().Call("AddPicture", "C:\\box.bmp", false, true, 1, 1);
         d.doc.Get("InlineShapes").ToObject().Call("Item", 1).ToObject().Call("ConvertToShape");
       }},
      {"endnote and comment", [](WordDoc& d) {
         d.doc.Get("Endnotes").ToObject().Call("Add", d.Range(3, 3), com::Variant::Missing(), "A note");
         d.doc.Get("Comments").ToObject().Call("Add", d.Range(0, 2), "A comment");
         d.doc.Get("Endnotes").ToObject().Call("Item", 1).ToObject().Call("Delete");
       }},
      {"revisions accepted", [](WordDoc& d) {
         d.doc.Let("TrackRevisions", true);
         d.Range(0, 12).Call("Delete");
         d.Range(0, 0).Call("InsertBefore", "In\r");
         d.doc.Call("AcceptAllRevisions");
       }},
      {"revisions rejected one by one", [](WordDoc& d) {
         d.doc.Let("TrackRevisions", true);
         d.Range(0, 0).Call("InsertBefore", "In\rto. ");
         d.Range(8, 14).Call("Delete");
         for (auto& r : com::ForEach(d.doc.Get("Revisions").ToObject())) r.ToObject().Call("Reject");
       }},
      {"replace all", [](WordDoc& d) {
         com::Object f = d.doc.Get("Content").ToObject().Get("Find").ToObject();
         f.Let("Text", "ab");
         f.Get("Replacement").ToObject().Let("Text", "a. b");
         f.Call("Execute", com::Named("Replace", 2));
       }},
      {"undo", [](WordDoc& d) {
         d.Range(0, 0).Call("InsertBefore", "One\rTwo ");
         d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Delete");
         d.doc.Call("Undo", 1);
       }},
      {"undo and redo", [](WordDoc& d) {
         d.Range(0, 0).Call("InsertBefore", "One\rTwo ");
         d.doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Delete");
         d.doc.Call("Undo", 2);
         d.doc.Call("Redo", 1);
       }},
      {"styles and fonts", [](WordDoc& d) {
         d.Range(0, 5).Let("Style", "Heading 1");
         d.Range(0, 3).Get("Font").ToObject().Let("Bold", true);
       }},
      // an empty story dropped leaves the file as it was, so the header's text shows the edit
      {"a footer dropped beside a header written", [](WordDoc& d) {
         d.Range(6, 6).Call("InsertBreak", wdSectionBreakContinuous);
         com::Object sec = d.doc.Get("Sections").ToObject().Call("Item", 2).ToObject();
         com::Object footer = sec.Get("Footers").ToObject().Call("Item", 1).ToObject();
         footer.Let("LinkToPrevious", false);
         sec.Get("Headers").ToObject().Call("Item", 1).ToObject().Get("Range").ToObject().Let("Text", "Head");
         footer.Let("LinkToPrevious", true);
       }},
  };
}

}  // namespace office::word::testing
