// Two documents in one Word and two workbooks in one Excel, as an accountant works (an audit program
// beside a letter, two work papers side by side): each command is given in the window that is not
// the host's most recently opened one, after the other window was used, and that window is reached
// as a person reaches it (a click on its title bar, a click into its text, Alt+Tab). The command
// acts on the window's document; the other document keeps its text, its formulas and its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "audit_program.h"
#include "com/com.h"
#include "desktop/desk.h"
#include "testing/pdf.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/shell.h"

namespace {

using desktop::Box;
using desktop::CellBox;
using desktop::CellText;
using desktop::ControlBox;
using desktop::Desk;
using desktop::FormDriver;
using desktop::FromTheTree;
using desktop::kAP210;
using desktop::XWindow;
using Path = std::vector<std::string>;

const std::string kTemplates = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\";

std::string Today() { return vb::FormatDateTime(vb::Date(), vb::vbShortDate); }

std::string Caption(const com::Object& window) { return window.Get("Caption").ToString(); }

std::optional<XWindow> WindowTitled(Desk& desk, const std::string& caption) {
  return desk.screen().WaitForWindow([&](const XWindow& w) { return desktop::IsDocumentTitle(w.title, caption); });
}

// A point of a window's title bar that no other window covers (its middle part: the ends hold the
// window menu and the buttons).
std::optional<Box::Point> TitleBarPoint(Desk& desk, const XWindow& w) {
  const int y = (w.frame.y + w.client.y) / 2;
  for (int x = std::max(w.frame.x + 40, 10); x < std::min(w.frame.Right() - 80, 1270); x += 10)
    if (desk.screen().At({x, y}).id == w.id) return Box::Point{x, y};
  return std::nullopt;
}

// Drags a window by its title bar so that its frame's left edge is at x (a window partly off the
// screen's right edge is fine: a person moves one aside so).
void MoveWindowTo(Desk& desk, const std::string& caption, int x) {
  std::optional<XWindow> w = WindowTitled(desk, caption);
  ASSERT_TRUE(w) << caption;
  std::optional<Box::Point> from = TitleBarPoint(desk, *w);
  ASSERT_TRUE(from) << "the title bar of " << caption << " is covered";
  desk.screen().Drag(*from, {from->x + x - w->frame.x, from->y - w->frame.y + 8});
  ASSERT_TRUE(e2e::WaitUntil([&] {
    std::optional<XWindow> now = WindowTitled(desk, caption);
    return now && std::abs(now->frame.x - x) <= 40;  // the manager may hold it at the screen's edge a little
  })) << caption << " is moved";
}

// The host's active window is the one of that caption, and (keys) the screen's keys go to it.
bool Follows(Desk& desk, const com::Object& app, const std::string& caption, bool keys = true) {
  const bool host = e2e::WaitUntil(
      [&] {
        try {
          return Caption(app.Get("ActiveWindow").ToObject()) == caption;
        } catch (const vb::Error&) {
          return false;
        }
      },
      30000);
  if (!host || !keys) return host;
  std::optional<XWindow> w = WindowTitled(desk, caption);
  return w && e2e::WaitUntil([&] { return desk.screen().Focused() == w->id; }, 30000);
}

// What a failed switch leaves: the screen, the focused window, the host's active window.
std::string Seen(Desk& desk, const com::Object& app, const std::string& what) {
  desk.Save(desk.screen().Shot(), desktop::ShotName("two-windows-not-switched-" + what));
  std::string focused = "none";
  const unsigned long id = desk.screen().Focused();
  for (const XWindow& w : desk.screen().Windows())
    if (w.id == id) focused = "\"" + w.title + "\"";
  std::string active;
  try {
    active = Caption(app.Get("ActiveWindow").ToObject());
  } catch (const vb::Error& e) {
    active = e.description();
  }
  return "the keys go to " + focused + ", the host's active window is \"" + active + "\"";
}

// A click on a window's title bar, as a person brings it forward.
void ClickTitleBar(Desk& desk, const std::string& caption) {
  std::optional<XWindow> w = WindowTitled(desk, caption);
  ASSERT_TRUE(w) << caption;
  std::optional<Box::Point> p = TitleBarPoint(desk, *w);
  ASSERT_TRUE(p) << "the title bar of " << caption << " is covered";
  desk.screen().Click(*p);
}

// The window used last before the one in front, as Alt+Tab brings it.
void AltTab(Desk& desk) { desk.screen().AltTab(); }

// How a person reaches a window: its title bar, a click (or right-click) into its text, Alt+Tab.
enum class Reach { TitleBar, Click, RightClick, AltTab };
const char* NameOf(Reach r) {
  switch (r) {
    case Reach::TitleBar: return "its title bar";
    case Reach::Click: return "a click into its text";
    case Reach::RightClick: return "a right-click into its text";
    case Reach::AltTab: return "Alt+Tab";
  }
  return "";
}

// Word ---------------------------------------------------------------------------------------------
// What a command must leave alone in a document: its text, its pictures and its file.
struct WordState {
  std::string text, path;
  long shapes = 0;
  bool saved = false;
  long bold = 0;
  static WordState Of(const com::Object& doc) {
    com::Object content = doc.Get("Content").ToObject();
    return {content.Get("Text").ToString(), doc.Get("Path").ToString(), doc.Get("Shapes").ToObject().Get("Count").ToLong(),
            doc.Get("Saved").ToBool(), content.Get("Font").ToObject().Get("Bold").ToLong()};
  }
  bool operator==(const WordState&) const = default;
};
void PrintTo(const WordState& s, std::ostream* os) {
  *os << "{" << s.text.size() << " characters, path \"" << s.path << "\", " << s.shapes << " shapes, saved " << s.saved
      << ", bold " << s.bold << "}";
}

TEST(TwoWindows, WordsCommandsActOnTheWindowInUseNotOnTheLastOpenedDocument) {
  Desk desk;
  vb::SaveSetting("KZMKitra", "Settings", "SignOffInitials", "AB");
  vb::SaveSetting("KZMKitra", "Settings", "UseSignOffDate", "True");
  win::RegWriteString(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                      "Kitra PDF,winspool,Ne00:");
  std::string documents;
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents));
  win::CreateDirectory(documents);
  const std::string pdfs = desk.Host(documents);

  // AP200 from the tree; then the planning memo in the same Word, the host's newest document
  FormDriver main = desk.OpenMainWindow();
  ASSERT_TRUE(FromTheTree(desk, main, desktop::kAP200, desktop::kWord)) << "Word shows the audit program";
  com::Object word = desktop::RunningWord();
  ASSERT_FALSE(word.IsNothing());
  com::Object program = word.Get("ActiveDocument").ToObject();
  com::Object memo = word.Get("Documents").ToObject().Call("Add", kTemplates + "AP100.dot").ToObject();
  // the program's caption, which its Save As changes
  auto programCaption = [&] { return Caption(program.Get("ActiveWindow").ToObject()); };
  const std::string memoCaption = Caption(memo.Get("ActiveWindow").ToObject());
  ASSERT_TRUE(WindowTitled(desk, memoCaption)) << "Word shows the memo";
  // side by side, as a person puts them
  MoveWindowTo(desk, programCaption(), 0);
  MoveWindowTo(desk, memoCaption, 1280 - 360);
  ASSERT_TRUE(Follows(desk, word, memoCaption)) << "the memo's window was used last";
  const WordState memoBefore = WordState::Of(memo);
  const std::string signed_ = "AB " + Today();

  // a click into the program's cell (r, c), waited on until Word's selection is there
  auto clickIntoCell = [&](int r, int c, int button) { desktop::ClickIntoStep(desk, word, program, r, c, button); };
  std::string savedPath;  // as the Save As dialog gives it
  const struct Step {
    const char* what;
    Reach reach;
    std::function<void()> command;  // given in the program's window
    std::function<bool()> done;     // what it did there
  } steps[] = {
      {"Step Sign-Off from the right-click menu", Reach::RightClick,
       [&] {
         const Box item = ControlBox(word, {"Table Text", "Step Sign-Off"});
         ASSERT_FALSE(item.Empty()) << "the shortcut menu offers the sign-off";
         desk.Save(desk.screen().Shot(), "two-windows-word-right-click");
         desk.screen().Click(item.Center());
       },
       [&] { return CellText(program, 2, 3) == signed_; }},
      {"Bold on a word of a step", Reach::TitleBar,
       [&] {
         const Box b = CellBox(program, 2, 2);
         desk.screen().Click({b.x + 14, b.y + std::min(b.h / 2, 10)}, 1, "", 2);
         ASSERT_TRUE(e2e::WaitUntil([&] { return word.Get("Selection").ToObject().Get("Text").ToString().size() > 1; }))
             << "a word is selected";
         desk.HostButton("Word.Application", {"Formatting", "Bold"});
       },
       [&] { return word.Get("Selection").ToObject().Get("Font").ToObject().Get("Bold").ToLong() == -1; }},
      {"a tickmark from the tickmark toolbar", Reach::AltTab,
       [&] {
         if (desk.InHostNow("Word.Application", {"Kitra Tickmarks"}).Empty())
           desk.HostMenu("Word.Application", {"Menu Bar", "KZM", "Tickmarks Toolbar"});
         desk.WaitForStill(WindowTitled(desk, programCaption())->client);  // the page moves down as the bar comes
         clickIntoCell(3, 2, 1);
         desk.screen().Keys("End");
         const Box first = ControlBox(word, {"Kitra Tickmarks", "#1"});
         ASSERT_FALSE(first.Empty()) << "the tickmark toolbar shows";
         desk.screen().Click(first.Center());
       },
       [&] { return program.Get("Shapes").ToObject().Get("Count").ToLong() == 1; }},
      {"File > Print", Reach::TitleBar,
       [&] {
         desk.HostMenu("Word.Application", {"Menu Bar", "File", "Print..."});
         std::optional<XWindow> dialog = desk.screen().WaitForTitle("Print", 60000);
         ASSERT_TRUE(dialog) << "the print dialog is shown";
         desk.WaitForStill(dialog->frame);
         desk.screen().Keys("Return");
       },
       [&] {
         const std::vector<std::string> files = testing_support::PdfFiles(pdfs);
         return files == std::vector<std::string>{pdfs + "/" + program.Get("Name").ToString() + ".pdf"};
       }},
      {"File > Save: the Save As dialog proposes the window's document", Reach::Click,
       [&] {
         desk.HostMenu("Word.Application", {"Menu Bar", "File", "Save"});
         std::optional<FormDriver> saveAs = desk.WaitForForm("Save As");
         ASSERT_TRUE(saveAs) << "the Save As dialog";
         EXPECT_EQ(program.Get("Name").ToString() + ".doc", saveAs->Text("txtFileName"));
         savedPath = saveAs->Text("txtFolder") + "\\Cash Program.doc";
         desk.Click(*saveAs, "txtFileName");
         ASSERT_TRUE(e2e::WaitUntil([&] { return saveAs->FocusedControl() == "txtFileName"; }));
         desk.screen().Keys("End");
         desk.screen().Keys("shift+Home");
         desk.screen().Type("Cash Program.doc");
         ASSERT_TRUE(e2e::WaitUntil([&] { return saveAs->Text("txtFileName") == "Cash Program.doc"; }));
         desk.screen().Keys("Return");
         EXPECT_TRUE(desk.WaitForFormGone("Save As"));
       },
       [&] { return program.Get("Saved").ToBool() && program.Get("FullName").ToString() == savedPath; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.what) + ", the window reached by " + NameOf(s.reach));
    // the memo's window used first
    ClickTitleBar(desk, memoCaption);
    ASSERT_TRUE(Follows(desk, word, memoCaption))
        << "a click on the memo's title bar makes it Word's active document: " << Seen(desk, word, s.what);
    switch (s.reach) {
      case Reach::TitleBar: ClickTitleBar(desk, programCaption()); break;
      case Reach::AltTab: AltTab(desk); break;
      case Reach::Click: clickIntoCell(2, 2, 1); break;
      case Reach::RightClick: clickIntoCell(2, 3, 3); break;
    }
    // (a right-click's menu holds the keys while it is open)
    ASSERT_TRUE(Follows(desk, word, programCaption(), s.reach != Reach::RightClick))
        << "the program's window is Word's active one: " << Seen(desk, word, s.what);
    s.command();
    EXPECT_TRUE(e2e::WaitUntil(s.done)) << "done in the program";
    EXPECT_EQ(memoBefore, WordState::Of(memo)) << "the memo as it was";
    desk.Save(desk.screen().Shot(), desktop::ShotName(std::string("two-windows-word-") + s.what));
  }
  // File > Close in the program's window closes the program, and the memo stays
  ClickTitleBar(desk, memoCaption);
  ASSERT_TRUE(Follows(desk, word, memoCaption)) << Seen(desk, word, "close");
  AltTab(desk);
  ASSERT_TRUE(Follows(desk, word, programCaption())) << Seen(desk, word, "close");
  const std::string closing = programCaption();
  desk.HostMenu("Word.Application", {"Menu Bar", "File", "Close"});
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.title == closing; }));
  ASSERT_TRUE(e2e::WaitUntil([&] { return word.Get("Documents").ToObject().Get("Count").ToLong() == 1; }));
  EXPECT_EQ(memo.Get("Name").ToString(), word.Get("ActiveDocument").ToObject().Get("Name").ToString());
  EXPECT_EQ(memoBefore, WordState::Of(memo));
  // what was saved is the program, signed, bold and ticked
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(savedPath));
  com::Object reopened = word.Get("Documents").ToObject().Call("Open", savedPath).ToObject();
  EXPECT_EQ(signed_, CellText(reopened, 2, 3));
  EXPECT_EQ(1, reopened.Get("Shapes").ToObject().Get("Count").ToLong());
  reopened.Call("Close", 0L);

  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  memo.Call("Close", 0L);
  word.Call("Quit", 0L);
  reopened = memo = program = word = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kWord).empty(); })) << "Word ends";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

