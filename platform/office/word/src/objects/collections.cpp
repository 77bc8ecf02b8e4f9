// Bookmarks, notes and comments, pictures and shapes, revisions, sections.
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <utility>

#include "internal.h"
#include "win/casefold.h"
#include "win/files.h"

namespace office::word {

// --- bookmarks --------------------------------------------------------------------------------
namespace {

// Builds the scriptable Word collections over one shared Content: bookmarks, footnotes, endnotes
// and comments, inline and floating pictures and text boxes, tracked revisions, and sections with
// their headers and footers. Most item objects hold only the Content pointer and a key, such as a
// bookmark name, note or picture id, shape id or section index. They look their data up again on
// every call, so they follow later edits, and a bookmark, note, shape or inline picture that is
// gone raises NotAvailable. Changes go through Content calls such as CheckWritable, Touch, Erase
// and InsertElements rather than writing story text directly.
Bookmark* FindBookmark(Content& c, std::string_view name) {
  for (Bookmark& b : c.state().bookmarks)
    if (win::NamesEqualNoCase(b.name, name)) return &b;
  return nullptr;
}

// Accepts 1 to 40 characters that start with a letter and are otherwise letters, digits or
// underscores; e.g. "Part_2" passes, while "2Part" and "my-mark" fail. Each char is cast to
// unsigned char so bytes above 127 are valid arguments to isalpha and isalnum.
bool ValidBookmarkName(const std::string& n) {
  if (n.empty() || n.size() > 40 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

// Returns a Bookmark object that keeps the name, not a pointer, and finds the bookmark
// case-insensitively on each call. It therefore follows a replacement made by Add and raises
// NotAvailable once Delete has removed the entry.
com::Object BookmarkObject(const std::shared_ptr<DocContext>& ctx, const std::string& name) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("Bookmark", ctx);
  auto get = [c, name]() -> Bookmark& {
    Bookmark* b = FindBookmark(*c, name);
    if (!b) Raise(err::NotAvailable, "The object has been deleted.");
    return *b;
  };
  o->Prop("Name", [get](com::Args&) { return com::Variant(get().name); });
  o->SetDefaultMember("Name");
  o->Prop("Start", [get](com::Args&) { return com::Variant::Long(static_cast<int>(get().start)); });
  o->Prop("End", [get](com::Args&) { return com::Variant::Long(static_cast<int>(get().end)); });
  o->Prop("Empty", [get](com::Args&) { return Bool(get().start == get().end); });
  // Reports the type of the story the bookmark lies in, not the story id.
  o->Prop("StoryType", [c, get](com::Args&) { return com::Variant::Long(c->story(get().story).type); });
  o->Prop("Range", [ctx, get](com::Args&) { return com::Variant(NewRange(ctx, get().story, get().start, get().end)); });
  o->Method("Select", [ctx, get](com::Args&) -> com::Variant {
    // The selection moves only when it is a Range; otherwise Select does nothing.
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(get().story, get().start, get().end);
    return {};
  });
  o->Method("Delete", [c, get](com::Args&) -> com::Variant {
    Bookmark& b = get();
    c->Touch();
    auto& list = c->state().bookmarks;
    // The entry is found by address because get() returned a reference into this same vector;
    // get() has just proved the bookmark exists, so find_if does not come back with end.
    list.erase(std::find_if(list.begin(), list.end(), [&](const Bookmark& x) { return &x == &b; }));
    return {};
  });
  return com::Object(o);
}

}  // namespace

// Count comes from the bookmark vector, Item(i) from BookmarkOrder, and Item(name) from a
// case-insensitive search. The index is used unchecked as a zero-based position in BookmarkOrder.
com::Object BookmarksCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  const Content* view = c;
  auto bms = NewCollection(
      ctx, "Bookmarks",
      IndexedItems{[view] { return static_cast<long>(view->state().bookmarks.size()); },
                   [ctx, view](long i) { return BookmarkObject(ctx, (*view->BookmarkOrder())[static_cast<std::size_t>(i)]); }},
      [ctx, c](const std::string& name) {
        if (!FindBookmark(*c, name)) Raise(err::NoSuchMember);
        // Passes the stored name rather than the caller's, so the object's Name shows the
        // bookmark's own spelling; e.g. Item("INTRO") on a bookmark named "Intro" gives Name
        // "Intro".
        return BookmarkObject(ctx, FindBookmark(*c, name)->name);
      });
  // Exists uses the same case-insensitive match as Item.
  bms->Method("Exists", [c](com::Args& a) { return Bool(FindBookmark(*c, a.String(0)) != nullptr); }, {"Name As String"});
  bms->Method("Add", [ctx, c](com::Args& a) -> com::Variant {
    std::string name = a.String(0);
    // The name is checked before anything changes, so a bad name leaves the document as it was.
    if (!ValidBookmarkName(name)) Raise(5828, "Bad bookmark name.");
    // With no Range argument and no Range selection, s stays default-constructed.
    Span s;
    if (!a.IsMissing(1)) {
      RangeObject* r = AsRange(a[1].ToObject());
      if (!r) Raise(com::err::TypeMismatch);
      s = r->span();
    } else if (auto sel = AsRange(ctx->ActiveSelection())) {
      s = sel->span();
    }
    c->Touch();
    // An existing name in any casing is overwritten in its slot instead of being duplicated; e.g.
    // adding "intro" over "Intro" renames it to "intro" and moves it to the new span.
    if (Bookmark* b = FindBookmark(*c, name)) *b = Bookmark{name, s.story, s.start, s.end};
    else c->state().bookmarks.push_back(Bookmark{name, s.story, s.start, s.end});
    return BookmarkObject(ctx, name);
  }, {"Name As String", "Optional Range"});
  return com::Object(bms);
}

// --- notes and comments -----------------------------------------------------------------------
namespace {

// Notes of a type in the order of their references in the main text.
std::vector<std::uint32_t> NotesOf(const Content& c, int type) {
  // Walks stories in the map's order and each story's elements from left to right, keeping note
  // references whose note exists and has the wanted type.
  std::vector<std::uint32_t> out;
  for (auto& [sid, st] : c.state().stories) {
    // Keeps the main story, stories of type kMainText, and stories whose type is kEvenPagesHeader
    // or above; every other story is skipped.
    if (sid != kMainStory && st.type != kMainText && st.type < kEvenPagesHeader) continue;
    for (const Element& e : st.text)
      if (e.c == kNoteRef) {
        auto it = c.state().notes.find(e.obj);
        if (it != c.state().notes.end() && it->second.type == type) out.push_back(e.obj);
      }
  }
  return out;
}

// Reports the story id and element index of the first element in any story that references the
// note. Returns false and leaves the outputs untouched when no element does.
bool ReferenceOf(const Content& c, std::uint32_t note, std::uint32_t* story, long* pos) {
  for (auto& [sid, st] : c.state().stories)
    for (std::size_t i = 0; i < st.text.size(); ++i)
      if (st.text[i].c == kNoteRef && st.text[i].obj == note) {
        *story = sid;
        *pos = static_cast<long>(i);
        return true;
      }
  return false;
}

// Builds a note or comment object keyed by note id. Range, Author and Index look up the note
// entry, while Reference, Scope and Delete search the text for its reference mark, so those three
// raise NotAvailable once the mark is gone.
com::Object NoteObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t note, const char* typeName) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>(typeName, ctx);
  auto get = [c, note]() -> Note& {
    auto it = c->state().notes.find(note);
    if (it == c->state().notes.end()) Raise(err::NotAvailable, "The object has been deleted.");
    return it->second;
  };
  o->Prop("Range", [ctx, c, get](com::Args&) {
    std::uint32_t s = get().story;
    // Stops one short of the story length, leaving out the final element; an empty story gives 0
    // to 0 rather than a negative end.
    return com::Variant(NewRange(ctx, s, 0, std::max(0L, c->Length(s) - 1)));
  });
  o->Prop("Reference", [ctx, c, note](com::Args&) {
    std::uint32_t story = 0;
    long pos = 0;
    if (!ReferenceOf(*c, note, &story, &pos)) Raise(err::NotAvailable);
    // Covers the single reference mark; e.g. a mark at 42 gives 42 to 43, while Scope gives the
    // collapsed point 42 to 42.
    return com::Variant(NewRange(ctx, story, pos, pos + 1));
  });
  o->Prop("Scope", [ctx, c, note](com::Args&) {
    std::uint32_t story = 0;
    long pos = 0;
    if (!ReferenceOf(*c, note, &story, &pos)) Raise(err::NotAvailable);
    return com::Variant(NewRange(ctx, story, pos, pos));
  });
  o->Prop("Author", [get](com::Args&) { return com::Variant(get().author); });
  o->Prop("Index", [c, get, note](com::Args&) {
    auto list = NotesOf(*c, get().type);
    // One-based position of this note in NotesOf's reference order for its type.
    return com::Variant::Long(static_cast<int>(std::find(list.begin(), list.end(), note) - list.begin()) + 1);
  });
  // Erases only the reference mark; this code does not itself remove the note entry or its story.
  o->Method("Delete", [c, note](com::Args&) -> com::Variant {
    std::uint32_t story = 0;
    long pos = 0;
    if (!ReferenceOf(*c, note, &story, &pos)) Raise(err::NotAvailable);
    c->CheckWritable(story, pos);
    c->Erase(story, pos, pos + 1);
    return {};
  });
  return com::Object(o);
}

}  // namespace

