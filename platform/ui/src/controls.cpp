/*
 * Keeps a registry of pictures addressed by integer handles, and implements Control, which holds
 * VB-style property state (caption, text, value, list items, geometry) and mirrors it onto a Qt
 * widget. Get and Let take property names case-insensitively and let the kind's KindBehavior
 * answer before the built-in properties. Setters store the field, then call sync(), which rewrites
 * the widget from the fields with syncing_ raised so the widget's own signals do not echo back.
 * Widget signals connected in CreateWidget route user actions into SetListIndex, Let and
 * FireClick, which call the control's handlers. A control can exist without a widget; its geometry
 * then waits in geometry_ until ApplyGeometry has a widget to place.
 */
#include "ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "controls_internal.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "vb/picture.h"
#include "win/ascii_case.h"
#include "win/drawing_image.h"

namespace ui {

thread_local int g_qtCallbackDepth = 0;

// Pictures ----------------------------------------------------------------------------------------

namespace {

// Guards both the picture table and g_nextHandle, so handle assignment and table updates from
// different threads do not interleave.
std::mutex g_pictureMutex;
// The table holds weak references only, so it never keeps a picture alive. An entry goes away when
// the picture's Impl is destroyed.
std::map<std::int32_t, std::weak_ptr<Picture::Impl>>& PictureTable() {
  static std::map<std::int32_t, std::weak_ptr<Picture::Impl>> table;
  return table;
}
// Handles start at this value and grow by 4, so the first two pictures get 0x00010004 and
// 0x00010008. A registered picture never gets 0, which handle() reports for an empty Picture.
std::int32_t g_nextHandle = 0x00010004;

}  // namespace

namespace {
// Gives the new picture the next handle and records it under the lock, then wraps it. Callers must
// not set impl->handle themselves.
Picture Register(std::shared_ptr<Picture::Impl> impl) {
  std::lock_guard<std::mutex> lock(g_pictureMutex);
  impl->handle = g_nextHandle;
  g_nextHandle += 4;
  PictureTable()[impl->handle] = impl;
  return Picture(impl);
}
}  // namespace

// Runs when the last Picture sharing this Impl goes away. Until the erase takes the lock, a lookup
// of this handle finds an expired weak pointer, and lock() yields null.
Picture::Impl::~Impl() {
  std::lock_guard<std::mutex> lock(g_pictureMutex);
  PictureTable().erase(handle);
}

// Every accessor gives a neutral value for an empty Picture: type None, handle 0, size 0, and an
// empty path.
int Picture::type() const { return d_ ? d_->type : None; }
std::int32_t Picture::handle() const { return d_ ? d_->handle : 0; }
int Picture::width() const { return d_ ? d_->size.width() : 0; }
int Picture::height() const { return d_ ? d_->size.height() : 0; }
const std::string& Picture::path() const {
  // A function-local static, so the returned reference stays valid after the call.
  static const std::string empty;
  return d_ ? d_->path : empty;
}

// An empty path gives an empty Picture without touching the file system. A read failure raises
// through RaiseLoadPictureError with the returned HRESULT and registers nothing.
Picture LoadPicture(std::string_view path) {
  if (path.empty()) return Picture();
  Application();  // pixmaps need the GUI application
  win::PictureFileImage file;
  if (win::HRESULT hr = win::ReadPictureFile(path, &file); hr != win::S_OK) vb::RaiseLoadPictureError(hr);
  auto impl = std::make_shared<Picture::Impl>();
  impl->path = std::move(file.path);
  impl->type = file.icon ? Picture::Icon : Picture::Bitmap;
  impl->pixmap = QPixmap::fromImage(file.image);
  // Icon files keep a QIcon built from the file's host string; bitmaps reuse their own pixmap as
  // the icon.
  impl->icon = file.icon ? QIcon(QString::fromStdString(file.host)) : QIcon(impl->pixmap);
  impl->size = file.image.size();
  return Register(impl);
}

// Builds a registered bitmap picture with a solid fill and the text centred in white. It has no
// path.
Picture DrawnPicture(int width, int height, std::string_view text) {
  Application();
  // Sizes below 1 are raised to 1, so DrawnPicture(0, 20, "x") yields a 1x20 image rather than a
  // null one.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image.fill(QColor(0x1f, 0x3a, 0x5f));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  painter.end();
  auto impl = std::make_shared<Picture::Impl>();
  impl->type = Picture::Bitmap;
  impl->pixmap = QPixmap::fromImage(image);
  impl->icon = QIcon(impl->pixmap);
  impl->size = image.size();
  return Register(impl);
}

// An unknown handle gives an empty Picture. A handle whose picture is dying gives the result of
// lock() on an expired pointer, which is null.
Picture PictureFromHandle(std::int32_t handle) {
  std::lock_guard<std::mutex> lock(g_pictureMutex);
  auto it = PictureTable().find(handle);
  if (it == PictureTable().end()) return Picture();
  return Picture(it->second.lock());
}

std::string KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "Label";
    case ControlKind::CommandButton: return "CommandButton";
    case ControlKind::TextBox: return "TextBox";
    case ControlKind::Frame: return "Frame";
    case ControlKind::PictureBox: return "PictureBox";
    case ControlKind::Image: return "Image";
    case ControlKind::CheckBox: return "CheckBox";
    case ControlKind::OptionButton: return "OptionButton";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::ListBox: return "ListBox";
    case ControlKind::ProgressBar: return "ProgressBar";
    case ControlKind::ListView: return "ListView";
    case ControlKind::DTPicker: return "DTPicker";
    case ControlKind::CommonDialog: return "CommonDialog";
    case ControlKind::WebBrowser: return "WebBrowser";
    case ControlKind::FolderView: return "FolderView";
    case ControlKind::ImageList: return "ImageList";
    case ControlKind::TreeList: return "TreeList";
  }
  // Reached only for a value outside the listed enumerators.
  return "Control";
}

