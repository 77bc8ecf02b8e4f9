// Find and Replacement: text with Word's special codes, styles, replace all.
//
// A find with a style and no text finds each stretch of the story in that style (a cell's stretch
// ends with its end-of-cell mark; end-of-row marks are never found). "^?" is any character but a
// mark. A replace-all with empty replacement text and no replacement style deletes what it finds
// (end-of-cell and end-of-row marks stay); with a replacement style it restyles what it finds.
// Find.Font asks each found position's effective font for the members set; Replacement.Font puts
// its members set on what it replaces.
#include <algorithm>
#include <cctype>

#include "internal.h"
#include "win/ascii_case.h"
#include "win/casefold.h"

namespace office::word {

namespace {

// A Lit token carries its character in c. A number code that names a paragraph mark or a break
// also keeps its number in c.
struct Token {
  enum Kind { Lit, Any, Para, Tab, Break, Digit, Letter, Star } kind = Lit;
  char32_t c = 0;
};

// A ^ followed by a character forms a special code, while a ^ at the very end stays a literal.
// Only p and t also match in upper case; for example ^L falls to the default branch and finds a
// literal L.
std::vector<Token> Compile(const std::u32string& t, bool wildcards) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (c == '^' && i + 1 < t.size()) {
      char32_t n = t[++i];
      switch (n) {
        case '?': out.push_back({Token::Any}); break;
        case 'p': case 'P': out.push_back({Token::Para}); break;
        case 't': case 'T': out.push_back({Token::Lit, '\t'}); break;
        case '#': out.push_back({Token::Digit}); break;
        case '$': out.push_back({Token::Letter}); break;
        case 'l': out.push_back({Token::Lit, kLineBreak}); break;
        case 'm': out.push_back({Token::Lit, kPageBreak}); break;
        case 'b': out.push_back({Token::Lit, kSectionBreak}); break;
        case '^': out.push_back({Token::Lit, '^'}); break;
        default: {
          // ^nnn: a character by number.
          std::size_t j = i;
          unsigned v = 0;
          while (j < t.size() && t[j] >= '0' && t[j] <= '9') v = v * 10 + (t[j++] - '0');
          if (j > i) {
            // ^12 is any page or section break, ^m and ^b one kind each
            out.push_back({v == 13 ? Token::Para : v == 12 ? Token::Break : Token::Lit, v});
            i = j - 1;
          } else {
            out.push_back({Token::Lit, n});
          }
        }
      }
      continue;
    }
    if (wildcards && c == '?') out.push_back({Token::Any});
    else if (wildcards && c == '*') out.push_back({Token::Star});
    else out.push_back({Token::Lit, c == '\r' ? kParaMark : c});
  }
  return out;
}

// ASCII letters, digits and underscore are word characters. Above ASCII, only characters from 0xC0
// up to below 0xF0000 count.
bool IsWordChar(char32_t c) {
  return c < 128 ? (std::isalnum(static_cast<int>(c)) != 0 || c == '_') : (c > 0xBF && c < 0xF0000);
}

// The settings last across Execute calls. Execute overwrites only the ones it is given as
// arguments.
struct FindState {
  std::string text;
  std::string style;
  std::string replText;
  std::string replStyle;
  bool forward = true;
  int wrap = 0;
  bool format = false;
  bool matchCase = false, wholeWord = false, wildcards = false, soundsLike = false, allForms = false;
  bool matchByte = false, fuzzy = false;
  bool found = false;
  Font font, replFont;  // Find.Font and Replacement.Font: the members set are asked for / applied
};

// What a position's effective font must hold for the find's font: every member that is set.
bool FontMatches(const Font& want, const Font& has) {
  if (want.name && !win::NamesEqualNoCase(*want.name, has.name.value_or(""))) return false;
  if (want.size && *want.size != has.size.value_or(10)) return false;
  if (want.bold && *want.bold != has.bold.value_or(false)) return false;
  if (want.italic && *want.italic != has.italic.value_or(false)) return false;
  if (want.hidden && *want.hidden != has.hidden.value_or(false)) return false;
  if (want.color && *want.color != has.color.value_or(kColorAutomatic)) return false;
  if (want.smallCaps && *want.smallCaps != has.smallCaps.value_or(false)) return false;
  if (want.spacing && std::abs(*want.spacing - has.spacing.value_or(0)) > 1e-6) return false;
  return true;
}

