// Font of a range or of a style.
#include <type_traits>

#include "objects_internal.h"
#include "vb/error.h"

namespace office::excel::detail {

namespace {

// Font of a range or of a style.
class FontObject : public com::DispatchBase {
 public:
  // A non-empty style makes this the font of that named style; otherwise it is the font of the
  // areas on the sheet with sheetId.
  FontObject(std::shared_ptr<BookObjects> b, int sheetId, std::shared_ptr<Areas> areas, std::string style)
      : DispatchBase("Font"), b_(std::move(b)), sheetId_(sheetId), areas_(std::move(areas)), style_(std::move(style)) {
    Field("Name", &Format::fontName, [](const Variant& v) { return v.ToString(); });
    Field("Size", &Format::fontSize, [](const Variant& v) {
      double d = v.ToDouble();
      // Sizes outside 1 to 409 raise 1004 before anything is written.
      if (d < 1 || d > 409) Raise1004("Unable to set the Size property of the Font class");
      return d;
    });
    Field("Bold", &Format::bold, [](const Variant& v) { return v.ToBool(); });
  }

 private:
  std::shared_ptr<BookObjects> b_;
  int sheetId_;
  std::shared_ptr<Areas> areas_;
  std::string style_;

  Style& style() {
    Style* s = b_->book().style(style_);
    if (!s) vb::Raise(424);
    return *s;
  }

  // Registers a property that reads and writes one optional Format member; conv turns the assigned
  // variant into the member's value type and may raise.
  template <typename F, typename Conv>
  void Field(const char* name, F Format::*field, Conv conv) {
    using T = typename F::value_type;
    AddProperty(name, [this, field](Args&) {
      if (!style_.empty()) {
        const Style& st = style();
        auto v = st.format.*field;
        // A field the style leaves unset is read from the "Normal" style.
        if (!v) v = b_->book().style("Normal")->format.*field;
        return Variant(*v);
      }
      Sheet& s = SheetOf(*b_, sheetId_);
      // Each visited cell's effective format is compared, so a range with mixed fonts reads as
      // Null.
      return Uniform(s, areas_->rects, [&](int r, int c) { return Variant(*(s.effective(r, c).*field)); });
    }, [this, field, conv](Args&, const Variant& v) {
      T x = conv(v);
      constexpr bool sizes = !std::is_same_v<T, bool>;  // name and size: a row fits its tallest font
      if (!style_.empty()) {
        style().format.*field = x;
        // A style can be used on any sheet, so the rows of every sheet are refitted.
        if (sizes)
          for (auto& sheet : b_->book().sheets) sheet->fitAllRows();
        b_->book().touch();
        return;
      }
      Sheet& s = SheetOf(*b_, sheetId_);
      // A contents-protected sheet raises here, before any cell is written.
      CheckFormatting(s);
      for (const Rect& r : areas_->rects) {
        // The limit applies to each rect separately: a rect over 1000000 cells raises 1004 after
        // the earlier rects have already been written.
        if (r.count() > 1000000) Raise1004("Too many cells");
        for (int row = r.r1; row <= r.r2; ++row)
          for (int c = r.c1; c <= r.c2; ++c) s.entry(row, c).format.*field = x;
        if (sizes) s.fitRows(r.r1, r.r2);
      }
      b_->book().touch();
    });
  }
};

}  // namespace

// Wraps a new FontObject in a com::Object for scripting callers.
com::Object NewFont(std::shared_ptr<BookObjects> b, int sheetId, std::shared_ptr<Areas> areas, std::string style) {
  return com::Object(std::make_shared<FontObject>(std::move(b), sheetId, std::move(areas), std::move(style)));
}

}  // namespace office::excel::detail
