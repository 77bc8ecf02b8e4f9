// Writing the model into a flat ODF text document (internal): the writer, whose parts are the
// run and the styles (odf_write.cpp), master pages, the kept elements put back and the model's own
// paragraphs and tables.
#pragma once
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "content_rules.h"
#include "odf_keep.h"
#include "odf_names.h"
#include "odf_style_write.h"
#include "office/word/odf_text.h"
#include "win/utf8.h"

namespace office::word {

using namespace odfnames;

class Writer : StyleWriter {
 public:
  Writer(const Content& c, office::DocumentFile& f) : StyleWriter(f), c_(c), s_(c.state()) {}

  void Run();

 private:
  // what the file held, kept: each story's plan and what is written anew (odf_write_keep.cpp)
  void Plan();
  // the run's changed regions and styles (odf_write.cpp)
  void DropUnreferencedChanges(xmlNodePtr text);
  void RemoveOurStyles(xmlNodePtr part, bool automatic);
  void WriteStyles();
  void ForWritten(const std::function<void(const Element&)>& f) const;
  static std::string Family(xmlNodePtr n);
  void Patch(xmlNodePtr e, const Style& st);
  // settings, sections and their master pages (odf_write_pages.cpp)
  xmlNodePtr Settings();
  void PlanMasterPages();
  bool SameShown(std::size_t j, std::size_t k) const;
  void MasterPages();
  void Sides(xmlNodePtr page, std::size_t k, const std::vector<std::pair<int, const char*>>& elements);
  void Layout(xmlNodePtr autos, xmlNodePtr page, const Section& sec, std::size_t k, const char* suffix);
  static xmlNodePtr ChildElement(xmlNodePtr parent, const char* uri, const char* local);
  void PageLayout(xmlNodePtr autos, const std::string& name, const Section& sec, xmlNodePtr base, bool header, bool footer);
  // a story's paragraphs and tables, from the model (odf_write_text.cpp)
  void WriteStory(std::uint32_t id, xmlNodePtr parent);
  void WriteRange(std::uint32_t id, const Story& st, long from, long to, xmlNodePtr parent);
  // the kept elements put back, with the paragraphs and rows the model changed (odf_write_keep.cpp)
  void WriteKept(std::uint32_t id, const Story& st, const std::vector<KeptSegment>& plan, const KeptStory& ks, xmlNodePtr parent);
  long FreshEnd(const Story& st, const KeptSegment& seg, const KeptStory& ks) const;
  void ReplaceLeaf(std::uint32_t id, const Story& st, xmlNodePtr node, const KeptLeaf& leaf, std::pair<long, long> span);
  void KeptRows(std::uint32_t id, const Story& st, const KeptSegment& seg, const std::vector<xmlNodePtr>& rows, xmlNodePtr table);

  // --- lists: consecutive paragraphs of a list in one text:list, its levels nested in its items;
  // a list that other paragraphs interrupt goes on in a text:list that continues it.
  struct OpenList {
    xmlNodePtr container = nullptr;
    std::uint32_t list = 0;
    std::vector<std::pair<xmlNodePtr, xmlNodePtr>> levels;  // each level's text:list and its last item
  };

  std::string ListXmlId(const List& l) { return l.xmlId.empty() ? "kzlist" + std::to_string(l.id) : l.xmlId; }

