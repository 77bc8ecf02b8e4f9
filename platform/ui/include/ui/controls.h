// Pictures and the controls of forms, with their properties readable and writable by name as VB
// controls' are (Caption, Text, Value, Enabled, Visible, Tag, Picture, ...).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"

class QWidget;

namespace ui {

class Form;
struct ControlExtra;

// Alignment of labels, text boxes, check boxes and option buttons.
constexpr int vbLeftJustify = 0;
constexpr int vbRightJustify = 1;
constexpr int vbCenter = 2;
// ScrollBars of text boxes.
constexpr int vbSBNone = 0;
constexpr int vbHorizontal = 1;
constexpr int vbVertical = 2;
constexpr int vbBoth = 3;

// VB's StdPicture: a bitmap or an icon loaded from a file.
class Picture {
 public:
  enum Type { None = 0, Bitmap = 1, Icon = 3 };
  Picture() = default;
  bool isNothing() const { return !d_; }
  explicit operator bool() const { return static_cast<bool>(d_); }
  friend bool operator==(const Picture& a, const Picture& b) { return a.d_ == b.d_; }

  int type() const;
  // The picture's handle (its HBITMAP or HICON), unique in the process while the picture lives;
  // 0 for Nothing. PictureFromHandle finds the picture again.
  std::int32_t handle() const;
  int width() const;   // pixels
  int height() const;
  // The file it was loaded from (Windows form).
  const std::string& path() const;

  struct Impl;
  const std::shared_ptr<Impl>& impl() const { return d_; }
  explicit Picture(std::shared_ptr<Impl> d) : d_(std::move(d)) {}

