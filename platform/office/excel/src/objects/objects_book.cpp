// BookObjects, Names and Name, Styles and Style, and the Workbook and Application members.
#include <algorithm>
#include <cctype>

#include "objects_internal.h"
#include "vb/error.h"
#include "win/casefold.h"

namespace office::excel {

namespace detail {
com::Object SheetObjectFor(const std::shared_ptr<BookObjects>& b, Sheet* s);
com::Object SheetsCollection(const std::shared_ptr<BookObjects>& b, std::optional<Sheet::Kind> only);

namespace {

// A defined name: letters, digits, "_", "." and "\"; starting with a letter, "_" or "\"; not a
// cell reference.
bool ValidName(const std::string& n) {
  // Names of 1 to 255 bytes are allowed. Bytes 0x80 and above pass, so multi-byte UTF-8 letters
  // are accepted.
  if (n.empty() || n.size() > 255) return false;
  unsigned char c0 = static_cast<unsigned char>(n[0]);
  if (!(std::isalpha(c0) || c0 == '_' || c0 == '\\' || c0 >= 0x80)) return false;
  for (char ch : n) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c == '?' || c >= 0x80)) return false;
  }
  std::string up = win::UpperCaseName(n);
  // "R" and "C" alone, in any case, are rejected.
  if (up == "R" || up == "C") return false;
  Book probe;
  Address a;
  // Any text that parses as a cell reference is rejected, in either parsing mode, using an empty
  // probe book. "B12" and "AB1" fail, while "Tax_Rate" passes.
  return !ParseAddress(n, probe, false, &a) && !ParseAddress(n, probe, true, &a);
}

// Gives unqualified references of a name's formula the sheet they belong to.
void Qualify(Node& n, int sheetId) {
  // Arguments are handled first, so nested references are reached too. A sheet of 0 marks an
  // unqualified reference. For example, with sheetId 3, "A1" becomes a reference to A1 on sheet 3.
  for (auto& a : n.args) Qualify(*a, sheetId);
  if (n.kind == Node::Reference && n.ref.sheet == 0) n.ref.sheet = sheetId;
}

std::string RefersToText(Book& book, const DefinedName& d, Notation n) {
  // A name with no formula shows just "=".
  if (!d.refersTo) return "=";
  Sheet* own = book.sheetById(d.scope);
  // The formula is rendered from cell A1 (row 1, column 1) of the scope sheet. For a
  // workbook-level name the sheet is null.
  return "=" + RenderFormula(*d.refersTo, n, book, own, 1, 1);
}

std::string QualifiedName(Book& book, const DefinedName& d) {
  if (!d.scope) return d.name;
  Sheet* s = book.sheetById(d.scope);
  // A workbook-level name is returned as it is. A sheet-level name is prefixed with its quoted
  // sheet name and "!", for example 'My Sheet'!Total. If the sheet no longer exists, the prefix is
  // #REF.
  return (s ? QuoteSheetName(s->name()) : std::string("#REF")) + "!" + d.name;
}

