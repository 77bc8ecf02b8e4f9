// Reading the model from a flat ODF text document.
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

#include "internal.h"
#include "odf_keep.h"
#include "odf_names.h"
#include "win/utf8.h"

namespace office::word {

namespace {

using namespace odfnames;

class Reader {
 public:
  // Keeps references to the content, its state and the file; every model collection the read fills
  // is reached through s_, and ids, interned formats and style lookups go through c_.
  Reader(Content& c, office::DocumentFile& f) : c_(c), s_(c.state()), f_(f) {}

  // Styles and list styles are read first because paragraphs, spans and outline headings resolve
  // their names through the maps filled there. Tracked-change regions are indexed before any text
  // so that text:change-start and text:change in Inline can find them. The kz:word settings build
  // their sections and header and footer stories before the body. Master pages come after, so they
  // only fill header and footer types the settings left open.
  void Run() {
    ReadStyles();
    ReadListStyles();
    s_.stories.clear();
    s_.sections.clear();
    s_.notes.clear();
    s_.bookmarks.clear();
    s_.shapes.clear();
    s_.fields.clear();
    s_.pictures.clear();
    s_.cells.clear();
    s_.tables.clear();
    s_.lists.clear();
    s_.revisionInfo.clear();
    // Entry 0 is a default ParaExtra; Paragraph leaves m.extra untouched for a paragraph whose
    // ParaExtra equals ParaExtra{}.
    s_.extras.assign(1, ParaExtra{});
    s_.nextId = 2;
    xmlNodePtr text = f_.Content();
    // Maps each changed region's text:id to its node; a later region with the same id replaces an
    // earlier one in the map.
    for (xmlNodePtr n = text->children; n; n = n->next)
      if (Is(n, kText, "tracked-changes"))
        for (xmlNodePtr r = n->children; r; r = r->next)
          if (Is(r, kText, "changed-region")) regions_[AttrOr(r, kText, "id")] = r;
    Builder main{kMainStory, {}};
    for (xmlNodePtr n = text->children; n; n = n->next)
      if (Is(n, kKz, "word")) Settings(n);
    // (the declarations stay where they are in the file)
    TopBlocks(text, main, true);
    // The body becomes the story of type kMainText with owner 0.
    Finish(main, kMainText, 0);
    // A text:tracked-changes element with track-changes="true" can only turn tracking on when the
    // settings left it off; it never turns it off.
    if (!s_.trackRevisions)
      for (xmlNodePtr n = text->children; n; n = n->next)
        if (Is(n, kText, "tracked-changes") && AttrOr(n, kText, "track-changes") == "true") s_.trackRevisions = true;
    MasterPages();
    // Every section has its primary header and footer; as many sections as breaks allow.
    long breaks = std::count_if(s_.stories[kMainStory].text.begin(), s_.stories[kMainStory].text.end(),
                                [](const Element& e) { return e.c == kSectionBreak; });
    // Guarantees that back() and front() below have a section to refer to.
    if (s_.sections.empty()) s_.sections.push_back(Section{});
    s_.sections.resize(static_cast<std::size_t>(breaks + 1), s_.sections.back());
    // The first section has none before it to follow.
    s_.sections.front().linked.clear();
    // A copied section's headers and footers still name stories owned by the section they were
    // copied from, so any entry whose story is missing or has another owner is dropped. Ids that
    // AddPrimaryHeaders adds beyond those already present are recorded as addedStories, so the
    // kept file tells them apart from stories read from the file.
    for (std::size_t k = 0; k < s_.sections.size(); ++k) {
      auto& hf = s_.sections[k].headersFooters;
      for (auto it = hf.begin(); it != hf.end();)
        it = s_.stories.count(it->second) && s_.stories[it->second].owner == k ? std::next(it) : hf.erase(it);
      std::set<std::uint32_t> had;
      for (auto& [type, id] : hf) had.insert(id);
      c_.AddPrimaryHeaders(static_cast<int>(k));
      for (auto& [type, id] : hf)
        if (!had.count(id)) kept_->addedStories.insert(id);
    }
    AddUsedHeadersFooters(c_);
    // Variables are the file's.
    s_.variables.clear();
    for (const auto& v : f_.meta().variables()) s_.variables.emplace_back(v.name, v.value);
    // Needs every story finished, since the digests are taken from the model's text and not from
    // the XML.
    KeepDigests();
    kept_->source = SourceMark(f_.Doc());
    // The kept data is shared with the content, not copied.
    c_.kept = kept_;
  }

 private:
  // A story as it is being built: its id and the elements gathered so far. Finish moves the text
  // into s_.stories.
  struct Builder {
    std::uint32_t id;
    std::vector<Element> text;
  };

  // The named styles are read in two passes. The first collects each style with its parent's
  // encoded name and fills display_. The second resolves the parent through display_, so a parent
  // defined later in the file is still found. A style whose name the model already has overwrites
  // it but stays built-in if either was. Automatic styles are kept in separate maps and are not
  // added as styles.
  void ReadStyles() {
    xmlNodePtr styles = f_.GetPart(office::Part::Styles);
    std::vector<std::pair<Style, std::string>> read;  // style and its parent's encoded name
    for (xmlNodePtr n = styles->children; n; n = n->next) {
      if (!Is(n, kStyle, "style")) continue;
      std::string family = AttrOr(n, kStyle, "family");
      // Any other family gives 0, so the style is skipped unless kz:type supplies a type.
      int type = family == "paragraph" ? kParagraphStyle : family == "text" ? kCharacterStyle : family == "table" ? kTableStyle : 0;
      long kzType = ToLong(AttrOr(n, kKz, "type"), 0);
      // A kz:type from 1 to 4 overrides the family; other values are ignored.
      if (kzType >= 1 && kzType <= 4) type = static_cast<int>(kzType);
      if (!type) continue;
      std::string enc = AttrOr(n, kStyle, "name");
      if (enc.empty()) continue;
      Style st;
      // Without a display-name, the name is the decoded encoded name.
      st.name = AttrOr(n, kStyle, "display-name", DecodeName(enc));
      st.type = type;
      st.builtIn = AttrOr(n, kKz, "built-in") == "true";
      st.font = ReadTextProperties(n);
      st.alignment = ReadParagraphAlignment(n);
      st.tabs = ReadTabStops(n);
      display_[enc] = st.name;
      read.emplace_back(st, AttrOr(n, kStyle, "parent-style-name"));
    }
    for (auto& [st, parent] : read) {
      if (!parent.empty()) {
        auto it = display_.find(parent);
        // A parent that is not one of the file's named styles gives an empty base, even if the
        // model has a style of that name.
        st.base = it != display_.end() ? it->second : std::string();
      }
      if (Style* existing = c_.FindStyle(st.name)) {
        bool builtIn = existing->builtIn;
        *existing = st;
        existing->builtIn = builtIn || st.builtIn;
      } else {
        s_.styles.push_back(st);
      }
    }
    // A base that is missing or leads back to the style is cut.
    for (Style& st : s_.styles) {
      if (!st.base.empty() && !c_.FindStyle(st.base)) st.base.clear();
      std::set<std::string> seen{st.name};
      for (Style* b = st.base.empty() ? nullptr : c_.FindStyle(st.base); b; b = b->base.empty() ? nullptr : c_.FindStyle(b->base)) {
        if (!seen.insert(b->name).second) {
          b->base.clear();
          break;
        }
      }
    }
    // Automatic styles: a text one becomes a ready CharFormat; a paragraph one records its parent
    // style name and, where it has them, its own alignment, tabs and text formatting. Styles
    // without kz:own-format (and not old own text styles) are the file's own, and their names are
    // kept as fileStyle.
    xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
    for (xmlNodePtr n = autos->children; n; n = n->next) {
      if (!Is(n, kStyle, "style")) continue;
      std::string name = AttrOr(n, kStyle, "name");
      std::string family = AttrOr(n, kStyle, "family");
      std::string parent = StyleName(AttrOr(n, kStyle, "parent-style-name"));
      const bool ours = xmlHasNsProp(n, X("own-format"), X(kKz)) || IsOldOwnTextStyle(name, family);
      if (family == "text") {
        CharFormat f;
        const Style* ps = parent.empty() ? nullptr : c_.FindStyle(parent);
        // Only a parent that is a character style becomes the format's character style; a parent
        // of another type is dropped.
        if (ps && ps->type == kCharacterStyle) f.charStyle = ps->name;
        f.font = ReadTextProperties(n);
        if (!ours) f.fileStyle = name;
        autoText_[name] = f;
      } else if (family == "paragraph") {
        autoPara_[name] = parent;
        if (!ours) fileParas_.insert(name);
        if (auto a = ReadParagraphAlignment(n)) autoAlign_[name] = *a;
        // An empty tab list is not stored, so Paragraph treats it like no tabs at all.
        if (auto t = ReadTabStops(n); t && !t->empty()) autoTabs_[name] = *t;
        // text formatting of a whole paragraph, as LibreOffice writes it
        CharFormat f;
        f.font = ReadTextProperties(n);
        // Used by Paragraph as the base format of all its text and of its end mark.
        if (!f.font.Empty()) autoParaText_[name] = f;
      }
    }
  }

