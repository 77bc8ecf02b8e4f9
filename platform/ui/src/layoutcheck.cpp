#include "ui/layoutcheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <climits>

#include "controls_internal.h"
#include "ui/forms.h"

namespace ui {

namespace {

std::string Describe(const QWidget* w, const QString& text, QSize need, QSize has) {
  return w->objectName().toStdString() + ": '" + text.toStdString() + "' needs " + std::to_string(need.width()) +
         " x " + std::to_string(need.height()) + " pixels, has " + std::to_string(has.width()) + " x " +
         std::to_string(has.height());
}

bool Shows(const QWidget* w) { return w->isVisibleTo(w->window()); }

void CheckLabel(const QLabel* l, std::vector<std::string>& out) {
  if (!l->pixmap().isNull() || l->text().isEmpty()) return;
  QString text = l->text();  // as drawn: the label has taken out its access key
  QFontMetrics m(l->font());
  QRect box = l->contentsRect();
  int indent = l->indent() > 0 ? l->indent() : 0;
  QSize need;
  if (l->wordWrap()) {
    QRect r = m.boundingRect(QRect(0, 0, box.width() - indent, INT_MAX), Qt::TextWordWrap, text);
    need = QSize(r.width(), r.height());
    if (r.height() > box.height()) out.push_back(Describe(l, text, need, box.size()));
  } else {
    need = QSize(m.horizontalAdvance(text) + indent, m.height());
    if (need.width() > box.width() || need.height() > box.height()) out.push_back(Describe(l, text, need, box.size()));
  }
}

void CheckButton(const QAbstractButton* b, std::vector<std::string>& out) {
  if (b->text().isEmpty()) return;
  QFontMetrics m(b->font());
  QString text = MnemonicShown(b->text());
  // A push button needs its text and a little margin; check boxes and option buttons their indicator
  // too (the style's own size).
  QSize need = qobject_cast<const QPushButton*>(b) ? QSize(m.horizontalAdvance(text) + 6, m.height()) : b->sizeHint();
  if (b->hasHeightForWidth()) {
    // a caption that wraps needs its longest word on a line and its lines in the height
    int word = 0;
    for (const QString& w : text.split(' ', Qt::SkipEmptyParts)) word = std::max(word, m.horizontalAdvance(w));
    need = QSize(need.width() - m.horizontalAdvance(text) + word, b->heightForWidth(b->width()));
  }
  if (need.width() > b->width() || need.height() > b->height() + 4) out.push_back(Describe(b, text, need, b->size()));
}

void CheckFrame(const QGroupBox* g, std::vector<std::string>& out) {
  if (g->title().isEmpty()) return;
  QFontMetrics m(g->font());
  QSize need(m.horizontalAdvance(MnemonicShown(g->title())) + 8, m.height());
  if (need.width() > g->width()) out.push_back(Describe(g, MnemonicShown(g->title()), need, g->size()));
}

void CheckToolBar(const QToolBar* bar, std::vector<std::string>& out) {
  for (const QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    // The extension button shows when some tools do not fit.
    if (b->objectName() == "qt_toolbar_ext_button" && b->isVisible())
      out.push_back(bar->objectName().toStdString() + ": tools are hidden behind the overflow arrow");
  }
}

void CheckIconList(const QListWidget* list, std::vector<std::string>& out) {
  if (list->viewMode() != QListView::IconMode) return;
  QFontMetrics m(list->font());
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    int width = item->sizeHint().width() > 0 ? item->sizeHint().width() : list->viewport()->width();
    // The item's text is drawn inside the focus frame's margins.
    int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    int textWidth = m.horizontalAdvance(item->text()) + margin;
    if (textWidth > width)
      out.push_back(list->objectName().toStdString() + ": '" + item->text().toStdString() + "' does not fit on one line (" +
                    std::to_string(textWidth) + " pixels in " + std::to_string(width) + ")");
    QSize icon = item->icon().actualSize(list->iconSize());
    if (!item->icon().isNull() && icon != list->iconSize())
      out.push_back(list->objectName().toStdString() + ": '" + item->text().toStdString() + "' has a " +
                    std::to_string(icon.width()) + "-pixel icon among " + std::to_string(list->iconSize().width()) +
                    "-pixel ones");
  }
}

}  // namespace

std::vector<std::string> LayoutFaults(Form& form) {
  std::vector<std::string> out;
  QWidget* w = form.widget();
  if (!w) return out;
  for (const QWidget* c : w->findChildren<QWidget*>()) {
    if (!Shows(c)) continue;
    if (auto* l = qobject_cast<const QLabel*>(c)) CheckLabel(l, out);
    else if (auto* b = qobject_cast<const QAbstractButton*>(c); b && !qobject_cast<const QToolButton*>(c))
      CheckButton(b, out);
    else if (auto* g = qobject_cast<const QGroupBox*>(c)) CheckFrame(g, out);
    else if (auto* t = qobject_cast<const QToolBar*>(c)) CheckToolBar(t, out);
    else if (auto* li = qobject_cast<const QListWidget*>(c)) CheckIconList(li, out);
  }
  // A control docked to an edge of the form (a status bar, a toolbar) covers no other control.
  for (const QWidget* docked : HostedAccess::DockedViews(form))
    for (Control* c : form.Controls()) {
      const QWidget* v = c->widget();
      if (!v || v == docked || v->parentWidget() != docked->parentWidget() || !Shows(v)) continue;
      if (v->geometry().intersects(docked->geometry()))
        out.push_back(c->Name() + ": covered by " + docked->objectName().toStdString() + " docked to the form's edge");
    }
  // A caption marks one access key at most: a name with "&" in it (a brand) must double it.
  for (Control* c : form.Controls()) {
    if (!c->widget() || !Shows(c->widget())) continue;
    ControlKind k = c->Kind();
    bool marks = k == ControlKind::CommandButton || k == ControlKind::CheckBox || k == ControlKind::OptionButton ||
                 k == ControlKind::Frame || (k == ControlKind::Label && c->Get("UseMnemonic").ToBool());
    if (!marks) continue;
    int keys = AccessKeys(QString::fromStdString(c->Caption()));
    if (keys > 1)
      out.push_back(c->Name() + ": '" + c->Caption() + "' marks " + std::to_string(keys) + " access keys");
  }
  return out;
}

std::string LayoutFaultText(Form& form) {
  std::string all;
  for (const std::string& s : LayoutFaults(form)) all += "\n  " + s;
  return all;
}

std::string LayoutFaultText(unsigned hwnd) {
  Form* form = Form::FromHandle(hwnd);
  return form ? LayoutFaultText(*form) : "no form";
}

}  // namespace ui
