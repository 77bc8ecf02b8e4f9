// Every form of the suite on a real screen, opened the way a person opens it: each text box edited
// with the keys of a Windows edit box (cursor keys, Home/End, Shift+keys, Delete, Backspace), each
// button pressed once. What a button opens is closed again (Escape, else the window's close box); no
// process of the suite may crash or fail meanwhile, and the main window stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "com/com.h"
#include "date_picker.h"
#include "desktop/desk.h"
#include "forms_package.h"
#include "vb/error.h"

namespace {

using desktop::Box;
using desktop::Desk;
using desktop::FormDriver;
using desktop::XWindow;

const std::string kProduct = "{5A1E0014-0000-4000-8000-000000000014}";
const std::string kFolder = "{5A1E0015-0000-4000-8000-000000000015}";
const std::string kTX100 = "{5A1E0016-0000-4000-8000-000000000016}";
const std::string kTX110 = "{5A1E0017-0000-4000-8000-000000000017}";

// Opens the form from the main window; the form's driver.
using Opener = std::function<std::optional<FormDriver>(Desk&, FormDriver& main)>;

std::optional<FormDriver> FromMenu(Desk& desk, FormDriver& main, const char* menu, const char* item,
                                   const std::string& caption, bool prefix = false) {
  desk.Menu(main, "tbMain", menu, item);
  return desk.WaitForForm(caption, 60000, prefix);
}

std::optional<FormDriver> FolderDialog(Desk& desk, FormDriver& main) {
  desk.ExpandNode(main, "TreeView1", kProduct, kFolder);
  desk.ExpandNode(main, "TreeView1", kFolder, kTX100);
  desk.Click(main, "TreeView1", kTX100);
  desk.Click(main, "TreeView1", kTX110, "ctrl");
  desk.Click(main, "tbMain", "ID_New");
  return desk.WaitForForm("Documents - Select a Folder to Store Documents");
}

std::optional<FormDriver> EngagementForm(Desk& desk, FormDriver& main) {
  std::optional<FormDriver> folders = FolderDialog(desk, main);
  if (!folders) return std::nullopt;
  desk.Click(*folders, "fldrDocumentFolder");
  desk.Click(*folders, "cmdOK");
  return desk.WaitForForm("Documents - Engagement Folder and Information (Share Data)");
}

std::optional<FormDriver> ProgressWindow(Desk& desk, FormDriver& main) {
  std::optional<FormDriver> profile = EngagementForm(desk, main);
  if (!profile) return std::nullopt;
  desk.Click(*profile, "txtClientName");
  desk.screen().Type("Acme Corp");
  desk.Click(*profile, "cmdOK");
  std::optional<FormDriver> progress = desk.WaitForForm("Documents - Finished");
  // its buttons work once the documents are made
  if (progress && !e2e::WaitUntil([&] { return progress->Get("cmdFinished", "Enabled").ToBool(); }, 180000))
    return std::nullopt;
  return progress;
}

std::optional<FormDriver> SupportReport(Desk& desk, FormDriver& main) {
  std::optional<FormDriver> about = FromMenu(desk, main, "ID_mnuHelp", "ID_About", "About KZM's Kitra");
  if (!about) return std::nullopt;
  desk.Click(*about, "cmdSupport");
  return desk.WaitForForm("System Information by KZM", 60000, true);
}

std::optional<FormDriver> LinkOpener(Desk& desk, FormDriver& main) {
  std::optional<FormDriver> options = FromMenu(desk, main, "ID_mnuTools", "ID_Options", "KZM's Kitra Options");
  if (!options) return std::nullopt;
  desk.Click(*options, "cmdSetLocation");
  return desk.WaitForForm("Set Location of Reference Materials");
}

const std::string kAudit = "{5A1E0008-0000-4000-8000-000000000008}";        // KZM's Yarbel Audit 2007
const std::string kAuditFolder = "{5A1E000C-0000-4000-8000-00000000000C}";  // its audit programs
const std::string kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";        // an audit program (Word)
const std::string kAP210 = "{5A1E000E-0000-4000-8000-00000000000E}";        // an audit program (Excel)

// Where a step of the opened audit program lies on the screen: Word's first step row, Excel's first
// step's "Done by" cell.
using StepAt = std::function<Box(const com::Object& host)>;

Box WordStep(const com::Object& word) {
  com::Object doc = word.Get("ActiveDocument").ToObject();
  com::Object cell = doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 2, 2).ToObject();
  com::Variant left, top, width, height;
  doc.Get("ActiveWindow").ToObject().Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width),
                                          com::ByRef(height), cell.Get("Range"));
  return {static_cast<int>(left.ToLong()) + 4, static_cast<int>(top.ToLong()) + 4, 8, 8};
}

