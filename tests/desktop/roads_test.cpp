// The README's roads, walked on a real screen with real keys and clicks: one template, several
// templates through the folder dialog, the engagement form and the progress window, the Word and
// Excel tools, both searches, Options, About, Help and Exit. Each road ends with no process of the
// suite crashed or failed and the main window still there (Exit: gone, with no host left).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "com/com.h"
#include "date_picker.h"
#include "desktop/desk.h"
#include "ui/htmlhelp.h"
#include "vb/error.h"

namespace {

namespace fs = std::filesystem;
using desktop::Box;
using desktop::Desk;
using desktop::FormDriver;
using desktop::XWindow;

const std::string kProduct = "{5A1E0014-0000-4000-8000-000000000014}";  // KZM's Tax Workpapers
const std::string kFolder = "{5A1E0015-0000-4000-8000-000000000015}";   // Individual
const std::string kTX100 = "{5A1E0016-0000-4000-8000-000000000016}";  // Tax Organizer Letter (Word)
const std::string kTX110 = "{5A1E0017-0000-4000-8000-000000000017}";  // Tax Projection (Excel)

// A viewable window of a program of the prefix, waited for.
std::optional<XWindow> WindowOf(Desk& desk, const std::string& program, int timeoutMs = 90000) {
  std::optional<XWindow> w = desk.screen().WaitForWindow(
      [&](const XWindow& w) {
        std::vector<int> pids = desk.Pids(program);
        return std::find(pids.begin(), pids.end(), w.pid) != pids.end();
      },
      timeoutMs);
  if (!w) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    desk.Save(desk.screen().Shot(), desktop::ShotName("no-window-" + test));
  }
  return w;
}

std::vector<unsigned long> WindowIds(Desk& desk) {
  std::vector<unsigned long> ids;
  for (const XWindow& w : desk.screen().Windows()) ids.push_back(w.id);
  return ids;
}

// The text pixels of the page (the white area) of a document window, once it is drawn; its picture
// is kept under the name given.
int PageText(Desk& desk, const XWindow& w, const std::string& shot) {
  QImage image = desk.WaitForStill(w.client);
  desk.Save(image, desktop::ShotName(shot));
  Box page = desktop::WhiteArea(image);
  return page.Empty() ? 0 : desktop::DarkPixels(image, page);
}

// The lines of text in an image of a list: the bands of rows with dark pixels, each as wide as its
// dark pixels go.
std::vector<Box> TextRows(const QImage& image) {
  std::vector<Box> rows;
  for (int y = 0; y < image.height(); ++y) {
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 110) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    // the list's frame is no text
    if (right < 0 || right - left > image.width() - 8) continue;
    if (!rows.empty() && rows.back().Bottom() == y) {
      Box& r = rows.back();
      const int l = std::min(r.x, left), rt = std::max(r.Right(), right + 1);
      r = {l, r.y, rt - l, r.h + 1};
    } else {
      rows.push_back({left, y, right + 1 - left, 1});
    }
  }
  return rows;
}

// Replaces a text box's text the way a person does: click into it, select all of it with the keys
// and type over it; waits until the box holds the text.
void TypeInto(Desk& desk, const FormDriver& form, const std::string& box, const std::string& text) {
  desk.Click(form, box);
  if (!e2e::WaitUntil([&] { return form.FocusedControl() == box; })) {
    desk.Save(desk.screen().Shot(), desktop::ShotName("no-focus-" + box));
    ADD_FAILURE() << box << " takes no focus; " << form.FocusedControl() << " has it";
  }
  EXPECT_TRUE(desk.WaitForKeyboard(form)) << "the keys go to the window of " << box;
  desk.screen().Keys("End");
  desk.screen().Keys("shift+Home");
  desk.screen().Type(text);
  EXPECT_TRUE(e2e::WaitUntil([&] { return form.Text(box) == text; }, 30000))
      << box << " holds \"" << desktop::Escaped(form.Text(box)) << "\"";
}