// Builds the Endnotes, Footnotes or Comments collection; any type other than kEndnotes or
// kFootnotes is named as comments. Items are the notes of that type in reference order, wrapped
// afresh each time the list is built.
com::Object NotesCollection(const std::shared_ptr<DocContext>& ctx, int type) {
  Content* c = ctx->content.get();
  const char* item = type == kEndnotes ? "Endnote" : type == kFootnotes ? "Footnote" : "Comment";
  const char* name = type == kEndnotes ? "Endnotes" : type == kFootnotes ? "Footnotes" : "Comments";
  auto notes = NewCollection(ctx, name, [ctx, c, type, item] {
    std::vector<com::Object> out;
    for (auto id : NotesOf(*c, type)) out.push_back(NoteObject(ctx, id, item));
    return out;
  });
  notes->Method("Add", [ctx, c, type, item](com::Args& a) -> com::Variant {
    RangeObject* r = AsRange(a[0].ToObject());
    if (!r) Raise(com::err::TypeMismatch);
    // Comments take their text from argument 1; footnotes and endnotes take it from argument 2,
    // after Reference.
    std::string text = type == kComments ? a.String(1) : a.String(2);
    std::uint32_t story = r->story();
    // A comment's mark goes after the range and leaves the range's text in place. A footnote or
    // endnote replaces the range, so its mark goes at the range start.
    long at = type == kComments ? r->end() : r->start();
    if (type != kComments) c->Delete(story, r->start(), r->end());
    // The checked position is capped at the last element; e.g. a range ending at 20 in a story of
    // length 20 checks 19.
    c->CheckWritable(story, std::min(at, c->Length(story) - 1));
    std::uint32_t noteStory = c->AddStory(type, 0);
    std::uint32_t id = c->NewId();
    // The note and its story point at each other: the note records noteStory, and the story's
    // owner is set to the note id.
    c->state().notes[id] = Note{id, type, noteStory, {}, {}, {}, {}};
    c->state().stories[noteStory].owner = id;
    if (!text.empty()) c->InsertText(noteStory, 0, text);
    const Story& st = c->story(story);
    // The mark is copied from the element at the insertion point, or from the last one, so it
    // starts with that element's format before its kind, object and revision are overwritten.
    Element e = st.text[std::min(at, static_cast<long>(st.text.size()) - 1)];
    e.c = kNoteRef;
    e.obj = id;
    e.rev = kNoRev;
    CharFormat f = c->state().formats[e.fmt];
    // Footnote and endnote marks get a reference character style, while comment marks keep the
    // surrounding format; Intern turns the result into a format index.
    if (type != kComments) f.charStyle = type == kEndnotes ? "Endnote Reference" : "Footnote Reference";
    e.fmt = c->Intern(f);
    c->InsertElements(story, at, {e});
    return NoteObject(ctx, id, item);
  }, {"Range As Object", "Optional Reference", "Optional Text"});
  return com::Object(notes);
}

