// The text box's widget as a Windows edit control: the widget moves the caret and the selection
// (keys and mouse) and the control follows them; characters, Backspace and Enter go through
// KeyPress and the control's own typing; Ctrl+A/C/X/V and Shift+Insert, Ctrl+Insert, Shift+Delete
// use the machine's clipboard; MaxLength, Locked and PasswordChar hold for every edit.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>

#include "controls_internal.h"
#include "ui/forms.h"
#include "vb/clipboard.h"
#include "vb/error.h"

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// For a combo box this gives its line edit, which Qt reports as null when the combo box is not
// editable.
QLineEdit* LineEditOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  if (auto* b = qobject_cast<QComboBox*>(w)) return b->lineEdit();
  return nullptr;
}

// Positions in the text (CR LF) and in a multi-line widget (LF).
int ShownPosition(const QString& text, long position) {
  // This counts every character before the position except a CR that is directly followed by LF.
  // For example, in "ab\r\ncd", text position 4 (the 'c') becomes shown position 3.
  int out = 0;
  long end = std::min<long>(position, text.size());
  for (long i = 0; i < end; ++i)
    if (!(text[static_cast<int>(i)] == QLatin1Char('\r') && i + 1 < text.size() &&
          text[static_cast<int>(i + 1)] == QLatin1Char('\n')))
      ++out;
  return out;
}

// This adds one for each LF before the position. For example, in "ab\ncd", shown position 3
// becomes text position 3 + 1 = 4.
long TextPosition(const QString& shown, int position) {
  return position + shown.left(position).count(QLatin1Char('\n'));
}

}  // namespace

// The selection of the widget, in the text's positions (a line break counts two in a multi-line box).
void ControlAccess::FollowSelection(Control& c) {
  // While sync() is moving the widget's selection, the widget's signals must not write it back
  // into ControlExtra.
  if (c.syncing_ || !c.widget_) return;
  ControlExtra& x = *c.x_;
  if (auto* t = qobject_cast<QPlainTextEdit*>(c.widget_)) {
    QTextCursor cur = t->textCursor();
    QString shown = t->toPlainText();
    long from = TextPosition(shown, cur.selectionStart());
    long to = TextPosition(shown, cur.selectionEnd());
    x.selStart = from;
    x.selLength = to - from;
  } else if (QLineEdit* e = LineEditOf(c.widget_)) {
    if (e->hasSelectedText()) {
      x.selStart = e->selectionStart();
      x.selLength = e->selectedText().size();
    } else {
      x.selStart = e->cursorPosition();
      x.selLength = 0;
    }
  }
}