bool Enabled(const FormDriver& form, const std::string& control) {
  try {
    return form.Get(control, "Enabled").ToBool();
  } catch (const vb::Error&) {
    return false;
  }
}

void PickTemplates(Desk& desk, const FormDriver& main, const std::vector<std::string>& keys) {
  desk.ExpandNode(main, "TreeView1", kProduct, kFolder);
  desk.ExpandNode(main, "TreeView1", kFolder, kTX100);
  for (std::size_t i = 0; i < keys.size(); ++i) desk.Click(main, "TreeView1", keys[i], i == 0 ? "" : "ctrl");
  desk.Click(main, "tbMain", "ID_New");
}

void OneTemplate(Desk& desk, FormDriver& main) {
  PickTemplates(desk, main, {kTX100});
  std::optional<XWindow> word = WindowOf(desk, desktop::kWord);
  ASSERT_TRUE(word) << "Word shows the new document";
  EXPECT_TRUE(word->frame.Inside(desk.screen().Area()));
  EXPECT_GT(PageText(desk, *word, "one-template-word"), 500) << "the letter's text is on its page";
}

void SeveralTemplates(Desk& desk, FormDriver& main) {
  PickTemplates(desk, main, {kTX100, kTX110});
  std::optional<FormDriver> folders = desk.WaitForForm("Documents - Select a Folder to Store Documents");
  ASSERT_TRUE(folders);
  const std::string folder = "C:\\users\\Public\\Documents\\Acme Corp";
  TypeInto(desk, *folders, "txtDocumentFolder", folder);
  const Box status = desk.Where(*folders, "sbProgress");
  const int hint = desktop::DarkPixels(desk.WaitForStill(status), {0, 0, status.w, status.h});
  desk.Click(*folders, "cmdCreate");
  ASSERT_TRUE(e2e::WaitUntil([&] { return fs::is_directory(desk.Host(folder)); })) << "Create Folder made it";
  // and says so in the status bar, with no message box
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return desktop::DarkPixels(desk.screen().Shot(status), {0, 0, status.w, status.h}) > hint + 100;
  })) << "the status bar tells that the folder is made";
  desk.Save(desk.WaitForStill(desk.Where(*folders, "")), "several-templates-folder-created");
  EXPECT_TRUE(desk.Boxes().empty()) << desk.Boxes().front().text;
  desk.Click(*folders, "cmdOK");
  std::optional<FormDriver> profile = desk.WaitForForm("Documents - Engagement Folder and Information (Share Data)");
  ASSERT_TRUE(profile) << "the engagement form";
  TypeInto(desk, *profile, "txtClientName", "Acme Corp");
  // the picker's calendar drops below it with Alt+Down and closes with Escape, the date unchanged;
  // with F4, Right and Enter it picks the next day
  {
    const Box picker = desk.Where(*profile, "dtEngagement");
    const Box::Point below{picker.x + 40, picker.Bottom() + 40};
    auto dropped = [&] { return desk.screen().At(below).popup; };
    const double day = profile->Get("dtEngagement", "Value").ToDate().serial;
    desk.Click(*profile, "dtEngagement");
    ASSERT_TRUE(e2e::WaitUntil([&] { return profile->FocusedControl() == "dtEngagement"; }));
    desk.screen().Keys("alt+Down");
    EXPECT_TRUE(e2e::WaitUntil(dropped)) << "Alt+Down drops the calendar";
    const Box screen = desk.screen().Area();
    desk.Save(desk.WaitForStill({picker.x, picker.y, std::min(300, screen.Right() - picker.x),
                                 std::min(240, screen.Bottom() - picker.y)}),
              "several-templates-calendar");
    desk.screen().Keys("Escape");
    EXPECT_TRUE(e2e::WaitUntil([&] { return !dropped(); })) << "Escape closes it";
    desk.screen().Keys("F4");
    EXPECT_TRUE(e2e::WaitUntil(dropped)) << "F4 drops it";
    desk.screen().Keys("Right");
    desk.screen().Keys("Return");
    EXPECT_TRUE(e2e::WaitUntil([&] { return !dropped(); })) << "Enter picks a day and closes it";
    EXPECT_TRUE(e2e::WaitUntil([&] { return profile->Get("dtEngagement", "Value").ToDate().serial == day + 1; }))
        << profile->Get("dtEngagement", "Text").ToString();
  }
  desktop::TypeDate(desk, *profile, "dtEngagement", "12/31/2026", "several-templates-date");
  desk.Save(desk.WaitForStill(desk.Where(*profile, "")), "several-templates-engagement");
  desk.Click(*profile, "cmdOK");
  std::optional<FormDriver> progress = desk.WaitForForm("Documents - Finished");
  ASSERT_TRUE(progress) << "the progress window";
  ASSERT_TRUE(e2e::WaitUntil([&] { return Enabled(*progress, "cmdOpen"); }, 180000)) << "the documents are made";
  EXPECT_TRUE(fs::exists(desk.Host(folder + "\\TX100.DOC")));
  EXPECT_TRUE(fs::exists(desk.Host(folder + "\\TX110.XLS")));
  QImage list = desk.WaitForStill(desk.Where(*progress, "TGenFileList"));
  EXPECT_GT(desktop::DarkPixels(list, {0, 0, list.width(), list.height()}), 100) << "the files made are listed";
  desk.Save(desk.WaitForStill(desk.Where(*progress, "")), "several-templates-finished");
  // both files selected, as a person does: a click on the first line, Ctrl+click on the second
  const Box files = desk.Where(*progress, "TGenFileList");
  std::vector<Box> rows = TextRows(desk.WaitForStill(files));
  ASSERT_EQ(2u, rows.size()) << "the list shows the two documents";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Box row{files.x + rows[i].x, files.y + rows[i].y, rows[i].w, rows[i].h};
    desk.screen().Click(row.Center(), 1, i == 0 ? "" : "ctrl");
    ASSERT_TRUE(e2e::WaitUntil([&] { return progress->Get("TGenFileList", "SelCount").ToLong() == long(i + 1); }))
        << "line " << i + 1 << " is selected";
  }
  desk.Click(*progress, "cmdOpen");
  std::optional<XWindow> word = WindowOf(desk, desktop::kWord);
  std::optional<XWindow> excel = WindowOf(desk, desktop::kExcel);
  ASSERT_TRUE(word && excel) << "Open shows them in Word and Excel";
  EXPECT_GT(PageText(desk, *word, "several-templates-word"), 500);
  EXPECT_GT(PageText(desk, *excel, "several-templates-excel"), 200);
  // the work paper's heading shows the client typed into the engagement form
  std::string client;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    try {
      com::Object book = com::GetObject("", "Excel.Application").Get("ActiveWorkbook").ToObject();
      client = book.Get("Worksheets", 1).ToObject().Get("Range", "B2").ToObject().Get("Text").ToString();
    } catch (const vb::Error&) {
    }
    return client == "Acme Corp";
  })) << client;
  // and the engagement date typed, beside "Period ended:" (B3) and in both documents' properties
  std::string date;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    try {
      com::Object book = com::GetObject("", "Excel.Application").Get("ActiveWorkbook").ToObject();
      const std::string cell = book.Get("Worksheets", 1).ToObject().Get("Range", "B3").ToObject().Get("Text").ToString();
      auto stored = [](const com::Object& doc) {
        return doc.Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Template_Engagement_Date").ToObject()
            .Get("Value")
            .ToString();
      };
      com::Object letter = com::GetObject("", "Word.Application").Get("Documents").ToObject().Call("Item", 1).ToObject();
      date = "B3 \"" + cell + "\", workbook \"" + stored(book) + "\", letter \"" + stored(letter) + "\"";
    } catch (const vb::Error& e) {
      date = e.description();
    }
    return date == "B3 \"12/31/2026\", workbook \"12/31/2026\", letter \"12/31/2026\"";
  })) << date;
}

