// Worksheet, Chart, the Worksheets and Sheets collections, Shapes and Shape.
#include <algorithm>

#include <optional>

#include "objects_internal.h"
#include "print_pages.h"
#include "office/office_constants.h"
#include "vb/error.h"
#include "win/casefold.h"
#include "win/files.h"
#include "win/picture.h"

namespace office::excel::detail {

namespace {

// A name is refused when it is empty, longer than 31 chars of the std::string, starts or ends with
// an apostrophe, or contains any of [ ] : * ? / \. For example, "Q1'" fails on the trailing
// apostrophe and "Q1/Q2" fails on the slash.
bool ValidSheetName(const std::string& n) {
  if (n.empty() || n.size() > 31 || n.front() == '\'' || n.back() == '\'') return false;
  return n.find_first_of("[]:*?/\\") == std::string::npos;
}

// The rename, Visible, Delete and Add members below all call this before changing anything, so
// each of them fails while the workbook's structure is protected.
void CheckStructure(Book& b) {
  if (b.protectStructure) Raise1004("Workbook is protected and cannot be changed.");
}

// Counts only sheets at xlSheetVisible; hidden and very hidden sheets both count as not visible.
// The callers use this to keep at least one sheet visible.
int VisibleCount(const Book& b) {
  int n = 0;
  for (const auto& s : b.sheets) n += s->visible == xlSheetVisible;
  return n;
}

// Members common to worksheets and chart sheets.
void AddSheetMembers(com::DispatchBase& o, const std::shared_ptr<BookObjects>& b, int id) {
  // Each accessor finds the sheet again by id through SheetOf on every call, instead of keeping a
  // reference to it.
  o.AddProperty("Name", [b, id](Args&) { return Variant(SheetOf(*b, id).name()); },
                [b, id](Args&, const Variant& v) {
                  Sheet& s = SheetOf(*b, id);
                  std::string n = v.ToString();
                  CheckStructure(b->book());
                  // Renaming a sheet to its own current name passes, because other is then &s. A
                  // different sheet that sheetByName finds with that name, or an invalid name,
                  // raises the same 1004 message.
                  Sheet* other = b->book().sheetByName(n);
                  if (!ValidSheetName(n) || (other && other != &s)) {
                    Raise1004("Cannot rename a sheet to the same name as another sheet, a referenced object library or a workbook referenced by Visual Basic.");
                  }
                  s.setName(n);
                  b->book().touch();
                });
  // indexOf's position plus one, so the first sheet in book order reports 1.
  o.AddProperty("Index", [b, id](Args&) { return Variant(b->book().indexOf(&SheetOf(*b, id)) + 1); });
  o.AddProperty("Visible", [b, id](Args&) { return Variant(SheetOf(*b, id).visible); },
                [b, id](Args&, const Variant& v) {
                  Sheet& s = SheetOf(*b, id);
                  // A Boolean True maps to xlSheetVisible and False to xlSheetHidden, so a Boolean
                  // never gives very hidden. Any other type is read as a number.
                  int x = v.Type() == com::vbBoolean ? (v.ToBool() ? xlSheetVisible : xlSheetHidden) : v.ToLong();
                  // Values outside the three constants are refused before the structure check is
                  // made.
                  if (x != xlSheetVisible && x != xlSheetHidden && x != xlSheetVeryHidden) {
                    Raise1004("Unable to set the Visible property of the Worksheet class");
                  }
                  CheckStructure(b->book());
                  // Hiding the only visible sheet is refused. Hiding a sheet that is already
                  // hidden, or showing one, is not limited by this check.
                  if (x != xlSheetVisible && s.visible == xlSheetVisible && VisibleCount(b->book()) == 1) {
                    Raise1004("Unable to set the Visible property of the Worksheet class");
                  }
                  s.visible = x;
                  // When the active sheet is hidden, activation moves to the first visible sheet
                  // in book order. This goes through b->Activate so the object layer follows the
                  // change.
                  if (x != xlSheetVisible && b->book().activeSheet == id) {
                    for (const auto& other : b->book().sheets) {
                      if (other->visible == xlSheetVisible) {
                        b->Activate(other.get());
                        break;
                      }
                    }
                  }
                  b->book().touch();
                });
  // Only a visible sheet can be activated.
  o.AddMethod("Activate", [b, id](Args&) {
    Sheet& s = SheetOf(*b, id);
    if (s.visible != xlSheetVisible) Raise1004("Activate method of Worksheet class failed");
    b->Activate(&s);
    return Variant();
  });
  // Select behaves exactly like Activate: it ignores Replace and fails on a sheet that is not
  // visible.
  o.AddMethod("Select", [b, id](Args&) {
    Sheet& s = SheetOf(*b, id);
    if (s.visible != xlSheetVisible) Raise1004("Select method of Worksheet class failed");
    b->Activate(&s);
    return Variant();
  }, {"Optional Replace"});
  // Delete is refused on a protected structure and for the last visible sheet. It returns True
  // when it succeeds.
  o.AddMethod("Delete", [b, id](Args&) {
    Sheet& s = SheetOf(*b, id);
    CheckStructure(b->book());
    if (s.visible == xlSheetVisible && VisibleCount(b->book()) == 1) Raise1004("Delete method of Worksheet class failed");
    // This is read before removeSheet runs. After the removal, if the deleted sheet was active,
    // whatever the book reports as active() is activated through b.
    bool wasActive = b->book().activeSheet == id;
    b->book().removeSheet(&s);
    if (wasActive && b->book().active()) b->Activate(b->book().active());
    b->book().touch();
    return Variant(true);
  });
  // Parent and Application lock their weak references on each read.
  o.AddProperty("Parent", [b](Args&) { return Variant(com::Object(b->workbook.lock())); });
  o.AddProperty("Application", [b](Args&) { return Variant(com::Object(b->application.lock())); });
}

// A Shape holds only the sheet id and the picture id. Every member finds the picture again through
// pic(), so a shape whose picture was removed through another object raises "deleted" the next
// time it is used.
class ShapeObject : public com::DispatchBase {
 public:
  ShapeObject(std::shared_ptr<BookObjects> b, int sheetId, int pictureId)
      : DispatchBase("Shape"), b_(std::move(b)), sheetId_(sheetId), id_(pictureId) {
    // Any string is accepted as a name; nothing checks it for uniqueness.
    AddProperty("Name", [this](Args&) { return Variant(pic().name); }, [this](Args&, const Variant& v) {
      pic().name = v.ToString();
      b_->book().touch();
    });
    AddProperty("Locked", [this](Args&) { return Variant(pic().locked); }, [this](Args&, const Variant& v) {
      Sheet& s = SheetOf(*b_, sheetId_);
      // Locked cannot change while the sheet's protection covers drawing objects for code as well.
      // With userInterfaceOnly set, code may still change it.
      if (s.protection.on && s.protection.drawingObjects && !s.protection.userInterfaceOnly) {
        Raise1004("Unable to set the Locked property of the Shape class");
      }
      pic().locked = v.ToBool();
      b_->book().touch();
    });
    Geometry("Left", &Picture::left);
    Geometry("Top", &Picture::top);
    Geometry("Width", &Picture::width);
    Geometry("Height", &Picture::height);
    // Always reports msoPicture, since a sheet's shapes are its pictures.
    AddProperty("Type", [](Args&) { return Variant(office::msoPicture); });
    AddProperty("ID", [this](Args&) { return Variant(pic().id); });
    AddMethod("Delete", [this](Args&) {
      Sheet& s = SheetOf(*b_, sheetId_);
      Picture& p = pic();
      // Deleting is refused only for a locked picture on a sheet protected for drawing objects
      // without userInterfaceOnly. The erase-remove then drops every picture carrying id_.
      if (p.locked && s.protection.on && s.protection.drawingObjects && !s.protection.userInterfaceOnly) {
        Raise1004("Delete method of Shape class failed");
      }
      s.pictures.erase(std::remove_if(s.pictures.begin(), s.pictures.end(), [this](const Picture& x) { return x.id == id_; }),
                       s.pictures.end());
      b_->book().touch();
      return Variant();
    });
    // Select does nothing and returns Empty.
    AddMethod("Select", [](Args&) { return Variant(); }, {"Optional Replace"});
    AddProperty("Parent", [this](Args&) { return Variant(b_->SheetObject(&SheetOf(*b_, sheetId_))); });
  }

