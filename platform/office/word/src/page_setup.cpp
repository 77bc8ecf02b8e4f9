// PageSetup of a section or of the whole document: which pages take their own header and footer,
// and the page fields they show.
#include <cctype>

#include "internal.h"

namespace office::word {

int PageFieldKind(const State& s, const Element& e) {
  if (e.c != kField) return 0;
  auto it = s.fields.find(e.obj);
  if (it == s.fields.end()) return 0;
  const std::string& code = it->second.code;
  const std::size_t a = code.find_first_not_of(" \t");
  if (a == std::string::npos) return 0;
  std::string word = code.substr(a, code.find_first_of(" \t", a) - a);
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return word == "PAGE" ? 1 : word == "NUMPAGES" ? 2 : 0;
}

bool HeaderFooterInUse(const Section& s, int storyType) {
  switch (storyType) {
    case kFirstPageHeader:
    case kFirstPageFooter: return s.differentFirstPage;
    case kEvenPagesHeader:
    case kEvenPagesFooter: return s.oddAndEvenPages;
    default: return true;
  }
}

int PageHeaderFooterType(const Section& s, bool header, bool firstOfSection, int pageNumber) {
  if (firstOfSection && s.differentFirstPage) return header ? kFirstPageHeader : kFirstPageFooter;
  if (pageNumber % 2 == 0 && s.oddAndEvenPages) return header ? kEvenPagesHeader : kEvenPagesFooter;
  return header ? kPrimaryHeader : kPrimaryFooter;
}

void SetHeaderFooterInUse(Content& c, int section, int storyType, bool on) {
  auto& secs = c.state().sections;
  if (section < 0 || section >= static_cast<int>(secs.size()) || HeaderFooterInUse(secs[section], storyType) == on) return;
  c.Touch();
  const bool first = storyType == kFirstPageHeader || storyType == kFirstPageFooter;
  // odd and even pages are the whole document's setting, as Word keeps it
  for (std::size_t k = 0; k < c.state().sections.size(); ++k) {
    Section& s = c.state().sections[k];
    if (first && static_cast<int>(k) == section) s.differentFirstPage = on;
    if (!first) s.oddAndEvenPages = on;
  }
  if (on) AddUsedHeadersFooters(c);
}

void AddUsedHeadersFooters(Content& c) {
  for (std::size_t k = 0; k < c.state().sections.size(); ++k)
    for (int type : {kFirstPageHeader, kFirstPageFooter, kEvenPagesHeader, kEvenPagesFooter})
      if (HeaderFooterInUse(c.state().sections[k], type)) HeaderFooterStory(c, static_cast<int>(k), type, true);
}

com::Object NewPageSetup(const std::shared_ptr<DocContext>& ctx, int section) {
  auto o = std::make_shared<WordObject>("PageSetup", ctx);
  Content* c = ctx->content.get();
  auto firstSection = [c, section] {
    if (section >= static_cast<int>(c->state().sections.size())) Raise(err::NotAvailable, "The object has been deleted.");
    return section < 0 ? 0 : section;
  };
  // Long: -1 True, 0 False; the whole document's setting reads wdUndefined when sections differ.
  o->Prop("DifferentFirstPageHeaderFooter",
          [c, section, firstSection](com::Args&) {
            const auto& secs = c->state().sections;
            const bool v = secs[static_cast<std::size_t>(firstSection())].differentFirstPage;
            if (section < 0)
              for (const Section& s : secs)
                if (s.differentFirstPage != v) return com::Variant::Long(kUndefined);
            return com::Variant::Long(v ? -1 : 0);
          },
          [c, section, firstSection](com::Args&, const com::Variant& v) {
            const bool on = v.ToBool();
            const int first = firstSection();
            const int last = section < 0 ? static_cast<int>(c->state().sections.size()) - 1 : first;
            for (int k = section < 0 ? 0 : first; k <= last; ++k) SetHeaderFooterInUse(*c, k, kFirstPageHeader, on);
          });
  o->Prop("OddAndEvenPagesHeaderFooter",
          [c, firstSection](com::Args&) {
            return com::Variant::Long(c->state().sections[static_cast<std::size_t>(firstSection())].oddAndEvenPages ? -1 : 0);
          },
          [c, firstSection](com::Args&, const com::Variant& v) {
            SetHeaderFooterInUse(*c, firstSection(), kEvenPagesHeader, v.ToBool());
          });
  return com::Object(o);
}

}  // namespace office::word