void WordTool(Desk& desk, FormDriver& main) {
  desk.Click(main, "tbMain", "ID_Word");
  std::optional<XWindow> word = WindowOf(desk, desktop::kWord);
  ASSERT_TRUE(word) << "a blank document in Word";
  EXPECT_TRUE(word->frame.Inside(desk.screen().Area()));
  QImage image = desk.WaitForStill(word->client);
  desk.Save(image, "word-tool");
  EXPECT_FALSE(desktop::WhiteArea(image).Empty()) << "a page";
}

void ExcelTool(Desk& desk, FormDriver& main) {
  desk.Click(main, "tbMain", "ID_Excel");
  std::optional<XWindow> excel = WindowOf(desk, desktop::kExcel);
  ASSERT_TRUE(excel) << "a blank workbook in Excel";
  EXPECT_TRUE(excel->frame.Inside(desk.screen().Area()));
  // a window just mapped shows what lay under it until its first paint, which can come later than
  // two still looks: wait for the grid itself
  QImage image;
  Box grid;
  int lines = 0;
  e2e::WaitUntil([&] {
    image = desk.WaitForStill(excel->client);
    grid = desktop::WhiteArea(image);
    // the grid's lines: gray pixels across the white area
    lines = 0;
    for (int x = grid.x; !grid.Empty() && x < grid.Right(); ++x)
      if (qGray(image.pixel(x, grid.y + grid.h / 2)) < 235) ++lines;
    return lines > 5;
  });
  desk.Save(image, "excel-tool");
  ASSERT_FALSE(grid.Empty()) << "a grid";
  EXPECT_GT(lines, 5) << "the grid's column lines are drawn";
}