Box ExcelStep(const com::Object& excel) {
  com::Object r = excel.Get("ActiveSheet").ToObject().Get("Range", "C6").ToObject();
  com::Object window = excel.Get("ActiveWindow").ToObject();
  const int x = static_cast<int>(window.Call("PointsToScreenPixelsX", r.Get("Left").ToDouble()).ToLong());
  const int y = static_cast<int>(window.Call("PointsToScreenPixelsY", r.Get("Top").ToDouble()).ToLong());
  return {x + 4, y + 4, 8, 8};
}

// A form of an add-in inside Word or Excel: the audit program double-clicked in the tree opens in
// its host, a step is clicked into where `step` is given, the toolbar the path starts with is shown
// from the menus `showBar` when it is not shown already (the item shows or hides it), then the path
// of the host's menus or toolbars is clicked.
Opener InHost(const std::string& key, const std::string& progId, std::vector<std::string> path,
              std::string caption, StepAt step = {}, std::vector<std::string> showBar = {}) {
  return [=](Desk& desk, FormDriver& main) -> std::optional<FormDriver> {
    desk.ExpandNode(main, "TreeView1", kAudit, kAuditFolder);
    desk.ExpandNode(main, "TreeView1", kAuditFolder, key);
    desk.Click(main, "TreeView1", key);
    desk.Click(main, "TreeView1", key, "", 2);
    const std::string host = progId == "Word.Application" ? desktop::kWord : desktop::kExcel;
    std::optional<XWindow> window = desk.screen().WaitForWindow(
        [&](const XWindow& w) {
          std::vector<int> pids = desk.Pids(host);
          return std::find(pids.begin(), pids.end(), w.pid) != pids.end();
        },
        120000);
    if (!window) return std::nullopt;
    // a host closed before (no client holding it) ends, so that only this one answers GetObject
    if (!e2e::WaitUntil([&] { return desk.Pids(host).size() == 1; }, 60000)) {
      ADD_FAILURE() << "an earlier host stays";
      return std::nullopt;
    }
    desk.WaitForStill(window->client);
    if (step) {
      // the host's object is let go at once: a host the user closes must not be held by the test
      Box at = step(com::GetObject("", progId));
      desk.screen().Click(at.Center());
      desk.WaitForStill(window->client);
    }
    if (!showBar.empty() && desk.InHostNow(progId, {path.front()}).Empty()) {
      desk.HostMenu(progId, showBar);
      desk.WhereInHost(progId, {path.front()});
      desk.WaitForStill(window->client);
    }
    if (path.size() == 2) {  // a toolbar's button
      desk.HostButton(progId, path);
    } else {
      desk.HostMenu(progId, path);
    }
    // a document never saved is saved first: the host's Save As, answered OK
    std::optional<XWindow> shown = desk.screen().WaitForWindow(
        [&](const XWindow& w) { return w.title == "Save As" || w.title.rfind(caption, 0) == 0; });
    if (shown && shown->title == "Save As") {
      desk.screen().Click({shown->frame.x + shown->frame.w / 2, shown->frame.y + 4});
      desk.screen().Keys("Return");
      // the name proposed may be taken by an earlier run of the form: replace it
      std::optional<XWindow> next = desk.screen().WaitForWindow([&](const XWindow& w) {
        return (w.title == "Save As" && w.id != shown->id) || w.title.rfind(caption, 0) == 0;
      });
      if (next && next->title == "Save As") {
        desk.screen().Click({next->frame.x + next->frame.w / 2, next->frame.y + 4});
        desk.screen().Keys("alt+y");
      }
    }
    return desk.WaitForForm(caption, 60000, true);
  };
}

// A text box and what the edit keys leave in it: "" for a box that takes them, else its text
// unchanged (a locked box). An array's shown members from index 1 on, when `array` is set.
struct TextBox {
  const char* name;
  bool locked = false;
  bool array = false;
};

// A text typed into a box before the last button is pressed, and what the document shows of it
// afterwards (read from its host).
struct Kept {
  const char* box = nullptr;
  const char* text = nullptr;
  std::function<std::string(Desk&)> shown;
  // a date typed into the form's date picker dtEngagement, and what the document shows of it
  const char* date = nullptr;
  std::function<std::string(Desk&)> dateShown = {};
};