// The object holds only the name's id and looks the name up on every access, so it keeps working
// after renames. Once the name is deleted, every member raises error 424.
class NameObject : public com::DispatchBase {
 public:
  NameObject(std::shared_ptr<BookObjects> b, int id) : DispatchBase("Name"), b_(std::move(b)), id_(id) {
    AddProperty("Name", [this](Args&) { return Variant(QualifiedName(b_->book(), name())); },
                [this](Args&, const Variant& v) {
                  // The setter takes a plain name and replaces only that. The scope stays the
                  // same, so the qualified name keeps its sheet prefix.
                  std::string n = v.ToString();
                  if (!ValidName(n)) Raise1004("The name that you entered is not valid.");
                  name().name = n;
                  b_->book().touch();
                });
    AddProperty("NameLocal", [this](Args&) { return Variant(QualifiedName(b_->book(), name())); });
    AddProperty("RefersTo", [this](Args&) { return Variant(RefersToText(b_->book(), name(), Notation::A1)); },
                [this](Args&, const Variant& v) { SetRefersTo(v.ToString(), Notation::A1); });
    AddProperty("RefersToR1C1", [this](Args&) { return Variant(RefersToText(b_->book(), name(), Notation::R1C1)); },
                [this](Args&, const Variant& v) { SetRefersTo(v.ToString(), Notation::R1C1); });
    AddProperty("Value", [this](Args&) { return Variant(RefersToText(b_->book(), name(), Notation::A1)); },
                [this](Args&, const Variant& v) { SetRefersTo(v.ToString(), Notation::A1); });
    SetDefaultMember("Value");
    // The name's formula must resolve to at least one area, with every area on the same existing
    // sheet. Anything else raises error 1004.
    AddProperty("RefersToRange", [this](Args&) {
      Book& book = b_->book();
      DefinedName& d = name();
      std::vector<std::pair<Sheet*, Rect>> areas;
      if (!d.refersTo || !FormulaAreas(*d.refersTo, book, book.sheetById(d.scope), &areas) || areas.empty()) {
        Raise1004();
      }
      std::vector<Rect> rects;
      for (auto& [s, r] : areas) {
        if (!s || s != areas.front().first) Raise1004();
        rects.push_back(r);
      }
      return Variant(b_->MakeRange(areas.front().first, rects));
    });
    AddProperty("Visible", [this](Args&) { return Variant(name().visible); },
                [this](Args&, const Variant& v) {
                  name().visible = v.ToBool();
                  b_->book().touch();
                });
    AddProperty("Index", [this](Args&) {
      // Index is the 1-based position in the book's list of names.
      auto& names = b_->book().names;
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].id == id_) return Variant(static_cast<int>(i + 1));
      }
      return Variant(0);
    });
    AddMethod("Delete", [this](Args&) {
      // Calling name() first raises error 424 if the name was already deleted. The recalculation
      // after removal updates formulas that used it.
      name();
      auto& names = b_->book().names;
      names.erase(std::remove_if(names.begin(), names.end(), [this](const DefinedName& d) { return d.id == id_; }),
                  names.end());
      b_->book().touch();
      b_->book().recalc();
      return Variant();
    });
    AddProperty("Parent", [this](Args&) { return Variant(com::Object(b_->workbook.lock())); });
  }

 private:
  std::shared_ptr<BookObjects> b_;
  int id_;
  DefinedName& name() {
    DefinedName* d = b_->book().nameById(id_);
    if (!d) vb::Raise(424, "Microsoft Excel");
    return *d;
  }
  void SetRefersTo(const std::string& text, Notation n);
};

// Parses a RefersTo text for a name of a scope; raises 1004 when it does not parse.
std::shared_ptr<Formula> ParseRefersTo(Book& book, const std::string& text, Notation n, int scope) {
  std::string t = text;
  // References are resolved against the scope's sheet. A workbook-level name uses the active
  // sheet.
  Sheet* base = scope ? book.sheetById(scope) : book.active();
  std::shared_ptr<Formula> f;
  // Text starting with "=" is parsed as a formula relative to A1. Any other text becomes a string
  // constant, so "abc" refers to the text abc.
  if (!t.empty() && t[0] == '=') {
    f = ParseFormula(t.substr(1), n, book, base, 1, 1);
  } else {
    f = std::make_shared<Formula>();  // a constant text
    f->root = std::make_unique<Node>();
    f->root->kind = Node::Str;
    f->root->text = t;
  }
  if (!f || !f->root) Raise1004("The formula you typed contains an error.");
  // Qualifying references ties the name to its base sheet. For example, a workbook-level "=A1"
  // added while Sheet2 is active refers to Sheet2!A1 from then on.
  if (base) Qualify(*f->root, base->id());
  return f;
}

void NameObject::SetRefersTo(const std::string& text, Notation n) {
  DefinedName& d = name();
  d.refersTo = ParseRefersTo(b_->book(), text, n, d.scope);
  Changed(b_->book());
}

