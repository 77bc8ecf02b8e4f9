// What a flat ODF text document held of its stories, to write again as it was (internal). The
// reader keeps each top-level element of a story (a paragraph, a list, a table, an index, ... and
// those that make no text) as XML, with the paragraph ends it made and digests of what the model
// has of it; the writer puts an element back where the model still has it: whole while the model's
// part of it is unchanged, with a paragraph written anew where only that paragraph changed, and
// writes from the model what is no longer there as read.
#pragma once
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "office/word/model.h"

namespace office::word {

// Where an element lies down from its kept element: element child indices, in KeptStory::paths.
struct KeptPath {
  std::uint32_t pathAt = 0, pathSize = 0;
};

// A paragraph of a kept element (or a table cell that held none).
struct KeptLeaf : KeptPath {
  std::uint64_t digest = 0;  // what the model has of it
  int ends = 0;              // paragraph ends it made
  bool paragraph = true;     // text:p / text:h; else a cell without paragraphs
};

// A row of a kept table: its element and the index of its row mark in the block's ends.
struct KeptRow : KeptPath {
  std::uint32_t mark = 0;
};

// A paragraph end of a kept element: its code and obj, and what the model has of it (EndDigest).
struct KeptEnd {
  char32_t code = 0;
  std::uint32_t obj = 0;
  std::uint64_t digest = 0;
};

// A kept element as held: what it has lies in its story's arrays (KeptStory), in the blocks' order.
struct KeptBlock {
  std::size_t xmlAt = 0, xmlSize = 0;  // its XML
  std::uint64_t structure = 0;         // of its tables (TablesDigest)
  // its paragraph ends in order; none for an element that made no text
  std::uint32_t endsAt = 0, endsSize = 0;
  std::uint32_t leavesAt = 0, leavesSize = 0;
  std::uint32_t rowsAt = 0, rowsSize = 0;  // a table's rows, when the block is a table
  std::uint32_t chain = 0;                 // the sections it is in (KeptStory::chains; 0: none)
  // a paragraph's parts in elements of their own (before and after its page breaks): written
  // from the model, neither kept nor left as an element that made no text
  bool parts = false;
};

// A kept element as the planner and the writer read it.
struct KeptView {
  std::string_view xml;
  const std::vector<int>& wrappers;  // the sections it is in, outermost first (KeptStory::wrappers)
  std::span<const KeptEnd> ends;
  std::span<const KeptLeaf> leaves;
  std::span<const KeptRow> rows;
  std::uint64_t structure = 0;
  bool parts = false;
  bool IsTable() const { return !rows.empty(); }
};

struct KeptStory {
  std::vector<KeptBlock> blocks;  // in the file's order
  // what the blocks hold, one block's after another's
  std::string xml;
  std::vector<KeptEnd> ends;
  std::vector<KeptLeaf> leaves;
  std::vector<KeptRow> rows;
  std::vector<int> paths;                // the leaves' and rows' element paths
  std::vector<std::vector<int>> chains;  // the sections blocks are in (chain n is chains[n - 1])
  // the block and index of each paragraph end that has an obj of its own, by obj (block -1 for an
  // obj that two ends have)
  struct EndAt {
    std::uint32_t obj;
    std::pair<std::size_t, std::size_t> at;
  };
  std::vector<EndAt> byEnd;
  const std::pair<std::size_t, std::size_t>* FindEnd(std::uint32_t obj) const {
    auto it =
        std::lower_bound(byEnd.begin(), byEnd.end(), obj, [](const EndAt& e, std::uint32_t o) { return e.obj < o; });
    return it != byEnd.end() && it->obj == obj ? &it->at : nullptr;
  }
  std::vector<std::string> wrappers;  // text:section elements without their children
  std::uint32_t addedEnd = 0;  // obj of the empty paragraph the reader ended the story with

