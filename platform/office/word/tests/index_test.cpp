// The collections answer from an index kept with the story: after every kind of edit, Count and
// every item are those of the same state read afresh, for collections taken anew and held ones.
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_prefix.h"
#include "win/files.h"
#include "word_fixture.h"

namespace office::word::testing {
namespace {

// What the collections show: their counts and each item's place or name, one line each.
std::string Collections(com::Object doc, const std::vector<com::Object>& held = {}) {
  std::string out;
  auto place = [](const com::Object& r) {
    return std::to_string(r.Get("Start").ToLong()) + "-" + std::to_string(r.Get("End").ToLong());
  };
  auto list = [&](const std::string& name, const com::Object& all, const std::function<std::string(com::Object)>& key) {
    long n = all.Get("Count").ToLong();
    out += name + " " + std::to_string(n) + ":";
    for (long i = 1; i <= n; ++i) out += " " + key(all.Call("Item", i).ToObject());
    out += "\n";
  };
  for (const char* unit : {"Paragraphs", "Words", "Sentences", "Characters"})
    list(unit, doc.Get(unit).ToObject(), place);
  const char* live[] = {"Tables", "Fields", "Bookmarks", "Shapes", "InlineShapes"};
  std::function<std::string(com::Object)> keys[] = {
      [&](com::Object t) { return place(t.Get("Range").ToObject()); },
      [](com::Object f) { return f.Get("Code").ToObject().Get("Text").ToString(); },
      [](com::Object b) { return b.Get("Name").ToString() + "@" + std::to_string(b.Get("Start").ToLong()); },
      [](com::Object s) { return s.Get("Name").ToString(); },
      [&](com::Object p) { return place(p.Get("Range").ToObject()); },
  };
  for (std::size_t k = 0; k < std::size(live); ++k) {
    list(live[k], doc.Get(live[k]).ToObject(), keys[k]);
    if (k < held.size()) list(std::string("held ") + live[k], held[k], keys[k]);
  }
  return out;
}

// The same collections of a document holding a copy of d's state, whose index is new.
std::string Afresh(WordDoc& d) {
  WordDoc fresh;
  fresh.content().state() = static_cast<const Content&>(d.content()).state();
  std::string out = Collections(fresh.doc);
  // Held collections show what new ones show.
  for (const char* live : {"Tables", "Fields", "Bookmarks", "Shapes", "InlineShapes"}) {
    std::string line = live;
    std::size_t at = out.find("\n" + line + " ");
    std::size_t end = out.find('\n', at + 1);
    out.insert(end + 1, "held " + out.substr(at + 1, end - at));
  }
  return out;
}

TEST(WordCollectionIndex, EveryEditKeepsCountAndItemsRight) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::WriteFileBytes("C:\\box.bmp", std::string("BM") + std::string(16, '\0') +
                                                     std::string("\x0c\0\0\0\x18\0\0\0", 8)));
  struct Case {
    const char* name;
    std::function<void(WordDoc&)> edit;
  } cases[] = {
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
      {"styles and fonts", [](WordDoc& d) {
         d.Range(0, 5).Let("Style", "Heading 1");
         d.Range(0, 3).Get("Font").ToObject().Let("Bold", true);
       }},
      {"a header dropped", [](WordDoc& d) {
         com::Object h = d.doc.Get("Sections").ToObject().Call("Item", 1).ToObject().Get("Headers").ToObject().Call("Item", 1).ToObject();
         h.Get("Range").ToObject().Let("Text", "Head");
         h.Let("Exists", false);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    d.Type("ab cd. Ef\rgh ij\r");
    d.AddTable(2, 2);
    d.Type("kl");
    d.doc.Get("Variables").ToObject().Call("Add", "Client", "Acme");
    d.doc.Get("Fields").ToObject().Call("Add", d.Range(1, 1), 64, "Client");
    d.doc.Get("Bookmarks").ToObject().Call("Add", "zed", d.Range(0, 2));
    d.doc.Get("Shapes").ToObject().Call("AddTextbox", 1, 10, 20, 100, 50, d.Range(12, 12));
    std::vector<com::Object> held;
    for (const char* live : {"Tables", "Fields", "Bookmarks", "Shapes", "InlineShapes"})
      held.push_back(d.doc.Get(live).ToObject());
    // Every collection read once, so that its index is made before the edit.
    ASSERT_EQ(Collections(d.doc, held), Afresh(d));
    c.edit(d);
    EXPECT_EQ(Collections(d.doc, held), Afresh(d));
  }
}

TEST(WordCollectionIndex, UnitsOfARangeAreThoseTouchingIt) {
  WordDoc d;
  d.Type("One two. Three\rFour five\r\rSix");
  d.AddTable(1, 2);
  struct Case {
    long start, end;
    const char* unit;
    std::vector<std::pair<long, long>> units;
  } cases[] = {
      {0, 0, "Paragraphs", {{0, 15}}},
      {14, 15, "Paragraphs", {{0, 15}}},
      {15, 15, "Paragraphs", {{15, 25}}},
      {10, 26, "Paragraphs", {{0, 15}, {15, 25}, {25, 26}}},
      {5, 9, "Words", {{4, 7}, {7, 9}}},
      {9, 9, "Sentences", {{9, 15}}},
      {3, 10, "Sentences", {{0, 9}, {9, 15}}},
      {24, 26, "Characters", {{24, 25}, {25, 26}}},
      {29, 29, "Characters", {{29, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " of " + std::to_string(c.start) + "-" + std::to_string(c.end));
    com::Object all = d.Range(c.start, c.end).Get(c.unit).ToObject();
    std::vector<std::pair<long, long>> got;
    for (long i = 1; i <= all.Get("Count").ToLong(); ++i) {
      com::Object r = all.Call("Item", i).ToObject();
      got.emplace_back(r.Get("Start").ToLong(), r.Get("End").ToLong());
    }
    EXPECT_EQ(got, c.units);
    EXPECT_EQ(ErrorOf([&] { all.Call("Item", static_cast<long>(c.units.size()) + 1); }), 5941);
  }
}

}  // namespace
}  // namespace office::word::testing