// Only the kinds listed here get a behavior object. Built-in kinds get null, and Control handles
// them with its own fields.
std::shared_ptr<KindBehavior> MakeKindBehavior(ControlKind kind, Control& control) {
  switch (kind) {
    case ControlKind::ProgressBar: return MakeProgressBar(control);
    case ControlKind::ListView: return MakeListView(control);
    case ControlKind::DTPicker: return MakeDTPicker(control);
    case ControlKind::CommonDialog: return MakeCommonDialog(control);
    case ControlKind::WebBrowser: return MakeWebBrowser(control);
    case ControlKind::FolderView: return MakeFolderView(control);
    case ControlKind::ImageList: return MakeImageList(control);
    case ControlKind::TreeList: return MakeTreeList(control);
    default: return nullptr;
  }
}

KindBehavior* ControlAccess::Behavior(const Control& c) { return c.x_->behavior.get(); }
void ControlAccess::Changed(Control& c) { c.changed(); }
// The handler is copied before it is called, so a handler that replaces onDblClick_ keeps running
// on its own copy.
void ControlAccess::DblClicked(Control& c) {
  if (c.onDblClick_) {
    auto h = c.onDblClick_;
    h();
  }
}
void ControlAccess::Sync(Control& c) { c.sync(); }

// Controls ----------------------------------------------------------------------------------------

namespace {

// Converts with the explicit length, so the whole std::string becomes UTF-8 text even if it holds
// a NUL.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// These capability tests decide both HasProperty and whether the typed accessors raise
// NoSuchMember. A CommandButton counts as having Value and Picture.
bool HasCaption(ControlKind k) {
  return k == ControlKind::Label || k == ControlKind::CommandButton || k == ControlKind::Frame ||
         k == ControlKind::CheckBox || k == ControlKind::OptionButton;
}
bool HasText(ControlKind k) {
  return k == ControlKind::TextBox || k == ControlKind::ComboBox || k == ControlKind::ListBox;
}
bool HasValue(ControlKind k) {
  return k == ControlKind::CheckBox || k == ControlKind::OptionButton || k == ControlKind::CommandButton;
}
bool HasPicture(ControlKind k) {
  return k == ControlKind::PictureBox || k == ControlKind::Image || k == ControlKind::CommandButton;
}
bool IsList(ControlKind k) { return k == ControlKind::ComboBox || k == ControlKind::ListBox; }

// A control's widget's place in its container's client area (inside a form's client edge).
QRect ClientGeometry(const QWidget& w) {
  // The edge is subtracted so positions read back in client coordinates; ApplyGeometry adds it
  // again. With an edge of 2, a widget at (12, 12) reads as (10, 10).
  const int edge = ClientEdgeWidth(w.parentWidget());
  return w.geometry().translated(-edge, -edge);
}

[[noreturn]] void NoSuchMember(std::string_view property) {
  vb::Raise(438, "Control", "Object doesn't support this property or method: " + std::string(property));
}

}  // namespace