// --- pictures ---------------------------------------------------------------------------------
namespace {

// Natural size in points of a PNG, GIF or BMP (96 pixels an inch); 12 points square otherwise.
std::pair<double, double> PictureSize(const std::string& d) {
  // The size checks below keep every offset read inside d: 16 to 23 for PNG, 6 to 9 for GIF, 18 to
  // 25 for BMP.
  auto be32 = [&](std::size_t i) {
    return (static_cast<unsigned char>(d[i]) << 24) | (static_cast<unsigned char>(d[i + 1]) << 16) |
           (static_cast<unsigned char>(d[i + 2]) << 8) | static_cast<unsigned char>(d[i + 3]);
  };
  auto le16 = [&](std::size_t i) { return static_cast<unsigned char>(d[i]) | (static_cast<unsigned char>(d[i + 1]) << 8); };
  auto le32 = [&](std::size_t i) { return static_cast<std::int32_t>(le16(i) | (le16(i + 2) << 16)); };
  double w = 16, h = 16;
  // PNG width and height are the big-endian values at 16 and 20; e.g. 200 by 100 pixels becomes
  // 150 by 75 points.
  if (d.size() >= 24 && d.compare(1, 3, "PNG") == 0) {
    w = be32(16);
    h = be32(20);
  } else if (d.size() >= 10 && d.compare(0, 3, "GIF") == 0) {
    w = le16(6);
    h = le16(8);
  } else if (d.size() >= 26 && d.compare(0, 2, "BM") == 0) {
    // A BMP height may be negative for a top-down image, so both values are taken as absolute.
    w = std::abs(le32(18));
    h = std::abs(le32(22));
  }
  // At 96 pixels an inch a pixel is 0.75 points, so the 16-pixel default becomes 12 points.
  return {w * 0.75, h * 0.75};
}

Picture ReadPicture(const std::string& file, bool link) {
  std::string data;
  // An empty name or a failed read raises BadFileName before any Picture is made.
  if (file.empty() || !win::ReadFileBytes(file, &data)) Raise(err::BadFileName);
  Picture p;
  p.source = file;
  auto [w, h] = PictureSize(data);
  p.width = w;
  p.height = h;
  // A linked picture keeps only its source path and size; data stays empty, which InlineShape's
  // Type property checks.
  if (!link) p.data = std::move(data);
  return p;
}

// Returns the lowest free number; e.g. with "Picture 1" and "Picture 3" in use it returns "Picture
// 2". Names compare case-sensitively here, unlike the Shapes Item lookup.
std::string NextShapeName(const Content& c, const char* kind) {
  int n = 1;
  for (;; ++n) {
    std::string name = std::string(kind) + " " + std::to_string(n);
    bool used = false;
    for (const Shape& s : c.state().shapes) used = used || s.name == name;
    if (!used) return name;
  }
}

Shape& ShapeById(Content& c, std::uint32_t id) {
  for (Shape& s : c.state().shapes)
    if (s.id == id) return s;
  Raise(err::NotAvailable, "The object has been deleted.");
}

com::Object ShapeObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t id) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("Shape", ctx);
  // Runs a setter on a copy and writes it back only when the lambda reports a real change, so
  // setting a property to its current value doesn't Touch the document. For the write-back the
  // shape is looked up again rather than held by reference across Touch.
  auto change = [c, id](std::function<bool(Shape&)> f) {
    Shape copy = ShapeById(*c, id);
    if (!f(copy)) return;
    c->Touch();
    ShapeById(*c, id) = copy;
  };
  o->Prop("Name", [c, id](com::Args&) { return com::Variant(ShapeById(*c, id).name); },
          [change](com::Args&, const com::Variant& v) {
            std::string n = v.ToString();
            // exchange stores the new value and returns the old one, so the comparison is true
            // only when the value really changes.
            change([n](Shape& s) { return std::exchange(s.name, n) != n; });
          });
  o->Prop("Type", [c, id](com::Args&) { return com::Variant::Long(ShapeById(*c, id).type); });
  // Visible reads back as -1 or 0, the COM boolean values.
  o->Prop("Visible", [c, id](com::Args&) { return com::Variant::Long(ShapeById(*c, id).visible ? -1 : 0); },
          [change](com::Args&, const com::Variant& v) {
            bool b = v.ToBool();
            change([b](Shape& s) { return std::exchange(s.visible, b) != b; });
          });
  struct Num {
    const char* name;
    double Shape::*m;
  };
  // Left, Top, Width and Height share one getter and setter through a pointer to member; values
  // are read back as float.
  for (Num n : {Num{"Left", &Shape::left}, Num{"Top", &Shape::top}, Num{"Width", &Shape::width},
                Num{"Height", &Shape::height}}) {
    auto m = n.m;
    o->Prop(n.name, [c, id, m](com::Args&) { return com::Variant(static_cast<float>(ShapeById(*c, id).*m)); },
            [change, m](com::Args&, const com::Variant& v) {
              double d = v.ToDouble();
              change([m, d](Shape& s) { return std::exchange(s.*m, d) != d; });
            });
  }
  // One WrapFormat object is made per Shape object, and every WrapFormat read returns that same
  // object.
  auto wrap = std::make_shared<WordObject>("WrapFormat", ctx);
  wrap->Prop("Type", [c, id](com::Args&) { return com::Variant::Long(ShapeById(*c, id).wrapType); },
             [change](com::Args&, const com::Variant& v) {
               int t = v.ToLong();
               // Only wrap types 0 to 7 are accepted; any other value raises BadParameter and
               // nothing changes.
               if (t < 0 || t > 7) Raise(err::BadParameter);
               change([t](Shape& s) { return std::exchange(s.wrapType, t) != t; });
             });
  o->Prop("WrapFormat", [wrap](com::Args&) { return com::Variant(com::Object(wrap)); });
  o->Prop("Anchor", [ctx, c, id](com::Args&) {
    const Shape& s = ShapeById(*c, id);
    // Returns the whole paragraph around the anchor point, including its last element; e.g. a
    // paragraph from 10 whose ParagraphEnd is 24 gives 10 to 25.
    long p = c->ParagraphStart(s.anchorStory, s.anchor);
    return com::Variant(NewRange(ctx, s.anchorStory, p, c->ParagraphEnd(s.anchorStory, p) + 1));
  });
  o->Prop("TextFrame", [ctx, c, id](com::Args&) {
    const Shape& s = ShapeById(*c, id);
    // Only shapes with a text story, such as text boxes, have a TextFrame; a textStory of 0 means
    // none.
    if (!s.textStory) Raise(err::NotAvailable);
    auto tf = std::make_shared<WordObject>("TextFrame", ctx);
    std::uint32_t story = s.textStory;
    tf->Prop("TextRange", [ctx, c, story](com::Args&) {
      return com::Variant(NewRange(ctx, story, 0, std::max(0L, c->Length(story) - 1)));
    });
    return com::Variant(com::Object(tf));
  });
  o->Method("Delete", [c, id](com::Args&) -> com::Variant {
    const Shape& s = ShapeById(*c, id);
    c->CheckWritable(s.anchorStory, s.anchor);
    c->Touch();
    // The text story id is saved before the erase, because s refers into the shape vector and
    // becomes invalid after the erase.
    std::uint32_t box = s.textStory;
    auto& list = c->state().shapes;
    list.erase(std::find_if(list.begin(), list.end(), [id](const Shape& x) { return x.id == id; }));
    if (box) c->DropStory(box);
    return {};
  });
  // Select accepts its optional argument and does nothing.
  o->Method("Select", [](com::Args&) { return com::Variant(); }, {"Optional Replace"});
  return com::Object(o);
}

}  // namespace