// Excel --------------------------------------------------------------------------------------------
// Where a cell of a workbook's active sheet is drawn in its own window.
Box BookCellBox(const com::Object& book, const std::string& address) {
  com::Object r = book.Get("ActiveSheet").ToObject().Get("Range", address).ToObject();
  com::Object window = book.Call("Windows", 1).ToObject();
  const double left = r.Get("Left").ToDouble(), top = r.Get("Top").ToDouble();
  const int x = static_cast<int>(window.Call("PointsToScreenPixelsX", left).ToLong());
  const int y = static_cast<int>(window.Call("PointsToScreenPixelsY", top).ToLong());
  const int right = static_cast<int>(window.Call("PointsToScreenPixelsX", left + r.Get("Width").ToDouble()).ToLong());
  const int bottom = static_cast<int>(window.Call("PointsToScreenPixelsY", top + r.Get("Height").ToDouble()).ToLong());
  return {x, y, right - x, bottom - y};
}

std::string Value(const com::Object& book, const std::string& address) {
  return book.Get("ActiveSheet").ToObject().Get("Range", address).ToObject().Get("Value").ToString();
}

// What a command must leave alone in a workbook: every cell's formula or value, its pictures, its file.
struct BookState {
  std::vector<std::string> formulas;
  std::string path;
  long shapes = 0;
  bool saved = false;
  static BookState Of(const com::Object& book) {
    BookState s;
    for (const com::Variant& v : com::ForEach(book.Get("Worksheets").ToObject())) {
      com::Object sheet = v.ToObject();
      for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 8; ++c)
          s.formulas.push_back(sheet.Get("Cells", r, c).ToObject().Get("Formula").ToString());
      s.shapes += sheet.Get("Shapes").ToObject().Get("Count").ToLong();
    }
    s.path = book.Get("Path").ToString();
    s.saved = book.Get("Saved").ToBool();
    return s;
  }
  bool operator==(const BookState&) const = default;
};
void PrintTo(const BookState& s, std::ostream* os) {
  std::size_t formulas = 0;
  for (const std::string& f : s.formulas) formulas += !f.empty() && f[0] == '=';
  *os << "{" << formulas << " formulas, path \"" << s.path << "\", " << s.shapes << " shapes, saved " << s.saved << "}";
}