// A style object is keyed by name and looked up on every access. A deleted style raises error 424.
class StyleObject : public com::DispatchBase {
 public:
  StyleObject(std::shared_ptr<BookObjects> b, std::string name) : DispatchBase("Style"), b_(std::move(b)), name_(std::move(name)) {
    AddProperty("Name", [this](Args&) { return Variant(style().name); });
    AddProperty("NameLocal", [this](Args&) { return Variant(style().name); });
    AddProperty("Value", [this](Args&) { return Variant(style().name); });
    SetDefaultMember("Name");
    AddProperty("BuiltIn", [this](Args&) { return Variant(style().builtIn); });
    AddProperty("Font", [this](Args&) { return Variant(NewFont(b_, 0, nullptr, style().name)); });
    // Each format field is optional. The getter falls back to the Normal style's value when this
    // style leaves the field unset.
    Field("HorizontalAlignment", &Format::hAlign);
    Field("VerticalAlignment", &Format::vAlign);
    Field("WrapText", &Format::wrapText);
    Field("Locked", &Format::locked);
    Field("NumberFormat", &Format::numberFormat);
    Field("FormulaHidden", &Format::formulaHidden);
    AddMethod("Delete", [this](Args&) {
      Style& s = style();
      // Built-in styles cannot be deleted.
      if (s.builtIn) Raise1004("Delete method of Style class failed");
      Book& book = b_->book();
      std::string n = s.name;
      // Cells using the style, matched without regard to case, have their style cleared before the
      // style itself is removed.
      for (auto& sheet : book.sheets) {
        for (const auto& [key, cell] : sheet->cells()) {
          if (win::NamesEqualNoCase(cell.style.str(), n)) sheet->at(Sheet::RowOf(key), Sheet::ColOf(key)).style.clear();
        }
      }
      book.styles.erase(std::remove_if(book.styles.begin(), book.styles.end(),
                                       [&](const Style& x) { return win::NamesEqualNoCase(x.name, n); }),
                        book.styles.end());
      book.touch();
      return Variant();
    });
  }

 private:
  std::shared_ptr<BookObjects> b_;
  std::string name_;
  Style& style() {
    Style* s = b_->book().style(name_);
    if (!s) vb::Raise(424, "Microsoft Excel");
    return *s;
  }
  template <typename F>
  void Field(const char* name, F Format::*field) {
    using T = typename F::value_type;
    AddProperty(name, [this, field](Args&) {
      auto v = style().format.*field;
      if (!v) v = b_->book().style("Normal")->format.*field;
      return Variant(*v);
    }, [this, field](Args&, const Variant& v) {
      if constexpr (std::is_same_v<T, bool>) style().format.*field = v.ToBool();
      else if constexpr (std::is_same_v<T, std::string>) style().format.*field = NumberFormatArg(v, "Style");
      else style().format.*field = v.ToLong();
      // rows of the style's cells fit their wrapped lines
      if constexpr (std::is_same_v<T, bool>)
        if (field == &Format::wrapText)
          for (auto& sheet : b_->book().sheets) sheet->fitAllRows();
      b_->book().touch();
    });
  }
};

}  // namespace