void TreeSearch(Desk& desk, FormDriver& main) {
  desk.Click(main, "tbMain", "ID_SearchTree");
  std::optional<FormDriver> search = desk.WaitForForm("Locate Template");
  ASSERT_TRUE(search);
  TypeInto(desk, *search, "Text1", "Projection");
  const Box description = desk.Where(main, "lblDesc");
  desk.Click(*search, "cmdFind");
  EXPECT_TRUE(e2e::WaitUntil([&] { return main.Caption("lblDesc").find("projection") != std::string::npos; }))
      << "the description follows the template found: " << main.Caption("lblDesc");
  EXPECT_GT(desktop::DarkPixels(desk.WaitForStill(description), {0, 0, description.w, description.h}), 50);
  desk.Click(*search, "cmdClose");
  EXPECT_TRUE(desk.WaitForFormGone("Locate Template"));
}

// The example found, put before the assembly template's heading: each of its paragraphs a paragraph
// of its own in its style, the template's heading after them on a line of its own, as the screen
// shows them (each paragraph's first line below the one before; the headings' lines taller).
void DisclosureDocument(Desk& desk) {
  com::Object word = com::GetObject("", "Word.Application");
  com::Object doc = word.Get("ActiveDocument").ToObject();
  const struct {
    const char* style;
    const char* text;
  } expected[] = {
      {"Heading 2", "Operating Leases"},
      {"Normal", "The Company leases its office space under an operating lease expiring in five years."},
      {"Normal", "Assets current under capital leases are not material."},
      {"Heading 1", "Example Disclosures 2007"},
  };
  com::Object paragraphs = doc.Get("Paragraphs").ToObject();
  ASSERT_EQ(4, paragraphs.Get("Count").ToLong()) << doc.Get("Content").ToObject().Get("Text").ToString();
  std::vector<Box> lines;
  for (long i = 1; i <= 4; ++i) {
    com::Object r = paragraphs.Call("Item", i).ToObject().Get("Range").ToObject();
    SCOPED_TRACE(expected[i - 1].text);
    EXPECT_EQ(std::string(expected[i - 1].text) + "\r", r.Get("Text").ToString());
    EXPECT_EQ(expected[i - 1].style, r.Get("Style").ToObject().Get("NameLocal").ToString());
    // where its first four characters are drawn
    const long start = r.Get("Start").ToLong();
    Box b;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      try {
        com::Variant left, top, width, height;
        doc.Get("ActiveWindow").ToObject().Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width),
                                                com::ByRef(height), doc.Call("Range", start, start + 4));
        b = {static_cast<int>(left.ToLong()), static_cast<int>(top.ToLong()), static_cast<int>(width.ToLong()),
             static_cast<int>(height.ToLong())};
        return !b.Empty();
      } catch (const vb::Error&) {
        return false;  // not laid out yet
      }
    }));
    if (!lines.empty()) {
      EXPECT_GE(b.y, lines.back().Bottom()) << "below the paragraph before";
    }
    lines.push_back(b);
  }
  EXPECT_GT(lines[0].h, lines[1].h) << "the example's heading in its heading's size";
  EXPECT_GT(lines[3].h, lines[2].h) << "the template's heading in its heading's size";
  // the headings' text is bold: more ink in its first characters than the body's
  const Box heading = lines[0], body = lines[1];
  EXPECT_GT(desktop::DarkPixels(desk.WaitForStill(heading), {0, 0, heading.w, heading.h}),
            desktop::DarkPixels(desk.WaitForStill(body), {0, 0, body.w, body.h}));
}

