// The base of the bought controls' stand-ins (tree, list bar, toolbar and menus, status bar): a
// control that keeps its whole state in plain members and shows it in a Qt widget once it is
// placed on a loaded form. Its state can be read and changed (and its user actions simulated)
// without a window, so that tests drive it directly.
//
// Positions and sizes are pixels, as for the forms' own controls. A docked control (Align) keeps to
// one edge of its form and follows the form's size, as VB's aligned controls do; the other controls
// of the form are placed in the area that the docked ones leave (ClientArea).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"
#include "ui/controls.h"
#include "ui/windows.h"

class QWidget;

namespace ui {

class Form;

// VB's Align values.
constexpr int vbAlignNone = 0;
constexpr int vbAlignTop = 1;
constexpr int vbAlignBottom = 2;
constexpr int vbAlignLeft = 3;
constexpr int vbAlignRight = 4;

// Errors of the controls' collections, as the common controls raise them.
constexpr long kErrIndexOutOfBounds = 35600;  // "Index out of bounds"
constexpr long kErrElementNotFound = 35601;   // "Element not found"
constexpr long kErrKeyNotUnique = 35602;      // "Key is not unique in collection"

class HostedControl {
 public:
  explicit HostedControl(std::string name);
  virtual ~HostedControl();
  HostedControl(const HostedControl&) = delete;
  HostedControl& operator=(const HostedControl&) = delete;

  const std::string& Name() const { return name_; }
  // VB's TypeName of the control ("SSTree", "SSListBar", ...).
  virtual std::string TypeName() const = 0;

  // Places the control on a loaded form (below a container control when given) and creates its
  // widget. A form that unloads destroys the widget; the state stays and a new Attach shows it again.
  void Attach(Form& form, Control* container = nullptr);
  bool IsAttached() const;
  Form* Parent() const { return form_; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  // A width or height of -1 keeps the current one.
  void Move(int left, int top, int width = -1, int height = -1);
  int Align() const { return align_; }
  void SetAlign(int align);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  std::string Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Platform code: the widget, null while the control is not attached.
  QWidget* widget() const;

  // A user's action named for automation, with its arguments (ui/automation.h). The base knows none
  // and raises 438; a control that offers actions says which in its header.
  virtual void UserAction(std::string_view action, const std::vector<com::Variant>& args);
  // Where the user sees one of the control's items (a node's key, a tool's ID) on the screen, in
  // pixels; false when the item is not shown now. The base knows no items.
  virtual bool ItemScreenRect(std::string_view item, Rect& out) const;
  // The control of that name (any case) attached to the form; null when none.
  static HostedControl* Find(const Form& form, std::string_view name);

 protected:
  // Creates the view below parent; the base sets its geometry, enabled and visible state after.
  virtual QWidget* CreateView(QWidget* parent) = 0;
  // Brings the view up to the state (called after CreateView and after changes).
  virtual void SyncView() = 0;
  // The size the control takes when none was given, and the thickness of a docked control.
  virtual int DefaultWidth() const { return 120; }
  virtual int DefaultHeight() const { return 120; }
  // Refreshes the view when there is one (state changes call it).
  void Refresh();
  // True while the view is being brought up to the state (its signals are then ignored).
  bool syncing() const { return syncing_; }

 private:
  friend struct HostedAccess;
  void applyGeometry();
  std::string name_;
  Form* form_ = nullptr;
  Control* container_ = nullptr;
  int left_ = 0, top_ = 0, width_ = -1, height_ = -1;
  int align_ = vbAlignNone;
  long attachOrder_ = 0;  // docked controls take their edges in the order they were attached
  bool enabled_ = true;
  bool visible_ = true;
  bool syncing_ = false;
  std::string tag_;
  struct View;
  std::unique_ptr<View> view_;
};

// The area of a form's client area (pixels) that its docked controls leave free; they take their
// edges in the order they were attached.
struct ClientRect {
  int left = 0, top = 0, width = 0, height = 0;
};
ClientRect ClientArea(Form& form);

// An image collection of a control (ImageList / ListImages): images with a 1-based index, an
// optional key (unique, compared without regard to case) and a picture.
class ImageCollection {
 public:
  struct Image {
    std::string key;
    Picture picture;
  };
  // Inserts at index (1 .. Count + 1; 0 or -1 appends). Raises 35600 for another index, 35602 for a
  // key that is taken.
  void Add(long index, const std::string& key, const Picture& picture);
  long Count() const { return static_cast<long>(images_.size()); }
  // 1-based; raises 35600.
  const Image& Item(long index) const;
  // The index of the image with that key (any case), -1 when none.
  long IndexOfKey(std::string_view key) const;
  void Remove(long index);
  void Clear();
  // Called after every change (the owning control refreshes its view).
  void SetChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  std::vector<Image> images_;
  std::function<void()> changed_;
};

}  // namespace ui