// The behavior is made before anything else, so a kind with one answers its own properties from
// the start. CommonDialog and ImageList start hidden.
Control::Control(Form* form, ControlKind kind, std::string name, Control* container)
    : form_(form), kind_(kind), name_(std::move(name)), container_(container), x_(std::make_unique<ControlExtra>()) {
  x_->behavior = MakeKindBehavior(kind, *this);
  if (kind == ControlKind::CommonDialog || kind == ControlKind::ImageList) visible_ = false;
}

Control::~Control() = default;

// The signal lambdas hold c by reference. DropWidget blocks the widget's signals so they stop
// reaching the control once the widget is detached.
void ControlAccess::CreateWidget(Control& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.kind_) {
    case ControlKind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);  // a caption is text, never markup
      w = l;
      break;
    }
    case ControlKind::CommandButton: {
      auto* b = new QPushButton(parent);
      // Clicks that arrive while sync() is writing the widget are ignored, so only user clicks
      // raise Click.
      QObject::connect(b, &QPushButton::clicked, b, [&c] {
        CallbackScope scope;
        if (!c.syncing_) c.FireClick();
      });
      w = b;
      break;
    }
    case ControlKind::TextBox: w = CreateTextBox(c, parent); break;
    case ControlKind::Frame: w = new QGroupBox(parent); break;
    case ControlKind::PictureBox:
    case ControlKind::Image: {
      auto* l = new QLabel(parent);
      // An Image stretches its picture to the control's size; a PictureBox shows it at its own
      // size.
      l->setScaledContents(c.kind_ == ControlKind::Image);
      w = l;
      break;
    }
    case ControlKind::CheckBox: w = CreateCheckBox(c, parent); break;
    case ControlKind::OptionButton: {
      auto* b = new QRadioButton(parent);
      QObject::connect(b, &QRadioButton::clicked, b, [&c] {
        CallbackScope scope;
        if (c.syncing_) return;
        // Goes through Let so that a user click clears the other option buttons of the same
        // container and fires Click the same way code does.
        c.Let("Value", true);
      });
      w = b;
      break;
    }
    case ControlKind::ComboBox: {
      auto* b = new QComboBox(parent);
      b->setEditable(true);
      // activated is emitted for a user's pick. SetListIndex then copies the item into text_,
      // syncs and raises Click.
      QObject::connect(b, QOverload<int>::of(&QComboBox::activated), b, [&c](int index) {
        CallbackScope scope;
        if (c.syncing_) return;
        c.SetListIndex(index);
      });
      // Change is the user's edit of the text; a pick from the list raises Click only.
      QObject::connect(b->lineEdit(), &QLineEdit::textEdited, b, [&c](const QString& s) {
        CallbackScope scope;
        if (c.syncing_) return;
        // Writes text_ directly and calls changed() instead of SetText. SetText's sync would
        // rebuild the combo's items and rewrite the edit text while the user is typing it.
        c.text_ = s.toStdString();
        c.changed();
      });
      w = b;
      break;
    }
    case ControlKind::ListBox: {
      auto* l = new QListWidget(parent);
      // currentRowChanged is also emitted by clear() and setCurrentRow() inside sync(). The
      // syncing_ check keeps those from being taken as user picks.
      QObject::connect(l, &QListWidget::currentRowChanged, l, [&c](int row) {
        CallbackScope scope;
        if (c.syncing_) return;
        c.SetListIndex(row);
      });
      QObject::connect(l, &QListWidget::itemDoubleClicked, l, [&c] {
        CallbackScope scope;
        // Double-clicks are not filtered by syncing_, since sync() never double-clicks.
        ControlAccess::DblClicked(c);
      });
      w = l;
      break;
    }
    // Kinds with a behavior let it build the widget; any other kind gets a plain QWidget.
    default: w = c.x_->behavior ? c.x_->behavior->CreateWidget(parent) : new QWidget(parent);
  }
  // sync() runs before ApplyGeometry so that sizeHint already reflects the caption, text or
  // picture when width or height is unset or AutoSize is on.
  w->setObjectName(Q(c.name_));
  c.widget_ = w;
  InstallEvents(c);
  c.sync();
  ApplyGeometry(c);
}