struct FormCase {
  const char* name;
  Opener open;
  std::vector<TextBox> textBoxes;
  std::vector<const char*> buttons;
  // what the row does last, with the form as the buttons left it
  std::function<void(Desk&, FormDriver& main, FormDriver& form)> then = {};
  Kept kept = {};
  // set for a dialog from a template: whether its frame has the close box (its system menu)
  std::optional<bool> closeBox = std::nullopt;
  // whether a template dialog has a sunken client edge
  bool clientEdge = false;
};

// An engagement property of the active document of a host: its custom document property.
std::string EngagementProperty(const std::string& progId, const std::string& name) {
  com::Object app = com::GetObject("", progId);
  com::Object doc = app.Get(progId == "Word.Application" ? "ActiveDocument" : "ActiveWorkbook").ToObject();
  return doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
}
std::string ClientProperty(const std::string& progId) { return EngagementProperty(progId, "KZM_Template_Client_Name"); }

// Word keeps the engagement date in the document's properties, and the audit program's field shows
// it after "Engagement date: ".
std::string WordDate(Desk&) {
  const std::string stored = EngagementProperty("Word.Application", "KZM_Template_Engagement_Date");
  const std::string text = com::GetObject("", "Word.Application").Get("ActiveDocument").ToObject().Get("Content")
                               .ToObject().Get("Text").ToString();
  if (text.find("Engagement date: " + stored) == std::string::npos) return "property \"" + stored + "\", not in the text";
  return stored;
}

// Excel keeps it in the workbook's properties and the work paper shows it beside "Period ended:" (B3).
std::string ExcelDate(Desk&) {
  const std::string stored = EngagementProperty("Excel.Application", "KZM_Template_Engagement_Date");
  const std::string text = com::GetObject("", "Excel.Application").Get("ActiveSheet").ToObject().Get("Range", "B3")
                               .ToObject().Get("Text").ToString();
  return stored == text ? text : "property \"" + stored + "\", B3 \"" + text + "\"";
}

// Word keeps the client's name in the document's properties.
std::string WordClient(Desk&) { return ClientProperty("Word.Application"); }

// Excel keeps it in the workbook's properties and the work paper shows it beside "Client:" (B2),
// drawn on the screen.
std::string ExcelClient(Desk& desk) {
  const std::string stored = ClientProperty("Excel.Application");
  com::Object excel = com::GetObject("", "Excel.Application");
  com::Object b2 = excel.Get("ActiveSheet").ToObject().Get("Range", "B2").ToObject();
  const std::string text = b2.Get("Text").ToString();
  com::Object window = excel.Get("ActiveWindow").ToObject();
  auto x = [&](double points) { return static_cast<int>(window.Call("PointsToScreenPixelsX", points).ToLong()); };
  auto y = [&](double points) { return static_cast<int>(window.Call("PointsToScreenPixelsY", points).ToLong()); };
  const double left = b2.Get("Left").ToDouble(), top = b2.Get("Top").ToDouble();
  const Box cell{x(left) + 2, y(top) + 2, x(left + b2.Get("Width").ToDouble()) - x(left) - 4,
                 y(top + b2.Get("Height").ToDouble()) - y(top) - 4};
  const bool drawn = desktop::DarkPixels(desk.WaitForStill(cell), {0, 0, cell.w, cell.h}) > 20;
  if (stored != text) return "property \"" + stored + "\", B2 \"" + text + "\"";
  return drawn ? text : "B2 \"" + text + "\" not drawn";
}

const std::vector<std::string> kExcelTickmarkBar{"Worksheet Menu Bar", "KZM", "Tickmarks Toolbar"};
const std::vector<std::string> kWordTickmarkBar{"Menu Bar", "KZM", "Tickmarks Toolbar"};

