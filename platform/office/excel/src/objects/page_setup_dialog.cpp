// The Page Setup dialog of a worksheet: its fields read from the sheet's PageSetup object and set
// through it.
#include "page_setup_dialog.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "office/documents.h"
#include "print_pages.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace office::excel {

namespace {

using com::Variant;

// Used both as the dialog caption and as the title of every refusal message.
constexpr const char* kTitle = "Page Setup";

// A header's or footer's three sections, in Excel's codes.
using Sections = std::array<std::string, 3>;

// The headers and footers offered in the lists.
const std::vector<Sections>& Presets() {
  // Each entry lists the left, centre and right sections in codes. The all-empty first entry is
  // listed as "(none)".
  static const std::vector<Sections> kPresets = {
      {"", "", ""},          {"", "Page &P", ""}, {"", "Page &P of &N", ""},
      {"", "&A", ""},        {"", "&F", ""},      {"", "&A", "Page &P"},
      {"", "&F", "Page &P"}, {"", "&F", "&A"},    {"Confidential", "&D", "Page &P"}};
  return kPresets;
}

// A section as the list shows it: the codes as they print on a first page, the formatting codes
// left out.
std::string Shown(const std::string& codes, const std::string& sheet, const std::string& file) {
  // Plain characters are copied, with a line break shown as a space. After '&': P shows 1, N shows
  // ?, A the sheet name, F the file name, D and T today's date and the current time, and && a
  // single ampersand. &"..." is skipped to its closing quote, or to the end if it has none. Any
  // other code is dropped together with the digits after it. For example, "Page &P of &N" becomes
  // "Page 1 of ?", "&12Title" becomes "Title", and a lone '&' at the end is kept.
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != '&' || i + 1 == codes.size()) {
      out += codes[i] == '\n' ? ' ' : codes[i];
      continue;
    }
    const char c = codes[++i];
    switch (c) {
      case '&': out += '&'; break;
      case 'P':
      case 'p': out += '1'; break;
      case 'N':
      case 'n': out += '?'; break;
      case 'A':
      case 'a': out += sheet; break;
      case 'F':
      case 'f': out += file; break;
      case 'D':
      case 'd': out += QDate::currentDate().toString("M/d/yyyy").toStdString(); break;
      case 'T':
      case 't': out += QTime::currentTime().toString("h:mm AP").toStdString(); break;
      case '"': {
        const std::size_t end = codes.find('"', i + 1);
        i = end == std::string::npos ? codes.size() : end;
        break;
      }
      default:
        while (i + 1 < codes.size() && std::isdigit(static_cast<unsigned char>(codes[i + 1]))) ++i;
    }
  }
  return out;
}

// Non-empty sections are joined with ", ", and "(none)" is used when all three are empty. For
// example, {"", "&A", "Page &P"} on Sheet1 lists as "Sheet1, Page 1".
std::string ShownSections(const Sections& s, const std::string& sheet, const std::string& file) {
  std::string out;
  for (const std::string& part : s) {
    const std::string shown = Shown(part, sheet, file);
    if (shown.empty()) continue;
    if (!out.empty()) out += ", ";
    out += shown;
  }
  return out.empty() ? "(none)" : out;
}

// Points as inches, to two places.
std::string Inches(double points) {
  QString t = QString::number(points / 72.0, 'f', 2);
  while (t.endsWith('0')) t.chop(1);
  if (t.endsWith('.')) t.chop(1);
  return t.toStdString();
}