// Reads the file first, so a bad name raises before the story is checked or touched. It then
// inserts a picture element and returns the new picture id.
std::uint32_t InsertPicture(Content& c, std::uint32_t story, long at, const std::string& file, bool link) {
  Picture p = ReadPicture(file, link);
  const Story& st = c.story(story);
  // Keeps the position within 0 to size - 1; e.g. 500 in a 100-element story becomes 99.
  at = std::clamp(at, 0L, static_cast<long>(st.text.size()) - 1);
  c.CheckWritable(story, at);
  c.Touch();
  std::uint32_t id = c.NewId();
  c.state().pictures[id] = std::move(p);
  // Copying the element at the insertion point gives the picture that element's format.
  Element e = st.text[at];
  e.c = kPicture;
  e.obj = id;
  e.rev = kNoRev;
  c.InsertElements(story, at, {e});
  return id;
}

// Builds an InlineShape keyed by picture id. where() searches every story for the picture's
// element on each call, so Range, Select, Delete and ConvertToShape follow edits and raise
// NotAvailable once the element is gone.
com::Object NewInlineShapeObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t pic) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("InlineShape", ctx);
  auto where = [c, pic](std::uint32_t* story, long* pos) {
    for (const auto& [sid, st] : std::as_const(*c).state().stories)
      for (std::size_t i = 0; i < st.text.size(); ++i)
        if (st.text[i].c == kPicture && st.text[i].obj == pic) {
          *story = sid;
          *pos = static_cast<long>(i);
          return;
        }
    Raise(err::NotAvailable, "The object has been deleted.");
  };
  o->Prop("Range", [ctx, where](com::Args&) {
    std::uint32_t s = 0;
    long p = 0;
    where(&s, &p);
    return com::Variant(NewRange(ctx, s, p, p + 1));
  });
  o->Prop("Type", [c, pic](com::Args&) {
    // Type is 4 when the picture has no stored data, as a linked one does, and 3 otherwise.
    return com::Variant::Long(c->state().pictures.at(pic).data.empty() ? 4 : 3);
  });
  o->Prop("Width", [c, pic](com::Args&) { return com::Variant(static_cast<float>(c->state().pictures.at(pic).width)); });
  o->Prop("Height", [c, pic](com::Args&) { return com::Variant(static_cast<float>(c->state().pictures.at(pic).height)); });
  o->Method("Select", [ctx, where](com::Args&) -> com::Variant {
    std::uint32_t s = 0;
    long p = 0;
    where(&s, &p);
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(s, p, p + 1);
    return {};
  });
  o->Method("Delete", [c, where](com::Args&) -> com::Variant {
    std::uint32_t s = 0;
    long p = 0;
    where(&s, &p);
    c->CheckWritable(s, p);
    c->Erase(s, p, p + 1);
    return {};
  });
  // The position is found and checked before the picture record is copied into the shape and the
  // element erased. The anchor is then that same index, which now holds the element that followed.
  o->Method("ConvertToShape", [ctx, c, where, pic](com::Args&) -> com::Variant {
    std::uint32_t s = 0;
    long p = 0;
    where(&s, &p);
    c->CheckWritable(s, p);
    Shape sh;
    sh.id = c->NewId();
    sh.name = NextShapeName(*c, "Picture");
    sh.type = 13;
    sh.picture = c->state().pictures.at(pic);
    sh.width = sh.picture.width;
    sh.height = sh.picture.height;
    sh.wrapType = 0;
    sh.anchorStory = s;
    // where the inline picture stood, from its paragraph
    if (ctx->placeOf && !ctx->placeOf(s, p, &sh.left, &sh.top)) sh.left = sh.top = 0;
    c->Erase(s, p, p + 1);
    sh.anchor = p;
    c->state().shapes.push_back(sh);
    return ShapeObject(ctx, sh.id);
  });
  return com::Object(o);
}