const FormCase kForms[] = {
    {"LocateTemplate",
     [](Desk& d, FormDriver& m) {
       d.Click(m, "tbMain", "ID_SearchTree");
       return d.WaitForForm("Locate Template");
     },
     {{"Text1"}},
     {"cmdFind", "cmdClose"}},
    {"DisclosureSearch",
     [](Desk& d, FormDriver& m) {
       d.Click(m, "tbMain", "ID_SearchDisclosureLibrary");
       return d.WaitForForm("Search KZM's Disclosure Library");
     },
     {{"Keyword"}},
     {"SearchHelpButton", "SearchButton", "CancelSearchButton"}},
    {"Options",
     [](Desk& d, FormDriver& m) { return FromMenu(d, m, "ID_mnuTools", "ID_Options", "KZM's Kitra Options"); },
     {},
     {"cmdSetLocation", "cmdHelp", "cmdOK", "cmdCancel"}},
    {"About",
     [](Desk& d, FormDriver& m) { return FromMenu(d, m, "ID_mnuHelp", "ID_About", "About KZM's Kitra"); },
     {{"txtLicenses", true}},
     {"cmdQuickTour", "cmdHelp", "cmdSupport", "cmdOk"}},
    {"AllOfferings",
     [](Desk& d, FormDriver& m) {
       return FromMenu(d, m, "ID_mnuView", "ID_AllKitraOfferings", "KZM's Kitra Offerings");
     },
     {},
     {"cmdSearch", "cmdHelp", "cmdOK"}},
    {"FolderDialog", FolderDialog, {{"txtDocumentFolder"}}, {"cmdCreate", "cmdHelp", "cmdCancel", "cmdOK"}},
    {"EngagementForm",
     EngagementForm,
     {{"txtEngagementFolder"}, {"txtClientName"}},
     {"cmdHelp", "cmdCancel", "cmdOK"}},
    {"ProgressWindow", ProgressWindow, {}, {"cmdHelp", "cmdOpen", "cmdFinished"}},
    {"SupportReport", SupportReport, {}, {"cmdReport", "cmdClose"}, {}, {}, true},
    {"LinkOpener", LinkOpener, {}, {"cmdCancel", "cmdOK"}, {}, {}, false, true},
    // The outside engagement program's request for a product of three packages; OK over the typed
    // text is refused, then a package is chosen, and a second request is cancelled.
    {"PackageDialog", package_dialog::Open, {{"cboPackages"}}, {"cmdOK"}, package_dialog::ChooseThenCancel, {}, false},
    // An add-in's form in Word: the audit program opened from the tree, then the add-in's menu.
    {"WordReviewChanges",
     InHost(kAP200, "Word.Application", {"Menu Bar", "KZM", "Review Audit Program Changes"},
            "Review Audit Program Changes"),
     {},
     {"cancel"}},
    {"WordShareData",
     InHost(kAP200, "Word.Application", {"Menu Bar", "KZM", "Share Data"},
            "Documents - Engagement Folder and Information (Share Data)"),
     {{"txtEngagementFolder"}, {"txtClientName"}},
     {"cmdHelp", "cmdCancel", "cmdOK"},
     {},
     {"txtClientName", "Acme Corp", WordClient, "3/5/2027", WordDate}},
    {"ExcelShareData",
     InHost(kAP210, "Excel.Application", {"Worksheet Menu Bar", "KZM", "Share Data"},
            "Documents - Engagement Folder and Information (Share Data)"),
     {{"txtEngagementFolder"}, {"txtClientName"}},
     {"cmdHelp", "cmdCancel", "cmdOK"},
     {},
     {"txtClientName", "Acme Corp", ExcelClient, "1/15/2027", ExcelDate}},
    // the main menu's sign-off in a step shows its options first
    {"WordSignOffOptions",
     InHost(kAP200, "Word.Application", {"Menu Bar", "KZM", "Step Sign-Off"}, "Configure Sign Off",
            WordStep),
     {{"Text1"}},
     {"Command2", "Command1"}},
    {"ExcelSignOffOptions",
     InHost(kAP210, "Excel.Application", {"Worksheet Menu Bar", "KZM", "Step Sign-Off"}, "Configure Sign Off",
            ExcelStep),
     {{"Text1"}},
     {"Command2", "Command1"}},
    // the tickmark toolbar's fixed buttons, beside the tickmarks' faces
    {"ExcelTickmarkOptions",
     InHost(kAP210, "Excel.Application", {"Kitra Tickmarks", "Options"}, "Options", {}, kExcelTickmarkBar),
     {},
     {"cmdCancel", "cmdOK"}},
    {"ExcelDefineTickmarks",
     InHost(kAP210, "Excel.Application", {"Kitra Tickmarks", "Define Tickmarks"}, "Define Tickmarks", {},
            kExcelTickmarkBar),
     {{"txtTickmark", false, true}},
     {"cmdCancel", "cmdOK"}},
    {"ExcelInsertLegend",
     InHost(kAP210, "Excel.Application", {"Kitra Tickmarks", "Insert Legend"}, "Insert Legend", ExcelStep,
            kExcelTickmarkBar),
     {},
     {"cmdCancel", "cmdOK"}},
    {"WordTickmarkOptions",
     InHost(kAP200, "Word.Application", {"Kitra Tickmarks", "Options"}, "Options", {}, kWordTickmarkBar),
     {},
     {"cmdCancel", "cmdOK"}},
    {"WordDefineTickmarks",
     InHost(kAP200, "Word.Application", {"Kitra Tickmarks", "Define Tickmarks"}, "Define Tickmarks", {},
            kWordTickmarkBar),
     {{"txtTickmark", false, true}},
     {"cmdCancel", "cmdOK"}},
    {"WordInsertLegend",
     InHost(kAP200, "Word.Application", {"Kitra Tickmarks", "Insert Legend"}, "Insert Legend", {},
            kWordTickmarkBar),
     {},
     {"cmdCancel", "cmdOK"}},
};