void ControlAccess::DropWidget(Control& c) {
  // A widget left to a later deletion no longer speaks for the control.
  if (c.widget_) c.widget_->blockSignals(true);
  // The widget is not deleted here; the control only forgets it.
  c.widget_ = nullptr;
}

// Drops each single '&' and keeps the character after it, so "Save &As" shows as "Save As" and
// "A&&B" as "A&B". A trailing '&' stays.
QString MnemonicShown(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

// Counts '&' marks that are followed by something other than '&'. "&File &&Edit" gives 1, because
// "&&" is a literal ampersand and both characters are skipped. A trailing '&' is not counted.
int AccessKeys(const QString& caption) {
  int n = 0;
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') ++n;
    ++i;
  }
  return n;
}

void Control::sync() {
  if (!widget_) return;
  // Every call rewrites the whole widget from the fields. syncing_ makes the widget's signal
  // handlers return early while this happens.
  syncing_ = true;
  QString caption = Q(caption_);
  switch (kind_) {
    case ControlKind::Label:
      // With PlainText format a QLabel would show '&' literally, so the mnemonic marks are
      // stripped here when UseMnemonic is on.
      static_cast<QLabel*>(widget_)->setText(x_->useMnemonic ? MnemonicShown(caption) : caption);
      break;
    case ControlKind::CommandButton: {
      auto* b = static_cast<QPushButton*>(widget_);
      b->setText(caption);
      b->setDefault(default_);
      if (picture_) b->setIcon(picture_.impl()->icon);
      break;
    }
    case ControlKind::TextBox:
      // The widget is whichever of the two editors CreateTextBox made. Comparing before setting
      // keeps unchanged text from resetting the cursor.
      if (auto* t = qobject_cast<QPlainTextEdit*>(widget_)) {
        // Lines end in CR LF in the text, as in a Windows edit control.
        QString shown = Q(text_).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (t->toPlainText() != shown) t->setPlainText(shown);
        t->setReadOnly(locked_);
      } else if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
        if (e->text() != Q(text_)) e->setText(Q(text_));
        e->setReadOnly(locked_);
      }
      break;
    case ControlKind::Frame: static_cast<QGroupBox*>(widget_)->setTitle(caption); break;
    case ControlKind::PictureBox:
    case ControlKind::Image: {
      auto* l = static_cast<QLabel*>(widget_);
      if (picture_)
        l->setPixmap(picture_.impl()->pixmap);
      else
        l->clear();
      break;
    }
    case ControlKind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(widget_);
      b->setText(caption);
      // Tristate is on only while the value is 2, so a user click otherwise toggles between
      // checked and unchecked. The value maps 1 to Checked, 2 to PartiallyChecked and anything
      // else to Unchecked.
      b->setTristate(value_ == 2);
      b->setCheckState(value_ == 1 ? Qt::Checked : value_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    }
    case ControlKind::OptionButton: {
      auto* b = static_cast<QRadioButton*>(widget_);
      b->setText(caption);
      // Qt's own exclusion is turned off; Let clears the other option buttons of the same
      // container instead, which Qt's per-parent grouping would not match.
      b->setAutoExclusive(false);
      b->setChecked(value_ != 0);
      break;
    }
    case ControlKind::ComboBox: {
      auto* b = static_cast<QComboBox*>(widget_);
      // The items are rebuilt on each sync. An index of -1 leaves nothing selected, and
      // setEditText runs last so text_ wins over the selected item's text.
      b->clear();
      for (const auto& item : items_) b->addItem(Q(item));
      b->setCurrentIndex(static_cast<int>(listIndex_));
      b->setEditText(Q(text_));
      break;
    }
    case ControlKind::ListBox: {
      auto* l = static_cast<QListWidget*>(widget_);
      l->clear();
      for (const auto& item : items_) l->addItem(Q(item));
      l->setCurrentRow(static_cast<int>(listIndex_));
      break;
    }
    default:
      if (x_->behavior) x_->behavior->Sync(widget_);
  }
  // The common state is applied after the kind-specific part, then syncExtra. syncing_ drops only
  // after everything is written.
  widget_->setEnabled(enabled_);
  widget_->setToolTip(Q(toolTip_));
  widget_->setVisible(visible_);
  syncExtra();
  syncing_ = false;
}

