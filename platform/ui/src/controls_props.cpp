// The properties every VB control has beyond its kind's own: tab order, font, colours, alignment,
// word wrap and auto size, scroll bars, selection, maximum length, array index.
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

#include "controls_internal.h"
#include "ui/forms.h"
#include "vb/error.h"

namespace ui {

namespace {

// A colour counts as a system colour when its top bit is set, which a signed long shows as a
// negative value; anything else is an explicit colour of the form 0x00BBGGRR.
bool IsSystemColor(long c) { return c < 0 || (static_cast<unsigned long>(c) & 0x80000000UL) != 0; }
// The low byte is red, the next is green and the third is blue, so 0x0000FF gives pure red and
// 0xFF0000 gives pure blue.
QColor FromBgr(long c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Only these two kinds keep a SelStart/SelLength/SelText selection in ControlExtra.
bool HasSelection(ControlKind k) { return k == ControlKind::TextBox || k == ControlKind::ComboBox; }
bool HasAlignment(ControlKind k) {
  return k == ControlKind::Label || k == ControlKind::TextBox || k == ControlKind::CheckBox ||
         k == ControlKind::OptionButton;
}

// This raises VB error 380 for every out-of-range property value in this file.
[[noreturn]] void Invalid() { vb::Raise(380, "Control"); }

// The length is passed explicitly, so a string with embedded NULs converts whole.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

ControlExtra& ControlAccess::Extra(Control& c) { return *c.x_; }
void ControlAccess::SetIndex(Control& c, int index) { c.index_ = index; }

// This copies another control's properties onto a new array element while keeping the parts that
// belong to the target: its own tab index, a behaviour built for itself, an empty selection, and
// hidden visibility.
void ControlAccess::CopyFrom(Control& to, const Control& from) {
  // This saves the tab index first, because the whole-struct copy on the next line overwrites it.
  int tab = to.x_->tabIndex;
  *to.x_ = *from.x_;
  to.x_->tabIndex = tab;
  to.x_->design = false;
  // The copied behaviour refers to the source control, so a fresh one is built for this control.
  to.x_->behavior = MakeKindBehavior(to.kind_, to);
  to.x_->selStart = to.x_->selLength = 0;
  to.caption_ = from.caption_;
  to.text_ = from.text_;
  to.tag_ = from.tag_;
  to.toolTip_ = from.toolTip_;
  to.enabled_ = from.enabled_;
  to.visible_ = false;
  to.multiLine_ = from.multiLine_;
  to.locked_ = from.locked_;
  to.picture_ = from.picture_;
  to.items_ = from.items_;
  to.geometry_ = from.geometry_;
  to.onClick_ = from.onClick_;
  to.onChange_ = from.onChange_;
  to.onDblClick_ = from.onDblClick_;
}

// This is a per-kind table of which extra properties exist. For example, an Image has only Index,
// and a Label has Alignment and WordWrap but no TabStop.
bool Control::extraHas(const std::string& p) const {
  if (p == "index") return true;
  if (p == "tabindex") return kind_ != ControlKind::Image;
  if (p == "tabstop") return kind_ != ControlKind::Image && kind_ != ControlKind::Label && kind_ != ControlKind::Frame;
  if (p == "fontname" || p == "fontsize" || p == "fontbold" || p == "fontunderline" || p == "forecolor" ||
      p == "backcolor")
    return kind_ != ControlKind::Image;
  if (p == "alignment") return HasAlignment(kind_);
  if (p == "wordwrap" || p == "usemnemonic") return kind_ == ControlKind::Label;
  if (p == "autosize") return kind_ == ControlKind::Label || kind_ == ControlKind::PictureBox;
  if (p == "scrollbars" || p == "maxlength" || p == "passwordchar") return kind_ == ControlKind::TextBox;
  if (p == "selstart" || p == "sellength" || p == "seltext") return HasSelection(kind_);
  return false;
}

// An unset font attribute (empty name, size 0 or less, or a flag below 0) reports the widget's
// actual font, or fixed defaults when there is no widget yet.
bool Control::extraGet(const std::string& p, com::Variant& out) const {
  const ControlExtra& x = *x_;
  QString text = Q(text_);
  if (p == "index") {
    // A control that is not part of a control array keeps a negative index.
    if (index_ < 0) vb::Raise(343, "Control", "Object not an array");
    out = static_cast<std::int16_t>(index_);
  } else if (p == "tabindex") {
    out = static_cast<std::int16_t>(x.tabIndex);
  } else if (p == "tabstop") {
    out = x.tabStop;
  } else if (p == "fontname") {
    out = x.fontName.empty() && widget_ ? widget_->font().family().toStdString() : x.fontName;
  } else if (p == "fontsize") {
    out = x.fontSize > 0 ? x.fontSize : widget_ ? widget_->font().pointSizeF() : 8.0;
  } else if (p == "fontbold") {
    out = x.fontBold >= 0 ? x.fontBold != 0 : widget_ && widget_->font().bold();
  } else if (p == "fontunderline") {
    out = x.fontUnderline >= 0 ? x.fontUnderline != 0 : widget_ && widget_->font().underline();
  } else if (p == "forecolor") {
    // A negative stored colour means no override, so a fixed system-colour value is reported
    // instead of -1.
    out = static_cast<std::int32_t>(x.foreColor < 0 ? 0x80000012L : x.foreColor);
  } else if (p == "backcolor") {
    out = static_cast<std::int32_t>(x.backColor < 0 ? 0x8000000FL : x.backColor);
  } else if (p == "alignment") {
    out = static_cast<std::int16_t>(x.alignment);
  } else if (p == "wordwrap") {
    out = x.wordWrap;
  } else if (p == "usemnemonic") {
    out = x.useMnemonic;
  } else if (p == "autosize") {
    out = x.autoSize;
  } else if (p == "scrollbars") {
    out = static_cast<std::int16_t>(x.scrollBars);
  } else if (p == "maxlength") {
    out = static_cast<std::int32_t>(x.maxLength);
  } else if (p == "passwordchar") {
    out = x.passwordChar;
  } else if (p == "selstart") {
    // The text can shrink after SelStart is set, so the reported start is clamped to the current
    // length.
    out = static_cast<std::int32_t>(std::min<long>(x.selStart, text.size()));
  } else if (p == "sellength") {
    out = static_cast<std::int32_t>(x.selLength);
  } else if (p == "seltext") {
    out = text.mid(static_cast<int>(x.selStart), static_cast<int>(x.selLength)).toStdString();
  } else {
    return false;
  }
  return true;
}

// This returns false for properties it does not own, so the caller can try the kind's own
// properties. Most branches end in sync() to push the new value to the widget.
bool Control::extraLet(const std::string& p, const com::Variant& value) {
  ControlExtra& x = *x_;
  if (p == "index") vb::Raise(383, "Control", "'Index' property is read-only");
  if (p == "multiline" || p == "scrollbars") {
    // Both choose the kind of window: fixed once the form is loaded.
    if (widget_) vb::Raise(383, "Control", "'" + p + "' property is read-only");
    if (p == "multiline") {
      multiLine_ = value.ToBool();
    } else {
      int v = value.ToInteger();
      if (v < 0 || v > 3) Invalid();
      x.scrollBars = v;
    }
    return true;
  }
  QString text = Q(text_);
  // Setting TabIndex renumbers every control on the form that has a tab index. For example, with
  // A=0, B=1, C=2, setting C to 0 gives [C, A, B] = 0, 1, 2, and setting it to 10 puts C last at
  // 2.
  if (p == "tabindex") {
    int v = value.ToInteger();
    if (v < 0) Invalid();
    // The others move up or down so that the indexes stay 0..n-1 in order.
    std::vector<Control*> order;
    for (Control* c : form_->Controls())
      if (c != this && c->extraHas("tabindex")) order.push_back(c);
    // A stable sort keeps equal indexes in form order, so duplicates are resolved
    // deterministically.
    std::stable_sort(order.begin(), order.end(),
                     [](Control* a, Control* b) { return a->x_->tabIndex < b->x_->tabIndex; });
    // An index past the end clamps to the last position, so the indexes never have gaps.
    std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(v), order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), this);
    for (std::size_t i = 0; i < order.size(); ++i) order[i]->x_->tabIndex = static_cast<int>(i);
    // Only the form's tab order changes here, so no sync() call is needed.
    form_->applyTabOrder();
    return true;
  }
  if (p == "tabstop") {
    x.tabStop = value.ToBool();
  } else if (p == "fontname") {
    std::string name = value.ToString();
    if (name.empty()) Invalid();
    x.fontName = name;
  } else if (p == "fontsize") {
    double size = value.ToDouble();
    // The size must be positive and no more than 2160 points.
    if (size <= 0 || size > 2160) Invalid();
    x.fontSize = size;
  } else if (p == "fontbold") {
    x.fontBold = value.ToBool() ? 1 : 0;
  } else if (p == "fontunderline") {
    x.fontUnderline = value.ToBool() ? 1 : 0;
  } else if (p == "forecolor" || p == "backcolor") {
    long c = value.ToLong();
    // Explicit colours must fit in 24 bits. Any system colour is stored as -1, which syncExtra
    // treats as no override.
    if (!IsSystemColor(c) && c > 0xFFFFFF) Invalid();
    (p == "forecolor" ? x.foreColor : x.backColor) = IsSystemColor(c) ? -1 : c;
  } else if (p == "alignment") {
    int v = value.ToInteger();
    // CheckBox and OptionButton accept only 0 or 1; Label and TextBox also accept 2.
    int max = kind_ == ControlKind::CheckBox || kind_ == ControlKind::OptionButton ? 1 : 2;
    if (v < 0 || v > max) Invalid();
    x.alignment = v;
  } else if (p == "wordwrap") {
    x.wordWrap = value.ToBool();
  } else if (p == "usemnemonic") {
    x.useMnemonic = value.ToBool();
  } else if (p == "autosize") {
    x.autoSize = value.ToBool();
  } else if (p == "maxlength") {
    long v = value.ToLong();
    if (v < 0) Invalid();
    x.maxLength = v;
  } else if (p == "passwordchar") {
    QString v = Q(value.ToString());
    x.passwordChar = v.left(1).toStdString();  // one character, as VB keeps
  } else if (p == "selstart") {
    long v = value.ToLong();
    if (v < 0) Invalid();
    // Moving the start collapses the selection, so SelLength must be set after SelStart.
    x.selStart = std::min<long>(v, text.size());
    x.selLength = 0;
  } else if (p == "sellength") {
    long v = value.ToLong();
    if (v < 0) Invalid();
    // The length is clamped to the text after the start. For example, with text "Hello", SelStart
    // 2 and SelLength 10, the stored length is min(10, 5-2) = 3.
    x.selLength = std::min<long>(v, text.size() - std::min<long>(x.selStart, text.size()));
  } else if (p == "seltext") {
    long start = std::min<long>(x.selStart, text.size());
    QString put = Q(value.ToString());
    // The selection is replaced by the new text, and the caret then sits right after the inserted
    // text.
    text.replace(static_cast<int>(start), static_cast<int>(x.selLength), put);
    x.selStart = start + put.size();
    x.selLength = 0;
    std::string t = text.toStdString();
    // sync() and changed() run only when the text really differs, so assigning identical text
    // raises no Change event.
    if (t != text_) {
      text_ = std::move(t);
      sync();
      changed();
    }
    // This returns early because sync() has already run when the text changed.
    return true;
  } else {
    return false;
  }
  sync();
  return true;
}

// This pushes the ControlExtra values onto the live widget. It does nothing before the widget
// exists, so values set at design time take effect when the form creates it.
void Control::syncExtra() {
  if (!widget_) return;
  const ControlExtra& x = *x_;
  if (!x.fontName.empty() || x.fontSize > 0 || x.fontBold >= 0 || x.fontUnderline >= 0) {
    // The font starts from the parent's font, so attributes that are not overridden still follow
    // the container rather than any earlier override on this widget.
    QFont f = widget_->parentWidget() ? widget_->parentWidget()->font() : widget_->font();
    if (!x.fontName.empty()) f.setFamily(Q(x.fontName));
    if (x.fontSize > 0) f.setPointSizeF(x.fontSize);
    if (x.fontBold >= 0) f.setBold(x.fontBold != 0);
    if (x.fontUnderline >= 0) f.setUnderline(x.fontUnderline != 0);
    widget_->setFont(f);
  }
  if (x.foreColor >= 0 || x.backColor >= 0) {
    QPalette pal = widget_->palette();
    if (x.foreColor >= 0) {
      pal.setColor(QPalette::WindowText, FromBgr(x.foreColor));
      pal.setColor(QPalette::Text, FromBgr(x.foreColor));
      pal.setColor(QPalette::ButtonText, FromBgr(x.foreColor));
    }
    if (x.backColor >= 0) {
      pal.setColor(QPalette::Window, FromBgr(x.backColor));
      pal.setColor(QPalette::Base, FromBgr(x.backColor));
      pal.setColor(QPalette::Button, FromBgr(x.backColor));
      // Without auto-fill the widget does not paint its background, and the Window colour would
      // not show.
      widget_->setAutoFillBackground(true);
    }
    widget_->setPalette(pal);
  }
  Qt::Alignment h = x.alignment == vbRightJustify ? Qt::AlignRight : x.alignment == vbCenter ? Qt::AlignHCenter
                                                                                               : Qt::AlignLeft;
  if (auto* l = qobject_cast<QLabel*>(widget_); l && kind_ == ControlKind::Label) {
    l->setWordWrap(x.wordWrap);
    // Wrapped label text starts at the top, while a single line is centred vertically.
    l->setAlignment(h | (x.wordWrap ? Qt::AlignTop : Qt::AlignVCenter));
  } else if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
    e->setAlignment(h | Qt::AlignVCenter);
    // A MaxLength of 0 means no VB limit, so the limit falls back to 32767.
    e->setMaxLength(x.maxLength > 0 ? static_cast<int>(x.maxLength) : 32767);
    e->setEchoMode(x.passwordChar.empty() ? QLineEdit::Normal : QLineEdit::Password);
    // The style sheet takes the password character's Unicode code point, so the chosen character
    // is shown instead of the platform's default.
    e->setStyleSheet(x.passwordChar.empty() ? QString()
                                            : QStringLiteral("lineedit-password-character: %1")
                                                  .arg(Q(x.passwordChar).at(0).unicode()));
    ControlAccess::SyncEditSelection(*this);
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(widget_)) {
    // ScrollBars is a bit mask, so the horizontal and vertical bars are tested separately.
    t->setHorizontalScrollBarPolicy(x.scrollBars & vbHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(x.scrollBars & vbVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A horizontal scroll bar turns off line wrapping, so long lines scroll instead of wrapping.
    t->setLineWrapMode(x.scrollBars & vbHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // Tab stops every 32 dialog units of its font, as in a Windows edit control.
    t->setTabStopDistance(8 * DialogBaseUnitX(t->font()));
    ControlAccess::SyncEditSelection(*this);
  } else if (kind_ == ControlKind::ComboBox) {
    ControlAccess::SyncEditSelection(*this);
  } else if (auto* b = qobject_cast<QCheckBox*>(widget_)) {
    b->setLayoutDirection(x.alignment == vbRightJustify ? Qt::RightToLeft : Qt::LeftToRight);
  } else if (auto* r = qobject_cast<QRadioButton*>(widget_)) {
    r->setLayoutDirection(x.alignment == vbRightJustify ? Qt::RightToLeft : Qt::LeftToRight);
  }
  // AutoSize is reapplied after every font or text change, so the geometry follows the new
  // content.
  if (x.autoSize) ControlAccess::ApplyGeometry(*this);
}

}  // namespace ui
