// Lists: the numbers of list paragraphs as their list styles label them, a range's ListFormat, the
// document's Lists.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "internal.h"

namespace office::word {

// Collects the paragraphs touching [start, end) that count as list paragraphs. A story id that
// finds no story gives an empty vector. Each paragraph is judged by its end mark, which carries
// the paragraph's extra properties and its style.
std::vector<std::pair<long, long>> ListParagraphsOf(const Content& c, std::uint32_t story, long start, long end) {
  std::vector<std::pair<long, long>> units;
  const Story* st = c.findStory(story);
  if (!st) return units;
  for (auto& u : UnitsOf(c, story, start, end, kParagraph)) {
    // A paragraph's pair ends one past its mark, so u.second - 1 is the mark. For a paragraph [10,
    // 25) the mark is at 24.
    const Element& mark = st->text[static_cast<std::size_t>(u.second - 1)];
    // A paragraph is listed only when its extra properties name a list id that the document still
    // finds. An id of 0, or one that finds no list, falls through to the style test.
    const bool listed = mark.extra && c.Extra(mark).list && c.FindList(c.Extra(mark).list);
    // The style is looked up only for unlisted paragraphs. A style name that finds no style leaves
    // s null, so such a paragraph is not counted.
    const Style* s = listed ? nullptr : c.FindStyle(c.state().names[mark.para]);
    // rfind at position 0 tests for a prefix: "List Bullet" and "List" match, while "MyList" does
    // not.
    if (listed || (s && (s->type == kListStyle || s->name.rfind("List", 0) == 0))) units.push_back(u);
  }
  return units;
}

namespace {

// WdListType of a list paragraph: bullets and pictures as such; numbers simple while the list keeps
// to one level and shows one level's number, outline when it uses more, mixed with bullets.
int ListTypeOf(const Content& c, std::uint32_t story, const Content::ListNumber& num) {
  // Bullets and picture bullets are answered from the paragraph's own kind, before the list's
  // other paragraphs are scanned.
  if (num.kind == ListLevel::kBullet) return wdListBullet;
  if (num.kind == ListLevel::kPicture) return wdListPictureBullet;
  std::set<int> levels;
  bool bullets = false;
  int shown = 1;
  // Scans every numbered paragraph of the story to gather the levels used by the same list, and
  // whether any of them is not a plain number.
  for (const Content::ListNumber& n : *c.ListIndex(story)) {
    if (n.list != num.list) continue;
    levels.insert(n.level);
    bullets = bullets || n.kind != ListLevel::kNumber;
  }
  // shown is how many levels the paragraph's own level displays. It stays 1 when the list, its
  // style or that level is not found. A level showing "1.2" has displayLevels 2, which makes the
  // list outline.
  if (const List* l = c.FindList(num.list))
    if (const ListStyle* st = c.FindListStyle(l->style))
      if (num.level <= static_cast<int>(st->levels.size())) shown = st->levels[static_cast<std::size_t>(num.level - 1)].displayLevels;
  // One non-number item makes the whole list mixed. Otherwise, levels {1} with shown 1 gives
  // simple numbering, while levels {1, 2} gives outline.
  if (bullets) return wdListMixedNumbering;
  return levels.size() > 1 || shown > 1 ? wdListOutlineNumbering : wdListSimpleNumbering;
}

// The paragraphs of a list in a story, as [start, end) pairs.
std::vector<std::pair<long, long>> ParagraphsOfList(const Content& c, std::uint32_t story, std::uint32_t list) {
  std::vector<std::pair<long, long>> out;
  // Each paragraph runs from its paragraph start to one past its mark, the same [start, end) form
  // that UnitsOf gives.
  for (const Content::ListNumber& n : *c.ListIndex(story))
    if (n.list == list) out.emplace_back(c.ParagraphStart(story, n.mark), n.mark + 1);
  return out;
}

// The spans are fixed when the collection is made. The Range objects over them are made anew at
// each Count, Item or For Each.
com::Object RangesCollection(const std::shared_ptr<DocContext>& ctx, const char* name, std::uint32_t story,
                             std::vector<std::pair<long, long>> units) {
  return com::Object(NewCollection(ctx, name, [ctx, story, units] {
    std::vector<com::Object> out;
    for (auto& u : units) out.push_back(NewRange(ctx, story, u.first, u.second));
    return out;
  }));
}

// Holds only the story and the list id, and reads the list index at each call, so it reflects
// edits made after it was got.
com::Object ListObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t list) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("List", ctx);
  o->Prop("Range", [ctx, c, story, list](com::Args&) {
    auto ps = ParagraphsOfList(*c, story, list);
    // A list left with no numbered paragraphs has no range and raises as a deleted object.
    if (ps.empty()) Raise(err::NotAvailable, "The object has been deleted.");
    // Spans from the first list paragraph's start to the last one's end, including any unlisted
    // paragraphs between them.
    return com::Variant(NewRange(ctx, story, ps.front().first, ps.back().second));
  });
  o->Prop("ListParagraphs", [ctx, c, story, list](com::Args&) {
    return com::Variant(RangesCollection(ctx, "ListParagraphs", story, ParagraphsOfList(*c, story, list)));
  });
  // Counts the list's paragraphs across the whole story whose label is not empty.
  o->Method("CountNumberedItems", [c, story, list](com::Args&) {
    long count = 0;
    for (const Content::ListNumber& n : *c->ListIndex(story)) count += n.list == list && !n.label.empty();
    return com::Variant::Long(static_cast<int>(count));
  }, {"Optional NumberType", "Optional Level"});
  // A list id that no longer finds a list gives an empty style name rather than an error.
  o->Prop("StyleName", [c, list](com::Args&) {
    const List* l = c->FindList(list);
    return com::Variant(l ? l->style : std::string());
  });
  return com::Object(o);
}

}  // namespace