// A scope of 0 means the workbook's collection. The id list is rebuilt on each call, so Count,
// Item and For Each reflect names added or deleted later.
com::Object NewNames(std::shared_ptr<BookObjects> b, int scope) {
  auto o = std::make_shared<com::DispatchBase>("Names");
  // Workbook Names list every name; a sheet's Names its own.
  auto list = [b, scope] {
    std::vector<int> ids;
    for (const auto& d : b->book().names) {
      if (!scope || d.scope == scope) ids.push_back(d.id);
    }
    return ids;
  };
  o->AddProperty("Count", [list](Args&) { return Variant(static_cast<int>(list().size())); });
  o->AddMethod("Item", [b, scope, list](Args& a) {
    Book& book = b->book();
    // The key comes from Index, or else from IndexLocal.
    Variant key = !a.IsMissing(0) ? a[0] : !a.IsMissing(1) ? a[1] : Variant();
    // Matching by RefersTo compares the rendered A1 text exactly, for example "=Sheet1!$A$1", and
    // returns the first match in list order.
    if (!a.IsMissing(2)) {
      std::string want = a[2].ToString();
      for (int id : list()) {
        if (RefersToText(book, *book.nameById(id), Notation::A1) == want) return Variant(b->NameObject(id));
      }
      Raise1004();
    }
    if (key.IsString()) {
      std::string n = key.StringRef();
      // rfind splits at the last "!", so a quoted sheet name that contains "!" stays whole. The
      // quotes are then removed before the sheet is looked up.
      std::size_t bang = n.rfind('!');
      int sc = scope;
      if (bang != std::string::npos) {
        std::string sheetName = n.substr(0, bang);
        if (sheetName.size() >= 2 && sheetName.front() == '\'' && sheetName.back() == '\'') {
          sheetName = sheetName.substr(1, sheetName.size() - 2);
        }
        Sheet* s = book.sheetByName(sheetName);
        if (!s) Raise1004();
        sc = s->id();
        n = n.substr(bang + 1);
      }
      if (DefinedName* d = book.name(n, sc)) return Variant(b->NameObject(d->id));
      // In the workbook's collection, a plain name not found at workbook level falls back to the
      // active sheet's name of that spelling.
      if (!scope && bang == std::string::npos) {
        // A sheet-level name of the active sheet answers to its plain name.
        if (Sheet* act = book.active()) {
          if (DefinedName* d = book.name(n, act->id())) return Variant(b->NameObject(d->id));
        }
      }
      Raise1004();
    }
    // A numeric key is a 1-based index into this collection's own list.
    long i = key.ToLong();
    auto ids = list();
    if (i < 1 || i > static_cast<long>(ids.size())) Raise1004();
    return Variant(b->NameObject(ids[i - 1]));
  }, {"Optional Index", "Optional IndexLocal", "Optional RefersTo"});
  o->SetDefaultMember("Item");
  o->SetEnumerator([b, list] {
    std::vector<Variant> out;
    for (int id : list()) out.push_back(b->NameObject(id));
    return out;
  });
  o->AddMethod("Add", [b, scope](Args& a) {
    Book& book = b->book();
    // The name comes from Name, or from NameLocal (argument 6) when Name is missing.
    std::string n = a.IsMissing(0) ? a.String(6) : a[0].ToString();
    int sc = scope;
    std::size_t bang = n.rfind('!');
    if (bang != std::string::npos) {
      std::string sheetName = n.substr(0, bang);
      bool quoted = sheetName.size() >= 2 && sheetName.front() == '\'' && sheetName.back() == '\'';
      if (quoted) sheetName = sheetName.substr(1, sheetName.size() - 2);
      Sheet* s = book.sheetByName(sheetName);
      // A sheet prefix must name an existing sheet. It must also be quoted whenever the sheet name
      // needs quotes.
      if (!s || (!quoted && SheetNameNeedsQuotes(sheetName))) Raise1004("The name that you entered is not valid.");
      sc = s->id();
      n = n.substr(bang + 1);
    }
    if (!ValidName(n)) Raise1004("The name that you entered is not valid.");
    std::shared_ptr<Formula> f;
    if (!a.IsMissing(1)) {
      Variant r = a[1];
      std::string text;
      // A Range object is turned into text: "=", the quoted sheet name and "!", followed by its
      // rectangles joined by commas. That text is then parsed like typed text.
      if (r.IsObject()) {
        Sheet* s = nullptr;
        std::vector<Rect> rects;
        if (!RangeParts(r.ToObject(), &s, &rects)) vb::Raise(13);
        text = "=" + QuoteSheetName(s->name()) + "!";
        for (std::size_t i = 0; i < rects.size(); ++i) text += (i ? "," : "") + FormatRect(rects[i], true, true, false);
      } else {
        text = r.ToString();
      }
      f = ParseRefersTo(book, text, Notation::A1, sc);
    } else if (!a.IsMissing(9)) {
      f = ParseRefersTo(book, a[9].ToString(), Notation::R1C1, sc);
    } else {
      Raise1004("RefersTo is required.");
    }
    bool visible = a.IsMissing(2) ? true : a[2].ToBool();
    DefinedName& d = book.addName(n, sc, f, visible);
    Changed(book);
    return Variant(b->NameObject(d.id));
  }, {"Optional Name", "Optional RefersTo", "Optional Visible", "Optional MacroType", "Optional ShortcutKey",
      "Optional Category", "Optional NameLocal", "Optional RefersToLocal", "Optional CategoryLocal",
      "Optional RefersToR1C1", "Optional RefersToR1C1Local"});
  o->AddProperty("Parent", [b](Args&) { return Variant(com::Object(b->workbook.lock())); });
  return com::Object(o);
}

