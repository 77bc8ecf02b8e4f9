// The Word members of a host's Document.
#include <utility>

#include "internal.h"
#include "odf_names.h"

namespace office::word {

// Adds the Word document members to a host Document dispatch object, each one a lambda over the
// shared DocContext and its Content. Collection properties build a new collection on every read
// and, when given an index, pass it to that collection's Item. Content, Range and the unit
// properties work on the main story. Revision switches and protection change Content state
// directly and mark it changed, while AcceptAllRevisions and RejectAllRevisions run inside a
// Content::Edit scope. Undo, Redo and UndoClear pass straight through to Content.
void AddDocumentMembers(com::DispatchBase& doc, const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  // The handler runs while a Content::Edit on c is alive, from before fn starts until it returns
  // or throws.
  auto edit = [c](com::DispatchBase::MethodFn fn) {
    return [c, fn](com::Args& a) {
      Content::Edit e(*c);
      return fn(a);
    };
  };
  // A collection property: with an index, the item (Styles("Normal"), Tables(1)), as through the
  // collection's default member.
  auto indexed = [](com::DispatchBase::MethodFn fn) {
    // The whole collection is built even when only one item is asked for.
    return [fn](com::Args& a) -> com::Variant {
      com::Variant all = fn(a);
      if (a.IsMissing(0)) return all;
      return com::Invoke(all.ToObject(), "Item", com::DISPATCH_METHOD, {com::Arg(a[0])});
    };
  };
  // Covers the full main story from 0 to its length, including the last element, unlike the story
  // ranges that stop one short.
  auto whole = [ctx, c] { return MakeRange(ctx, kMainStory, 0, c->Length(kMainStory)); };
  doc.AddProperty("Content", [whole](com::Args&) { return com::Variant(com::Object(whole())); });
  doc.AddMethod("Range", [ctx, c](com::Args& a) {
    long len = c->Length(kMainStory);
    long s = a.IsMissing(0) ? 0 : a.Long(0);
    long e = a.IsMissing(1) ? len : a.Long(1);
    // Both ends must lie between 0 and the length; reversed ends are swapped, e.g. Range(20, 5)
    // gives 5 to 20.
    if (s < 0 || e < 0 || s > len || e > len) Raise(err::BadParameter);
    if (e < s) std::swap(s, e);
    return com::Variant(NewRange(ctx, kMainStory, s, e));
  }, {"Optional Start", "Optional End"});
  for (const char* unit : {"Paragraphs", "Characters", "Words", "Sentences", "ListParagraphs"}) {
    std::string name = unit;
    // Each unit property reads the property of the same name on a fresh whole-document range.
    doc.AddProperty(name, [whole, name](com::Args&) { return com::Object(whole()).Get(name); });
  }
  doc.AddProperty("Tables", indexed([ctx, c](com::Args&) {
    return com::Variant(TablesIn(ctx, kMainStory, 0, c->Length(kMainStory)));
  }), {}, {}, {"Optional Index"});
  doc.AddProperty("Lists", indexed([ctx](com::Args&) { return com::Variant(ListsCollection(ctx)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Styles", indexed([ctx](com::Args&) { return com::Variant(StylesCollection(ctx)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Fields", indexed([ctx, c](com::Args&) {
    return com::Variant(FieldsIn(ctx, kMainStory, 0, c->Length(kMainStory)));
  }), {}, {}, {"Optional Index"});
  doc.AddProperty("Variables", indexed([ctx](com::Args&) { return com::Variant(VariablesCollection(ctx)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Bookmarks", indexed([ctx](com::Args&) { return com::Variant(BookmarksCollection(ctx)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Endnotes", indexed([ctx](com::Args&) { return com::Variant(NotesCollection(ctx, kEndnotes)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Footnotes", indexed([ctx](com::Args&) { return com::Variant(NotesCollection(ctx, kFootnotes)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Comments", indexed([ctx](com::Args&) { return com::Variant(NotesCollection(ctx, kComments)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Shapes", indexed([ctx](com::Args&) { return com::Variant(ShapesCollection(ctx)); }), {}, {}, {"Optional Index"});
  // Passes the document flag, so AddPicture without a Range uses the selection or the start of the
  // story.
  doc.AddProperty("InlineShapes", indexed([ctx, c](com::Args&) {
    return com::Variant(InlineShapesIn(ctx, kMainStory, 0, c->Length(kMainStory), true));
  }), {}, {}, {"Optional Index"});
  doc.AddProperty("Sections", indexed([ctx](com::Args&) { return com::Variant(SectionsCollection(ctx)); }), {}, {}, {"Optional Index"});
  doc.AddProperty("Revisions", indexed([ctx](com::Args&) { return com::Variant(RevisionsCollection(ctx)); }), {}, {}, {"Optional Index"});
  // Returns the first story of the given type in map order, covering all but its last element; a
  // type with no story raises NoSuchMember.
  doc.AddMethod("StoryRanges", [ctx, c](com::Args& a) -> com::Variant {
    int type = a.Long(0);
    for (const auto& [id, st] : std::as_const(*c).state().stories)
      if (st.type == type) return NewRange(ctx, id, 0, std::max(0L, c->Length(id) - 1));
    Raise(err::NoSuchMember);
  }, {"Index As Long"});

  // Revision switches: not undoable; each marks the document changed.
  struct Switch {
    const char* name;
    bool State::*m;
  };
  for (Switch s : {Switch{"TrackRevisions", &State::trackRevisions}, Switch{"ShowRevisions", &State::showRevisions},
                   Switch{"PrintRevisions", &State::printRevisions}}) {
    auto m = s.m;
    // Only TrackRevisions is guarded: turning it off is refused while protection allows only
    // revisions.
    bool track = m == &State::trackRevisions;
    doc.AddProperty(s.name, [c, m](com::Args&) { return Bool(c->state().*m); },
                    [c, m, track](com::Args&, const com::Variant& v) {
                      bool b = v.ToBool();
                      if (track && !b && c->state().protection == kAllowOnlyRevisions)
                        Raise(err::NotAvailable, "This method or property is not available because the document is protected.");
                      // An unchanged value returns before the document is marked changed.
                      if (c->state().*m == b) return;
                      c->state().*m = b;
                      c->MarkChanged();
                    });
  }
  doc.AddMethod("AcceptAllRevisions", edit([ctx](com::Args&) -> com::Variant {
    // Goes through the collection, so AcceptAll's protection check applies here too.
    RevisionsCollection(ctx).Call("AcceptAll");
    return {};
  }));
  doc.AddMethod("RejectAllRevisions", edit([ctx](com::Args&) -> com::Variant {
    RevisionsCollection(ctx).Call("RejectAll");
    return {};
  }));

  doc.AddProperty("PageSetup", [ctx](com::Args&) { return com::Variant(NewPageSetup(ctx, -1)); });
  doc.AddProperty("ProtectionType", [c](com::Args&) { return com::Variant::Long(c->state().protection); });
  doc.AddMethod("Protect", [c](com::Args& a) -> com::Variant {
    int type = a.Long(0);
    // The type must be 0 to 3, and a document that is already protected can't be protected again.
    if (type < 0 || type > 3) Raise(err::BadParameter);
    if (c->state().protection != kNoProtection)
      Raise(err::NotAvailable, "This method or property is not available because the document is already protected.");
    c->state().protection = type;
    std::string pw = a.String(2);
    // With no password nothing is stored, and Unprotect then skips the password check.
    c->state().password = pw.empty() ? std::string() : odfnames::PasswordKey(pw);
    // Revisions-only protection also turns tracking on.
    if (type == kAllowOnlyRevisions) c->state().trackRevisions = true;
    c->MarkChanged();
    return {};
  }, {"Type As Long", "Optional NoReset", "Optional Password", "Optional UseIRM", "Optional EnforceStyleLock"});
  doc.AddMethod("Unprotect", [c](com::Args& a) -> com::Variant {
    if (c->state().protection == kNoProtection)
      Raise(err::NotAvailable, "This method or property is not available because the document is not protected.");
    if (!c->state().password.empty() && !odfnames::PasswordMatches(c->state().password, a.String(0)))
      Raise(err::BadPassword, "The password is incorrect.");
    c->state().protection = kNoProtection;
    c->state().password.clear();
    c->MarkChanged();
    return {};
  }, {"Optional Password"});
  doc.AddMethod("Undo", [c](com::Args& a) {
    // Times defaults to 1, and the result is Content::Undo's return value as a Boolean.
    long times = a.IsMissing(0) ? 1 : a.Long(0);
    return Bool(c->Undo(static_cast<int>(times)));
  }, {"Optional Times"});
  doc.AddMethod("Redo", [c](com::Args& a) {
    long times = a.IsMissing(0) ? 1 : a.Long(0);
    return Bool(c->Redo(static_cast<int>(times)));
  }, {"Optional Times"});
  doc.AddMethod("UndoClear", [c](com::Args&) -> com::Variant {
    c->UndoClear();
    return {};
  });
}

}  // namespace office::word
