// A paragraph's alignment, tab stops, line spacing, spacing, indents, page breaks and how it keeps
// its lines across pages: its own, else its style's.
#include <set>

#include "content_rules.h"

namespace office::word {

namespace {

// The members of a style chain's spacing, each from the first style that sets it.
void FillFromStyles(const Content& c, const std::string& style, ParaSpacing& out) {
  // Walks the style, then its base, and so on. The walk stops at an unknown name, an empty base,
  // or a style already seen, so a cycle ends the loop. A member still testing false takes the
  // value of the nearest style in the chain.
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(style); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    for (auto member :
         {&ParaSpacing::before, &ParaSpacing::after, &ParaSpacing::left, &ParaSpacing::right, &ParaSpacing::firstLine})
      if (!(out.*member)) out.*member = s->spacing.*member;
  // Members no style supplied end as 0.0, so every member of the result is set.
  for (auto member :
       {&ParaSpacing::before, &ParaSpacing::after, &ParaSpacing::left, &ParaSpacing::right, &ParaSpacing::firstLine})
    if (!(out.*member)) out.*member = 0.0;
}

// Same chain walk for the keep settings. Widows and orphans fall back to 0, and keep-with-next and
// keep-together to false.
void FillFromStyles(const Content& c, const std::string& style, ParaKeeps& out) {
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(style); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base)) {
    for (auto member : {&ParaKeeps::widows, &ParaKeeps::orphans})
      if (!(out.*member)) out.*member = s->keeps.*member;
    for (auto member : {&ParaKeeps::withNext, &ParaKeeps::together})
      if (!(out.*member)) out.*member = s->keeps.*member;
  }
  for (auto member : {&ParaKeeps::widows, &ParaKeeps::orphans})
    if (!(out.*member)) out.*member = 0;
  for (auto member : {&ParaKeeps::withNext, &ParaKeeps::together})
    if (!(out.*member)) out.*member = false;
}

}  // namespace

// The nearest style in the chain that sets line spacing decides. With none, the result is single
// spacing at 12.
std::pair<int, double> StyleLineSpacing(const Content& c, const std::string& style) {
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(style); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->lineSpacing) return *s->lineSpacing;
  return {wdLineSpaceSingle, 12};
}

// The nearest style in the chain with an alignment decides; with none, the paragraph is
// left-aligned.
int StyleAlignment(const Content& c, const std::string& style) {
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(style); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->alignment) return *s->alignment;
  return wdAlignParagraphLeft;
}

int ParagraphAlignment(const Content& c, const Element& mark) {
  // The mark stores alignment plus one so that 0 means unset: a stored 1 yields alignment value 0.
  if (mark.align) return mark.align - 1;
  return StyleAlignment(c, c.ParaStyle(mark));
}

std::vector<TabStop> ParagraphTabs(const Content& c, const Element& mark) {
  // A non-empty list of the paragraph's own tabs replaces the style's list whole, with no merging.
  // An empty own list cannot hide tabs the style sets.
  if (const ParaExtra& x = c.Extra(mark); !x.tabs.empty()) return x.tabs;
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(c.ParaStyle(mark)); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->tabs) return *s->tabs;
  return {};
}

std::pair<int, double> ParagraphLineSpacing(const Content& c, const Element& mark) {
  // A negative line rule means the paragraph sets no spacing of its own.
  if (const ParaExtra& x = c.Extra(mark); x.lineRule >= 0) return {x.lineRule, x.lineSpacing};
  return StyleLineSpacing(c, c.ParaStyle(mark));
}

namespace {

// A paragraph's own members (or none), the rest from a style chain.
template <typename T>
T Resolved(const Content& c, const std::string& style, T own) {
  // own is a by-value copy, so filling it leaves the caller's paragraph data untouched.
  FillFromStyles(c, style, own);
  return own;
}

}  // namespace

ParaSpacing ParagraphSpacing(const Content& c, const Element& mark) {
  // The paragraph's own spacing members win; the rest come from its style chain.
  return Resolved(c, c.ParaStyle(mark), c.Extra(mark).spacing);
}

// With no own members, every value comes from the style chain or the zero default.
ParaSpacing StyleSpacing(const Content& c, const std::string& style) { return Resolved(c, style, ParaSpacing{}); }

ParaKeeps ParagraphKeeps(const Content& c, const Element& mark) {
  return Resolved(c, c.ParaStyle(mark), c.Extra(mark).keeps);
}

ParaKeeps StyleKeeps(const Content& c, const std::string& style) { return Resolved(c, style, ParaKeeps{}); }

// Starts from the paragraph's own flags and ORs in every style along the chain.
std::pair<bool, bool> ParagraphPageBreaks(const Content& c, const Element& mark) {
  const ParaExtra& x = c.Extra(mark);
  std::pair<bool, bool> out{x.breakBefore, x.breakAfter};
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(c.ParaStyle(mark)); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base)) {
    // Any style in the chain that breaks turns the break on, and a paragraph's false cannot turn
    // off a style's true.
    out.first = out.first || s->breakBefore;
    out.second = out.second || s->breakAfter;
  }
  return out;
}

}  // namespace office::word