// Raises Change: first the control's own handler, then the control array's handler with this
// control's index. Each is copied before it is called.
void Control::changed() {
  if (onChange_) {
    auto h = onChange_;
    h();
  }
  if (x_->arrayChange) {
    auto h = x_->arrayChange;
    h(index_);
  }
}

// Checks the extra properties, then the behavior, then names every kind has, then names that
// depend on the kind. Names like Index or FontName are accepted only through extraHas.
bool Control::HasProperty(std::string_view property) const {
  std::string p = win::ToAsciiLower(property);
  if (extraHas(p)) return true;
  if (x_->behavior && x_->behavior->Has(p)) return true;
  if (p == "name" || p == "enabled" || p == "visible" || p == "tag" || p == "left" || p == "top" ||
      p == "width" || p == "height" || p == "tooltiptext")
    return true;
  if (p == "caption") return HasCaption(kind_);
  if (p == "text") return HasText(kind_);
  if (p == "value") return HasValue(kind_);
  if (p == "picture") return HasPicture(kind_);
  if (p == "listindex" || p == "listcount") return IsList(kind_);
  if (p == "multiline" || p == "locked") return kind_ == ControlKind::TextBox;
  if (p == "default" || p == "cancel") return kind_ == ControlKind::CommandButton;
  return false;
}

// Candidates keep their canonical casing and are kept only if HasProperty accepts them. The
// behavior's own names are added without that check.
std::vector<std::string> Control::PropertyNames() const {
  std::vector<std::string> out;
  for (const char* p :
       {"Name", "Caption", "Text", "Value", "Enabled", "Visible", "Tag", "Picture", "Left", "Top", "Width", "Height",
        "ToolTipText", "ListIndex", "ListCount", "MultiLine", "Locked", "Default", "Cancel", "Index", "TabIndex",
        "TabStop", "FontName", "FontSize", "FontBold", "FontUnderline", "ForeColor", "BackColor", "Alignment",
        "WordWrap", "UseMnemonic", "AutoSize", "ScrollBars", "MaxLength", "PasswordChar", "SelStart", "SelLength",
        "SelText"})
    if (HasProperty(p)) out.push_back(p);
  if (x_->behavior)
    for (const std::string& p : x_->behavior->Names()) out.push_back(p);
  return out;
}

