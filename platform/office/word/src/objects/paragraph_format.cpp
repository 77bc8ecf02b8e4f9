// Paragraph formatting: alignment of paragraphs (their own or their style's) and the ParagraphFormat
// objects of ranges and styles.
#include <algorithm>
#include <set>

#include "internal.h"

namespace office::word {

namespace {

int CheckedAlignment(const com::Variant& v) {
  const long a = v.ToLong();
  if (a < wdAlignParagraphLeft || a > wdAlignParagraphThaiJustify || a == 6) Raise(err::BadParameter);
  return static_cast<int>(a);
}

}  // namespace

int RangeAlignment(const Content& c, std::uint32_t story, long start, long end) {
  const Story* st = c.findStory(story);
  if (!st || st->text.empty()) return wdAlignParagraphLeft;
  const long last = c.ParagraphEnd(story, std::max(start, end - 1));
  std::optional<int> value;
  for (long i = c.ParagraphEnd(story, start); i <= last && i < static_cast<long>(st->text.size()); ++i) {
    const Element& e = st->text[static_cast<std::size_t>(i)];
    if (!e.IsParagraphEnd() || e.c == kRowMark) continue;
    const int a = ParagraphAlignment(c, e);
    if (value && *value != a) return kUndefined;
    value = a;
  }
  return value.value_or(wdAlignParagraphLeft);
}

void SetRangeAlignment(Content& c, std::uint32_t story, long start, long end, int alignment) {
  const long n = c.Length(story);
  start = std::clamp(start, 0L, n - 1);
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
    c.story(story).text[static_cast<std::size_t>(i)].align = own;
  }
}

void AddParagraphFormatMembers(RangeObject& r) {
  auto self = &r;
  auto get = [self](com::Args&) {
    return com::Variant::Long(RangeAlignment(self->content(), self->story(), self->start(), self->end()));
  };
  auto let = [self](com::Args&, const com::Variant& v) {
    SetRangeAlignment(self->content(), self->story(), self->start(), self->end(), CheckedAlignment(v));
  };
  // Paragraphs(i) is a range here: Paragraph.Alignment and Range.ParagraphFormat.Alignment.
  r.Prop("Alignment", get, let);
  auto format = [self, get, let](com::Args&) {
    auto f = std::make_shared<WordObject>("ParagraphFormat", self->ctx());
    std::weak_ptr<RangeObject> w = std::static_pointer_cast<RangeObject>(self->shared_from_this());
    std::shared_ptr<RangeObject> held = self->isSelection() ? nullptr : w.lock();
    f->Prop("Alignment",
            [w, held, get](com::Args& a) {
              if (w.expired()) Raise(err::NotAvailable);
              return get(a);
            },
            [w, held, let](com::Args& a, const com::Variant& v) {
              if (w.expired()) Raise(err::NotAvailable);
              let(a, v);
            });
    return com::Variant(com::Object(f));
  };
  r.Prop("ParagraphFormat", format);
  r.Prop("Format", format);
}

com::Object NewStyleParagraphFormat(const std::shared_ptr<DocContext>& ctx, const std::string& style) {
  auto f = std::make_shared<WordObject>("ParagraphFormat", ctx);
  Content* c = ctx->content.get();
  auto existing = [c, style]() -> Style& {
    Style* s = c->FindStyle(style);
    if (!s) Raise(err::NotAvailable, "The object has been deleted.");
    return *s;
  };
  f->Prop("Alignment",
          [c, style, existing](com::Args&) {
            existing();
            return com::Variant::Long(StyleAlignment(*c, style));
          },
          [c, existing](com::Args&, const com::Variant& v) {
            const int a = CheckedAlignment(v);
            if (existing().alignment == a) return;
            c->Touch();
            existing().alignment = a;
          });
  return com::Object(f);
}

}  // namespace office::word