// Lists pictures in a story span. For the whole document it passes 0 and -1 to ObjectsIn;
// otherwise the span is at least one element wide, e.g. start 5 and end 5 becomes 5 to 6.
com::Object InlineShapesIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end,
                           bool document) {
  Content* c = ctx->content.get();
  auto shapes = NewCollection(ctx, "InlineShapes", ObjectsIn(ctx, story, document ? 0 : start,
                                                             document ? -1 : std::max(end, start + 1), kPicture,
                                                             NewInlineShapeObject));
  shapes->Method("AddPicture", [ctx, c, story, start, end, document](com::Args& a) -> com::Variant {
    std::string file = a.String(0);
    bool link = a.Bool(1);
    std::uint32_t s = story;
    long from = start, to = end;
    RangeObject* target = nullptr;
    // The target is chosen in this order: a given Range; otherwise, for the document, the active
    // selection; otherwise the selection only if it starts at this collection's start in the same
    // story.
    if (!a.IsMissing(3)) {
      target = AsRange(a[3].ToObject());
      if (!target) Raise(com::err::TypeMismatch);
    } else if (document) {
      target = AsRange(ctx->ActiveSelection());
    } else {
      target = AsRange(ctx->ActiveSelection());
      if (target && (target->story() != story || target->start() != start)) target = nullptr;
    }
    if (target) {
      s = target->story();
      from = target->start();
      to = target->end();
    } else if (document) {
      // With no target for the document, the picture goes at the start of the main story and
      // replaces nothing.
      from = to = 0;
    }
    ReadPicture(file, link);  // a bad file changes nothing
    // Whatever the target covers is deleted and the picture takes its place; the target is then
    // set to cover just the new picture.
    c->Delete(s, from, to);
    std::uint32_t id = InsertPicture(*c, s, from, file, link);
    if (target) target->Set(s, from, from + 1);
    return NewInlineShapeObject(ctx, id);
  }, {"FileName As String", "Optional LinkToFile", "Optional SaveWithDocument", "Optional Range"});
  return com::Object(shapes);
}