// Raises for an unknown name before anything else, then lets the behavior answer first. The extra
// properties answer only after the built-in names, and geometry comes last.
com::Variant Control::Get(std::string_view property) const {
  if (!HasProperty(property)) NoSuchMember(property);
  std::string p = win::ToAsciiLower(property);
  if (x_->behavior) {
    com::Variant own;
    if (x_->behavior->Get(p, own)) return own;
  }
  if (p == "name") return name_;
  if (p == "caption") return caption_;
  if (p == "text") return Text();
  if (p == "value") {
    // A CheckBox reports 0, 1 or 2 as a 16-bit integer; OptionButton and CommandButton report a
    // boolean.
    if (kind_ == ControlKind::CheckBox) return static_cast<std::int16_t>(value_);
    return value_ != 0;
  }
  if (p == "enabled") return enabled_;
  if (p == "visible") return visible_;
  if (p == "tag") return tag_;
  if (p == "tooltiptext") return toolTip_;
  // A control without a picture reads 0.
  if (p == "picture") return static_cast<int>(picture_.handle());
  if (p == "listindex") return static_cast<int>(listIndex_);
  if (p == "listcount") return static_cast<int>(items_.size());
  if (p == "multiline") return multiLine_;
  if (p == "locked") return locked_;
  if (p == "default") return default_;
  if (p == "cancel") return cancel_;
  com::Variant extra;
  if (extraGet(p, extra)) return extra;
  // Without a widget, unset (negative) stored coordinates read as 0. Positions and sizes are
  // converted from pixels to the form's scale.
  QRect r = widget_ ? ClientGeometry(*widget_)
                    : QRect(std::max(0, geometry_.left), std::max(0, geometry_.top), std::max(0, geometry_.width),
                            std::max(0, geometry_.height));
  if (p == "left") return form_->FromPixels(r.x());
  if (p == "top") return form_->FromPixels(r.y());
  if (p == "width") return form_->FromPixels(r.width());
  return form_->FromPixels(r.height());
}

// Name, ListCount and a ListBox's Text raise as read-only. Every other accepted name stores its
// value and, where the widget shows it, syncs.
void Control::Let(std::string_view property, const com::Variant& value) {
  if (!HasProperty(property)) NoSuchMember(property);
  std::string p = win::ToAsciiLower(property);
  if (x_->behavior && x_->behavior->Let(p, value)) {
    sync();
    return;
  }
  if (extraLet(p, value)) return;
  if (p == "name" || p == "listcount" || (p == "text" && kind_ == ControlKind::ListBox))
    vb::Raise(383, "Control", "'" + std::string(property) + "' property is read-only");
  if (p == "caption") {
    SetCaption(value.ToString());
  } else if (p == "text") {
    SetText(value.ToString());
  } else if (p == "value") {
    if (kind_ == ControlKind::CommandButton) {
      // Setting a CommandButton's Value to true clicks it; false does nothing.
      if (value.ToBool()) FireClick();
    } else if (kind_ == ControlKind::CheckBox) {
      int v = value.ToInteger();
      // Only 0, 1 and 2 are accepted. Click fires only when the value actually changes, and only
      // after the widget shows it.
      if (v < 0 || v > 2) vb::Raise(380, "Control");
      bool fire = v != value_;
      value_ = v;
      sync();
      if (fire) FireClick();
    } else {
      bool on = value.ToBool();
      // Click fires only on a change from off to on. The option buttons that get cleared are
      // synced without a Click of their own. Example: A is on and B is off in one frame; setting B
      // to true clears A, sets B to 1 and raises B's Click once.
      bool fire = on && value_ == 0;
      value_ = on ? 1 : 0;
      if (on) {
        // Option buttons of one container exclude each other.
        for (Control* other : form_->Controls())
          if (other != this && other->kind_ == ControlKind::OptionButton && other->container_ == container_ &&
              other->value_ != 0) {
            other->value_ = 0;
            other->sync();
          }
      }
      sync();
      if (fire) FireClick();
    }
  } else if (p == "enabled") {
    SetEnabled(value.ToBool());
  } else if (p == "visible") {
    SetVisible(value.ToBool());
  } else if (p == "tag") {
    tag_ = value.ToString();
  } else if (p == "tooltiptext") {
    toolTip_ = value.ToString();
    sync();
  } else if (p == "picture") {
    // Nothing, Empty or handle 0 clears the picture. A nonzero handle that is not registered
    // raises.
    if (value.IsNothing() || value.IsEmpty()) {
      SetPicture(Picture());
    } else {
      std::int32_t handle = value.ToLong();
      Picture pic = handle ? PictureFromHandle(handle) : Picture();
      if (handle && !pic) vb::Raise(380, "Control");
      SetPicture(pic);
    }
  } else if (p == "listindex") {
    long index = value.ToLong();
    // Accepts -1 (no selection) up to the item count minus one.
    if (index < -1 || index >= static_cast<long>(items_.size())) vb::Raise(380, "Control");
    SetListIndex(index);
  } else if (p == "locked") {
    locked_ = value.ToBool();
    sync();
  } else if (p == "default") {
    default_ = value.ToBool();
    // Only one control of the form stays Default: turning it on here clears it on every other
    // control.
    if (default_)
      for (Control* other : form_->Controls())
        if (other != this && other->default_) {
          other->default_ = false;
          other->sync();
        }
    sync();
  } else if (p == "cancel") {
    // Cancel is only stored; nothing on the widget shows it.
    cancel_ = value.ToBool();
  } else {
    // Takes the current rectangle and replaces one coordinate. Unlike Get, stored values are not
    // clamped, so an unset (negative) size stays unset and ApplyGeometry still uses the size hint
    // for it.
    QRect r = widget_ ? ClientGeometry(*widget_) : QRect(geometry_.left, geometry_.top, geometry_.width, geometry_.height);
    long units = value.ToLong();
    // Negative Left or Top is allowed, but a negative Width or Height raises.
    if ((p == "width" || p == "height") && units < 0) vb::Raise(380, "Control");
    int v = form_->ToPixels(static_cast<int>(units));
    if (p == "left") geometry_ = {v, r.y(), r.width(), r.height()};
    else if (p == "top") geometry_ = {r.x(), v, r.width(), r.height()};
    else if (p == "width") geometry_ = {r.x(), r.y(), v, r.height()};
    else geometry_ = {r.x(), r.y(), r.width(), v};
    if (widget_) ControlAccess::ApplyGeometry(*this);
  }
}

