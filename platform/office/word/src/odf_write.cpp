// Writing the model into a flat ODF text document.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "internal.h"
#include "odf_keep.h"
#include "odf_names.h"
#include "odf_style_write.h"
#include "win/utf8.h"

namespace office::word {

namespace {

using namespace odfnames;

// What a direct formatting holds, as text that orders formats.
std::string FormatKey(const CharFormat& cf) {
  const Font& f = cf.font;
  auto opt = [](const auto& v) {
    if (!v) return std::string("-");
    if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>) return "=" + *v;
    else return "=" + std::to_string(*v);
  };
  return cf.charStyle + '\x1f' + cf.fileStyle + '\x1f' + opt(f.name) + '\x1f' + opt(f.size) + opt(f.bold) + opt(f.italic) + opt(f.hidden) +
         opt(f.color) + opt(f.underline);
}

class Writer : StyleWriter {
 public:
  Writer(const Content& c, office::DocumentFile& f) : StyleWriter(f), c_(c), s_(c.state()) {}

  void Run() {
    Plan();
    WriteStyles();
    xmlNodePtr text = f_.Content();
    // office:text is the model's (the file adds the variables when it writes), but for the
    // declarations before the text that the model does not read (sequences, forms, the tracked
    // changes that kept text refers to, ...): they stay first, as they were.
    xmlNodePtr next = nullptr;
    for (xmlNodePtr n = text->children; n; n = next) {
      next = n->next;
      if (IsBodyDeclaration(n)) {
        if (Is(n, kText, "tracked-changes") && !tracked_) tracked_ = n;
        continue;
      }
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    if (tracked_) {
      for (xmlNodePtr r = tracked_->children; r; r = r->next) changeIds_.insert(AttrOr(r, kText, "id"));
    } else {
      tracked_ = El(kText, "tracked-changes");
      xmlAddChild(text, tracked_);
    }
    xmlAddChild(text, Settings());
    WriteStory(kMainStory, text);
    EnsureListStyles();
    MasterPages();
    DropUnreferencedChanges(text);
    // the file's switch for recording changes follows the model's
    if (xmlHasNsProp(tracked_, X("track-changes"), X(kText))) Set(tracked_, kText, "track-changes", s_.trackRevisions ? "true" : "false");
    if (!tracked_->children && !tracked_->properties) {
      xmlUnlinkNode(tracked_);
      xmlFreeNode(tracked_);
    }
    DropUnusedOwnStyles(doc_, f_.GetPart(office::Part::AutomaticStyles));
    // Variables live in the file's metadata.
    auto& meta = f_.meta();
    std::vector<std::string> old;
    for (const auto& v : meta.variables()) old.push_back(v.name);
    for (const auto& n : old) meta.RemoveVariable(n);
    for (const auto& [k, v] : s_.variables) meta.SetVariable(k, v);
  }

 private:

  // --- what the file held, kept (see odf_keep.h): each story's plan, and what is written anew
  void Plan() {
    if (c_.kept && c_.kept->source == SourceMark(doc_))
      for (const auto& [id, ks] : c_.kept->stories)
        if (s_.stories.count(id)) plans_[id] = PlanStory(c_, id, ks);
    // the lists that kept text holds, and the ids of their kept text:list elements
    for (const auto& [id, plan] : plans_)
      for (const KeptSegment& seg : plan) {
        if (!seg.Kept()) continue;
        const StoryText& text = s_.stories.at(id).text;
        for (long pos = seg.start; pos < seg.end; ++pos) {
          const Element& e = text[static_cast<std::size_t>(pos)];
          const List* l = e.IsParagraphEnd() && e.extra ? c_.FindList(c_.Extra(e).list) : nullptr;
          if (!l || l->outline || !keptLists_.insert(l->id).second) continue;
          if (!l->xmlId.empty() && c_.kept->stories.at(id).blocks[seg.block].xml.find("xml:id=\"" + l->xmlId + "\"") != std::string::npos)
            takenIds_.insert(l->xmlId);
        }
      }
    // what is written from the model: stories without a plan whole, the others' fresh stretches
    std::function<void(std::uint32_t, long, long)> add = [&](std::uint32_t id, long a, long b) {
      const Story* st = c_.findStory(id);
      if (!st) return;
      written_.emplace_back(id, a, b);
      for (long pos = a; pos < b && pos < static_cast<long>(st->text.size()); ++pos) {
        const Element& e = st->text[static_cast<std::size_t>(pos)];
        if (e.c == kNoteRef)
          if (auto n = s_.notes.find(e.obj); n != s_.notes.end()) add(n->second.story, 0, c_.Length(n->second.story));
      }
      for (const Shape& sh : s_.shapes)
        if (sh.anchorStory == id && sh.anchor >= a && sh.anchor < b && sh.textStory) add(sh.textStory, 0, c_.Length(sh.textStory));
    };
    for (const auto& [id, story] : s_.stories) {
      if (story.type == kFootnotes || story.type == kEndnotes || story.type == kComments || story.type == kTextFrame) continue;
      if (c_.kept && c_.kept->addedStories.count(id) && IsEmptyStory(id, story.type)) continue;  // not written
      auto plan = plans_.find(id);
      if (plan == plans_.end()) {
        add(id, 0, static_cast<long>(story.text.size()));
        continue;
      }
      for (const KeptSegment& seg : plan->second) {
        if (!seg.Kept()) add(id, seg.start, FreshEnd(story, seg, c_.kept->stories.at(id)));
        else {
          for (std::size_t k = 0; k < seg.fresh.size(); ++k)
            if (seg.fresh[k] && !seg.Gone(k)) add(id, seg.leafSpans[k].first, seg.leafSpans[k].second + 1);
          for (const KeptSegment::Row& row : seg.rows)
            if (row.kept < 0) add(id, row.start, row.end);
        }
      }
    }
  }

  // The changed regions that no change in the text names any more.
  void DropUnreferencedChanges(xmlNodePtr text) {
    std::set<std::string> named;
    std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
      for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (Is(n, kText, "change") || Is(n, kText, "change-start") || Is(n, kText, "change-end")) named.insert(AttrOr(n, kText, "change-id"));
        walk(n->children);
      }
    };
    walk(text->children);
    walk(f_.GetPart(office::Part::MasterStyles)->children);
    for (xmlNodePtr r = tracked_->children; r;) {
      xmlNodePtr next = r->next;
      if (Is(r, kText, "changed-region") && !named.count(AttrOr(r, kText, "id"))) {
        xmlUnlinkNode(r);
        xmlFreeNode(r);
      }
      r = next;
    }
  }