// Item takes a style name or a 1-based index, and both raise error 9 when they match nothing.
com::Object StylesCollection(const std::shared_ptr<BookObjects>& b) {
  auto o = std::make_shared<com::DispatchBase>("Styles");
  o->AddProperty("Count", [b](Args&) { return Variant(static_cast<int>(b->book().styles.size())); });
  o->AddProperty("Item", [b](Args& a) {
    Book& book = b->book();
    if (a[0].IsString()) {
      if (!book.style(a[0].StringRef())) vb::Raise(9);
      return Variant(b->StyleObject(a[0].StringRef()));
    }
    long i = a[0].ToLong();
    if (i < 1 || i > static_cast<long>(book.styles.size())) vb::Raise(9);
    return Variant(b->StyleObject(book.styles[i - 1].name));
  }, {}, {}, {"Index"});
  o->SetDefaultMember("Item");
  o->SetEnumerator([b] {
    std::vector<Variant> out;
    for (const auto& s : b->book().styles) out.push_back(b->StyleObject(s.name));
    return out;
  });
  o->AddMethod("Add", [b](Args& a) {
    Book& book = b->book();
    std::string n = a.String(0);
    // An empty name, or a name already used by a style, raises error 1004.
    if (n.empty() || book.style(n)) Raise1004("Add method of Styles class failed");
    Style s;
    s.name = n;
    if (!a.IsMissing(1)) {
      // BasedOn may be a style object, read through its Name, or a style name. Its format is
      // copied. Without BasedOn the format is empty, so every field falls back to Normal.
      std::string base = a[1].IsObject() ? com::Invoke(a[1].ToObject(), "Name", com::DISPATCH_PROPERTYGET, {}).ToString()
                                         : a[1].ToString();
      const Style* from = book.style(base);
      if (!from) Raise1004("Add method of Styles class failed");
      s.format = from->format;
    }
    book.styles.push_back(s);
    book.touch();
    return Variant(b->StyleObject(n));
  }, {"Name As String", "Optional BasedOn"});
  return com::Object(o);
}

com::Object SheetRange(std::shared_ptr<BookObjects> b, Sheet* s, Args& a) {
  // A corner must be a range on sheet s, of which only the first rectangle is used, or an address
  // text for s with exactly one rectangle. Anything else raises error 1004.
  auto corner = [&](const Variant& v, Rect* out) {
    if (v.IsObject()) {
      Sheet* rs = nullptr;
      std::vector<Rect> rr;
      if (!RangeParts(v.ToObject(), &rs, &rr) || rs != s) Raise1004("Method 'Range' of object '_Worksheet' failed");
      *out = rr.front();
      return;
    }
    Address ad;
    if (!ParseAddress(v.ToString(), b->book(), false, &ad) || (ad.sheet && ad.sheet != s) || ad.rects.size() != 1) {
      Raise1004("Method 'Range' of object '_Worksheet' failed");
    }
    *out = ad.rects.front();
  };
  if (!a.IsMissing(1)) {
    Rect x, y;
    corner(a[0], &x);
    corner(a[1], &y);
    // Two corners give their bounding rectangle. For example, B5 with A1:C2 gives rows min(5,1)=1
    // to max(5,2)=5 and columns min(2,1)=1 to max(2,3)=3, which is A1:C5.
    Rect r{std::min(x.r1, y.r1), std::min(x.c1, y.c1), std::max(x.r2, y.r2), std::max(x.c2, y.c2)};
    return b->MakeRange(s, {r});
  }
  if (a[0].IsObject()) {
    Rect x;
    corner(a[0], &x);
    return b->MakeRange(s, {x});
  }
  // A single text goes through Range with s as its base, so defined names also work here.
  return b->Range(a[0].ToString(), s);
}

}  // namespace detail

using detail::Args;
using detail::Variant;

BookObjects::BookObjects() : book_(std::make_shared<Book>()) {}
BookObjects::BookObjects(std::shared_ptr<Book> book) : book_(std::move(book)) {}

