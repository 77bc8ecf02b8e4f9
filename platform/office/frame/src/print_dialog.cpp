// The hosts' Print dialog: a form of named controls with what a job carries out (the printer by the
// prefix's names, the pages, the copies and their collation), on the screen or answered by dialog
// scripts.
#include <QGuiApplication>

#include <algorithm>

#include "office/printing.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "win/msgbox.h"

namespace office {

namespace {


constexpr const char* kRangeHint = "Enter page numbers and/or page ranges separated by commas. For example, 1,3,5-12.";

std::string RangeText(const PageRanges& ranges) {
  std::string out;
  for (const auto& [a, b] : ranges) {
    if (!out.empty()) out += ",";
    out += std::to_string(a);
    if (b != a) out += "-" + std::to_string(b);
  }
  return out;
}

// Excel's "Print what" choices, as the dialogs show them.
struct WhatChoice {
  PrintWhat what;
  const char* name;
  const char* caption;
};
constexpr WhatChoice kWhat[] = {{PrintWhat::Selection, "optSelection", "Selectio&n"},
                                {PrintWhat::ActiveSheets, "optActiveSheets", "Acti&ve sheet(s)"},
                                {PrintWhat::EntireWorkbook, "optEntireWorkbook", "Entire &workbook"}};

bool AskForm(PrintJob& job, int pageCount, int currentPage, PrintWhat* what) {
  ui::Form form("frmPrint", "Print");
  form.SetScaleMode(ui::vbPixels);
  form.SetClientSize(430, what ? 250 : 220);
  form.SetStartUpPosition(ui::vbStartUpOwner);
  form.AddControl(ui::ControlKind::Label, "lblPrinter", "&Name:").Move(12, 14, 60, 20);
  ui::Control& printer = form.AddControl(ui::ControlKind::ComboBox, "cboPrinter");
  printer.Move(76, 11, 340, 22);
  for (const std::string& p : Printers()) printer.AddItem(p);
  printer.SetText(FindPrinter(job.printer.empty() ? DefaultPrinter() : job.printer));
  form.AddControl(ui::ControlKind::Label, "lblRange", "Page range").Move(12, 48, 120, 20);
  ui::Control& all = form.AddControl(ui::ControlKind::OptionButton, "optAll", "&All");
  all.Move(20, 70, 180, 20);
  form.AddControl(ui::ControlKind::OptionButton, "optCurrentPage", "Curr&ent page").Move(20, 94, 180, 20);
  ui::Control& some = form.AddControl(ui::ControlKind::OptionButton, "optPages", "Pa&ges:");
  some.Move(20, 118, 70, 20);
  ui::Control& pages = form.AddControl(ui::ControlKind::TextBox, "txtPages");
  pages.Move(92, 117, 110, 22);
  form.AddControl(ui::ControlKind::Label, "lblCopies", "Number of &copies:").Move(230, 70, 110, 20);
  ui::Control& copies = form.AddControl(ui::ControlKind::TextBox, "txtCopies");
  copies.Move(346, 68, 70, 22);
  copies.SetText(std::to_string(std::max(1, job.copies)));
  ui::Control& collate = form.AddControl(ui::ControlKind::CheckBox, "chkCollate", "Co&llate");
  collate.Move(230, 100, 120, 20);
  collate.Let("Value", job.collate ? 1 : 0);
  if (what) {
    // a group of its own beside the page options
    ui::Control& frame = form.AddControl(ui::ControlKind::Frame, "fraWhat", "Print what");
    frame.Move(12, 146, 404, 52);
    for (std::size_t i = 0; i < std::size(kWhat); ++i) {
      ui::Control& o = form.AddControl(ui::ControlKind::OptionButton, kWhat[i].name, kWhat[i].caption, &frame);
      o.Move(8 + static_cast<int>(i) * 130, 22, 126, 20);
    }
    for (const WhatChoice& c : kWhat) form[c.name].Let("Value", c.what == *what);
  }
  ui::Control& ok = form.AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(250, what ? 210 : 180, 80, 26);
  ok.Let("Default", true);
  ui::Control& cancel = form.AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(336, what ? 210 : 180, 80, 26);
  cancel.Let("Cancel", true);
  if (job.pages.empty()) {
    all.Let("Value", true);
  } else {
    some.Let("Value", true);
    pages.SetText(RangeText(job.pages));
  }
  // typing a range chooses it, as in Word's dialog
  pages.OnChange([&form] {
    if (!form["txtPages"].Text().empty()) form["optPages"].Let("Value", true);
  });

  bool accepted = false;
  PrintJob chosen = job;
  PrintWhat chosenWhat = what ? *what : PrintWhat::ActiveSheets;
  ok.OnClick([&] {
    const std::string name = FindPrinter(form["cboPrinter"].Text());
    if (name.empty()) {
      win::MsgBox("The printer \"" + form["cboPrinter"].Text() + "\" is not available.", win::vbExclamation, "Print");
      return;
    }
    PageRanges ranges;
    if (form["optPages"].Get("Value").ToBool()) {
      if (!ParsePageRanges(form["txtPages"].Text(), &ranges)) {
        win::MsgBox(kRangeHint, win::vbExclamation, "Print");
        return;
      }
    } else if (form["optCurrentPage"].Get("Value").ToBool()) {
      ranges.emplace_back(currentPage, currentPage);
    }
    const std::string count = form["txtCopies"].Text();
    const bool number = !count.empty() && count.size() < 6 && count.find_first_not_of("0123456789") == std::string::npos;
    const int n = number ? std::stoi(count) : 0;
    if (n < 1 || n > 9999) {
      win::MsgBox("The number must be between 1 and 9999.", win::vbExclamation, "Print");
      return;
    }
    chosen.printer = name;
    chosen.pages = ranges;
    chosen.copies = n;
    chosen.collate = form["chkCollate"].Get("Value").ToLong() == 1;
    if (what)
      for (const WhatChoice& c : kWhat)
        if (form[c.name].Get("Value").ToBool()) chosenWhat = c.what;
    accepted = true;
    form.Hide();
  });
  cancel.OnClick([&form] { form.Hide(); });
  (void)pageCount;
  form.Show(ui::vbModal);
  form.Unload();
  if (accepted) {
    job = chosen;
    if (what) *what = chosenWhat;
  }
  return accepted;
}

}  // namespace

bool AskPrint(PrintJob& job, int pageCount, int currentPage, PrintWhat* what) {
  ui::Application();
  const QString platform = QGuiApplication::platformName();
  const bool display = platform != "offscreen" && platform != "minimal";
  const bool scripted = ui::automation::DialogsScripted() || ui::automation::PendingScripts() > 0;
  // headless, nobody can answer it: as cancelled
  if (!display && !scripted) return false;
  return AskForm(job, pageCount, currentPage, what);
}

}  // namespace office
