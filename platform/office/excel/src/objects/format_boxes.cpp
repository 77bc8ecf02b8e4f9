// The Formatting bar's Font and Font Size boxes of a workbook window: they show the active cell's
// font and size, and what the user picks or types goes to the selection.
#include <QFontDatabase>
#include <cmath>

#include "office/command_bars_widget.h"
#include "office/excel/objects.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace office::excel {

namespace {

constexpr int kFontBox = 1728, kSizeBox = 1731;

// A size as the box shows it: "10", "10.5".
std::string SizeText(double size) {
  const double half = std::round(size * 2) / 2;
  if (half == std::floor(half)) return std::to_string(static_cast<long>(half));
  return std::to_string(static_cast<long>(std::floor(half))) + ".5";
}

void Refuse(const std::string& text) { win::MsgBox(text, win::vbExclamation, "Microsoft Excel"); }

}  // namespace

void ConnectFormatBoxes(office::CommandBarsWidget& bars, const std::weak_ptr<BookObjects>& book,
                        const std::function<void()>& back) {
  // the active cell's font, through the workbook's own objects; nothing without a worksheet
  auto font = [book]() -> com::Object {
    auto b = book.lock();
    com::Object cell = b ? b->ActiveCell() : com::Object();
    return cell ? cell.Get("Font").ToObject() : com::Object();
  };
  auto apply = [book, back](const char* member, const com::Variant& value) {
    try {
      if (auto b = book.lock()) b->Selection().Get("Font").ToObject().Let(member, value);
    } catch (const vb::Error& e) {
      Refuse(e.description());
    }
    back();
  };
  auto shown = [font](const char* member) -> com::Variant {
    try {
      com::Object f = font();
      return f ? f.Get(member) : com::Variant();
    } catch (const vb::Error&) {
      return com::Variant();
    }
  };

  office::CommandBarsWidget::ComboSource name;
  name.items = [] {
    std::vector<std::string> out;
    for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
    return out;
  };
  name.text = [shown] {
    com::Variant v = shown("Name");
    return v.IsString() ? v.ToString() : std::string();
  };
  name.choose = [apply, back](const std::string& text) {
    if (text.empty()) return back();
    apply("Name", com::Variant(text));
  };
  bars.SetComboSource(kFontBox, name);

  office::CommandBarsWidget::ComboSource size;
  size.items = [] {
    std::vector<std::string> out;
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) out.push_back(std::to_string(s));
    return out;
  };
  size.text = [shown] {
    com::Variant v = shown("Size");
    return v.IsNumeric() ? SizeText(v.ToDouble()) : std::string();
  };
  size.choose = [apply](const std::string& text) {
    const double s = vb::IsNumeric(text) ? std::round(vb::CDbl(text) * 2) / 2 : 0;
    if (s < 1 || s > 409) return Refuse("The number must be between 1 and 409.");
    apply("Size", com::Variant(s));
  };
  bars.SetComboSource(kSizeBox, size);
}

}  // namespace office::excel