void DisclosureSearch(Desk& desk, FormDriver& main) {
  desk.Click(main, "tbMain", "ID_SearchDisclosureLibrary");
  std::optional<FormDriver> search = desk.WaitForForm("Search KZM's Disclosure Library");
  ASSERT_TRUE(search);
  TypeInto(desk, *search, "Keyword", "lease");
  const std::vector<unsigned long> before = WindowIds(desk);
  desk.Click(*search, "SearchButton");
  // it tells what it found and asks whether to show it; Enter gives its default answer, Yes
  std::optional<XWindow> found = desk.screen().WaitForWindow(
      [&](const XWindow& w) {
        return std::find(before.begin(), before.end(), w.id) == before.end() && w.title.rfind(desktop::kMainCaption, 0) == 0;
      },
      180000);
  ASSERT_TRUE(found) << "a message box tells what the search found";
  desk.Save(desk.WaitForStill(found->frame), "disclosure-search-found");
  desk.screen().Keys("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !desk.Boxes().empty() && desk.Boxes().back().answer != 0; }));
  EXPECT_NE(std::string::npos, desk.Boxes().back().text.find("Do you want to view it?")) << desk.Boxes().back().text;
  EXPECT_EQ(win::vbYes, desk.Boxes().back().answer);
  std::optional<XWindow> word = WindowOf(desk, desktop::kWord, 180000);
  ASSERT_TRUE(word) << "the combined document in Word";
  // once shown, Word is brought to the front with the cursor at the document's start
  EXPECT_TRUE(e2e::WaitUntil([&] {
    try {
      com::Object sel = com::GetObject("", "Word.Application").Get("Selection").ToObject();
      return sel.Get("Start").ToLong() == 0 && sel.Get("End").ToLong() == 0;
    } catch (const vb::Error&) {
      return false;
    }
  })) << "the cursor at the document's start";
  EXPECT_GT(PageText(desk, *word, "disclosure-search-word"), 500) << "the disclosures found are on its page";
  DisclosureDocument(desk);
}

void Options(Desk& desk, FormDriver& main) {
  desk.Menu(main, "tbMain", "ID_mnuTools", "ID_Options");
  std::optional<FormDriver> options = desk.WaitForForm("KZM's Kitra Options");
  ASSERT_TRUE(options);
  desk.Click(*options, "chkDisplaySplash");
  EXPECT_TRUE(e2e::WaitUntil([&] { return options->Get("chkDisplaySplash", "Value").ToLong() == 1; }));
  desk.Click(*options, "cmdOK");
  EXPECT_TRUE(desk.WaitForFormGone("KZM's Kitra Options"));
}

void About(Desk& desk, FormDriver& main) {
  desk.Menu(main, "tbMain", "ID_mnuHelp", "ID_About");
  std::optional<FormDriver> about = desk.WaitForForm("About KZM's Kitra");
  ASSERT_TRUE(about);
  QImage image = desk.WaitForStill(desk.Where(*about, ""));
  desk.Save(image, "about");
  EXPECT_GE(desktop::TextLines(desk.screen().Shot(desk.Where(*about, "txtLicenses"))), 3)
      << "the licence text is wrapped in its box";
  desk.Click(*about, "cmdOk");
  EXPECT_TRUE(desk.WaitForFormGone("About KZM's Kitra"));
}

// Points every 24 pixels over an area, its edges left out.
std::vector<Box::Point> Grid(const Box& area) {
  std::vector<Box::Point> points;
  for (int y = area.y + 4; y < area.Bottom() - 4; y += 24)
    for (int x = area.x + 4; x < area.Right() - 4; x += 24) points.push_back({x, y});
  return points;
}

Box Overlap(const Box& a, const Box& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::min(a.Right(), b.Right()) - x, std::min(a.Bottom(), b.Bottom()) - y};
}

