// The Formatting bar's Style, Font and Font Size boxes of a document window: they show the
// selection's style, font and size, and what the user picks or types goes to the selection. The
// Standard bar's Zoom box shows and sets the active pane's zoom.
#include <QFontDatabase>
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "office/command_bars_widget.h"
#include "vb/convert.h"
#include "vb/strings.h"
#include "win/msgbox.h"

namespace office::word {

namespace {

// SizeText and Apply are the helpers used by the box callbacks below.
constexpr int kStyleBox = 1732, kFontBox = 1728, kSizeBox = 1731, kZoomBox = 1733;

// A number as the box shows it: "12", "10.5".
std::string SizeText(double size) {
  // The size is rounded to the nearest half point, then printed as a whole number or as the floor
  // followed by ".5". For example, 10.4 becomes 10.5 and prints "10.5", and 11.8 becomes 12 and
  // prints "12".
  const double half = std::round(size * 2) / 2;
  if (half == std::floor(half)) return std::to_string(static_cast<long>(half));
  return std::to_string(static_cast<long>(std::floor(half))) + ".5";
}

// An edit through the Selection; Word's message when it refuses.
void Apply(const std::function<void()>& change) {
  // A vb::Error from the change is shown as a warning box and not passed on, so the calling
  // callback still goes on to return focus to the document.
  try {
    change();
  } catch (const vb::Error& e) {
    win::MsgBox(e.description(), win::vbExclamation, "Microsoft Word");
  }
}

}  // namespace

void ConnectFormatBoxes(office::CommandBarsWidget& bars, const std::shared_ptr<WindowObject>& window,
                        QWidget* document) {
  // The callbacks hold only a weak reference, so the boxes don't keep the window alive. Once the
  // window is gone, selection() raises NotAvailable, which the text callbacks turn into an empty
  // box.
  std::weak_ptr<WindowObject> weak = window;
  auto selection = [weak]() -> com::Object {
    auto w = weak.lock();
    if (!w) Raise(err::NotAvailable);
    return w->Selection();
  };
  // back returns keyboard focus to the document after a pick, and does nothing when no document
  // widget was given.
  auto back = [document] {
    if (document) document->setFocus();
  };
  office::CommandBarsWidget::ComboSource style;
  style.items = [weak] {
    std::vector<std::string> out;
    // Only paragraph and character styles are listed, and none at all once the window is gone.
    if (auto w = weak.lock())
      for (const Style& s : w->content().state().styles)
        if (s.type == kParagraphStyle || s.type == kCharacterStyle) out.push_back(s.name);
    // Names are compared upper-cased, so the order ignores case.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return vb::UCase(a) < vb::UCase(b); });
    return out;
  };
  style.text = [weak]() -> std::string {
    auto w = weak.lock();
    // The box is empty when the window is gone or its Selection is not a range object. Otherwise
    // the name comes from StyleOfRange over the selection's story and bounds.
    RangeObject* sel = w ? AsRange(w->Selection()) : nullptr;
    return sel ? StyleOfRange(w->content(), sel->story(), sel->start(), sel->end()) : std::string();
  };
  style.choose = [selection, back](const std::string& name) {
    Apply([&] { selection().Let("Style", name); });
    back();
  };
  bars.SetComboSource(kStyleBox, style);

  office::CommandBarsWidget::ComboSource font;
  font.items = [] {
    std::vector<std::string> out;
    // The list holds the families Qt's QFontDatabase reports on this system.
    for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
    return out;
  };
  font.text = [selection] {
    // A failed read, including one for a closed window, shows an empty box rather than an error.
    try {
      return selection().Get("Font").ToObject().Get("Name").ToString();
    } catch (const vb::Error&) {
      return std::string();
    }
  };
  font.choose = [selection, back](const std::string& name) {
    // An empty entry changes nothing but still returns focus.
    if (!name.empty()) Apply([&] { selection().Get("Font").ToObject().Let("Name", name); });
    back();
  };
  bars.SetComboSource(kFontBox, font);

  office::CommandBarsWidget::ComboSource size;
  size.items = [] {
    std::vector<std::string> out;
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) out.push_back(std::to_string(s));
    return out;
  };
  size.text = [selection] {
    try {
      const double s = selection().Get("Font").ToObject().Get("Size").ToDouble();
      // A size at or above kUndefined shows an empty box instead of a number.
      return s >= kUndefined ? std::string() : SizeText(s);
    } catch (const vb::Error&) {
      return std::string();
    }
  };
  size.choose = [selection, back](const std::string& text) {
    // On a refused entry the message is shown and back() is skipped, so focus stays in the box.
    if (!vb::IsNumeric(text)) {
      win::MsgBox("This is not a valid number.", win::vbExclamation, "Microsoft Word");
      return;
    }
    // The typed size is rounded to a half point before the range check. For example, "10.3" gives
    // 10.5, while "0.7" gives 0.5 and is then refused as below 1.
    const double s = std::round(vb::CDbl(text) * 2) / 2;
    if (s < 1 || s > 1638) {
      win::MsgBox("The number must be between 1 and 1638.", win::vbExclamation, "Microsoft Word");
      return;
    }
    Apply([&] { selection().Get("Font").ToObject().Let("Size", s); });
    back();
  };
  bars.SetComboSource(kSizeBox, size);

  // the active pane's zoom, as "100%"
  office::CommandBarsWidget::ComboSource zoom;
  // percentage reaches the Zoom object of the window's View and, like selection, raises
  // NotAvailable once the window has gone.
  auto percentage = [weak]() -> com::Object {
    auto w = weak.lock();
    if (!w) Raise(err::NotAvailable);
    return w->View().Get("Zoom").ToObject();
  };
  zoom.items = [] {
    return std::vector<std::string>{"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%"};
  };
  zoom.text = [percentage] {
    try {
      return std::to_string(percentage().Get("Percentage").ToLong()) + "%";
    } catch (const vb::Error&) {
      return std::string();
    }
  };
  zoom.choose = [percentage, back](std::string text) {
    // A trailing % is dropped, so "75%" and "75" both work. Text that is not numeric becomes 0 and
    // fails the range check.
    if (!text.empty() && text.back() == '%') text.pop_back();
    const double p = vb::IsNumeric(text) ? vb::CDbl(text) : 0;
    if (p < 10 || p > 500) {
      win::MsgBox("The number must be between 10 and 500.", win::vbExclamation, "Microsoft Word");
      return;
    }
    // The value is rounded to a whole percent and passed as a Long, so "62.5" sets 63.
    Apply([&] { percentage().Let("Percentage", com::Variant::Long(static_cast<int>(std::lround(p)))); });
    back();
  };
  bars.SetComboSource(kZoomBox, zoom);
}

}  // namespace office::word
