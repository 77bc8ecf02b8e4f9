// Styles and fonts.
#include <algorithm>
#include <utility>

#include "internal.h"
#include "odf_names.h"
#include "win/casefold.h"

namespace office::word {

namespace {

// Every Style and style Font member looks the style up by name through this function. An object
// whose style has since been deleted therefore raises instead of reading stale data.
Style& Existing(Content& c, const std::string& name) {
  Style* s = c.FindStyle(name);
  if (!s) Raise(err::NotAvailable, "The object has been deleted.");
  return *s;
}

// A Font's members over an accessor of optional values (style) or of a range's positions.
struct FontAccess {
  // getText takes a pointer to an optional string member of Font.
  std::function<com::Variant(std::optional<std::string> Font::*)> getText;
  // get hands a reader the font to report and returns that reader's value. set hands a mutator the
  // font or fonts to change.
  std::function<com::Variant(std::function<com::Variant(const Font&)>)> get;
  std::function<void(std::function<void(Font&)>)> set;
};

// Each getter passes fa.get a reader for one Font field, and each setter checks its value before
// passing fa.set a change to that field. The same members therefore serve both style fonts and
// range fonts.
void AddFontMembers(WordObject& o, const FontAccess& fa) {
  auto tri = [](std::optional<bool> Font::*m) {
    // Unset reads as false. True is reported as -1 and false as 0.
    return [m](const Font& f) { return com::Variant::Long((f.*m).value_or(false) ? -1 : 0); };
  };
  o.Prop("Name", [fa](com::Args&) { return fa.get([](const Font& f) { return com::Variant(f.name.value_or("")); }); },
         [fa](com::Args&, const com::Variant& v) {
           std::string n = v.ToString();
           fa.set([n](Font& f) { f.name = n; });
         });
  o.Prop("Size", [fa](com::Args&) {
    // An unset size reads as 12.
    return fa.get([](const Font& f) { return com::Variant(static_cast<float>(f.size.value_or(12))); });
  },
         [fa](com::Args&, const com::Variant& v) {
           double s = v.ToDouble();
           // Sizes from 1 to 1638 inclusive are accepted.
           if (s < 1 || s > 1638) Raise(err::BadParameter);
           fa.set([s](Font& f) { f.size = s; });
         });
  struct B {
    const char* name;
    std::optional<bool> Font::*m;
  };
  // The four boolean properties share one getter and setter shape through a Font member pointer.
  for (B b : {B{"Bold", &Font::bold}, B{"Italic", &Font::italic}, B{"Hidden", &Font::hidden},
              B{"SmallCaps", &Font::smallCaps}}) {
    auto m = b.m;
    o.Prop(b.name, [fa, get = tri(m)](com::Args&) { return fa.get(get); },
           [fa, m](com::Args&, const com::Variant& v) {
             bool on = v.ToBool();
             fa.set([m, on](Font& f) { f.*m = on; });
           });
  }
  o.Prop(
      "Spacing",
      [fa](com::Args&) {
        return fa.get([](const Font& f) { return com::Variant(static_cast<float>(f.spacing.value_or(0))); });
      },
      [fa](com::Args&, const com::Variant& v) {
        const double s = v.ToDouble();
        // The negated comparison also rejects NaN, since every comparison with NaN is false.
        if (!(std::abs(s) <= kMaxLetterSpacing)) Raise(err::BadParameter);
        fa.set([s](Font& f) { f.spacing = s; });
      });
  o.Prop("Underline", [fa](com::Args&) {
    return fa.get([](const Font& f) { return com::Variant::Long(f.underline.value_or(wdUnderlineNone)); });
  },
         [fa](com::Args&, const com::Variant& v) {
           // True is a single underline, as Word takes it
           long u = v.ToLong();
           if (u == -1) u = wdUnderlineSingle;
           // Any value other than none must have a mapping in odfnames::UnderlineOf.
           if (u != wdUnderlineNone && !odfnames::UnderlineOf(static_cast<int>(u))) Raise(err::BadParameter);
           fa.set([u](Font& f) { f.underline = static_cast<int>(u); });
         });
  o.Prop("Color", [fa](com::Args&) {
    return fa.get([](const Font& f) { return com::Variant::Long(f.color.value_or(kColorAutomatic)); });
  },
         [fa](com::Args&, const com::Variant& v) {
           std::int32_t c = v.ToLong();
           fa.set([c](Font& f) { f.color = c; });
         });
}

}  // namespace

com::Object NewStyleFont(const std::shared_ptr<DocContext>& ctx, const std::string& style) {
  auto o = std::make_shared<WordObject>("Font", ctx);
  Content* c = ctx->content.get();
  FontAccess fa;
  fa.get = [c, style](std::function<com::Variant(const Font&)> read) {
    // The style's effective font: its chain from the root.
    Font f;
    std::vector<const Style*> chain;
    const Style* s = &Existing(*c, style);
    // The walk follows base names from the style. It stops at a missing base, at a style already
    // seen, or after 32 entries, so a base cycle can't loop forever.
    while (s && chain.size() < 32 && std::find(chain.begin(), chain.end(), s) == chain.end()) {
      chain.push_back(s);
      s = s->base.empty() ? nullptr : c->FindStyle(s->base);
    }
    // Normal is laid underneath when the chain's root isn't Normal and the style itself is a
    // paragraph style.
    if (chain.back()->name != "Normal" && chain.front()->type == kParagraphStyle)
      if (const Style* n = c->FindStyle("Normal")) f.Overlay(n->font);
    // Fonts are overlaid from the root toward the style, so nearer styles win. For Heading based
    // on Normal, Normal goes first and Heading overrides it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f.Overlay((*it)->font);
    return read(f);
  };
  fa.set = [c, style](std::function<void(Font&)> change) {
    Font f = Existing(*c, style).font;
    change(f);
    // An unchanged font doesn't mark the document as changed.
    if (f == Existing(*c, style).font) return;
    c->Touch();
    Existing(*c, style).font = f;
  };
  AddFontMembers(*o, fa);
  return com::Object(o);
}

com::Object NewRangeFont(const std::shared_ptr<DocContext>& ctx, RangeObject* owner) {
  auto o = std::make_shared<WordObject>("Font", ctx);
  auto strong = std::static_pointer_cast<RangeObject>(owner->shared_from_this());
  std::weak_ptr<RangeObject> w = strong;
  // A Range's Font keeps its range; the Selection's does not keep the selection.
  std::shared_ptr<RangeObject> held = owner->isSelection() ? nullptr : strong;
  Content* c = ctx->content.get();
  FontAccess fa;
  // The range is reached through a weak pointer. When it is gone, reading raises.
  fa.get = [c, w, held](std::function<com::Variant(const Font&)> read) -> com::Variant {
    auto r = w.lock();
    if (!r) Raise(err::NotAvailable);
    long s = r->start(), e = r->end();
    if (s == e) {
      // A collapsed range reads the font of the element before it, unless that element ends a
      // paragraph or the range is at 0. A pending font is then overlaid on top.
      Font f = c->EffectiveFont(r->story(), s > 0 && !c->story(r->story()).text[s - 1].IsParagraphEnd() ? s - 1 : s);
      if (r->hasPending) f.Overlay(r->pending.font);
      return read(f);
    }
    const Story& st = c->story(r->story());
    bool anyText = false;
    for (long i = s; i < e; ++i)
      if (!st.text[i].IsParagraphEnd()) anyText = true;
    std::optional<com::Variant> value;
    for (long i = s; i < e; ++i) {
      if (anyText && st.text[i].IsParagraphEnd()) continue;
      com::Variant v = read(c->EffectiveFont(r->story(), i));
      if (!value) value = v;
      else if (!(*value == v)) return v.IsString() ? com::Variant("") : com::Variant::Long(kUndefined);
    }
    return value ? *value : com::Variant::Long(kUndefined);
  };
  fa.set = [c, w](std::function<void(Font&)> change) {
    auto r = w.lock();
    if (!r) Raise(err::NotAvailable);
    // A collapsed Selection stores the change as its pending font. A collapsed Range formats the
    // single element at its start.
    if (r->start() == r->end()) {
      if (r->isSelection()) {
        change(r->pending.font);
        r->hasPending = true;
        return;
      }
      c->SetCharFormat(r->story(), r->start(), r->start() + 1, [&](CharFormat& f) { change(f.font); });
      return;
    }
    c->SetCharFormat(r->story(), r->start(), r->end(), [&](CharFormat& f) { change(f.font); });
  };
  AddFontMembers(*o, fa);
  return com::Object(o);
}

com::Object NewStyleObject(const std::shared_ptr<DocContext>& ctx, const std::string& name) {
  Content* c = ctx->content.get();
  // The name is resolved to the stored spelling once. Each member then finds the style again, so a
  // deleted style raises.
  std::string canonical = Existing(*c, name).name;
  auto o = std::make_shared<WordObject>("Style", ctx);
  auto nameGet = [c, canonical](com::Args&) { return com::Variant(Existing(*c, canonical).name); };
  o->Prop("NameLocal", nameGet);
  o->SetDefaultMember("NameLocal");
  o->Prop("Name", nameGet);
  o->Prop("Type", [c, canonical](com::Args&) { return com::Variant::Long(Existing(*c, canonical).type); });
  o->Prop("BuiltIn", [c, canonical](com::Args&) { return Bool(Existing(*c, canonical).builtIn); });
  o->Prop("InUse", [c, canonical](com::Args&) {
    Existing(*c, canonical);
    return Bool(c->StyleInUse(canonical));
  });
  o->Prop("BaseStyle",
          [ctx, c, canonical](com::Args&) -> com::Variant {
            const Style& s = Existing(*c, canonical);
            if (s.base.empty()) return com::Variant("");
            // A base that names no existing style is returned as its name rather than as an
            // object.
            if (!c->FindStyle(s.base)) return com::Variant(s.base);
            return NewStyleObject(ctx, s.base);
          },
          [c, canonical](com::Args&, const com::Variant& v) {
            // An empty string clears the base. Any other value is turned into a style name by
            // StyleNameOf.
            std::string base = v.IsString() && v.StringRef().empty() ? std::string() : StyleNameOf(*c, v);
            // A base that leads back to the style would loop.
            for (const Style* b = c->FindStyle(base); b; b = b->base.empty() ? nullptr : c->FindStyle(b->base))
              if (win::NamesEqualNoCase(b->name, canonical)) Raise(err::BadParameter);
            if (Existing(*c, canonical).base == base) return;
            c->Touch();
            Existing(*c, canonical).base = base;
          });
  o->Prop("Font", [ctx, canonical](com::Args&) { return com::Variant(NewStyleFont(ctx, canonical)); });
  o->Prop("ParagraphFormat", [ctx, canonical](com::Args&) { return com::Variant(NewStyleParagraphFormat(ctx, canonical)); });
  o->Method("Delete", [c, canonical](com::Args&) -> com::Variant {
    Style& s = Existing(*c, canonical);
    if (s.builtIn) Raise(err::CommandFailed, "A built-in style cannot be deleted.");
    // The base and type are copied because erasing the style invalidates s.
    std::string base = s.base;
    int type = s.type;
    c->Touch();
    auto& styles = c->state().styles;
    // The style is found by address, so erasing it removes that entry and no other.
    styles.erase(std::find_if(styles.begin(), styles.end(), [&](const Style& x) { return &x == &s; }));
    // Styles based on the deleted one now inherit from its base.
    for (Style& x : styles)
      if (win::NamesEqualNoCase(x.base, canonical)) x.base = base;
    // Text in the style goes back to Normal (paragraphs) or to the paragraph's font (characters).
    for (auto& [id, st] : c->state().stories)
      for (std::size_t i = 0; i < st.text.size(); ++i) {
        const Element& e = std::as_const(st.text)[i];
        if (type != kCharacterStyle && win::NamesEqualNoCase(c->state().names[e.para], canonical))
          st.text.Change(i, [](Element& x) { x.para = 0; });
        if (type == kCharacterStyle && win::NamesEqualNoCase(c->state().formats[e.fmt].charStyle, canonical)) {
          // The format is copied and its character style cleared. Interning it gives the index
          // that the element then points to.
          CharFormat f = c->state().formats[e.fmt];
          f.charStyle.clear();
          const std::uint32_t k = c->Intern(f);
          st.text.Change(i, [k](Element& x) { x.fmt = k; });
        }
      }
    return {};
  });
  return com::Object(o);
}

com::Object StylesCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  auto styles = NewCollection(
      ctx, "Styles",
      [ctx, c] {
        std::vector<com::Object> out;
        for (const Style& s : c->state().styles) out.push_back(NewStyleObject(ctx, s.name));
        return out;
      },
      [ctx, c](const std::string& name) -> com::Object {
        // Lookup by a name that isn't found raises NoSuchMember.
        if (!c->FindStyle(name)) Raise(err::NoSuchMember);
        return NewStyleObject(ctx, name);
      });
  styles->Method("Add", [ctx, c](com::Args& a) -> com::Variant {
    std::string name = a.String(0);
    // The type defaults to a paragraph style and must lie from 1 to 4.
    int type = a.IsMissing(1) ? kParagraphStyle : a.Long(1);
    // Names must have from 1 to 253 characters.
    if (name.empty() || name.size() > 253) Raise(err::BadParameter);
    if (type < 1 || type > 4) Raise(err::BadParameter);
    if (c->FindStyle(name)) Raise(err::NameInUse, "This style name already exists.");
    c->Touch();
    Style s;
    s.name = name;
    s.type = type;
    // Paragraph styles are based on Normal, character styles on Default Paragraph Font, and other
    // types on no style.
    s.base = type == kParagraphStyle ? "Normal" : type == kCharacterStyle ? "Default Paragraph Font" : "";
    c->state().styles.push_back(s);
    return NewStyleObject(ctx, name);
  }, {"Name As String", "Optional Type"});
  return com::Object(styles);
}

}  // namespace office::word