std::string Control::Caption() const {
  if (!HasCaption(kind_)) NoSuchMember("Caption");
  return caption_;
}

void Control::SetCaption(std::string_view caption) {
  if (!HasCaption(kind_)) NoSuchMember("Caption");
  // Always syncs, even when the caption is unchanged.
  caption_ = std::string(caption);
  sync();
}

std::string Control::Text() const {
  if (!HasText(kind_)) NoSuchMember("Text");
  // A ListBox's Text is its selected item, or empty when nothing is selected.
  if (kind_ == ControlKind::ListBox) return listIndex_ >= 0 ? items_[static_cast<size_t>(listIndex_)] : std::string();
  return text_;
}

void Control::SetText(std::string_view text) {
  if (!HasText(kind_) || kind_ == ControlKind::ListBox) NoSuchMember("Text");
  std::string t(text);
  // Unchanged text returns here, so setting the same text raises no Change.
  if (t == text_) return;
  text_ = std::move(t);
  // The selection start is clamped to the new length in UTF-16 units, since QString counts those,
  // and the selection length is reset.
  x_->selStart = std::min<long>(x_->selStart, QString::fromStdString(text_).size());
  x_->selLength = 0;
  sync();
  // Change fires after sync, so a handler sees the widget already showing the new text.
  changed();
}

void Control::SetEnabled(bool on) {
  enabled_ = on;
  sync();
}

void Control::SetVisible(bool on) {
  visible_ = on;
  sync();
}

void Control::SetPicture(const Picture& picture) {
  if (!HasPicture(kind_)) NoSuchMember("Picture");
  picture_ = picture;
  sync();
}

void Control::Move(int left, int top, int width, int height) {
  // Negative left and top stay negative rather than being converted, so ApplyGeometry keeps the
  // widget's current position. Example: Move(-1, -1, 200, -1) keeps the position and height and
  // sets the width to ToPixels(200).
  auto px = [this](int v) { return v < 0 ? v : form_->ToPixels(v); };
  // as VB's Move: a size left out stays
  geometry_ = {px(left), px(top), width < 0 ? geometry_.width : px(width), height < 0 ? geometry_.height : px(height)};
  if (widget_) ControlAccess::ApplyGeometry(*this);
}

