// The stand-in of the status bar of the common controls: panels with a style (text, or the date,
// the time and the Caps Lock, Num Lock, Insert and Scroll Lock states the bar keeps up to date
// itself), an alignment, an auto-size mode, a width and a minimum width (pixels).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/hosted.h"

namespace ui {

class StatusBarControl;

// Panel styles.
constexpr int sbrText = 0;
constexpr int sbrCaps = 1;
constexpr int sbrNum = 2;
constexpr int sbrIns = 3;
constexpr int sbrScrl = 4;
constexpr int sbrTime = 5;
constexpr int sbrDate = 6;
// Alignment.
constexpr int sbrLeft = 0;
constexpr int sbrCenter = 1;
constexpr int sbrRight = 2;
// AutoSize.
constexpr int sbrNoAutoSize = 0;
constexpr int sbrSpring = 1;
constexpr int sbrContents = 2;

class StatusPanel {
 public:
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;
  long Index() const;
  const std::string& Key() const { return key_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int Style() const { return style_; }
  void SetStyle(int style);
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);
  int AutoSize() const { return autoSize_; }
  void SetAutoSize(int autoSize);
  // The width as set (a panel sized to its contents is shown at least this wide).
  int Width() const { return width_; }
  void SetWidth(int width);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int width);
  // What the panel shows now: its text, or the date, the time or the key state's name.
  std::string DisplayText() const;

 private:
  friend class StatusBarControl;
  StatusPanel(StatusBarControl* bar, std::string key) : bar_(bar), key_(std::move(key)) {}
  StatusBarControl* bar_;
  std::string key_;
  std::string text_;
  int style_ = sbrText;
  int alignment_ = sbrLeft;
  int autoSize_ = sbrNoAutoSize;
  int width_ = 96;
  int minWidth_ = 10;
};

class StatusBarControl : public HostedControl {
 public:
  explicit StatusBarControl(std::string name);
  ~StatusBarControl() override;
  std::string TypeName() const override { return "StatusBar"; }

  // Appends a panel (keys need not be given; given ones are unique: 35602).
  StatusPanel& AddPanel(std::string key = {});
  long PanelCount() const { return static_cast<long>(panels_.size()); }
  StatusPanel& Panel(long index) const;  // 1-based; 35600
  void ClearPanels();

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void SyncView() override;
  int DefaultWidth() const override { return 400; }
  int DefaultHeight() const override { return 22; }

 private:
  friend class StatusPanel;
  std::vector<std::unique_ptr<StatusPanel>> panels_;
};

}  // namespace ui
