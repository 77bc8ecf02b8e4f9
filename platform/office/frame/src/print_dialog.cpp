// The hosts' Print dialog: the system's print dialog on a display, a form of named controls where
// dialog scripts answer it.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/printing.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/shell.h"

namespace office {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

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

// The file the PDF printer proposes for the job: its name in the user's documents folder.
std::string ProposedPdf(const std::string& documentName) {
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  std::string name = documentName.substr(documentName.find_last_of("\\/") + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return documents + "\\" + (name.empty() ? std::string("Document") : name) + ".pdf";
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

bool AskSystem(PrintJob& job, int pageCount, int currentPage, PrintWhat* what) {
  QPrinter printer(QPrinter::HighResolution);
  const std::string active = FindPrinter(job.printer.empty() ? DefaultPrinter() : job.printer);
  const std::string proposed = win::HostPath(job.outputFile.empty() ? ProposedPdf(job.documentName) : job.outputFile);
  const bool toPdf = active.empty() || active == kPdfPrinter || !job.outputFile.empty();
  if (toPdf) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(proposed));
  } else {
    printer.setPrinterName(Q(active));
  }
  printer.setDocName(Q(job.documentName));
  printer.setCopyCount(std::max(1, job.copies));
  printer.setCollateCopies(job.collate);
  QPrintDialog dialog(&printer);
  dialog.setWindowTitle("Print");
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage |
                    QAbstractPrintDialog::PrintShowPageSize);
  dialog.setMinMax(1, std::max(1, pageCount));
  dialog.setWindowModality(Qt::ApplicationModal);
  // Excel's choice of what prints, a tab of the dialog's options
  QButtonGroup whatButtons;
  if (what) {
    auto* tab = new QGroupBox(QStringLiteral("Print what"));
    tab->setWindowTitle(QStringLiteral("Print what"));
    auto* column = new QVBoxLayout(tab);
    for (const WhatChoice& c : kWhat) {
      auto* b = new QRadioButton(QString::fromUtf8(c.caption), tab);
      b->setObjectName(QString::fromUtf8(c.name));
      b->setChecked(c.what == *what);
      whatButtons.addButton(b, static_cast<int>(c.what));
      column->addWidget(b);
    }
    column->addStretch();
    dialog.setOptionTabs({tab});
  }
  bool done = false;
  int result = QDialog::Rejected;
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int r) {
    result = r;
    done = true;
    ui::WakeModalLoops();
  });
  dialog.show();
  // the machine's PDF printer is the dialog's print to a PDF file, the file proposed (the dialog
  // itself starts on the system's default printer)
  if (toPdf)
    if (auto* printers = dialog.findChild<QComboBox*>("printers"); printers && printers->count() > 0)
      printers->setCurrentIndex(printers->count() - 1);
  dialog.raise();
  dialog.activateWindow();
  ui::RunModalLoop([&done] { return done; });
  if (result != QDialog::Accepted) return false;
  if (what && whatButtons.checkedId() >= 0) *what = static_cast<PrintWhat>(whatButtons.checkedId());
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    job.printer = kPdfPrinter;
    const std::string chosen = S(printer.outputFileName());
    // the proposed name kept: the PDF printer's own naming, which never replaces a file
    job.outputFile = chosen == proposed && job.outputFile.empty() ? std::string() : win::WindowsPathOf(chosen);
  } else {
    job.printer = S(printer.printerName());
    job.outputFile.clear();
  }
  job.pages.clear();
  switch (printer.printRange()) {
    case QPrinter::PageRange:
      for (const QPageRanges::Range& r : printer.pageRanges().toRangeList()) job.pages.emplace_back(r.from, r.to);
      if (job.pages.empty() && printer.fromPage() > 0) job.pages.emplace_back(printer.fromPage(), printer.toPage());
      break;
    case QPrinter::CurrentPage: job.pages.emplace_back(currentPage, currentPage); break;
    default: break;
  }
  job.copies = std::max(1, printer.copyCount());
  job.collate = printer.collateCopies();
  return true;
}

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
  if (display && !ui::automation::DialogsScripted()) return AskSystem(job, pageCount, currentPage, what);
  // headless, nobody can answer it: as cancelled
  if (!display && !scripted) return false;
  return AskForm(job, pageCount, currentPage, what);
}

}  // namespace office