  // Styles are read before automatic styles, and the first list style of a name wins; later ones
  // of that name are skipped. Each style starts with 10 default levels, indented 36 points per
  // level with an 18-point hang (level 3: indent 108). The file's level elements with text:level
  // from 1 to 10 then replace those defaults; others are ignored.
  void ReadListStyles() {
    s_.listStyles.clear();
    for (office::Part part : {office::Part::Styles, office::Part::AutomaticStyles}) {
      xmlNodePtr styles = f_.GetPart(part);
      for (xmlNodePtr n = styles->children; n; n = n->next) {
        const bool outline = Is(n, kText, "outline-style");
        if (!Is(n, kText, "list-style") && !outline) continue;
        ListStyle ls;
        // An outline style without a name is named "Outline".
        ls.name = AttrOr(n, kStyle, "name", outline ? "Outline" : "");
        ls.automatic = part == office::Part::AutomaticStyles;
        if (ls.name.empty() || c_.FindListStyle(ls.name)) continue;
        for (int k = 1; k <= 10; ++k) {
          ListLevel l;
          if (outline) l.format.clear();  // an outline level the file leaves out shows no number
          else l.suffix = ".";
          l.indent = 36.0 * k;
          l.hanging = 18;
          ls.levels.push_back(l);
        }
        for (xmlNodePtr l = n->children; l; l = l->next) {
          if (l->type != XML_ELEMENT_NODE) continue;
          const long level = ToLong(AttrOr(l, kText, "level"), 0);
          if (level >= 1 && level <= 10) ls.levels[static_cast<std::size_t>(level - 1)] = ReadListLevel(l);
        }
        // Set only when the outline style was added, so a skipped duplicate does not change it.
        if (outline) outlineStyle_ = ls.name;
        s_.listStyles.push_back(std::move(ls));
      }
    }
  }

  // Empty stays empty. A name seen among the named styles gives its display name; any other is
  // decoded.
  std::string StyleName(const std::string& enc) {
    if (enc.empty()) return {};
    auto it = display_.find(enc);
    return it != display_.end() ? it->second : DecodeName(enc);
  }

  // A text:h without a style of its own takes "Heading N" for outline levels 1 to 9, when that is
  // a paragraph style. Otherwise an automatic style gives its parent's name and a named style its
  // display name. Anything that is not a paragraph style gives "Normal". For example, <text:h
  // text:outline-level="2"> with no style name gives "Heading 2" if that style exists.
  std::string ParaStyleOf(xmlNodePtr p) {
    std::string enc = AttrOr(p, kText, "style-name");
    if (enc.empty() && Is(p, kText, "h")) {
      // a heading without a style of its own: the heading style of its outline level
      const long level = ToLong(AttrOr(p, kText, "outline-level"), 0);
      const Style* h = level >= 1 && level <= 9 ? c_.FindStyle("Heading " + std::to_string(level)) : nullptr;
      if (h && h->type == kParagraphStyle) return h->name;
    }
    auto a = autoPara_.find(enc);
    std::string name = a != autoPara_.end() ? a->second : StyleName(enc);
    const Style* s = name.empty() ? nullptr : c_.FindStyle(name);
    return s && s->type == kParagraphStyle ? s->name : "Normal";
  }

  // An automatic text style gives its interned format whole, without base. A character style is
  // applied on a copy of base. Any other name leaves base as it is.
  std::uint32_t FormatOf(const std::string& enc, std::uint32_t base) {
    auto a = autoText_.find(enc);
    if (a != autoText_.end()) return c_.Intern(a->second);
    std::string name = StyleName(enc);
    const Style* s = name.empty() ? nullptr : c_.FindStyle(name);
    if (s && s->type == kCharacterStyle) {
      CharFormat f = s_.formats[base];
      f.charStyle = s->name;
      return c_.Intern(f);
    }
    return base;
  }

  // --- settings, sections, header and footer stories
  void Settings(xmlNodePtr w) {
    long prot = ToLong(AttrOr(w, kKz, "protection"), -1);
    s_.protection = prot >= -1 && prot <= 3 ? static_cast<int>(prot) : kNoProtection;
    s_.password = AttrOr(w, kKz, "protection-key");
    s_.trackRevisions = AttrOr(w, kKz, "track-revisions") == "true";
    s_.showRevisions = AttrOr(w, kKz, "show-revisions", "true") == "true";
    s_.printRevisions = AttrOr(w, kKz, "print-revisions", "true") == "true";
    for (xmlNodePtr sec = w->children; sec; sec = sec->next) {
      if (!Is(sec, kKz, "section")) continue;
      Section section;
      section.protectedForForms = AttrOr(sec, kKz, "protected", "true") == "true";
      const long start = ToLong(AttrOr(sec, kKz, "start"), wdSectionNewPage);
      section.start = start >= wdSectionContinuous && start <= wdSectionOddPage ? static_cast<int>(start) : wdSectionNewPage;
      // The list is read as numbers separated by whitespace and stops at the first non-number. For
      // example, "1 3 x 5" gives 1 and 3, each kept only if it is a header or footer type.
      std::istringstream linked(AttrOr(sec, kKz, "linked"));
      for (long type = 0; linked >> type;)
        if (type >= kEvenPagesHeader && type <= kFirstPageFooter) section.linked.insert(static_cast<int>(type));
      int index = static_cast<int>(s_.sections.size());
      s_.sections.push_back(section);
      for (xmlNodePtr st = sec->children; st; st = st->next) {
        if (!Is(st, kKz, "story")) continue;
        long type = ToLong(AttrOr(st, kKz, "type"), 0);
        // Types out of range, and those linked to the previous section, are not read, so that
        // section's story stands for them.
        if (type < kEvenPagesHeader || type > kFirstPageFooter || LinkedToPrevious(s_, index, static_cast<int>(type)))
          continue;
        // Read with Block and not TopBlocks, so these stories get no kept blocks.
        Builder b{c_.NewId(), {}};
        for (xmlNodePtr n = st->children; n; n = n->next) Block(n, b, 0);
        Finish(b, static_cast<int>(type), static_cast<std::uint32_t>(index));
        s_.sections[index].headersFooters[static_cast<int>(type)] = b.id;
      }
    }
  }

