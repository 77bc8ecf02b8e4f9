// A paragraph's alignment, tab stops, line spacing and page breaks: its own, else its style's.
#include <set>

#include "content_rules.h"

namespace office::word {

int StyleAlignment(const Content& c, const std::string& style) {
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(style); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->alignment) return *s->alignment;
  return wdAlignParagraphLeft;
}

int ParagraphAlignment(const Content& c, const Element& mark) {
  if (mark.align) return mark.align - 1;
  return StyleAlignment(c, c.ParaStyle(mark));
}

std::vector<TabStop> ParagraphTabs(const Content& c, const Element& mark) {
  if (const ParaExtra& x = c.Extra(mark); !x.tabs.empty()) return x.tabs;
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(c.ParaStyle(mark)); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->tabs) return *s->tabs;
  return {};
}

std::pair<int, double> ParagraphLineSpacing(const Content& c, const Element& mark) {
  if (const ParaExtra& x = c.Extra(mark); x.lineRule >= 0) return {x.lineRule, x.lineSpacing};
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(c.ParaStyle(mark)); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base))
    if (s->lineSpacing) return *s->lineSpacing;
  return {wdLineSpaceSingle, 12};
}

std::pair<bool, bool> ParagraphPageBreaks(const Content& c, const Element& mark) {
  const ParaExtra& x = c.Extra(mark);
  std::pair<bool, bool> out{x.breakBefore, x.breakAfter};
  std::set<const Style*> seen;
  for (const Style* s = c.FindStyle(c.ParaStyle(mark)); s && seen.insert(s).second;
       s = s->base.empty() ? nullptr : c.FindStyle(s->base)) {
    out.first = out.first || s->breakBefore;
    out.second = out.second || s->breakAfter;
  }
  return out;
}

}  // namespace office::word