  // Takes out the styles an earlier write put in (paragraph, text and table families).
  void RemoveOurStyles(xmlNodePtr part, bool automatic) {
    xmlNodePtr next = nullptr;
    for (xmlNodePtr n = part->children; n; n = next) {
      next = n->next;
      if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kStyle)) || !xmlStrEqual(n->name, X("style")))
        continue;
      xmlChar* fam = xmlGetNsProp(n, X("family"), X(kStyle));
      std::string family = fam ? reinterpret_cast<const char*>(fam) : "";
      if (fam) xmlFree(fam);
      xmlChar* nm = xmlGetNsProp(n, X("name"), X(kStyle));
      const std::string name = nm ? reinterpret_cast<const char*>(nm) : "";
      if (nm) xmlFree(nm);
      bool ours = automatic ? (family == "text" && IsOwnTextStyle(name, n)) ||
                                  (family == "paragraph" && xmlHasNsProp(n, X("own-format"), X(kKz)))
                            : (family == "paragraph" || family == "text" || family == "table");
      if (!automatic && ours) {
        // a style the model still has is changed in place: what the model does not read of it stays
        xmlChar* dn = xmlGetNsProp(n, X("display-name"), X(kStyle));
        const std::string shown = dn ? reinterpret_cast<const char*>(dn) : DecodeName(name);
        if (dn) xmlFree(dn);
        if (!named_.count(shown)) {
          named_[shown] = n;
          continue;
        }
      }
      if (!ours) continue;
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
  }

  void WriteStyles() {
    xmlNodePtr styles = f_.GetPart(office::Part::Styles);
    xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
    RemoveOurStyles(styles, false);
    std::set<std::string> autoNames;
    for (xmlNodePtr n = autos->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) autoNames.insert(AttrOr(n, kStyle, "name"));
    auto fresh = [&](const char* prefix, int& number) {
      std::string name;
      do name = prefix + std::to_string(++number);
      while (autoNames.count(name));
      return name;
    };
    // the styles that what is written from the model uses, with the styles they are based on
    std::set<std::string> needed;
    ForWritten([&](const Element& e) {
      if (e.IsParagraphEnd()) needed.insert(s_.names[e.para]);
      if (!s_.formats[e.fmt].charStyle.empty()) needed.insert(s_.formats[e.fmt].charStyle);
    });
    for (std::vector<std::string> todo(needed.begin(), needed.end()); !todo.empty();) {
      const Style* st = c_.FindStyle(todo.back());
      todo.pop_back();
      if (st && !st->base.empty() && needed.insert(st->base).second) todo.push_back(st->base);
    }
    static const Content plain;
    for (const Style& st : s_.styles) {
      if (auto it = named_.find(st.name); it != named_.end() && FamilyOf(st.type) == Family(it->second)) {
        Patch(it->second, st);
        it->second = nullptr;
        continue;
      }
      // a built-in style as every document has it is written where something uses it
      const Style* as = plain.FindStyle(st.name);
      if (st.builtIn && as && *as == st && !needed.count(st.name)) continue;
      xmlNodePtr e = Add(styles, kStyle, "style");
      Set(e, kStyle, "name", EncodeName(st.name));
      Set(e, kStyle, "display-name", st.name);
      Set(e, kStyle, "family", FamilyOf(st.type));
      Set(e, kKz, "type", std::to_string(st.type));
      if (!st.base.empty()) Set(e, kStyle, "parent-style-name", EncodeName(st.base));
      if (st.builtIn) Set(e, kKz, "built-in", "true");
      ParagraphProperties(e, st.alignment);
      TextProperties(e, st.font);
    }
    // styles of the file the model no longer has
    for (auto& [name, n] : named_) {
      if (!n) continue;
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    named_.clear();
    // One automatic paragraph style per paragraph style and alignment of its own in use.
    std::set<std::pair<std::uint32_t, int>> aligned;
    ForWritten([&](const Element& el) {
      if (el.align && el.IsParagraphEnd()) aligned.emplace(el.para, el.align - 1);
    });
    std::vector<std::pair<std::string, int>> paraOrder;
    for (const auto& [para, align] : aligned) paraOrder.emplace_back(s_.names[para], align);
    std::sort(paraOrder.begin(), paraOrder.end());
    int paraNumber = 0;
    for (const auto& [name, align] : paraOrder) {
      xmlNodePtr e = Add(autos, kStyle, "style");
      std::string autoName = fresh("KP", paraNumber);
      Set(e, kStyle, "name", autoName);
      Set(e, kStyle, "family", "paragraph");
      Set(e, kKz, "own-format", "true");
      Set(e, kStyle, "parent-style-name", EncodeName(name));
      ParagraphProperties(e, align);
      paraAuto_[{name, align}] = autoName;
    }
    // One automatic text style per direct formatting in use, numbered in the order of what they
    // hold, so that the names do not depend on the order the formats were first used in.
    std::vector<bool> used(s_.formats.size(), false);
    ForWritten([&](const Element& el) { used[el.fmt] = true; });
    std::vector<std::pair<std::string, std::uint32_t>> order;
    for (std::size_t i = 1; i < s_.formats.size(); ++i)
      if (used[i] && (!s_.formats[i].font.Empty() || !s_.formats[i].fileStyle.empty()))
        order.emplace_back(FormatKey(s_.formats[i]), static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end());
    std::map<std::string, xmlNodePtr> fileTexts;
    for (xmlNodePtr n = autos->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kStyle)) || !xmlStrEqual(n->name, X("style")))
        continue;
      xmlChar* v = xmlGetNsProp(n, X("name"), X(kStyle));
      const std::string name = v ? reinterpret_cast<const char*>(v) : "";
      if (v) xmlFree(v);
      const std::string family = Family(n);
      if (family == "text") fileTexts[name] = n;
      if (family == "paragraph") fileParas_.insert(name);
    }
    int number = 0;
    for (const auto& [key, i] : order) {
      const CharFormat& cf = s_.formats[i];
      auto file = cf.fileStyle.empty() ? fileTexts.end() : fileTexts.find(cf.fileStyle);
      if (file != fileTexts.end()) {
        // the file's own style while it means what the model has; else a copy of it, changed
        xmlChar* p = xmlGetNsProp(file->second, X("parent-style-name"), X(kStyle));
        const std::string parent = p ? reinterpret_cast<const char*>(p) : "";
        if (p) xmlFree(p);
        const std::string want = cf.charStyle.empty() ? std::string() : EncodeName(cf.charStyle);
        if (ReadTextProperties(file->second) == cf.font && parent == want) {
          auto_[i] = cf.fileStyle;
          continue;
        }
        xmlNodePtr e = xmlDocCopyNode(file->second, doc_, 1);
        xmlAddChild(autos, e);
        std::string name = fresh("KT", number);
        Set(e, kStyle, "name", name);
        Set(e, kKz, "own-format", "true");
        if (!want.empty()) Set(e, kStyle, "parent-style-name", want);
        else if (xmlAttrPtr a = xmlHasNsProp(e, X("parent-style-name"), X(kStyle))) xmlRemoveProp(a);
        PatchTextProperties(e, cf.font);
        auto_[i] = name;
        continue;
      }
      xmlNodePtr e = Add(autos, kStyle, "style");
      std::string name = fresh("KT", number);
      Set(e, kStyle, "name", name);
      Set(e, kStyle, "family", "text");
      Set(e, kKz, "own-format", "true");
      if (!cf.charStyle.empty()) Set(e, kStyle, "parent-style-name", EncodeName(cf.charStyle));
      TextProperties(e, cf.font);
      auto_[i] = name;
    }
  }

  // Each element of what is written from the model.
  void ForWritten(const std::function<void(const Element&)>& f) const {
    for (const auto& [id, a, b] : written_) {
      const Story* st = c_.findStory(id);
      for (long pos = a; st && pos < b && pos < static_cast<long>(st->text.size()); ++pos) f(st->text[static_cast<std::size_t>(pos)]);
    }
  }

  static std::string Family(xmlNodePtr n) {
    xmlChar* v = xmlGetNsProp(n, X("family"), X(kStyle));
    std::string f = v ? reinterpret_cast<const char*>(v) : "";
    if (v) xmlFree(v);
    return f;
  }

  // A style of the file as the model has it now: left as it is where the model's part of it is
  // unchanged.
  void Patch(xmlNodePtr e, const Style& st) {
    xmlChar* p = xmlGetNsProp(e, X("parent-style-name"), X(kStyle));
    const std::string parent = p ? reinterpret_cast<const char*>(p) : "";
    if (p) xmlFree(p);
    const std::string base = st.base.empty() ? std::string() : EncodeName(st.base);
    if (parent != base) {
      if (!base.empty()) Set(e, kStyle, "parent-style-name", base);
      else if (xmlAttrPtr a = xmlHasNsProp(e, X("parent-style-name"), X(kStyle))) xmlRemoveProp(a);
    }
    if (xmlHasNsProp(e, X("type"), X(kKz)) || st.type == kListStyle) Set(e, kKz, "type", std::to_string(st.type));
    // a style that every new document has is built in without our mark
    static const Content fresh;
    const Style* plain = fresh.FindStyle(st.name);
    if (st.builtIn && !(plain && plain->builtIn)) Set(e, kKz, "built-in", "true");
    else if (!st.builtIn)
      if (xmlAttrPtr a = xmlHasNsProp(e, X("built-in"), X(kKz))) xmlRemoveProp(a);
    if (!(ReadTextProperties(e) == st.font)) PatchTextProperties(e, st.font);
    if (ReadParagraphAlignment(e) != st.alignment) PatchAlignment(e, st.alignment);
  }

  xmlNodePtr Settings() {
    xmlNodePtr w = El(kKz, "word");
    Set(w, kKz, "protection", std::to_string(s_.protection));
    if (!s_.password.empty()) Set(w, kKz, "protection-key", s_.password);
    Set(w, kKz, "track-revisions", s_.trackRevisions ? "true" : "false");
    Set(w, kKz, "show-revisions", s_.showRevisions ? "true" : "false");
    Set(w, kKz, "print-revisions", s_.printRevisions ? "true" : "false");
    for (std::size_t k = 0; k < s_.sections.size(); ++k) {
      xmlNodePtr sec = Add(w, kKz, "section");
      Set(sec, kKz, "protected", s_.sections[k].protectedForForms ? "true" : "false");
      if (s_.sections[k].start != wdSectionNewPage) Set(sec, kKz, "start", std::to_string(s_.sections[k].start));
      std::string linked;
      for (int type : s_.sections[k].linked) linked += (linked.empty() ? "" : " ") + std::to_string(type);
      if (!linked.empty()) Set(sec, kKz, "linked", linked);
    }
    return w;
  }

  // One master page per section with its headers and footers: the file's where it has one for the
  // section ("Standard" for the first section of a file without our marks), changed in place; else
  // "Kz_Section_<n>". A page layout that no longer gives the section's page is replaced by a copy
  // of ours with the model's size and margins.
  void MasterPages() {
    xmlNodePtr masters = f_.GetPart(office::Part::MasterStyles);
    xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
    bool marked = false;
    for (xmlNodePtr p = masters->children; p; p = p->next)
      if (Is(p, kStyle, "master-page") && xmlHasNsProp(p, X("section"), X(kKz))) marked = true;
    std::map<std::size_t, xmlNodePtr> pages;
    for (xmlNodePtr p = masters->children; p;) {
      xmlNodePtr next = p->next;
      if (Is(p, kStyle, "master-page")) {
        const std::string name = AttrOr(p, kStyle, "name");
        const long index = marked ? ToLong(AttrOr(p, kKz, "section"), -1) : (name == "Standard" ? 0 : -1);
        const bool ours = xmlHasNsProp(p, X("section"), X(kKz)) || name.rfind("Kz_Section_", 0) == 0;
        if (index >= 0 && static_cast<std::size_t>(index) < s_.sections.size() && !pages.count(static_cast<std::size_t>(index))) {
          pages[static_cast<std::size_t>(index)] = p;
        } else if (ours && name != "Standard") {
          xmlUnlinkNode(p);
          xmlFreeNode(p);
        }
      }
      p = next;
    }
    static const std::pair<int, const char*> kElements[] = {
        {kPrimaryHeader, "header"}, {kEvenPagesHeader, "header-left"}, {kFirstPageHeader, "header-first"},
        {kPrimaryFooter, "footer"}, {kEvenPagesFooter, "footer-left"}, {kFirstPageFooter, "footer-first"}};
    for (std::size_t k = 0; k < s_.sections.size(); ++k) {
      const Section& sec = s_.sections[k];
      xmlNodePtr page = pages.count(k) ? pages[k] : nullptr;
      if (!page) {
        page = Add(masters, kStyle, "master-page");
        Set(page, kStyle, "name", k == 0 ? std::string("Standard") : "Kz_Section_" + std::to_string(k + 1));
      }
      Set(page, kKz, "section", std::to_string(k));
      xmlNodePtr layout = FindPageLayout(f_, AttrOr(page, kStyle, "page-layout-name"));
      Section given = sec;
      if (layout) ReadPageLayout(layout, given);
      if (!layout || !SamePage(given, sec)) {
        const std::string name = k == 0 ? std::string("Kz_Page") : "Kz_Page_" + std::to_string(k + 1);
        PageLayout(autos, name, sec, layout);
        Set(page, kStyle, "page-layout-name", name);
      }
      // headers before footers, each in the order ODF gives them
      // a first-page or even-pages story the PageSetup does not use is kept, not shown; a linked one
      // holds what the section shows
      for (std::size_t t = 0; t < std::size(kElements); ++t) {
        const int type = kElements[t].first;
        const auto& shown = s_.sections[static_cast<std::size_t>(HeaderFooterSource(s_, static_cast<int>(k), type))].headersFooters;
        auto it = shown.find(type);
        const bool story = it != shown.end() && s_.stories.count(it->second);
        const bool used = HeaderFooterInUse(sec, type);
        xmlNodePtr e = ChildElement(page, kStyle, kElements[t].second);
        if (!story && !used) {
          if (e) {
            xmlUnlinkNode(e);
            xmlFreeNode(e);
          }
          continue;
        }
        // the empty header or footer the reader gave a page that had none stays out, unless the
        // page shows a first-page or even-pages one (which other programs show only beside it)
        const bool header = type == kPrimaryHeader || type == kEvenPagesHeader || type == kFirstPageHeader;
        const bool others = HeaderFooterInUse(sec, header ? kEvenPagesHeader : kEvenPagesFooter) ||
                            HeaderFooterInUse(sec, header ? kFirstPageHeader : kFirstPageFooter);
        if (!e && !others && story && c_.kept && c_.kept->addedStories.count(it->second) && IsEmptyStory(it->second, type)) continue;
        if (e) {
          while (xmlNodePtr c = e->children) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
          }
        } else {
          e = El(kStyle, kElements[t].second);
          xmlNodePtr later = nullptr;
          for (std::size_t u = t + 1; u < std::size(kElements) && !later; ++u) later = ChildElement(page, kStyle, kElements[u].second);
          if (later) xmlAddPrevSibling(later, e);
          else xmlAddChild(page, e);
        }
        if (!used) Set(e, kStyle, "display", "false");
        else if (xmlAttrPtr a = xmlHasNsProp(e, X("display"), X(kStyle))) xmlRemoveProp(a);
        if (story) WriteStory(it->second, e);
        else Set(Add(e, kText, "p"), kText, "style-name", header ? "Header" : "Footer");
      }
    }
    // our page layouts that no master page names any more
    std::set<std::string> named;
    for (xmlNodePtr p = masters->children; p; p = p->next)
      if (Is(p, kStyle, "master-page")) named.insert(AttrOr(p, kStyle, "page-layout-name"));
    for (xmlNodePtr l = autos->children; l;) {
      xmlNodePtr next = l->next;
      if (Is(l, kStyle, "page-layout") && AttrOr(l, kStyle, "name").rfind("Kz_Page", 0) == 0 && !named.count(AttrOr(l, kStyle, "name"))) {
        xmlUnlinkNode(l);
        xmlFreeNode(l);
      }
      l = next;
    }
  }

  static xmlNodePtr ChildElement(xmlNodePtr parent, const char* uri, const char* local) {
    for (xmlNodePtr c = parent->children; c; c = c->next)
      if (Is(c, uri, local)) return c;
    return nullptr;
  }

  // A header or footer story as the reader makes one: one empty paragraph of its style.
  bool IsEmptyStory(std::uint32_t id, int type) const {
    const Story* st = c_.findStory(id);
    if (!st || st->text.size() != 1) return false;
    const Element& e = st->text[0];
    const bool header = type == kPrimaryHeader || type == kEvenPagesHeader || type == kFirstPageHeader;
    return !e.fmt && !e.extra && !e.align && s_.names[e.para] == (header ? "Header" : "Footer");
  }

  // A section's page size, orientation and margins (in inches where they are whole halves); the
  // header and footer distances in our namespace where they are not the usual half inch. A copy of
  // the file's layout keeps what else it gives.
  void PageLayout(xmlNodePtr autos, const std::string& name, const Section& sec, xmlNodePtr base) {
    auto length = [](double pt) {
      return std::fmod(pt, 36) == 0 ? Num(pt / 72) + "in" : Num(pt) + "pt";
    };
    xmlNodePtr layout = base ? xmlDocCopyNode(base, doc_, 1) : El(kStyle, "page-layout");
    for (xmlNodePtr l = autos->children; l; l = l->next)
      if (Is(l, kStyle, "page-layout") && AttrOr(l, kStyle, "name") == name) {
        xmlUnlinkNode(l);
        xmlFreeNode(l);
        break;
      }
    xmlAddChild(autos, layout);
    Set(layout, kStyle, "name", name);
    xmlNodePtr props = ChildElement(layout, kStyle, "page-layout-properties");
    if (!props) {
      props = El(kStyle, "page-layout-properties");
      if (layout->children) xmlAddPrevSibling(layout->children, props);
      else xmlAddChild(layout, props);
    }
    Set(props, kFo, "page-width", length(sec.pageWidth));
    Set(props, kFo, "page-height", length(sec.pageHeight));
    if (sec.orientation == wdOrientLandscape) Set(props, kStyle, "print-orientation", "landscape");
    else if (xmlHasNsProp(props, X("print-orientation"), X(kStyle))) Set(props, kStyle, "print-orientation", "portrait");
    Set(props, kFo, "margin-top", length(sec.topMargin));
    Set(props, kFo, "margin-bottom", length(sec.bottomMargin));
    Set(props, kFo, "margin-left", length(sec.leftMargin));
    Set(props, kFo, "margin-right", length(sec.rightMargin));
    if (sec.headerDistance != 36) Set(props, kKz, "header-distance", length(sec.headerDistance));
    else if (xmlAttrPtr a = xmlHasNsProp(props, X("header-distance"), X(kKz))) xmlRemoveProp(a);
    if (sec.footerDistance != 36) Set(props, kKz, "footer-distance", length(sec.footerDistance));
    else if (xmlAttrPtr a = xmlHasNsProp(props, X("footer-distance"), X(kKz))) xmlRemoveProp(a);
  }

  // Paragraphs and tables of a story into parent: what the file held of it put back where the
  // model still has it (see odf_keep.h).
  void WriteStory(std::uint32_t id, xmlNodePtr parent) {
    // a story written inside a paragraph (a note's, a text box's) has lists of its own
    OpenList outer = std::move(open_);
    open_ = OpenList{};
    const Story& st = s_.stories.at(id);
    auto plan = plans_.find(id);
    if (plan == plans_.end()) WriteRange(id, st, 0, static_cast<long>(st.text.size()), parent);
    else WriteKept(id, st, plan->second, c_.kept->stories.at(id), parent);
    open_ = std::move(outer);
  }

  void WriteRange(std::uint32_t id, const Story& st, long from, long to, xmlNodePtr parent) {
    const long n = std::min(to, static_cast<long>(st.text.size()));
    for (long i = from; i < n;) {
      if (st.text[i].table) {
        open_ = OpenList{};
        i = WriteTable(id, st, i, parent);
        open_ = OpenList{};
        continue;
      }
      long m = i;
      while (m < n && !st.text[m].IsParagraphEnd()) ++m;
      if (m >= n) m = n - 1;
      WriteParagraph(id, st, i, m, parent);
      i = m + 1;
    }
  }

  void WriteKept(std::uint32_t id, const Story& st, const std::vector<KeptSegment>& plan, const KeptStory& ks, xmlNodePtr parent) {
    std::vector<std::pair<int, xmlNodePtr>> open;  // the sections open, from the outermost
    std::size_t done = 0;                          // the blocks before it are written or passed
    auto target = [&] { return open.empty() ? parent : open.back().second; };
    auto reach = [&](const std::vector<int>& chain) {
      std::size_t same = 0;
      while (same < open.size() && same < chain.size() && open[same].first == chain[same]) ++same;
      open.resize(same);
      for (std::size_t k = same; k < chain.size(); ++k) {
        xmlNodePtr w = AddXml(target(), ks.wrappers[static_cast<std::size_t>(chain[k])]);
        if (!w) break;
        open.emplace_back(chain[k], w);
      }
    };
    // the elements that made no text, where they were
    auto empties = [&](std::size_t upTo) {
      for (; done < upTo; ++done) {
        const KeptBlock& b = ks.blocks[done];
        if (!b.ends.empty()) continue;
        reach(b.wrappers);
        AddXml(target(), b.xml);
      }
    };
    for (const KeptSegment& seg : plan) {
      if (seg.Kept()) {
        const KeptBlock& b = ks.blocks[seg.block];
        if (seg.block >= done) empties(seg.block);
        done = std::max(done, seg.block + 1);
        reach(b.wrappers);
        open_ = OpenList{};
        xmlNodePtr node = AddXml(target(), b.xml);
        if (!node) {
          WriteRange(id, st, seg.start, seg.end, target());
          continue;
        }
        // the kept element's paragraphs and rows, found before any changes
        std::vector<xmlNodePtr> leaves, rows;
        for (const KeptLeaf& leaf : b.leaves) leaves.push_back(ElementAt(node, leaf.path));
        for (const KeptRow& row : b.rows) rows.push_back(ElementAt(node, row.path));
        for (std::size_t k = 0; k < leaves.size() && k < seg.fresh.size(); ++k) {
          if (!leaves[k]) continue;
          if (seg.Gone(k)) {
            if (b.leaves[k].paragraph) RemoveLeaf(leaves[k], node);
          } else if (seg.fresh[k]) {
            ReplaceLeaf(id, st, leaves[k], b.leaves[k], seg.leafSpans[k]);
          }
        }
        if (!seg.rows.empty()) KeptRows(id, st, seg, rows, node);
        open_ = OpenList{};
        continue;
      }
      WriteRange(id, st, seg.start, FreshEnd(st, seg, ks), target());
    }
    empties(ks.blocks.size());
  }

  // Where a stretch written from the model ends: before the empty paragraph the reader ended the
  // story with, while it is as it was.
  long FreshEnd(const Story& st, const KeptSegment& seg, const KeptStory& ks) const {
    const long n = static_cast<long>(st.text.size());
    const Element& last = st.text[static_cast<std::size_t>(n - 1)];
    if (seg.end == n && ks.addedEnd && last.obj == ks.addedEnd && (n == 1 || st.text[static_cast<std::size_t>(n - 2)].IsParagraphEnd()) &&
        !last.fmt && !last.extra && !last.align && last.rev == kNoRev && s_.names[last.para] == "Normal")
      return n - 1;
    return seg.end;
  }

  // A kept paragraph (or empty cell) whose text changed, written from the model in its place; the
  // paragraphs added before it go with it, a numbered one in a list item of its own.
  void ReplaceLeaf(std::uint32_t id, const Story& st, xmlNodePtr node, const KeptLeaf& leaf, std::pair<long, long> span) {
    xmlNodePtr fresh = El(kKz, "fresh");
    xmlAddNextSibling(node, fresh);
    const bool lists = noLists_;
    noLists_ = true;
    std::vector<bool> items;
    for (long a = span.first; a <= span.second;) {
      long m = a;
      while (m < span.second && !st.text[static_cast<std::size_t>(m)].IsParagraphEnd()) ++m;
      WriteParagraph(id, st, a, m, fresh);
      const Element& mark = st.text[static_cast<std::size_t>(m)];
      const List* l = mark.extra ? c_.FindList(c_.Extra(mark).list) : nullptr;
      items.push_back(l && !l->outline && !c_.Extra(mark).unnumbered);
      a = m + 1;
    }
    noLists_ = lists;
    MergeLeaf(node, leaf.paragraph, fresh, items);
    xmlUnlinkNode(fresh);
    xmlFreeNode(fresh);
  }

  // A kept table's rows: those the model no longer has go, its new ones are written where they are
  // (in the place of a row that went, else after the kept row before them).
  void KeptRows(std::uint32_t id, const Story& st, const KeptSegment& seg, const std::vector<xmlNodePtr>& rows, xmlNodePtr table) {
    xmlNodePtr after = nullptr;   // the row the next new one follows
    std::size_t passed = 0;       // kept rows before it
    for (std::size_t k = 0; k < seg.rows.size(); ++k) {
      const KeptSegment::Row& row = seg.rows[k];
      if (row.kept >= 0) {
        passed = static_cast<std::size_t>(row.kept) + 1;
        after = rows[static_cast<std::size_t>(row.kept)];
        continue;
      }
      // a gone row in its place
      xmlNodePtr place = nullptr;
      for (std::size_t r = passed; r < rows.size() && !place; ++r) {
        if (!seg.rowsGone[r]) break;
        if (rows[r]) place = rows[r];
        passed = r + 1;
      }
      if (place) after = place;
      xmlNodePtr scratch = El(kKz, "fresh");
      WriteRows(id, st, row.start, row.end, scratch);
      xmlNodePtr written = scratch->children;
      if (!written) {
        xmlFreeNode(scratch);
        continue;
      }
      xmlUnlinkNode(written);
      xmlFreeNode(scratch);
      if (after) {
        after = xmlAddNextSibling(after, written);
      } else {
        xmlNodePtr first = nullptr;
        for (xmlNodePtr r : rows)
          if (r && !first) first = r;
        after = first ? xmlAddPrevSibling(first, written) : xmlAddChild(table, written);
      }
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (seg.rowsGone[r] && rows[r]) {
        xmlUnlinkNode(rows[r]);
        xmlFreeNode(rows[r]);
      }
  }

  // --- lists: consecutive paragraphs of a list in one text:list, its levels nested in its items;
  // a list that other paragraphs interrupt goes on in a text:list that continues it.
  struct OpenList {
    xmlNodePtr container = nullptr;
    std::uint32_t list = 0;
    std::vector<std::pair<xmlNodePtr, xmlNodePtr>> levels;  // each level's text:list and its last item
  };

  std::string ListXmlId(const List& l) { return l.xmlId.empty() ? "kzlist" + std::to_string(l.id) : l.xmlId; }

  // Where a paragraph with these extras goes in container.
  xmlNodePtr ListParent(xmlNodePtr container, const ParaExtra& x) {
    const List* list = nullptr;
    for (const List& l : s_.lists)
      if (l.id == x.list) list = &l;
    if (!x.list || !list || list->outline || noLists_) {
      if (!noLists_) open_ = OpenList{};
      return container;
    }
    usedLists_.insert(list->style);
    if (open_.container != container || open_.list != x.list) {
      open_ = OpenList{};
      open_.container = container;
      open_.list = x.list;
      xmlNodePtr top = Add(container, kText, "list");
      // the first part has the list's id, unless kept text has it; the others continue it (a
      // kept list without an id, by continuing the numbering)
      const int part = parts_[x.list]++ + (takenIds_.count(list->xmlId) ? 1 : 0);
      if (part == 0 && !(list->xmlId.empty() && keptLists_.count(list->id))) {
        xmlSetNsProp(top, XmlNs(), X("id"), X(office::XmlSafeText(ListXmlId(*list))));
      } else {
        xmlSetNsProp(top, XmlNs(), X("id"), X(office::XmlSafeText(ListXmlId(*list) + "_" + std::to_string(part))));
        if (list->xmlId.empty() && keptLists_.count(list->id)) Set(top, kText, "continue-numbering", "true");
        else Set(top, kText, "continue-list", ListXmlId(*list));
      }
      if (!list->style.empty()) Set(top, kText, "style-name", list->style);
      open_.levels.emplace_back(top, nullptr);
    }
    const std::size_t level = static_cast<std::size_t>(std::clamp(x.level, 1, 10));
    while (open_.levels.size() > level) open_.levels.pop_back();
    while (open_.levels.size() < level) {
      auto& [l, item] = open_.levels.back();
      if (!item) item = Add(l, kText, "list-item");
      open_.levels.emplace_back(Add(item, kText, "list"), nullptr);
    }
    auto& [l, item] = open_.levels.back();
    if (x.unnumbered && item) return item;  // a further paragraph of the item
    item = Add(l, kText, x.unnumbered ? "list-header" : "list-item");
    if (x.restart >= 0 && !x.unnumbered) Set(item, kText, "start-value", std::to_string(x.restart));
    return item;
  }

  // The list styles the lists use, where the file lacks them (a list taken from another document).
  void EnsureListStyles() {
    std::set<std::string> there;
    for (office::Part part : {office::Part::Styles, office::Part::AutomaticStyles})
      for (xmlNodePtr n = f_.GetPart(part)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kText)) || !xmlStrEqual(n->name, X("list-style")))
          continue;
        xmlChar* v = xmlGetNsProp(n, X("name"), X(kStyle));
        if (v) there.insert(reinterpret_cast<const char*>(v));
        if (v) xmlFree(v);
      }
    for (const ListStyle& ls : s_.listStyles) {
      if (!usedLists_.count(ls.name) || there.count(ls.name)) continue;
      ListStyleElement(f_.GetPart(ls.automatic ? office::Part::AutomaticStyles : office::Part::Styles), ls);
    }
  }

  xmlNsPtr XmlNs() {
    if (!xmlNs_) xmlNs_ = xmlSearchNsByHref(doc_, xmlDocGetRootElement(doc_), X("http://www.w3.org/XML/1998/namespace"));
    return xmlNs_;
  }

  long WriteTable(std::uint32_t id, const Story& st, long i, xmlNodePtr parent) {
    std::uint32_t t = st.text[i].table;
    xmlNodePtr table = Add(parent, kTableNs, "table");
    Set(table, kTableNs, "name", "Table" + std::to_string(++tables_));
    auto props = s_.tables.find(t);
    if (props != s_.tables.end()) {
      Set(table, kKz, "allow-autofit", props->second.allowAutoFit ? "true" : "false");
      for (auto& [w, type] : props->second.columns) {
        xmlNodePtr col = Add(table, kTableNs, "table-column");
        Set(col, kKz, "preferred-width", Num(w));
        Set(col, kKz, "preferred-width-type", std::to_string(type));
      }
    }
    long n = static_cast<long>(st.text.size());
    long end = i;
    while (end < n && st.text[end].table == t) ++end;
    return WriteRows(id, st, i, end, table);
  }

  // The rows of [i, end) of a table into table.
  long WriteRows(std::uint32_t id, const Story& st, long i, long end, xmlNodePtr table) {
    xmlNodePtr row = nullptr;
    while (i < end) {
      if (!row) row = Add(table, kTableNs, "table-row");
      if (st.text[i].c == kRowMark) {
        Set(row, kKz, "row-style", s_.names[st.text[i].para]);
        if (st.text[i].rev != kNoRev) {
          Set(row, kKz, "rev", std::to_string(st.text[i].rev));
          MarkRevision(row, st.text[i]);
        }
        row = nullptr;
        ++i;
        continue;
      }
      xmlNodePtr cell = Add(row, kTableNs, "table-cell");
      Set(cell, kOffice, "value-type", "string");
      long m = i;
      while (st.text[m].c != kCellMark && st.text[m].c != kRowMark) ++m;
      if (st.text[m].c == kCellMark) {
        auto cp = s_.cells.find(st.text[m].obj);
        if (cp != s_.cells.end() && cp->second.shading != kColorAutomatic)
          Set(cell, kKz, "shading", std::to_string(cp->second.shading));
      }
      for (long a = i; a <= m;) {
        long e = a;
        while (e < m && st.text[e].c != kParaMark) ++e;
        WriteParagraph(id, st, a, e, cell);
        a = e + 1;
      }
      i = m + 1;
    }
    return i;
  }

  void WriteParagraph(std::uint32_t id, const Story& st, long a, long mark, xmlNodePtr parent) {
    const Element& pm = st.text[mark];
    const ParaExtra& x = pm.extra < s_.extras.size() ? s_.extras[pm.extra] : ParaExtra{};
    const List* in = x.list ? c_.FindList(x.list) : nullptr;
    const bool heading = in && in->outline;
    xmlNodePtr p = Add(ListParent(parent, x), kText, heading ? "h" : "p");
    if (heading) {
      Set(p, kText, "outline-level", std::to_string(std::clamp(x.level, 1, 10)));
      if (x.restart >= 0) {
        Set(p, kText, "restart-numbering", "true");
        Set(p, kText, "start-value", std::to_string(x.restart));
      }
    }
    auto own = pm.align ? paraAuto_.find({s_.names[pm.para], pm.align - 1}) : paraAuto_.end();
    if (!x.fileStyle.empty() && x.fileParent == s_.names[pm.para] && x.fileAlign == pm.align && fileParas_.count(x.fileStyle))
      Set(p, kText, "style-name", x.fileStyle);
    else
      Set(p, kText, "style-name", own != paraAuto_.end() ? own->second : EncodeName(s_.names[pm.para]));
    if (pm.fmt) Set(p, kKz, "mark-format", FormatRef(pm.fmt));
    if (pm.rev != kNoRev) {
      Set(p, kKz, "mark-rev", std::to_string(pm.rev));
      MarkRevision(p, pm);
    }
    Inline(id, st, a, mark, p, true);
    // A bookmark or shape at the paragraph's end.
    Anchors(id, mark, p);
  }

  std::string FormatRef(std::uint32_t fmt) {
    auto it = auto_.find(fmt);
    if (it != auto_.end()) return it->second;
    return EncodeName(s_.formats[fmt].charStyle);
  }

  // Bookmarks that start or end here, shapes anchored here.
  void Anchors(std::uint32_t id, long pos, xmlNodePtr p) {
    for (const Bookmark& b : s_.bookmarks) {
      if (b.story != id) continue;
      if (b.start == pos && b.end == pos) {
        Set(Add(p, kText, "bookmark"), kText, "name", b.name);
      } else {
        if (b.end == pos) Set(Add(p, kText, "bookmark-end"), kText, "name", b.name);
        if (b.start == pos) Set(Add(p, kText, "bookmark-start"), kText, "name", b.name);
      }
    }
    for (const Shape& sh : s_.shapes)
      if (sh.anchorStory == id && sh.anchor == pos) FloatingShape(sh, p);
  }

  void FloatingShape(const Shape& sh, xmlNodePtr p) {
    xmlNodePtr frame = Add(p, kDraw, "frame");
    Set(frame, kDraw, "name", sh.name);
    Set(frame, kText, "anchor-type", "paragraph");
    Set(frame, kSvg, "x", Num(sh.left) + "pt");
    Set(frame, kSvg, "y", Num(sh.top) + "pt");
    Set(frame, kSvg, "width", Num(sh.width) + "pt");
    Set(frame, kSvg, "height", Num(sh.height) + "pt");
    Set(frame, kKz, "wrap", std::to_string(sh.wrapType));
    Set(frame, kKz, "visible", sh.visible ? "true" : "false");
    if (sh.textStory && s_.stories.count(sh.textStory)) {
      xmlNodePtr box = Add(frame, kDraw, "text-box");
      WriteStory(sh.textStory, box);
    } else {
      Image(sh.picture, frame);
    }
  }

  void Image(const Picture& pic, xmlNodePtr frame) {
    xmlNodePtr img = Add(frame, kDraw, "image");
    if (!pic.source.empty()) Set(img, kKz, "source", pic.source);
    if (pic.data.empty()) {
      Set(img, kXlink, "href", pic.source);
      Set(img, kXlink, "type", "simple");
      return;
    }
    xmlNodePtr bin = Add(img, kOffice, "binary-data");
    xmlNodeAddContent(bin, X(Base64(pic.data)));
  }

  // The text of [a, b) of a paragraph into p: spans by format, the special positions, revisions.
  void Inline(std::uint32_t id, const Story& st, long a, long b, xmlNodePtr p, bool anchors) {
    bool prevSpace = true;  // a space at the paragraph's start is written as text:s
    for (long i = a; i < b;) {
      if (anchors) Anchors(id, i, p);
      const Element& e = st.text[i];
      if (e.rev == kDeleted) {
        long j = i;
        while (j < b && st.text[j].rev == kDeleted && st.text[j].revInfo == e.revInfo) ++j;
        const std::string cid = NewChangeId();
        xmlNodePtr region = Add(tracked_, kText, "changed-region");
        Set(region, kText, "id", cid);
        xmlNodePtr del = Add(region, kText, "deletion");
        ChangeInfo(del, e.revInfo);
        xmlNodePtr dp = Add(del, kText, "p");
        Inline(id, DeletedCopy(st, i, j), 0, j - i, dp, false);
        Set(Add(p, kText, "change"), kText, "change-id", cid);
        i = j;
        prevSpace = false;
        continue;
      }
      if (e.rev == kInserted && !inInsertion_) {
        long j = i;
        while (j < b && st.text[j].rev == kInserted && st.text[j].revInfo == e.revInfo) ++j;
        const std::string cid = NewChangeId();
        xmlNodePtr region = Add(tracked_, kText, "changed-region");
        Set(region, kText, "id", cid);
        ChangeInfo(Add(region, kText, "insertion"), e.revInfo);
        Set(Add(p, kText, "change-start"), kText, "change-id", cid);
        inInsertion_ = true;
        Inline(id, st, i, j, p, anchors && false);
        inInsertion_ = false;
        Set(Add(p, kText, "change-end"), kText, "change-id", cid);
        i = j;
        prevSpace = false;
        continue;
      }
      // A run of plain characters of one format.
      xmlNodePtr target = p;
      if (e.fmt) {
        target = Add(p, kText, "span");
        Set(target, kText, "style-name", FormatRef(e.fmt));
      }
      long j = i;
      std::string run;
      auto flush = [&] {
        if (!run.empty()) xmlNodeAddContent(target, X(office::XmlSafeText(run)));
        run.clear();
      };
      while (j < b && st.text[j].fmt == e.fmt && st.text[j].rev == e.rev) {
        if (j > i && anchors && HasAnchor(id, j)) break;
        const Element& x = st.text[j];
        if (x.c == ' ') {
          if (prevSpace) {
            long k = j;
            while (k < b && st.text[k].c == ' ' && st.text[k].fmt == e.fmt && st.text[k].rev == e.rev) ++k;
            flush();
            xmlNodePtr sp = Add(target, kText, "s");
            if (k - j > 1) Set(sp, kText, "c", std::to_string(k - j));
            j = k;
            prevSpace = true;
            continue;
          }
          run += ' ';
          prevSpace = true;
        } else if (x.c == '\t') {
          flush();
          Add(target, kText, "tab");
          prevSpace = false;
        } else if (x.c == kLineBreak) {
          flush();
          Add(target, kText, "line-break");
          prevSpace = true;
        } else if (x.c == kPageBreak) {
          flush();
          Add(target, kKz, "page-break");
        } else if (x.c == kSectionBreak) {
          flush();
          Add(target, kKz, "section-break");
        } else if (x.c == kField) {
          flush();
          FieldElement(x, target);
          prevSpace = false;
        } else if (x.c == kPicture) {
          flush();
          InlinePicture(x, target);
          prevSpace = false;
        } else if (x.c == kNoteRef) {
          flush();
          NoteElement(x, target);
          prevSpace = false;
        } else if (x.c < 32 || (x.c >= 0xD800 && x.c < 0xE000) || x.c == 0xFFFE || x.c == 0xFFFF || x.c > 0xF0000) {
          flush();
          Set(Add(target, kKz, "char"), kKz, "code", std::to_string(x.c));
          prevSpace = false;
        } else {
          win::AppendUtf8(run, x.c);
          prevSpace = false;
        }
        ++j;
      }
      flush();
      i = j;
    }
  }

  // An id for a changed region that the file's regions do not have.
  std::string NewChangeId() {
    std::string id;
    do id = "ct" + std::to_string(++changes_);
    while (changeIds_.count(id));
    return id;
  }

  bool HasAnchor(std::uint32_t id, long pos) const {
    for (const Bookmark& b : s_.bookmarks)
      if (b.story == id && (b.start == pos || b.end == pos)) return true;
    for (const Shape& sh : s_.shapes)
      if (sh.anchorStory == id && sh.anchor == pos) return true;
    return false;
  }

  // A story holding the deleted stretch with its revision marks taken off.
  const Story& DeletedCopy(const Story& st, long a, long b) {
    scratch_.emplace_back();
    Story& s = scratch_.back();
    s.text.assign(st.text.begin() + a, st.text.begin() + b);
    for (Element& e : s.text) e.rev = kNoRev;
    return s;
  }

  // Who made a change and when; a revision the model knows neither of (read from a paragraph end
  // of an older file) says so.
  void ChangeInfo(xmlNodePtr change, std::uint16_t which) {
    const RevisionInfo* r = c_.RevisionOf(which);
    xmlNodePtr info = Add(change, kOffice, "change-info");
    xmlNodeAddContent(Add(info, kDc, "creator"), X(office::XmlSafeText(r ? r->author : std::string("Unknown Author"))));
    xmlNodeAddContent(Add(info, kDc, "date"), X(office::XmlSafeText(r && !r->date.empty() ? r->date : std::string("1970-01-01T00:00:00"))));
  }

  void MarkRevision(xmlNodePtr n, const Element& e) {
    if (const RevisionInfo* r = c_.RevisionOf(e.revInfo)) {
      Set(n, kKz, "rev-author", r->author);
      Set(n, kKz, "rev-date", r->date);
    }
  }

  void FieldElement(const Element& x, xmlNodePtr target) {
    auto it = s_.fields.find(x.obj);
    if (it == s_.fields.end()) return;
    const Field& f = it->second;
    // the file's own element while it stands for what the field is
    if (!f.xml.empty() && f.code == f.xmlCode && f.result == f.xmlResult) {
      xmlNodePtr kept = nullptr;
      if (xmlParseInNodeContext(target, f.xml.data(), static_cast<int>(f.xml.size()), XML_PARSE_NONET, &kept) == XML_ERR_OK &&
          kept) {
        xmlAddChildList(target, kept);
        return;
      }
      if (kept) xmlFreeNodeList(kept);
    }
    std::string kind = FieldKeyword(f.code);
    xmlNodePtr e;
    if (kind == "DOCVARIABLE") {
      e = Add(target, kText, "user-field-get");
      Set(e, kText, "name", FieldArgument(f.code));
    } else if (kind == "DATE") {
      e = Add(target, kText, "date");
    } else {
      e = Add(target, kText, "text-input");
      Set(e, kText, "description", kind);
    }
    Set(e, kKz, "code", f.code);
    xmlNodeAddContent(e, X(office::XmlSafeText(f.result)));
  }

  void InlinePicture(const Element& x, xmlNodePtr target) {
    auto it = s_.pictures.find(x.obj);
    if (it == s_.pictures.end()) return;
    xmlNodePtr frame = Add(target, kDraw, "frame");
    Set(frame, kText, "anchor-type", "as-char");
    Set(frame, kSvg, "width", Num(it->second.width) + "pt");
    Set(frame, kSvg, "height", Num(it->second.height) + "pt");
    Image(it->second, frame);
  }

  void NoteElement(const Element& x, xmlNodePtr target) {
    auto it = s_.notes.find(x.obj);
    if (it == s_.notes.end() || !s_.stories.count(it->second.story)) return;
    const Note& n = it->second;
    if (n.type == kComments) {
      xmlNodePtr a = Add(target, kOffice, "annotation");
      xmlNodeAddContent(Add(a, kDc, "creator"), X(office::XmlSafeText(n.author)));
      WriteStory(n.story, a);
      return;
    }
    xmlNodePtr note = Add(target, kText, "note");
    Set(note, kText, "note-class", n.type == kEndnotes ? "endnote" : "footnote");
    int& counter = n.type == kEndnotes ? endnotes_ : footnotes_;
    xmlNodeAddContent(Add(note, kText, "note-citation"), X(std::to_string(++counter)));
    WriteStory(n.story, Add(note, kText, "note-body"));
  }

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
  OpenList open_;
  std::map<std::uint32_t, int> parts_;       // text:list elements written per list
  std::set<std::string> usedLists_;          // list styles of the lists written
  xmlNsPtr xmlNs_ = nullptr;
  std::deque<Story> scratch_;
  int tables_ = 0, changes_ = 0, endnotes_ = 0, footnotes_ = 0;
  bool inInsertion_ = false;
};

}  // namespace

void WriteDocument(const Content& content, office::DocumentFile& file) {
  Writer(content, file).Run();
}

std::string SaveFlatOdf(const Content& content) {
  auto file = office::DocumentFile::New(office::DocumentKind::Text);
  // no creation time: the same content always gives the same text
  file->meta().SetBuiltIn(office::builtin::TimeCreated, com::Variant());
  WriteDocument(content, *file);
  return file->Serialize();
}

}  // namespace office::word