// The help window opened since `before`, as it stays once the process that asked (the process of
// `asker`) waits for input again: it comes to the front for a moment as it opens, and its window
// may be made anew meanwhile.
std::optional<XWindow> HelpWindow(Desk& desk, const std::vector<unsigned long>& before, const FormDriver& asker) {
  auto isNew = [&](const XWindow& w) { return std::find(before.begin(), before.end(), w.id) == before.end(); };
  std::optional<XWindow> first = desk.screen().WaitForWindow(isNew);
  if (!first) return first;
  e2e::WaitUntil([&] { return asker.WaitsForInput(); });
  desk.WaitForStill(desk.screen().Area());
  return desk.screen().WaitForWindow(
      [&](const XWindow& w) { return isNew(w) && w.pid == first->pid && w.title == first->title; });
}

// Help asked for (`ask`, in `asker`) opens the help window in front of `asker`'s window and drawn,
// with the topic of the call given, and no message instead. The help window, still open.
std::optional<XWindow> AskForHelp(Desk& desk, const FormDriver& asker, const std::function<void()>& ask,
                                  unsigned command, std::uintptr_t data, const std::string& shot) {
  const std::vector<unsigned long> before = WindowIds(desk);
  const QImage screen = desk.WaitForStill(desk.screen().Area());
  const Box form = desk.Where(asker, "");
  ask();
  std::optional<XWindow> help = HelpWindow(desk, before, asker);
  if (!help) desk.Save(desk.screen().Shot(), desktop::ShotName("no-help-" + shot));
  EXPECT_TRUE(help) << "a help window opens";
  if (!help) return help;
  desk.Save(desk.screen().Shot(), desktop::ShotName(shot + "-screen"));
  EXPECT_TRUE(help->frame.Inside(desk.screen().Area()));
  // centred over the window that asked, as far as the screen lets it
  const Box area = desk.screen().Area();
  const int x = std::clamp(form.Center().x - help->frame.w / 2, area.x, area.Right() - help->frame.w);
  const int y = std::clamp(form.Center().y - help->frame.h / 2, area.y, area.Bottom() - help->frame.h);
  EXPECT_LE(std::abs(help->frame.x - x), 16) << "the help window at " << desktop::ToString(help->frame) << ", the form at "
                                             << desktop::ToString(form);
  EXPECT_LE(std::abs(help->frame.y - y), 16) << "the help window at " << desktop::ToString(help->frame) << ", the form at "
                                             << desktop::ToString(form);
  // what a person sees where the help window lies over the form that asked: the help window
  const Box over = Overlap(help->client, form);
  EXPECT_FALSE(over.Empty()) << "the help window at " << desktop::ToString(help->client) << " lies over the form at "
                             << desktop::ToString(form);
  std::vector<Box::Point> behind;
  for (Box::Point p : Grid(over))
    if (desk.screen().At(p).id != help->id) behind.push_back(p);
  EXPECT_TRUE(behind.empty()) << "the help window is in front of the form: not at " << behind.size() << " of "
                              << Grid(over).size() << " places, the first " << behind.front().x << ","
                              << behind.front().y;
  const Box at = help->client;
  const QImage covered = screen.copy(at.x, at.y, at.w, at.h);
  EXPECT_FALSE(desktop::SamePixels(desk.WaitForStill(at), covered)) << "it is drawn";
  EXPECT_GT(PageText(desk, *help, shot), 200) << "it shows a topic";
  const std::vector<ui::HelpCall> calls = ui::ReadHelpCalls();
  EXPECT_FALSE(calls.empty());
  if (!calls.empty()) {
    EXPECT_EQ(command, calls.back().command);
    EXPECT_EQ(data, calls.back().data);
  }
  EXPECT_TRUE(desk.Boxes().empty()) << "no message instead: " << desk.Boxes().front().text;
  return help;
}