TEST(TwoWindows, ExcelsCommandsActOnTheWindowInUseNotOnTheLastOpenedWorkbook) {
  Desk desk;
  vb::SaveSetting("KZMKitra", "Settings", "SignOffInitials", "AB");
  vb::SaveSetting("KZMKitra", "Settings", "UseSignOffDate", "True");
  // AP210 from the tree; then the materiality worksheet in the same Excel, its newest workbook
  FormDriver main = desk.OpenMainWindow();
  ASSERT_TRUE(FromTheTree(desk, main, kAP210, desktop::kExcel)) << "Excel shows the lead sheet";
  com::Object excel;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    try {
      excel = com::GetObject("", "Excel.Application");
      return excel.Get("Workbooks").ToObject().Get("Count").ToLong() == 1;
    } catch (const vb::Error&) {
      return false;
    }
  }));
  com::Object lead = excel.Get("ActiveWorkbook").ToObject();
  com::Object materiality = excel.Get("Workbooks").ToObject().Call("Add", kTemplates + "AP110.xlt").ToObject();
  const std::string leadCaption = Caption(lead.Call("Windows", 1).ToObject());
  const std::string materialityCaption = Caption(materiality.Call("Windows", 1).ToObject());
  ASSERT_TRUE(WindowTitled(desk, materialityCaption)) << "Excel shows the materiality worksheet";
  MoveWindowTo(desk, leadCaption, 0);
  MoveWindowTo(desk, materialityCaption, 1280 - 360);
  ASSERT_TRUE(Follows(desk, excel, materialityCaption)) << "the materiality window was used last";
  const BookState materialityBefore = BookState::Of(materiality);
  ASSERT_FALSE(materialityBefore.formulas.empty());
  const std::string signed_ = "AB " + Today();

  // a click on a cell of the lead sheet, waited on until it is Excel's active cell
  auto clickCell = [&](const std::string& address, int button) {
    desk.screen().Click(BookCellBox(lead, address).Center(), button);
    EXPECT_TRUE(e2e::WaitUntil([&] {
      return excel.Get("ActiveCell").ToObject().Get("Address").ToString() ==
             lead.Get("ActiveSheet").ToObject().Get("Range", address).ToObject().Get("Address").ToString();
    })) << address << " is the active cell";
  };
  const struct Step {
    const char* what;
    Reach reach;
    const char* at;  // the cell a click reaches the window at
    std::function<void()> command;
    std::function<bool()> done;
  } steps[] = {
      {"Step Sign-Off from the cell menu", Reach::RightClick, "C6",
       [&] {
         const Box item = ControlBox(excel, {"cell", "Step Sign-Off"});
         ASSERT_FALSE(item.Empty()) << "the cell menu offers the sign-off";
         desk.Save(desk.screen().Shot(), "two-windows-excel-right-click");
         desk.screen().Click(item.Center());
       },
       [&] { return Value(lead, "C6") == signed_; }},
      {"Edit > Copy, then Edit > Paste", Reach::AltTab, "",
       [&] {
         clickCell("C6", 1);
         desk.HostMenu("Excel.Application", {"Worksheet Menu Bar", "Edit", "Copy"});
         clickCell("B16", 1);
         desk.HostMenu("Excel.Application", {"Worksheet Menu Bar", "Edit", "Paste"});
       },
       [&] { return Value(lead, "B16") == signed_; }},
      {"a tickmark from the tickmark toolbar", Reach::Click, "D8",
       [&] {
         if (desk.InHostNow("Excel.Application", {"Kitra Tickmarks"}).Empty())
           desk.HostMenu("Excel.Application", {"Worksheet Menu Bar", "KZM", "Tickmarks Toolbar"});
         desk.WaitForStill(WindowTitled(desk, leadCaption)->client);  // the grid moves down as the bar comes
         clickCell("D8", 1);
         const Box first = ControlBox(excel, {"Kitra Tickmarks", "#1"});
         ASSERT_FALSE(first.Empty()) << "the tickmark toolbar shows";
         desk.screen().Click(first.Center());
       },
       [&] { return lead.Get("ActiveSheet").ToObject().Get("Shapes").ToObject().Get("Count").ToLong() == 1; }},
      {"Insert Legend", Reach::TitleBar, "",
       [&] {
         clickCell("B16", 1);
         desk.HostButton("Excel.Application", {"Kitra Tickmarks", "Insert Legend"});
         std::optional<FormDriver> legend = desk.WaitForForm("Insert Legend");
         ASSERT_TRUE(legend) << "the Insert Legend dialog";
         desk.Click(*legend, "cmdOK");
         EXPECT_TRUE(desk.WaitForFormGone("Insert Legend"));
       },
       [&] { return Value(lead, "B16") == "Tickmark Legend"; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.what) + ", the window reached by " + NameOf(s.reach));
    ClickTitleBar(desk, materialityCaption);
    ASSERT_TRUE(Follows(desk, excel, materialityCaption))
        << "a click on its title bar makes it Excel's active workbook: " << Seen(desk, excel, s.what);
    switch (s.reach) {
      case Reach::TitleBar: ClickTitleBar(desk, leadCaption); break;
      case Reach::AltTab: AltTab(desk); break;
      case Reach::Click: clickCell(s.at, 1); break;
      case Reach::RightClick: clickCell(s.at, 3); break;
    }
    ASSERT_TRUE(Follows(desk, excel, leadCaption, s.reach != Reach::RightClick))
        << "the lead sheet's window is Excel's active one: " << Seen(desk, excel, s.what);
    s.command();
    EXPECT_TRUE(e2e::WaitUntil(s.done)) << "done in the lead sheet";
    EXPECT_EQ(materialityBefore, BookState::Of(materiality)) << "the materiality worksheet as it was";
    desk.Save(desk.screen().Shot(), desktop::ShotName(std::string("two-windows-excel-") + s.what));
  }

  for (const win::MsgBoxRecord& b : desk.Boxes()) ADD_FAILURE() << "message box of " << b.process << ": " << b.text;
  materiality.Call("Close", false);
  lead.Call("Close", false);
  excel.Call("Quit");
  materiality = lead = excel = com::Object();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kExcel).empty(); })) << "Excel ends";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
}

}  // namespace