void PrintTo(const FormCase& f, std::ostream* os) { *os << f.name; }

// The edit keys, each with the text it leaves in an editable box that was emptied first.
struct Edit {
  const char* keys;  // a key combination, or text to type when typed is set
  bool typed;
  const char* text;
};
const Edit kEdits[] = {
    {"abcd", true, "abcd"},     {"Home", false, "abcd"},    {"X", true, "Xabcd"},      {"End", false, "Xabcd"},
    {"Y", true, "XabcdY"},      {"Left", false, "XabcdY"},  {"Left", false, "XabcdY"}, {"shift+Left", false, "XabcdY"},
    {"Delete", false, "XabdY"}, {"BackSpace", false, "XadY"}, {"Z", true, "XaZdY"},    {"Right", false, "XaZdY"},
    {"shift+Home", false, "XaZdY"}, {"Q", true, "QY"},
};

void EditBox(Desk& desk, const FormDriver& form, const TextBox& box) {
  SCOPED_TRACE(box.name);
  desk.Click(form, box.name);
  const std::string original = form.Text(box.name);
  auto holds = [&](const std::string& text) { return e2e::WaitUntil([&] { return form.Text(box.name) == text; }, 20000); };
  desk.screen().Keys("End");
  desk.screen().Keys("shift+Home");
  desk.screen().Keys("Delete");
  if (!holds(box.locked ? original : "")) {
    desk.Save(desk.screen().Shot(), desktop::ShotName("not-emptied-" + std::string(box.name)));
    ADD_FAILURE() << "End, Shift+Home, Delete leave \"" << desktop::Escaped(form.Text(box.name)) << "\"";
    return;
  }
  for (const Edit& e : kEdits) {
    if (e.typed)
      desk.screen().Type(e.keys);
    else
      desk.screen().Keys(e.keys);
    const std::string want = box.locked ? original : e.text;
    if (!holds(want)) {
      desk.Save(desk.screen().Shot(), desktop::ShotName("not-edited-" + std::string(box.name)));
      ADD_FAILURE() << "after " << e.keys << " the box holds \"" << desktop::Escaped(form.Text(box.name)) << "\", not \""
                    << desktop::Escaped(want) << "\"";
      return;
    }
  }
}

// The shown members of a control array from index 1 on, as "name(index)".
std::vector<std::string> Members(const FormDriver& form, const std::string& name) {
  std::vector<std::string> out;
  for (int i = 1;; ++i) {
    const std::string member = name + "(" + std::to_string(i) + ")";
    try {
      if (form.Get(member, "Visible").ToBool()) out.push_back(member);
    } catch (const vb::Error&) {
      return out;  // no such member
    }
  }
}

// A box's text replaced by typing: a click into it, End, Shift+Home, the text.
void Retype(Desk& desk, const FormDriver& form, const Kept& kept) {
  desk.Click(form, kept.box);
  desk.screen().Keys("End");
  desk.screen().Keys("shift+Home");
  desk.screen().Type(kept.text);
  EXPECT_TRUE(e2e::WaitUntil([&] { return form.Text(kept.box) == kept.text; }, 20000))
      << kept.box << " holds \"" << desktop::Escaped(form.Text(kept.box)) << "\"";
}