// Find.Font and Replacement.Font: Name, Size, Bold, Italic, Hidden, SmallCaps, Color, Spacing; an unset member reads
// as wdUndefined ("" for Name). Setting one turns the find's Format on. The font and the flag belong
// to the Find object, which must still be there.
com::Object NewFindFont(const std::shared_ptr<DocContext>& ctx, std::weak_ptr<com::Dispatch> owner, Font* font, bool* format) {
  auto o = std::make_shared<WordObject>("Font", ctx);
  auto live = [owner] {
    if (owner.expired()) Raise(err::NotAvailable);
  };
  auto member = [o, live, format](const char* name, std::function<com::Variant()> get,
                                        std::function<void(const com::Variant&)> set) {
    o->AddProperty(name, [live, get](com::Args&) {
      live();
      return get();
    }, [live, set, format](com::Args&, const com::Variant& v) {
      live();
      set(v);
      *format = true;
    });
  };
  member("Name", [font] { return com::Variant(font->name.value_or("")); }, [font](const com::Variant& v) { font->name = v.ToString(); });
  member("Size", [font] { return font->size ? com::Variant(*font->size) : com::Variant::Long(kUndefined); },
         [font](const com::Variant& v) { font->size = v.ToDouble(); });
  for (const auto& flag : {std::pair{"Bold", &Font::bold}, std::pair{"Italic", &Font::italic},
                           std::pair{"Hidden", &Font::hidden}, std::pair{"SmallCaps", &Font::smallCaps}}) {
    auto m = flag.second;
    member(flag.first, [font, m] {
      const auto& v = (*font).*m;
      // A set flag reads as -1 for true and 0 for false.
      return v ? com::Variant::Long(*v ? -1 : 0) : com::Variant::Long(kUndefined);
    }, [font, m](const com::Variant& v) { (*font).*m = v.ToBool(); });
  }
  member("Color", [font] { return com::Variant::Long(font->color.value_or(kUndefined)); },
         [font](const com::Variant& v) { font->color = v.ToLong(); });
  member(
      "Spacing", [font] { return font->spacing ? com::Variant(*font->spacing) : com::Variant::Long(kUndefined); },
      [font](const com::Variant& v) {
        const double s = v.ToDouble();
        // The negated test also refuses NaN.
        if (!(std::abs(s) <= kMaxLetterSpacing)) Raise(err::BadParameter);
        font->spacing = s;
      });
  return com::Object(o);
}

// Built anew for each Execute, over one story and a reference to the Find's settings.
struct Matcher {
  const Content& c;
  const Story& st;
  const FindState& f;
  std::vector<Token> tokens;
  const Style* style = nullptr;
  std::vector<std::uint32_t> paraOf;  // paragraph style per position

  std::uint32_t id;
  bool fontSet = false;

  Matcher(const Content& content, std::uint32_t storyId, const FindState& state)
      : c(content), st(*content.findStory(storyId)), f(state), id(storyId) {
    tokens = Compile(Decode(f.text), f.wildcards);
    // The font test applies only when Format is on and some font member is set; the style test
    // only when Format is on and the style name is found.
    fontSet = f.format && !f.font.Empty();
    if (f.format && !f.style.empty()) style = c.FindStyle(f.style);
    if (style) {
      paraOf.resize(st.text.size());
      std::uint32_t cur = 0;
      // Walking backward, each position takes the para of the next paragraph end at or after it.
      // Positions after the last paragraph end get 0.
      for (long i = static_cast<long>(st.text.size()) - 1; i >= 0; --i) {
        if (st.text[i].IsParagraphEnd()) cur = st.text[i].para;
        paraOf[i] = cur;
      }
    }
  }

  // Checks the font as well as the style, and a row mark never passes either. A character style is
  // matched against the character format's style name; any other style against the paragraph's
  // style name.
  bool InStyle(long i) const {
    if (fontSet && (st.text[i].c == kRowMark || !FontMatches(f.font, c.EffectiveFont(id, i)))) return false;
    if (!style) return true;
    const Element& e = st.text[i];
    if (e.c == kRowMark) return false;
    if (style->type == kCharacterStyle) return win::NamesEqualNoCase(c.state().formats[e.fmt].charStyle, style->name);
    return win::NamesEqualNoCase(c.state().names[paraOf[i]], style->name);
  }

