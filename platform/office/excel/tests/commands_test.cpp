// The built-in commands of the workbook window's menus and toolbars, chosen as a person chooses
// them (the menu items of the window's own menu bar and the "cell" bar's items).
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "com/events.h"
#include "event_sink.h"
#include "office/command_bars_widget.h"
#include "ui/automation.h"
#include "vb/clipboard.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/msgbox.h"
#include "win/shell.h"
#include "window_fixture.h"

namespace {

using namespace excel_window;
using com::Variant;

class ExcelCommands : public ExcelWindow {
 public:
  // The item of the window's menu bar under a menu: triggered as a person's click triggers it.
  void Choose(const QString& menu, const QString& item) {
    QMenuBar* bar = doc->view()->bars()->menuBar();
    ASSERT_NE(nullptr, bar);
    for (QAction* m : bar->actions())
      if (m->text() == menu && m->menu()) {
        emit m->menu()->aboutToShow();
        for (QAction* a : m->menu()->actions())
          if (a->text() == item) {
            a->trigger();
            Settle();
            return;
          }
      }
    FAIL() << "no menu item " << menu.toStdString() << " > " << item.toStdString();
  }
  void ClickCell(int row, int col, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mouseClick(view->grid(), Qt::LeftButton, m, At(row, col).center());
    Settle();
  }
};

TEST_F(ExcelCommands, EditCopyPasteCutAndUndoActOnTheSelection) {
  Cell("A1").Let("Value", "Cash");
  Cell("B1").Let("Value", 120);
  Cell("A2").Let("Formula", "=B1*2");
  ClickCell(1, 1);
  ClickCell(2, 2, Qt::ShiftModifier);
  Choose("&Edit", "&Copy");
  ClickCell(5, 3);
  Choose("&Edit", "&Paste");
  EXPECT_EQ("Cash", Cell("C5").Get("Value").ToString());
  EXPECT_EQ(120, Cell("D5").Get("Value").ToLong());
  EXPECT_EQ(240, Cell("C6").Get("Value").ToLong());  // the value as shown
  EXPECT_EQ("$C$5:$D$6", App().Get("Selection").ToObject().Get("Address").ToString());
  Choose("&Edit", "&Undo");
  EXPECT_EQ("", Cell("C5").Get("Value").ToString());
  EXPECT_EQ("", Cell("C6").Get("Value").ToString());

  // the "cell" bar's Cut: copied, then cleared
  ClickCell(1, 2);
  EXPECT_TRUE(app->commandBars().Click({"cell", "Cut"}));
  Settle();
  EXPECT_EQ("", Cell("B1").Get("Value").ToString());
  ClickCell(8, 1);
  Choose("&Edit", "&Paste");
  EXPECT_EQ(120, Cell("A8").Get("Value").ToLong());
}

// Ctrl+C, Ctrl+X and Ctrl+V as the Edit menu's commands; a paste of cells this Excel copied brings
// their format (bold, number format, alignment) and cell style, one of another program's only text.
TEST_F(ExcelCommands, TheKeysCopyCutAndPasteAndAPasteKeepsTheCellsFormat) {
  Cell("A1").Let("Value", "Cash");
  Cell("A1").Get("Font").ToObject().Let("Bold", true);
  Cell("A1").Let("HorizontalAlignment", -4108);
  Cell("B1").Let("Value", 0.025);
  Cell("B1").Let("NumberFormat", "0.0%");
  Cell("C3").Get("Font").ToObject().Let("Bold", true);  // a format the paste replaces
  auto key = [this](Qt::Key k) {
    QTest::keyClick(view->grid(), k, Qt::ControlModifier);
    Settle();
  };
  ClickCell(1, 1);
  ClickCell(1, 2, Qt::ShiftModifier);
  key(Qt::Key_C);
  EXPECT_EQ("Cash\t2.5%\r\n", vb::Clipboard().GetText());
  ClickCell(3, 3);
  key(Qt::Key_V);
  EXPECT_EQ("Cash", Cell("C3").Get("Value").ToString());
  EXPECT_TRUE(Cell("C3").Get("Font").ToObject().Get("Bold").ToBool());
  EXPECT_EQ(-4108, Cell("C3").Get("HorizontalAlignment").ToLong());
  EXPECT_DOUBLE_EQ(0.025, Cell("D3").Get("Value").ToDouble());
  EXPECT_EQ("2.5%", Cell("D3").Get("Text").ToString());
  EXPECT_FALSE(Cell("D3").Get("Font").ToObject().Get("Bold").ToBool());
  // Ctrl+X: copied, then cleared; its paste elsewhere
  ClickCell(1, 1);
  key(Qt::Key_X);
  EXPECT_EQ("", Cell("A1").Get("Value").ToString());
  ClickCell(6, 1);
  key(Qt::Key_V);
  EXPECT_EQ("Cash", Cell("A6").Get("Value").ToString());
  EXPECT_TRUE(Cell("A6").Get("Font").ToObject().Get("Bold").ToBool());
  // text another program put on the clipboard: its cells as typed, their format as it was
  vb::Clipboard().SetText("Fee\r\n");
  ClickCell(8, 1);
  key(Qt::Key_V);
  EXPECT_EQ("Fee", Cell("A8").Get("Value").ToString());
  EXPECT_FALSE(Cell("A8").Get("Font").ToObject().Get("Bold").ToBool());
  // Ctrl+Z takes the paste back, its format too
  key(Qt::Key_Z);
  EXPECT_EQ("", Cell("A8").Get("Value").ToString());
  ClickCell(3, 3);
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

// A built-in command Excel does not carry out is greyed in its menu, never a click that does
// nothing; a macro or a Click sink of an add-in on it gives it work.
TEST_F(ExcelCommands, AMenuItemExcelDoesNotCarryOutIsGreyedUntilGivenWork) {
  auto item = [this](const QString& menu, const QString& caption) -> QAction* {
    for (QAction* m : doc->view()->bars()->menuBar()->actions())
      if (m->text() == menu && m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text() == caption) return a;
    return nullptr;
  };
  const struct {
    const char* menu;
    const char* item;
    bool enabled;
  } cases[] = {
      {"&Edit", "&Copy", true},          {"&Edit", "Cle&ar", true},         {"&File", "Save &As...", true},
      {"&Edit", "&Find...", false},      {"&Edit", "&Redo", false},         {"F&ormat", "C&ells...", false},
      {"&File", "Page Set&up...", true}, {"&Window", "&New Window", false}, {"&View", "Page &Break Preview", false}};
  for (const auto& c : cases) {
    QAction* a = item(c.menu, c.item);
    ASSERT_NE(nullptr, a) << c.item;
    EXPECT_EQ(c.enabled, a->isEnabled()) << c.item;
  }
  com::Object edit = App().Get("CommandBars").ToObject().Get("Item", "Edit").ToObject().Get("Controls").ToObject();
  edit.Get("Item", "Find...").ToObject().Let("OnAction", "FindMacro");
  Settle();
  EXPECT_TRUE(item("&Edit", "&Find...")->isEnabled()) << "a macro";
  com::WithEvents events;
  events.On("Click", [](com::Args&) {});
  events = edit.Get("Item", "Redo").ToObject();
  Settle();
  EXPECT_TRUE(item("&Edit", "&Redo")->isEnabled()) << "a Click sink";
  events = com::Object();
  Settle();
  EXPECT_FALSE(item("&Edit", "&Redo")->isEnabled()) << "the sink gone";
}

// The Window menu lists the open workbooks, the window's own checked; choosing one brings it forward.
TEST_F(ExcelCommands, TheWindowMenuListsTheOpenWorkbooksAndChoosesOne) {
  std::shared_ptr<office::Document> other = app->documents().Add("");
  Settle();
  doc->Activate();
  auto listed = [](office::Document& d) {
    QMenu* menu = nullptr;
    for (QAction* m : d.view()->bars()->menuBar()->actions())
      if (m->text() == "&Window") menu = m->menu();
    EXPECT_NE(nullptr, menu);
    std::vector<std::pair<QAction*, bool>> items;
    if (!menu) return items;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text().startsWith('&') && a->text().at(1).isDigit()) items.emplace_back(a, a->isChecked());
    return items;
  };
  auto items = listed(*doc);
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ("&1 Book1", items[0].first->text());
  EXPECT_EQ("&2 Book2", items[1].first->text());
  EXPECT_TRUE(items[0].second);
  EXPECT_FALSE(items[1].second);
  EXPECT_EQ(2u, listed(*doc).size()) << "listed afresh, not twice";
  items = listed(*doc);
  items[1].first->trigger();
  Settle();
  EXPECT_EQ("Book2", App().Get("ActiveWorkbook").ToObject().Get("Name").ToString());
  other->Close(0);
  Settle();
  EXPECT_EQ(1u, listed(*doc).size()) << "a closed workbook leaves the list";
}

TEST_F(ExcelCommands, FileSaveAsSaveAndPrintRunWithTheirEventsAndTheDialog) {
  auto sink = Follow(App(), office::Host::Excel);
  win::CreateDirectory("C:\\Work");
  // Save As: the events first (SaveAsUI True, once), then the dialog, then the save
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) {
    f.SetText("txtFileName", "C:\\Work\\Lead.xls");
    f.Press("cmdOK");
  });
  Cell("A1").Let("Value", 1);
  Choose("&File", "Save &As...");
  EXPECT_EQ("Lead.xls", doc->name());
  EXPECT_TRUE(doc->saved());
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Lead.xls"));
  EXPECT_EQ(1, std::count(sink->log.begin(), sink->log.end(), "WorkbookBeforeSave(Book1,True,False)"));
  EXPECT_EQ(0, std::count(sink->log.begin(), sink->log.end(), "WorkbookBeforeSave(Book1,False,False)"));

  // a dialog cancelled saves nothing
  Cell("A1").Let("Value", 2);
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) { f.Press("cmdCancel"); });
  Choose("&File", "Save &As...");
  EXPECT_FALSE(doc->saved());
  // Save writes the file it has
  Choose("&File", "&Save");
  EXPECT_TRUE(doc->saved());
  EXPECT_EQ("WorkbookBeforeSave(Lead.xls,False,False)", sink->log.back());
  // Print: the dialog, OK, then the events and the job (to the PDF printer, in the documents folder)
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                      "Kitra PDF,winspool,Ne00:");
  ui::automation::WhenShown("frmPrint", [](ui::automation::FormDriver& f) { f.Press("cmdOK"); });
  Choose("&File", "&Print...");
  EXPECT_EQ("WorkbookBeforePrint(Lead.xls,False)", sink->log.back());
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  EXPECT_GT(win::GetFileSize(documents + "\\Lead.pdf"), 0);
  // Cancel there: neither the events nor a job
  const std::size_t events = sink->log.size();
  ui::automation::WhenShown("frmPrint", [](ui::automation::FormDriver& f) { f.Press("cmdCancel"); });
  Choose("&File", "&Print...");
  EXPECT_EQ(events, sink->log.size());
  EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(documents + "\\Lead (2).pdf"));
}

