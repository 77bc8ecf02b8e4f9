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

// Each section's master page, before the text names them: the file's where it has one for the
// section (by our marks; in another program's file, the page style the section was read from,
// "Standard" for the first section), else "Kz_Section_<n>". A section with a first page of its own
// takes two: its first page's, followed by the rest's. A page style taken by an earlier section is
// the later one's by a copy of its own.
void Writer::PlanMasterPages() {
  xmlNodePtr masters = f_.GetPart(office::Part::MasterStyles);
  bool marked = false;
  for (xmlNodePtr p = masters->children; p; p = p->next)
    if (Is(p, kStyle, "master-page") && xmlHasNsProp(p, X("section"), X(kKz))) marked = true;
  std::map<std::size_t, xmlNodePtr> indexed;
  std::map<std::string, xmlNodePtr> named;
  for (xmlNodePtr p = masters->children; p;) {
    xmlNodePtr next = p->next;
    if (Is(p, kStyle, "master-page")) {
      const std::string name = AttrOr(p, kStyle, "name");
      const long index = marked ? ToLong(AttrOr(p, kKz, "section"), -1) : -1;
      const bool ours = xmlHasNsProp(p, X("section"), X(kKz)) || xmlHasNsProp(p, X("follows"), X(kKz)) ||
                        name.rfind("Kz_Section_", 0) == 0;
      named[name] = p;
      if (index >= 0 && static_cast<std::size_t>(index) < s_.sections.size() &&
          !indexed.count(static_cast<std::size_t>(index))) {
        indexed[static_cast<std::size_t>(index)] = p;
      } else if (ours && name != "Standard" && !(marked && xmlHasNsProp(p, X("follows"), X(kKz)))) {
        named.erase(name);
        xmlUnlinkNode(p);
        xmlFreeNode(p);
      }
    }
    p = next;
  }
  std::set<xmlNodePtr> taken;
  auto make = [&](const std::string& name) {
    xmlNodePtr page = Add(masters, kStyle, "master-page");
    Set(page, kStyle, "name", name);
    return page;
  };
  auto byName = [&](const std::string& name) -> xmlNodePtr {
    auto it = named.find(name);
    return it != named.end() && !taken.count(it->second) ? it->second : nullptr;
  };
  masters_.assign(s_.sections.size(), {});
  for (std::size_t k = 0; k < s_.sections.size(); ++k) {
    const Section& sec = s_.sections[k];
    const bool chain = sec.firstPage && sec.differentFirstPage;
    MasterPlan& plan = masters_[k];
    plan.head = indexed.count(k) && !taken.count(indexed[k]) ? indexed[k] : nullptr;
    const std::string own = !sec.firstMasterPage.empty() ? sec.firstMasterPage : sec.masterPage;
    if (!plan.head && !marked) plan.head = byName(own.empty() && k == 0 ? std::string("Standard") : own);
    // the page style an earlier section read from the same one shows as this one would: shared
    if (!plan.head && !own.empty())
      for (std::size_t j = 0; j < k && !plan.head; ++j)
        if (masters_[j].name == own && !masters_[j].shared && SameShown(j, k)) {
          plan.head = masters_[j].head;
          plan.shared = true;
          plan.name = own;
        }
    if (plan.shared) continue;
    if (!plan.head)
      plan.head = make(k == 0 && !byName("Standard") && !chain ? std::string("Standard")
                                                               : "Kz_Section_" + std::to_string(k + 1));
    taken.insert(plan.head);
    if (chain) {
      plan.rest = byName(AttrOr(plan.head, kStyle, "next-style-name"));
      if (!plan.rest || plan.rest == plan.head) plan.rest = make("Kz_Section_" + std::to_string(k + 1) + "_Rest");
      taken.insert(plan.rest);
      Set(plan.head, kStyle, "next-style-name", AttrOr(plan.rest, kStyle, "name"));
      Set(plan.rest, kKz, "follows", std::to_string(k));
      if (xmlAttrPtr a = xmlHasNsProp(plan.rest, X("section"), X(kKz))) xmlRemoveProp(a);
    } else if (xmlAttrPtr a = xmlHasNsProp(plan.head, X("next-style-name"), X(kStyle))) {
      xmlRemoveProp(a);
    }
    Set(plan.head, kKz, "section", std::to_string(k));
    if (xmlAttrPtr a = xmlHasNsProp(plan.head, X("follows"), X(kKz))) xmlRemoveProp(a);
    plan.name = AttrOr(plan.head, kStyle, "name");
  }
  // the file's own that no section takes any more
  for (auto& [name, p] : named)
    if (!taken.count(p) && (xmlHasNsProp(p, X("section"), X(kKz)) || xmlHasNsProp(p, X("follows"), X(kKz)))) {
      xmlUnlinkNode(p);
      xmlFreeNode(p);
    }
}