// The widget kind is chosen once from MultiLine, which is why MultiLine is read-only after the
// widget exists.
QWidget* ControlAccess::CreateTextBox(Control& c, QWidget* parent) {
  QWidget* w = nullptr;
  if (c.multiLine_) {
    auto* t = new QPlainTextEdit(parent);
    t->setAcceptDrops(false);
    t->setTabChangesFocus(true);
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [&c, t] {
      CallbackScope scope;
      if (c.syncing_) return;
      // The widget keeps line breaks as LF, but the control's text keeps CR LF, so each LF is
      // widened here.
      c.text_ = t->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
      FollowSelection(c);
      c.changed();
    });
    QObject::connect(t, &QPlainTextEdit::cursorPositionChanged, t, [&c] { FollowSelection(c); });
    QObject::connect(t, &QPlainTextEdit::selectionChanged, t, [&c] { FollowSelection(c); });
    w = t;
  } else {
    auto* e = new QLineEdit(parent);
    // textEdited fires only for user edits, not for programmatic setText, so sync() does not raise
    // Change from here.
    QObject::connect(e, &QLineEdit::textEdited, e, [&c](const QString& s) {
      CallbackScope scope;
      if (c.syncing_) return;
      c.text_ = s.toStdString();
      FollowSelection(c);
      c.changed();
    });
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [&c] { FollowSelection(c); });
    QObject::connect(e, &QLineEdit::selectionChanged, e, [&c] { FollowSelection(c); });
    w = e;
  }
  // The edit menu of a Windows edit control, over the same clipboard as the keys.
  w->setContextMenuPolicy(Qt::CustomContextMenu);
  // The selection is refreshed first, so the menu's enabled states match what the user sees.
  QObject::connect(w, &QWidget::customContextMenuRequested, w, [&c, w](const QPoint& at) {
    CallbackScope scope;
    FollowSelection(c);
    const ControlExtra& x = *c.x_;
    bool selected = x.selLength > 0;
    bool secret = !x.passwordChar.empty();
    bool editable = !c.locked_ && c.enabled_;
    QMenu menu(w);
    auto add = [&menu](const char* caption, bool on, std::function<void()> act) {
      QAction* a = menu.addAction(QString::fromUtf8(caption));
      a->setEnabled(on);
      QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    };
    // For password boxes, Cut and Copy are disabled so the hidden text cannot be copied out. Paste
    // and Delete need a box that is neither locked nor disabled.
    add("Cu&t", selected && editable && !secret, [&c] { EditCommand(c, EditCut); });
    add("&Copy", selected && !secret, [&c] { EditCommand(c, EditCopy); });
    add("&Paste", editable, [&c] { EditCommand(c, EditPaste); });
    add("&Delete", selected && editable, [&c] { EditCommand(c, EditDelete); });
    menu.addSeparator();
    add("Select &All", !c.text_.empty(), [&c] { EditCommand(c, EditSelectAll); });
    menu.exec(w->mapToGlobal(at));
  });
  return w;
}

// This runs Cut, Copy, Paste, Delete and Select All against the control's own text, then syncs the
// widget and raises Change. It is shared by the context menu, the keys and combo boxes.
void ControlAccess::EditCommand(Control& c, EditAction action) {
  FollowSelection(c);
  ControlExtra& x = *c.x_;
  QString text = Q(c.text_);
  // The clamps keep start + length inside the text even if the text shrank after the selection was
  // stored.
  long start = std::min<long>(x.selStart, text.size());
  long length = std::min<long>(x.selLength, text.size() - start);
  // Password and Locked apply only to text boxes; a combo box that comes here is never treated as
  // secret or locked.
  bool secret = c.kind_ == ControlKind::TextBox && !x.passwordChar.empty();
  bool locked = c.kind_ == ControlKind::TextBox && c.locked_;
  if (action == EditSelectAll) {
    x.selStart = 0;
    x.selLength = text.size();
    c.sync();
    return;
  }
  // A locked box still allows Copy and Select All, but nothing that would change its text.
  if (action != EditCopy && locked) return;
  if ((action == EditCopy || action == EditCut) && length > 0 && !secret) {
    // If setting the clipboard fails, the whole command is abandoned, so a Cut never deletes text
    // it could not copy.
    try {
      vb::Clipboard().SetText(text.mid(static_cast<int>(start), static_cast<int>(length)).toStdString());
    } catch (const vb::Error&) {
      return;  // another program holds the clipboard
    }
  }
  // A Cut in a password box deletes nothing, just as the copy step was skipped.
  if (action == EditCopy || (action == EditCut && secret)) return;
  QString put;
  if (action == EditPaste) {
    try {
      put = Q(vb::Clipboard().GetText());
    } catch (const vb::Error&) {
      return;
    }
    if (c.kind_ == ControlKind::TextBox && c.multiLine_) {
      // Existing CR LF pairs are narrowed first, so that widening every LF afterwards does not
      // double them.
      put.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    } else {
      // A single line takes the text up to its first line break.
      int cut = put.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
      if (cut >= 0) put.truncate(cut);
    }
    // The paste is cut to the room left once the selection is removed. For example, with MaxLength
    // 10, 8 characters and 2 selected, at most 10 - (8 - 2) = 4 characters go in.
    if (c.kind_ == ControlKind::TextBox && x.maxLength > 0)
      put.truncate(static_cast<int>(std::max<long>(0, x.maxLength - (text.size() - length))));
  }
  // When there is nothing to delete and nothing to insert, the text stays unchanged and no Change
  // event is raised.
  if (length == 0 && put.isEmpty()) return;
  text.replace(static_cast<int>(start), static_cast<int>(length), put);
  x.selStart = start + put.size();
  x.selLength = 0;
  c.text_ = text.toStdString();
  c.sync();
  c.changed();
}