void Help(Desk& desk, FormDriver& main) {
  AskForHelp(desk, main, [&] { desk.Menu(main, "tbMain", "ID_mnuHelp", "ID_KitraHelp"); }, ui::HH_DISPLAY_TOC, 0, "help");
}

// F1 opens the help as the Help menu does; in a form with a topic of its own, at that topic.
void HelpKey(Desk& desk, FormDriver& main) {
  AskForHelp(
      desk, main,
      [&] {
        desk.Click(main, "TreeView1", kProduct);
        desk.screen().Keys("F1");
      },
      ui::HH_DISPLAY_TOC, 0, "help-key");
}

// Where the first line of link text (blue) of an image lies; empty when there is none.
Box FirstLink(const QImage& image) {
  auto blue = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) < 90;
  };
  Box link;
  for (int y = 0; y < image.height(); ++y) {
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (blue(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    if (right < 0) {
      if (!link.Empty()) break;
      continue;
    }
    if (link.Empty()) {
      link = {left, y, right + 1 - left, 1};
    } else {
      const int l = std::min(link.x, left), r = std::max(link.Right(), right + 1);
      link = {l, link.y, r - l, link.h + 1};
    }
  }
  return link;
}

// Help asked for in a modal form comes in front of it, takes the keyboard and the mouse (a click on
// a link of its page shows that topic); closed, it gives the keyboard back to the form, which
// answers (`answer`) and ends with its `close` button.
void HelpInAModalForm(Desk& desk, const FormDriver& form, const std::function<void()>& ask, unsigned command,
                      std::uintptr_t data, const std::string& shot, const std::function<void()>& answer,
                      const std::string& close) {
  const std::string caption = form.Caption();
  std::optional<XWindow> help = AskForHelp(desk, form, ask, command, data, shot);
  ASSERT_TRUE(help);
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.screen().Focused() == help->id; })) << "the help window has the keyboard";
  const QImage page = desk.WaitForStill(help->client);
  const Box link = FirstLink(page);
  EXPECT_FALSE(link.Empty()) << "its page shows a link";
  if (!link.Empty()) {
    desk.screen().Click({help->client.x + link.Center().x, help->client.y + link.Center().y});
    EXPECT_TRUE(e2e::WaitUntil([&] { return !desktop::SamePixels(desk.screen().Shot(help->client), page); }))
        << "a click on the link shows its topic";
    desk.Save(desk.WaitForStill(help->client), desktop::ShotName(shot + "-link"));
  }
  desk.screen().Keys("alt+F4");
  EXPECT_TRUE(desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == help->id; })) << "it closes";
  EXPECT_TRUE(desktop::Shown(form)) << "the form stays";
  EXPECT_TRUE(desk.WaitForKeyboard(form)) << "the form has the keyboard again";
  if (answer) answer();
  desk.Click(form, close);
  EXPECT_TRUE(desk.WaitForFormGone(caption)) << "the form answers its " << close << " button";
}

void HelpKeyInTheFolderDialog(Desk& desk, FormDriver& main) {
  PickTemplates(desk, main, {kTX100, kTX110});
  std::optional<FormDriver> folders = desk.WaitForForm("Documents - Select a Folder to Store Documents");
  ASSERT_TRUE(folders);
  HelpInAModalForm(
      desk, *folders,
      [&] {
        desk.Click(*folders, "txtDocumentFolder");
        desk.screen().Keys("F1");
      },
      ui::HH_HELP_CONTEXT, 1, "help-key-folder-dialog",
      [&] { TypeInto(desk, *folders, "txtDocumentFolder", "C:\\users\\Public\\Documents\\Acme Corp"); }, "cmdCancel");
}

