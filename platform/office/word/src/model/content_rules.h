// What the text model's content says beyond its fields: a paragraph's alignment, tabs, spacing and
// breaks; which header or footer a page shows; the numbers of list paragraphs. The file filters, the
// layout and the objects read the content through them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "office/word/model.h"

namespace office::word {

// Paragraph alignment (WdParagraphAlignment): a style's (its own or its base's), a paragraph mark's
// (its own or its style's).
int StyleAlignment(const Content& c, const std::string& style);
int ParagraphAlignment(const Content& c, const Element& mark);
// A paragraph's tab stops: its own, else its style's (or its base's), in order.
std::vector<TabStop> ParagraphTabs(const Content& c, const Element& mark);
// A paragraph's line spacing (WdLineSpacing and points: its own, else its style's, else single), and
// whether a page break comes before and after it.
std::pair<int, double> ParagraphLineSpacing(const Content& c, const Element& mark);
std::pair<int, double> StyleLineSpacing(const Content& c, const std::string& style);
std::pair<bool, bool> ParagraphPageBreaks(const Content& c, const Element& mark);
// A paragraph's (or a style's) space above and below and its indents, each member set: its own,
// else its style's (or its base's), else 0.
ParaSpacing ParagraphSpacing(const Content& c, const Element& mark);
ParaSpacing StyleSpacing(const Content& c, const std::string& style);
// How a paragraph (or a style's) breaks across pages, each member set: its own, else its style's
// (or its base's), else none.
ParaKeeps ParagraphKeeps(const Content& c, const Element& mark);
ParaKeeps StyleKeeps(const Content& c, const std::string& style);

// The story of a section's header or footer of a story type; 0 when absent unless create.
std::uint32_t HeaderFooterStory(Content& c, int section, int storyType, bool create);
// Headers and footers of the first page and of even pages: whether a section's PageSetup shows a
// story type (the primary ones always), which one a page takes (pageNumber counts from 1 through
// the document), and the setting turned on or off (odd and even pages for every section at once).
bool HeaderFooterInUse(const Section& s, int storyType);
int PageHeaderFooterType(const Section& s, bool header, bool firstOfSection, int pageNumber);
void SetHeaderFooterInUse(Content& c, int section, int storyType, bool on);
// The section whose header or footer of a story type a section shows: itself, or the one its
// LinkToPrevious leads back to.
int HeaderFooterSource(const State& s, int section, int storyType);
// Whether a section's first page is a page of its own: not after a continuous break into a page of
// the same size and orientation.
bool StartsPage(const State& s, std::size_t section);
// The WdSectionStart of the section after a section break of a WdBreakType.
int SectionStartOfBreak(int breakType);
// Whether a header or footer story is one the file had none of, still as the reader made it (one
// empty paragraph of its style, with nothing of its own): it takes no room on the pages and is not
// written, until text is put in it.
bool HeaderFooterLeftOut(const State& s, std::uint32_t story);
// Empty stories for the first-page and even-pages headers and footers in use that have none.
void AddUsedHeadersFooters(Content& c);
// 1 for a PAGE field, 2 for NUMPAGES (their results are the page's number and the page count), 0
// for any other position.
int PageFieldKind(const State& s, const Element& e);

// Lists: the numbers of a story's list paragraphs in order (Content::ListIndex), and a number in a
// level's format ("1", "a", "A", "i", "I").
std::vector<Content::ListNumber> NumberLists(const Content& c, const Story& st);
std::string FormatListNumber(int value, const std::string& format, bool letterSync);
// The level of its list style a list paragraph's extras stand for (a plain numbered level when the
// style is missing).
ListLevel ListLevelOf(const Content& c, const ParaExtra& x);

}  // namespace office::word