  bool TokenAt(const Token& t, long i) const {
    const Element& e = st.text[i];
    switch (t.kind) {
      // ^? matches any element that is not a paragraph end.
      case Token::Any: return !e.IsParagraphEnd();
      case Token::Para: return e.c == kParaMark;
      case Token::Break: return e.c == kPageBreak || e.c == kSectionBreak;
      case Token::Digit: return e.c < 128 && std::isdigit(static_cast<int>(e.c));
      case Token::Letter: return e.c < 128 ? std::isalpha(static_cast<int>(e.c)) != 0 : IsWordChar(e.c);
      // Without MatchCase, the comparison folds case through AsciiLower only.
      case Token::Lit: return f.matchCase ? e.c == t.c : win::AsciiLower(e.c) == win::AsciiLower(t.c);
      default: return false;
    }
  }

  // Length of a match of tokens[k..] at i (within [i, limit)), -1 when none.
  long MatchAt(std::size_t k, long i, long limit) const {
    // Example: a*c against abcbc matches abc, length 3, because the star tries the shortest run
    // first.
    if (k == tokens.size()) return 0;
    const Token& t = tokens[k];
    if (t.kind == Token::Star) {
      for (long j = i; j <= limit; ++j) {
        long rest = MatchAt(k + 1, j, limit);
        if (rest >= 0) return (j - i) + rest;
        // The break comes after trying j, so a star can run up to a paragraph end or an
        // out-of-style position but never across it.
        if (j < limit && (st.text[j].IsParagraphEnd() || !InStyle(j))) break;
      }
      return -1;
    }
    // Every matched position must also pass InStyle.
    if (i >= limit || !InStyle(i) || !TokenAt(t, i)) return -1;
    long rest = MatchAt(k + 1, i + 1, limit);
    return rest < 0 ? -1 : rest + 1;
  }

  // Every match in [a, b), in order, not overlapping.
  std::vector<std::pair<long, long>> All(long a, long b) const {
    std::vector<std::pair<long, long>> out;
    if (tokens.empty()) {
      // With no text, style stretches are found instead; with neither a style nor a font set,
      // there is nothing to find.
      if (!style && !fontSet) return out;
      for (long i = a; i < b;) {
        if (!InStyle(i)) {
          ++i;
          continue;
        }
        long j = i;
        while (j < b && InStyle(j)) {
          ++j;
          // An end-of-cell mark closes its stretch and is included in it, so each cell is found on
          // its own even when neighbouring cells share the style.
          if (st.text[j - 1].c == kCellMark) break;
        }
        out.emplace_back(i, j);
        i = j;
      }
      return out;
    }
    for (long i = a; i < b;) {
      long n = MatchAt(0, i, b);
      if (n > 0 && f.wholeWord) {
        // The character before is checked only when the match does not start at a; the character
        // after is checked against the whole story.
        bool before = i > a && IsWordChar(st.text[i - 1].c);
        bool after = i + n < static_cast<long>(st.text.size()) && IsWordChar(st.text[i + n].c);
        if (before || after) n = -1;
      }
      if (n > 0) {
        out.emplace_back(i, i + n);
        i += n;
      } else {
        ++i;
      }
    }
    return out;
  }
};

