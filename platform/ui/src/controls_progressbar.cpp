// The progress bar of the common controls: Min, Max and Value (Singles); a Value outside Min..Max
// and a Min not below Max raise 380.
#include <QProgressBar>

#include "controls_internal.h"
#include "vb/error.h"

namespace ui {

namespace {

constexpr int kSteps = 10000;

class ProgressBarKind : public KindBehavior {
 public:
  bool Has(const std::string& p) const override { return p == "min" || p == "max" || p == "value"; }
  std::vector<std::string> Names() const override { return {"Min", "Max", "Value"}; }
  bool Get(const std::string& p, com::Variant& out) const override {
    if (p == "min") out = static_cast<float>(min_);
    else if (p == "max") out = static_cast<float>(max_);
    else if (p == "value") out = static_cast<float>(value_);
    else return false;
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (!Has(p)) return false;
    double v = value.ToDouble();
    if (p == "min") {
      if (v >= max_) Invalid();
      min_ = v;
      if (value_ < min_) value_ = min_;
    } else if (p == "max") {
      if (v <= min_) Invalid();
      max_ = v;
      if (value_ > max_) value_ = max_;
    } else {
      if (v < min_ || v > max_) Invalid();
      value_ = v;
    }
    return true;
  }
  QWidget* CreateWidget(QWidget* parent) override {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, kSteps);
    bar->setTextVisible(false);
    return bar;
  }
  void Sync(QWidget* widget) override {
    auto* bar = static_cast<QProgressBar*>(widget);
    bar->setValue(static_cast<int>((value_ - min_) / (max_ - min_) * kSteps + 0.5));
  }

 private:
  [[noreturn]] static void Invalid() { vb::Raise(380, "ProgressBar"); }
  double min_ = 0, max_ = 100, value_ = 0;
};

}  // namespace

std::shared_ptr<KindBehavior> MakeProgressBar(Control&) { return std::make_shared<ProgressBarKind>(); }

}  // namespace ui