  // Headers and footers of the sections: the master pages that name their section ("Standard"
  // stands for the first section in a file without our marks).
  void MasterPages() {
    // In a file where any master page has kz:section, only those pages count, at their given
    // index. Otherwise only "Standard" counts, for section 0. Indexes above 4096 are ignored;
    // smaller ones grow the section list with default sections.
    xmlNodePtr masters = f_.GetPart(office::Part::MasterStyles);
    static const std::map<std::string, int> kTypes = {
        {"header", kPrimaryHeader},     {"header-left", kEvenPagesHeader}, {"header-first", kFirstPageHeader},
        {"footer", kPrimaryFooter},     {"footer-left", kEvenPagesFooter}, {"footer-first", kFirstPageFooter}};
    bool marked = false;
    for (xmlNodePtr p = masters->children; p; p = p->next)
      if (Is(p, kStyle, "master-page") && xmlHasNsProp(p, X("section"), X(kKz))) marked = true;
    for (xmlNodePtr p = masters->children; p; p = p->next) {
      if (!Is(p, kStyle, "master-page")) continue;
      long index = marked ? ToLong(AttrOr(p, kKz, "section"), -1) : (AttrOr(p, kStyle, "name") == "Standard" ? 0 : -1);
      if (index < 0 || index > 4096) continue;
      if (s_.sections.size() <= static_cast<std::size_t>(index)) s_.sections.resize(static_cast<std::size_t>(index) + 1);
      PageLayout(AttrOr(p, kStyle, "page-layout-name"), s_.sections[static_cast<std::size_t>(index)]);
      for (xmlNodePtr h = p->children; h; h = h->next) {
        // Only elements in the style namespace can be header or footer types; others are passed
        // over.
        if (h->type != XML_ELEMENT_NODE || !h->ns || !xmlStrEqual(h->ns->href, X(kStyle))) continue;
        auto t = kTypes.find(reinterpret_cast<const char*>(h->name));
        if (t == kTypes.end()) continue;
        // a first-page or even-pages header shown turns on its PageSetup setting
        const bool shown = AttrOr(h, kStyle, "display", "true") != "false";
        if (shown && (t->second == kFirstPageHeader || t->second == kFirstPageFooter)) s_.sections[index].differentFirstPage = true;
        if (shown && (t->second == kEvenPagesHeader || t->second == kEvenPagesFooter)) s_.sections[index].oddAndEvenPages = true;
        // a linked one holds, for other programs, the text of the section it follows
        if (s_.sections[index].headersFooters.count(t->second) || LinkedToPrevious(s_, index, t->second))
          continue;
        Builder b{c_.NewId(), {}};
        // Unlike the stories from the settings, these stories are read as top-level blocks, so
        // they are kept.
        TopBlocks(h, b, false);
        Finish(b, t->second, static_cast<std::uint32_t>(index));
        s_.sections[index].headersFooters[t->second] = b.id;
      }
    }
  }

  // A page layout that is not found leaves the section as it is.
  void PageLayout(const std::string& name, Section& sec) {
    if (xmlNodePtr l = FindPageLayout(f_, name)) ReadPageLayout(l, sec);
  }

  // --- what the file holds, kept: each top-level element of a story with the paragraphs it made
  struct LeafSpan {
    // First and last story positions of one paragraph's elements, both inclusive.
    long start, last;
  };
  struct BlockSpans {
    // Story positions [start, end) of a top-level element; start equals end when it made no text.
    long start, end;
    std::vector<LeafSpan> leaves;
    std::vector<std::pair<std::vector<int>, long>> rows;  // a table's rows: path, row mark's position
  };

  // The elements of a story's parent (office:text, a header, a section in them) as blocks; the
  // sections' elements as the blocks' wrappers.
  void TopBlocks(xmlNodePtr parent, Builder& b, bool body) {
    // Creates the story's kept entry. Finish then uses it to record an added end mark.
    KeptStory& ks = kept_->stories[b.id];
    std::vector<BlockSpans>& spans = spans_[b.id];
    for (xmlNodePtr n = parent->children; n; n = n->next) {
      // In the body, kz:word and the body declarations are skipped, so they are never kept as
      // blocks.
      if (n->type != XML_ELEMENT_NODE || Is(n, kKz, "word") || (body && IsBodyDeclaration(n))) continue;
      if (Is(n, kText, "section")) {
        const std::size_t blocks = ks.blocks.size();
        const std::size_t positions = b.text.size();
        // A copy of the section element with its attributes but without its children, kept as a
        // wrapper. Its index is on wrappers_ while the section's content is read, so each block
        // inside lists every section it sits in.
        xmlNodePtr shallow = xmlCopyNode(n, 2);
        ks.wrappers.push_back(NodeXml(shallow));
        xmlFreeNode(shallow);
        wrappers_.push_back(static_cast<int>(ks.wrappers.size() - 1));
        TopBlocks(n, b, false);
        wrappers_.pop_back();
        // When nothing inside made text, the blocks and spans made inside are dropped. One block
        // holding the whole section replaces them, with an empty span, so blocks and spans stay in
        // step.
        if (b.text.size() == positions) {
          // a section without text is kept whole
          ks.blocks.resize(blocks);
          spans.resize(std::min(spans.size(), blocks));
          KeptBlock kb;
          kb.xml = NodeXml(n);
          kb.wrappers = wrappers_;
          ks.blocks.push_back(std::move(kb));
          spans.push_back(BlockSpans{0, 0, {}, {}});
        }
        continue;
      }
      const long start = static_cast<long>(b.text.size());
      // Set so that Leaf, PathOf and Table work relative to this element. It is cleared again so
      // that stories read later record no leaves.
      blockRoot_ = n;
      leaves_.clear();
      leafPaths_.clear();
      rowPaths_.clear();
      Block(n, b, 0);
      blockRoot_ = nullptr;
      KeptBlock kb;
      kb.xml = NodeXml(n);
      kb.wrappers = wrappers_;
      BlockSpans bs{start, static_cast<long>(b.text.size()), {}, {}};
      // Leaves and rows are kept only for a block that made text.
      if (bs.end > bs.start) {
        for (std::size_t k = 0; k < leaves_.size(); ++k) {
          KeptLeaf leaf;
          leaf.path = leafPaths_[k].first;
          leaf.paragraph = leafPaths_[k].second;
          kb.leaves.push_back(leaf);
          bs.leaves.push_back(leaves_[k]);
        }
        if (Is(n, kTableNs, "table")) bs.rows = rowPaths_;
      }
      ks.blocks.push_back(std::move(kb));
      spans.push_back(std::move(bs));
    }
  }

  // Where a paragraph of the block being read is: the element indices down from the block.
  void Leaf(xmlNodePtr node, long start, long last, bool paragraph) {
    // A no-op outside a top-level block, such as in notes and text boxes, which clear blockRoot_.
    if (!blockRoot_) return;
    leaves_.push_back(LeafSpan{start, last});
    leafPaths_.emplace_back(PathOf(node), paragraph);
  }

  // Counts the element siblings before each node on the way up to blockRoot_, which is excluded.
  // For example, a paragraph that is the third element in the block's second element gives {1, 2}.
  // The block root itself gives an empty path.
  std::vector<int> PathOf(xmlNodePtr node) const {
    std::vector<int> path;
    for (xmlNodePtr n = node; n && n != blockRoot_; n = n->parent) {
      int index = 0;
      for (xmlNodePtr k = n->prev; k; k = k->prev) index += k->type == XML_ELEMENT_NODE;
      path.insert(path.begin(), index);
    }
    return path;
  }

