// PageSetup of a section or of the whole document: the page's size, orientation and margins, where
// the section starts, which pages take their own header and footer, and the page fields they show.
#include <algorithm>
#include <cctype>
#include <functional>
#include <type_traits>

#include "internal.h"

namespace office::word {

namespace {

// The PageSetup members kept in points, with the range Word takes for each.
struct Measure {
  // Ties a PageSetup property name to a Section field through a pointer to member, with its
  // inclusive range in points.
  const char* name;
  double Section::*member;
  double least, most;
};
constexpr double kMostPoints = 1584;  // 22 inches
// Page widths and heights must be at least 1 point, while margins and header or footer distances
// may be 0.
const Measure kMeasures[] = {
    {"PageWidth", &Section::pageWidth, 1, kMostPoints},       {"PageHeight", &Section::pageHeight, 1, kMostPoints},
    {"TopMargin", &Section::topMargin, 0, kMostPoints},       {"BottomMargin", &Section::bottomMargin, 0, kMostPoints},
    {"LeftMargin", &Section::leftMargin, 0, kMostPoints},     {"RightMargin", &Section::rightMargin, 0, kMostPoints},
    {"HeaderDistance", &Section::headerDistance, 0, kMostPoints}, {"FooterDistance", &Section::footerDistance, 0, kMostPoints},
};

// A member of the sections of a PageSetup (section -1: all of them): its value, wdUndefined when
// they differ; set on each, as one undo record.
template <typename T>
void SectionsMember(WordObject& o, Content* c, int section, const char* name, T Section::*member,
                    const std::function<T(const Section&, const com::Variant&)>& value,
                    const std::function<void(Section&, T)>& set = {}) {
  // Turns the section argument into an inclusive index range: -1 gives 0 to n - 1, and section 2
  // gives 2 to 2. A section at or past the count raises as deleted.
  auto range = [c, section] {
    const int n = static_cast<int>(c->state().sections.size());
    if (section >= n) Raise(err::NotAvailable, "The object has been deleted.");
    return section < 0 ? std::make_pair(0, n - 1) : std::make_pair(section, section);
  };
  o.Prop(name,
         [c, range, member](com::Args&) {
           const auto [first, last] = range();
           const auto& secs = c->state().sections;
           // The first section's value is compared with the rest, and any difference reads as
           // wdUndefined. Doubles come back as Double and every other type as Long.
           const T v = secs[static_cast<std::size_t>(first)].*member;
           for (int k = first + 1; k <= last; ++k)
             if (secs[static_cast<std::size_t>(k)].*member != v) return com::Variant::Long(kUndefined);
           if constexpr (std::is_same_v<T, double>) return com::Variant(v);
           else return com::Variant::Long(v);
         },
         [c, range, member, value, set](com::Args&, const com::Variant& v) {
           const auto [first, last] = range();
           // value runs for each section, so each check sees that section. Sections already at the
           // new value are skipped, and Touch runs only before a section that actually changes.
           for (int k = first; k <= last; ++k) {
             const Section& now = c->state().sections[static_cast<std::size_t>(k)];
             const T to = value(now, v);
             if (now.*member == to) continue;
             c->Touch();
             Section& sec = c->state().sections[static_cast<std::size_t>(k)];
             // When given, set replaces the plain assignment, so a member can also change other
             // fields, as Orientation does.
             if (set) set(sec, to);
             else sec.*member = to;
           }
         });
}

}  // namespace

com::Object NewPageSetup(const std::shared_ptr<DocContext>& ctx, int section) {
  auto o = std::make_shared<WordObject>("PageSetup", ctx);
  Content* c = ctx->content.get();
  auto firstSection = [c, section] {
    if (section >= static_cast<int>(c->state().sections.size())) Raise(err::NotAvailable, "The object has been deleted.");
    // -1 maps to section 0, the one the whole-document getters compare the others with.
    return section < 0 ? 0 : section;
  };
  // Long: -1 True, 0 False; the whole document's setting reads wdUndefined when sections differ.
  o->Prop("DifferentFirstPageHeaderFooter",
          [c, section, firstSection](com::Args&) {
            const auto& secs = c->state().sections;
            const bool v = secs[static_cast<std::size_t>(firstSection())].differentFirstPage;
            // For the whole document, every section is compared with the first one. A difference
            // reads wdUndefined; otherwise the result is -1 for True and 0 for False.
            if (section < 0)
              for (const Section& s : secs)
                if (s.differentFirstPage != v) return com::Variant::Long(kUndefined);
            return com::Variant::Long(v ? -1 : 0);
          },
          [c, section, firstSection](com::Args&, const com::Variant& v) {
            const bool on = v.ToBool();
            const int first = firstSection();
            const int last = section < 0 ? static_cast<int>(c->state().sections.size()) - 1 : first;
            // Each section in scope is set through SetHeaderFooterInUse rather than by writing
            // differentFirstPage directly.
            for (int k = section < 0 ? 0 : first; k <= last; ++k) SetHeaderFooterInUse(*c, k, kFirstPageHeader, on);
          });
  o->Prop("OddAndEvenPagesHeaderFooter",
          [c, firstSection](com::Args&) {
            // Reads and sets only the first section in scope, even for the whole document.
            return com::Variant::Long(c->state().sections[static_cast<std::size_t>(firstSection())].oddAndEvenPages ? -1 : 0);
          },
          [c, firstSection](com::Args&, const com::Variant& v) {
            SetHeaderFooterInUse(*c, firstSection(), kEvenPagesHeader, v.ToBool());
          });
  for (const Measure& m : kMeasures)
    SectionsMember<double>(*o, c, section, m.name, m.member, [m](const Section&, const com::Variant& v) {
      const double pt = v.ToDouble();
      // The negated test also rejects NaN. For example, a TopMargin of 0 passes, while a PageWidth
      // of 0 or 1585 raises.
      if (!(pt >= m.least && pt <= m.most)) Raise(err::BadParameter);
      return pt;
    });
  // a new orientation turns the page: its width and height change places
  SectionsMember<int>(
      *o, c, section, "Orientation", &Section::orientation,
      [](const Section&, const com::Variant& v) {
        const int to = static_cast<int>(v.ToLong());
        // Only portrait and landscape are accepted.
        if (to != wdOrientPortrait && to != wdOrientLandscape) Raise(err::BadParameter);
        return to;
      },
      [](Section& sec, int to) {
        sec.orientation = to;
        // The swap runs only on sections whose orientation actually changes, so setting landscape
        // twice does not turn the page back.
        std::swap(sec.pageWidth, sec.pageHeight);
      });
  SectionsMember<int>(*o, c, section, "SectionStart", &Section::start, [](const Section&, const com::Variant& v) {
    const int to = static_cast<int>(v.ToLong());
    // The start must lie between wdSectionContinuous and wdSectionOddPage, inclusive.
    if (to < wdSectionContinuous || to > wdSectionOddPage) Raise(err::BadParameter);
    return to;
  });
  return com::Object(o);
}

}  // namespace office::word
