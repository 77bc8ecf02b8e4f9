// Which header or footer a section's pages show, where a section starts its page, and the page
// fields.
#include <algorithm>
#include <cctype>

#include "content_rules.h"
#include "win/ascii_case.h"

namespace office::word {

// Returns 1 when the field's code starts with PAGE, 2 when it starts with NUMPAGES, and 0
// otherwise. It also returns 0 for anything that is not a field, for a field id with no entry, and
// for a blank code. The first word is compared after ASCII upper-casing, so " page \* Arabic"
// gives a = 1, then "PAGE", then 1.
int PageFieldKind(const State& s, const Element& e) {
  if (e.c != kField) return 0;
  auto it = s.fields.find(e.obj);
  if (it == s.fields.end()) return 0;
  const std::string& code = it->second.code;
  const std::size_t a = code.find_first_not_of(" \t");
  if (a == std::string::npos) return 0;
  // When no blank follows the word, find_first_of gives npos and npos - a is huge, so substr takes
  // everything to the end of the code: "NUMPAGES" alone still yields the whole word.
  const std::string word = win::ToAsciiUpper(std::string_view(code).substr(a, code.find_first_of(" \t", a) - a));
  return word == "PAGE" ? 1 : word == "NUMPAGES" ? 2 : 0;
}

// The first-page pair depends on the section's own flag and the even-page pair on the odd-and-even
// flag. Primary headers, primary footers and any other type always count as in use.
bool HeaderFooterInUse(const Section& s, int storyType) {
  switch (storyType) {
    case kFirstPageHeader:
    case kFirstPageFooter: return s.differentFirstPage;
    case kEvenPagesHeader:
    case kEvenPagesFooter: return s.oddAndEvenPages;
    default: return true;
  }
}

// Only a story that exists, is marked added and holds exactly one element can qualify. That
// element must have no format, extra or alignment of its own, and a paragraph name of "Header" for
// the three header types or "Footer" for the rest. The index check keeps a bad para number from
// reading past names.
bool HeaderFooterLeftOut(const State& s, std::uint32_t story) {
  auto it = s.stories.find(story);
  if (it == s.stories.end() || !it->second.added || it->second.text.size() != 1) return false;
  const Element& e = it->second.text[0];
  const int type = it->second.type;
  const bool header = type == kPrimaryHeader || type == kEvenPagesHeader || type == kFirstPageHeader;
  return !e.fmt && !e.extra && !e.align && e.para < s.names.size() && s.names[e.para] == (header ? "Header" : "Footer");
}

int PageHeaderFooterType(const Section& s, bool header, bool firstOfSection, int pageNumber) {
  // The first-page choice wins over the even-page one: page 2 that is also the section's first
  // page, with both flags set, shows the first-page story.
  if (firstOfSection && s.differentFirstPage) return header ? kFirstPageHeader : kFirstPageFooter;
  if (pageNumber % 2 == 0 && s.oddAndEvenPages) return header ? kEvenPagesHeader : kEvenPagesFooter;
  return header ? kPrimaryHeader : kPrimaryFooter;
}

// An out-of-range section, or a type already in the requested state, returns before Touch, so no
// undo record or change notice is produced.
void SetHeaderFooterInUse(Content& c, int section, int storyType, bool on) {
  auto& secs = c.state().sections;
  if (section < 0 || section >= static_cast<int>(secs.size()) || HeaderFooterInUse(secs[section], storyType) == on)
    return;
  c.Touch();
  // The first-page flag changes only the named section; the even-pages flag is written into every
  // section.
  const bool first = storyType == kFirstPageHeader || storyType == kFirstPageFooter;
  // odd and even pages are the whole document's setting, as Word keeps it
  for (std::size_t k = 0; k < c.state().sections.size(); ++k) {
    Section& s = c.state().sections[k];
    if (first && static_cast<int>(k) == section) s.differentFirstPage = on;
    if (!first) s.oddAndEvenPages = on;
  }
  // Switching on creates any missing stories for the types now in use; switching off leaves
  // existing stories in place.
  if (on) AddUsedHeadersFooters(c);
}

// Covers only the first-page and even-page types, since primary ones are always in use. The call
// with create set follows links back to the source section, so linked sections share one story.
void AddUsedHeadersFooters(Content& c) {
  for (std::size_t k = 0; k < c.state().sections.size(); ++k)
    for (int type : {kFirstPageHeader, kFirstPageFooter, kEvenPagesHeader, kEvenPagesFooter})
      if (HeaderFooterInUse(c.state().sections[k], type)) HeaderFooterStory(c, static_cast<int>(k), type, true);
}

int HeaderFooterSource(const State& s, int section, int storyType) {
  // Clamping keeps the index in range, and an empty section list clamps to 0. The loop then steps
  // back while the section links to its predecessor: with sections 2 and 3 linked, asking for 3
  // returns 1.
  section = std::clamp(section, 0, std::max(0, static_cast<int>(s.sections.size()) - 1));
  while (LinkedToPrevious(s, section, storyType)) --section;
  return section;
}

int SectionStartOfBreak(int breakType) {
  // Every break type not listed, including plain page breaks, starts its section on a new page.
  switch (breakType) {
    case wdSectionBreakContinuous: return wdSectionContinuous;
    case wdSectionBreakEvenPage: return wdSectionEvenPage;
    case wdSectionBreakOddPage: return wdSectionOddPage;
    default: return wdSectionNewPage;
  }
}

// The story of a header or footer of a section; 0 when absent (created when create is set).
std::uint32_t HeaderFooterStory(Content& c, int section, int storyType, bool create) {
  auto& secs = c.state().sections;
  if (section < 0 || section >= static_cast<int>(secs.size())) return 0;
  // The lookup and any new story belong to the source section, not the one asked for.
  section = HeaderFooterSource(c.state(), section, storyType);
  auto it = secs[section].headersFooters.find(storyType);
  // A stored id whose story no longer exists counts as absent; with create set it is replaced.
  if (it != secs[section].headersFooters.end() && c.findStory(it->second)) return it->second;
  if (!create) return 0;
  std::uint32_t id = c.AddStory(storyType, static_cast<std::uint32_t>(section));
  c.state().sections[section].headersFooters[storyType] = id;
  return id;
}

// Whether a section's first page is a new one: not after a continuous break into a page of the same
// size and orientation.
bool StartsPage(const State& s, std::size_t section) {
  // The first section, and an index past the end, always count as starting a page. A continuous
  // section whose orientation differs from the one before still starts one.
  if (section == 0 || section >= s.sections.size()) return true;
  const Section& a = s.sections[section - 1];
  const Section& b = s.sections[section];
  return b.start != wdSectionContinuous || a.pageWidth != b.pageWidth || a.pageHeight != b.pageHeight ||
         a.orientation != b.orientation;
}

}  // namespace office::word
