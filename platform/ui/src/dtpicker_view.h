// The date picker's window: the fields in an edit box with the drop-down button beside them (and
// the check box before them when the picker has one), the selected field highlighted while the
// picker has the focus. Keys go to the fields (dtpicker_fields.h); a click selects the field under
// it; F4, Alt+Down and the button drop the month calendar, where a click or Enter picks a day and
// Escape closes it.
#pragma once
#include <QWidget>

#include <memory>

#include "dtpicker_fields.h"

class QCalendarWidget;

namespace ui {

// What the window edits: the picker's fields and its check box.
struct DatePickerModel {
  virtual ~DatePickerModel() = default;
  virtual dtp::Editor& Fields() = 0;
  virtual bool HasCheckBox() const = 0;
  virtual bool Ticked() const = 0;
  // After a key changed the fields' value.
  virtual void Edited() = 0;
  virtual void Chosen(double serial) = 0;  // a day of the calendar
  virtual void Tick(bool ticked) = 0;
};

class DatePickerView : public QWidget {
 public:
  DatePickerView(std::weak_ptr<DatePickerModel> model, QWidget* parent);

  bool DroppedDown() const;
  QCalendarWidget* Calendar() const { return calendar_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::shared_ptr<DatePickerModel> Model() const;
  // Runs a key's edit of the fields; reports a changed value.
  template <typename Edit>
  void Apply(Edit edit);
  void DropDown();
  void Pick(const class QDate& day);
  QRect Field() const;  // the edit box inside the frame
  QRect Arrow() const;
  QRect Check() const;  // the check box, empty without one
  int TextLeft() const;
  int FieldAt(int x) const;

  std::weak_ptr<DatePickerModel> model_;
  QCalendarWidget* calendar_ = nullptr;
};

}  // namespace ui