// Whether sections j and k show the same pages: setup, headers and footers.
bool Writer::SameShown(std::size_t j, std::size_t k) const {
  const Section &a = s_.sections[j], &b = s_.sections[k];
  if (!SamePage(a, b) || a.differentFirstPage != b.differentFirstPage || a.oddAndEvenPages != b.oddAndEvenPages ||
      a.firstPage != b.firstPage || a.start != b.start)
    return false;
  for (int type :
       {kPrimaryHeader, kEvenPagesHeader, kFirstPageHeader, kPrimaryFooter, kEvenPagesFooter, kFirstPageFooter}) {
    auto text = [&](std::size_t sec) {
      const auto& shown =
          s_.sections[static_cast<std::size_t>(HeaderFooterSource(s_, static_cast<int>(sec), type))].headersFooters;
      auto it = shown.find(type);
      return it != shown.end() && s_.stories.count(it->second) ? c_.Text(it->second, 0, c_.Length(it->second))
                                                               : std::string();
    };
    if (text(j) != text(k)) return false;
  }
  return true;
}

// Each section's headers and footers and page layout into its master pages (PlanMasterPages): on a
// first page of its own, its first-page header and footer are the first page style's header and
// footer, and the rest's page style has the others.
void Writer::MasterPages() {
  xmlNodePtr masters = f_.GetPart(office::Part::MasterStyles);
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  static const std::vector<std::pair<int, const char*>> kElements = {
      {kPrimaryHeader, "header"}, {kEvenPagesHeader, "header-left"}, {kFirstPageHeader, "header-first"},
      {kPrimaryFooter, "footer"}, {kEvenPagesFooter, "footer-left"}, {kFirstPageFooter, "footer-first"}};
  // a first page style's own header and footer are its section's first page's
  static const std::vector<std::pair<int, const char*>> kFirst = {{kFirstPageHeader, "header"},
                                                                  {kFirstPageFooter, "footer"}};
  static const std::vector<std::pair<int, const char*>> kRest = {{kPrimaryHeader, "header"},
                                                                 {kEvenPagesHeader, "header-left"},
                                                                 {kPrimaryFooter, "footer"},
                                                                 {kEvenPagesFooter, "footer-left"}};
  for (std::size_t k = 0; k < s_.sections.size(); ++k) {
    const Section& sec = s_.sections[k];
    const MasterPlan& plan = masters_[k];
    if (plan.shared) continue;
    if (plan.rest) {
      Sides(plan.head, k, kFirst);
      Section first = sec;
      first.topMargin = sec.firstPage->topMargin;
      first.bottomMargin = sec.firstPage->bottomMargin;
      first.headerDistance = sec.firstPage->headerDistance;
      first.footerDistance = sec.firstPage->footerDistance;
      first.headerSpacing = sec.firstPage->headerSpacing;
      first.footerSpacing = sec.firstPage->footerSpacing;
      Layout(autos, plan.head, first, k, "_First");
      Sides(plan.rest, k, kRest);
      Layout(autos, plan.rest, sec, k, "");
    } else {
      Sides(plan.head, k, kElements);
      Layout(autos, plan.head, sec, k, "");
    }
  }
  // our page layouts that no master page names any more
  std::set<std::string> named;
  for (xmlNodePtr p = masters->children; p; p = p->next)
    if (Is(p, kStyle, "master-page")) named.insert(AttrOr(p, kStyle, "page-layout-name"));
  for (xmlNodePtr l = autos->children; l;) {
    xmlNodePtr next = l->next;
    if (Is(l, kStyle, "page-layout") && AttrOr(l, kStyle, "name").rfind("Kz_Page", 0) == 0 &&
        !named.count(AttrOr(l, kStyle, "name"))) {
      xmlUnlinkNode(l);
      xmlFreeNode(l);
    }
    l = next;
  }
}

