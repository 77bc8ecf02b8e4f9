// Reading the model from a flat ODF text document (internal): the reader, whose parts are the
// run, styles and master pages (odf_read.cpp), the kept elements, the blocks and inline content.
#pragma once
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "content_rules.h"
#include "odf_keep.h"
#include "odf_names.h"
#include "office/word/odf_text.h"
#include "win/utf8.h"

namespace office::word {

using namespace odfnames;

class Reader {
 public:
  Reader(Content& c, office::DocumentFile& f) : c_(c), s_(c.state()), f_(f) {}

  void Run();

 private:
  // A story's positions as they are read, in chunks of the story's own size; the last one stays
  // open to change until the next comes.
  class Positions {
   public:
    void push_back(const Element& e) {
      if (size_) Commit();
      last_ = e;
      ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Element& back() { return last_; }
    const Element& back() const { return last_; }
    StoryText Take() {
      if (size_) Commit();
      if (open_.size()) full_.push_back(std::move(open_));
      StoryText out = StoryText::FromChunks(std::move(full_));
      *this = Positions();
      return out;
    }

   private:
    void Commit() {
      if (open_.size() >= StoryText::kChunk) {
        open_.ShrinkToFit();
        full_.push_back(std::move(open_));
        open_ = {};
      }
      open_.push_back(last_);
    }
    std::vector<ElementChunk> full_;
    ElementChunk open_;
    Element last_;
    std::size_t size_ = 0;
  };
  struct Builder {
    std::uint32_t id;
    Positions text;
  };

  // styles, settings, master pages, a story's end (odf_read.cpp)
  void ReadStyles();
  void ReadListStyles();
  std::string StyleName(const std::string& enc);
  std::string ParaStyleOf(xmlNodePtr p);
  std::uint32_t FormatOf(const std::string& enc, std::uint32_t base);
  void Settings(xmlNodePtr w);
  void MasterPages();
  void HeadersFooters(xmlNodePtr page, int index, bool firstPage);
  void PageLayout(const std::string& name, Section& sec);
  void Finish(Builder& b, int type, std::uint32_t owner);

  // --- what the file holds, kept: each top-level element of a story with the paragraphs it made
  struct LeafSpan {
    long start, last;
  };
  struct BlockSpans {
    long start, end;
    std::vector<std::pair<std::vector<int>, long>> rows;  // a table's rows: path, row mark's position
  };

  // (in odf_read_keep.cpp)
  void TopBlocks(xmlNodePtr parent, Builder& b, bool body);
  void Leaf(xmlNodePtr node, long start, long last, bool paragraph);
  std::vector<int> PathOf(xmlNodePtr node) const;
  KeptBlock KeepXml(KeptStory& ks, xmlNodePtr n) const;
  void KeepDigests();

  // --- lists
  // Where a paragraph is in a list: the list, its level, and whether it takes a number.
  struct ListCtx {
    std::uint32_t list = 0;
    int depth = 0;
    bool header = false;   // a text:list-header: unnumbered
    int restart = -1;      // the list item's text:start-value, for its first paragraph
    bool numbered = false; // the item's first paragraph came: the others are unnumbered
  };

  // lists, blocks, paragraphs, tables (odf_read_blocks.cpp)
  std::uint32_t OpenList(xmlNodePtr n);
  void ListBlock(xmlNodePtr n, Builder& b, std::uint32_t table, ListCtx* outer);
  void Block(xmlNodePtr n, Builder& b, std::uint32_t table);
  static bool IsIndex(xmlNodePtr n);
  void NestedRows(xmlNodePtr n, Builder& b, std::uint32_t table);
  void Paragraph(xmlNodePtr p, Builder& b, std::uint32_t table, ListCtx* list);
  void OutlineHeading(xmlNodePtr h, ParaExtra& x);
  void Table(xmlNodePtr t, Builder& b);

  // Per column: the rows a cell above still covers, and whether the column is its span's first.
  using Spans = std::vector<std::pair<long, bool>>;

  void Row(xmlNodePtr r, Builder& b, std::uint32_t table, Spans& spans);

