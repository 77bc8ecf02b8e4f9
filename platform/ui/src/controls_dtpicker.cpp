// The date picker: the value and its range, the formats, and the window that shows and edits them.
#include <QDateTime>

#include "controls_internal.h"
#include "dtpicker_view.h"
#include "ui/dtpicker.h"
#include "vb/datetime.h"
#include "vb/error.h"

namespace ui {

namespace {

[[noreturn]] void Invalid() { vb::Raise(380, "DTPicker"); }

// Returns a null QDateTime when `com::Date::ToParts` rejects the serial. Callers test `isNull()`
// to refuse dates they cannot show.
QDateTime ToQt(double serial) {
  int y, mo, d, h, mi, s;
  if (!com::Date{serial}.ToParts(&y, &mo, &d, &h, &mi, &s)) return {};
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The shown format of each Format.
std::string Pattern(int format, const std::string& custom) {
  // Any format other than the three named ones, dtpCustom included, shows the stored custom
  // pattern.
  switch (format) {
    case dtpLongDate: return "dddd, MMMM dd, yyyy";
    case dtpShortDate: return "M/d/yyyy";
    case dtpTime: return "h:mm:ss tt";
    default: return custom;
  }
}

// Acts both as the control's behavior and as the model its view reads. It must be owned by a
// shared_ptr, as `MakeDTPicker` does, because `CreateWidget` hands out `weak_from_this()`.
class DTPickerKind : public KindBehavior, public DatePickerModel, public std::enable_shared_from_this<DTPickerKind> {
 public:
  // Members are set up before the body runs, so `min_`, `max_`, `format_` and `customFormat_`
  // already hold their defaults when they are pushed into the editor here.
  explicit DTPickerKind(Control& c) : control_(c), fields_(vb::Date()) {
    fields_.SetRange(min_, max_);
    fields_.SetFormat(Pattern(format_, customFormat_));
  }

  bool Has(const std::string& p) const override {
    return p == "value" || p == "format" || p == "customformat" || p == "checkbox" || p == "mindate" ||
           p == "maxdate" || p == "year" || p == "month" || p == "day" || p == "text";
  }
  std::vector<std::string> Names() const override {
    return {"Value", "Format", "CustomFormat", "CheckBox", "MinDate", "MaxDate", "Year", "Month", "Day", "Text"};
  }
  // Value and Text report Null and "" while the box is unticked. Year, Month and Day still read
  // the editor's held value.
  bool Get(const std::string& p, com::Variant& out) const override {
    const double value = fields_.Value();
    if (p == "value") out = checked_ ? com::Variant(com::Date{value}) : com::Variant::Null();
    else if (p == "format") out = static_cast<std::int32_t>(format_);
    else if (p == "customformat") out = customFormat_;
    else if (p == "checkbox") out = checkBox_;
    else if (p == "mindate") out = com::Date{min_};
    else if (p == "maxdate") out = com::Date{max_};
    else if (p == "year") out = static_cast<std::int32_t>(vb::Year(value));
    else if (p == "month") out = static_cast<std::int32_t>(vb::Month(value));
    else if (p == "day") out = static_cast<std::int32_t>(vb::Day(value));
    else if (p == "text") out = checked_ ? fields_.Text(false) : std::string();
    else return false;
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (p == "value") {
      SetValue(value);
    } else if (p == "format") {
      long f = value.ToLong();
      // Any number outside dtpLongDate..dtpCustom raises. The editor is only re-patterned when the
      // format really changes.
      if (f < dtpLongDate || f > dtpCustom) Invalid();
      if (f != format_) {
        format_ = static_cast<int>(f);
        fields_.SetFormat(Pattern(format_, customFormat_));
      }
    } else if (p == "customformat") {
      const std::string custom = value.ToString();
      // The custom pattern is always stored but only applied while Format is custom. Switching to
      // custom later picks it up through `Pattern` in the format branch.
      if (custom != customFormat_ && format_ == dtpCustom) fields_.SetFormat(custom);
      customFormat_ = custom;
    } else if (p == "checkbox") {
      checkBox_ = value.ToBool();
      // Without a checkbox the control cannot be unticked, so Value stops reporting Null.
      if (!checkBox_) checked_ = true;
    } else if (p == "mindate" || p == "maxdate") {
      double d = value.ToDate().serial;
      double& bound = p == "mindate" ? min_ : max_;
      // Each bound is checked against the other one, so MinDate may equal MaxDate. Setting MinDate
      // above the current MaxDate raises and leaves both unchanged.
      if (ToQt(d).isNull() || (p == "mindate" ? d > max_ : d < min_)) Invalid();
      bound = d;
      fields_.SetRange(min_, max_);
    } else if (p == "year" || p == "month" || p == "day" || p == "text") {
      vb::Raise(383, "DTPicker", "'" + p + "' property is read-only");
    } else {
      return false;
    }
    return true;
  }
  // Null is only accepted when there is a checkbox, and it merely unticks: the editor keeps its
  // date. A real date must lie within `min_`..`max_` inclusive and convert to a QDateTime.
  void SetValue(const com::Variant& value) {
    if (value.IsNull()) {
      if (!checkBox_) Invalid();
      checked_ = false;
      return;
    }
    double d = value.ToDate().serial;
    if (d < min_ || d > max_ || ToQt(d).isNull()) Invalid();
    fields_.SetValue(d);
    checked_ = true;
  }

  // The view holds only a weak pointer, so it never keeps this behavior alive.
  QWidget* CreateWidget(QWidget* parent) override { return new DatePickerView(weak_from_this(), parent); }
  // The window draws the fields as they are: what is being typed stays.
  void Sync(QWidget* widget) override { widget->update(); }

  // DatePickerModel
  dtp::Editor& Fields() override { return fields_; }
  bool HasCheckBox() const override { return checkBox_; }
  bool Ticked() const override { return checked_; }
  // Typing in the fields raises Changed directly. Picking and ticking go through `UserChoose`,
  // which raises it only when Value differs.
  void Edited() override { ControlAccess::Changed(control_); }
  void Chosen(double serial) override { UserChoose(control_, com::Date{serial}); }
  void Tick(bool ticked) override {
    // Ticking restores the date the editor kept while unticked.
    UserChoose(control_, ticked ? com::Variant(com::Date{fields_.Value()}) : com::Variant::Null());
  }

 private:
  Control& control_;
  dtp::Editor fields_;
  double min_ = vb::DateSerial(1601, 1, 1);
  double max_ = vb::DateSerial(9999, 12, 31);
  int format_ = dtpShortDate;
  std::string customFormat_;
  bool checkBox_ = false;
  bool checked_ = true;
};

}  // namespace

std::shared_ptr<KindBehavior> MakeDTPicker(Control& control) { return std::make_shared<DTPickerKind>(control); }

// Raises error 13 for a control that is not a DTPicker. Changed fires when nullness or the serial
// differs. For example, unticked holding X then ticked gives Null to X, so Changed fires. Choosing
// the shown date again does not fire it.
void UserChoose(Control& picker, const com::Variant& value) {
  auto* p = dynamic_cast<DTPickerKind*>(ControlAccess::Behavior(picker));
  if (!p) vb::Raise(13, "DTPicker");
  com::Variant before = picker.Get("Value");
  p->SetValue(value);
  ControlAccess::Sync(picker);
  com::Variant after = picker.Get("Value");
  if (before.IsNull() != after.IsNull() || (!after.IsNull() && before.ToDate().serial != after.ToDate().serial))
    ControlAccess::Changed(picker);
}

}  // namespace ui