 private:
  std::shared_ptr<BookObjects> b_;
  int sheetId_, id_;
  // A linear search by id. The returned reference points into s.pictures and stays valid only
  // until that vector changes.
  Picture& pic() {
    Sheet& s = SheetOf(*b_, sheetId_);
    for (auto& p : s.pictures) {
      if (p.id == id_) return p;
    }
    vb::Raise(-2147024809, "Microsoft Excel", "The specified shape has been deleted.");
  }
  void Geometry(const char* name, double Picture::*field) {
    AddProperty(name, [this, field](Args&) { return Variant(pic().*field); }, [this, field](Args&, const Variant& v) {
      Sheet& s = SheetOf(*b_, sheetId_);
      if (pic().locked && s.protection.on && s.protection.drawingObjects && !s.protection.userInterfaceOnly) {
        Raise1004("The shape is locked on a protected sheet.");
      }
      pic().*field = v.ToDouble();
      b_->book().touch();
    });
  }
};

// The media type is chosen from the data's leading bytes: rfind(..., 0) == 0 matches only at
// position 0. Signatures are tried in the order shown, and unknown data falls back to a generic
// binary type.
std::string MediaType(const std::string& data) {
  if (data.rfind("\x89PNG", 0) == 0) return "image/png";
  if (data.rfind("GIF8", 0) == 0) return "image/gif";
  if (data.rfind("\xFF\xD8", 0) == 0) return "image/jpeg";
  if (data.rfind("BM", 0) == 0) return "image/bmp";
  return "application/octet-stream";
}

// A new collection object is built on each call. The shape lambda also makes a new ShapeObject
// every time, so two Item calls return separate objects for the same picture.
com::Object ShapesObject(std::shared_ptr<BookObjects> b, int id) {
  auto o = std::make_shared<com::DispatchBase>("Shapes");
  auto shape = [b, id](int pid) { return Variant(com::Object(std::make_shared<ShapeObject>(b, id, pid))); };
  o->AddProperty("Count", [b, id](Args&) { return Variant(static_cast<int>(SheetOf(*b, id).pictures.size())); });
  o->AddMethod("Item", [b, id, shape](Args& a) {
    Sheet& s = SheetOf(*b, id);
    // A string index matches picture names case-insensitively, and the first match wins. A number
    // is a 1-based position in s.pictures: with 3 pictures, Item(3) gives pictures[2], while
    // Item(0) or Item(4) raise.
    if (a[0].IsString()) {
      for (const auto& p : s.pictures) {
        if (win::NamesEqualNoCase(p.name, a[0].StringRef())) return shape(p.id);
      }
      vb::Raise(-2147024809, "Microsoft Excel", "The item with the specified name wasn't found.");
    }
    long i = a[0].ToLong();
    if (i < 1 || i > static_cast<long>(s.pictures.size())) vb::Raise(-2147024809, "Microsoft Excel", "The index into the specified collection is out of bounds.");
    return shape(s.pictures[i - 1].id);
  }, {"Index"});
  o->SetDefaultMember("Item");
  o->SetEnumerator([b, id, shape] {
    std::vector<Variant> out;
    for (const auto& p : SheetOf(*b, id).pictures) out.push_back(shape(p.id));
    return out;
  });
  o->AddMethod("AddPicture", [b, id, shape](Args& a) {
    Sheet& s = SheetOf(*b, id);
    // Adding a picture is refused under the same drawing-object protection as Shape.Locked.
    if (s.protection.on && s.protection.drawingObjects && !s.protection.userInterfaceOnly) {
      Raise1004("AddPicture method of Shapes class failed");
    }
    Picture p;
    p.sourcePath = a.String(0);
    // The file's bytes are stored in the picture itself, and a failed read raises.
    if (!win::ReadFileBytes(p.sourcePath, &p.data)) Raise1004("The specified file wasn't found.");
    // Width and Height default to -1. Any negative value, given or defaulted, means the picture's
    // natural size, and the file is decoded as a picture only in that case.
    double w = a.Double(5, -1), h = a.Double(6, -1);
    if (w < 0 || h < 0) {
      win::StdPicture pic;
      if (win::OleLoadPictureFile(p.sourcePath, &pic) != 0) Raise1004("The picture cannot be inserted.");
      // Natural size: HIMETRIC to points.
      if (w < 0) w = pic.Width() * 72.0 / 2540;
      // Each side is converted only when it was not given. For example, a height of 3810 HIMETRIC
      // becomes 3810 * 72 / 2540 = 108 points, while a Width that was given stays as given.
      if (h < 0) h = pic.Height() * 72.0 / 2540;
    }
    p.mediaType = MediaType(p.data);
    p.left = a.Double(3);
    p.top = a.Double(4);
    p.width = w;
    p.height = h;
    // The id comes from a book-wide counter, so ids are distinct across sheets. With the counter
    // at 5, the picture gets id 5 and the name "Picture 5", and the counter moves to 6.
    p.id = b->book().nextPictureId++;
    p.name = "Picture " + std::to_string(p.id);
    s.pictures.push_back(p);
    b->book().touch();
    // p was pushed as a copy, so the returned shape finds the stored picture by its id.
    return shape(p.id);
  }, {"Filename As String", "LinkToFile As Long", "SaveWithDocument As Long", "Left As Single", "Top As Single",
      "Optional Width As Single = -1", "Optional Height As Single = -1"});
  o->AddProperty("Parent", [b, id](Args&) { return Variant(b->SheetObject(&SheetOf(*b, id))); });
  return com::Object(o);
}

// Added only for worksheet-kind sheets; see SheetObjectFor.
void AddWorksheetMembers(com::DispatchBase& o, const std::shared_ptr<BookObjects>& b, int id) {
  o.AddProperty("Type", [](Args&) { return Variant(xlWorksheet); });
  AddSheetPrintMembers(o, b, id);
  o.AddProperty("Cells", [b, id](Args& a) {
    Sheet& s = SheetOf(*b, id);
    // Cells builds a range over the whole grid and forwards its arguments to that range's Item. So
    // Cells(2, 3) is the grid's Item(2, 3), and Cells with no arguments is the whole grid.
    Variant all(NewRange(b, &s, s.track({Rect{1, 1, GridRows(), GridColumns()}})));
    if (a.IsMissing(0)) return all;
    std::vector<com::Arg> args{com::Arg(a[0])};
    if (!a.IsMissing(1)) args.emplace_back(a[1]);
    return com::Invoke(all.ToObject(), "Item", com::DISPATCH_PROPERTYGET, args);
  }, {}, {}, {"Optional RowIndex", "Optional ColumnIndex"});
  o.AddProperty("Range", [b, id](Args& a) { return Variant(SheetRange(b, &SheetOf(*b, id), a)); }, {}, {},
                {"Cell1", "Optional Cell2"});
  for (const char* which : {"Rows", "Columns"}) {
    std::string w = which;
    o.AddProperty(which, [b, id, w](Args& a) {
      Sheet& s = SheetOf(*b, id);
      // Rows and Columns use the same whole-grid range, with 1 passed for Rows and 2 for Columns.
      // Any Index is then forwarded to that range's Item.
      Variant all(NewRange(b, &s, s.track({Rect{1, 1, GridRows(), GridColumns()}}), w == "Rows" ? 1 : 2));
      if (a.IsMissing(0)) return all;
      return com::Invoke(all.ToObject(), "Item", com::DISPATCH_PROPERTYGET, {com::Arg(a[0])});
    }, {}, {}, {"Optional Index"});
  }
  o.AddProperty("UsedRange", [b, id](Args&) {
    Sheet& s = SheetOf(*b, id);
    return Variant(NewRange(b, &s, s.track({s.usedRange()})));
  });
  o.AddProperty("EnableCalculation", [b, id](Args&) { return Variant(SheetOf(*b, id).enableCalculation); },
                [b, id](Args&, const Variant& v) {
                  Sheet& s = SheetOf(*b, id);
                  bool on = v.ToBool();
                  bool was = s.enableCalculation;
                  s.enableCalculation = on;
                  // A recalculation runs only when the flag goes from off to on. Turning it off,
                  // or setting it on when it is already on, does not recalculate.
                  if (on && !was) b->book().recalcSheet(&s);  // switching it on recalculates
                });
  o.AddMethod("Calculate", [b, id](Args&) {
    b->book().recalcSheet(&SheetOf(*b, id));
    return Variant();
  });
  // On a sheet that is already protected, the given password must match the stored digest, so
  // protecting again needs the current password. A missing password is digested as an empty
  // string.
  o.AddMethod("Protect", [b, id](Args& a) {
    Sheet& s = SheetOf(*b, id);
    std::string pw = a.IsMissing(0) ? std::string() : a[0].ToString();
    if (s.protection.on && PasswordDigest(pw) != s.protection.digest) {
      Raise1004("The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the correct capitalization.");
    }
    // Flags left out take their defaults; nothing is kept from an earlier protection.
    SheetProtection p;
    p.on = true;
    p.digest = PasswordDigest(pw);
    // The Allow* parameters are accepted in the call but not read here.
    p.drawingObjects = a.Bool(1, true);
    p.contents = a.Bool(2, true);
    p.scenarios = a.Bool(3, true);
    p.userInterfaceOnly = a.Bool(4, false);
    s.protection = p;
    b->book().touch();
    return Variant();
  }, {"Optional Password", "Optional DrawingObjects", "Optional Contents", "Optional Scenarios",
      "Optional UserInterfaceOnly", "Optional AllowFormattingCells", "Optional AllowFormattingColumns",
      "Optional AllowFormattingRows", "Optional AllowInsertingColumns", "Optional AllowInsertingRows",
      "Optional AllowInsertingHyperlinks", "Optional AllowDeletingColumns", "Optional AllowDeletingRows",
      "Optional AllowSorting", "Optional AllowFiltering", "Optional AllowUsingPivotTables"});
  o.AddMethod("Unprotect", [b, id](Args& a) {
    Sheet& s = SheetOf(*b, id);
    // Unprotecting a sheet that is not protected does nothing.
    if (!s.protection.on) return Variant();
    std::string pw = a.IsMissing(0) ? std::string() : a[0].ToString();
    // A sheet without a password ignores the one given.
    if (!s.protection.digest.empty() && PasswordDigest(pw) != s.protection.digest) {
      Raise1004("The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the correct capitalization.");
    }
    // This discards the digest and every flag, so a later Protect starts from its own defaults.
    s.protection = SheetProtection{};
    b->book().touch();
    return Variant();
  }, {"Optional Password"});
  // Builds a getter for one flag of SheetProtection. It reports False whenever protection is off,
  // whatever the stored flag says.
  auto flag = [b, id](bool SheetProtection::*f) {
    return [b, id, f](Args&) {
      const Sheet& s = SheetOf(*b, id);
      return Variant(s.protection.on && s.protection.*f);
    };
  };
  o.AddProperty("ProtectContents", flag(&SheetProtection::contents));
  o.AddProperty("ProtectDrawingObjects", flag(&SheetProtection::drawingObjects));
  o.AddProperty("ProtectScenarios", flag(&SheetProtection::scenarios));
  // ProtectionMode reports the userInterfaceOnly flag.
  o.AddProperty("ProtectionMode", flag(&SheetProtection::userInterfaceOnly));
  // Each read of Shapes returns a new collection object.
  o.AddProperty("Shapes", [b, id](Args&) { return Variant(ShapesObject(b, id)); });
  o.AddProperty("Names", [b, id](Args&) { return Variant(NewNames(b, id)); });
  // The standard height and width are fixed constants, not values taken from the sheet.
  o.AddProperty("StandardHeight", [](Args&) { return Variant(kDefaultRowHeight); });
  o.AddProperty("StandardWidth", [](Args&) { return Variant(kDefaultColumnWidth); });
}

}  // namespace

com::Object NewShapes(std::shared_ptr<BookObjects> b, int sheetId) { return ShapesObject(std::move(b), sheetId); }

// The object is named Chart or Worksheet by the sheet's kind. Only worksheets get the worksheet
// members, so a chart sheet's object has no Cells, Range or Protect.
com::Object SheetObjectFor(const std::shared_ptr<BookObjects>& b, Sheet* s) {
  auto o = std::make_shared<com::DispatchBase>(s->kind() == Sheet::Chart ? "Chart" : "Worksheet");
  AddSheetMembers(*o, b, s->id());
  if (s->kind() == Sheet::Worksheet) AddWorksheetMembers(*o, b, s->id());
  return com::Object(o);
}

// Sheets, Worksheets (of one kind) and Charts.
com::Object SheetsCollection(const std::shared_ptr<BookObjects>& b, std::optional<Sheet::Kind> only) {
  // Only a collection restricted to charts is named "Charts"; an unrestricted or worksheet-only
  // collection is named "Sheets".
  auto o = std::make_shared<com::DispatchBase>(!only ? "Sheets" : *only == Sheet::Chart ? "Charts" : "Sheets");
  // The list is rebuilt in book order on every use, so Count, Item and enumeration always reflect
  // the sheets the book has now.
  auto list = [b, only] {
    std::vector<Sheet*> out;
    for (const auto& s : b->book().sheets) {
      if (!only || s->kind() == *only) out.push_back(s.get());
    }
    return out;
  };
  o->AddProperty("Count", [list](Args&) { return Variant(static_cast<int>(list().size())); });
  o->AddProperty("Item", [b, list](Args& a) {
    auto all = list();
    // A string matches sheet names case-insensitively, and a number is a 1-based position within
    // the filtered list. For example, Worksheets(2) with the book order Sheet1, Chart1, Sheet2
    // gives Sheet2. Both kinds of failure raise error 9.
    if (a[0].IsString()) {
      for (Sheet* s : all) {
        if (win::NamesEqualNoCase(s->name(), a[0].StringRef())) return Variant(b->SheetObject(s));
      }
      vb::Raise(9);
    }
    long i = a[0].ToLong();
    if (i < 1 || i > static_cast<long>(all.size())) vb::Raise(9);
    return Variant(b->SheetObject(all[i - 1]));
  }, {}, {}, {"Index"});
  o->SetDefaultMember("Item");
  o->SetEnumerator([b, list] {
    std::vector<Variant> out;
    for (Sheet* s : list()) out.push_back(b->SheetObject(s));
    return out;
  });
  o->AddMethod("Add", [b, only](Args& a) {
    CheckStructure(b->book());
    Book& book = b->book();
    // Count defaults to 1, and anything below 1 is refused.
    int count = a.IsMissing(2) ? 1 : a[2].ToLong();
    if (count < 1) Raise1004("Add method of Sheets class failed");
    // Finds the sheet whose object is the one passed in. Before places the new sheet at that
    // sheet's index and After at the index plus one. A non-object, or an object matching no sheet,
    // raises.
    auto position = [&](const Variant& v, int offset) {
      Sheet* s = nullptr;
      std::vector<Rect> r;
      for (const auto& x : book.sheets) {
        if (v.IsObject() && b->SheetObject(x.get()).Is(v.ToObject())) s = x.get();
      }
      (void)r;
      if (!s) Raise1004("Add method of Sheets class failed");
      return book.indexOf(s) + offset;
    };
    // Before wins when both Before and After are given. With neither, the new sheet takes the
    // active sheet's index, which puts it in front of the active sheet.
    int pos = !a.IsMissing(0) ? position(a[0], 0) : !a.IsMissing(1) ? position(a[1], 1) : book.indexOf(book.active());
    // A negative position, such as one that might come from having no active sheet, is clamped to
    // the start.
    if (pos < 0) pos = 0;
    // Type: xlWorksheet, or xlChart for a chart sheet (what Charts.Add adds)
    Sheet::Kind kind = only ? *only : Sheet::Worksheet;
    if (!a.IsMissing(3)) {
      long type = a[3].ToLong();
      if (type != xlWorksheet && type != xlChart) Raise1004("Add method of Sheets class failed");
      kind = type == xlChart ? Sheet::Chart : Sheet::Worksheet;
    }
    Sheet* last = nullptr;
    // Each new sheet is given the same pos and a fresh name built from "Chart" or "Sheet". The
    // last sheet added becomes active and is the one returned.
    for (int i = 0; i < count; ++i)
      last = book.addSheet(book.newSheetName(kind == Sheet::Chart ? "Chart" : "Sheet"), kind, pos);
    b->Activate(last);
    book.touch();
    return Variant(b->SheetObject(last));
  }, {"Optional Before", "Optional After", "Optional Count", "Optional Type"});
  o->AddProperty("Parent", [b](Args&) { return Variant(com::Object(b->workbook.lock())); });
  return com::Object(o);
}

}  // namespace office::excel::detail