std::vector<unsigned long> WindowIds(Desk& desk) {
  std::vector<unsigned long> ids;
  for (const XWindow& w : desk.screen().Windows())
    if (w.viewable) ids.push_back(w.id);
  return ids;
}

// Whether a window is a host's question whether to save a document's changes.
bool AsksToSave(Desk& desk, const XWindow& w) {
  for (const win::MsgBoxRecord& b : desk.Boxes())
    if (b.answer == 0 && b.title == w.title && b.text.rfind("Do you want to save", 0) == 0) return true;
  return false;
}

// Closes the windows shown since `before`, newest first: Escape, else the window manager's close.
// What a form changed in a document is not saved.
void CloseNewWindows(Desk& desk, const std::vector<unsigned long>& before) {
  for (int round = 0; round < 6; ++round) {
    std::optional<XWindow> extra;
    for (const XWindow& w : desk.screen().Windows())
      if (w.viewable && std::find(before.begin(), before.end(), w.id) == before.end()) extra = w;
    if (!extra) return;
    std::cout << "closing \"" << extra->title << "\"\n";
    desk.screen().Click({extra->frame.x + extra->frame.w / 2, extra->frame.y + 4});
    // keys only to that window: one that went meanwhile (a document closing after its question)
    // would leave them to the window below, the main window say
    if (!e2e::WaitUntil([&] { return desk.screen().Focused() == extra->id; }, 10000)) continue;
    desk.screen().Keys(AsksToSave(desk, *extra) ? "alt+n" : round % 2 == 0 ? "Escape" : "alt+F4");
    desk.screen().WaitForNoWindow([&](const XWindow& w) { return w.id == extra->id; }, 15000);
    desk.WaitForStill(desk.screen().Area());  // what the answer closes goes first
  }
}

class Forms : public ::testing::TestWithParam<FormCase> {};

// The form's window on the screen, told by its caption and process (the package dialog has the main
// window's caption).
std::optional<XWindow> Mapped(Desk& desk, const FormDriver& form) {
  ui::WindowInfo info;
  const int pid = ui::GetWindowInfo(form.hwnd(), &info) ? info.processId : 0;
  const std::string caption = form.Caption();
  return desk.screen().WaitForWindow([&](const XWindow& w) { return w.title == caption && w.pid == pid; });
}

// A template dialog's frame as the window manager has it: a title bar, no maximising or sizing,
// and of the buttons the window asks for only the close box, where it has one (openbox keeps its
// close and minimise buttons whatever a window asks, so these are read from what it asks).
void CheckTemplateFrame(Desk& desk, const XWindow& shown, bool closeBox) {
  desktop::Screen& screen = desk.screen();
  std::vector<std::string> actions;
  auto allows = [&](const std::string& a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
  EXPECT_TRUE(e2e::WaitUntil([&] {
    actions = screen.AllowedActions(shown.id);
    return allows("MOVE");
  }, 20000)) << "the window manager manages the window";
  for (const char* a : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}) EXPECT_FALSE(allows(a)) << a;
  EXPECT_GE(shown.client.y - shown.frame.y, 10) << "a title bar";
  std::optional<unsigned long> asked = screen.MotifFunctions(shown.id);
  ASSERT_TRUE(asked) << "the window says which buttons its frame has";
  EXPECT_EQ(closeBox, (*asked & desktop::Screen::kMwmClose) != 0) << "the close box";
  EXPECT_EQ(0u, *asked & (desktop::Screen::kMwmMinimize | desktop::Screen::kMwmMaximize)) << "no minimise, no maximise";
  // a dialog to the window manager: one that follows EWMH gives it no minimise button
  const std::vector<std::string> types = screen.WindowTypes(shown.id);
  EXPECT_EQ("DIALOG", types.empty() ? "" : types.front()) << "the window type";
  EXPECT_NE(0u, screen.TransientFor(shown.id)) << "transient for its owner";
}

// The client area's outer two pixels as Windows draws a sunken client edge: darker than the dialog's
// face above and to the left, lighter below and to the right; without the edge, the face.
void CheckClientEdge(Desk& desk, const XWindow& shown, bool edge) {
  const Box& c = shown.client;
  const QImage image = desk.WaitForStill(c);
  auto grey = [&](int x, int y) { return qGray(image.pixel(x, y)); };
  const int face = grey(3, c.h / 2), x = c.w / 2, y = c.h / 2;
  struct Side {
    const char* name;
    int x, y;
    bool dark;
  };
  const Side sides[] = {{"top", x, 0, true},  {"top, inner", x, 1, true},   {"left", 0, y, true},
                        {"left, inner", 1, y, true}, {"bottom", x, c.h - 1, false}, {"right", c.w - 1, y, false}};
  for (const Side& s : sides) {
    const int g = grey(s.x, s.y);
    if (!edge)
      EXPECT_NEAR(face, g, 8) << s.name << ": no client edge";
    else if (s.dark)
      EXPECT_LT(g, face - 30) << s.name << " of the client edge, sunken";
    else
      EXPECT_GE(g, face) << s.name << " of the client edge, lit";
  }
}