class FindObject : public WordObject {
 public:
  // owner_ is weak. For a range that is not the selection, held_ keeps the range alive as long as
  // the Find exists. The lambdas capture a raw this and are stored in this object itself.
  FindObject(std::shared_ptr<DocContext> ctx, RangeObject* owner)
      : WordObject("Find", ctx), owner_(std::static_pointer_cast<RangeObject>(owner->shared_from_this())) {
    // A Range's Find keeps its range (ActiveDocument.Content.Find.Execute); the Selection's is its own.
    if (!owner->isSelection()) held_ = owner_.lock();
    auto self = this;
    // Returns a getter and setter pair so that Replacement.Text can reuse it.
    auto text = [self](std::string FindState::*m) {
      return std::make_pair(
          [self, m](com::Args&) { return com::Variant(self->f_.*m); },
          [self, m](com::Args&, const com::Variant& v) { self->f_.*m = v.ToString(); });
    };
    auto flag = [self](const char* name, bool FindState::*m) {
      self->AddProperty(name, [self, m](com::Args&) { return Bool(self->f_.*m); },
                        [self, m](com::Args&, const com::Variant& v) { self->f_.*m = v.ToBool(); });
    };
    auto [tg, tl] = text(&FindState::text);
    AddProperty("Text", tg, tl);
    flag("Forward", &FindState::forward);
    flag("Format", &FindState::format);
    flag("MatchCase", &FindState::matchCase);
    flag("MatchWholeWord", &FindState::wholeWord);
    flag("MatchWildcards", &FindState::wildcards);
    flag("MatchSoundsLike", &FindState::soundsLike);
    flag("MatchAllWordForms", &FindState::allForms);
    flag("MatchByte", &FindState::matchByte);
    flag("MatchFuzzy", &FindState::fuzzy);
    AddProperty("Found", [self](com::Args&) { return Bool(self->f_.found); });
    AddProperty("Wrap", [self](com::Args&) { return com::Variant::Long(self->f_.wrap); },
                [self](com::Args&, const com::Variant& v) {
                  int w = v.ToLong();
                  // Wrap accepts only 0, 1 or 2.
                  if (w < 0 || w > 2) Raise(err::BadParameter);
                  self->f_.wrap = w;
                });
    auto styleProp = [self](std::string FindState::*m) {
      return std::make_pair(
          [self, m](com::Args&) -> com::Variant {
            if ((self->f_.*m).empty()) return com::Variant("");
            return NewStyleObject(self->ctx(), self->f_.*m);
          },
          [self, m](com::Args&, const com::Variant& v) {
            // Setting a style turns Format on, and an empty style reads as "".
            self->f_.*m = StyleNameOf(self->content(), v);
            self->f_.format = true;
          });
    };
    auto [sg, sl] = styleProp(&FindState::style);
    AddProperty("Style", sg, sl);
    // Clears the style and font but leaves Format as it is. A Font object already handed out keeps
    // pointing at the cleared font.
    AddMethod("ClearFormatting", [self](com::Args&) -> com::Variant {
      self->f_.style.clear();
      self->f_.font = Font();
      return {};
    });
    AddProperty("Font", [self](com::Args&) {
      // Built on the first read and reused, so the same object comes back each time.
      if (self->font_.IsNothing()) self->font_ = NewFindFont(self->ctx(), self->weak_from_this(), &self->f_.font, &self->f_.format);
      return com::Variant(self->font_);
    });
    auto repl = std::make_shared<WordObject>("Replacement", ctx);
    auto [rg, rl] = text(&FindState::replText);
    repl->AddProperty("Text", rg, rl);
    auto [rsg, rsl] = styleProp(&FindState::replStyle);
    repl->AddProperty("Style", rsg, rsl);
    repl->AddMethod("ClearFormatting", [self](com::Args&) -> com::Variant {
      self->f_.replStyle.clear();
      self->f_.replFont = Font();
      return {};
    });
    repl->AddProperty("Font", [self](com::Args&) {
      if (self->replFont_.IsNothing())
        self->replFont_ = NewFindFont(self->ctx(), self->weak_from_this(), &self->f_.replFont, &self->f_.format);
      return com::Variant(self->replFont_);
    });
    replacement_ = com::Object(repl);
    AddProperty("Replacement", [self](com::Args&) { return com::Variant(self->replacement_); });
    Method("Execute", [self](com::Args& a) { return self->Execute(a); },
           {"Optional FindText", "Optional MatchCase", "Optional MatchWholeWord", "Optional MatchWildcards",
            "Optional MatchSoundsLike", "Optional MatchAllWordForms", "Optional Forward", "Optional Wrap",
            "Optional Format", "Optional ReplaceWith", "Optional Replace", "Optional MatchKashida",
            "Optional MatchDiacritics", "Optional MatchAlefHamza", "Optional MatchControl"});
    Method("ClearAllFuzzyOptions", [](com::Args&) { return com::Variant(); });
  }