void Control::AddItem(std::string_view item) {
  if (!IsList(kind_)) NoSuchMember("AddItem");
  // Adding an item leaves ListIndex as it was and raises no Click.
  items_.emplace_back(item);
  sync();
}

void Control::Clear() {
  if (!IsList(kind_)) NoSuchMember("Clear");
  items_.clear();
  // Clearing resets the selection to -1 without a Click, and a ComboBox's text is emptied too.
  listIndex_ = -1;
  if (kind_ == ControlKind::ComboBox) text_.clear();
  sync();
}

std::string Control::List(long index) const {
  if (!IsList(kind_)) NoSuchMember("List");
  // An index out of range gives an empty string instead of raising.
  if (index < 0 || index >= static_cast<long>(items_.size())) return {};
  return items_[static_cast<size_t>(index)];
}

void Control::SetListIndex(long index) {
  if (!IsList(kind_)) NoSuchMember("ListIndex");
  if (index < -1 || index >= static_cast<long>(items_.size())) vb::Raise(380, "Control");
  // Re-selecting the current index raises no Click.
  if (index == listIndex_) return;
  listIndex_ = index;
  // A ComboBox's text follows the chosen item; -1 empties it.
  if (kind_ == ControlKind::ComboBox) text_ = index >= 0 ? items_[static_cast<size_t>(index)] : std::string();
  sync();
  FireClick();
}

void Control::Press() {
  // When the form is loaded and the control has a widget, it must really be visible within the
  // form, not just have Visible set. A hidden container therefore counts as hidden.
  bool shown = visible_ && (!widget_ || !form_->IsLoaded() || widget_->isVisibleTo(form_->widget()));
  if (!enabled_ || !shown || !form_->Enabled())
    vb::Raise(5, "Control", "The control " + name_ + " cannot be pressed now (disabled or hidden).");
  if (form_->BehindModalForm())
    vb::Raise(5, "Control", "The control " + name_ + " cannot be pressed now (a modal form is displayed).");
  switch (kind_) {
    // A CheckBox press sets it to 1 from 0 or 2, and to 0 from 1, through Let, which fires Click
    // on the change.
    case ControlKind::CheckBox: Let("Value", static_cast<std::int16_t>(value_ == 1 ? 0 : 1)); break;
    case ControlKind::OptionButton:
      // Pressing an option that is off selects it through Let, which clears its neighbours and
      // clicks. Pressing one already on only raises Click.
      if (value_ == 0)
        Let("Value", true);
      else
        FireClick();
      break;
    default: FireClick();
  }
}

void Control::FireClick() {
  if (onClick_) {
    auto handler = onClick_;  // the handler may replace itself
    handler();
  }
  // The control array's handler runs after the control's own, with this control's index.
  if (x_->arrayClick) {
    auto handler = x_->arrayClick;
    handler(index_);
  }
}

}  // namespace ui

namespace ui {

// A width or height of 0 or less uses the widget's size hint. A negative left or top keeps the
// widget's current position. The client edge is added back, so a stored left of 10 with an edge of
// 2 places the widget at x 12.
void ControlAccess::ApplyGeometry(Control& c) {
  if (!c.widget_) return;
  const auto& g = c.geometry_;
  QSize hint = c.widget_->sizeHint();
  int w = g.width > 0 ? g.width : hint.width();
  int h = g.height > 0 ? g.height : hint.height();
  if (c.x_->autoSize) {
    // The control takes the size of its content; a wrapped label keeps its width.
    auto* l = qobject_cast<QLabel*>(c.widget_);
    // A wrapped label takes the height its text needs at the stored width; any other control takes
    // its hint in both directions.
    if (l && c.x_->wordWrap)
      h = l->heightForWidth(w);
    else
      w = hint.width(), h = hint.height();
  }
  const int edge = ClientEdgeWidth(c.widget_->parentWidget());
  c.widget_->setGeometry(g.left >= 0 ? g.left + edge : c.widget_->x(), g.top >= 0 ? g.top + edge : c.widget_->y(), w,
                         h);
}

}  // namespace ui