void HelpKeyInTheEngagementForm(Desk& desk, FormDriver& main) {
  PickTemplates(desk, main, {kTX100, kTX110});
  std::optional<FormDriver> folders = desk.WaitForForm("Documents - Select a Folder to Store Documents");
  ASSERT_TRUE(folders);
  desk.Click(*folders, "cmdOK");
  std::optional<FormDriver> profile = desk.WaitForForm("Documents - Engagement Folder and Information (Share Data)");
  ASSERT_TRUE(profile) << "the engagement form";
  HelpInAModalForm(
      desk, *profile,
      [&] {
        desk.Click(*profile, "txtClientName");
        desk.screen().Keys("F1");
      },
      ui::HH_DISPLAY_TOC, 0, "help-key-engagement-form", [&] { TypeInto(desk, *profile, "txtClientName", "Acme Corp"); },
      "cmdCancel");
}

void HelpButtonInTheAboutBox(Desk& desk, FormDriver& main) {
  desk.Menu(main, "tbMain", "ID_mnuHelp", "ID_About");
  std::optional<FormDriver> about = desk.WaitForForm("About KZM's Kitra");
  ASSERT_TRUE(about);
  HelpInAModalForm(
      desk, *about, [&] { desk.Click(*about, "cmdHelp"); }, ui::HH_DISPLAY_TOC, 0, "help-about-box", nullptr, "cmdOk");
}

void Exit(Desk& desk, FormDriver& main) {
  // a host the main window started for the user, and one it keeps for itself
  desk.Click(main, "tbMain", "ID_Word");
  ASSERT_TRUE(WindowOf(desk, desktop::kWord));
  desk.Menu(main, "tbMain", "ID_mnuFile", "ID_Exit");
  EXPECT_TRUE(desk.WaitForFormGone(desktop::kMainCaption));
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Pids(desktop::kMain).empty(); }));
  // a host still running has a window of the user's; none runs on without one
  EXPECT_TRUE(e2e::WaitUntil([&] {
    for (const std::string& host : {desktop::kWord, desktop::kExcel})
      for (int pid : desk.Pids(host)) {
        bool shown = false;
        for (const XWindow& w : desk.screen().Windows()) shown = shown || (w.pid == pid && w.viewable);
        if (!shown) return false;
      }
    return true;
  })) << "no host left without a window after File > Exit";
}

struct Road {
  const char* name;
  std::function<void(Desk&, FormDriver&)> walk;
  bool mainStays = true;
};

const Road kRoads[] = {
    {"OneTemplate", OneTemplate},
    {"SeveralTemplates", SeveralTemplates},
    {"WordTool", WordTool},
    {"ExcelTool", ExcelTool},
    {"TreeSearch", TreeSearch},
    {"DisclosureSearch", DisclosureSearch},
    {"Options", Options},
    {"About", About},
    {"Help", Help},
    {"HelpKey", HelpKey},
    {"HelpKeyInTheFolderDialog", HelpKeyInTheFolderDialog},
    {"HelpKeyInTheEngagementForm", HelpKeyInTheEngagementForm},
    {"HelpButtonInTheAboutBox", HelpButtonInTheAboutBox},
    {"Exit", Exit, false},
};

void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

class Roads : public ::testing::TestWithParam<Road> {};

TEST_P(Roads, AreWalkedWithRealInput) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  try {
    GetParam().walk(desk, main);
  } catch (const vb::Error& e) {
    ADD_FAILURE() << e.description();
  }
  for (const win::MsgBoxRecord& b : desk.Boxes()) std::cout << "message box of " << b.process << ": " << b.text << "\n";
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
  if (GetParam().mainStays) {
    EXPECT_EQ(1u, desk.Pids(desktop::kMain).size()) << "the main window stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Readme, Roads, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& i) { return std::string(i.param.name); });

}  // namespace