// Builds the Shapes collection over the shape vector in its stored order. Item(name) matches
// case-insensitively and raises NoSuchMember when no shape matches.
com::Object ShapesCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  const Content* view = c;
  auto shapes = NewCollection(
      ctx, "Shapes",
      IndexedItems{[view] { return static_cast<long>(view->state().shapes.size()); },
                   [ctx, view](long i) { return ShapeObject(ctx, view->state().shapes[static_cast<std::size_t>(i)].id); }},
      [ctx, c](const std::string& name) -> com::Object {
        for (const Shape& s : c->state().shapes)
          if (win::NamesEqualNoCase(s.name, name)) return ShapeObject(ctx, s.id);
        Raise(err::NoSuchMember);
      });
  // The anchor defaults to the start of the main story; a given Range, or else a Range selection,
  // moves it to that range's start.
  auto anchorOf = [ctx](com::Args& a, std::size_t i, std::uint32_t* story, long* pos) {
    *story = kMainStory;
    *pos = 0;
    RangeObject* r = a.IsMissing(i) ? AsRange(ctx->ActiveSelection()) : AsRange(a[i].ToObject());
    if (r) {
      *story = r->story();
      *pos = r->start();
    }
  };
  shapes->Method("AddPicture", [ctx, c, anchorOf](com::Args& a) -> com::Variant {
    Shape sh;
    // The file is read first, so a bad file raises before the anchor check or Touch.
    sh.picture = ReadPicture(a.String(0), a.Bool(1));
    anchorOf(a, 7, &sh.anchorStory, &sh.anchor);
    c->CheckWritable(sh.anchorStory, sh.anchor);
    c->Touch();
    sh.id = c->NewId();
    sh.name = NextShapeName(*c, "Picture");
    sh.left = a.Double(3);
    sh.top = a.Double(4);
    // A missing Width or Height falls back to the picture's natural size in points.
    sh.width = a.IsMissing(5) ? sh.picture.width : a.Double(5);
    sh.height = a.IsMissing(6) ? sh.picture.height : a.Double(6);
    c->state().shapes.push_back(sh);
    return ShapeObject(ctx, sh.id);
  }, {"FileName As String", "Optional LinkToFile", "Optional SaveWithDocument", "Optional Left", "Optional Top",
      "Optional Width", "Optional Height", "Optional Anchor"});
  shapes->Method("AddTextbox", [ctx, c, anchorOf](com::Args& a) -> com::Variant {
    Shape sh;
    anchorOf(a, 5, &sh.anchorStory, &sh.anchor);
    c->CheckWritable(sh.anchorStory, sh.anchor);
    c->Touch();
    sh.id = c->NewId();
    sh.type = 17;
    sh.name = NextShapeName(*c, "Text Box");
    sh.left = a.Double(1);
    sh.top = a.Double(2);
    sh.width = a.Double(3);
    sh.height = a.Double(4);
    // The text box gets its own story tied to the shape id; shape Delete drops that story with the
    // shape.
    sh.textStory = c->AddStory(kTextFrame, sh.id);
    c->state().shapes.push_back(sh);
    return ShapeObject(ctx, sh.id);
  }, {"Orientation As Long", "Left", "Top", "Width", "Height", "Optional Anchor"});
  return com::Object(shapes);
}