  // The paragraph ends and digests of the kept blocks, from the model as read.
  void KeepDigests() {
    // A story that is missing, or whose span count differs from its kept blocks, loses all its
    // kept blocks.
    for (auto& [id, ks] : kept_->stories) {
      const Story* st = c_.findStory(id);
      const std::vector<BlockSpans>& spans = spans_[id];
      if (!st || spans.size() != ks.blocks.size()) {
        ks.blocks.clear();
        continue;
      }
      for (std::size_t k = 0; k < ks.blocks.size(); ++k) {
        KeptBlock& kb = ks.blocks[k];
        const BlockSpans& bs = spans[k];
        if (bs.end <= bs.start) continue;
        std::size_t row = 0;
        // Records each paragraph end's character and id with its digest. Table rows are matched in
        // order, a row advancing only when its row mark's position is a paragraph end. If not
        // every row was matched, none are kept.
        for (long pos = bs.start; pos < bs.end; ++pos) {
          const Element& e = st->text[static_cast<std::size_t>(pos)];
          if (!e.IsParagraphEnd()) continue;
          if (row < bs.rows.size() && bs.rows[row].second == pos) kb.rows.push_back(KeptRow{bs.rows[row++].first, kb.ends.size()});
          kb.ends.emplace_back(e.c, e.obj);
          kb.endDigests.push_back(EndDigest(c_, e));
        }
        if (kb.rows.size() != bs.rows.size()) kb.rows.clear();
        kb.structure = TablesDigest(c_, id, bs.start, bs.end);
        // Each leaf gets the count of paragraph ends in its inclusive range and a digest of that
        // content.
        for (std::size_t i = 0; i < kb.leaves.size(); ++i) {
          const LeafSpan& l = bs.leaves[i];
          int ends = 0;
          for (long pos = l.start; pos <= l.last; ++pos) ends += st->text[static_cast<std::size_t>(pos)].IsParagraphEnd();
          kb.leaves[i].ends = ends;
          kb.leaves[i].digest = ContentDigest(c_, id, l.start, l.last);
        }
        // an end without an id of its own is not found again; one that two ends have, neither
        for (std::size_t j = 0; j < kb.ends.size(); ++j)
          if (const std::uint32_t obj = kb.ends[j].second; obj && !ks.byEnd.emplace(obj, std::make_pair(k, j)).second)
            ks.byEnd[obj] = {static_cast<std::size_t>(-1), 0};
      }
    }
  }

  // A story that is empty, or that does not end with a paragraph mark outside a table, gets a new
  // end mark in "Normal" with a fresh id. For example, a story ending with a table ends with a row
  // mark and gets one. A kept story records that mark as addedEnd. A story already stored under
  // the id is replaced.
  void Finish(Builder& b, int type, std::uint32_t owner) {
    if (b.text.empty() || b.text.back().c != kParaMark || b.text.back().table) {
      Element m;
      m.para = c_.InternName("Normal");
      m.obj = c_.NewId();
      if (auto it = kept_->stories.find(b.id); it != kept_->stories.end()) it->second.addedEnd = m.obj;
      b.text.push_back(m);
    }
    Story st;
    st.type = type;
    st.owner = owner;
    st.text = std::move(b.text);
    s_.stories[b.id] = std::move(st);
  }

  // --- lists
  // Where a paragraph is in a list: the list, its level, and whether it takes a number.
  struct ListCtx {
    // The list's id; 0 outside lists.
    std::uint32_t list = 0;
    // Nesting level, 1 for a top-level text:list and at most 10.
    int depth = 0;
    bool header = false;   // a text:list-header: unnumbered
    int restart = -1;      // the list item's text:start-value, for its first paragraph
    bool numbered = false; // the item's first paragraph came: the others are unnumbered
  };

  // The list a text:list element starts or continues.
  std::uint32_t OpenList(xmlNodePtr n) {
    const std::string style = AttrOr(n, kText, "style-name");
    const std::string id = AttrOr(n, kXmlNs, "id");
    std::uint32_t list = 0;
    std::string cont = AttrOr(n, kText, "continue-list");
    if (!cont.empty()) {
      auto it = byXmlId_.find(cont);
      if (it != byXmlId_.end()) list = it->second;
    }
    if (!list && AttrOr(n, kText, "continue-numbering") == "true")
      for (auto it = s_.lists.rbegin(); it != s_.lists.rend() && !list; ++it)
        if (it->style == style || style.empty()) list = it->id;
    if (!list) {
      List l;
      l.id = c_.NewId();
      l.style = style;
      l.xmlId = id;
      s_.lists.push_back(l);
      list = l.id;
    }
    if (!id.empty()) byXmlId_[id] = list;
    return list;
  }

  // A nested list keeps the outer list and goes one level deeper, capped at 10. A top-level one
  // opens or continues a list. Each item works on a copy of the context, so its numbered flag
  // starts false. Paragraphs and nested lists share the item's context; any other block is read
  // without list context.
  void ListBlock(xmlNodePtr n, Builder& b, std::uint32_t table, ListCtx* outer) {
    ListCtx ctx;
    if (outer) {
      ctx.list = outer->list;
      ctx.depth = std::min(outer->depth + 1, 10);
    } else {
      ctx.list = OpenList(n);
      ctx.depth = 1;
    }
    for (xmlNodePtr k = n->children; k; k = k->next) {
      if (!Is(k, kText, "list-item") && !Is(k, kText, "list-header")) continue;
      ListCtx item = ctx;
      item.header = Is(k, kText, "list-header");
      const long start = ToLong(AttrOr(k, kText, "start-value"), -1);
      // Only list items take a start value, and only from 0 to 32767.
      if (!item.header && start >= 0 && start <= 32767) item.restart = static_cast<int>(start);
      for (xmlNodePtr c = k->children; c; c = c->next) {
        if (Is(c, kText, "list")) ListBlock(c, b, table, &item);
        else if (Is(c, kText, "p") || Is(c, kText, "h")) Paragraph(c, b, table, &item);
        else Block(c, b, table);
      }
    }
  }

  // --- blocks: paragraphs, tables, lists, sections
  void Block(xmlNodePtr n, Builder& b, std::uint32_t table) {
    // Elements other than those handled here are dropped with their text.
    if (Is(n, kText, "p") || Is(n, kText, "h")) {
      Paragraph(n, b, table, nullptr);
    } else if (Is(n, kText, "list")) {
      ListBlock(n, b, table, nullptr);
    } else if (Is(n, kTableNs, "table")) {
      if (table) {
        // A nested table's cells become paragraphs of the outer cell.
        for (xmlNodePtr r = n->children; r; r = r->next) NestedRows(r, b, table);
      } else {
        Table(n, b);
      }
    } else if (Is(n, kText, "list-item") || Is(n, kText, "section") || Is(n, kText, "list-header") ||
               Is(n, kText, "index-body") || Is(n, kText, "index-title") || IsIndex(n)) {
      // Containers: only their children are read.
      for (xmlNodePtr k = n->children; k; k = k->next) Block(k, b, table);
    }
  }

  // A table of contents or another index: its text is in its text:index-body.
  static bool IsIndex(xmlNodePtr n) {
    // The index elements whose content Block reads through.
    static const char* const kIndexes[] = {"table-of-content", "illustration-index", "table-index", "object-index",
                                           "user-index", "alphabetical-index", "bibliography"};
    return std::any_of(std::begin(kIndexes), std::end(kIndexes), [n](const char* name) { return Is(n, kText, name); });
  }

