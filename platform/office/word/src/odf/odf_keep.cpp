// What a flat ODF text document held of its stories, to write again as it was: the digests of what
// the model has, and the plan of a story's writing.
#include "odf_keep.h"

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "odf_names.h"

namespace office::word {

namespace {

using namespace odfnames;

// A running 64-bit hash that every value is folded into in turn, so the same values in another
// order give another digest; each Num mixes by xor, multiply and a right shift, and Text folds the
// length before the bytes, so "ab" then "c" differs from "a" then "bc".
struct Digest {
  std::uint64_t h = 1469598103934665603ull;
  void Num(std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void Text(std::string_view s) {
    Num(static_cast<std::uint64_t>(s.size()));
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
  // Hashes the double's bit pattern, not its value, so 0.0 and -0.0 give different digests.
  void Real(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Num(bits);
  }
  template <typename T>
  void Opt(const std::optional<T>& v) {
    // Absent strings and doubles fold the marker 0x5eed; for other types a present value v folds v
    // + 1 and an absent one folds 0, so an optional bool set to false (1) differs from one not set
    // (0).
    if constexpr (std::is_same_v<T, std::string>) v ? Text(*v) : Num(0x5eed);
    else if constexpr (std::is_same_v<T, double>) v ? Real(*v) : Num(0x5eed);
    else v ? Num(static_cast<std::uint64_t>(*v) + 1) : Num(0);
  }
};

// The font's fields in a fixed order; the order is part of the digest, so reordering these lines
// changes every stored digest.
void AddFont(Digest& d, const Font& f) {
  d.Opt(f.name);
  d.Opt(f.size);
  d.Opt(f.bold);
  d.Opt(f.italic);
  d.Opt(f.hidden);
  d.Opt(f.color);
  d.Opt(f.underline);
  d.Opt(f.smallCaps);
  d.Opt(f.spacing);
}

// The digest of a character format: its two style names, then its font.
std::uint64_t FormatDigest(const CharFormat& f) {
  Digest d;
  d.Text(f.charStyle);
  d.Text(f.fileStyle);
  AddFont(d, f.font);
  return d.h;
}

// Folds a whole other story (a note's or a shape's text): its content over [0, n-1], its tables
// over [0, n) and each paragraph end's EndDigest. An empty story gives last -1, so the content
// visit covers nothing.
void AddStory(Digest& d, const Content& c, std::uint32_t story) {
  const long n = c.Length(story);
  d.Num(ContentDigest(c, story, 0, n - 1));
  d.Num(TablesDigest(c, story, 0, n));
  if (const Story* st = c.findStory(story))
    st->text.Visit(0, st->text.size(), [&](const Element& e) {
      if (e.IsParagraphEnd()) d.Num(EndDigest(c, e));
    });
}

}  // namespace

// Lists each bookmark of the story at its start, and again at its end only when that differs, so a
// collapsed bookmark has one entry. It also lists each shape at its anchor. Sorting by (position,
// index) lets InRange and Any use lower_bound.
AnchorIndex::AnchorIndex(const Content& c, std::uint32_t story) {
  const State& s = c.state();
  for (std::size_t i = 0; i < s.bookmarks.size(); ++i)
    if (s.bookmarks[i].story == story) {
      bookmarks.emplace_back(s.bookmarks[i].start, i);
      if (s.bookmarks[i].end != s.bookmarks[i].start) bookmarks.emplace_back(s.bookmarks[i].end, i);
    }
  for (std::size_t i = 0; i < s.shapes.size(); ++i)
    if (s.shapes[i].anchorStory == story) shapes.emplace_back(s.shapes[i].anchor, i);
  std::sort(bookmarks.begin(), bookmarks.end());
  std::sort(shapes.begin(), shapes.end());
  // Every character format is digested once here, whatever story it is used in.
  for (const CharFormat& f : s.formats) formats.push_back(FormatDigest(f));
}

namespace {

// The indices of the entries at positions in [start, last], in their collection's order.
std::vector<std::size_t> InRange(const std::vector<std::pair<long, std::size_t>>& byPos, long start, long last) {
  // lower_bound with (start, 0) finds the first entry at or after start. Collecting stops past
  // last. Sorting and unique then return indices in collection order, once each: a bookmark 3 over
  // [5, 9] in the range [4, 10] is found at both edges and given back as {3}.
  std::vector<std::size_t> out;
  for (auto it = std::lower_bound(byPos.begin(), byPos.end(), std::make_pair(start, std::size_t{0}));
       it != byPos.end() && it->first <= last; ++it)
    out.push_back(it->second);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

std::vector<std::size_t> AnchorIndex::BookmarksIn(long start, long last) const { return InRange(bookmarks, start, last); }
std::vector<std::size_t> AnchorIndex::ShapesIn(long start, long last) const { return InRange(shapes, start, last); }

// Whether any bookmark edge or shape anchor lies exactly at pos.
bool AnchorIndex::Any(long pos) const {
  auto at = [pos](const std::vector<std::pair<long, std::size_t>>& v) {
    auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(pos, std::size_t{0}));
    return it != v.end() && it->first == pos;
  };
  return at(bookmarks) || at(shapes);
}

// Without an index, every bookmark and shape of the state is looked at. The lambdas filter the
// same way and the index gives indices in collection order, so both forms give one digest while
// the state is unchanged.
std::uint64_t ContentDigest(const Content& c, std::uint32_t story, long start, long last) {
  return ContentDigest(c, story, start, last, nullptr);
}

std::uint64_t ContentDigest(const Content& c, std::uint32_t story, long start, long last, const AnchorIndex* anchors) {
  Digest d;
  const Story* st = c.findStory(story);
  if (!st) return 0;
  const State& s = c.state();
  // last is clamped to the story's end; start is taken as given.
  last = std::min(last, static_cast<long>(st->text.size()) - 1);
  st->text.Visit(static_cast<std::size_t>(start), static_cast<std::size_t>(last + 1), [&](const Element& e) {
    d.Num(static_cast<std::uint64_t>(e.c) | static_cast<std::uint64_t>(e.rev) << 32 | static_cast<std::uint64_t>(e.align) << 40);
    // Only elements with a revision fold the author and date of their insertion and deletion
    // infos. An info RevisionOf does not find is skipped.
    for (std::uint16_t info : {e.revInfo, e.delInfo})
      if (const RevisionInfo* r = e.rev ? c.RevisionOf(info) : nullptr) {
        d.Text(r->author);
        d.Text(r->date);
      }
    // The index's format digest is used when it has that format; otherwise it is computed here.
    d.Num(anchors && e.fmt < anchors->formats.size() ? anchors->formats[e.fmt] : FormatDigest(s.formats[e.fmt]));
    // A paragraph end adds its paragraph style name and the style, parent and alignment the file
    // gave it.
    if (e.IsParagraphEnd()) {
      d.Text(s.names[e.para]);
      const ParaExtra& x = c.Extra(e);
      d.Text(x.fileStyle);
      d.Text(x.fileParent);
      d.Num(static_cast<std::uint64_t>(x.fileAlign));
    } else if (e.c == kField) {
      auto it = s.fields.find(e.obj);
      if (it != s.fields.end()) {
        for (const std::string* t : {&it->second.code, &it->second.result, &it->second.xml, &it->second.xmlCode, &it->second.xmlResult})
          d.Text(*t);
      }
    } else if (e.c == kPicture) {
      auto it = s.pictures.find(e.obj);
      if (it != s.pictures.end()) {
        d.Text(it->second.source);
        d.Text(it->second.data);
        d.Real(it->second.width);
        d.Real(it->second.height);
      }
    } else if (e.c == kNoteRef) {
      auto it = s.notes.find(e.obj);
      if (it != s.notes.end()) {
        d.Num(static_cast<std::uint64_t>(it->second.type));
        d.Text(it->second.author);
        AddStory(d, c, it->second.story);
      }
    }
  });
  // A bookmark counts when either edge is in range. Edges are folded relative to start, so the
  // same paragraph elsewhere in the story digests alike. An edge outside the range folds -1 as all
  // bits set: with start 100, last 110 and a bookmark over [103, 120], this gives Num(3) and
  // Num(all ones).
  auto bookmark = [&](const Bookmark& b) {
    if (b.story != story) return;
    const bool from = b.start >= start && b.start <= last, to = b.end >= start && b.end <= last;
    if (!from && !to) return;
    d.Text(b.name);
    d.Num(static_cast<std::uint64_t>(from ? b.start - start : -1));
    d.Num(static_cast<std::uint64_t>(to ? b.end - start : -1));
  };
  auto shape = [&](const Shape& sh) {
    if (sh.anchorStory != story || sh.anchor < start || sh.anchor > last) return;
    d.Num(static_cast<std::uint64_t>(sh.anchor - start));
    d.Text(sh.name);
    // Type, wrap type and visibility packed into one number: type from bit 8, wrap from bit 1,
    // visibility in bit 0.
    d.Num(static_cast<std::uint64_t>(sh.type) << 8 | static_cast<std::uint64_t>(sh.wrapType) << 1 | (sh.visible ? 1u : 0u));
    for (double v : {sh.width, sh.height, sh.left, sh.top, sh.picture.width, sh.picture.height}) d.Real(v);
    d.Text(sh.picture.source);
    d.Text(sh.picture.data);
    if (sh.textStory) AddStory(d, c, sh.textStory);
  };
  // With an index, only entries with an edge or anchor in range are visited; the lambdas still
  // check the story and range.
  if (anchors) {
    for (std::size_t i : anchors->BookmarksIn(start, last)) bookmark(s.bookmarks[i]);
    for (std::size_t i : anchors->ShapesIn(start, last)) shape(s.shapes[i]);
  } else {
    for (const Bookmark& b : s.bookmarks) bookmark(b);
    for (const Shape& sh : s.shapes) shape(sh);
  }
  return d.h;
}

std::uint64_t EndDigest(const Content& c, const Element& e) {
  Digest d;
  const State& s = c.state();
  // The end's code and its obj, the obj shifted up 24 bits, as one number.
  d.Num(static_cast<std::uint64_t>(e.c) | static_cast<std::uint64_t>(e.obj) << 24);
  d.Num(static_cast<std::uint64_t>(e.table));
  if (e.c == kRowMark) {
    d.Text(s.names[e.para]);
    d.Num(static_cast<std::uint64_t>(e.rev));
  } else if (e.c == kCellMark) {
    auto it = s.cells.find(e.obj);
    // A cell with no entry in cells digests as automatic shading.
    d.Num(static_cast<std::uint64_t>(it != s.cells.end() ? it->second.shading : kColorAutomatic));
  }
  const ParaExtra& x = c.Extra(e);
  d.Num(static_cast<std::uint64_t>(x.list) << 32 | static_cast<std::uint64_t>(x.level) << 16 | (x.unnumbered ? 1u : 0u));
  // Restart goes through a signed 64-bit value, so a negative restart keeps its sign extension.
  d.Num(static_cast<std::uint64_t>(static_cast<std::int64_t>(x.restart)));
  // the paragraph's own line spacing and room
  d.Num(static_cast<std::uint64_t>(static_cast<std::int64_t>(x.lineRule)));
  d.Real(x.lineSpacing);
  for (const std::optional<double>& v :
       {x.spacing.before, x.spacing.after, x.spacing.left, x.spacing.right, x.spacing.firstLine})
    d.Opt(v);
  // and how it keeps its lines
  for (const std::optional<int>& v : {x.keeps.widows, x.keeps.orphans})
    d.Num(v ? static_cast<std::uint64_t>(*v) + 1 : 0);
  // A bool that is set folds 1 or 2, and one that is not set folds 0.
  for (const std::optional<bool>& v : {x.keeps.withNext, x.keeps.together}) d.Num(v ? *v + 1u : 0u);
  // Only a list the model finds adds its style, id and outline flag.
  if (const List* l = x.list ? c.FindList(x.list) : nullptr) {
    d.Text(l->style);
    d.Text(l->xmlId);
    d.Num(static_cast<std::uint64_t>(l->outline));
  }
  return d.h;
}

std::uint64_t TablesDigest(const Content& c, std::uint32_t story, long start, long end) {
  Digest d;
  const Story* st = c.findStory(story);
  if (!st) return 0;
  const State& s = c.state();
  // end is clamped to the story's length. The visit runs to max(start, end), so an end before
  // start visits nothing.
  end = std::min(end, static_cast<long>(st->text.size()));
  std::set<std::uint32_t> tables;
  std::uint32_t last = 0;
  st->text.Visit(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(start, end)),
                 [&](const Element& e) {
                   // `last` skips the rest of a run of one table's elements cheaply. The set makes
                   // a table that comes back after another (a nested one) count only once, in
                   // first-seen order.
                   if (!e.table || e.table == last) return;
                   last = e.table;
                   if (!tables.insert(e.table).second) return;
                   d.Num(static_cast<std::uint64_t>(e.table));
                   auto it = s.tables.find(e.table);
                   // A table id with no entry in tables folds the id alone.
                   if (it == s.tables.end()) return;
                   d.Num(static_cast<std::uint64_t>(it->second.allowAutoFit));
                   d.Num(static_cast<std::uint64_t>(it->second.headingRows));
                   for (auto& [w, type] : it->second.columns) {
                     d.Real(w);
                     d.Num(static_cast<std::uint64_t>(type));
                   }
                 });
  return d.h;
}

// Cuts the block's slices out of the story's shared arrays. Chain n is chains[n - 1], and chain 0
// gives a static empty list.
KeptView KeptStory::View(std::size_t block) const {
  static const std::vector<int> none;
  const KeptBlock& b = blocks[block];
  return KeptView{std::string_view(xml).substr(b.xmlAt, b.xmlSize),
                  b.chain ? chains[b.chain - 1] : none,
                  std::span<const KeptEnd>(ends).subspan(b.endsAt, b.endsSize),
                  std::span<const KeptLeaf>(leaves).subspan(b.leavesAt, b.leavesSize),
                  std::span<const KeptRow>(rows).subspan(b.rowsAt, b.rowsSize),
                  b.structure,
                  b.parts};
}

// Appends the path to the shared array and returns its offset and length there.
KeptPath KeptStory::AddPath(const std::vector<int>& path) {
  KeptPath p{static_cast<std::uint32_t>(paths.size()), static_cast<std::uint32_t>(path.size())};
  paths.insert(paths.end(), path.begin(), path.end());
  return p;
}

std::uint32_t KeptStory::Chain(const std::vector<int>& sections) {
  if (sections.empty()) return 0;
  // Only the last chain is compared, so consecutive blocks in the same sections share one entry. A
  // chain met earlier but not last is added again. Chains are 1-based, so 0 stays "none".
  if (chains.empty() || chains.back() != sections) chains.push_back(sections);
  return static_cast<std::uint32_t>(chains.size());
}

// Cuts each array back to sizes taken earlier with Held(), dropping what was added since; chains
// and byEnd are not part of Sizes and keep all they hold.
void KeptStory::TakeBack(const Sizes& to) {
  blocks.resize(to.blocks);
  xml.resize(to.xml);
  ends.resize(to.ends);
  leaves.resize(to.leaves);
  rows.resize(to.rows);
  paths.resize(to.paths);
}

void KeptStory::Trim() {
  blocks.shrink_to_fit();
  xml.shrink_to_fit();
  ends.shrink_to_fit();
  leaves.shrink_to_fit();
  rows.shrink_to_fit();
  paths.shrink_to_fit();
  chains.shrink_to_fit();
  byEnd.shrink_to_fit();
}

// The first call on a tree stores the next number of a shared atomic counter in _private, and
// later calls return it. Numbers start at 1, so a mark is never 0. A _private already set is
// returned as it is.
std::uintptr_t SourceMark(xmlDocPtr doc) {
  static std::atomic<std::uintptr_t> next{1};
  if (!doc->_private) doc->_private = reinterpret_cast<void*>(next++);
  return reinterpret_cast<std::uintptr_t>(doc->_private);
}

bool IsBodyDeclaration(const xmlNode* n) {
  // Nodes that are not elements, or have no namespace, are never declarations.
  if (!n || n->type != XML_ELEMENT_NODE || !n->ns || !n->ns->href) return false;
  static const char* const kText_[] = {"variable-decls", "sequence-decls", "user-field-decls", "dde-connection-decls",
                                       "alphabetical-index-auto-mark-file", "tracked-changes"};
  if (xmlStrEqual(n->ns->href, X(kText)))
    return std::any_of(std::begin(kText_), std::end(kText_), [n](const char* name) { return xmlStrEqual(n->name, X(name)); });
  // Apart from the listed text-namespace elements, only office:forms counts.
  return xmlStrEqual(n->ns->href, X(kOffice)) && xmlStrEqual(n->name, X("forms"));
}

void AppendNodeXml(xmlNodePtr n, std::string& to) {
  xmlBufferPtr buf = xmlBufferCreate();
  // Level 0 and format 0: the node is dumped as it is, with no indentation added.
  xmlNodeDump(buf, n->doc, n, 0, 0);
  to.append(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
}

std::string NodeXml(xmlNodePtr n) {
  std::string s;
  AppendNodeXml(n, s);
  return s;
}

xmlNodePtr AddXml(xmlNodePtr parent, std::string_view xml) {
  xmlNodePtr list = nullptr;
  // The fragment is parsed in parent's context, so it uses the prefixes declared there. On
  // failure, any partial list is freed, null is returned and parent is left unchanged.
  if (xmlParseInNodeContext(parent, xml.data(), static_cast<int>(xml.size()), XML_PARSE_NONET, &list) != XML_ERR_OK || !list) {
    if (list) xmlFreeNodeList(list);
    return nullptr;
  }
  xmlNodePtr first = nullptr;
  // The first element node of the list; text and comment nodes before it are skipped.
  for (xmlNodePtr n = list; n && !first; n = n->next)
    if (n->type == XML_ELEMENT_NODE) first = n;
  xmlAddChildList(parent, list);
  return first;
}

xmlNodePtr ElementAt(xmlNodePtr from, std::span<const int> path) {
  xmlNodePtr n = from;
  // Each index counts element children only. Path {1, 0} is the second element child of from, then
  // that element's first element child. An empty path gives from; an index past the end gives
  // null.
  for (int index : path) {
    xmlNodePtr k = n ? n->children : nullptr;
    for (int i = 0; k; k = k->next)
      if (k->type == XML_ELEMENT_NODE && i++ == index) break;
    n = k;
    if (!n) return nullptr;
  }
  return n;
}

namespace {

void FreeChildren(xmlNodePtr n) {
  // Each child is unlinked before it is freed, until none is left.
  while (xmlNodePtr k = n->children) {
    xmlUnlinkNode(k);
    xmlFreeNode(k);
  }
}

void MoveChildren(xmlNodePtr from, xmlNodePtr to) {
  // Each child is appended at the end of `to`, so the order is kept.
  while (xmlNodePtr k = from->children) {
    xmlUnlinkNode(k);
    xmlAddChild(to, k);
  }
}

}  // namespace

void MergeLeaf(xmlNodePtr kept, bool paragraph, xmlNodePtr fresh, const std::vector<bool>& items) {
  // A cell's content is replaced wholesale by what was written anew.
  if (!paragraph) {
    FreeChildren(kept);
    MoveChildren(fresh, kept);
    return;
  }
  xmlNodePtr first = fresh->children;
  while (first && first->type != XML_ELEMENT_NODE) first = first->next;
  // With no new element, the kept paragraph is left as it was.
  if (!first) return;
  FreeChildren(kept);
  // a heading written as a paragraph (its part before a page break) is one: its heading attributes go
  const bool renamed = !xmlStrEqual(kept->name, first->name);
  if (renamed) xmlNodeSetName(kept, first->name);
  // Our own (kKz) attributes and text:style-name go. When the element is renamed, every
  // text-namespace attribute goes. The new element's attributes are set after this.
  for (xmlAttrPtr a = kept->properties; a;) {
    xmlAttrPtr next = a->next;
    if (a->ns && (xmlStrEqual(a->ns->href, X(kKz)) ||
                  (xmlStrEqual(a->ns->href, X(kText)) && (renamed || xmlStrEqual(a->name, X("style-name"))))))
      xmlRemoveProp(a);
    a = next;
  }
  for (xmlAttrPtr a = first->properties; a; a = a->next) {
    xmlChar* v = xmlNodeListGetString(first->doc, a->children, 1);
    xmlSetNsProp(kept, a->ns, a->name, v);
    xmlFree(v);
  }
  MoveChildren(first, kept);
  xmlUnlinkNode(first);
  xmlFreeNode(first);
  xmlNodePtr at = kept;
  // The list item (or header) the kept paragraph sits in, if any; items[k] for k from 1 refers to
  // the k-th new element after the first.
  xmlNodePtr item = kept->parent && (Is(kept->parent, kText, "list-item") || Is(kept->parent, kText, "list-header")) ? kept->parent : nullptr;
  std::size_t k = 1;
  while (xmlNodePtr n = fresh->children) {
    xmlUnlinkNode(n);
    if (n->type != XML_ELEMENT_NODE) {
      xmlFreeNode(n);
      continue;
    }
    // With new elements p0, p1, p2 and items {_, true, false}: p0 merges into kept; p1 opens a new
    // list item after kept's, which also takes the siblings after kept; p2 follows p1 in that
    // item, before those siblings.
    if (item && k < items.size() && items[k]) {
      // what followed in the item (its sublists) follows the new paragraph
      xmlNodePtr next = xmlAddNextSibling(item, xmlNewDocNode(kept->doc, item->ns, X("list-item"), nullptr));
      xmlNodePtr rest = at->parent == item ? at->next : nullptr;
      at = xmlAddChild(next, n);
      while (rest) {
        xmlNodePtr after = rest->next;
        xmlUnlinkNode(rest);
        xmlAddChild(next, rest);
        rest = after;
      }
      item = next;
    } else {
      at = xmlAddNextSibling(at, n);
    }
    ++k;
  }
}

void RemoveLeaf(xmlNodePtr kept, xmlNodePtr block) {
  // After the paragraph goes, list items, headers and lists left without element children go too.
  // The walk stops at block, which always stays, or at any other ancestor.
  xmlNodePtr parent = kept->parent;
  xmlUnlinkNode(kept);
  xmlFreeNode(kept);
  auto empty = [](xmlNodePtr n) {
    for (xmlNodePtr k = n->children; k; k = k->next)
      if (k->type == XML_ELEMENT_NODE) return false;
    return true;
  };
  while (parent && parent != block && (Is(parent, kText, "list-item") || Is(parent, kText, "list-header") || Is(parent, kText, "list")) &&
         empty(parent)) {
    xmlNodePtr up = parent->parent;
    xmlUnlinkNode(parent);
    xmlFreeNode(parent);
    parent = up;
  }
}

namespace {

// Collects the values of every attribute, in any namespace, except those named "name", so a
// style's own name does not count as a use of it.
void NamesUsed(xmlNodePtr n, std::set<std::string>& out) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      if (xmlStrEqual(a->name, X("name"))) continue;
      xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
      if (v) out.insert(reinterpret_cast<const char*>(v));
      xmlFree(v);
    }
    NamesUsed(n->children, out);
  }
}

}  // namespace

// The used names are gathered once, before anything is removed. So a style named only by another
// style dropped here stays.
void DropUnusedOwnStyles(xmlDocPtr doc, xmlNodePtr autos) {
  std::set<std::string> used;
  NamesUsed(xmlDocGetRootElement(doc)->children, used);
  for (xmlNodePtr n = autos->children; n;) {
    xmlNodePtr next = n->next;
    if (Is(n, kStyle, "style")) {
      const std::string name = AttrOr(n, kStyle, "name"), family = AttrOr(n, kStyle, "family");
      // A style is ours when it is a text style that IsOwnTextStyle accepts, or a paragraph style
      // carrying kKz own-format; only those are ever removed.
      const bool ours = (family == "text" && IsOwnTextStyle(name, n)) ||
                        (family == "paragraph" && xmlHasNsProp(n, X("own-format"), X(kKz)));
      if (ours && !used.count(name)) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      }
    }
    n = next;
  }
}

}  // namespace office::word
