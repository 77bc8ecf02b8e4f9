#include "dtpicker_view.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>

#include "com/variant.h"
#include "controls_internal.h"

namespace ui {

namespace {

constexpr int kPad = 2;  // between the edit box's edge and the text

QDate DayOf(double serial) {
  int y, mo, d, h, mi, s;
  if (!com::Date{serial}.ToParts(&y, &mo, &d, &h, &mi, &s)) return {};
  return QDate(y, mo, d);
}

QStyleOptionComboBox BoxOption(const QWidget* w, bool down) {
  QStyleOptionComboBox o;
  o.initFrom(w);
  o.editable = true;
  o.frame = true;
  o.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
  if (down) {
    o.state |= QStyle::State_On | QStyle::State_Sunken;
    o.activeSubControls = QStyle::SC_ComboBoxArrow;
  }
  return o;
}

}  // namespace

DatePickerView::DatePickerView(std::weak_ptr<DatePickerModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

std::shared_ptr<DatePickerModel> DatePickerView::Model() const {
  // a window left to a later deletion no longer speaks for its control
  return signalsBlocked() ? nullptr : model_.lock();
}

bool DatePickerView::DroppedDown() const { return calendar_ && calendar_->isVisible(); }

QRect DatePickerView::Field() const {
  QStyleOptionComboBox o = BoxOption(this, false);
  return style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
}

QRect DatePickerView::Arrow() const {
  QStyleOptionComboBox o = BoxOption(this, false);
  return style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxArrow, this);
}

QRect DatePickerView::Check() const {
  auto m = Model();
  if (!m || !m->HasCheckBox()) return {};
  const QRect f = Field();
  const int side = std::min(13, f.height() - 2);
  return {f.left() + kPad, f.top() + (f.height() - side) / 2, side, side};
}

int DatePickerView::TextLeft() const {
  const QRect c = Check();
  return c.isEmpty() ? Field().left() + kPad : c.right() + 1 + 2 * kPad;
}

void DatePickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionComboBox o = BoxOption(this, DroppedDown());
  style()->drawComplexControl(QStyle::CC_ComboBox, &o, &p, this);
  const QRect field = Field();
  p.fillRect(field, palette().brush(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
  auto m = Model();
  if (!m) return;
  const bool ticked = !m->HasCheckBox() || m->Ticked();
  const QRect check = Check();
  if (!check.isEmpty()) {
    QStyleOptionButton b;
    b.initFrom(this);
    b.rect = check;
    b.state &= ~QStyle::State_HasFocus;
    b.state |= ticked ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, &p, this);
  }
  std::vector<dtp::Shown> shown;
  const QString text = QString::fromStdString(m->Fields().Text(true, &shown));
  const QFontMetrics fm = fontMetrics();
  const int left = TextLeft();
  p.setClipRect(field);
  const QColor ink = palette().color(isEnabled() && ticked ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  p.setPen(ink);
  p.drawText(QRect(left, field.top(), field.right() - left, field.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  const int sel = m->Fields().Selected();
  if (hasFocus() && ticked && sel >= 0 && sel < static_cast<int>(shown.size())) {
    const dtp::Shown& s = shown[sel];
    const QString part = text.mid(s.start, s.length);
    const int x = left + fm.horizontalAdvance(text.left(s.start));
    const QRect r(x, field.top() + (field.height() - fm.height()) / 2, fm.horizontalAdvance(part), fm.height());
    p.fillRect(r, palette().brush(QPalette::Active, QPalette::Highlight));
    p.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, part);
  }
}

int DatePickerView::FieldAt(int x) const {
  auto m = Model();
  if (!m) return -1;
  std::vector<dtp::Shown> shown;
  const QString text = QString::fromStdString(m->Fields().Text(true, &shown));
  const QFontMetrics fm = fontMetrics();
  int best = -1, distance = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const int from = TextLeft() + fm.horizontalAdvance(text.left(shown[i].start));
    const int to = from + fm.horizontalAdvance(text.mid(shown[i].start, shown[i].length));
    const int d = x < from ? from - x : x >= to ? x - to + 1 : 0;
    if (best < 0 || d < distance) best = static_cast<int>(i), distance = d;
  }
  return best;
}

template <typename Edit>
void DatePickerView::Apply(Edit edit) {
  auto m = Model();
  if (!m) return;
  CallbackScope scope;
  const bool changed = edit(m->Fields());
  update();
  if (changed) m->Edited();
}

void DatePickerView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  auto m = Model();
  if (!m) return;
  if (Arrow().contains(e->position().toPoint())) {
    if (DroppedDown())
      calendar_->hide();
    else
      DropDown();
    return;
  }
  if (Check().contains(e->position().toPoint())) {
    CallbackScope scope;
    m->Tick(!m->Ticked());
    update();
    return;
  }
  const int field = FieldAt(e->position().toPoint().x());
  Apply([field](dtp::Editor& f) { return f.Select(field); });
}

void DatePickerView::keyPressEvent(QKeyEvent* e) {
  auto m = Model();
  if (!m) return QWidget::keyPressEvent(e);
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  const int key = e->key();
  if (key == Qt::Key_F4 || ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::AltModifier)) {
    DropDown();
    return;
  }
  if (mods != Qt::NoModifier) return QWidget::keyPressEvent(e);  // the form's access keys
  if (key == Qt::Key_Space && m->HasCheckBox()) {
    CallbackScope scope;
    m->Tick(!m->Ticked());
    update();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Apply([](dtp::Editor& f) { return f.Finish(); });
    return e->ignore();  // the form's default button
  }
  const bool edits = !m->HasCheckBox() || m->Ticked();
  switch (key) {
    case Qt::Key_Left: return Apply([](dtp::Editor& f) { return f.Previous(); });
    case Qt::Key_Right: return Apply([](dtp::Editor& f) { return f.Next(); });
    default: break;
  }
  const QString text = e->text();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (!edits) {
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End || !text.isEmpty())
      return;
    return QWidget::keyPressEvent(e);
  }
  switch (key) {
    case Qt::Key_Up: return Apply([](dtp::Editor& f) { return f.Step(1); });
    case Qt::Key_Down: return Apply([](dtp::Editor& f) { return f.Step(-1); });
    case Qt::Key_Home: return Apply([](dtp::Editor& f) { return f.Home(); });
    case Qt::Key_End: return Apply([](dtp::Editor& f) { return f.End(); });
    case Qt::Key_Plus:
      if (keypad) return Apply([](dtp::Editor& f) { return f.Step(1); });
      break;
    case Qt::Key_Minus:
      if (keypad) return Apply([](dtp::Editor& f) { return f.Step(-1); });
      break;
    default: break;
  }
  if (text.size() != 1 || !text[0].isPrint()) return QWidget::keyPressEvent(e);
  const char c = text[0].toLatin1();
  if (c >= '0' && c <= '9') return Apply([c](dtp::Editor& f) { return f.Digit(c - '0'); });
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Apply([c](dtp::Editor& f) { return f.Letter(c); });
  if (c != 0) Apply([c](dtp::Editor& f) { return f.Separator(c); });
}