// A workbook never saved: Ctrl+S and File > Save ask where in the Save As dialog, after the
// before-save events with SaveAsUI True, and so does Yes at the prompt of File > Close, the close
// box and File > Exit; Cancel saves nothing and keeps the workbook (and Excel). Once it has a file
// they save it there.
TEST_F(ExcelCommands, SavingANeverSavedWorkbookAsksWhereInTheSaveAsDialog) {
  auto sink = Follow(App(), office::Host::Excel);
  win::CreateDirectory("C:\\Work");
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  const std::function<void()> ctrlS = [this] {
    QTest::keyClick(view->grid(), Qt::Key_S, Qt::ControlModifier);
    Settle();
  };
  const std::function<void()> fileSave = [this] { Choose("&File", "&Save"); };
  // a close the user makes, Yes at the prompt
  const std::function<void()> fileClose = [this] {
    win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
    Choose("&File", "&Close");
  };
  const std::function<void()> closeBox = [this] {
    win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
    doc->view()->close();
    Settle();
  };
  const std::function<void()> fileExit = [this] {
    win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
    Choose("&File", "E&xit");
  };
  auto answer = [](const char* file) {
    ui::automation::WhenShown("frmFileDialog", [file](ui::automation::FormDriver& f) {
      if (file) f.SetText("txtFileName", file);
      f.Press(file ? "cmdOK" : "cmdCancel");
    });
  };
  Cell("A1").Let("Value", 1);
  const struct {
    const char* way;
    std::function<void()> save;
    const char* file;  // typed in the dialog; null: cancelled
    bool closing;
  } steps[] = {{"Ctrl+S, cancelled", ctrlS, nullptr, false},
               {"File > Save, cancelled", fileSave, nullptr, false},
               {"File > Close, Yes, cancelled: kept open", fileClose, nullptr, true},
               {"the close box, Yes, cancelled: kept open", closeBox, nullptr, true},
               {"File > Exit, Yes, cancelled: Excel goes on with it", fileExit, nullptr, true},
               {"Ctrl+S, a name typed without its extension", ctrlS, "C:\\Work\\Lead", false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.way);
    sink->log.clear();
    answer(s.file);
    s.save();
    EXPECT_EQ(0u, ui::automation::PendingScripts()) << "the dialog was shown";
    std::vector<std::string> events{"WorkbookBeforeSave(Book1,True,False)"};
    if (s.closing) events.insert(events.begin(), "WorkbookBeforeClose(Book1,False)");
    EXPECT_EQ(events, sink->log);
    EXPECT_FALSE(doc->closed());
    EXPECT_FALSE(app->quitting());
    EXPECT_EQ(s.file ? "C:\\Work" : "", App().Get("ActiveWorkbook").ToObject().Get("Path").ToString());
    EXPECT_EQ(s.file != nullptr, doc->saved());
    EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(documents + "\\Book1.xls"));
  }
  // a workbook with its file: saved there, without the dialog
  answer(nullptr);
  for (const auto& save : {ctrlS, fileSave}) {
    Cell("A1").Let("Value", 2);
    save();
    EXPECT_TRUE(doc->saved());
    EXPECT_EQ("WorkbookBeforeSave(Lead.xls,False,False)", sink->log.back());
  }
  // and so does File > Exit's Yes, before Excel ends
  Cell("A1").Let("Value", 3);
  sink->log.clear();
  fileExit();
  EXPECT_TRUE(doc->closed());
  EXPECT_EQ(1, std::count(sink->log.begin(), sink->log.end(), "WorkbookBeforeSave(Lead.xls,False,False)"));
  EXPECT_TRUE(app->quitting());
  EXPECT_EQ(1u, ui::automation::PendingScripts()) << "no dialog";
  ui::automation::ClearScripts();
}

