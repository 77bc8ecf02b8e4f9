// The stand-in of the bought toolbar-and-menu control: a collection of tools by ID (caption,
// category, description, tooltip, type, pressed state, enabled and visible switches), menu tools
// holding items, bands that show tools in order (the band "Menu Bar" is the window's menu bar, every
// other band a toolbar), a side picture for the menus, and a tool-click notification that hands over
// the tool. Tool IDs are compared without regard to case.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/hosted.h"

namespace ui {

class ToolBarControl;

constexpr int kToolButton = 0;       // a plain button or menu item
constexpr int kToolStateButton = 1;  // a button that shows a pressed state
constexpr int kToolMenu = 2;         // a menu heading: opens a submenu of items
constexpr int kToolSeparator = 3;

constexpr int kToolUnchecked = 0;  // State
constexpr int kToolChecked = 1;

constexpr const char* kMenuBarBand = "Menu Bar";

// The tools a band or a menu shows, in order. Each place shows a tool of the collection under its
// own caption (the tool's caption unless the place was given one); "" stands for a separator.
class ToolList {
 public:
  long Count() const { return static_cast<long>(items_.size()); }
  // 1-based; 35600.
  const std::string& ToolID(long index) const;
  bool IsSeparator(long index) const { return ToolID(index).empty(); }
  std::string ItemCaption(long index) const;
  void SetItemCaption(long index, std::string caption);

 protected:
  explicit ToolList(ToolBarControl* bar) : bar_(bar) {}
  void add(std::string toolId, std::optional<std::string> caption);
  struct Item {
    std::string id;
    std::optional<std::string> caption;
  };
  ToolBarControl* bar_;
  std::vector<Item> items_;
  friend class ToolBarControl;
};

class Tool : public ToolList {
 public:
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  const std::string& ID() const { return id_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const std::string& Category() const { return category_; }
  void SetCategory(std::string category) { category_ = std::move(category); }
  const std::string& Description() const { return description_; }
  void SetDescription(std::string description) { description_ = std::move(description); }
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(std::string text);
  int Type() const { return type_; }
  bool IsMenu() const { return type_ == kToolMenu; }
  // 0 not pressed, 1 pressed.
  int State() const { return state_; }
  void SetState(int state);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);

  // The items of a menu tool are its tool list (Count, ToolID, ItemCaption).
  void AddMenuItem(std::string toolId, std::optional<std::string> caption = std::nullopt);
  void AddMenuSeparator() { add(std::string(), std::nullopt); }

 private:
  friend class ToolBarControl;
  Tool(ToolBarControl* bar, std::string id, std::string caption, int type)
      : ToolList(bar), id_(std::move(id)), caption_(std::move(caption)), type_(type) {}
  std::string id_;
  std::string caption_;
  std::string category_;
  std::string description_;
  std::string toolTip_;
  int type_ = kToolButton;
  int state_ = kToolUnchecked;
  bool enabled_ = true;
  bool visible_ = true;
};

class ToolBand : public ToolList {
 public:
  ToolBand(const ToolBand&) = delete;
  ToolBand& operator=(const ToolBand&) = delete;
  const std::string& Name() const { return name_; }
  // 35601 for a tool that is not in the collection.
  void AddTool(std::string toolId, std::optional<std::string> caption = std::nullopt);
  void AddSeparator() { add(std::string(), std::nullopt); }
  bool Visible() const { return visible_; }
  void SetVisible(bool on);

 private:
  friend class ToolBarControl;
  ToolBand(ToolBarControl* bar, std::string name) : ToolList(bar), name_(std::move(name)) {}
  std::string name_;
  bool visible_ = true;
};

class ToolBarControl : public HostedControl {
 public:
  explicit ToolBarControl(std::string name);
  ~ToolBarControl() override;
  std::string TypeName() const override { return "ActiveToolBars"; }

  // Adds a tool to the collection; 35602 when the ID is taken.
  Tool& AddTool(std::string id, std::string caption, int type = kToolButton);
  long ToolCount() const { return static_cast<long>(tools_.size()); }
  Tool& ToolAt(long index) const;  // 1-based; 35600
  Tool* FindTool(std::string_view id) const;
  // The tool of that ID; 35601 when there is none.
  Tool& Tools(std::string_view id) const;

  ToolBand& AddBand(std::string name);
  long BandCount() const { return static_cast<long>(bands_.size()); }
  ToolBand& BandAt(long index) const;  // 1-based; 35600
  ToolBand* FindBand(std::string_view name) const;
  // The band of that name; 35601 when there is none.
  ToolBand& Bands(std::string_view name) const;

  Picture SideBarPicture() const { return sidePicture_; }
  void SetSideBarPicture(const Picture& picture);

  std::function<void(Tool&)> onToolClick;
  // A user's click on a tool or a menu heading (the view calls it; tests call it directly). Raises 5
  // when the tool is disabled or hidden, as a user cannot click it then.
  void UserClick(std::string_view id);
  // Automation: "Click" (tool ID).
  void UserAction(std::string_view action, const std::vector<com::Variant>& args) override;
  bool ItemScreenRect(std::string_view item, Rect& out) const override;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void SyncView() override;
  int DefaultWidth() const override { return 400; }
  int DefaultHeight() const override;

 private:
  friend class Tool;
  friend class ToolBand;
  friend class ToolList;
  std::vector<std::unique_ptr<Tool>> tools_;
  std::vector<std::unique_ptr<ToolBand>> bands_;
  Picture sidePicture_;
};

}  // namespace ui