// The text is trimmed before parsing. Text that does not parse, and infinities or NaN, give
// nullopt.
std::optional<double> Decimal(const std::string& text) {
  bool ok = false;
  const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Only whole numbers parse; "1.5" or an empty box gives nullopt.
std::optional<long> Whole(const std::string& text) {
  bool ok = false;
  const long v = QString::fromStdString(text).trimmed().toLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Trimmed and lowercased, for case-insensitive comparisons with "auto" and with the comment
// choices.
std::string Lower(const std::string& s) { return QString::fromStdString(s).trimmed().toLower().toStdString(); }

// One list of headers or footers: the presets, and the sheet's own first when none of them.
struct SectionList {
  // The sections the sheet has, or the ones last chosen or typed in.
  Sections current;
  // The list's entries in order, so the box's list index i always names choices[i].
  std::vector<Sections> choices;
  // If current equals a preset, that preset is selected. Otherwise current is inserted at the
  // front and selected, so the box always has an entry for it. The click handler is cleared before
  // the box is rebuilt, and FillSections attaches a new one afterwards.
  void Fill(ui::Control& box, const std::string& sheet, const std::string& file) {
    choices = Presets();
    long at = -1;
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (choices[i] == current) at = static_cast<long>(i);
    if (at < 0) {
      choices.insert(choices.begin(), current);
      at = 0;
    }
    box.OnClick(nullptr);
    box.Clear();
    for (const Sections& s : choices) box.AddItem(ShownSections(s, sheet, file));
    box.SetListIndex(at);
  }
  // An index outside choices, such as -1 when nothing is selected, leaves current unchanged.
  void Chosen(ui::Control& box) {
    const long i = box.ListIndex();
    if (i >= 0 && i < static_cast<long>(choices.size())) current = choices[static_cast<std::size_t>(i)];
  }
};

// The Custom Header... and Custom Footer... box: the three sections in codes; false when cancelled.
bool AskSections(const char* name, const char* caption, Sections& sections) {
  // The caption text doubles each ampersand so that it displays as one. The three multi-line boxes
  // start with the current sections, and those sections change only when OK is accepted.
  ui::Form form(name, caption);
  form.SetScaleMode(ui::vbPixels);
  form.SetClientSize(520, 196);
  form.SetStartUpPosition(ui::vbStartUpOwner);
  form.AddControl(
          ui::ControlKind::Label, "lblCodes",
          "Codes: &&P page number, &&N number of pages, &&D date, &&T time, &&F file, &&A sheet, &&&& an ampersand.")
      .Move(12, 10, 496, 34);
  form["lblCodes"].Let("WordWrap", true);
  const char* labels[] = {"&Left section:", "&Center section:", "&Right section:"};
  const char* boxes[] = {"txtLeft", "txtCenter", "txtRight"};
  for (int i = 0; i < 3; ++i) {
    // Each label is named "lbl" plus its box name without the "txt" prefix, for example "lblLeft".
    form.AddControl(ui::ControlKind::Label, std::string("lbl") + (boxes[i] + 3), labels[i])
        .Move(12 + i * 168, 52, 160, 18);
    ui::Control& text = form.AddControl(ui::ControlKind::TextBox, boxes[i]);
    text.Let("MultiLine", true);
    text.Move(12 + i * 168, 72, 160, 72);
    text.SetText(sections[static_cast<std::size_t>(i)]);
  }
  ui::Control& ok = form.AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(336, 158, 82, 26);
  ok.Let("Default", true);
  ui::Control& cancel = form.AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(426, 158, 82, 26);
  cancel.Let("Cancel", true);
  bool accepted = false;
  Sections chosen = sections;
  // A section longer than 255 characters shows a message and keeps the form open. Sections already
  // copied into chosen are then discarded, because accepted stays false.
  ok.OnClick([&] {
    for (int i = 0; i < 3; ++i) {
      std::string t = form[boxes[i]].Text();
      // a line break typed in the box is a line of the section
      std::string plain;
      for (char c : t)
        if (c != '\r') plain += c;
      if (plain.size() > 255) {
        win::MsgBox("The text string you entered is too long. Reduce the number of characters used.",
                    win::vbExclamation, caption);
        return;
      }
      chosen[static_cast<std::size_t>(i)] = plain;
    }
    accepted = true;
    form.Hide();
  });
  cancel.OnClick([&form] { form.Hide(); });
  // Show is modal, so the lines below run only after OK or Cancel has hidden the form.
  form.Show(ui::vbModal);
  form.Unload();
  if (accepted) sections = chosen;
  return accepted;
}

// Parallel arrays: the comments list index i stands for kCommentValues[i], both in Fill and in
// Collect.
const char* const kCommentChoices[] = {"(None)", "At end of sheet", "As displayed on sheet"};
constexpr int kCommentValues[] = {xlPrintNoComments, xlPrintSheetEnd, xlPrintInPlace};

// Gives each margin its box, its label, its PageSetup property and its position in the margins
// frame. Collect's points array follows this order: top, header, left, right, bottom, footer.
struct Margin {
  const char* box;
  const char* label;
  const char* property;
  int left, top;
};
constexpr Margin kMargins[] = {
    {"txtTop", "&Top:", "TopMargin", 150, 14},           {"txtHeaderMargin", "H&eader:", "HeaderMargin", 290, 14},
    {"txtLeft", "&Left:", "LeftMargin", 20, 110},        {"txtRight", "&Right:", "RightMargin", 370, 110},
    {"txtBottom", "&Bottom:", "BottomMargin", 150, 206}, {"txtFooterMargin", "&Footer:", "FooterMargin", 290, 206}};

// The order of kTabs is the order of the buttons, left to right, and the cycle order of StepTab.
struct Tab {
  const char* button;
  const char* caption;
  const char* frame;
};
constexpr Tab kTabs[] = {{"tabPage", "Page", "fraPage"},
                         {"tabMargins", "Margins", "fraMargins"},
                         {"tabHeaderFooter", "Header/Footer", "fraHeaderFooter"},
                         {"tabSheet", "Sheet", "fraSheet"}};

// The tab buttons drawn as tabs over the page frames, the shown one joined to its page.
void StyleTabs(ui::Form& form, const char* shown) {
  for (const Tab& t : kTabs) {
    QWidget* w = form[t.button].widget();
    // A control that has no widget is skipped.
    if (!w) continue;
    const bool on = std::string(t.button) == shown;
    // the shown tab stands a little higher, joined to its page
    ui::Control& tab = form[t.button];
    // The shown tab is placed at 6 and made 28 high, the others at 8 and 26 high, so every tab
    // ends at 34. That is just over the frames, which start at 33.
    tab.Move(static_cast<int>(tab.Get("Left").ToLong()), on ? 6 : 8, static_cast<int>(tab.Get("Width").ToLong()),
             on ? 28 : 26);
    // The shown tab loses its bottom border and takes the window colour, so it looks joined to the
    // page below it.
    w->setStyleSheet(
        QString("QPushButton { border: 1px solid palette(mid); border-bottom: %1; border-top-left-radius: 3px;"
                " border-top-right-radius: 3px; background: %2; padding: 2px 10px; }"
                "QPushButton:focus { text-decoration: underline; }")
            .arg(on ? "none" : "1px solid palette(mid)", on ? "palette(window)" : "palette(button)"));
    // Raising the tab keeps it drawn above the frame it overlaps.
    w->raise();
  }
}

class PageSetupForm {
 public:
  // The sheet's id, name and paper size are captured when the dialog opens. All reads and writes
  // go through setup_, the sheet's PageSetup object.
  PageSetupForm(const std::shared_ptr<BookObjects>& b, Sheet& sheet)
      : b_(b),
        sheetId_(sheet.id()),
        sheetName_(sheet.name()),
        paperWidth_(sheet.pageSetup.paperWidth),
        paperHeight_(sheet.pageSetup.paperHeight),
        setup_(b->SheetObject(&sheet).Get("PageSetup").ToObject()),
        form_("frmPageSetup", kTitle) {
    // When the workbook is an office::Document, its name is used for &F and its saved flag is
    // restored after a failed apply. Otherwise the BookObjects name is used and doc_ stays null.
    if (auto doc = std::dynamic_pointer_cast<office::Document>(b->workbook.lock())) {
      doc_ = doc;
      file_ = doc->name();
    } else {
      file_ = b->name();
    }
    Build();
    Fill();
  }

  // Ask returns choice_, which stays Cancelled unless Accept finishes.
  PageSetupChoice Ask() {
    form_.Load();
    ShowTab("tabPage");
    // Ctrl+Tab and Ctrl+Page Down go to the next tab, with Shift or Page Up to the one before
    const std::pair<QKeyCombination, int> keys[] = {{Qt::CTRL | Qt::Key_Tab, 1},
                                                    {Qt::CTRL | Qt::Key_PageDown, 1},
                                                    {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
                                                    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
                                                    {Qt::CTRL | Qt::Key_PageUp, -1}};
    // Each shortcut is a child of the form's widget. A step of 1 moves forward and -1 moves back.
    for (const auto& [key, step] : keys) {
      auto* shortcut = new QShortcut(QKeySequence(key), form_.widget());
      QObject::connect(shortcut, &QShortcut::activated, form_.widget(), [this, step = step] { StepTab(step); });
    }
    form_.Show(ui::vbModal);
    form_.Unload();
    return choice_;
  }

 private:
  ui::Control& Add(ui::ControlKind kind, const std::string& name, const std::string& caption, ui::Control* in, int x,
                   int y, int w, int h) {
    ui::Control& c = form_.AddControl(kind, name, caption, in);
    c.Move(x, y, w, h);
    return c;
  }

  // Each tab button is 28 + 8 px per caption character wide, laid out from x = 8. For example,
  // "Page" is 60 px and "Margins" 84 px. All four frames share one rectangle, and ShowTab makes
  // one of them visible.
  void Build() {
    using K = ui::ControlKind;
    form_.SetScaleMode(ui::vbPixels);
    form_.SetClientSize(470, 414);
    form_.SetStartUpPosition(ui::vbStartUpOwner);
    int x = 8;
    for (const Tab& t : kTabs) {
      const int w = 28 + 8 * static_cast<int>(std::string(t.caption).size());
      Add(K::CommandButton, t.button, t.caption, nullptr, x, 8, w, 26).OnClick([this, t] { ShowTab(t.button); });
      x += w;
    }
    for (const Tab& t : kTabs) Add(K::Frame, t.frame, "", nullptr, 8, 33, 454, 332);

    ui::Control* page = &form_["fraPage"];
    ui::Control& orient = Add(K::Frame, "fraOrientation", "Orientation", page, 10, 12, 434, 58);
    Add(K::OptionButton, "optPortrait", "Por&trait", &orient, 60, 26, 130, 20);
    Add(K::OptionButton, "optLandscape", "&Landscape", &orient, 240, 26, 130, 20);
    ui::Control& scaling = Add(K::Frame, "fraScaling", "Scaling", page, 10, 80, 434, 90);
    Add(K::OptionButton, "optAdjustTo", "&Adjust to:", &scaling, 12, 26, 96, 20);
    Add(K::TextBox, "txtZoom", "", &scaling, 112, 24, 52, 22);
    Add(K::Label, "lblZoom", "% normal size", &scaling, 170, 27, 120, 18);
    Add(K::OptionButton, "optFitTo", "&Fit to:", &scaling, 12, 58, 96, 20);
    Add(K::TextBox, "txtFitWide", "", &scaling, 112, 56, 52, 22);
    Add(K::Label, "lblFitWide", "page(s) wide by", &scaling, 170, 59, 100, 18);
    Add(K::TextBox, "txtFitTall", "", &scaling, 274, 56, 52, 22);
    Add(K::Label, "lblFitTall", "tall", &scaling, 332, 59, 40, 18);
    Add(K::Label, "lblPaperSize", "Paper si&ze:", page, 10, 190, 120, 18);
    // Index i in this list matches PaperSizes()[i]. Fill may add a custom entry after them, and
    // Collect then sets no PaperSize.
    ui::Control& paper = Add(K::ComboBox, "cboPaperSize", "", page, 136, 186, 308, 22);
    for (const PaperKind& k : PaperSizes()) paper.AddItem(k.name);
    Add(K::Label, "lblFirstPageNumber", "Fi&rst page number:", page, 10, 224, 120, 18);
    Add(K::TextBox, "txtFirstPageNumber", "", page, 136, 220, 80, 22);

    ui::Control* margins = &form_["fraMargins"];
    for (const Margin& m : kMargins) {
      Add(K::Label, std::string("lbl") + (m.box + 3), m.label, margins, m.left, m.top, 70, 18);
      Add(K::TextBox, m.box, "", margins, m.left, m.top + 20, 64, 22);
    }
    // the page between the margins' boxes
    ui::Control& picture = Add(K::Frame, "fraPagePicture", "", margins, 110, 64, 234, 136);
    Add(K::Label, "lblUnits", "(inches)", &picture, 8, 58, 218, 18).Let("Alignment", 2);
    ui::Control& center = Add(K::Frame, "fraCenter", "Center on page", margins, 10, 262, 434, 56);
    Add(K::CheckBox, "chkCenterHorizontally", "Hori&zontally", &center, 20, 24, 160, 20);
    Add(K::CheckBox, "chkCenterVertically", "&Vertically", &center, 220, 24, 160, 20);

    ui::Control* hf = &form_["fraHeaderFooter"];
    AddPreview("Header", hf, 10);
    Add(K::Label, "lblHeaderList", "H&eader:", hf, 10, 80, 200, 18);
    Add(K::ComboBox, "cboHeader", "", hf, 10, 100, 434, 22);
    // Both custom buttons edit a copy of the current sections through AskSections and then rebuild
    // their list.
    Add(K::CommandButton, "cmdCustomHeader", "&Custom Header...", hf, 60, 142, 150, 26).OnClick([this] {
      Custom(header_, "cboHeader", "frmCustomHeader", "Header");
    });
    Add(K::CommandButton, "cmdCustomFooter", "C&ustom Footer...", hf, 244, 142, 150, 26).OnClick([this] {
      Custom(footer_, "cboFooter", "frmCustomFooter", "Footer");
    });
    Add(K::Label, "lblFooterList", "&Footer:", hf, 10, 188, 200, 18);
    Add(K::ComboBox, "cboFooter", "", hf, 10, 208, 434, 22);
    AddPreview("Footer", hf, 254);

    ui::Control* sheet = &form_["fraSheet"];
    Add(K::Label, "lblPrintArea", "Print &area:", sheet, 10, 16, 120, 18);
    Add(K::TextBox, "txtPrintArea", "", sheet, 136, 12, 308, 22);
    ui::Control& titles = Add(K::Frame, "fraTitles", "Print titles", sheet, 10, 46, 434, 84);
    Add(K::Label, "lblTitleRows", "&Rows to repeat at top:", &titles, 12, 26, 180, 18);
    Add(K::TextBox, "txtTitleRows", "", &titles, 196, 22, 226, 22);
    Add(K::Label, "lblTitleColumns", "&Columns to repeat at left:", &titles, 12, 56, 180, 18);
    Add(K::TextBox, "txtTitleColumns", "", &titles, 196, 52, 226, 22);
    ui::Control& print = Add(K::Frame, "fraPrint", "Print", sheet, 10, 140, 434, 104);
    Add(K::CheckBox, "chkGridlines", "&Gridlines", &print, 12, 24, 190, 20);
    Add(K::CheckBox, "chkBlackAndWhite", "&Black and white", &print, 12, 48, 190, 20);
    Add(K::CheckBox, "chkRowColHeadings", "Row and co&lumn headings", &print, 12, 72, 190, 20);
    Add(K::Label, "lblComments", "Co&mments:", &print, 214, 26, 76, 18);
    ui::Control& comments = Add(K::ComboBox, "cboComments", "", &print, 290, 22, 132, 22);
    for (const char* c : kCommentChoices) comments.AddItem(c);
    ui::Control& order = Add(K::Frame, "fraOrder", "Page order", sheet, 10, 254, 434, 68);
    Add(K::OptionButton, "optDownThenOver", "&Down, then over", &order, 12, 22, 190, 20);
    Add(K::OptionButton, "optOverThenDown", "O&ver, then down", &order, 12, 44, 190, 20);

    // Print applies the values like OK does, but reports Print as the choice.
    Add(K::CommandButton, "cmdPrint", "&Print...", nullptr, 8, 378, 90, 26).OnClick([this] { Accept(true); });
    ui::Control& ok = Add(K::CommandButton, "cmdOK", "OK", nullptr, 282, 378, 86, 26);
    ok.Let("Default", true);
    ok.OnClick([this] { Accept(false); });
    ui::Control& cancel = Add(K::CommandButton, "cmdCancel", "Cancel", nullptr, 376, 378, 86, 26);
    cancel.Let("Cancel", true);
    cancel.OnClick([this] { form_.Hide(); });
  }

  // A header's or footer's sections as they print, left, centred and right in a box.
  void AddPreview(const std::string& what, ui::Control* in, int top) {
    // The labels are named "lbl" + what + part, such as "lblHeaderCenter", which is how
    // ShowPreview finds them.
    ui::Control& box = Add(ui::ControlKind::Frame, "fra" + what + "Preview", "", in, 10, top, 434, 58);
    const char* parts[] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
      ui::Control& part = Add(ui::ControlKind::Label, "lbl" + what + parts[i], "", &box, 8 + i * 140, 12, 138, 40);
      part.Let("Alignment", i == 0 ? 0 : i == 1 ? 2 : 1);
      part.Let("WordWrap", true);
    }
  }
  void ShowPreview(const std::string& what, const Sections& s) {
    const char* parts[] = {"Left", "Center", "Right"};
    for (std::size_t i = 0; i < 3; ++i) {
      // an ampersand doubled, as a caption shows one
      std::string caption;
      // For example, the section "A&&B" shows as "A&B", so its caption becomes "A&&B".
      for (char c : Shown(s[i], sheetName_, file_)) caption += c == '&' ? std::string("&&") : std::string(1, c);
      form_["lbl" + what + parts[i]].SetCaption(caption);
    }
  }

  // A Boolean Zoom means fit-to mode. The Zoom box then shows 100, and a Boolean fit count shows
  // as an empty box.
  void Fill() {
    auto get = [this](const char* p) { return setup_.Get(p); };
    auto check = [this](const char* box, bool on) { form_[box].Let("Value", on ? 1 : 0); };
    form_[get("Orientation").ToLong() == xlLandscape ? "optLandscape" : "optPortrait"].Let("Value", true);
    const Variant zoom = get("Zoom");
    const bool fit = zoom.Type() == com::vbBoolean;
    form_[fit ? "optFitTo" : "optAdjustTo"].Let("Value", true);
    form_["txtZoom"].SetText(fit ? "100" : std::to_string(zoom.ToLong()));
    for (const char* p : {"FitToPagesWide", "FitToPagesTall"}) {
      const Variant v = get(p);
      form_[p == std::string("FitToPagesWide") ? "txtFitWide" : "txtFitTall"].SetText(
          v.Type() == com::vbBoolean ? std::string() : std::to_string(v.ToLong()));
    }
    const long paper = get("PaperSize").ToLong();
    ui::Control& papers = form_["cboPaperSize"];
    for (long i = 0; i < static_cast<long>(PaperSizes().size()); ++i)
      if (PaperSizes()[static_cast<std::size_t>(i)].number == paper) papers.SetListIndex(i);
    // A paper number that is not listed gets a custom entry built from the captured size. For
    // example, 612 x 792 points lists as "Custom (8.5 x 11 in)".
    if (papers.ListIndex() < 0) {
      // a size of the file's own
      papers.AddItem("Custom (" + Inches(paperWidth_) + " x " + Inches(paperHeight_) + " in)");
      papers.SetListIndex(papers.ListCount() - 1);
    }
    const long first = get("FirstPageNumber").ToLong();
    // xlAutomatic shows as "Auto", which Collect reads back as xlAutomatic.
    form_["txtFirstPageNumber"].SetText(first == xlAutomatic ? "Auto" : std::to_string(first));
    for (const Margin& m : kMargins) {
      const std::string shown = Inches(get(m.property).ToDouble());
      form_[m.box].SetText(shown);
      // The text shown is kept in kMargins order, so Collect can tell which margins the user left
      // untouched.
      shownMargins_.push_back(shown);
    }
    check("chkCenterHorizontally", get("CenterHorizontally").ToBool());
    check("chkCenterVertically", get("CenterVertically").ToBool());
    header_.current = {get("LeftHeader").ToString(), get("CenterHeader").ToString(), get("RightHeader").ToString()};
    footer_.current = {get("LeftFooter").ToString(), get("CenterFooter").ToString(), get("RightFooter").ToString()};
    FillSections(header_, "cboHeader");
    FillSections(footer_, "cboFooter");
    form_["txtPrintArea"].SetText(get("PrintArea").ToString());
    form_["txtTitleRows"].SetText(get("PrintTitleRows").ToString());
    form_["txtTitleColumns"].SetText(get("PrintTitleColumns").ToString());
    check("chkGridlines", get("PrintGridlines").ToBool());
    check("chkBlackAndWhite", get("BlackAndWhite").ToBool());
    check("chkRowColHeadings", get("PrintHeadings").ToBool());
    const long comments = get("PrintComments").ToLong();
    // A value that matches no choice leaves the list's selection unchanged.
    for (long i = 0; i < 3; ++i)
      if (kCommentValues[i] == comments) form_["cboComments"].SetListIndex(i);
    form_[get("Order").ToLong() == xlOverThenDown ? "optOverThenDown" : "optDownThenOver"].Let("Value", true);
    // typing a number chooses its way of scaling
    form_["txtZoom"].OnChange([this] { form_["optAdjustTo"].Let("Value", true); });
    for (const char* box : {"txtFitWide", "txtFitTall"})
      form_[box].OnChange([this] { form_["optFitTo"].Let("Value", true); });
  }

  // Whether the list is the header or the footer is told apart by its address. The handler
  // captures list and c by reference; both belong to this form.
  void FillSections(SectionList& list, const char* box) {
    ui::Control& c = form_[box];
    list.Fill(c, sheetName_, file_);
    const std::string what = &list == &header_ ? "Header" : "Footer";
    ShowPreview(what, list.current);
    c.OnClick([this, &list, &c, what] {
      list.Chosen(c);
      ShowPreview(what, list.current);
    });
  }

  // A cancelled edit changes nothing. After OK, the list is rebuilt, and it selects a matching
  // preset or puts the new sections first.
  void Custom(SectionList& list, const char* box, const char* name, const char* caption) {
    Sections s = list.current;
    if (!AskSections(name, caption, s)) return;
    list.current = s;
    FillSections(list, box);
  }

  // Moves from the visible frame with wrap-around over the four tabs. From Sheet (3) with +1, (3 +
  // 1 + 4) % 4 = 0 gives Page; from Page with -1, (0 - 1 + 4) % 4 = 3 gives Sheet.
  void StepTab(int step) {
    const int n = static_cast<int>(std::size(kTabs));
    for (int i = 0; i < n; ++i)
      if (form_[kTabs[i].frame].Visible()) {
        const char* next = kTabs[(i + step + n) % n].button;
        ShowTab(next);
        form_[next].SetFocus();
        return;
      }
  }

  void ShowTab(const char* button) {
    for (const Tab& t : kTabs) form_[t.frame].SetVisible(std::string(t.button) == button);
    StyleTabs(form_, button);
  }

  // Shows the message, switches to the tab holding the box, and focuses that box.
  void Refuse(const std::string& text, const char* tab, const char* box) {
    win::MsgBox(text, win::vbExclamation, kTitle);
    ShowTab(tab);
    try {
      form_[box].SetFocus();
    } catch (const vb::Error&) {
      // not shown on a display
    }
  }

  // The dialog's values as the properties to set, in order; false (and a message) for a value
  // refused.
  bool Collect(std::vector<std::pair<const char*, Variant>>& out) {
    // The entries are set in the order they are pushed, starting with print area and titles.
    out.emplace_back("PrintArea", form_["txtPrintArea"].Text());
    out.emplace_back("PrintTitleRows", form_["txtTitleRows"].Text());
    out.emplace_back("PrintTitleColumns", form_["txtTitleColumns"].Text());
    out.emplace_back("Orientation", form_["optLandscape"].Get("Value").ToBool() ? xlLandscape : xlPortrait);
    if (form_["optAdjustTo"].Get("Value").ToBool()) {
      const std::optional<long> zoom = Whole(form_["txtZoom"].Text());
      // Adjust-to must be a whole number from 10 to 400. Fit-to instead writes Zoom as False.
      if (!zoom || *zoom < 10 || *zoom > 400) {
        Refuse("Adjust to must be a whole number from 10 to 400 (percent of normal size).", "tabPage", "txtZoom");
        return false;
      }
      out.emplace_back("Zoom", static_cast<std::int32_t>(*zoom));
    } else {
      out.emplace_back("Zoom", false);
      for (const char* box : {"txtFitWide", "txtFitTall"}) {
        const std::string text = form_[box].Text();
        const std::optional<long> pages = Whole(text);
        const bool empty = QString::fromStdString(text).trimmed().isEmpty();
        // An empty box writes False for that direction. Otherwise the value must be a whole number
        // from 1 to 32767.
        if (!empty && (!pages || *pages < 1 || *pages > 32767)) {
          Refuse("Fit to must be a whole number of pages from 1 to 32767, or empty.", "tabPage", box);
          return false;
        }
        out.emplace_back(box == std::string("txtFitWide") ? "FitToPagesWide" : "FitToPagesTall",
                         empty ? Variant(false) : Variant(static_cast<std::int32_t>(*pages)));
      }
    }
    const long paper = form_["cboPaperSize"].ListIndex();
    if (paper >= 0 && paper < static_cast<long>(PaperSizes().size()))
      out.emplace_back("PaperSize", PaperSizes()[static_cast<std::size_t>(paper)].number);
    const std::string first = Lower(form_["txtFirstPageNumber"].Text());
    // An empty box, or "auto" in any case, means xlAutomatic.
    if (first.empty() || first == "auto") {
      out.emplace_back("FirstPageNumber", xlAutomatic);
    } else {
      const std::optional<long> n = Whole(first);
      if (!n || *n < 1 || *n > 32767) {
        Refuse("First page number must be Auto or a whole number from 1 to 32767.", "tabPage", "txtFirstPageNumber");
        return false;
      }
      out.emplace_back("FirstPageNumber", static_cast<std::int32_t>(*n));
    }
    double points[6] = {};
    for (std::size_t i = 0; i < std::size(kMargins); ++i) {
      const Margin& m = kMargins[i];
      const std::string text = form_[m.box].Text();
      if (text == shownMargins_[i]) {
        // unchanged: the set-up's own value, not its rounding
        points[i] = setup_.Get(m.property).ToDouble();
        continue;
      }
      // A changed margin is read as inches and stored as points. For example, "0.75" becomes 54
      // points. Anything over 1000 points is refused.
      const std::optional<double> inches = Decimal(text);
      if (!inches) {
        Refuse("Margins must be numbers of inches.", "tabMargins", m.box);
        return false;
      }
      if (*inches < 0) {
        Refuse("Margins cannot be negative.", "tabMargins", m.box);
        return false;
      }
      points[i] = *inches * 72;
      if (points[i] > 1000) {
        Refuse("Margins do not fit page size.", "tabMargins", m.box);
        return false;
      }
    }
    // the paper the margins go on, upright or turned
    const PaperKind* kind = paper >= 0 && paper < static_cast<long>(PaperSizes().size())
                                ? &PaperSizes()[static_cast<std::size_t>(paper)]
                                : nullptr;
    // Without a listed paper, the size captured when the dialog opened is used.
    double width = kind ? kind->width : paperWidth_;
    double height = kind ? kind->height : paperHeight_;
    if (form_["optLandscape"].Get("Value").ToBool()) std::swap(width, height);
    // top 0, header 1, left 2, right 3, bottom 4, footer 5
    if (points[2] + points[3] >= width || points[0] + points[4] >= height) {
      Refuse("Margins do not fit page size.", "tabMargins", points[2] + points[3] >= width ? "txtLeft" : "txtTop");
      return false;
    }
    for (std::size_t i = 0; i < std::size(kMargins); ++i) out.emplace_back(kMargins[i].property, points[i]);
    out.emplace_back("CenterHorizontally", form_["chkCenterHorizontally"].Get("Value").ToLong() == 1);
    out.emplace_back("CenterVertically", form_["chkCenterVertically"].Get("Value").ToLong() == 1);
    const char* const headers[] = {"LeftHeader", "CenterHeader", "RightHeader"};
    const char* const footers[] = {"LeftFooter", "CenterFooter", "RightFooter"};
    for (std::size_t i = 0; i < 3; ++i) {
      out.emplace_back(headers[i], header_.current[i]);
      out.emplace_back(footers[i], footer_.current[i]);
    }
    out.emplace_back("PrintGridlines", form_["chkGridlines"].Get("Value").ToLong() == 1);
    out.emplace_back("BlackAndWhite", form_["chkBlackAndWhite"].Get("Value").ToLong() == 1);
    out.emplace_back("PrintHeadings", form_["chkRowColHeadings"].Get("Value").ToLong() == 1);
    long comments = form_["cboComments"].ListIndex();
    // Typed text with no list index is matched case-insensitively. For example, "at end of sheet"
    // gives index 1.
    if (comments < 0)
      for (long i = 0; i < 3; ++i)
        if (Lower(form_["cboComments"].Text()) == Lower(kCommentChoices[i])) comments = i;
    if (comments < 0) {
      Refuse("Choose how comments print from the list.", "tabSheet", "cboComments");
      return false;
    }
    out.emplace_back("PrintComments", kCommentValues[comments]);
    out.emplace_back("Order", form_["optOverThenDown"].Get("Value").ToBool() ? xlOverThenDown : xlDownThenOver);
    return true;
  }

  // A Boolean equals only a Boolean, so Zoom False differs from 100. Strings compare as text, and
  // anything else compares as a number, so an old Zoom of 100 and a new Int32 100 count as the
  // same and are skipped.
  static bool Same(const Variant& a, const Variant& b) {
    if (a.Type() == com::vbBoolean || b.Type() == com::vbBoolean)
      return a.Type() == b.Type() && a.ToBool() == b.ToBool();
    if (a.Type() == com::vbString || b.Type() == com::vbString) return a.ToString() == b.ToString();
    return a.ToDouble() == b.ToDouble();
  }

  // Sets the values that changed; on a refusal puts back those set, so the sheet is as it was.
  void Accept(bool print) {
    // If the sheet was deleted while the dialog was open, the dialog closes and choice_ stays
    // Cancelled.
    if (!b_->book().sheetById(sheetId_)) {
      form_.Hide();  // the sheet is gone
      return;
    }
    std::vector<std::pair<const char*, Variant>> values;
    // A refused value keeps the dialog open with the bad box focused.
    if (!Collect(values)) return;
    const bool saved = doc_ ? doc_->saved() : true;
    std::vector<std::pair<const char*, Variant>> done;  // the old values of those set
    for (const auto& [property, value] : values) {
      const Variant old = setup_.Get(property);
      if (Same(old, value)) continue;
      try {
        setup_.Let(property, value);
      } catch (const vb::Error&) {
        // Old values are put back newest first, and the saved flag is restored. Focus goes to
        // txtPrintArea for PrintArea, to txtTitleRows for PrintTitleRows, and to txtTitleColumns
        // for any other property.
        for (auto it = done.rbegin(); it != done.rend(); ++it) setup_.Let(it->first, it->second);
        if (doc_) doc_->SetSaved(saved);
        const std::string p = property;
        const bool area = p == "PrintArea";
        Refuse("Reference is not valid.", "tabSheet",
               area                    ? "txtPrintArea"
               : p == "PrintTitleRows" ? "txtTitleRows"
                                       : "txtTitleColumns");
        return;
      }
      done.emplace_back(property, old);
    }
    choice_ = print ? PageSetupChoice::Print : PageSetupChoice::Applied;
    form_.Hide();
  }

  std::shared_ptr<BookObjects> b_;
  // the sheet as the dialog found it (automation may delete it while the dialog is shown)
  int sheetId_;
  std::string sheetName_;
  // The paper size captured at open. It is used for the custom entry and for the margin fit check
  // when no listed paper is chosen.
  double paperWidth_, paperHeight_;
  com::Object setup_;
  std::shared_ptr<office::Document> doc_;
  std::string file_;
  ui::Form form_;
  SectionList header_, footer_;
  // The margin texts as Fill showed them, in kMargins order.
  std::vector<std::string> shownMargins_;
  PageSetupChoice choice_ = PageSetupChoice::Cancelled;
};

}  // namespace

PageSetupChoice AskPageSetup(const std::shared_ptr<BookObjects>& b) {
  Sheet* s = b->book().active();
  // The dialog is offered only for an active worksheet; anything else returns Cancelled.
  if (!s || s->kind() != Sheet::Worksheet) return PageSetupChoice::Cancelled;
  ui::Application();
  const QString platform = QGuiApplication::platformName();
  // The "offscreen" and "minimal" platforms count as having no display. The dialog still runs when
  // automation scripts dialogs or has scripts pending.
  const bool display = platform != "offscreen" && platform != "minimal";
  const bool scripted = ui::automation::DialogsScripted() || ui::automation::PendingScripts() > 0;
  // headless, nobody can answer it: as cancelled
  if (!display && !scripted) return PageSetupChoice::Cancelled;
  PageSetupForm form(b, *s);
  return form.Ask();
}

}  // namespace office::excel
