// Paragraph formatting: alignment of paragraphs (their own or their style's) and the ParagraphFormat
// objects of ranges and styles (room, line spacing, widow control and keeps).
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "internal.h"

namespace office::word {

namespace {

// Reads the value as a long and accepts only wdAlignParagraphLeft through
// wdAlignParagraphThaiJustify. The value 6 is also refused, and any refused value raises
// BadParameter; an accepted one is returned as given.
int CheckedAlignment(const com::Variant& v) {
  const long a = v.ToLong();
  if (a < wdAlignParagraphLeft || a > wdAlignParagraphThaiJustify || a == 6) Raise(err::BadParameter);
  return static_cast<int>(a);
}

// A measurement in points within [least, 1584].
double CheckedPoints(const com::Variant& v, double least) {
  const double pt = v.ToDouble();
  // The comparison is negated so that NaN is refused too, since every comparison with NaN is
  // false. With least 0, -1 raises and 1584 passes; with least -1584, -20 passes.
  if (!(pt >= least && pt <= 1584)) Raise(err::BadParameter);
  return pt;
}

// Line spacing after LineSpacingRule or LineSpacing is set, from what it was: single, 1.5 and
// double lines are 12, 18 and 24 points of a multiple.
std::pair<int, double> WithRule(std::pair<int, double> was, const com::Variant& v) {
  // Rules below wdLineSpaceSingle or above wdLineSpaceMultiple raise. The three fixed rules reset
  // the amount to 12, 18 or 24 points. Any other rule in range keeps the amount it had:
  // {wdLineSpaceExactly, 15} set to wdLineSpaceMultiple becomes {wdLineSpaceMultiple, 15}.
  const long rule = v.ToLong();
  if (rule < wdLineSpaceSingle || rule > wdLineSpaceMultiple) Raise(err::BadParameter);
  if (rule == wdLineSpaceSingle) return {wdLineSpaceSingle, 12};
  if (rule == wdLineSpace1pt5) return {wdLineSpace1pt5, 18};
  if (rule == wdLineSpaceDouble) return {wdLineSpaceDouble, 24};
  return {static_cast<int>(rule), was.second};
}

std::pair<int, double> WithSpacing(std::pair<int, double> was, const com::Variant& v) {
  // The amount must lie in [0.06, 1584]. Under AtLeast or Exactly only the amount changes and the
  // rule stays. Otherwise the rule follows from the amount: 18 gives wdLineSpace1pt5, 24 gives
  // double, 12 gives single, and 15 gives {wdLineSpaceMultiple, 15}.
  const double pt = CheckedPoints(v, 0.06);
  if (was.first == wdLineSpaceAtLeast || was.first == wdLineSpaceExactly) return {was.first, pt};
  const int rule = pt == 12   ? wdLineSpaceSingle
                   : pt == 18 ? wdLineSpace1pt5
                   : pt == 24 ? wdLineSpaceDouble
                              : wdLineSpaceMultiple;
  return {rule, pt};
}

// What the members of ParagraphFormat beside Alignment read and change of a paragraph (or a
// style): its room, line spacing and keeps.
struct Look {
  ParaSpacing spacing;
  // The line spacing as (rule, points), the same pair that WithRule and WithSpacing take and
  // return.
  std::pair<int, double> line;
  ParaKeeps keeps;
};

// Those members over the paragraphs' looks (each member set) and how they are changed (the room
// and keeps their own, the line spacing as they have it).
struct RoomAccess {
  std::function<void()> check;  // raises when the object is gone
  // One Look for each paragraph the object covers; a style gives exactly one.
  std::function<std::vector<Look>()> values;
  // Runs the given edit on each paragraph's Look and stores whatever it changed.
  std::function<void(const std::function<void(Look&)>&)> change;
};

// Registers five room properties on o: SpaceBefore, SpaceAfter, LeftIndent, RightIndent and
// FirstLineIndent. It also adds LineSpacingRule, LineSpacing, the Space1, Space15 and Space2
// methods, and the three keep flags. Every getter goes through agreed and every setter or method
// calls a.check first, so a gone object raises before anything is read or written.
void AddRoomMembers(WordObject& o, const RoomAccess& a) {
  // one value for all, or wdUndefined
  auto agreed = [a](const std::function<double(const Look&)>& of) {
    a.check();
    std::optional<double> value;
    for (const Look& l : a.values()) {
      const double v = of(l);
      // At the first paragraph that differs the result is kUndefined, as a double. Reads of 6 and
      // 12 give kUndefined, while 6 and 6 give 6.
      if (value && *value != v) return com::Variant(static_cast<double>(kUndefined));
      value = v;
    }
    // With no paragraphs at all the member reads 0.
    return com::Variant(value.value_or(0));
  };
  static const std::pair<const char*, std::optional<double> ParaSpacing::*> kMembers[] = {
      {"SpaceBefore", &ParaSpacing::before},
      {"SpaceAfter", &ParaSpacing::after},
      {"LeftIndent", &ParaSpacing::left},
      {"RightIndent", &ParaSpacing::right},
      {"FirstLineIndent", &ParaSpacing::firstLine}};
  for (const auto& entry : kMembers) {
    const char* name = entry.first;
    const auto member = entry.second;
    // Indents may be negative, down to -1584, but SpaceBefore and SpaceAfter must lie in [0,
    // 1584].
    const bool signedValue = member != &ParaSpacing::before && member != &ParaSpacing::after;
    o.Prop(
        name,
        [agreed, member](com::Args&) {
          // A member the paragraph does not set reads as 0.
          return agreed([member](const Look& l) { return (l.spacing.*member).value_or(0); });
        },
        [a, member, signedValue](com::Args&, const com::Variant& v) {
          a.check();
          const double pt = CheckedPoints(v, signedValue ? -1584 : 0);
          // Every paragraph gets the same checked value as its own setting.
          a.change([&](Look& l) { l.spacing.*member = pt; });
        });
  }
  o.Prop(
      "LineSpacingRule",
      [agreed](com::Args&) {
        // The rule goes through agreed as a double and is rounded back to a long, so a kUndefined
        // result comes back out as a long.
        const com::Variant v = agreed([](const Look& l) { return static_cast<double>(l.line.first); });
        return com::Variant::Long(static_cast<long>(std::lround(v.ToDouble())));
      },
      [a](com::Args&, const com::Variant& v) {
        a.check();
        // The rule is applied to each paragraph's own current spacing, so wdLineSpaceMultiple
        // keeps each paragraph's own amount.
        a.change([&](Look& l) { l.line = WithRule(l.line, v); });
      });
  o.Prop(
      "LineSpacing", [agreed](com::Args&) { return agreed([](const Look& l) { return l.line.second; }); },
      [a](com::Args&, const com::Variant& v) {
        a.check();
        a.change([&](Look& l) { l.line = WithSpacing(l.line, v); });
      });
  for (const auto& [name, rule] : {std::pair<const char*, int>{"Space1", wdLineSpaceSingle},
                                   {"Space15", wdLineSpace1pt5},
                                   {"Space2", wdLineSpaceDouble}})
    o.Method(name, [a, rule = rule](com::Args&) {
      a.check();
      // Works like setting LineSpacingRule to the fixed rule, and returns an empty variant.
      a.change([&](Look& l) { l.line = WithRule(l.line, com::Variant::Long(rule)); });
      return com::Variant();
    });
  // True (-1), False (0) or wdUndefined: widow control is two lines each side of a page break
  auto flag = [a, agreed](const std::function<bool(const ParaKeeps&)>& of,
                          const std::function<void(ParaKeeps&, bool)>& set) {
    return std::make_pair(
        [agreed, of](com::Args&) {
          // Each flag is counted as -1.0 or 0.0, so the getter yields True (-1), False (0) or
          // kUndefined.
          const double v = agreed([&](const Look& l) { return of(l.keeps) ? -1.0 : 0.0; }).ToDouble();
          return com::Variant::Long(static_cast<long>(v));
        },
        [a, set](com::Args&, const com::Variant& v) {
          a.check();
          const bool on = v.ToBool();
          a.change([&](Look& l) { set(l.keeps, on); });
        });
  };
  // Widow control reads on when either the widow or the orphan count is above 1. Setting it writes
  // both counts, as 2 for on or 0 for off.
  const auto widows = flag([](const ParaKeeps& k) { return *k.widows > 1 || *k.orphans > 1; },
                           [](ParaKeeps& k, bool on) { k.widows = k.orphans = on ? 2 : 0; });
  const auto next =
      flag([](const ParaKeeps& k) { return *k.withNext; }, [](ParaKeeps& k, bool on) { k.withNext = on; });
  const auto together =
      flag([](const ParaKeeps& k) { return *k.together; }, [](ParaKeeps& k, bool on) { k.together = on; });
  o.Prop("WidowControl", widows.first, widows.second);
  o.Prop("KeepWithNext", next.first, next.second);
  o.Prop("KeepTogether", together.first, together.second);
}

}  // namespace

// Walks the paragraph marks from the end of the paragraph at start to the end of the paragraph
// holding the range's last character, skipping row marks. A missing or empty story reads as left,
// and paragraphs that differ read as kUndefined.
int RangeAlignment(const Content& c, std::uint32_t story, long start, long end) {
  const Story* st = c.findStory(story);
  if (!st || st->text.empty()) return wdAlignParagraphLeft;
  // With std::max, a collapsed range such as [5,5) reads the paragraph at 5 and not the one at 4.
  const long last = c.ParagraphEnd(story, std::max(start, end - 1));
  std::optional<int> value;
  for (long i = c.ParagraphEnd(story, start); i <= last && i < static_cast<long>(st->text.size()); ++i) {
    const Element& e = st->text[static_cast<std::size_t>(i)];
    if (!e.IsParagraphEnd() || e.c == kRowMark) continue;
    const int a = ParagraphAlignment(c, e);
    if (value && *value != a) return kUndefined;
    value = a;
  }
  // A range with no paragraph mark in its walk reads as left.
  return value.value_or(wdAlignParagraphLeft);
}

// Stores alignment + 1 in the align byte of each paragraph mark, and skips marks that already hold
// that value. Touch runs only once, just before the first real change, so setting an alignment
// that is already there leaves the document unmarked.
void SetRangeAlignment(Content& c, std::uint32_t story, long start, long end, int alignment) {
  const long n = c.Length(story);
  // Start is clamped into the story, so a start at the story's length uses its last element.
  start = std::clamp(start, 0L, n - 1);
  // The start is checked before anything changes, then each mark is checked as it is reached. A
  // failure partway leaves the earlier paragraphs already changed.
  c.CheckWritable(story, start);
  const long last = c.ParagraphEnd(story, std::max(start, end - 1));
  const auto own = static_cast<std::uint8_t>(alignment + 1);
  bool touched = false;
  for (long i = c.ParagraphEnd(story, start); i <= last && i < n; ++i) {
    const Element& e = c.findStory(story)->text[static_cast<std::size_t>(i)];
    if (!e.IsParagraphEnd() || e.c == kRowMark || e.align == own) continue;
    c.CheckWritable(story, i);
    if (!touched) {
      c.Touch();
      touched = true;
    }
    c.story(story).text.Change(static_cast<std::size_t>(i), [&](Element& e) { e.align = own; });
  }
}

namespace {

// The paragraph marks of the paragraphs touching a range (row marks left out).
std::vector<long> MarksOf(const Content& c, std::uint32_t story, long start, long end) {
  // Same walk as RangeAlignment, but it returns the positions of the marks. A missing or empty
  // story gives none.
  std::vector<long> out;
  const Story* st = c.findStory(story);
  if (!st || st->text.empty()) return out;
  const long n = static_cast<long>(st->text.size());
  start = std::clamp(start, 0L, n - 1);
  const long last = c.ParagraphEnd(story, std::max(start, end - 1));
  for (long i = c.ParagraphEnd(story, start); i <= last && i < n; ++i) {
    const Element& e = st->text[static_cast<std::size_t>(i)];
    if (e.IsParagraphEnd() && e.c != kRowMark) out.push_back(i);
  }
  return out;
}

// Reads each paragraph's spacing, line spacing and keeps through ParagraphSpacing,
// ParagraphLineSpacing and ParagraphKeeps. Edits write the paragraph's own extra record.
RoomAccess RangeRoom(RangeObject* self, std::function<void()> check) {
  RoomAccess a;
  a.check = std::move(check);
  a.values = [self] {
    std::vector<Look> out;
    const Content& c = self->content();
    for (long m : MarksOf(c, self->story(), self->start(), self->end())) {
      const Element& e = c.findStory(self->story())->text[static_cast<std::size_t>(m)];
      out.push_back({ParagraphSpacing(c, e), ParagraphLineSpacing(c, e), ParagraphKeeps(c, e)});
    }
    return out;
  };
  a.change = [self](const std::function<void(Look&)>& f) {
    Content& c = self->content();
    const std::uint32_t story = self->story();
    bool touched = false;
    for (long m : MarksOf(c, story, self->start(), self->end())) {
      c.CheckWritable(story, m);
      const Element& e = c.findStory(story)->text[static_cast<std::size_t>(m)];
      ParaExtra x = c.Extra(e);
      const std::pair<int, double> was = ParagraphLineSpacing(c, e);
      // The Look holds the paragraph's own room and keeps but its line spacing as shown. This lets
      // WithRule and WithSpacing start from what the paragraph has now.
      Look look{x.spacing, was, x.keeps};
      f(look);
      x.spacing = look.spacing;
      x.keeps = look.keeps;
      // The line spacing goes into the paragraph's own record only when the edit changed it, so
      // other edits leave it as the paragraph had it.
      if (look.line != was) std::tie(x.lineRule, x.lineSpacing) = look.line;
      // An edit that changes nothing skips the paragraph, with no Touch and no new record.
      if (x == c.Extra(e)) continue;
      if (!touched) c.Touch();
      touched = true;
      // The changed record is interned and the mark is pointed at its id.
      const std::uint16_t id = c.InternExtra(x);
      c.story(story).text.Change(static_cast<std::size_t>(m), [&](Element& e) { e.extra = id; });
    }
  };
  return a;
}

}  // namespace

void AddParagraphFormatMembers(RangeObject& r) {
  auto self = &r;
  // Range.Alignment reads and writes the paragraphs directly through RangeAlignment and
  // SetRangeAlignment.
  auto get = [self](com::Args&) {
    return com::Variant::Long(RangeAlignment(self->content(), self->story(), self->start(), self->end()));
  };
  auto let = [self](com::Args&, const com::Variant& v) {
    SetRangeAlignment(self->content(), self->story(), self->start(), self->end(), CheckedAlignment(v));
  };
  // Paragraphs(i) is a range here: Paragraph.Alignment and Range.ParagraphFormat.Alignment.
  // (the room and line spacing members only on ParagraphFormat: made when asked for, not with every range)
  r.Prop("Alignment", get, let);
  // Each read of ParagraphFormat or Format builds a fresh ParagraphFormat object.
  auto format = [self, get, let](com::Args&) {
    auto f = std::make_shared<WordObject>("ParagraphFormat", self->ctx());
    // Each member checks w and raises NotAvailable once the range is gone. held keeps a plain
    // range alive as long as the format object, but the Selection is held only weakly.
    std::weak_ptr<RangeObject> w = std::static_pointer_cast<RangeObject>(self->shared_from_this());
    std::shared_ptr<RangeObject> held = self->isSelection() ? nullptr : w.lock();
    f->Prop(
        "Alignment",
        [w, held, get](com::Args& a) {
          if (w.expired()) Raise(err::NotAvailable);
          return get(a);
        },
        [w, held, let](com::Args& a, const com::Variant& v) {
          if (w.expired()) Raise(err::NotAvailable);
          let(a, v);
        });
    // RangeRoom keeps the raw self pointer, so its check guards it with the same expiry test.
    AddRoomMembers(*f, RangeRoom(self, [w, held] {
      if (w.expired()) Raise(err::NotAvailable);
    }));
    return com::Variant(com::Object(f));
  };
  r.Prop("ParagraphFormat", format);
  r.Prop("Format", format);
}

com::Object NewStyleParagraphFormat(const std::shared_ptr<DocContext>& ctx, const std::string& style) {
  auto f = std::make_shared<WordObject>("ParagraphFormat", ctx);
  Content* c = ctx->content.get();
  // The style is looked up by name at each call, so a deleted style raises NotAvailable with a
  // message.
  auto existing = [c, style]() -> Style& {
    Style* s = c->FindStyle(style);
    if (!s) Raise(err::NotAvailable, "The object has been deleted.");
    return *s;
  };
  f->Prop(
      "Alignment",
      [c, style, existing](com::Args&) {
        existing();
        return com::Variant::Long(StyleAlignment(*c, style));
      },
      [c, existing](com::Args&, const com::Variant& v) {
        const int a = CheckedAlignment(v);
        // Setting the alignment the style already has leaves the document untouched.
        if (existing().alignment == a) return;
        c->Touch();
        existing().alignment = a;
      });
  RoomAccess a;
  a.check = [existing] { existing(); };
  a.values = [c, style] {
    // One Look only, the style's spacing, line spacing and keeps as StyleSpacing and the others
    // give them.
    return std::vector<Look>{{StyleSpacing(*c, style), StyleLineSpacing(*c, style), StyleKeeps(*c, style)}};
  };
  a.change = [c, style, existing](const std::function<void(Look&)>& fn) {
    Style& s = existing();
    const std::pair<int, double> was = StyleLineSpacing(*c, style);
    Look look{s.spacing, was, s.keeps};
    fn(look);
    // An edit that changes nothing returns before Touch.
    if (look.spacing == s.spacing && look.keeps == s.keeps && look.line == was) return;
    c->Touch();
    Style& to = existing();
    to.spacing = look.spacing;
    to.keeps = look.keeps;
    // As with paragraphs, the line spacing is stored only when the edit changed it.
    if (look.line != was) to.lineSpacing = look.line;
  };
  AddRoomMembers(*f, a);
  return com::Object(f);
}

}  // namespace office::word