// --- revisions --------------------------------------------------------------------------------
com::Object RevisionsCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  auto revs = NewCollection(ctx, "Revisions", [ctx, c] {
    std::vector<com::Object> out;
    for (const auto& r : c->Revisions()) {
      auto o = std::make_shared<WordObject>("Revision", ctx);
      o->Prop("Type", [r](com::Args&) { return com::Variant::Long(r.kind & kDeleted ? 2 : 1); });
      // Author and date are copied once; a revision with no info gets an empty RevisionInfo.
      const RevisionInfo who = c->RevisionOf(r.info) ? *c->RevisionOf(r.info) : RevisionInfo{};
      o->Prop("Author", [who](com::Args&) { return com::Variant(who.author); });
      o->Prop("Date", [who](com::Args&) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        // Fewer than three numbers read gives an empty Variant; time fields that are not read stay
        // 0.
        if (std::sscanf(who.date.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec) < 3) return com::Variant();
        return com::Variant(com::Date::FromParts(y, mo, d, h, mi, sec));
      });
      o->Prop("Range", [ctx, r](com::Args&) { return com::Variant(NewRange(ctx, r.story, r.start, r.end)); });
      // Builds the Accept and Reject handlers. They walk from the end of the span, capped to the
      // story size, back to its start. Elements that RevisionDrops for this choice are erased, and
      // the rest are settled as kept. Walking backwards keeps the indexes still to be visited
      // valid after each Erase.
      auto decide = [c, r](bool accept) {
        return [c, r, accept](com::Args&) -> com::Variant {
          Story& st = c->story(r.story);
          c->Touch();
          for (long i = std::min<long>(r.end, static_cast<long>(st.text.size())) - 1; i >= r.start; --i) {
            if (RevisionDrops(std::as_const(st.text)[i].rev, accept)) c->Erase(r.story, i, i + 1);
            else
              st.text.Change(static_cast<std::size_t>(i), [&](Element& e) { SettleKept(e, accept); });
          }
          return {};
        };
      };
      o->Method("Accept", decide(true));
      o->Method("Reject", decide(false));
      out.push_back(com::Object(o));
    }
    return out;
  });
  revs->Method("AcceptAll", [c](com::Args&) -> com::Variant {
    // Protection of any kind blocks AcceptAll and RejectAll before anything changes.
    if (c->state().protection != kNoProtection) Raise(err::NotAvailable, "This method or property is not available because the document is protected.");
    c->AcceptAllRevisions();
    return {};
  });
  revs->Method("RejectAll", [c](com::Args&) -> com::Variant {
    if (c->state().protection != kNoProtection) Raise(err::NotAvailable, "This method or property is not available because the document is protected.");
    c->RejectAllRevisions();
    return {};
  });
  return com::Object(revs);
}

// --- sections ---------------------------------------------------------------------------------
namespace {

// Maps a header or footer index to a story type; any other index raises BadParameter.
int HeaderStoryType(bool header, int index) {
  switch (index) {
    case wdHeaderFooterPrimary: return header ? kPrimaryHeader : kPrimaryFooter;
    case wdHeaderFooterFirstPage: return header ? kFirstPageHeader : kFirstPageFooter;
    case wdHeaderFooterEvenPages: return header ? kEvenPagesHeader : kEvenPagesFooter;
    default: Raise(err::BadParameter);
  }
}

}  // namespace

// Puts a copy of a story's text in another story, with fields and pictures of their own.
void CopyStory(Content& c, std::uint32_t from, std::uint32_t to) {
  // Works on a copy of the elements. Each field and picture gets a new id with a copied record, so
  // the two stories don't share them, and note reference marks become plain spaces.
  std::vector<Element> els(c.story(from).text.begin(), c.story(from).text.end());
  State& s = c.state();
  for (Element& e : els) {
    if (e.c == kField && s.fields.count(e.obj)) {
      const std::uint32_t id = c.NewId();
      s.fields[id] = s.fields.at(e.obj);
      e.obj = id;
    } else if (e.c == kPicture && s.pictures.count(e.obj)) {
      const std::uint32_t id = c.NewId();
      s.pictures[id] = s.pictures.at(e.obj);
      e.obj = id;
    } else if (e.c == kNoteRef) {
      e.c = ' ';
    }
  }
  // The target story's whole content is replaced.
  c.ReplaceElements(to, 0, c.Length(to), std::move(els));
}