com::Object BookObjects::SheetObject(Sheet* s) {
  // Weak pointers cache the object per sheet id. The same sheet returns the same object while any
  // caller holds it, and a new one after it is released.
  if (auto o = sheets_[s->id()].lock()) return com::Object(o);
  com::Object o = detail::SheetObjectFor(shared_from_this(), s);
  sheets_[s->id()] = o.ptr();
  return o;
}

com::Object BookObjects::Worksheets() { return detail::SheetsCollection(shared_from_this(), Sheet::Worksheet); }
com::Object BookObjects::Sheets() { return detail::SheetsCollection(shared_from_this(), std::nullopt); }
com::Object BookObjects::Charts() { return detail::SheetsCollection(shared_from_this(), Sheet::Chart); }
com::Object BookObjects::Names(Sheet* scope) { return detail::NewNames(shared_from_this(), scope ? scope->id() : 0); }
com::Object BookObjects::Styles() { return detail::StylesCollection(shared_from_this()); }

com::Object BookObjects::StyleObject(const std::string& name) {
  return com::Object(std::make_shared<detail::StyleObject>(shared_from_this(), name));
}

com::Object BookObjects::NameObject(int id) {
  if (auto o = names_[id].lock()) return com::Object(o);
  com::Object o(std::make_shared<detail::NameObject>(shared_from_this(), id));
  names_[id] = o.ptr();
  return o;
}

com::Object BookObjects::MakeRange(Sheet* s, std::vector<Rect> rects) {
  return detail::NewRange(shared_from_this(), s, s->track(std::move(rects)));
}

com::Object BookObjects::ActiveSheet() {
  Sheet* s = book_->active();
  return s ? SheetObject(s) : com::Object();
}

com::Object BookObjects::ActiveCell() {
  Sheet* s = book_->active();
  if (!s || s->kind() != Sheet::Worksheet) return {};
  return MakeRange(s, {Rect{s->activeRow, s->activeCol, s->activeRow, s->activeCol}});
}

com::Object BookObjects::Selection() {
  Sheet* s = book_->active();
  if (!s) return {};
  // A chart sheet's selection is the sheet object itself.
  if (s->kind() != Sheet::Worksheet) return SheetObject(s);
  return MakeRange(s, s->selection);
}

com::Object BookObjects::Range(const std::string& text, Sheet* base) {
  Address a;
  Sheet* s = base ? base : book_->active();
  // The text is read as an address relative to A1. It falls back to a defined name when it does
  // not parse, when there is no sheet to resolve it on, when it names a sheet other than base, or
  // when it names a sheet that is not a worksheet.
  if (!ParseAddress(text, *book_, false, &a, 1, 1) || (!a.sheet && !s) || (base && a.sheet && a.sheet != base) ||
      (a.sheet && a.sheet->kind() != Sheet::Worksheet)) {
    // A defined name of the sheet or the workbook.
    std::string n = !text.empty() && text[0] == '=' ? text.substr(1) : text;
    DefinedName* d = book_->lookup(n, s ? s->id() : 0);
    std::vector<std::pair<Sheet*, Rect>> areas;
    // The name's areas must all be on one sheet, and on base when base is given. Otherwise the
    // call raises error 1004.
    if (d && d->refersTo && FormulaAreas(*d->refersTo, *book_, s, &areas) && !areas.empty() && areas.front().first &&
        (!base || areas.front().first == base)) {
      std::vector<Rect> rects;
      for (auto& [sh, r] : areas) {
        if (sh != areas.front().first) Raise1004("Method 'Range' of object '_Global' failed");
        rects.push_back(r);
      }
      return MakeRange(areas.front().first, rects);
    }
    Raise1004("Method 'Range' of object '_Global' failed");
  }
  return MakeRange(a.sheet ? a.sheet : s, a.rects);
}

void BookObjects::Activate(Sheet* s) {
  // Activating the sheet that is already active raises nothing.
  if (book_->activeSheet == s->id()) return;
  book_->activeSheet = s->id();
  if (sheetActivated) sheetActivated(s);
}