  // Descends through rows, groups and any other elements down to the cells.
  void NestedRows(xmlNodePtr n, Builder& b, std::uint32_t table) {
    if (Is(n, kTableNs, "table-cell"))
      for (xmlNodePtr k = n->children; k; k = k->next) Block(k, b, table);
    else if (n->type == XML_ELEMENT_NODE)
      for (xmlNodePtr k = n->children; k; k = k->next) NestedRows(k, b, table);
  }

  // prevSpace starts true, so whitespace at the start of the paragraph is dropped. The end mark
  // takes the paragraph style, the automatic style's text format (or kz:mark-format), its own
  // alignment, the table and any revision. List, tab and file-style details go into an interned
  // ParaExtra. Its leaf spans from the first element to the end mark.
  void Paragraph(xmlNodePtr p, Builder& b, std::uint32_t table, ListCtx* list) {
    const long first = static_cast<long>(b.text.size());
    std::uint32_t para = c_.InternName(ParaStyleOf(p));
    bool prevSpace = true;
    auto whole = autoParaText_.find(AttrOr(p, kText, "style-name"));
    const std::uint32_t base = whole != autoParaText_.end() ? c_.Intern(whole->second) : 0;
    Inline(p, b, table, base, para, prevSpace);
    Element m;
    m.para = para;
    m.fmt = base;
    auto own = autoAlign_.find(AttrOr(p, kText, "style-name"));
    // Stored as the read value plus one; for example, alignment 2 gives 3.
    if (own != autoAlign_.end()) m.align = static_cast<std::uint8_t>(own->second + 1);
    m.table = table;
    std::string fmt;
    // kz:mark-format is resolved from an empty base, so it replaces the automatic style's format
    // and does not add to it.
    if (Attr(p, kKz, "mark-format", &fmt)) m.fmt = FormatOf(fmt, 0);
    long rev = ToLong(AttrOr(p, kKz, "mark-rev"), 0);
    if (rev == kInserted || rev == kDeleted) {
      m.rev = static_cast<Rev>(rev);
      m.revInfo = MarkRevision(p);
    }
    ParaExtra x;
    const std::string enc = AttrOr(p, kText, "style-name");
    if (fileParas_.count(enc)) {
      x.fileStyle = enc;
      // The name of the paragraph style the mark uses.
      x.fileParent = s_.names[m.para];
      x.fileAlign = m.align;
    }
    if (auto t = autoTabs_.find(enc); t != autoTabs_.end()) x.tabs = t->second;
    if (list) {
      x.list = list->list;
      x.level = list->depth;
      // A list header, and every paragraph of an item after its first, is unnumbered; only a
      // numbered paragraph carries the item's start value.
      x.unnumbered = list->header || list->numbered;
      if (!x.unnumbered) x.restart = list->restart;
      list->numbered = true;
    } else if (Is(p, kText, "h")) {
      OutlineHeading(p, x);
    }
    // Equal ParaExtra values are interned once per read through extraIds_.
    if (!(x == ParaExtra{})) {
      auto it = extraIds_.find(x);
      m.extra = it != extraIds_.end() ? it->second : (extraIds_[x] = c_.InternExtra(x));
    }
    m.obj = c_.NewId();
    b.text.push_back(m);
    Leaf(p, first, static_cast<long>(b.text.size()) - 1, true);
  }

  // A heading numbered by the outline style at its outline level (none where the level shows no
  // label).
  void OutlineHeading(xmlNodePtr h, ParaExtra& x) {
    // The outline level defaults to 1. There is no numbering without an outline style, outside
    // levels 1 to 10, or for a heading with is-list-header="true". One outline list is made on
    // first use and shared by all headings of this read.
    const long level = ToLong(AttrOr(h, kText, "outline-level", "1"), 0);
    const ListStyle* style = outlineStyle_.empty() ? nullptr : c_.FindListStyle(outlineStyle_);
    if (!style || level < 1 || level > 10 || AttrOr(h, kText, "is-list-header") == "true") return;
    const ListLevel& l = style->levels[static_cast<std::size_t>(level - 1)];
    // A number level with no format, prefix or suffix shows no label.
    if (l.kind == ListLevel::kNumber && l.format.empty() && l.prefix.empty() && l.suffix.empty()) return;
    if (!outlineList_) {
      List list;
      list.id = outlineList_ = c_.NewId();
      list.style = outlineStyle_;
      list.outline = true;
      s_.lists.push_back(list);
    }
    x.list = outlineList_;
    x.level = static_cast<int>(level);
    if (AttrOr(h, kText, "restart-numbering") == "true")
      x.restart = static_cast<int>(std::clamp(ToLong(AttrOr(h, kText, "start-value"), l.start), 0L, 32767L));
  }

  void Table(xmlNodePtr t, Builder& b) {
    std::uint32_t id = c_.NewId();
    // Remembered so that Row records row paths only for the top-level block's own table.
    if (t == blockRoot_) topTable_ = id;
    TableProps props;
    props.allowAutoFit = AttrOr(t, kKz, "allow-autofit", "true") == "true";
    bool anyRow = false;
    Spans spans;
    std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
      for (xmlNodePtr k = n->children; k; k = k->next) {
        if (Is(k, kTableNs, "table-column")) {
          // Repeats are clamped to 1..64, and the table never takes more than 64 columns. Width
          // types outside 1..3 become 1.
          long rep = std::clamp(ToLong(AttrOr(k, kTableNs, "number-columns-repeated"), 1), 1L, 64L);
          double w = 0;
          ParseLength(AttrOr(k, kKz, "preferred-width", "0"), &w);
          long type = ToLong(AttrOr(k, kKz, "preferred-width-type"), 1);
          for (long r = 0; r < rep && props.columns.size() < 64; ++r)
            props.columns.emplace_back(w, type >= 1 && type <= 3 ? static_cast<int>(type) : 1);
        } else if (Is(k, kTableNs, "table-row")) {
          Row(k, b, id, spans);
          anyRow = true;
        } else if (Is(k, kTableNs, "table-header-rows") || Is(k, kTableNs, "table-rows") ||
                   Is(k, kTableNs, "table-row-group") || Is(k, kTableNs, "table-columns") ||
                   Is(k, kTableNs, "table-column-group") || Is(k, kTableNs, "table-header-columns")) {
          walk(k);
        }
      }
    };
    walk(t);
    // Table properties are stored only when the table had a row element, even one that made no
    // text.
    if (anyRow) s_.tables[id] = props;
  }

  // Per column: the rows a cell above still covers, and whether the column is its span's first.
  using Spans = std::vector<std::pair<long, bool>>;

