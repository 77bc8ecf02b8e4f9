// Reading the model from a flat ODF text document: the run, styles, settings, master pages.
#include "odf_read.h"

namespace office::word {

void Reader::Run() {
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
  s_.extras.assign(1, ParaExtra{});
  s_.nextId = 2;
  xmlNodePtr text = f_.Content();
  for (xmlNodePtr n = text->children; n; n = n->next)
    if (Is(n, kText, "tracked-changes"))
      for (xmlNodePtr r = n->children; r; r = r->next)
        if (Is(r, kText, "changed-region")) regions_[AttrOr(r, kText, "id")] = r;
  Builder main{kMainStory, {}};
  for (xmlNodePtr n = text->children; n; n = n->next)
    if (Is(n, kKz, "word")) Settings(n);
  // (the declarations stay where they are in the file)
  TopBlocks(text, main, true);
  Finish(main, kMainText, 0);
  if (!s_.trackRevisions)
    for (xmlNodePtr n = text->children; n; n = n->next)
      if (Is(n, kText, "tracked-changes") && AttrOr(n, kText, "track-changes") == "true") s_.trackRevisions = true;
  MasterPages();
  // Every section has its primary header and footer; as many sections as breaks allow.
  long breaks = 0;
  const StoryText& mainText = s_.stories[kMainStory].text;
  mainText.Visit(0, mainText.size(), [&](const Element& e) { breaks += e.c == kSectionBreak; });
  if (s_.sections.empty()) s_.sections.push_back(Section{});
  s_.sections.resize(static_cast<std::size_t>(breaks + 1), s_.sections.back());
  // The first section has none before it to follow.
  s_.sections.front().linked.clear();
  // the headers and footers the file did not have (the primary ones, and those the page setup
  // uses) are the reader's
  std::set<std::uint32_t> had;
  for (std::size_t k = 0; k < s_.sections.size(); ++k) {
    auto& hf = s_.sections[k].headersFooters;
    for (auto it = hf.begin(); it != hf.end();)
      it = s_.stories.count(it->second) && s_.stories[it->second].owner == k ? std::next(it) : hf.erase(it);
    for (auto& [type, id] : hf) had.insert(id);
    c_.AddPrimaryHeaders(static_cast<int>(k));
  }
  AddUsedHeadersFooters(c_);
  for (const Section& sec : s_.sections)
    for (auto& [type, id] : sec.headersFooters)
      if (!had.count(id)) s_.stories[id].added = true;
  // Variables are the file's.
  s_.variables.clear();
  for (const auto& v : f_.meta().variables()) s_.variables.emplace_back(v.name, v.value);
  KeepDigests();
  kept_->source = SourceMark(f_.Doc());
  c_.kept = kept_;
  // What the body held is the model's now, and the writer puts back what it keeps of the body's
  // elements from their XML (KeptBlock): the tree's copy of them goes, as the writer's would.
  for (xmlNodePtr n = text->children, next = nullptr; n; n = next) {
    next = n->next;
    if (IsBodyDeclaration(n) || Is(n, kKz, "word")) continue;
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
}

void Reader::ReadStyles() {
  xmlNodePtr styles = f_.GetPart(office::Part::Styles);
  std::vector<std::pair<Style, std::string>> read;  // style and its parent's encoded name
  for (xmlNodePtr n = styles->children; n; n = n->next) {
    if (!Is(n, kStyle, "style")) continue;
    std::string family = AttrOr(n, kStyle, "family");
    int type = family == "paragraph" ? kParagraphStyle : family == "text" ? kCharacterStyle : family == "table" ? kTableStyle : 0;
    long kzType = ToLong(AttrOr(n, kKz, "type"), 0);
    if (kzType >= 1 && kzType <= 4) type = static_cast<int>(kzType);
    if (!type) continue;
    std::string enc = AttrOr(n, kStyle, "name");
    if (enc.empty()) continue;
    Style st;
    st.name = AttrOr(n, kStyle, "display-name", DecodeName(enc));
    st.type = type;
    st.builtIn = AttrOr(n, kKz, "built-in") == "true";
    st.font = ReadTextProperties(n);
    st.alignment = ReadParagraphAlignment(n);
    st.tabs = ReadTabStops(n);
    st.lineSpacing = ReadLineSpacing(n);
    st.spacing = ReadParaSpacing(n);
    st.keeps = ReadParaKeeps(n);
    std::tie(st.breakBefore, st.breakAfter) = ReadPageBreaks(n);
    if (std::string master; Attr(n, kStyle, "master-page-name", &master) && !master.empty())
      styleMasters_[enc] = master;
    display_[enc] = st.name;
    read.emplace_back(st, AttrOr(n, kStyle, "parent-style-name"));
  }
  for (auto& [st, parent] : read) {
    if (!parent.empty()) {
      auto it = display_.find(parent);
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
      if (ps && ps->type == kCharacterStyle) f.charStyle = ps->name;
      f.font = ReadTextProperties(n);
      if (!ours) f.fileStyle = name;
      autoText_[name] = f;
    } else if (family == "paragraph") {
      autoPara_[name] = parent;
      if (!ours) fileParas_.insert(name);
      if (auto a = ReadParagraphAlignment(n)) autoAlign_[name] = *a;
      if (auto t = ReadTabStops(n); t && !t->empty()) autoTabs_[name] = *t;
      if (auto l = ReadLineSpacing(n)) autoLines_[name] = *l;
      if (ParaSpacing sp = ReadParaSpacing(n); !(sp == ParaSpacing{})) autoSpacing_[name] = sp;
      if (ParaKeeps k = ReadParaKeeps(n); !(k == ParaKeeps{})) autoKeeps_[name] = k;
      if (auto b = ReadPageBreaks(n); b.first || b.second) autoBreaks_[name] = b;
      // the page style it starts: its own, else its style's
      std::string master;
      if (!Attr(n, kStyle, "master-page-name", &master))
        if (auto m = styleMasters_.find(AttrOr(n, kStyle, "parent-style-name")); m != styleMasters_.end())
          master = m->second;
      if (!master.empty()) autoMasters_[name] = master;
      // text formatting of a whole paragraph, as LibreOffice writes it
      CharFormat f;
      f.font = ReadTextProperties(n);
      if (!f.font.Empty()) autoParaText_[name] = f;
    }
  }
}

void Reader::ReadListStyles() {
  s_.listStyles.clear();
  for (office::Part part : {office::Part::Styles, office::Part::AutomaticStyles}) {
    xmlNodePtr styles = f_.GetPart(part);
    for (xmlNodePtr n = styles->children; n; n = n->next) {
      const bool outline = Is(n, kText, "outline-style");
      if (!Is(n, kText, "list-style") && !outline) continue;
      ListStyle ls;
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
      if (outline) outlineStyle_ = ls.name;
      s_.listStyles.push_back(std::move(ls));
    }
  }
}

std::string Reader::StyleName(const std::string& enc) {
  if (enc.empty()) return {};
  auto it = display_.find(enc);
  return it != display_.end() ? it->second : DecodeName(enc);
}

std::string Reader::ParaStyleOf(xmlNodePtr p) {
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

std::uint32_t Reader::FormatOf(const std::string& enc, std::uint32_t base) {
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
void Reader::Settings(xmlNodePtr w) {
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
    std::istringstream linked(AttrOr(sec, kKz, "linked"));
    for (long type = 0; linked >> type;)
      if (type >= kEvenPagesHeader && type <= kFirstPageFooter) section.linked.insert(static_cast<int>(type));
    int index = static_cast<int>(s_.sections.size());
    s_.sections.push_back(section);
    for (xmlNodePtr st = sec->children; st; st = st->next) {
      if (!Is(st, kKz, "story")) continue;
      long type = ToLong(AttrOr(st, kKz, "type"), 0);
      if (type < kEvenPagesHeader || type > kFirstPageFooter || LinkedToPrevious(s_, index, static_cast<int>(type)))
        continue;
      Builder b{c_.NewId(), {}};
      for (xmlNodePtr n = st->children; n; n = n->next) Block(n, b, 0);
      Finish(b, static_cast<int>(type), static_cast<std::uint32_t>(index));
      s_.sections[index].headersFooters[static_cast<int>(type)] = b.id;
    }
  }
}

// Headers and footers of the sections: the master pages that name their section in a file of ours;
// in another program's, the page style each section's first paragraph names ("Standard" where the
// first names none). A page style followed by another (a first page of its own) gives the section
// its first page: the first page's header and footer, margins and header room.
void Reader::MasterPages() {
  xmlNodePtr masters = f_.GetPart(office::Part::MasterStyles);
  std::map<std::string, xmlNodePtr> named;
  bool marked = false;
  for (xmlNodePtr p = masters->children; p; p = p->next)
    if (Is(p, kStyle, "master-page")) {
      named.emplace(AttrOr(p, kStyle, "name"), p);
      if (xmlHasNsProp(p, X("section"), X(kKz))) marked = true;
    }
  std::vector<xmlNodePtr> of;
  if (marked) {
    for (xmlNodePtr p = masters->children; p; p = p->next) {
      if (!Is(p, kStyle, "master-page")) continue;
      const long index = ToLong(AttrOr(p, kKz, "section"), -1);
      if (index < 0 || index > 4096) continue;
      if (of.size() <= static_cast<std::size_t>(index)) of.resize(static_cast<std::size_t>(index) + 1);
      of[static_cast<std::size_t>(index)] = p;
    }
    // a section that shows an earlier one's master page: the one its paragraph names
    for (std::size_t k = 0; k < masters_.size(); ++k)
      if (auto it = named.find(masters_[k]); (k >= of.size() || !of[k]) && it != named.end()) {
        if (of.size() <= k) of.resize(k + 1);
        of[k] = it->second;
      }
  } else {
    for (const std::string& name : masters_) {
      auto it = named.find(name);
      of.push_back(it != named.end() ? it->second : nullptr);
    }
  }
  for (std::size_t k = 0; k < of.size(); ++k) {
    if (!of[k]) continue;
    if (s_.sections.size() <= k) s_.sections.resize(k + 1);
    Section& sec = s_.sections[k];
    xmlNodePtr page = of[k];
    auto next = named.find(AttrOr(page, kStyle, "next-style-name"));
    if (next != named.end() && next->second != page) {
      Section first;
      PageLayout(AttrOr(page, kStyle, "page-layout-name"), first);
      sec.firstPage = Section::FirstPage{first.topMargin,      first.bottomMargin,  first.headerDistance,
                                         first.footerDistance, first.headerSpacing, first.footerSpacing};
      sec.firstMasterPage = AttrOr(page, kStyle, "name");
      sec.differentFirstPage = true;
      HeadersFooters(page, static_cast<int>(k), true);
      page = next->second;
    }
    sec.masterPage = AttrOr(page, kStyle, "name");
    PageLayout(AttrOr(page, kStyle, "page-layout-name"), sec);
    HeadersFooters(page, static_cast<int>(k), false);
  }
}

// The headers and footers of a master page as section index's (as its first page's: its header and
// footer only).
void Reader::HeadersFooters(xmlNodePtr page, int index, bool firstPage) {
  static const std::map<std::string, int> kTypes = {
      {"header", kPrimaryHeader},     {"header-left", kEvenPagesHeader}, {"header-first", kFirstPageHeader},
      {"footer", kPrimaryFooter},     {"footer-left", kEvenPagesFooter}, {"footer-first", kFirstPageFooter}};
  for (xmlNodePtr h = page->children; h; h = h->next) {
    if (h->type != XML_ELEMENT_NODE || !h->ns || !xmlStrEqual(h->ns->href, X(kStyle))) continue;
    auto t = kTypes.find(reinterpret_cast<const char*>(h->name));
    if (t == kTypes.end()) continue;
    int type = t->second;
    if (firstPage) {
      if (type != kPrimaryHeader && type != kPrimaryFooter) continue;
      type = type == kPrimaryHeader ? kFirstPageHeader : kFirstPageFooter;
    }
    // a first-page or even-pages header shown turns on its PageSetup setting
    const bool shown = AttrOr(h, kStyle, "display", "true") != "false";
    if (shown && (type == kFirstPageHeader || type == kFirstPageFooter)) s_.sections[index].differentFirstPage = true;
    if (shown && (type == kEvenPagesHeader || type == kEvenPagesFooter)) s_.sections[index].oddAndEvenPages = true;
    // a linked one holds, for other programs, the text of the section it follows
    if (s_.sections[index].headersFooters.count(type) || LinkedToPrevious(s_, index, type)) continue;
    Builder b{c_.NewId(), {}};
    TopBlocks(h, b, false);
    Finish(b, type, static_cast<std::uint32_t>(index));
    s_.sections[index].headersFooters[type] = b.id;
  }
}

void Reader::PageLayout(const std::string& name, Section& sec) {
  if (xmlNodePtr l = FindPageLayout(f_, name)) ReadPageLayout(l, sec);
}

void Reader::Finish(Builder& b, int type, std::uint32_t owner) {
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
  st.text = b.text.Take();
  s_.stories[b.id] = std::move(st);
}

void ReadDocument(Content& content, office::DocumentFile& file) {
  Reader(content, file).Run();
  content.UndoClear();
}

std::shared_ptr<Content> LoadFlatOdf(std::string_view xml) {
  auto file = office::DocumentFile::Parse(xml, office::Host::Word, "document");
  auto c = std::make_shared<Content>();
  ReadDocument(*c, *file);
  return c;
}

}  // namespace office::word