  // --- inline content (odf_read_inline.cpp)
  // A story longer than Word's 32 MB of text is refused as Word refuses it (spaces by count could
  // ask for more).
  static constexpr std::size_t kMaxStoryPositions = std::size_t{32} << 20;
  static void Room(const Builder& b, std::size_t more);
  void Push(Builder& b, char32_t c, std::uint32_t table, std::uint32_t fmt, std::uint32_t obj = 0);
  void Inline(xmlNodePtr parent, Builder& b, std::uint32_t table, std::uint32_t fmt, std::uint32_t para, bool& prevSpace);
  std::uint16_t ChangeInfo(xmlNodePtr change);
  // The revision marks of a paragraph end or row the attribute `rev` of n gives.
  void MarkRevision(xmlNodePtr n, const char* rev, Element& e);
  static std::string ShownText(xmlNodePtr n);
  static std::string KeptCode(xmlNodePtr n);
  Picture Image(xmlNodePtr frame);
  void Frame(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt);
  void NoteRef(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt, int type);

  Content& c_;
  State& s_;
  office::DocumentFile& f_;
  std::map<std::string, std::string> display_;  // encoded style name -> name
  std::map<std::string, CharFormat> autoText_;
  std::map<std::string, std::string> autoPara_;
  std::map<std::string, int> autoAlign_;  // automatic paragraph styles with an alignment of their own
  std::map<std::string, std::vector<TabStop>> autoTabs_;  // and with tab stops
  std::map<std::string, std::pair<int, double>> autoLines_;  // line spacing
  std::map<std::string, ParaSpacing> autoSpacing_;
  std::map<std::string, ParaKeeps> autoKeeps_;
  std::map<std::string, std::pair<bool, bool>> autoBreaks_;  // page breaks before and after
  // page styles that paragraphs of a style start (master-page-name): of named and automatic styles
  std::map<std::string, std::string> styleMasters_, autoMasters_;
  // the page style of each section of another program's file, as its first paragraph names it
  std::vector<std::string> masters_{"Standard"};
  // The column-width of an automatic table-column style, in points.
  bool ColumnWidth(const std::string& style, double* points);
  bool continued_ = false;  // the last paragraph read ended in a page break, not a mark
  bool sectionPart_ = false;                        // and that break was a section break
  std::map<std::string, CharFormat> autoParaText_;  // and with text formatting
  std::map<std::string, xmlNodePtr> regions_;
  std::set<std::string> fileParas_;  // the file's own automatic paragraph styles
  std::map<std::string, std::uint32_t> byXmlId_;  // lists by the xml:id of their text:list elements
  std::shared_ptr<KeptFile> kept_ = std::make_shared<KeptFile>();
  std::map<std::uint32_t, std::vector<BlockSpans>> spans_;  // per story, of its kept blocks
  std::map<std::uint32_t, std::vector<LeafSpan>> leafSpans_;  // per story, of its KeptStory::leaves
  std::vector<int> wrappers_;  // the sections the element being read is in
  xmlNodePtr blockRoot_ = nullptr;  // the top-level element being read
  std::vector<LeafSpan> leaves_;
  std::vector<std::pair<std::vector<int>, bool>> leafPaths_;
  std::vector<std::pair<std::vector<int>, long>> rowPaths_;  // of the top-level table being read
  std::uint32_t topTable_ = 0;
  std::string outlineStyle_;   // the file's text:outline-style
  std::uint32_t outlineList_ = 0;
  struct ExtraLess {
    bool operator()(const ParaExtra& a, const ParaExtra& b) const {
      return std::tie(a.list, a.level, a.restart, a.unnumbered, a.fileStyle, a.fileParent, a.fileAlign, a.tabs,
                      a.lineRule, a.lineSpacing, a.breakBefore, a.breakAfter, a.spacing.before, a.spacing.after,
                      a.spacing.left, a.spacing.right, a.spacing.firstLine, a.keeps.widows, a.keeps.orphans,
                      a.keeps.withNext, a.keeps.together) <
             std::tie(b.list, b.level, b.restart, b.unnumbered, b.fileStyle, b.fileParent, b.fileAlign, b.tabs,
                      b.lineRule, b.lineSpacing, b.breakBefore, b.breakAfter, b.spacing.before, b.spacing.after,
                      b.spacing.left, b.spacing.right, b.spacing.firstLine, b.keeps.widows, b.keeps.orphans,
                      b.keeps.withNext, b.keeps.together);
    }
  };
  std::map<ParaExtra, std::uint16_t, ExtraLess> extraIds_;
  std::map<std::string, std::size_t> open_;
  std::set<std::string> bookmarkNames_;  // of the bookmarks read, as win::UpperCaseName gives them
  std::string scratch_;
  bool inserting_ = false, deleting_ = false, insertedDeleted_ = false;
  std::uint16_t revInfo_ = 0;  // of the change being read
  std::uint16_t delInfo_ = 0;  // of the deletion of a deleted insertion being read
};

}  // namespace office::word