  // A row's cells are read column by column. Each cell's blocks go through Block with this table's
  // id. The cell's last paragraph mark, when it made one, becomes the cell mark; an empty cell
  // gets a mark of its own. A row mark follows the cells.
  void Row(xmlNodePtr r, Builder& b, std::uint32_t table, Spans& spans) {
    std::size_t before = b.text.size();
    std::size_t col = 0;
    for (xmlNodePtr cell = r->children; cell; cell = cell->next) {
      const bool covered = Is(cell, kTableNs, "covered-table-cell");
      if (!Is(cell, kTableNs, "table-cell") && !covered) continue;
      if (spans.size() <= col) spans.resize(col + 1, {0, false});
      if (covered) {
        // a cell that one above merges down into is a cell of its own row; one merged from the left is none
        auto& [down, first] = spans[col++];
        if (down <= 0) continue;
        --down;
        if (!first) continue;
      } else {
        const std::size_t across = static_cast<std::size_t>(std::clamp(ToLong(AttrOr(cell, kTableNs, "number-columns-spanned"), 1), 1L, 64L));
        const long rows = std::clamp(ToLong(AttrOr(cell, kTableNs, "number-rows-spanned"), 1), 1L, 65536L);
        if (spans.size() < col + across) spans.resize(col + across, {0, false});
        // Only the span's first column is marked first, so a covered cell under the other columns
        // is not made a cell.
        for (std::size_t k = 0; k < across; ++k) spans[col + k] = {rows - 1, k == 0};
        col += across;
      }
      std::size_t start = b.text.size();
      for (xmlNodePtr k = cell->children; k; k = k->next) Block(k, b, table);
      std::uint32_t obj = c_.NewId();
      CellProps cp;
      std::string shade;
      if (Attr(cell, kKz, "shading", &shade)) cp.shading = static_cast<std::int32_t>(ToLong(shade, kColorAutomatic));
      s_.cells[obj] = cp;
      // Only a paragraph mark of this table, made by this cell, can become the cell mark;
      // otherwise a new cell mark is added and kept as a leaf that is not a paragraph.
      if (b.text.size() > start && b.text.back().c == kParaMark && b.text.back().table == table) {
        b.text.back().c = kCellMark;
        b.text.back().obj = obj;
      } else {
        Element m;
        m.c = kCellMark;
        m.table = table;
        m.obj = obj;
        m.para = c_.InternName("Normal");
        b.text.push_back(m);
        Leaf(cell, static_cast<long>(b.text.size()) - 1, static_cast<long>(b.text.size()) - 1, false);
      }
    }
    // No row mark when the row held no cells.
    if (b.text.size() == before) return;  // a row without cells
    Element rm;
    rm.c = kRowMark;
    rm.table = table;
    // Without a kz:row-style naming a known style, the row mark takes "Normal".
    rm.para = c_.InternName(c_.FindStyle(AttrOr(r, kKz, "row-style")) ? c_.FindStyle(AttrOr(r, kKz, "row-style"))->name : "Normal");
    long rev = ToLong(AttrOr(r, kKz, "rev"), 0);
    if (rev == kInserted || rev == kDeleted) {
      rm.rev = static_cast<Rev>(rev);
      rm.revInfo = MarkRevision(r);
    }
    rm.obj = c_.NewId();
    b.text.push_back(rm);
    // Recorded only when the top-level block is itself this table.
    if (blockRoot_ && Is(blockRoot_, kTableNs, "table") && table == topTable_) rowPaths_.emplace_back(PathOf(r), static_cast<long>(b.text.size()) - 1);
  }

  // --- inline content
  // A story longer than this is refused (a few thousand pages; spaces by count could ask for more).
  static constexpr std::size_t kMaxStoryPositions = 8'000'000;
  // Raises a file-corrupt error before the story would pass kMaxStoryPositions; nothing is pushed
  // then.
  static void Room(const Builder& b, std::size_t more) {
    if (b.text.size() + more > kMaxStoryPositions) Raise(err::FileCorrupt, "The file appears to be corrupted: a story is too long.");
  }

  void Push(Builder& b, char32_t c, std::uint32_t table, std::uint32_t fmt, std::uint32_t obj = 0) {
    Room(b, 1);
    Element e;
    e.c = c;
    e.fmt = fmt;
    e.table = table;
    e.obj = obj;
    // Inside a deletion the mark is deleted, even when an insertion is also open. revInfo_ is
    // attached only to an element that has a revision.
    e.rev = deleting_ ? kDeleted : inserting_ ? kInserted : kNoRev;
    if (e.rev) e.revInfo = revInfo_;
    b.text.push_back(e);
  }

  // Each run of spaces, tabs and line ends becomes one space, and none at all when prevSpace is
  // set. For example, "a  \n b" gives "a b". A byte that starts no valid UTF-8 sequence becomes
  // U+FFFD, one byte at a time. prevSpace is passed by reference, so the collapsing carries across
  // spans.
  void Inline(xmlNodePtr parent, Builder& b, std::uint32_t table, std::uint32_t fmt, std::uint32_t para, bool& prevSpace) {
    for (xmlNodePtr n = parent->children; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        std::string_view t(reinterpret_cast<const char*>(n->content ? n->content : X("")));
        for (std::size_t i = 0; i < t.size();) {
          char32_t cp;
          std::size_t len = win::Utf8SequenceLength(t, i, &cp);
          if (!len) {
            cp = 0xFFFD;
            len = 1;
          }
          i += len;
          if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
            if (!prevSpace) Push(b, ' ', table, fmt);
            prevSpace = true;
          } else {
            Push(b, cp, table, fmt);
            prevSpace = false;
          }
        }
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;
      if (Is(n, kText, "s")) {
        // Clamped to 1..100000. Room checks the whole count before any space is pushed.
        long count = std::clamp(ToLong(AttrOr(n, kText, "c", "1"), 1), 1L, 100000L);
        Room(b, static_cast<std::size_t>(count));
        for (long k = 0; k < count; ++k) Push(b, ' ', table, fmt);
        prevSpace = true;
      } else if (Is(n, kText, "tab")) {
        Push(b, '\t', table, fmt);
        prevSpace = false;
      } else if (Is(n, kText, "line-break")) {
        Push(b, kLineBreak, table, fmt);
        prevSpace = true;
      } else if (Is(n, kKz, "page-break")) {
        // A page break leaves prevSpace as it was.
        Push(b, kPageBreak, table, fmt);
      } else if (Is(n, kKz, "section-break")) {
        // Section breaks count only in the main story outside tables; elsewhere they are dropped.
        if (b.id == kMainStory && !table) Push(b, kSectionBreak, table, fmt);
      } else if (Is(n, kKz, "char")) {
        long code = ToLong(AttrOr(n, kKz, "code"), 0);
        // The paragraph, cell and row mark codes are refused, so kz:char cannot create structure.
        if (code > 0 && code <= 0x10FFFF && code != kParaMark && code != kCellMark && code != kRowMark)
          Push(b, static_cast<char32_t>(code), table, fmt);
      } else if (Is(n, kText, "span")) {
        Inline(n, b, table, FormatOf(AttrOr(n, kText, "style-name"), fmt), para, prevSpace);
      } else if (Is(n, kText, "user-field-get") || Is(n, kText, "date") || Is(n, kText, "text-input") ||
                 Attr(n, kKz, "code", &scratch_)) {
        // A kz:code attribute gives the field code. Otherwise user-field-get becomes DOCVARIABLE
        // with its name, and date becomes DATE. A text-input without kz:code has an empty code, so
        // only its text is read.
        std::string code;
        if (!Attr(n, kKz, "code", &code)) {
          if (Is(n, kText, "user-field-get")) code = " DOCVARIABLE " + AttrOr(n, kText, "name") + " ";
          else if (Is(n, kText, "date")) code = " DATE ";
        }
        if (code.empty()) {
          Inline(n, b, table, fmt, para, prevSpace);
          continue;
        }
        std::uint32_t id = c_.NewId();
        s_.fields[id] = Field{code, TextOf(n)};
        Push(b, kField, table, fmt, id);
        prevSpace = false;
      } else if (Is(n, kDraw, "frame")) {
        Frame(n, b, table, fmt);
        prevSpace = false;
      } else if (n->ns && n->ns->href && xmlStrEqual(n->ns->href, X(kDraw)) && !Is(n, kDraw, "a")) {
        continue;  // a drawing shape or a control: its text is not the paragraph's
      } else if (Is(n, kOffice, "annotation-end")) {
        continue;
      } else if (Is(n, kText, "note")) {
        NoteRef(n, b, table, fmt, AttrOr(n, kText, "note-class") == "endnote" ? kEndnotes : kFootnotes);
        prevSpace = false;
      } else if (Is(n, kOffice, "annotation")) {
        NoteRef(n, b, table, fmt, kComments);
        prevSpace = false;
      } else if (Is(n, kText, "bookmark") || Is(n, kText, "bookmark-start")) {
        std::string name = AttrOr(n, kText, "name");
        long pos = static_cast<long>(b.text.size());
        if (!name.empty()) {
          s_.bookmarks.erase(std::remove_if(s_.bookmarks.begin(), s_.bookmarks.end(),
                                            [&](const Bookmark& x) { return EqualsNoCase(x.name, name); }),
                             s_.bookmarks.end());
          s_.bookmarks.push_back(Bookmark{name, b.id, pos, pos});
          if (Is(n, kText, "bookmark-start")) open_[name] = s_.bookmarks.size() - 1;
        }
      } else if (Is(n, kText, "bookmark-end")) {
        auto it = open_.find(AttrOr(n, kText, "name"));
        if (it != open_.end() && it->second < s_.bookmarks.size() && s_.bookmarks[it->second].story == b.id)
          s_.bookmarks[it->second].end = static_cast<long>(b.text.size());
        if (it != open_.end()) open_.erase(it);
      } else if (Is(n, kText, "change-start")) {
        // an insertion, or deleted text kept in place (as LibreOffice writes it)
        auto it = regions_.find(AttrOr(n, kText, "change-id"));
        bool deletion = false;
        if (it != regions_.end())
          for (xmlNodePtr d = it->second->children; d; d = d->next) {
            if (Is(d, kText, "deletion") || Is(d, kText, "insertion")) revInfo_ = ChangeInfo(d);
            deletion = deletion || Is(d, kText, "deletion");
          }
        (deletion ? deleting_ : inserting_) = true;
      } else if (Is(n, kText, "change-end")) {
        inserting_ = deleting_ = false;
      } else if (Is(n, kText, "change")) {
        // Nothing is added inside an open deletion. Otherwise the deleted paragraphs kept in the
        // region are pushed as deleted text in place. A paragraph mark in the current paragraph's
        // style goes between them, but not after the last one.
        auto it = regions_.find(AttrOr(n, kText, "change-id"));
        if (it == regions_.end() || deleting_) continue;
        for (xmlNodePtr d = it->second->children; d; d = d->next) {
          if (!Is(d, kText, "deletion")) continue;
          deleting_ = true;
          revInfo_ = ChangeInfo(d);
          bool first = true;
          for (xmlNodePtr dp = d->children; dp; dp = dp->next) {
            if (!Is(dp, kText, "p")) continue;
            if (!first) {
              Push(b, kParaMark, table, fmt);
              b.text.back().para = para;
            }
            // False, so whitespace at the start of a deleted paragraph becomes one space and is
            // not dropped.
            bool sp = false;
            Inline(dp, b, table, fmt, para, sp);
            first = false;
          }
          deleting_ = false;
        }
      } else if (Is(n, kText, "soft-page-break") || Is(n, kText, "note-citation") || Is(n, kOffice, "change-info")) {
        continue;
      } else if (std::string code = KeptCode(n); !code.empty()) {
        // a hyperlink or a field of the file the model has no element for: a field, kept as it is
        Field f{code, ShownText(n)};
        xmlBufferPtr buf = xmlBufferCreate();
        xmlNodeDump(buf, n->doc, n, 0, 0);
        f.xml = reinterpret_cast<const char*>(xmlBufferContent(buf));
        xmlBufferFree(buf);
        for (char& ch : f.result)
          if (ch == '\n' || ch == '\r') ch = ' ';
        f.xmlCode = f.code;
        f.xmlResult = f.result;
        std::uint32_t id = c_.NewId();
        s_.fields[id] = std::move(f);
        Push(b, kField, table, fmt, id);
        prevSpace = false;
      } else {
        Inline(n, b, table, fmt, para, prevSpace);  // metadata spans, other wrappers: their text
      }
    }
  }