void BookObjects::Select(Sheet* s, std::vector<Rect> rects, int row, int col) {
  // The selection is always stored. The callback fires only when the rectangles or the active cell
  // changed, so clicking the same cell again raises no SheetSelectionChange.
  bool same = s->selection == rects && s->activeRow == row && s->activeCol == col;
  s->selection = std::move(rects);
  s->activeRow = row;
  s->activeCol = col;
  if (!same && selectionChanged) selectionChanged(s);
}

void AddWorkbookMembers(com::DispatchBase& wb, std::shared_ptr<BookObjects> b) {
  wb.AddProperty("Worksheets", [b](Args& a) {
    com::Object ws = b->Worksheets();
    if (a.IsMissing(0)) return Variant(ws);
    return com::Invoke(ws, "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
  }, {}, {}, {"Optional Index"});
  wb.AddProperty("Sheets", [b](Args& a) {
    com::Object ws = b->Sheets();
    if (a.IsMissing(0)) return Variant(ws);
    return com::Invoke(ws, "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
  }, {}, {}, {"Optional Index"});
  wb.AddProperty("Charts", [b](Args& a) {
    com::Object cs = b->Charts();
    if (a.IsMissing(0)) return Variant(cs);
    return com::Invoke(cs, "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
  }, {}, {}, {"Optional Index"});
  wb.AddProperty("Names", [b](Args& a) {
    com::Object ns = b->Names();
    if (a.IsMissing(0)) return Variant(ns);
    // Names.Item is added as a method, so the call uses DISPATCH_METHOD. The other collections
    // expose Item as a property.
    return com::Invoke(ns, "Item", com::DISPATCH_METHOD, {com::Arg(a[0])});
  }, {}, {}, {"Optional Index"});
  wb.AddProperty("Styles", [b](Args& a) {
    com::Object st = b->Styles();
    if (a.IsMissing(0)) return Variant(st);
    return com::Invoke(st, "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
  }, {}, {}, {"Optional Index"});
  wb.AddProperty("ActiveSheet", [b](Args&) { return Variant(b->ActiveSheet()); });
  wb.AddProperty("ProtectWindows", [b](Args&) { return Variant(b->book().protectWindows); });
  wb.AddProperty("ProtectStructure", [b](Args&) { return Variant(b->book().protectStructure); });
  wb.AddMethod("Protect", [b](Args& a) {
    Book& book = b->book();
    std::string pw = a.IsMissing(0) ? std::string() : a[0].ToString();
    // Once the workbook is protected, the new password must match the stored digest. The digest is
    // then replaced with that of the new password. Structure defaults to true and Windows to
    // false.
    if ((book.protectStructure || book.protectWindows) && PasswordDigest(pw) != book.bookDigest) {
      Raise1004("The password you supplied is not correct.");
    }
    book.bookDigest = PasswordDigest(pw);
    book.protectStructure = a.Bool(1, true);
    book.protectWindows = a.Bool(2, false);
    book.touch();
    return Variant();
  }, {"Optional Password", "Optional Structure", "Optional Windows"});
  wb.AddMethod("Unprotect", [b](Args& a) {
    Book& book = b->book();
    std::string pw = a.IsMissing(0) ? std::string() : a[0].ToString();
    // With no stored digest, any password unprotects. Both protection flags are cleared together.
    if (!book.bookDigest.empty() && PasswordDigest(pw) != book.bookDigest) {
      Raise1004("The password you supplied is not correct.");
    }
    book.protectStructure = book.protectWindows = false;
    book.bookDigest.clear();
    book.touch();
    return Variant();
  }, {"Optional Password"});
}

void AddApplicationMembers(com::DispatchBase& app, std::function<std::shared_ptr<BookObjects>()> active) {
  app.AddProperty("ActiveSheet", [active](Args&) {
    auto b = active();
    return Variant(b ? b->ActiveSheet() : com::Object());
  });
  app.AddProperty("ActiveCell", [active](Args&) {
    auto b = active();
    return Variant(b ? b->ActiveCell() : com::Object());
  });
  app.AddProperty("Selection", [active](Args&) {
    auto b = active();
    return Variant(b ? b->Selection() : com::Object());
  });
  app.AddProperty("Range", [active](Args& a) {
    auto b = active();
    if (!b) Raise1004("Method 'Range' of object '_Global' failed");
    Sheet* s = b->book().active();
    // With two arguments, or a Range object first, the sheet is the object's sheet when there is
    // one, or else the active sheet. A single text is resolved against the active sheet.
    if (!a.IsMissing(1) || a[0].IsObject()) {
      Sheet* rs = nullptr;
      std::vector<Rect> rr;
      if (a[0].IsObject() && detail::RangeParts(a[0].ToObject(), &rs, &rr)) s = rs;
      if (!s) Raise1004("Method 'Range' of object '_Global' failed");
      return Variant(detail::SheetRange(b, s, a));
    }
    return Variant(b->Range(a[0].ToString()));
  }, {}, {}, {"Cell1", "Optional Cell2"});
  app.AddProperty("Cells", [active](Args& a) {
    auto b = active();
    com::Object sheet = b ? b->ActiveSheet() : com::Object();
    // Cells is passed on to the active sheet's own Cells. With no sheet active, it raises error
    // 1004.
    if (sheet.IsNothing()) Raise1004("Method 'Cells' of object '_Global' failed");
    std::vector<com::Arg> args;
    if (!a.IsMissing(0)) args.emplace_back(a[0]);
    if (!a.IsMissing(1)) args.emplace_back(a[1]);
    return com::Invoke(sheet, "Cells", com::DISPATCH_PROPERTYGET, args);
  }, {}, {}, {"Optional RowIndex", "Optional ColumnIndex"});
  // Missing optional arguments are skipped. Each given argument must be a range, or error 13 is
  // raised, and all must be on the first range's sheet, or error 1004 is raised.
  auto parts = [](Args& a, std::vector<std::pair<Sheet*, std::vector<Rect>>>* out) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a.IsMissing(i)) continue;
      Sheet* s = nullptr;
      std::vector<Rect> r;
      if (!detail::RangeParts(a[i].ToObject(), &s, &r)) vb::Raise(13);
      if (!out->empty() && out->front().first != s) Raise1004("Method 'Union' of object '_Application' failed");
      out->emplace_back(s, r);
    }
  };
  std::vector<std::string> params{"Arg1 As Object", "Arg2 As Object"};
  // Arg1 and Arg2 are required and Arg3 to Arg30 are optional, so both methods take 2 to 30
  // ranges.
  for (int i = 3; i <= 30; ++i) params.push_back("Optional Arg" + std::to_string(i));
  app.AddMethod("Union", [active, parts](Args& a) {
    std::vector<std::pair<Sheet*, std::vector<Rect>>> ps;
    parts(a, &ps);
    std::vector<Rect> all;
    // The rectangles are joined as they are, without merging. For example, A1:B2 with B2:C3 gives
    // a two-area range whose cell B2 appears in both areas.
    for (auto& p : ps) all.insert(all.end(), p.second.begin(), p.second.end());
    auto b = active();
    if (!b) Raise1004();
    return Variant(b->MakeRange(ps.front().first, all));
  }, params);
  app.AddMethod("Intersect", [active, parts](Args& a) {
    std::vector<std::pair<Sheet*, std::vector<Rect>>> ps;
    parts(a, &ps);
    // Each accumulated rectangle is clipped against each rectangle of the next argument, and pairs
    // that do not overlap are dropped. For example, A1:C3 with B2:D4 gives rows max(1,2)=2 to
    // min(3,4)=3 and columns 2 to 3, which is B2:C3.
    std::vector<Rect> acc = ps.front().second;
    for (std::size_t i = 1; i < ps.size(); ++i) {
      std::vector<Rect> next;
      for (const Rect& x : acc) {
        for (const Rect& y : ps[i].second) {
          Rect r{std::max(x.r1, y.r1), std::max(x.c1, y.c1), std::min(x.r2, y.r2), std::min(x.c2, y.c2)};
          if (r.r1 <= r.r2 && r.c1 <= r.c2) next.push_back(r);
        }
      }
      acc = next;
    }
    auto b = active();
    // An empty intersection returns Nothing rather than raising an error.
    if (acc.empty() || !b) return Variant::Nothing();
    return Variant(b->MakeRange(ps.front().first, acc));
  }, params);
}

}  // namespace office::excel