// Covers the inclusive index range from span, or every section when span is empty, clamped to
// existing sections; e.g. span 2 to 9 in a 4-section document gives sections 2 and 3.
com::Object SectionsCollection(const std::shared_ptr<DocContext>& ctx, std::function<std::pair<int, int>()> span) {
  Content* c = ctx->content.get();
  return com::Object(NewCollection(ctx, "Sections", [ctx, c, span] {
    std::vector<com::Object> out;
    const auto [first, last] = span ? span() : std::pair{0, static_cast<int>(c->state().sections.size()) - 1};
    for (std::size_t k = static_cast<std::size_t>(std::max(0, first));
         k < c->state().sections.size() && static_cast<int>(k) <= last; ++k) {
      int sec = static_cast<int>(k);
      auto o = std::make_shared<WordObject>("Section", ctx);
      o->Prop("Index", [sec](com::Args&) { return com::Variant::Long(sec + 1); });
      o->Prop("ProtectedForForms",
              [c, sec](com::Args&) { return Bool(c->state().sections.at(sec).protectedForForms); },
              [c, sec](com::Args&, const com::Variant& v) {
                bool b = v.ToBool();
                // Setting the current value returns early without a Touch.
                if (c->state().sections.at(sec).protectedForForms == b) return;
                c->Touch();
                c->state().sections.at(sec).protectedForForms = b;
              });
      // Counts section breaks in the main story. Section sec runs from just after the sec-th break
      // to just past its own break, or to the story end for the last section; e.g. breaks at 10
      // and 30 give section 1 the range 11 to 31.
      o->Prop("Range", [ctx, c, sec](com::Args&) {
        const Story& st = c->story(kMainStory);
        long a = 0, n = static_cast<long>(st.text.size());
        int k2 = 0;
        long b = n;
        for (long i = 0; i < n; ++i)
          if (st.text[i].c == kSectionBreak) {
            if (k2 == sec) {
              b = i + 1;
              break;
            }
            ++k2;
            a = i + 1;
          }
        return com::Variant(NewRange(ctx, kMainStory, a, b));
      });
      o->Prop("PageSetup", [ctx, sec](com::Args&) { return com::Variant(NewPageSetup(ctx, sec)); });
      for (bool header : {true, false}) {
        o->Prop(header ? "Headers" : "Footers", [ctx, c, sec, header](com::Args&) {
          return com::Variant(com::Object(NewCollection(ctx, "HeadersFooters", [ctx, c, sec, header] {
            std::vector<com::Object> hf;
            // A new three-item HeadersFooters list is built each time the list is requested.
            for (int index = 1; index <= 3; ++index) {
              int type = HeaderStoryType(header, index);
              auto h = std::make_shared<WordObject>("HeaderFooter", ctx);
              h->Prop("Index", [index](com::Args&) { return com::Variant::Long(index); });
              // The primary one always exists (setting it is ignored); the first-page and even-pages
              // ones exist while the section's PageSetup uses them.
              h->Prop("Exists",
                      [c, sec, type](com::Args&) { return Bool(HeaderFooterInUse(c->state().sections.at(sec), type)); },
                      [c, sec, type](com::Args&, const com::Variant& v) {
                        if (type != kPrimaryHeader && type != kPrimaryFooter) SetHeaderFooterInUse(*c, sec, type, v.ToBool());
                      });
              h->Prop("IsHeader", [header](com::Args&) { return Bool(header); });
              // a section linked to the previous one shows and edits that one's; unlinked, it has a copy
              h->Prop("LinkToPrevious",
                      [c, sec, type](com::Args&) { return Bool(c->state().sections.at(sec).linked.count(type) != 0); },
                      [c, sec, type](com::Args&, const com::Variant& v) {
                        const bool on = v.ToBool();
                        // The first section can't be linked, and setting the current value does
                        // nothing.
                        if (sec == 0 || (c->state().sections.at(sec).linked.count(type) != 0) == on) return;
                        c->Touch();
                        // Linking drops the section's own story for this type, so its text is lost
                        // and the previous section's text is shown.
                        if (on) {
                          if (auto own = c->state().sections[sec].headersFooters.find(type);
                              own != c->state().sections[sec].headersFooters.end()) {
                            c->DropStory(own->second);
                            c->state().sections[sec].headersFooters.erase(type);
                          }
                          c->state().sections[sec].linked.insert(type);
                          return;
                        }
                        // Unlinking first asks which story is shown, without the create flag. It
                        // then clears the link and copies that text into the story returned with
                        // the flag set.
                        const std::uint32_t shown = HeaderFooterStory(*c, sec, type, false);
                        c->state().sections[sec].linked.erase(type);
                        if (shown) CopyStory(*c, shown, HeaderFooterStory(*c, sec, type, true));
                      });
              // an unused one keeps its text for when the PageSetup turns it on
              h->Prop("Range", [ctx, c, sec, type](com::Args&) {
                std::uint32_t s = HeaderFooterStory(*c, sec, type, true);
                if (!s) Raise(err::NotAvailable);
                // Ends one short of the story length, as note ranges do.
                return com::Variant(NewRange(ctx, s, 0, std::max(0L, c->Length(s) - 1)));
              });
              hf.push_back(com::Object(h));
            }
            return hf;
          })));
        });
      }
      out.push_back(com::Object(o));
    }
    return out;
  }));
}

}  // namespace office::word