  // Who made a change and when: its office:change-info.
  std::uint16_t ChangeInfo(xmlNodePtr change) {
    // Takes dc:creator and dc:date from office:change-info; when both are empty the result is 0
    // and nothing is interned.
    RevisionInfo r;
    for (xmlNodePtr i = change->children; i; i = i->next) {
      if (!Is(i, kOffice, "change-info")) continue;
      for (xmlNodePtr k = i->children; k; k = k->next) {
        if (Is(k, kDc, "creator")) r.author = TextOf(k);
        else if (Is(k, kDc, "date")) r.date = TextOf(k);
      }
    }
    return r == RevisionInfo{} ? 0 : c_.InternRevision(r);
  }
  std::uint16_t MarkRevision(xmlNodePtr n) {
    // The same from the kz:rev-author and kz:rev-date attributes.
    RevisionInfo r{AttrOr(n, kKz, "rev-author"), AttrOr(n, kKz, "rev-date")};
    return r == RevisionInfo{} ? 0 : c_.InternRevision(r);
  }

  // The text an element shows: its tabs, spaces and line breaks as characters.
  static std::string ShownText(xmlNodePtr n) {
    // text:s is clamped to 1..1000 spaces. Notes and annotations inside add nothing, and any other
    // element adds its own shown text.
    std::string out;
    for (xmlNodePtr k = n->children; k; k = k->next) {
      if (k->type == XML_TEXT_NODE || k->type == XML_CDATA_SECTION_NODE) out += reinterpret_cast<const char*>(k->content ? k->content : X(""));
      else if (Is(k, kText, "tab")) out += '\t';
      else if (Is(k, kText, "line-break")) out += ' ';
      else if (Is(k, kText, "s")) out.append(static_cast<std::size_t>(std::clamp(ToLong(AttrOr(k, kText, "c", "1"), 1), 1L, 1000L)), ' ');
      else if (k->type == XML_ELEMENT_NODE && !Is(k, kText, "note") && !Is(k, kOffice, "annotation")) out += ShownText(k);
    }
    return out;
  }

  // The field code of a hyperlink or of a field element of the file ("" for other elements).
  static std::string KeptCode(xmlNodePtr n) {
    // The href goes between quotes as it is, for example " HYPERLINK \"x\" ".
    if (Is(n, kText, "a")) return " HYPERLINK \"" + AttrOr(n, kXlink, "href") + "\" ";
    if (Is(n, kText, "page-number")) return " PAGE ";
    if (Is(n, kText, "page-count")) return " NUMPAGES ";
    static const char* const kFields[] = {
        "time", "file-name", "title", "subject", "author-name", "author-initials", "sequence", "bookmark-ref",
        "reference-ref", "sequence-ref", "note-ref", "chapter", "word-count", "character-count", "paragraph-count",
        "template-name", "sender-firstname", "sender-lastname", "sender-company", "variable-get", "variable-set",
        "expression", "creation-date", "creation-time", "modification-date", "print-date", "initial-creator",
        "creator", "keywords", "description", "editing-cycles", "hidden-text", "conditional-text", "placeholder",
        "alphabetical-index-mark", "toc-mark", "user-index-mark", "reference-mark", "page-variable-get"};
    // Other listed text elements give their name in capitals without hyphens, between spaces. For
    // example, "author-name" gives " AUTHORNAME ". An element from any other namespace gives "".
    if (n->ns && n->ns->href && xmlStrEqual(n->ns->href, X(kText)))
      for (const char* name : kFields)
        if (xmlStrEqual(n->name, X(name))) {
          std::string code = " ";
          for (const char* c = name; *c; ++c)
            if (*c != '-') code += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
          return code + " ";
        }
    return {};
  }