// The headers and footers of section k into a master page: each element of `elements` the story
// type it shows; the page's other header and footer elements go.
void Writer::Sides(xmlNodePtr page, std::size_t k, const std::vector<std::pair<int, const char*>>& elements) {
  static const char* const kOrder[] = {"header", "header-left", "header-first",
                                       "footer", "footer-left", "footer-first"};
  for (const char* name : kOrder)
    if (std::none_of(elements.begin(), elements.end(),
                     [&](const auto& e) { return std::string_view(e.second) == name; }))
      if (xmlNodePtr e = ChildElement(page, kStyle, name)) {
        xmlUnlinkNode(e);
        xmlFreeNode(e);
      }
  const Section& sec = s_.sections[k];
  // headers before footers, each in the order ODF gives them
  // a first-page or even-pages story the PageSetup does not use is kept, not shown; a linked one
  // holds what the section shows
  for (const auto& side : elements) {
    const int type = side.first;
    const char* element = side.second;
    const auto& shown =
        s_.sections[static_cast<std::size_t>(HeaderFooterSource(s_, static_cast<int>(k), type))].headersFooters;
    auto it = shown.find(type);
    const bool story = it != shown.end() && s_.stories.count(it->second);
    const bool used = HeaderFooterInUse(sec, type);
    xmlNodePtr e = ChildElement(page, kStyle, element);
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
      return HeaderFooterLeftOut(s_, o->second);
    };
    bool others = false;
    for (const auto& [other, name] : elements)
      if (other != type &&
          (other == kPrimaryHeader || other == kEvenPagesHeader || other == kFirstPageHeader) == header &&
          HeaderFooterInUse(sec, other) && !added(other))
        others = true;
    if (!e && !others && story && added(type)) continue;
    if (e) {
      while (xmlNodePtr c = e->children) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
    } else {
      e = El(kStyle, element);
      xmlNodePtr later = nullptr;
      const auto at = std::find_if(std::begin(kOrder), std::end(kOrder),
                                   [&](const char* n) { return std::string_view(n) == element; });
      for (auto u = at + 1; u < std::end(kOrder) && !later; ++u) later = ChildElement(page, kStyle, *u);
      if (later)
        xmlAddPrevSibling(later, e);
      else
        xmlAddChild(page, e);
    }
    if (!used)
      Set(e, kStyle, "display", "false");
    else if (xmlAttrPtr a = xmlHasNsProp(e, X("display"), X(kStyle)))
      xmlRemoveProp(a);
    if (story)
      WriteStory(it->second, e);
    else
      Set(Add(e, kText, "p"), kText, "style-name", header ? "Header" : "Footer");
  }
}

// A master page's page layout: the file's while it gives the page, else ours ("Kz_Page" and the
// section's number, and `suffix`) with the header's and footer's room as the page shows them.
void Writer::Layout(xmlNodePtr autos, xmlNodePtr page, const Section& sec, std::size_t k, const char* suffix) {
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
    const std::string name = (k == 0 ? std::string("Kz_Page") : "Kz_Page_" + std::to_string(k + 1)) + suffix;
    PageLayout(autos, name, sec, layout, header, footer);
    Set(page, kStyle, "page-layout-name", name);
  }
}

xmlNodePtr Writer::ChildElement(xmlNodePtr parent, const char* uri, const char* local) {
  for (xmlNodePtr c = parent->children; c; c = c->next)
    if (Is(c, uri, local)) return c;
  return nullptr;
}

// A section's page size, orientation and margins (in inches where they are whole halves); the
// header and footer distances in our namespace where they are not the usual half inch. A copy of
// the file's layout keeps what else it gives.
void Writer::PageLayout(xmlNodePtr autos, const std::string& name, const Section& sec, xmlNodePtr base, bool header,
                        bool footer) {
  auto length = [](double pt) { return std::fmod(pt, 36) == 0 ? Num(pt / 72) + "in" : Num(pt) + "pt"; };
  xmlNodePtr layout = base ? xmlDocCopyNode(base, doc_, 1) : El(kStyle, "page-layout");
  for (xmlNodePtr l = autos->children; l; l = l->next)
    if (Is(l, kStyle, "page-layout") && AttrOr(l, kStyle, "name") == name) {
      xmlUnlinkNode(l);
      xmlFreeNode(l);
      break;
    }
  xmlAddChild(autos, layout);
  Set(layout, kStyle, "name", name);
  xmlNodePtr props = OwnChild(layout, kStyle, "page-layout-properties");
  Set(props, kFo, "page-width", length(sec.pageWidth));
  Set(props, kFo, "page-height", length(sec.pageHeight));
  if (sec.orientation == wdOrientLandscape)
    Set(props, kStyle, "print-orientation", "landscape");
  else if (xmlHasNsProp(props, X("print-orientation"), X(kStyle)))
    Set(props, kStyle, "print-orientation", "portrait");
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
  if (sec.headerDistance != 36)
    Set(props, kKz, "header-distance", length(sec.headerDistance));
  else if (xmlAttrPtr a = xmlHasNsProp(props, X("header-distance"), X(kKz)))
    xmlRemoveProp(a);
  if (sec.footerDistance != 36)
    Set(props, kKz, "footer-distance", length(sec.footerDistance));
  else if (xmlAttrPtr a = xmlHasNsProp(props, X("footer-distance"), X(kKz)))
    xmlRemoveProp(a);
}

}  // namespace office::word
