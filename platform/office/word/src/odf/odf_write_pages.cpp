// Writing a flat ODF text document: the settings; each section's master page and page layout.
#include "odf_write.h"

namespace office::word {

xmlNodePtr Writer::Settings() {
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
void Writer::MasterPages() {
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
      // page shows another of its kind that the file had (which other programs show only beside
      // it): a page with footers alone gets no empty headers for its first page
      const bool header = type == kPrimaryHeader || type == kEvenPagesHeader || type == kFirstPageHeader;
      auto added = [&](int other) {
        auto o = shown.find(other);
        if (o == shown.end() || !s_.stories.count(o->second)) return true;
        return c_.kept && c_.kept->addedStories.count(o->second) && IsEmptyStory(o->second, other);
      };
      static const int kHeaders[] = {kPrimaryHeader, kEvenPagesHeader, kFirstPageHeader};
      static const int kFooters[] = {kPrimaryFooter, kEvenPagesFooter, kFirstPageFooter};
      bool others = false;
      for (int other : header ? kHeaders : kFooters)
        if (other != type && HeaderFooterInUse(sec, other) && !added(other)) others = true;
      if (!e && !others && story && added(type)) continue;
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
    // the page layout: the header's and footer's room in it as the page shows them
    auto shows = [&](bool header) {
      for (xmlNodePtr c = page->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->ns && xmlStrEqual(c->ns->href, X(kStyle)) &&
            std::string_view(reinterpret_cast<const char*>(c->name)).rfind(header ? "header" : "footer", 0) == 0 &&
            AttrOr(c, kStyle, "display", "true") != "false")
          return true;
      return false;
    };
    const bool header = shows(true), footer = shows(false);
    xmlNodePtr layout = FindPageLayout(f_, AttrOr(page, kStyle, "page-layout-name"));
    Section given = sec;
    if (layout) ReadPageLayout(layout, given);
    // a layout gives a header or footer room by its properties (LibreOffice writes an empty
    // <style:header-style/> for a page without one)
    auto room = [&](const char* style) {
      xmlNodePtr e = ChildElement(layout, kStyle, style);
      return e && ChildElement(e, kStyle, "header-footer-properties") != nullptr;
    };
    if (!layout || !SamePage(given, sec) || room("header-style") != header || room("footer-style") != footer) {
      const std::string name = k == 0 ? std::string("Kz_Page") : "Kz_Page_" + std::to_string(k + 1);
      PageLayout(autos, name, sec, layout, header, footer);
      Set(page, kStyle, "page-layout-name", name);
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

xmlNodePtr Writer::ChildElement(xmlNodePtr parent, const char* uri, const char* local) {
  for (xmlNodePtr c = parent->children; c; c = c->next)
    if (Is(c, uri, local)) return c;
  return nullptr;
}

// A header or footer story as the reader makes one: one empty paragraph of its style.
bool Writer::IsEmptyStory(std::uint32_t id, int type) const {
  const Story* st = c_.findStory(id);
  if (!st || st->text.size() != 1) return false;
  const Element& e = st->text[0];
  const bool header = type == kPrimaryHeader || type == kEvenPagesHeader || type == kFirstPageHeader;
  return !e.fmt && !e.extra && !e.align && s_.names[e.para] == (header ? "Header" : "Footer");
}

// A section's page size, orientation and margins (in inches where they are whole halves); the
// header and footer distances in our namespace where they are not the usual half inch. A copy of
// the file's layout keeps what else it gives.
void Writer::PageLayout(xmlNodePtr autos, const std::string& name, const Section& sec, xmlNodePtr base, bool header,
                        bool footer) {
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
  // with a header, the page's margin is the header's distance and the header's least height
  // reaches down to the body's top (so the body moves down only where the header is taller)
  Set(props, kFo, "margin-top", length(header ? sec.headerDistance : sec.topMargin));
  Set(props, kFo, "margin-bottom", length(footer ? sec.footerDistance : sec.bottomMargin));
  for (const char* side : {"header-style", "footer-style"})
    while (xmlNodePtr old = ChildElement(layout, kStyle, side)) {
      xmlUnlinkNode(old);
      xmlFreeNode(old);
    }
  auto room = [&](const char* side, double distance, double margin, double spacing, const char* spacingAttr) {
    xmlNodePtr p = Add(Add(layout, kStyle, side), kStyle, "header-footer-properties");
    Set(p, kFo, "min-height", length(std::max(0.0, margin - distance - spacing)));
    Set(p, kFo, spacingAttr, length(spacing));
  };
  if (header) room("header-style", sec.headerDistance, sec.topMargin, sec.headerSpacing, "margin-bottom");
  if (footer) room("footer-style", sec.footerDistance, sec.bottomMargin, sec.footerSpacing, "margin-top");
  Set(props, kFo, "margin-left", length(sec.leftMargin));
  Set(props, kFo, "margin-right", length(sec.rightMargin));
  if (sec.headerDistance != 36) Set(props, kKz, "header-distance", length(sec.headerDistance));
  else if (xmlAttrPtr a = xmlHasNsProp(props, X("header-distance"), X(kKz))) xmlRemoveProp(a);
  if (sec.footerDistance != 36) Set(props, kKz, "footer-distance", length(sec.footerDistance));
  else if (xmlAttrPtr a = xmlHasNsProp(props, X("footer-distance"), X(kKz))) xmlRemoveProp(a);
}

}  // namespace office::word