  // lists, tables, paragraphs and their inline content from the model (odf_write_text.cpp)
  xmlNodePtr ListParent(xmlNodePtr container, const ParaExtra& x);
  void EnsureListStyles();
  xmlNsPtr XmlNs();
  long WriteTable(std::uint32_t id, const Story& st, long i, xmlNodePtr parent);
  long WriteRows(std::uint32_t id, const Story& st, long i, long end, xmlNodePtr table);
  void WriteParagraph(std::uint32_t id, const Story& st, long a, long mark, xmlNodePtr parent);
  // An automatic paragraph style as `style` with a page break before and (or) after its paragraphs.
  // A copy of a paragraph style (an automatic one copied, a common one its parent) with page breaks
  // before and after and a paragraph's own room, line spacing and keeps (room null: none of its own).
  std::string BreakStyle(const std::string& style, bool before, bool after, const ParaExtra* room = nullptr);
  xmlNodePtr AutoParagraphStyle(const std::string& name);  // of the file's automatic styles, or null
  std::string DateStyle(const std::string& picture, bool time);
  std::string ShapeStyle(int wrap);
  std::string CellStyle();
  std::string FormatRef(std::uint32_t fmt);
  void Anchors(std::uint32_t id, long pos, xmlNodePtr p);
  void FloatingShape(const Shape& sh, xmlNodePtr p);
  void Image(const Picture& pic, xmlNodePtr frame);
  void Inline(std::uint32_t id, const Story& st, long a, long b, xmlNodePtr p, bool anchors);
  std::string NewChangeId();
  bool HasAnchor(std::uint32_t id, long pos) const;
  // The bookmarks and shapes of a story by position (the state does not change while it is written).
  const AnchorIndex& AnchorsOf(std::uint32_t id) const;
  mutable std::map<std::uint32_t, std::unique_ptr<AnchorIndex>> anchorIndex_;
  const Story& DeletedCopy(const Story& st, long a, long b);
  void ChangeInfo(xmlNodePtr change, std::uint16_t which);
  void MarkRevision(xmlNodePtr n, const Element& e);
  void FieldElement(const Element& x, xmlNodePtr target);
  void InlinePicture(const Element& x, xmlNodePtr target);
  void NoteElement(const Element& x, xmlNodePtr target);
  std::string NoteNumber(std::uint32_t id, int type);

  const Content& c_;
  const State& s_;
  std::map<std::uint32_t, std::vector<KeptSegment>> plans_;
  std::vector<std::tuple<std::uint32_t, long, long>> written_;  // stretches written from the model
  std::set<std::uint32_t> keptLists_;  // lists that kept text holds paragraphs of
  std::set<std::string> takenIds_;     // lists' ids that kept text:list elements have
  std::set<std::string> changeIds_;    // the file's changed regions' ids
  bool noLists_ = false;               // paragraphs written into kept lists
  xmlNodePtr tracked_ = nullptr;
  std::map<std::uint32_t, std::string> auto_;
  std::map<std::pair<std::string, int>, std::string> paraAuto_;  // paragraph style and alignment
  std::map<std::string, xmlNodePtr> named_;  // the file's named styles by name, while writing the styles
  std::set<std::string> fileParas_;          // the file's automatic paragraph styles
  // a style with page breaks, and a paragraph's room (as text)
  std::map<std::tuple<std::string, bool, bool, std::string>, std::string> breakStyles_;
  std::map<std::pair<std::string, bool>, std::string> dateStyles_;  // data styles of date pictures
  std::map<int, std::string> shapeStyles_;                          // graphic styles by wrap type
  bool cellStyle_ = false;                                          // the cells' style written
  OpenList open_;
  std::map<std::uint32_t, int> parts_;       // text:list elements written per list
  std::set<std::string> usedLists_;          // list styles of the lists written
  xmlNsPtr xmlNs_ = nullptr;
  std::deque<Story> scratch_;
  int tables_ = 0, changes_ = 0;
  std::set<std::string> noteIds_;  // the notes' text:id written
  bool inInsertion_ = false;
  // each section's master page, and the rest's after a first page of its own
  struct MasterPlan {
    xmlNodePtr head = nullptr, rest = nullptr;
    std::string name;
    bool shared = false;  // an earlier section's, written with it
  };
  std::vector<MasterPlan> masters_;
  std::vector<long> sectionBreaks_;                                          // of the main text
  std::map<std::pair<std::string, std::string>, std::string> masterStyles_;  // style and master page
  // A paragraph style as `style` that starts the master page `master` (empty: none).
  std::string MasterStyle(const std::string& style, const std::string& master);
  std::string FreeStyleName(const std::string& prefix, int after, xmlNodePtr self);
  xmlNodePtr OwnParagraphStyle(xmlNodePtr copy, const std::string& parent, const std::string& prefix, int after);
};

}  // namespace office::word
