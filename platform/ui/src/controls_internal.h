// Internals of forms and controls shared by their sources.
#pragma once
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/hosted.h"

class QFont;
class QKeyEvent;
class QObject;
class QWidget;

namespace ui {

struct Picture::Impl {
  ~Impl();
  std::string path;
  int type = Picture::None;
  std::int32_t handle = 0;
  QPixmap pixmap;
  QIcon icon;
  QSize size;
};

// Depth of Qt callbacks (signals, events of form windows) running on this thread: a window is
// destroyed later instead of at once while one runs.
extern thread_local int g_qtCallbackDepth;
struct CallbackScope {
  CallbackScope() { ++g_qtCallbackDepth; }
  ~CallbackScope() { --g_qtCallbackDepth; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

class Form;
// True while the form object exists.
bool FormIsLive(const Form* form);
// Resizes a form's window to a client size; a window of a fixed frame (SetFormSizable) stays fixed
// at the new size.
void ResizeFormWindow(QWidget& window, int width, int height);
// A form's window is of a fixed size (the window manager offers no resizing) unless it is sizable:
// a form with a Resize handler, or one whose style has a thick frame.
void SetFormSizable(QWidget& window, bool sizable);
// The width of the client edge (SetWindowExStyle) inside which a form's window holds its client
// area: the controls' positions start there. 0 for a window without one and for other widgets.
int ClientEdgeWidth(const QWidget* window);

namespace automation_detail {
// Runs the scripts waiting for this form (ui/automation.h WhenShown); false when none was waiting.
bool RunScripts(Form& form);
// A modal form shown with no WhenShown script: answered from the prefix's dialog scripts when
// dialog scripting is on (ui/automation.h ScriptDialogs).
void AnswerModal(Form& form);
// Publishes the process's automation object once.
void EnsurePublished();
}  // namespace automation_detail

// The properties, widget and look of a kind of control that has its own source (the kinds after
// ListBox). Property names come lower case; Get and Let return false for a name that is not theirs.
struct KindBehavior {
  virtual ~KindBehavior() = default;
  virtual bool Has(const std::string& p) const = 0;
  virtual std::vector<std::string> Names() const = 0;
  virtual bool Get(const std::string& p, com::Variant& out) const = 0;
  virtual bool Let(const std::string& p, const com::Variant& value) = 0;
  virtual QWidget* CreateWidget(QWidget* parent) = 0;
  // Brings the widget up to the state.
  virtual void Sync(QWidget* widget) = 0;
};
// The behaviour of a kind of control, null for the intrinsic kinds.
std::shared_ptr<KindBehavior> MakeKindBehavior(ControlKind kind, Control& control);
std::shared_ptr<KindBehavior> MakeProgressBar(Control& control);
std::shared_ptr<KindBehavior> MakeListView(Control& control);
std::shared_ptr<KindBehavior> MakeDTPicker(Control& control);
std::shared_ptr<KindBehavior> MakeCommonDialog(Control& control);
std::shared_ptr<KindBehavior> MakeWebBrowser(Control& control);
std::shared_ptr<KindBehavior> MakeFolderView(Control& control);
std::shared_ptr<KindBehavior> MakeImageList(Control& control);
std::shared_ptr<KindBehavior> MakeTreeList(Control& control);
class ImageList;
// The image list of the ImageList control of that name on the form, null when the name is empty;
// 380 when the form has no such image list.
const ImageList* FormImageList(const Form& form, const std::string& name);
// The picture as an icon of a list (the null icon for Nothing).
QIcon IconOf(const Picture& picture);
// "name(arg).rest" paths of the list controls: true when p starts with name; arg (unquoted) and rest.
bool PropertyPath(const std::string& p, const std::string& name, std::string* arg, std::string* rest);
// A caption as drawn where "&" marks the access key, as in VB and Win32: "&&" shows "&", a single
// "&" is not shown (it underlines the next character). AccessKeys counts the single ones.
QString MnemonicShown(const QString& caption);
int AccessKeys(const QString& caption);
// The horizontal dialog base unit of the font: its 52 letters' average advance, rounded to the half.
int DialogBaseUnitX(const QFont& font);
// Whether a Windows path names an existing folder.
bool IsFolderPath(const std::string& path);

// The properties and events every control has beyond its kind's own.
struct ControlExtra {
  std::shared_ptr<KindBehavior> behavior;
  int tabIndex = 0;
  bool tabStop = true;
  std::string fontName;  // empty: the form's font
  double fontSize = 0;
  int fontBold = -1;  // -1: the form's
  int fontUnderline = -1;
  long foreColor = -1;  // -1: the default look
  long backColor = -1;
  int alignment = 0;
  bool wordWrap = false;
  bool useMnemonic = true;  // labels: "&" marks the access key
  bool autoSize = false;
  int scrollBars = 0;
  long selStart = 0;
  long selLength = 0;
  long maxLength = 0;
  std::string passwordChar;  // text boxes: "" shows the text
  bool design = true;  // false for array members made by Load
  std::function<void()> gotFocus, lostFocus;
  std::function<void(int&)> keyPress;
  std::function<void(int&, int&)> keyDown;
  std::function<void(int)> arrayClick, arrayChange;
  std::function<void(int, int&)> arrayKeyPress;
};

// The bought controls' stand-ins and their base (hosted.cpp).
struct HostedAccess {
  // Lives exactly as long as the control: the context of every Qt connection, timer and queued
  // call that reaches the control, so that none outlives it (a view may be destroyed later than its
  // control, while a modal loop runs).
  static QObject* Life(const HostedControl& control);
  static bool Docked(const HostedControl& control, const Form& form);
  static int Thickness(const HostedControl& control, bool horizontal);
  static QWidget* Widget(const HostedControl& control);
  // Lays out the docked controls of a form in the order they were attached; returns the free area.
  static ClientRect Layout(Form& form, bool apply);
  // The shown views of a form's docked controls.
  static std::vector<QWidget*> DockedViews(const Form& form);
};

enum EditAction { EditCopy, EditCut, EditPaste, EditDelete, EditSelectAll };

struct ControlAccess {
  // Text boxes (controls_textbox.cpp): the widget, its keys, the edit commands over the machine's
  // clipboard, and the selection kept in step both ways.
  static QWidget* CreateTextBox(Control& control, QWidget* parent);
  // A check box whose caption wraps (controls_checkbox.cpp).
  static QWidget* CreateCheckBox(Control& control, QWidget* parent);
  // True when the key was taken (the widget does not see it).
  static bool EditKey(Control& control, QKeyEvent* event);
  static void EditCommand(Control& control, EditAction action);
  static void FollowSelection(Control& control);
  static void SyncEditSelection(Control& control);
  // Runs KeyDown and KeyPress of one key; the KeyAscii the handlers leave (0 swallows it).
  static int PressKey(Control& control, int keyCode, int shift, int keyAscii);
  // Focus and key events of the control's widget reach the control.
  static void InstallEvents(Control& control);
  static void FocusArrived(Control& control);
  static ControlExtra& Extra(Control& control);
  static void SetIndex(Control& control, int index);
  // A new array member takes the properties and events of that one.
  static void CopyFrom(Control& to, const Control& from);
  // Creates the control's widget below parent and brings it up to the control's state.
  static void CreateWidget(Control& control, QWidget* parent);
  // Forgets the widget (destroyed with its form's window).
  static void DropWidget(Control& control);
  static void ApplyGeometry(Control& control);
  static KindBehavior* Behavior(const Control& control);
  // Runs the control's Change and Click handlers (events of kinds with their own source).
  static void Changed(Control& control);
  static void Clicked(Control& control) { control.FireClick(); }
  static void DblClicked(Control& control);
  static void Sync(Control& control);
};

}  // namespace ui
