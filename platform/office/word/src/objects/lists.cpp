// Lists: the numbers of list paragraphs as their list styles label them, a range's ListFormat, the
// document's Lists.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "internal.h"

namespace office::word {

namespace {

ListLevel PlainLevel(int level) {
  ListLevel l;
  l.suffix = ".";
  l.indent = 36.0 * level;
  l.hanging = 18;
  return l;
}

const ListLevel& LevelOf(const ListStyle* style, int level, ListLevel& scratch) {
  if (style && level >= 1 && level <= static_cast<int>(style->levels.size())) return style->levels[static_cast<std::size_t>(level - 1)];
  scratch = PlainLevel(level);
  return scratch;
}

std::string Roman(int n, bool upper) {
  static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                       {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                       {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string out;
  for (auto [v, s] : digits)
    for (; n >= v; n -= v) out += s;
  if (upper)
    for (char& ch : out) ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

}  // namespace

ListLevel ListLevelOf(const Content& c, const ParaExtra& x) {
  const List* l = c.FindList(x.list);
  ListLevel scratch;
  return LevelOf(l ? c.FindListStyle(l->style) : nullptr, std::clamp(x.level, 1, 10), scratch);
}

std::string FormatListNumber(int value, const std::string& format, bool letterSync) {
  if (format.empty()) return {};
  if (value <= 0) return std::to_string(value);
  if (format == "a" || format == "A") {
    const char base = format == "a" ? 'a' : 'A';
    if (letterSync) return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), static_cast<char>(base + (value - 1) % 26));
    std::string out;  // a .. z, aa, ab, ...
    for (int n = value; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>(base + (n - 1) % 26));
    return out;
  }
  if ((format == "i" || format == "I") && value < 4000) return Roman(value, format == "I");
  return std::to_string(value);
}

std::vector<Content::ListNumber> NumberLists(const Content& c, const Story& st) {
  std::vector<Content::ListNumber> out;
  const State& s = c.state();
  if (s.lists.empty()) return out;
  struct Counters {
    std::array<int, 10> value{};
    std::array<bool, 10> started{};
  };
  std::map<std::uint32_t, Counters> counters;
  const long n = static_cast<long>(st.text.size());
  for (long pos = 0; pos < n; ++pos) {
    const Element& e = st.text[static_cast<std::size_t>(pos)];
    if (!e.extra || !e.IsParagraphEnd() || e.c == kRowMark) continue;
    const ParaExtra& x = c.Extra(e);
    const List* list = x.list ? c.FindList(x.list) : nullptr;
    if (!list) continue;
    const ListStyle* style = c.FindListStyle(list->style);
    const int level = std::clamp(x.level, 1, 10);
    Content::ListNumber num;
    num.mark = pos;
    num.list = list->id;
    num.level = level;
    ListLevel scratch;
    const ListLevel& lv = LevelOf(style, level, scratch);
    num.kind = lv.kind;
    Counters& ctr = counters[list->id];
    if (x.unnumbered) {
      out.push_back(std::move(num));
      continue;
    }
    for (int k = level; k < 10; ++k) ctr.started[static_cast<std::size_t>(k)] = false;
    int& v = ctr.value[static_cast<std::size_t>(level - 1)];
    if (x.restart >= 0) v = x.restart;
    else if (ctr.started[static_cast<std::size_t>(level - 1)]) ++v;
    else v = lv.start;
    ctr.started[static_cast<std::size_t>(level - 1)] = true;
    for (int k = 1; k < level; ++k)
      if (!ctr.started[static_cast<std::size_t>(k - 1)]) {
        ListLevel sk;
        ctr.value[static_cast<std::size_t>(k - 1)] = LevelOf(style, k, sk).start;
        ctr.started[static_cast<std::size_t>(k - 1)] = true;
      }
    num.value = v;
    auto numberOf = [&](int k) {
      ListLevel sk;
      const ListLevel& l = LevelOf(style, k, sk);
      return FormatListNumber(ctr.value[static_cast<std::size_t>(k - 1)], l.format, l.letterSync);
    };
    if (lv.kind == ListLevel::kBullet) {
      num.label = lv.bullet;
    } else if (lv.kind == ListLevel::kNumber) {
      if (!lv.pattern.empty()) {
        // "%1%.%2%." : each level's number in its own format
        const std::string& p = lv.pattern;
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (p[i] == '%') {
            std::size_t j = i + 1;
            while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
            if (j < p.size() && p[j] == '%' && j > i + 1) {
              const int k = std::atoi(p.substr(i + 1, j - i - 1).c_str());
              if (k >= 1 && k <= level) num.label += numberOf(k);
              i = j;
              continue;
            }
          }
          num.label += p[i];
        }
      } else {
        num.label = lv.prefix;
        const int from = std::max(1, level - std::max(1, lv.displayLevels) + 1);
        for (int k = from; k <= level; ++k) {
          if (k > from) num.label += '.';
          num.label += numberOf(k);
        }
        num.label += lv.suffix;
      }
    }
    out.push_back(std::move(num));
  }
  return out;
}

std::vector<std::pair<long, long>> ListParagraphsOf(const Content& c, std::uint32_t story, long start, long end) {
  std::vector<std::pair<long, long>> units;
  const Story* st = c.findStory(story);
  if (!st) return units;
  for (auto& u : UnitsOf(c, story, start, end, kParagraph)) {
    const Element& mark = st->text[static_cast<std::size_t>(u.second - 1)];
    const bool listed = mark.extra && c.Extra(mark).list && c.FindList(c.Extra(mark).list);
    const Style* s = listed ? nullptr : c.FindStyle(c.state().names[mark.para]);
    if (listed || (s && (s->type == kListStyle || s->name.rfind("List", 0) == 0))) units.push_back(u);
  }
  return units;
}

namespace {

// WdListType of a list paragraph: bullets and pictures as such; numbers simple while the list keeps
// to one level and shows one level's number, outline when it uses more, mixed with bullets.
int ListTypeOf(const Content& c, std::uint32_t story, const Content::ListNumber& num) {
  if (num.kind == ListLevel::kBullet) return wdListBullet;
  if (num.kind == ListLevel::kPicture) return wdListPictureBullet;
  std::set<int> levels;
  bool bullets = false;
  int shown = 1;
  for (const Content::ListNumber& n : *c.ListIndex(story)) {
    if (n.list != num.list) continue;
    levels.insert(n.level);
    bullets = bullets || n.kind != ListLevel::kNumber;
  }
  if (const List* l = c.FindList(num.list))
    if (const ListStyle* st = c.FindListStyle(l->style))
      if (num.level <= static_cast<int>(st->levels.size())) shown = st->levels[static_cast<std::size_t>(num.level - 1)].displayLevels;
  if (bullets) return wdListMixedNumbering;
  return levels.size() > 1 || shown > 1 ? wdListOutlineNumbering : wdListSimpleNumbering;
}

// The paragraphs of a list in a story, as [start, end) pairs.
std::vector<std::pair<long, long>> ParagraphsOfList(const Content& c, std::uint32_t story, std::uint32_t list) {
  std::vector<std::pair<long, long>> out;
  for (const Content::ListNumber& n : *c.ListIndex(story))
    if (n.list == list) out.emplace_back(c.ParagraphStart(story, n.mark), n.mark + 1);
  return out;
}

com::Object RangesCollection(const std::shared_ptr<DocContext>& ctx, const char* name, std::uint32_t story,
                             std::vector<std::pair<long, long>> units) {
  return com::Object(NewCollection(ctx, name, [ctx, story, units] {
    std::vector<com::Object> out;
    for (auto& u : units) out.push_back(NewRange(ctx, story, u.first, u.second));
    return out;
  }));
}

com::Object ListObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, std::uint32_t list) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("List", ctx);
  o->Prop("Range", [ctx, c, story, list](com::Args&) {
    auto ps = ParagraphsOfList(*c, story, list);
    if (ps.empty()) Raise(err::NotAvailable, "The object has been deleted.");
    return com::Variant(NewRange(ctx, story, ps.front().first, ps.back().second));
  });
  o->Prop("ListParagraphs", [ctx, c, story, list](com::Args&) {
    return com::Variant(RangesCollection(ctx, "ListParagraphs", story, ParagraphsOfList(*c, story, list)));
  });
  o->Method("CountNumberedItems", [c, story, list](com::Args&) {
    long count = 0;
    for (const Content::ListNumber& n : *c->ListIndex(story)) count += n.list == list && !n.label.empty();
    return com::Variant::Long(static_cast<int>(count));
  }, {"Optional NumberType", "Optional Level"});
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
    return c.ListNumberAt(r->story(), c.ParagraphEnd(r->story(), r->start()));
  };
  // changes the list membership of the range's list paragraphs
  auto change = [range](const std::function<bool(ParaExtra&)>& f) {
    auto r = range();
    Content& c = r->content();
    bool touched = false;
    for (auto& u : r->Units(kParagraph)) {
      const long mark = u.second - 1;
      ParaExtra x = c.Extra(c.findStory(r->story())->text[static_cast<std::size_t>(mark)]);
      if (!x.list || !f(x)) continue;
      c.CheckWritable(r->story(), mark);
      if (!touched) c.Touch();
      touched = true;
      const std::uint16_t id = c.InternExtra(x);
      c.story(r->story()).text[static_cast<std::size_t>(mark)].extra = id;
    }
  };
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
  fmt->Prop("ListLevelNumber", [first](com::Args&) {
    auto n = first();
    return com::Variant::Long(n ? n->level : 1);
  }, [change](com::Args&, const com::Variant& v) {
    const long level = v.ToLong();
    if (level < 1 || level > 9) Raise(err::BadParameter);
    change([level](ParaExtra& x) {
      if (x.level == level) return false;
      x.level = static_cast<int>(level);
      return true;
    });
  });
  fmt->Prop("List", [range, first](com::Args&) -> com::Variant {
    auto n = first();
    if (!n) return com::Variant(com::Object());
    return com::Variant(ListObject(range()->ctx(), range()->story(), n->list));
  });
  fmt->Method("CountNumberedItems", [range](com::Args&) {
    auto r = range();
    const Content& c = r->content();
    long count = 0;
    for (auto& u : ListParagraphsOf(c, r->story(), r->start(), r->end())) {
      auto n = c.ListNumberAt(r->story(), u.second - 1);
      count += n && !n->label.empty();
    }
    return com::Variant::Long(static_cast<int>(count));
  }, {"Optional NumberType", "Optional Level"});
  fmt->Method("RemoveNumbers", [change](com::Args&) -> com::Variant {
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
  RangeObject* self = &r;
  r.Prop("ListFormat", [self](com::Args&) { return com::Variant(NewListFormat(self)); });
  r.Prop("ListParagraphs", [self](com::Args&) {
    return com::Variant(RangesCollection(self->ctx(), "ListParagraphs", self->story(),
                                         ListParagraphsOf(self->content(), self->story(), self->start(), self->end())));
  });
}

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