// This returns true when the key is consumed here and false to leave it to the widget or the form.
bool ControlAccess::EditKey(Control& c, QKeyEvent* e) {
  Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  int key = e->key();
  bool multiLine = c.kind_ == ControlKind::TextBox && c.multiLine_;
  FollowSelection(c);
  if (mods & (Qt::AltModifier | Qt::MetaModifier)) return false;  // access keys and the menus
  if (key == Qt::Key_Insert && mods == Qt::ControlModifier) {
    EditCommand(c, EditCopy);
    return true;
  }
  if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
    EditCommand(c, EditPaste);
    return true;
  }
  if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) {
    EditCommand(c, EditCut);
    return true;
  }
  // Ctrl+letter maps to ASCII 1 through 26. For example, Ctrl+C is 'C' - 'A' + 1 = 3, which is
  // Copy.
  if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // The control characters go through KeyPress as Windows sends them.
    int ascii = key - Qt::Key_A + 1;
    // A zero result from PressKey ends the key there, with no edit command. Other control letters
    // are consumed without any action.
    if (PressKey(c, key - Qt::Key_A + 'A', 2, ascii) == 0) return true;
    switch (ascii) {
      case 1: EditCommand(c, EditSelectAll); break;
      case 3: EditCommand(c, EditCopy); break;
      case 22: EditCommand(c, EditPaste); break;
      case 24: EditCommand(c, EditCut); break;
      default: break;
    }
    return true;
  }
  // Backspace goes through the control's typing path instead of the widget's own deletion.
  if (key == Qt::Key_Backspace && !(mods & Qt::ControlModifier)) {
    c.TypeText("\b");
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Ctrl+Enter in a single-line box is left to the form.
    if (mods & Qt::ControlModifier && !multiLine) return false;
    c.TypeText("\r");
    // Enter in a single line goes on to the form's default button.
    return multiLine;
  }
  if (mods & Qt::ControlModifier) return false;  // word moves, Ctrl+Home/End
  QString typed = e->text();
  // The key counts as typed only if every character it produced is at least 0x20 and is not DEL.
  bool printable = !typed.isEmpty() &&
                   std::all_of(typed.begin(), typed.end(), [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() != 0x7f; });
  if (!printable) return false;  // the caret keys, Home/End, Delete, Tab
  c.TypeText(typed.toStdString());
  return true;
}

// This pushes the stored selection into the widget. It is the inverse of FollowSelection, and
// callers run it under sync().
void ControlAccess::SyncEditSelection(Control& c) {
  const ControlExtra& x = *c.x_;
  if (auto* t = qobject_cast<QPlainTextEdit*>(c.widget_)) {
    QString text = Q(c.text_);
    QTextCursor cur = t->textCursor();
    int len = t->toPlainText().size();
    // The anchor goes at the start and the cursor at the end. Both positions are converted from CR
    // LF positions and clamped to the widget's text.
    cur.setPosition(std::min(ShownPosition(text, x.selStart), len));
    cur.setPosition(std::min(ShownPosition(text, x.selStart + x.selLength), len), QTextCursor::KeepAnchor);
    t->setTextCursor(cur);
  } else if (QLineEdit* e = LineEditOf(c.widget_)) {
    int start = static_cast<int>(std::min<long>(x.selStart, e->text().size()));
    // A zero length places a bare caret, because an empty selection would otherwise remain.
    if (x.selLength > 0)
      e->setSelection(start, static_cast<int>(x.selLength));
    else
      e->setCursorPosition(start);
  }
}

}  // namespace ui