// A read-only copy (here opened so): the user's save says that it is read-only and goes on to Save
// As on OK; Cancel there, or in the dialog, saves nothing. Yes at File > Exit's prompt does the same,
// and Excel ends once the copy is saved under its new name.
TEST_F(ExcelCommands, AReadOnlyWorkbookIsSavedUnderANewNameThroughSaveAs) {
  win::CreateDirectory("C:\\Work");
  Cell("A1").Let("Value", 1);
  ASSERT_TRUE(doc->SaveAs("C:\\Work\\Lead.xls"));
  doc->Close(0);
  doc = app->documents().Open("C:\\Work\\Lead.xls", true);
  Settle();
  ASSERT_TRUE(doc->readOnly());
  view = dynamic_cast<GridView*>(doc->view()->content());
  ASSERT_NE(nullptr, view);
  Cell("A1").Let("Value", 2);
  const std::string box = "'Lead.xls' is read-only. To save a copy, click OK, then give the workbook a new name in the "
                          "Save As dialog box.";
  auto ctrlS = [this] {
    QTest::keyClick(view->grid(), Qt::Key_S, Qt::ControlModifier);
    Settle();
  };
  win::ScriptMsgBoxAnswer(win::vbCancel, "is read-only");
  ctrlS();
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ(box, win::ReadMsgBoxTranscript()[0].text);
  win::ScriptMsgBoxAnswer(win::vbOK, "is read-only");
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) { f.Press("cmdCancel"); });
  ctrlS();
  EXPECT_EQ(0u, ui::automation::PendingScripts()) << "Save As after OK";
  EXPECT_FALSE(doc->saved());
  win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
  win::ScriptMsgBoxAnswer(win::vbOK, "is read-only");
  ui::automation::WhenShown("frmFileDialog", [](ui::automation::FormDriver& f) {
    f.SetText("txtFileName", "C:\\Work\\Lead copy.xls");
    f.Press("cmdOK");
  });
  Choose("&File", "E&xit");
  EXPECT_EQ(0u, ui::automation::PendingScripts());
  EXPECT_TRUE(doc->closed());
  EXPECT_TRUE(app->quitting());
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Lead copy.xls"));
  std::vector<std::string> texts;
  for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) texts.push_back(r.text);
  EXPECT_EQ((std::vector<std::string>{box, box, "Do you want to save the changes you made to 'Lead.xls'?", box}), texts);
}

