// The collections answer from a cache kept with the story: after every kind of edit, Count and
// every item are those of the same state read afresh, for collections taken anew and held ones.
#include <functional>
#include <string>
#include <vector>

#include "edit_paths.h"
#include "testing/temp_prefix.h"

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
  ASSERT_TRUE(WriteBoxPicture());
  for (auto& c : EditPaths()) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    EditPathDocument(d);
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