void DatePickerView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void DatePickerView::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Apply([](dtp::Editor& f) { return f.Finish(); });
}

void DatePickerView::DropDown() {
  auto m = Model();
  if (!m || DroppedDown()) return;
  Apply([](dtp::Editor& f) { return f.Finish(); });
  if (!calendar_) {
    calendar_ = new QCalendarWidget(this);
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // the month calendar of the system's regional settings: weeks from Sunday, no day marked out
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::Text));
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday}) calendar_->setWeekdayTextFormat(d, plain);
    calendar_->installEventFilter(this);
    QObject::connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) { Pick(d); });
    QObject::connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { Pick(d); });
  }
  const dtp::Editor& f = m->Fields();
  calendar_->setDateRange(DayOf(f.Min()), DayOf(f.Max()));
  calendar_->setSelectedDate(DayOf(f.Value()));
  calendar_->adjustSize();
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
  update();
}

void DatePickerView::Pick(const QDate& day) {
  calendar_->hide();
  update();
  auto m = Model();
  if (!m || !day.isValid()) return;
  CallbackScope scope;
  int y, mo, d, h, mi, s;
  com::Date{m->Fields().Value()}.ToParts(&y, &mo, &d, &h, &mi, &s);  // the time of day stays
  m->Chosen(com::Date::FromParts(day.year(), day.month(), day.day(), h, mi, s).serial);
}

bool DatePickerView::eventFilter(QObject* o, QEvent* e) {
  if (o == calendar_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool alt = k->modifiers() & Qt::AltModifier;
    if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F4 || (alt && k->key() == Qt::Key_Up)) {
      calendar_->hide();
      update();
      return true;
    }
  }
  if (o == calendar_ && e->type() == QEvent::Hide) update();
  return QWidget::eventFilter(o, e);
}

}  // namespace ui