 private:
  // Arguments that are given overwrite the stored settings and stay for the next call.
  com::Variant Execute(com::Args& a) {
    auto r = owner_.lock();
    if (!r) Raise(err::NotAvailable);
    if (!a.IsMissing(0)) f_.text = a.String(0);
    if (!a.IsMissing(1)) f_.matchCase = a.Bool(1);
    if (!a.IsMissing(2)) f_.wholeWord = a.Bool(2);
    if (!a.IsMissing(3)) f_.wildcards = a.Bool(3);
    if (!a.IsMissing(4)) f_.soundsLike = a.Bool(4);
    if (!a.IsMissing(5)) f_.allForms = a.Bool(5);
    if (!a.IsMissing(6)) f_.forward = a.Bool(6);
    if (!a.IsMissing(7)) f_.wrap = a.Long(7);
    if (!a.IsMissing(8)) f_.format = a.Bool(8);
    if (!a.IsMissing(9)) f_.replText = a.String(9);
    int replace = a.IsMissing(10) ? 0 : a.Long(10);
    // A replacement holding ^b raises before any search, whenever a replace is asked for.
    if (replace != wdReplaceNone && HoldsSectionBreak(f_.replText))
      Raise(err::BadReplaceCode, "^b is not a valid special character for the Replace With box.");
    Content& c = content();
    std::uint32_t story = r->story();
    const Story& st = c.story(story);
    long len = static_cast<long>(st.text.size());
    Matcher m(c, story, f_);
    bool collapsed = r->start() == r->end();
    // A Selection left exactly on the previous hit is not searched inside; the search goes on past
    // it, so repeated Execute calls step from hit to hit.
    bool within = !collapsed && !(r->isSelection() && lastFound_ && lastFound_->first == r->start() &&
                                  lastFound_->second == r->end());
    // Forward from the start when searching inside the range, otherwise from its end; backward
    // from its start.
    long origin = f_.forward ? (within ? r->start() : r->end()) : r->start();
    if (replace == wdReplaceAll) {
      long a0 = 0, b0 = len;
      // A range, or a selection with Stop, replaces inside its own bounds. A collapsed selection
      // with Stop replaces from the origin to the story's end (or from its start when backward).
      // Any other case replaces over the whole story.
      if (within && (f_.wrap == wdFindStop || !r->isSelection())) {
        a0 = r->start();
        b0 = r->end();
      } else if (f_.wrap == wdFindStop) {
        a0 = f_.forward ? origin : 0;
        b0 = f_.forward ? len : origin;
      }
      auto all = m.All(a0, b0);
      f_.found = !all.empty();
      Content::Edit edit(c);
      if (!ReplaceAllAtOnce(story, all))
        for (auto it = all.rbegin(); it != all.rend(); ++it) ReplaceOne(story, it->first, it->second);
      return Bool(f_.found);
    }
    std::optional<std::pair<long, long>> hit;
    // A range searches only inside itself and takes its first or last match. Anything else
    // searches the whole story from the origin, and Continue falls back to the first (or last)
    // match when none lies beyond it.
    if (within && !r->isSelection()) {
      auto all = m.All(r->start(), r->end());
      if (!all.empty()) hit = f_.forward ? all.front() : all.back();
    } else {
      auto all = m.All(0, len);
      if (f_.forward) {
        for (auto& h : all)
          if (h.first >= origin) {
            hit = h;
            break;
          }
        if (!hit && f_.wrap == wdFindContinue && !all.empty()) hit = all.front();
      } else {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
          if (it->second <= origin) {
            hit = *it;
            break;
          }
        if (!hit && f_.wrap == wdFindContinue && !all.empty()) hit = all.back();
      }
    }
    f_.found = hit.has_value();
    if (!hit) return Bool(false);
    if (replace == wdReplaceOne) {
      long e = ReplaceOne(story, hit->first, hit->second);
      r->SetRange(hit->first, e);
    } else {
      // A plain find leaves the range or selection on the hit, with startActive cleared.
      r->startActive = false;
      r->SetRange(hit->first, hit->second);
    }
    // Kept so the next Execute on the selection can tell it is still sitting on this hit.
    lastFound_ = std::make_pair(r->start(), r->end());
    return Bool(true);
  }