namespace {

// A range's ListFormat: it keeps its range; the Selection's does not keep the selection.
com::Object NewListFormat(RangeObject* owner) {
  auto fmt = std::make_shared<WordObject>("ListFormat", owner->ctx());
  // The weak pointer reaches the range. For a plain range, held keeps the range alive as long as
  // these lambdas exist. For the Selection, held is null, so once the selection is gone every
  // member raises NotAvailable.
  std::weak_ptr<RangeObject> w = std::static_pointer_cast<RangeObject>(owner->shared_from_this());
  std::shared_ptr<RangeObject> held = owner->isSelection() ? nullptr : w.lock();
  auto range = [w, held]() {
    auto r = w.lock();
    if (!r) Raise(err::NotAvailable);
    return r;
  };
  // the number of the range's first paragraph
  auto first = [range]() -> std::optional<Content::ListNumber> {
    auto r = range();
    const Content& c = r->content();
    // The number is read at the mark of the paragraph holding the range's start, so a range
    // starting mid-paragraph still reads that paragraph's number.
    return c.ListNumberAt(r->story(), c.ParagraphEnd(r->story(), r->start()));
  };
  // changes the list membership of the range's list paragraphs
  auto change = [range](const std::function<bool(ParaExtra&)>& f) {
    auto r = range();
    Content& c = r->content();
    // Touch runs once, just before the first paragraph that actually changes. When no paragraph
    // changes, the content is not touched.
    bool touched = false;
    for (auto& u : r->Units(kParagraph)) {
      const long mark = u.second - 1;
      // The extra properties are copied, so f edits a copy. Paragraphs with no list, or for which
      // f reports no change, are skipped without a writability check.
      ParaExtra x = c.Extra(c.findStory(r->story())->text[static_cast<std::size_t>(mark)]);
      if (!x.list || !f(x)) continue;
      c.CheckWritable(r->story(), mark);
      if (!touched) c.Touch();
      touched = true;
      // The edited properties are interned to a small id, and the mark is changed to point at that
      // id.
      const std::uint16_t id = c.InternExtra(x);
      c.story(r->story()).text.Change(static_cast<std::size_t>(mark), [&](Element& e) { e.extra = id; });
    }
  };
  // A range whose first paragraph has no list number reads an empty string here and 0 for
  // ListValue.
  fmt->Prop("ListString", [first](com::Args&) {
    auto n = first();
    return com::Variant(n ? n->label : std::string());
  });
  fmt->Prop("ListValue", [first](com::Args&) {
    auto n = first();
    return com::Variant::Long(n ? n->value : 0);
  });
  fmt->Prop("ListType", [range, first](com::Args&) {
    auto n = first();
    return com::Variant::Long(n ? ListTypeOf(range()->content(), range()->story(), *n) : wdListNoNumbering);
  });
  // A paragraph without a list number reports level 1.
  fmt->Prop("ListLevelNumber", [first](com::Args&) {
    auto n = first();
    return com::Variant::Long(n ? n->level : 1);
  }, [change](com::Args&, const com::Variant& v) {
    const long level = v.ToLong();
    // Levels run from 1 to 9. A value of 0 or 10 raises before any paragraph is changed.
    if (level < 1 || level > 9) Raise(err::BadParameter);
    change([level](ParaExtra& x) {
      // Paragraphs already at the level report no change, so setting the current level touches
      // nothing.
      if (x.level == level) return false;
      x.level = static_cast<int>(level);
      return true;
    });
  });
  fmt->Prop("List", [range, first](com::Args&) -> com::Variant {
    auto n = first();
    // A range whose first paragraph is unnumbered gives an empty object rather than raising.
    if (!n) return com::Variant(com::Object());
    return com::Variant(ListObject(range()->ctx(), range()->story(), n->list));
  });
  fmt->Method("CountNumberedItems", [range](com::Args&) {
    auto r = range();
    const Content& c = r->content();
    long count = 0;
    // Counts only the list paragraphs inside the range, using the number at each paragraph's mark.
    // A paragraph listed only by its style counts when it also has a number with a label.
    for (auto& u : ListParagraphsOf(c, r->story(), r->start(), r->end())) {
      auto n = c.ListNumberAt(r->story(), u.second - 1);
      count += n && !n->label.empty();
    }
    return com::Variant::Long(static_cast<int>(count));
  }, {"Optional NumberType", "Optional Level"});
  fmt->Method("RemoveNumbers", [change](com::Args&) -> com::Variant {
    // change skips paragraphs with no list before calling this, so clearing list, level, restart
    // and the unnumbered flag applies to every numbered paragraph of the range.
    change([](ParaExtra& x) {
      x.list = 0;
      x.level = 0;
      x.restart = -1;
      x.unnumbered = false;
      return true;
    });
    return {};
  }, {"Optional NumberType"});
  return com::Object(fmt);
}

}  // namespace

void AddListFormatMembers(RangeObject& r) {
  // A raw pointer suffices here: the getters are properties of r itself and run as its members.
  RangeObject* self = &r;
  r.Prop("ListFormat", [self](com::Args&) { return com::Variant(NewListFormat(self)); });
  r.Prop("ListParagraphs", [self](com::Args&) {
    // The spans are taken from the range as it is when the property is read.
    return com::Variant(RangesCollection(self->ctx(), "ListParagraphs", self->story(),
                                         ListParagraphsOf(self->content(), self->story(), self->start(), self->end())));
  });
}

// Lists come from the main story only. There is one List per distinct list id, in the order each
// id first appears in the index; the set drops repeats.
com::Object ListsCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  return com::Object(NewCollection(ctx, "Lists", [ctx, c] {
    std::vector<com::Object> out;
    std::set<std::uint32_t> seen;
    for (const Content::ListNumber& n : *c->ListIndex(kMainStory))
      if (seen.insert(n.list).second) out.push_back(ListObject(ctx, kMainStory, n.list));
    return out;
  }));
}

}  // namespace office::word