  // Only the first draw:image is read. Its source is kz:source, or else xlink:href, and inline
  // binary data is decoded from base64. The size comes from the frame, with 0 as the default.
  Picture Image(xmlNodePtr frame) {
    Picture p;
    for (xmlNodePtr k = frame->children; k; k = k->next) {
      if (!Is(k, kDraw, "image")) continue;
      p.source = AttrOr(k, kKz, "source", AttrOr(k, kXlink, "href"));
      for (xmlNodePtr d = k->children; d; d = d->next)
        if (Is(d, kOffice, "binary-data")) p.data = Unbase64(TextOf(d));
      break;
    }
    ParseLength(AttrOr(frame, kSvg, "width", "0"), &p.width);
    ParseLength(AttrOr(frame, kSvg, "height", "0"), &p.height);
    return p;
  }

  void Frame(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt) {
    // A frame anchored as a character becomes an inline picture element; any other frame becomes a
    // floating shape.
    if (AttrOr(n, kText, "anchor-type") == "as-char") {
      std::uint32_t id = c_.NewId();
      s_.pictures[id] = Image(n);
      Push(b, kPicture, table, fmt, id);
      return;
    }
    Shape sh;
    sh.id = c_.NewId();
    sh.name = AttrOr(n, kDraw, "name", "Shape " + std::to_string(sh.id));
    ParseLength(AttrOr(n, kSvg, "x", "0"), &sh.left);
    ParseLength(AttrOr(n, kSvg, "y", "0"), &sh.top);
    ParseLength(AttrOr(n, kSvg, "width", "0"), &sh.width);
    ParseLength(AttrOr(n, kSvg, "height", "0"), &sh.height);
    // Wrap types outside 0..7 become 3.
    long wrap = ToLong(AttrOr(n, kKz, "wrap"), 3);
    sh.wrapType = wrap >= 0 && wrap <= 7 ? static_cast<int>(wrap) : 3;
    sh.visible = AttrOr(n, kKz, "visible", "true") == "true";
    sh.anchorStory = b.id;
    // The shape adds no element to the story; it is anchored at the position the next element will
    // take.
    sh.anchor = static_cast<long>(b.text.size());
    // Each text box is read into a story of its own, of type kTextFrame and owned by the shape; a
    // later text box replaces the story set by an earlier one. A shape without a text box takes
    // its picture from the frame.
    for (xmlNodePtr k = n->children; k; k = k->next)
      if (Is(k, kDraw, "text-box")) {
        sh.type = 17;
        Builder box{c_.NewId(), {}};
        xmlNodePtr root = std::exchange(blockRoot_, nullptr);  // its paragraphs are the box's
        for (xmlNodePtr p = k->children; p; p = p->next) Block(p, box, 0);
        blockRoot_ = root;
        Finish(box, kTextFrame, sh.id);
        sh.textStory = box.id;
      }
    if (!sh.textStory) sh.picture = Image(n);
    s_.shapes.push_back(sh);
  }

  // The note text comes from text:note-body when there is one, or else from the element's own
  // children, as an annotation has them. Block ignores dc:creator there. Revision flags and
  // blockRoot_ are put aside while it is read, so the note's text is never marked by the
  // surrounding change and never kept as a leaf. The reference element goes into the host story
  // after the note's story is stored.
  void NoteRef(xmlNodePtr n, Builder& b, std::uint32_t table, std::uint32_t fmt, int type) {
    std::uint32_t id = c_.NewId();
    Builder story{c_.NewId(), {}};
    xmlNodePtr body = n;
    std::string author;
    for (xmlNodePtr k = n->children; k; k = k->next) {
      if (Is(k, kText, "note-body")) body = k;
      if (Is(k, kDc, "creator")) author = TextOf(k);
    }
    bool wasInserting = inserting_, wasDeleting = deleting_;
    inserting_ = deleting_ = false;
    xmlNodePtr root = std::exchange(blockRoot_, nullptr);  // its paragraphs are the note's
    for (xmlNodePtr k = body->children; k; k = k->next) Block(k, story, 0);
    blockRoot_ = root;
    inserting_ = wasInserting;
    deleting_ = wasDeleting;
    Finish(story, type, id);
    s_.notes[id] = Note{id, type, story.id, author};
    Push(b, kNoteRef, table, fmt, id);
  }

  Content& c_;
  State& s_;
  office::DocumentFile& f_;
  // Filled from the named styles only; StyleName decodes names that are not here.
  std::map<std::string, std::string> display_;  // encoded style name -> name
  // Automatic text style name to its format.
  std::map<std::string, CharFormat> autoText_;
  // Automatic paragraph style name to its parent style's name.
  std::map<std::string, std::string> autoPara_;
  std::map<std::string, int> autoAlign_;  // automatic paragraph styles with an alignment of their own
  std::map<std::string, std::vector<TabStop>> autoTabs_;  // and with tab stops
  std::map<std::string, CharFormat> autoParaText_;  // and with text formatting
  // Tracked-change regions by text:id; the nodes belong to the file's document.
  std::map<std::string, xmlNodePtr> regions_;
  std::set<std::string> fileParas_;  // the file's own automatic paragraph styles
  std::map<std::string, std::uint32_t> byXmlId_;  // lists by the xml:id of their text:list elements
  // One per read; Run hands it to the content at the end.
  std::shared_ptr<KeptFile> kept_ = std::make_shared<KeptFile>();
  // Kept in step with kept_->stories[id].blocks; KeepDigests drops a story's kept blocks when the
  // counts differ.
  std::map<std::uint32_t, std::vector<BlockSpans>> spans_;  // per story, of its kept blocks
  std::vector<int> wrappers_;  // the sections the element being read is in
  xmlNodePtr blockRoot_ = nullptr;  // the top-level element being read
  // Kept in step with leafPaths_; both are cleared for each top-level block.
  std::vector<LeafSpan> leaves_;
  std::vector<std::pair<std::vector<int>, bool>> leafPaths_;
  std::vector<std::pair<std::vector<int>, long>> rowPaths_;  // of the top-level table being read
  std::uint32_t topTable_ = 0;
  std::string outlineStyle_;   // the file's text:outline-style
  std::uint32_t outlineList_ = 0;
  // Orders every ParaExtra field it lists, so extraIds_ merges two values only when all of them
  // match.
  struct ExtraLess {
    bool operator()(const ParaExtra& a, const ParaExtra& b) const {
      return std::tie(a.list, a.level, a.restart, a.unnumbered, a.fileStyle, a.fileParent, a.fileAlign, a.tabs) <
             std::tie(b.list, b.level, b.restart, b.unnumbered, b.fileStyle, b.fileParent, b.fileAlign, b.tabs);
    }
  };
  std::map<ParaExtra, std::uint16_t, ExtraLess> extraIds_;
  // Open bookmark names to their index in s_.bookmarks.
  std::map<std::string, std::size_t> open_;
  // Only receives the value when Inline tests an element for kz:code.
  std::string scratch_;
  bool inserting_ = false, deleting_ = false;
  std::uint16_t revInfo_ = 0;  // of the change being read
};

}  // namespace


void ReadDocument(Content& content, office::DocumentFile& file) {
  // A new Reader for each call, so none of its maps carry over from an earlier read.
  Reader(content, file).Run();
  content.UndoClear();
}

std::shared_ptr<Content> LoadFlatOdf(std::string_view xml) {
  // Parses the flat XML; the new content is then filled by ReadDocument and returned.
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "document");
  auto c = std::make_shared<Content>();
  ReadDocument(*c, *file);
  return c;
}

}  // namespace office::word