  // A replace-all of plain text in one pass, when no match holds a mark or a note and nothing is
  // tracked or protected; false when the matches need the general way.
  bool ReplaceAllAtOnce(std::uint32_t story, const std::vector<std::pair<long, long>>& all) {
    Content& c = content();
    const State& s = c.state();
    // The one-pass way is used only with matches, no replacement style or font, no tracking and no
    // protection.
    if (all.empty() || !f_.replStyle.empty() || !f_.replFont.Empty() || s.trackRevisions || s.protection != kNoProtection)
      return false;
    std::string t = Expand(f_.replText);
    // Replacement text that expands to a paragraph, line or cell character takes the general way.
    if (t.find('\r') != std::string::npos || t.find('\n') != std::string::npos || t.find('\a') != std::string::npos)
      return false;
    std::u32string repl = Decode(t);
    const Story& st = c.story(story);
    std::vector<Content::Replacement> reps;
    reps.reserve(all.size());
    for (auto [a, b] : all) {
      for (long i = a; i < b; ++i)
        if (st.text[i].IsParagraphEnd() || st.text[i].c == kNoteRef || st.text[i].c == kSectionBreak) return false;
      Content::Replacement r{a, b, {}};
      // Each new character copies the first found element's formatting, with obj and revision
      // cleared. An empty replacement gives no elements, so the match is simply removed.
      Element proto = st.text[a];
      proto.obj = 0;
      proto.rev = kNoRev;
      for (char32_t ch : repl) {
        proto.c = ch;
        r.els.push_back(proto);
      }
      reps.push_back(std::move(r));
    }
    c.ReplaceRanges(story, reps);
    return true;
  }

  // A replacement cannot put in a section break.
  static bool HoldsSectionBreak(const std::string& t) {
    // The ++i consumes the character after each ^, so "^^b" reads as ^^ followed by b and is not
    // taken as ^b.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == '^' && t[++i] == 'b') return true;
    return false;
  }

  // ^p becomes '\r' and ^t a tab; any other ^x becomes x, so ^^ gives ^. A ^ at the very end
  // stays. Example: "a^pb^^" gives a, '\r', b, ^.
  static std::string Expand(const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '^' && i + 1 < t.size()) {
        char n = t[++i];
        if (n == 'p') out += '\r';
        else if (n == 't') out += '\t';
        else out += n;
      } else {
        out += t[i];
      }
    }
    return out;
  }

  // Replaces one match; returns the end of what stands in its place.
  long ReplaceOne(std::uint32_t story, long s, long e) {
    Content& c = content();
    if (!f_.replStyle.empty()) ApplyStyle(c, story, s, e, f_.replStyle);
    if (!f_.replText.empty()) {
      // what stands in its place takes the format of the found text's first character
      const std::optional<CharFormat> found =
          s < e ? std::optional<CharFormat>(c.state().formats[c.story(story).text[static_cast<std::size_t>(s)].fmt])
                : std::nullopt;
      c.Delete(story, s, e);
      std::string out = Expand(f_.replText);
      // The new end comes from the count InsertText returns.
      e = s + c.InsertText(story, s, out);
      if (found) c.SetCharFormat(story, s, e, [&](CharFormat& cf) { cf = *found; });
      if (!f_.replFont.Empty()) c.SetCharFormat(story, s, e, [&](CharFormat& cf) { cf.font.Overlay(f_.replFont); });
      return e;
    }
    if (!f_.replFont.Empty()) c.SetCharFormat(story, s, e, [&](CharFormat& cf) { cf.font.Overlay(f_.replFont); });
    if (f_.replStyle.empty() && f_.replFont.Empty()) {
      // n is the number of elements removed; kept marks stay, so the end is e - n, and never below
      // s. Example: if Delete removes 3 of the 4 elements in [5, 9), the result ends at 6.
      long n = c.Delete(story, s, e);
      return std::max(s, e - n);
    }
    return e;
  }

  // owner_ is the range searched, held_ keeps a plain range alive, and lastFound_ is the span of
  // the last hit.
  std::weak_ptr<RangeObject> owner_;
  std::shared_ptr<RangeObject> held_;
  FindState f_;
  com::Object replacement_, font_, replFont_;
  std::optional<std::pair<long, long>> lastFound_;
};

}  // namespace

com::Object NewFindObject(const std::shared_ptr<DocContext>& ctx, RangeObject* owner) {
  return com::Object(std::make_shared<FindObject>(ctx, owner));
}

}  // namespace office::word
