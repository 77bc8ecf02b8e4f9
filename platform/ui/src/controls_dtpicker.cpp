// The date picker: the value and its range, the formats, and the QDateTimeEdit that shows it.
#include <QDateTimeEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "controls_internal.h"
#include "ui/dtpicker.h"
#include "vb/datetime.h"
#include "vb/error.h"

namespace ui {

namespace {

[[noreturn]] void Invalid() { vb::Raise(380, "DTPicker", "Invalid property value"); }

QDateTime ToQt(double serial) {
  int y, mo, d, h, mi, s;
  if (!com::Date{serial}.ToParts(&y, &mo, &d, &h, &mi, &s)) return {};
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class DTPickerKind : public KindBehavior {
 public:
  explicit DTPickerKind(Control& c) : control_(c), value_(vb::Date()) {}

  bool Has(const std::string& p) const override {
    return p == "value" || p == "format" || p == "customformat" || p == "checkbox" || p == "mindate" ||
           p == "maxdate" || p == "year" || p == "month" || p == "day" || p == "text";
  }
  std::vector<std::string> Names() const override {
    return {"Value", "Format", "CustomFormat", "CheckBox", "MinDate", "MaxDate", "Year", "Month", "Day", "Text"};
  }
  bool Get(const std::string& p, com::Variant& out) const override {
    if (p == "value") out = checked_ ? com::Variant(com::Date{value_}) : com::Variant::Null();
    else if (p == "format") out = static_cast<std::int32_t>(format_);
    else if (p == "customformat") out = customFormat_;
    else if (p == "checkbox") out = checkBox_;
    else if (p == "mindate") out = com::Date{min_};
    else if (p == "maxdate") out = com::Date{max_};
    else if (p == "year") out = static_cast<std::int32_t>(vb::Year(value_));
    else if (p == "month") out = static_cast<std::int32_t>(vb::Month(value_));
    else if (p == "day") out = static_cast<std::int32_t>(vb::Day(value_));
    else if (p == "text") out = Text();
    else return false;
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (p == "value") {
      SetValue(value);
    } else if (p == "format") {
      long f = value.ToLong();
      if (f < dtpLongDate || f > dtpCustom) Invalid();
      format_ = static_cast<int>(f);
    } else if (p == "customformat") {
      customFormat_ = value.ToString();
    } else if (p == "checkbox") {
      checkBox_ = value.ToBool();
      if (!checkBox_) checked_ = true;
    } else if (p == "mindate" || p == "maxdate") {
      double d = value.ToDate().serial;
      double& bound = p == "mindate" ? min_ : max_;
      if (ToQt(d).isNull() || (p == "mindate" ? d > max_ : d < min_)) Invalid();
      bound = d;
      value_ = std::clamp(value_, min_, max_);
    } else if (p == "year" || p == "month" || p == "day" || p == "text") {
      vb::Raise(383, "DTPicker", "'" + p + "' property is read-only");
    } else {
      return false;
    }
    return true;
  }
  void SetValue(const com::Variant& value) {
    if (value.IsNull()) {
      if (!checkBox_) Invalid();
      checked_ = false;
      return;
    }
    double d = value.ToDate().serial;
    if (d < min_ || d > max_ || ToQt(d).isNull()) Invalid();
    value_ = d;
    checked_ = true;
  }
  std::string Text() const {
    if (!checked_) return {};
    QDateTime dt = ToQt(value_);
    switch (format_) {
      case dtpLongDate: return vb::FormatDateTime(std::floor(value_), vb::vbLongDate);
      case dtpShortDate: return vb::FormatDateTime(std::floor(value_), vb::vbShortDate);
      case dtpTime: return vb::FormatDateTime(value_ - std::floor(value_), vb::vbLongTime);
      default: return QLocale::c().toString(dt, QString::fromStdString(customFormat_).replace("tt", "AP")).toStdString();
    }
  }

  QWidget* CreateWidget(QWidget* parent) override {
    auto* e = new QDateTimeEdit(parent);
    e->setCalendarPopup(true);
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime& dt) {
      CallbackScope scope;
      if (syncing_) return;
      QDate d = dt.date();
      QTime t = dt.time();
      try {
        UserChoose(control_, com::Date::FromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
      } catch (const vb::Error&) {
        ControlAccess::Sync(control_);  // a date the range refuses goes back
      }
    });
    return e;
  }
  void Sync(QWidget* widget) override {
    auto* e = static_cast<QDateTimeEdit*>(widget);
    syncing_ = true;
    e->setDateTimeRange(ToQt(min_), ToQt(max_));
    e->setDateTime(ToQt(value_));
    switch (format_) {
      case dtpLongDate: e->setDisplayFormat("dddd, MMMM dd, yyyy"); break;
      case dtpShortDate: e->setDisplayFormat("M/d/yyyy"); break;
      case dtpTime: e->setDisplayFormat("h:mm:ss AP"); break;
      default: e->setDisplayFormat(QString::fromStdString(customFormat_).replace("tt", "AP"));
    }
    syncing_ = false;
  }

 private:
  Control& control_;
  double value_;
  double min_ = vb::DateSerial(1601, 1, 1);
  double max_ = vb::DateSerial(9999, 12, 31);
  int format_ = dtpShortDate;
  std::string customFormat_;
  bool checkBox_ = false;
  bool checked_ = true;
  bool syncing_ = false;
};

}  // namespace

std::shared_ptr<KindBehavior> MakeDTPicker(Control& control) { return std::make_shared<DTPickerKind>(control); }

void UserChoose(Control& picker, const com::Variant& value) {
  auto* p = dynamic_cast<DTPickerKind*>(ControlAccess::Behavior(picker));
  if (!p) vb::Raise(13, "DTPicker", "Type mismatch");
  com::Variant before = picker.Get("Value");
  p->SetValue(value);
  ControlAccess::Sync(picker);
  com::Variant after = picker.Get("Value");
  if (before.IsNull() != after.IsNull() || (!after.IsNull() && before.ToDate().serial != after.ToDate().serial))
    ControlAccess::Changed(picker);
}

}  // namespace ui