TEST_F(ExcelCommands, AClickSinksCancelDefaultKeepsTheBuiltInActionFromRunning) {
  // a click sink on Copy that cancels the built-in copy
  Cell("A1").Let("Value", "first");
  ClickCell(1, 1);
  Choose("&Edit", "&Copy");
  com::Object copy = App().Get("CommandBars").ToObject().Get("Item", "Edit").ToObject().Get("Controls").ToObject()
                         .Get("Item", "Copy").ToObject();
  com::WithEvents events;
  events.On("Click", [](com::Args& a) { a[1] = true; });
  events = copy;
  Cell("A2").Let("Value", "second");
  ClickCell(2, 1);
  Choose("&Edit", "&Copy");
  ClickCell(3, 1);
  Choose("&Edit", "&Paste");
  EXPECT_EQ("first", Cell("A3").Get("Value").ToString());
}

TEST_F(ExcelCommands, ViewToolbarsShowsAndHidesTheBars) {
  com::Object formatting = App().Get("CommandBars").ToObject().Get("Item", "Formatting").ToObject();
  ASSERT_TRUE(formatting.Get("Visible").ToBool());
  QMenuBar* bar = doc->view()->bars()->menuBar();
  QMenu* toolbars = nullptr;
  for (QAction* m : bar->actions())
    if (m->text() == "&View")
      for (QAction* a : m->menu()->actions())
        if (a->text() == "&Toolbars") toolbars = a->menu();
  ASSERT_NE(nullptr, toolbars);
  emit toolbars->aboutToShow();
  QAction* item = nullptr;
  for (QAction* a : toolbars->actions())
    if (a->text() == "Formatting") item = a;
  ASSERT_NE(nullptr, item);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  Settle();
  EXPECT_FALSE(formatting.Get("Visible").ToBool());
  emit toolbars->aboutToShow();
  for (QAction* a : toolbars->actions())
    if (a->text() == "Formatting") {
      EXPECT_FALSE(a->isChecked());
    }
}

}  // namespace