 private:
  std::shared_ptr<Impl> d_;
};

// VB's LoadPicture: .bmp and .ico (also .cur, .gif, .jpg, .png), read as vb::LoadPicture reads them
// (the format from the content). An empty path gives Nothing. Raises 53 (File not found) for a
// missing file, 76 for a path that cannot be reached and 481 (Invalid picture) for one that is no
// picture.
Picture LoadPicture(std::string_view path);
Picture PictureFromHandle(std::int32_t handle);
// A picture stored with a form rather than loaded from a file: a bitmap of that size with the text
// drawn on a plain background.
Picture DrawnPicture(int width, int height, std::string_view text);

enum class ControlKind {
  Label,
  CommandButton,
  TextBox,
  Frame,
  PictureBox,
  Image,
  CheckBox,
  OptionButton,
  ComboBox,
  ListBox,
  // The common controls and the other controls of forms, each in its own source.
  ProgressBar,
  ListView,
  DTPicker,
  CommonDialog,  // invisible at run time
  WebBrowser,
  FolderView,
  ImageList,  // invisible at run time
  TreeList,
};
// "Label", "CommandButton", "TextBox", ... (VB's TypeName of the control).
std::string KindName(ControlKind kind);

// A named control of a form. Owned by its form.
class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  ~Control();

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }
  Form& Parent() const { return *form_; }

  // Properties by name, compared without regard to case. Get raises 438 (Object doesn't support
  // this property or method) when the control has no such property; Let raises 438 likewise, 383
  // for a read-only one and 380 for a value it cannot take.
  //   every control: Name (read-only), Enabled, Visible, Tag, Left, Top, Width, Height, ToolTipText
  //   Caption: Label, CommandButton, Frame, CheckBox, OptionButton
  //   Text: TextBox, ComboBox, ListBox (read-only there)
  //   Value: CheckBox (0, 1, 2), OptionButton (Boolean), CommandButton (True clicks it)
  //   Picture: PictureBox, Image, CommandButton (the picture's handle; 0 for none)
  //   ListIndex, ListCount (read-only): ComboBox, ListBox; MultiLine, Locked: TextBox
  //   Default, Cancel: CommandButton
  //   every control but Image: TabIndex; and but Label and Frame: TabStop
  //   every control but Image: FontName, FontSize, FontBold, ForeColor, BackColor (BGR longs; a
  //     system color, &H80000000 and up, is the default look)
  //   Alignment: Label, TextBox, CheckBox, OptionButton; WordWrap: Label; AutoSize: Label, PictureBox
  //   MultiLine, ScrollBars: TextBox, settable until the form loads (383 after)
  //   SelStart, SelLength, SelText: TextBox, ComboBox; MaxLength: TextBox
  //   Index (read-only): members of control arrays (343 for other controls)
  //   the other kinds: their own (ProgressBar: Min, Max, Value; ui/listview.h, ui/dtpicker.h)
  bool HasProperty(std::string_view property) const;
  com::Variant Get(std::string_view property) const;
  void Let(std::string_view property, const com::Variant& value);
  std::vector<std::string> PropertyNames() const;

  // Typed shortcuts.
  std::string Caption() const;
  void SetCaption(std::string_view caption);
  std::string Text() const;
  void SetText(std::string_view text);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  Picture GetPicture() const { return picture_; }
  void SetPicture(const Picture& picture);
  // Position and size in the form's ScaleMode (-1 keeps the natural size).
  void Move(int left, int top, int width = -1, int height = -1);

  // Control arrays: the member's Index; -1 for a control that is no array member.
  int Index() const { return index_; }

  // Focus. SetFocus raises 5 when the control is disabled or hidden or cannot take the focus.
  void SetFocus();
  bool HasFocus() const;
  // A user's typing: for each character KeyDown, then KeyPress (the handler may change KeyAscii; 0
  // swallows the character), then the character goes in at the selection of a text box or combo box
  // (not when Locked, nor past MaxLength); Backspace (8) deletes. Change follows each change.
  void TypeText(std::string_view text);

  // List controls.
  void AddItem(std::string_view item);
  void Clear();
  long ListCount() const { return static_cast<long>(items_.size()); }
  std::string List(long index) const;
  long ListIndex() const { return listIndex_; }
  void SetListIndex(long index);

  // Events.
  void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  void OnChange(std::function<void()> handler) { onChange_ = std::move(handler); }
  void OnDblClick(std::function<void()> handler) { onDblClick_ = std::move(handler); }
  void OnGotFocus(std::function<void()> handler);
  void OnLostFocus(std::function<void()> handler);
  void OnKeyPress(std::function<void(int& keyAscii)> handler);
  void OnKeyDown(std::function<void(int& keyCode, int& shift)> handler);
  // Events of control arrays: the handler is shared by the members loaded later and gets the Index.
  void OnArrayClick(std::function<void(int index)> handler);
  void OnArrayChange(std::function<void(int index)> handler);
  void OnArrayKeyPress(std::function<void(int index, int& keyAscii)> handler);
  // The click a user makes (a check box toggles, an option button is set first); raises 5 when the
  // control is disabled or hidden, or its form is behind a modal form, as a user cannot press it then.
  void Press();
  // Runs the Click handler as code calling it does (no state change, no checks).
  void FireClick();

  // The Frame or PictureBox that holds the control, null for the form itself.
  Control* Container() const { return container_; }
  // Platform code: the widget (null while the form is not loaded).
  QWidget* widget() const { return widget_; }

 private:
  friend class Form;
  friend struct ControlAccess;
  Control(Form* form, ControlKind kind, std::string name, Control* container);
  void sync();
  void changed();
  bool extraHas(const std::string& p) const;
  bool extraGet(const std::string& p, com::Variant& out) const;
  bool extraLet(const std::string& p, const com::Variant& value);
  void syncExtra();
  void focusArrived();

  Form* form_;
  ControlKind kind_;
  std::string name_;
  Control* container_ = nullptr;
  QWidget* widget_ = nullptr;
  struct Geometry {
    int left = -1, top = -1, width = -1, height = -1;
  } geometry_;
  std::string caption_;
  std::string text_;
  std::string tag_;
  std::string toolTip_;
  bool enabled_ = true;
  bool visible_ = true;
  int value_ = 0;
  bool multiLine_ = false;
  bool locked_ = false;
  bool default_ = false;
  bool cancel_ = false;
  Picture picture_;
  std::vector<std::string> items_;
  long listIndex_ = -1;
  bool syncing_ = false;
  int index_ = -1;
  std::function<void()> onClick_, onChange_, onDblClick_;
  std::unique_ptr<ControlExtra> x_;
};

}  // namespace ui
