// The check box: its caption wraps at word breaks within the box's width, centred beside the box
// in the control's height, as a Windows check box of a form draws it.
#include <QCheckBox>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "controls_internal.h"

namespace ui {

namespace {

// Measuring and painting use the same flags, so the height heightForWidth reports matches the text
// paintEvent draws.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignVCenter;

class CheckBox : public QCheckBox {
 public:
  explicit CheckBox(QWidget* parent) : QCheckBox(parent) {
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The probe rectangle is made tall so the wrapped text is not clipped while it is measured.
    // The result is never less than the indicator's height.
    QStyleOptionButton opt = Option(QRect(0, 0, width, 1000));
    const QRect text = TextRect(opt);
    const int lines = fontMetrics().boundingRect(text, kTextFlags, this->text()).height();
    return std::max(lines, style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt = Option(rect());
    QStyleOptionButton box = opt;
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    // The indicator is centred vertically in the control's height instead of staying at the
    // style's top position.
    box.rect.moveTop((height() - box.rect.height()) / 2);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const QRect text = TextRect(opt);
    const int align = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | kTextFlags;
    style()->drawItemText(&p, text, align, palette(), isEnabled(), this->text(), QPalette::WindowText);
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      // The focus frame surrounds the drawn text, widened by a pixel on each side and clipped to
      // the control.
      focus.rect = fontMetrics().boundingRect(text, align, this->text()).adjusted(-1, 0, 1, 0) & rect();
      p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }
  // the whole control takes the click, as the text does on Windows
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  QStyleOptionButton Option(const QRect& r) const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = r;
    return opt;
  }
  QRect TextRect(const QStyleOptionButton& opt) const {
    // The style's contents rectangle is stretched to the option's full height, so AlignVCenter
    // centres the text in the whole control.
    QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    r.setTop(opt.rect.top());
    r.setBottom(opt.rect.bottom());
    return r;
  }
};

}  // namespace

QWidget* ControlAccess::CreateCheckBox(Control& c, QWidget* parent) {
  auto* b = new CheckBox(parent);
  // A user click stores 1 for checked and 0 otherwise, so a partially checked box reads as 0, and
  // Click fires only outside sync().
  QObject::connect(b, &QCheckBox::clicked, b, [&c, b] {
    CallbackScope scope;
    if (c.syncing_) return;
    c.value_ = b->isChecked() ? 1 : 0;
    c.FireClick();
  });
  return b;
}

}  // namespace ui