void Walk(Desk& desk, FormDriver& main, const FormCase& c) {
  const std::vector<unsigned long> base = WindowIds(desk);
  std::optional<FormDriver> form = c.open(desk, main);
  if (!form) desk.Save(desk.screen().Shot(), "not-opened-" + std::string(c.name));
  ASSERT_TRUE(form) << "the form opens";
  std::optional<XWindow> shown = Mapped(desk, *form);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->frame.Inside(desk.screen().Area())) << desktop::ToString(shown->frame);
  desk.Save(desk.WaitForStill(shown->frame), "form-" + std::string(c.name));
  if (c.closeBox) {
    CheckTemplateFrame(desk, *shown, *c.closeBox);
    CheckClientEdge(desk, *shown, c.clientEdge);
  }
  for (const TextBox& box : c.textBoxes) {
    if (!box.array) {
      EditBox(desk, *form, box);
      continue;
    }
    int members = 0;
    for (const std::string& member : Members(*form, box.name)) {
      EditBox(desk, *form, {member.c_str(), box.locked});
      ++members;
    }
    EXPECT_GT(members, 0) << box.name << " has shown members";
  }
  for (const char* button : c.buttons) {
    SCOPED_TRACE(button);
    if (!desktop::Shown(*form)) {
      // a driver holds its form's process, as any client does: a host the user closes must not be
      // kept by it
      form.reset();
      CloseNewWindows(desk, base);
      form = c.open(desk, main);
      if (!form) desk.Save(desk.screen().Shot(), "not-opened-again-" + std::string(c.name));
      ASSERT_TRUE(form) << "the form opens again";
    }
    const bool last = button == c.buttons.back();
    if (last && c.kept.box) Retype(desk, *form, c.kept);
    if (last && c.kept.date) desktop::TypeDate(desk, *form, "dtEngagement", c.kept.date, std::string("date-") + c.name);
    const std::vector<unsigned long> before = WindowIds(desk);
    desk.Click(*form, button);
    desk.WaitForStill(desk.screen().Area());
    CloseNewWindows(desk, before);
    ASSERT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
    ASSERT_EQ(1u, desk.Pids(desktop::kMain).size()) << "the main window stays";
    if (last && c.kept.box) {
      std::string shows;
      const bool kept = e2e::WaitUntil([&] {
        try {
          return (shows = c.kept.shown(desk)) == c.kept.text;
        } catch (const vb::Error& e) {
          shows = e.description();
          return false;
        }
      });
      desk.Save(desk.screen().Shot(), desktop::ShotName("kept-" + std::string(c.name)));
      EXPECT_TRUE(kept) << c.kept.text << " typed into " << c.kept.box << ", then " << button << ": the document has "
                        << shows;
      if (c.kept.date) {
        const bool dated = e2e::WaitUntil([&] {
          try {
            return (shows = c.kept.dateShown(desk)) == c.kept.date;
          } catch (const vb::Error& e) {
            shows = e.description();
            return false;
          }
        });
        EXPECT_TRUE(dated) << c.kept.date << " typed into dtEngagement, then " << button << ": the document has " << shows;
      }
    }
  }
  if (c.then) c.then(desk, main, *form);
}

TEST_P(Forms, TakeKeysInEachTextBoxAndEachButtonOnce) {
  Desk desk;
  FormDriver main = desk.OpenMainWindow();
  try {
    Walk(desk, main, GetParam());
  } catch (const vb::Error& e) {
    ADD_FAILURE() << e.description();
  }
  EXPECT_EQ(std::vector<std::string>{}, desk.Failures()) << "no process crashed or failed";
  for (const win::MsgBoxRecord& b : desk.Boxes()) std::cout << "message box of " << b.process << ": " << b.text << "\n";
}

INSTANTIATE_TEST_SUITE_P(Suite, Forms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

}  // namespace