  KeptView View(std::size_t block) const;
  std::span<const int> Path(const KeptPath& p) const { return {paths.data() + p.pathAt, p.pathSize}; }
  // Appends to paths; where it lies.
  KeptPath AddPath(const std::vector<int>& path);
  // The chain of sections `sections` (ks.wrappers indices), made once for the blocks that share it.
  std::uint32_t Chain(const std::vector<int>& sections);
  // How much each array holds, and the blocks and what they hold taken back to that.
  struct Sizes {
    std::size_t blocks = 0, xml = 0, ends = 0, leaves = 0, rows = 0, paths = 0;
  };
  Sizes Held() const { return {blocks.size(), xml.size(), ends.size(), leaves.size(), rows.size(), paths.size()}; }
  void TakeBack(const Sizes& to);
  // Read once, seldom grown again: the room kept for growth goes.
  void Trim();
};

struct KeptFile {
  std::uintptr_t source = 0;  // the tree it was read from (SourceMark): kept text is written into it only
  std::map<std::uint32_t, KeptStory> stories;
};

// Digests of what the model has: of the paragraphs [start, last] of a story (text, formats,
// objects, bookmarks, shapes), of a paragraph end's place in the structure (its kind, list and
// cell), and of the tables that [start, end) is in.
std::uint64_t ContentDigest(const Content& c, std::uint32_t story, long start, long last);
// The bookmarks and shapes of a story by position, for the digests of its many paragraphs (the
// state unchanged meanwhile): each digest then looks at those in its range only; and the digest of
// each character format, taken once.
struct AnchorIndex {
  AnchorIndex(const Content& c, std::uint32_t story);
  std::vector<std::pair<long, std::size_t>> bookmarks;  // each bookmark's start and end, sorted
  std::vector<std::pair<long, std::size_t>> shapes;     // anchors, sorted
  std::vector<std::uint64_t> formats;                    // by index into State::formats
  // The indices of the bookmarks (shapes) with an edge (their anchor) in [start, last], in the
  // collection's order.
  std::vector<std::size_t> BookmarksIn(long start, long last) const;
  std::vector<std::size_t> ShapesIn(long start, long last) const;
  bool Any(long pos) const;
};
std::uint64_t ContentDigest(const Content& c, std::uint32_t story, long start, long last, const AnchorIndex* anchors);
std::uint64_t EndDigest(const Content& c, const Element& e);
std::uint64_t TablesDigest(const Content& c, std::uint32_t story, long start, long end);

// How a story is written: stretches put back as the file had them, and stretches from the model.
// A kept element whose paragraphs were added or removed keeps the others: a new paragraph goes
// with the kept paragraph after it (in its cell or list item), a paragraph the model no longer has
// goes out. A kept table keeps the rows the model still has with the same cells; the others go
// out, and the model's new rows are written in their place.
struct KeptSegment {
  long start = 0, end = 0;                       // [start, end)
  std::size_t block = static_cast<std::size_t>(-1);  // the kept element, or none
  std::vector<std::pair<long, long>> leafSpans;  // each leaf's [start, last]; first > last: gone
  std::vector<bool> fresh;                       // the leaves written from the model
  struct Row {
    long start = 0, end = 0;  // the model's row: [start, end)
    long kept = -1;           // the kept row (KeptView::rows) it is, or -1: written from the model
  };
  std::vector<Row> rows;       // a kept table's rows as the model has them
  std::vector<bool> rowsGone;  // per kept row
  bool Kept() const { return block != static_cast<std::size_t>(-1); }
  bool Gone(std::size_t leaf) const { return leafSpans[leaf].first > leafSpans[leaf].second; }
};
std::vector<KeptSegment> PlanStory(const Content& c, std::uint32_t story, const KeptStory& kept);

// A mark of a file's tree, the same for the tree's life and never another's: kept text names the
// styles of the file it came from, and goes back into that file only.
std::uintptr_t SourceMark(xmlDocPtr doc);

// The elements of office:text before its text that the model does not read, kept where they are.
bool IsBodyDeclaration(const xmlNode* n);
// An element as XML text (its namespaces as the document declares them), appended to `to`.
void AppendNodeXml(xmlNodePtr n, std::string& to);
std::string NodeXml(xmlNodePtr n);
// Elements of XML text added to parent (whose namespaces they use); the first element, or null
// when the text is not XML there.
xmlNodePtr AddXml(xmlNodePtr parent, std::string_view xml);
// The element down a path of element child indices, or null.
xmlNodePtr ElementAt(xmlNodePtr from, std::span<const int> path);
// Puts paragraphs written anew in place of a kept paragraph: the first takes the kept element's
// content, style and our marks (the element and its other attributes stay: a heading, its ids),
// the others follow it, each that `items` says in a list item of its own after the kept one's
// when the kept paragraph is in one. For a cell, they become its content.
void MergeLeaf(xmlNodePtr kept, bool paragraph, xmlNodePtr fresh, const std::vector<bool>& items = {});
// Takes a kept paragraph out, with the list items and lists it leaves empty (up to block).
void RemoveLeaf(xmlNodePtr kept, xmlNodePtr block);
// Removes our own automatic styles that nothing in the document names any more.
void DropUnusedOwnStyles(xmlDocPtr doc, xmlNodePtr autos);

}  // namespace office::word
